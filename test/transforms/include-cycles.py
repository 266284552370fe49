# No two source units include each other's headers: a unit is a header and
# its source file (X.h and X.cpp); a unit that includes the header of a
# second unit which includes its own header is one unit in two pieces, and
# the shared part belongs in a third file both include. Checked over the
# folders below (transforms/sync/include-order.py also checks the
# direction between the synchronization folders).
#
# RUN: %python %s %velkir_src_root

import os
import re
import sys

FOLDERS = [
    "transforms/layout",
    "transforms/kernel",
    "conversion/velkir_to_orv",
    "conversion/velkir_to_orv/dma",
    "conversion/velkir_to_orv/cube",
    "conversion/velkir_to_orv/vf",
    "conversion/velkir_to_orv/scalar",
    "target/orvanec",
    "target/orvanec/kernels",
    "target/orvanec/host",
    "target/orvanec/vector",
    "target/orvanec/cube",
    "target/orvanec/scalar",
    "target/orvanec/simt",
    "transforms/sync/proofs",
    "transforms/sync/crosscore",
    "transforms/sync/verify",
    "transforms/sync/insert",
    "transforms/sync/alloc",
]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)\.h"', re.MULTILINE)


def units(root):
    """{unit: set of units it includes}, a unit named by its path less the
    extension, for the units of FOLDERS."""
    found = {}
    for folder in FOLDERS:
        for name in sorted(os.listdir(os.path.join(root, folder))):
            stem, extension = os.path.splitext(name)
            if extension not in (".h", ".cpp"):
                continue
            unit = f"{folder}/{stem}"
            with open(os.path.join(root, folder, name), encoding="utf-8") as file:
                included = set(INCLUDE.findall(file.read())) - {unit}
            found.setdefault(unit, set()).update(included)
    return found


def cycles(found):
    return sorted((a, b) for a, included in found.items() for b in included
                  if a < b and a in found.get(b, ()))


if __name__ == "__main__":
    pairs = cycles(units(sys.argv[1]))
    for a, b in pairs:
        print(f"error: {a} and {b} include each other's headers")
    # The check itself: a pair that includes each other is found.
    assert cycles({"x/A": {"x/B"}, "x/B": {"x/A"}, "x/C": {"x/A"}}) == [("x/A", "x/B")]
    sys.exit(1 if pairs else 0)

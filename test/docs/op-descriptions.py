# Every operation of the generated reference explains itself: each
# operation record of the five dialect pages (build/docs/*Records.td, the
# files `velkir-docs` generates the pages from) has a description, and each
# velkir operation's description shows an example in a ```mlir block whose
# lines are copied from a lit test that parses them (a test file run without
# -verify-diagnostics and not expected to fail). A record that lacks one
# fails with `error: NAME: ...`.
#
# RUN: %python %s %velkir_obj_root/docs %velkir_src_root %mlir_include_dir | FileCheck %s --check-prefix=TREE
# TREE: {{[1-9][0-9][0-9]+}} operations described, {{[1-9][0-9][0-9]+}} velkir examples copied from lit tests
#
# The fixture has one operation of each kind:
# RUN: not %python %s %S/Inputs/op-descriptions %velkir_src_root %mlir_include_dir --tests %S/Inputs/op-descriptions 2>&1 | FileCheck %s --implicit-check-not=error:
# CHECK: error: velkir.no_example: no ```mlir example
# CHECK-NEXT: error: velkir.stale_example: example line "%r = velkir.stale_example %a : i64" is in no lit test
# CHECK-NEXT: error: velkir.undescribed: no description
# CHECK-NEXT: 3 of 4 operations lack a description or an example
#
# By hand: python3 test/docs/op-descriptions.py build/docs . /usr/lib/llvm-19/include

import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

# A run line that expects its command to fail (spelt so that lit does not
# take this line for one of this file's).
EXPECTED_FAILURE = re.compile("RUN" + r":.*\bnot\b")
FENCE = re.compile(r"^[ \t]*```mlir[ \t]*\n(.*?)^[ \t]*```", re.S | re.M)


def load_records(records, src_root, mlir_include):
    """The JSON dump of one records file, by the llvm-tblgen of the LLVM
    whose MLIR headers the records include."""
    tblgen = os.path.join(os.path.dirname(mlir_include), "bin", "llvm-tblgen")
    if not os.path.exists(tblgen):
        tblgen = "llvm-tblgen"
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "records.json")
        subprocess.run(
            [tblgen, "--dump-json", "-I", src_root, "-I", mlir_include,
             "-I", os.path.dirname(records), records, "-o", out],
            check=True)
        with open(out) as f:
            return json.load(f)


def test_lines(root):
    """The stripped lines of the lit tests under `root` that parse their
    input: no -verify-diagnostics, no expected failure."""
    lines = set()
    for path in glob.glob(os.path.join(root, "**", "*.mlir"), recursive=True):
        if os.sep + "Inputs" + os.sep in os.path.relpath(path, root):
            continue
        with open(path) as f:
            text = f.read()
        if "verify-diagnostics" in text or EXPECTED_FAILURE.search(text):
            continue
        lines.update(line.strip() for line in text.splitlines())
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("docs", help="folder of the *Records.td files")
    parser.add_argument("src_root")
    parser.add_argument("mlir_include")
    parser.add_argument("--tests", help="folder of the lit tests (default: SRC_ROOT/test)")
    args = parser.parse_args()
    tests = test_lines(args.tests or os.path.join(args.src_root, "test"))

    errors = []
    operations = examples = 0
    for records in sorted(glob.glob(os.path.join(args.docs, "*Records.td"))):
        dump = load_records(records, args.src_root, args.mlir_include)
        for name in dump["!instanceof"].get("Op", []):
            record = dump[name]
            dialect = dump[record["opDialect"]["def"]]["name"]
            op = dialect + "." + record["opName"]
            operations += 1
            description = record["description"].strip()
            if not description:
                errors.append((op, "no description"))
                continue
            if dialect != "velkir":
                continue
            blocks = FENCE.findall(description)
            if not blocks:
                errors.append((op, "no ```mlir example"))
                continue
            stale = [line.strip() for block in blocks
                     for line in block.splitlines()
                     if line.strip() and line.strip() not in tests]
            if stale:
                errors.append((op, 'example line "%s" is in no lit test' % stale[0]))
                continue
            examples += 1
    for op, message in sorted(errors):
        print("error: %s: %s" % (op, message), file=sys.stderr)
    if errors:
        print("%d of %d operations lack a description or an example"
              % (len(errors), operations), file=sys.stderr)
        return 1
    print("%d operations described, %d velkir examples copied from lit tests"
          % (operations, examples))
    return 0


if __name__ == "__main__":
    sys.exit(main())

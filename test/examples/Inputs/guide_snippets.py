"""Checks that the IR snippets of a documentation page are the kernels'
own lines.

Usage: guide_snippets.py <page.md> <kernel folder>...

Every line of every ```mlir block of the page, whitespace folded, must be
a line of some .mlir file of the given folders; lines holding "..." and
lone braces are elisions. Prints each line that is no kernel's as
`error: PAGE:LINE: snippet line is in no kernel: TEXT` and a summary.
"""

import glob
import os
import sys


def folded(text):
    return " ".join(text.split())


def main():
    page, folders = sys.argv[1], sys.argv[2:]
    kernel_lines = set()
    for folder in folders:
        for path in glob.glob(os.path.join(folder, "*.mlir")):
            with open(path, encoding="utf-8") as f:
                kernel_lines.update(folded(line) for line in f)
    checked = missing = 0
    in_block = False
    with open(page, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("```"):
                in_block = line.strip() == "```mlir" and not in_block
                continue
            text = folded(line)
            if not in_block or not text or "..." in text or text in "{}":
                continue
            checked += 1
            if text not in kernel_lines:
                missing += 1
                print(f"error: {os.path.basename(page)}:{number}: snippet "
                      f"line is in no kernel: {text}")
    print(f"snippet lines: {checked} checked, {missing} in no kernel")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())

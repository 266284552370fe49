"""Writes two functions marked for automatic synchronization, for
sync-fingerprint-long.mlir: @long, COUNT constants that each carry the same
attribute of 500 integers (about 1000 printed nodes, a small element), and
@repeated, COUNT // 2 constants that each carry one of 1100 integers (a
large element, over 2200 nodes at every use).

Usage: long-functions.py <count>
"""

import sys


def function(name, count, length):
    pad = "[" + ", ".join(["0"] * length) + "]"
    lines = [f"func.func @{name}() attributes {{velkir.buffer.auto_sync}} {{"]
    lines += [f"  %c{i} = arith.constant {{test.pad = {pad}}} 0 : i32"
              for i in range(count)]
    return "\n".join(lines + ["  return", "}"])


count = int(sys.argv[1])
print(function("long", count, 500))
print(function("repeated", count // 2, 1100))

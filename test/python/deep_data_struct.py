# A data structure nested 40 levels deep, each level holding the previous
# one twice, written out in full would be 2^40 copies of the innermost one.
# Through the bindings, the parse of a module that uses one and fails
# verification fails at once with its diagnostic (the printed operation
# elides the nested structures), and so does printing such a type. The
# tools on the same module: test/dialect/velkir/datastruct-print-bound.mlir.
#
# RUN: timeout 60 %python -u %s %S/../dialect/velkir/Inputs/deep-datastruct-invalid.mlir 2>&1 | FileCheck %s

import sys
import time

sys.path.insert(0, sys.path[0] + "/Inputs")

from tolverndsl._mlir import ir
from velkir_test_support import make_context, raises, run

from _velkir import DataStructType

SECONDS = 5
context = make_context()
context.__enter__()


def timed(function, *args):
    """`function(*args)`, which must return within SECONDS."""
    start = time.monotonic()
    result = function(*args)
    elapsed = time.monotonic() - start
    assert elapsed < SECONDS, f"took {elapsed:.1f} s"
    return result


# CHECK-LABEL: TEST: parse
# CHECK: error: 'func.return' op has 1 operands, but enclosing function (@k) returns 0
# CHECK: Unable to parse module assembly
@run
def parse():
    with open(sys.argv[1], encoding="utf-8") as file:
        text = file.read()
    print(timed(raises, ValueError, ir.Module.parse, text))


# CHECK-LABEL: TEST: print_type
# CHECK: !velkir.datastruct<"T40", ["a", "b"], [!velkir.datastruct<"T39", ...>, !velkir.datastruct<"T39", ...>], [0, 2199023255552], 4398046511104, 4>
@run
def print_type():
    i32 = ir.Type.parse("i32")
    level = DataStructType.get("T0", ["x"], [i32], [0], 4, 4)
    for depth in range(1, 41):
        size = level.size
        level = DataStructType.get(f"T{depth}", ["a", "b"], [level, level],
                                   [0, size], 2 * size, 4)
    print(timed(str, level))


@run
def done():
    context.__exit__(None, None, None)

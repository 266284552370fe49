"""Shared pieces of the Python tests of _velkir and _velkir_runtime."""

import sys

from tolverndsl._mlir import ir

# The type classes of _velkir, by name.
CLASS_NAMES = [
    "ShapeType", "StrideType", "TileType", "CoordType", "PartitionTilerType",
    "LayoutType", "FP8E8M0Type", "ZuFloat8Type", "Fp4x2E2M1Type",
    "Fp4x2E1M2Type", "Int4x2Type", "PointerType", "TensorType",
    "CopyEngineType", "ChannelType", "ArrayType", "DataStructType",
    "DataStructRefType",
]


def make_context():
    """A context holding the system's ten dialects."""
    import _velkir_runtime

    registry = ir.DialectRegistry()
    _velkir_runtime.register_dialects(registry)
    context = ir.Context()
    context.append_dialect_registry(registry)
    context.load_all_available_dialects()
    return context


def run(test):
    """Runs `test` at once under a label that FileCheck can anchor on."""
    print(f"TEST: {test.__name__}")
    sys.stdout.flush()
    test()
    return test


def raises(exception_type, function, *args, **kwargs):
    """Calls `function` and returns the text of the `exception_type` it
    raises; any other outcome fails the test."""
    try:
        result = function(*args, **kwargs)
    except exception_type as error:
        return str(error)
    raise AssertionError(
        f"expected {exception_type.__name__}, got the result {result!r}"
    )


def check_table(cases, function):
    """Runs `function(*arguments)` for each (arguments, expected) case:
    `expected` is the value to compare with, or an (exception type, text
    prefix) pair for a call that must raise."""
    for arguments, expected in cases:
        if isinstance(expected, tuple) and len(expected) == 2 and \
                isinstance(expected[0], type) and \
                issubclass(expected[0], BaseException):
            error_type, prefix = expected
            text = raises(error_type, function, *arguments)
            assert text.startswith(prefix), (arguments, text)
        else:
            result = function(*arguments)
            assert result == expected, (arguments, result, expected)

# RUN: %python -u %s 2>&1 | FileCheck %s
#
# The data-structure type classes: DataStructType and DataStructRefType.

import sys

sys.path.insert(0, sys.path[0] + "/Inputs")

from tolverndsl._mlir import ir
from velkir_test_support import check_table, make_context, raises, run

from _velkir import ArrayType, DataStructRefType, DataStructType

context = make_context()
context.__enter__()
i32 = ir.Type.parse("i32")
i16 = ir.Type.parse("i16")
MISMATCH = "get(): incompatible function arguments"
REFUSED = "Failed to verify DataStructType. See MLIR diagnostic for details."
EQUAL_LENGTHS = \
    "field_names, field_types, and field_offsets must have equal lengths"


def read(struct):
    return (struct.c_name, struct.field_names, struct.field_types,
            struct.field_offsets, struct.size, struct.alignment)


# CHECK-LABEL: TEST: data_struct
# CHECK: error: datastruct field "x" has offset 2, expected natural-ABI offset 0
# CHECK: error: datastruct must contain at least one field
@run
def data_struct():
    check_table([
        (("P", ["x"], [i32], [0], 4, 4), ("P", ["x"], [i32], [0], 4, 4)),
        ((b"Q", [b"a", bytearray(b"b")], [i16, i32], [0, 4], 8, 4),
         ("Q", ["a", "b"], [i16, i32], [0, 4], 8, 4)),
        (("P", ["x"], [i32], [2], 4, 4), (ValueError, REFUSED)),
        # No fields passes the length check; the type itself refuses it.
        (("P", [], [], [], 0, 1), (ValueError, REFUSED)),
        # Unequal lengths are refused before any item is converted.
        (("P", ["x", "y"], [i32, i32, i32], [0, 4], 12, 4),
         (ValueError, EQUAL_LENGTHS)),
        (("P", ["x", 7], [i32], [0, 4], 8, 4), (ValueError, EQUAL_LENGTHS)),
        # The field lists must be lists.
        (("P", ("x",), [i32], [0], 4, 4), (TypeError, MISMATCH)),
        (("P", ["x"], (i32,), [0], 4, 4), (TypeError, MISMATCH)),
        (("P", ["x"], [i32], (0,), 4, 4), (TypeError, MISMATCH)),
        ((7, ["x"], [i32], [0], 4, 4), (TypeError, MISMATCH)),
        # Items that do not convert.
        (("P", [7], [i32], [0], 4, 4),
         (RuntimeError, "Unable to cast Python instance of type ")),
        (("P", ["x"], [i32], [0.0], 4, 4),
         (RuntimeError, "Unable to cast Python instance of type ")),
        (("P", ["x"], [7], [0], 4, 4),
         (TypeError, "Expected an MLIR object (got 7).")),
    ], lambda *args: read(DataStructType.get(*args)))


# A field type from another context is refused by the C API without a
# diagnostic.
# CHECK-LABEL: TEST: foreign_field_type
# CHECK-NOT: error
@run
def foreign_field_type():
    foreign = ir.Type.parse("i32", context=make_context())
    assert raises(ValueError, DataStructType.get, "P", ["x"], [foreign], [0],
                  4, 4) == REFUSED


# A nested structure field comes back through the registered casters.
# CHECK-LABEL: TEST: nested_struct
@run
def nested_struct():
    inner = DataStructType.get("In", ["v"], [i32], [0], 4, 4)
    outer = DataStructType.get("Out", ["in", "n"], [inner, i32], [0, 4], 8, 4)
    assert [type(t) for t in outer.field_types] == [DataStructType, ir.Type]
    assert outer.field_types[0] == inner


# CHECK-LABEL: TEST: data_struct_ref
# CHECK: error: datastruct_ref currently requires GM address space
@run
def data_struct_ref():
    schema = DataStructType.get("P", ["x"], [i32], [0], 4, 4)
    refused = (ValueError, "Failed to verify DataStructRefType. See MLIR "
                           "diagnostic for details.")
    check_table([
        ((schema,), (schema, 0, 0)),
        ((schema, 0, 0), (schema, 0, 0)),
        ((schema, 1), refused),
        # A schema of another kind is refused without a diagnostic.
        ((ArrayType.get(4, i32),), refused),
        ((schema, -1), (TypeError, MISMATCH)),
    ], lambda *args: (lambda r: (r.schema, r.address_space, r.access))(
        DataStructRefType.get(*args)))
    assert type(DataStructRefType.get(schema).schema) is DataStructType


# CHECK-LABEL: TEST: done
# CHECK-NOT: error
@run
def done():
    context.__exit__(None, None, None)

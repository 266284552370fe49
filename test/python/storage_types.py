# RUN: %python -u %s 2>&1 | FileCheck %s
#
# The storage type classes: the five small element types, PointerType,
# TensorType, CopyEngineType, ChannelType and ArrayType.

import sys

sys.path.insert(0, sys.path[0] + "/Inputs")

from tolverndsl._mlir import ir
from velkir_test_support import check_table, make_context, raises, run

from _velkir import (ArrayType, ChannelType, CopyEngineType, FP8E8M0Type,
                     Fp4x2E1M2Type, Fp4x2E2M1Type, Int4x2Type, LayoutType,
                     PointerType, TensorType, ZuFloat8Type)

ELEMENT_TYPES = [(FP8E8M0Type, "fp8_e8m0"), (ZuFloat8Type, "zufloat8"),
                 (Fp4x2E2M1Type, "fp4x2_e2m1"), (Fp4x2E1M2Type, "fp4x2_e1m2"),
                 (Int4x2Type, "int4x2")]
MISMATCH = "get(): incompatible function arguments"


# CHECK-LABEL: TEST: no_current_context
@run
def no_current_context():
    for cls, _ in ELEMENT_TYPES:
        assert raises(TypeError, cls.get) == \
            "Expected an MLIR object (got None)."


context = make_context()
context.__enter__()
f16 = ir.Type.parse("f16")
i32 = ir.Type.parse("i32")
layout = ir.Type.parse("!velkir.layout<<(16, 16)>, <(16, 1)>>")
tensor = ir.Type.parse("!velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, "
                       "<<(16, 16)>, <(16, 1)>>, identity>")


# CHECK-LABEL: TEST: element_types
@run
def element_types():
    for cls, keyword in ELEMENT_TYPES:
        made = cls.get()
        assert type(made) is cls and str(made) == f"!velkir.{keyword}"
        assert made == cls.get(context=context)
        assert made == ir.Type.parse(f"!velkir.{keyword}")
        assert cls.get.__doc__.rstrip().endswith(
            f"Creates the semantic VELKIR {keyword} storage type.")


# CHECK-LABEL: TEST: pointer
@run
def pointer():
    check_table([
        ((0, f16), (0, f16, "!velkir.ptr<gm, f16>")),
        ((2, i32), (2, i32, "!velkir.ptr<l1, i32>")),
        # Memory locations are unsigned 32-bit codes.
        ((-1, f16), (TypeError, MISMATCH)),
        ((2**32, f16), (TypeError, MISMATCH)),
        ((0, 7), (TypeError, "Expected an MLIR object (got 7).")),
    ], lambda *args: (lambda p: (p.memloc, p.dtype, str(p)))(
        PointerType.get(*args)))


# CHECK-LABEL: TEST: tensor_type
@run
def tensor_type():
    ub = PointerType.get(1, f16)
    made = TensorType.get(ub, layout, layout, 0)
    assert made == tensor
    assert type(made.pointer) is PointerType and made.pointer == ub
    assert type(made.logical_layout) is LayoutType
    assert made.layout == made.logical_layout == made.physical_layout
    assert made.layout_map_kind == 0
    assert TensorType.layout.__doc__.rstrip().endswith(
        "Deprecated alias for logical_layout.")
    # The layout map kind has no default.
    assert MISMATCH in raises(TypeError, TensorType.get, ub, layout, layout)


def read_copy_engine(engine):
    return (engine.format_transform, engine.split_axis, engine.split_alignment,
            engine.layout_transform, engine.kind, engine.tail_alignment,
            engine.relu, engine.padding_mode, engine.smallc0,
            engine.block_mapping, engine.dst_nd_arrangement)


# The values are chosen apart so that a parameter read from the wrong slot
# shows.
# CHECK-LABEL: TEST: copy_engine
@run
def copy_engine():
    check_table([
        ((0,), (0, -1, 1, 0, 0, 0, False, 0, False, [], 0)),
        ((3, 0, 16, 1, 1, 0, True, 1, False, [7, 9], 1),
         (3, 0, 16, 1, 1, 0, True, 1, False, [7, 9], 1)),
    ], lambda *args: read_copy_engine(CopyEngineType.get(*args)))
    get = CopyEngineType.get
    # Any sequence serves as the block mapping; flags take any truth value.
    assert get(0, block_mapping=(1, 0)) == get(0, block_mapping=[1, 0])
    assert get(0, block_mapping=(1, 0)).block_mapping == [1, 0]
    assert get(0, block_mapping=range(2), relu=None).block_mapping == [0, 1]
    assert get(0, relu=1).relu is True
    assert get(2**32 - 1).format_transform == 2**32 - 1
    assert get(0, split_axis=-2**31).split_axis == -2**31
    for item in ["a", 1.5]:
        text = raises(RuntimeError, get, 0, block_mapping=[item])
        assert text.startswith("Unable to cast Python instance of type "), text
    # Out of range, not a sequence, or a float where an integer belongs.
    for kwargs in [{"format_transform": 0, "block_mapping": 5},
                   {"format_transform": 0, "split_axis": 2**31},
                   {"format_transform": 2**32}, {"format_transform": -1},
                   {"format_transform": 0, "kind": 1.0}]:
        assert MISMATCH in raises(TypeError, get, **kwargs), kwargs


# CHECK-LABEL: TEST: channel
# CHECK: error: channel depth must be >= 1, got 0
# CHECK: error: channel element must be a velkir.memref type, got 'f16'
@run
def channel():
    def read(channel):
        return channel.element, channel.depth, channel.kind
    refused = (ValueError,
               "Failed to verify ChannelType. See MLIR diagnostic for details.")
    check_table([
        ((tensor, 2), (tensor, 2, 0)),
        ((tensor, 4, 1), (tensor, 4, 1)),
        ((tensor, 0), refused),
        ((f16, 2), refused),
        ((tensor, 2, -1), (TypeError, MISMATCH)),
    ], lambda *args: read(ChannelType.get(*args)))
    assert type(ChannelType.get(tensor, 2).element) is TensorType


# CHECK-LABEL: TEST: array
@run
def array():
    check_table([
        ((4, i32), (4, i32, "!velkir.array<4xi32>")),
        ((2**63, i32), (TypeError, MISMATCH)),
    ], lambda *args: (lambda a: (a.length, a.element_type, str(a)))(
        ArrayType.get(*args)))
    nested = ArrayType.get(2, ArrayType.get(3, f16))
    assert type(nested.element_type) is ArrayType
    assert ArrayType.isinstance(nested) and not ArrayType.isinstance(f16)


# Arrays and pointers nest up to the 32 levels the type parser reads, and
# their text parses back; one more is refused (the C API test: deep-trees).
# CHECK-LABEL: TEST: nesting_depth
# CHECK-COUNT-2: error: velkir types nest too deeply (more than 32 levels)
@run
def nesting_depth():
    for wrap in (lambda t: ArrayType.get(2, t), lambda t: PointerType.get(0, t)):
        type_ = f16
        for _ in range(32):
            type_ = wrap(type_)
        assert ir.Type.parse(str(type_)) == type_
        assert raises(ValueError, wrap, type_).startswith("Failed to verify")


# A type made in another context is refused: the new type would point into
# that context's storage and dangle once it is gone.
# CHECK-LABEL: TEST: foreign_context
# CHECK-NOT: error
@run
def foreign_context():
    other = make_context()
    foreign_f16 = ir.Type.parse("f16", other)
    foreign_layout = ir.Type.parse("!velkir.layout<<(16, 16)>, <(16, 1)>>",
                                   other)
    foreign_tensor = ir.Type.parse(str(tensor), other)
    ub = PointerType.get(1, f16)
    check_table([
        ((PointerType.get, 0, foreign_f16), "PointerType: dtype"),
        ((TensorType.get, PointerType.get(1, foreign_f16, context=other),
          layout, layout, 0), "TensorType: pointer"),
        ((TensorType.get, ub, foreign_layout, layout, 0),
         "TensorType: logical_layout"),
        ((TensorType.get, ub, layout, foreign_layout, 0),
         "TensorType: physical_layout"),
        ((ChannelType.get, foreign_tensor, 2), "ChannelType: element"),
        ((ArrayType.get, 4, foreign_f16), "ArrayType: element_type"),
    ], lambda get, *args: raises(ValueError, get, *args).replace(
        " belongs to another MLIR context", ""))
    # Made in the other context itself, the same types are fine.
    assert str(ArrayType.get(4, foreign_f16, context=other)) == \
        "!velkir.array<4xf16>"


# A context whose registry holds the dialects but has loaded none of them:
# each constructor loads velkir itself rather than crashing the process.
# CHECK-LABEL: TEST: unloaded_context
@run
def unloaded_context():
    import _velkir_runtime

    registry = ir.DialectRegistry()
    _velkir_runtime.register_dialects(registry)
    for cls, keyword in ELEMENT_TYPES:
        fresh = ir.Context()
        fresh.append_dialect_registry(registry)
        assert str(cls.get(context=fresh)) == f"!velkir.{keyword}"
    fresh = ir.Context()
    fresh.append_dialect_registry(registry)
    fresh_f16 = ir.Type.parse("f16", fresh)
    assert str(PointerType.get(1, fresh_f16, context=fresh)) == \
        "!velkir.ptr<ub, f16>"
    fresh = ir.Context()
    fresh.append_dialect_registry(registry)
    fresh_f16 = ir.Type.parse("f16", fresh)
    assert str(ArrayType.get(4, fresh_f16, context=fresh)) == \
        "!velkir.array<4xf16>"


# CHECK-LABEL: TEST: done
# CHECK-NOT: error
@run
def done():
    context.__exit__(None, None, None)

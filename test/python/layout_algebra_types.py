# RUN: %python -u %s 2>&1 | FileCheck %s
#
# The layout-algebra type classes: the four trees (ShapeType, StrideType,
# TileType, CoordType), PartitionTilerType and LayoutType, and the members
# every type class gets from its making.

import sys

sys.path.insert(0, sys.path[0] + "/Inputs")

from tolverndsl._mlir import ir
from velkir_test_support import check_table, make_context, raises, run

from _velkir import (CoordType, LayoutType, PartitionTilerType, ShapeType,
                     StrideType, TileType)

# Each tree class with its type's keyword in the printed form.
TREES = [(ShapeType, "shape"), (StrideType, "stride"), (TileType, "tile"),
         (CoordType, "coord")]

# CHECK-LABEL: TEST: no_current_context
@run
def no_current_context():
    assert ir.Context.current is None
    for cls, _ in TREES:
        assert raises(TypeError, cls.get, [], 1) == \
            "Expected an MLIR object (got None)."


context = make_context()
context.__enter__()
f16 = ir.Type.parse("f16")


def build(cls, nested):
    """The tree of `cls` with this nested form."""
    if isinstance(nested, int):
        return cls.get([], nested)
    return cls.get([build(cls, child) for child in nested])


def read(node):
    return (node.is_scalar, node.value, [type(e) for e in node.elements],
            node.as_tuple)


# One table, run for each of the four tree classes: the arguments of `get`
# and what the node reads back (is_scalar, value, classes of the elements,
# nested form), or the exception.
# CHECK-LABEL: TEST: trees
@run
def trees():
    for cls, keyword in TREES:
        other = StrideType if cls is not StrideType else ShapeType
        leaf2, leaf3, leaf4 = (cls.get([], v) for v in (2, 3, 4))
        pair = cls.get([leaf2, leaf3])
        check_table([
            (([], 5), (True, 5, [], 5)),
            # Leaf values pass through unchanged, dynamic markers included.
            (([], -1), (True, -1, [], -1)),
            (([leaf2, leaf3],), (False, 0, [cls, cls], (2, 3))),
            (([pair, leaf4],), (False, 0, [cls, cls], ((2, 3), 4))),
            # An inner node has no value of its own: its text could not
            # show one, so the value is refused rather than lost.
            (([leaf2], 7),
             (ValueError, f"{cls.__name__}: a node with elements has no "
                          "value of its own (got value 7)")),
            (([pair, leaf4], -1),
             (ValueError, f"{cls.__name__}: a node with elements has no "
                          "value of its own (got value -1)")),
            (((leaf2, leaf3),), (TypeError, "get(): incompatible function")),
            (([], 2**63), (TypeError, "get(): incompatible function")),
            (([42],), (TypeError, "Expected an MLIR object (got 42).")),
            (([context],), (RuntimeError,
                            "Unable to cast Python instance of type ")),
            # A child of another kind is refused before anything is made.
            (([other.get([], 1)],),
             (ValueError, f"{cls.__name__} elements must be {cls.__name__} "
                          f"instances (element 0 is {other.__name__}(")),
            (([leaf2, f16],),
             (ValueError, f"{cls.__name__} elements must be {cls.__name__} "
                          "instances (element 1 is Type(f16))")),
        ], lambda *args: read(cls.get(*args)))
        assert type(cls.get([], 5).as_tuple) is int
        assert repr(leaf2) == f"{cls.__name__}(!velkir.{keyword}<2>)"
        assert repr(ir.Type(leaf2)) == f"Type(!velkir.{keyword}<2>)"
        assert str(pair) == f"!velkir.{keyword}<(2, 3)>"


# Every tree the classes build reads back from its text as the same type;
# a node given both elements and a value, ShapeType.get([leaf], 99), is refused.
# CHECK-LABEL: TEST: text_round_trip
# CHECK-NOT: error
@run
def text_round_trip():
    for cls, _ in TREES:
        for nested in (5, -1, -2**63, (4,), (2, (3, -1)), ((0,), 7)):
            tree = build(cls, nested)
            assert ir.Type.parse(str(tree)) == tree, str(tree)
        assert raises(ValueError, cls.get, [cls.get([], 4)], 99) == \
            f"{cls.__name__}: a node with elements has no value of its own " \
            "(got value 99)"
    aligned = TileType.get_with_alignment([TileType.get([], 8),
                                           TileType.get([], 3)], 0, [4, 1])
    assert str(aligned) == "!velkir.tile<(8, 3), align = [4, 1]>"
    assert ir.Type.parse(str(aligned)) == aligned


# The members every class gets: the casting constructor, isinstance, the
# static type identifier and the caster that hands out parsed types as
# instances of the class.
# CHECK-LABEL: TEST: class_members
@run
def class_members():
    stride = StrideType.get([], 1)
    for cls, keyword in TREES:
        parsed = ir.Type.parse(f"!velkir.{keyword}<(2, (3, 4))>")
        assert type(parsed) is cls
        assert [type(e) for e in parsed.elements] == [cls, cls]
        assert parsed == build(cls, (2, (3, 4)))
        assert hash(parsed) == hash(build(cls, (2, (3, 4))))
        assert cls(ir.Type(parsed)) == parsed
        assert cls.isinstance(parsed) and not cls.isinstance(f16)
        assert cls.get_static_typeid() == parsed.typeid
    assert not ShapeType.isinstance(stride)
    text = raises(ValueError, ShapeType, stride)
    assert text == "Cannot cast type to ShapeType (from " \
        "StrideType(!velkir.stride<1>))", text
    # A Python subclass receives instances of itself.
    class MyShape(ShapeType):
        pass
    assert type(MyShape.get([], 1)) is MyShape
    assert type(MyShape.get([MyShape.get([], 1)]).elements[0]) is ShapeType


# CHECK-LABEL: TEST: tile_alignment
# CHECK: error: static tile leaf 0 (8) must be a multiple of its alignment (3)
@run
def tile_alignment():
    t8, t16 = TileType.get([], 8), TileType.get([], 16)
    aligned8 = TileType.get_with_alignment([], 8, [4])
    check_table([
        (([t8, t16], 0, [8, 16]), [8, 16]),
        # The alignments are any sequence of integers.
        (([t8, t16], 0, (4, 8)), [4, 8]),
        (([t8], 0, []), []),
        (([t8], 0, [3]), (ValueError, "Failed to verify TileType alignment "
                                      "declaration. See MLIR diagnostic for "
                                      "details.")),
        # Unlike get, value and alignment are required.
        (([t8], 0), (TypeError, "get_with_alignment(): incompatible")),
        (([t8],), (TypeError, "get_with_alignment(): incompatible")),
        (([t8], 0, [f16]), (TypeError, "get_with_alignment(): incompatible")),
        (([ShapeType.get([], 8)], 0, [8]),
         (ValueError, "TileType elements must be TileType instances")),
        # Alignments stand after the root alone: the text of a child has no
        # place for them, and a value beside elements has none either.
        (([t8, aligned8], 0, [8, 8]),
         (ValueError, "TileType elements must carry no alignment (element 1 "
                      "is TileType(!velkir.tile<8, align = [4]>))")),
        (([t8, t16], 3, [8, 16]),
         (ValueError, "TileType: a node with elements has no value of its "
                      "own (got value 3)")),
    ], lambda *args: TileType.get_with_alignment(*args).alignment)
    assert TileType.get([t8, t16]).alignment == []
    assert raises(ValueError, TileType.get, [aligned8]) == \
        "TileType elements must carry no alignment (element 0 is " \
        "TileType(!velkir.tile<8, align = [4]>))"


# CHECK-LABEL: TEST: partition_tiler
# CHECK: error: partition_tiler currently supports parts=2 only
@run
def partition_tiler():
    def read(tiler):
        return (tiler.full_shape, tiler.axis, tiler.parts, tiler.alignment,
                tiler.max_span)
    check_table([
        # Defaults: axis 0, two parts, alignment 1; a tuple or a list.
        (((64, 100),), ((64, 100), 0, 2, 1, 32)),
        (([64, 100],), ((64, 100), 0, 2, 1, 32)),
        # The span along axis 1 is half the 16-element blocks, times 16.
        (([100, 64], 1), ((100, 64), 1, 2, 1, 32)),
        # Along axis 0 the part size rounds up to the alignment.
        (([100, 8], 0, 2, 16), ((100, 8), 0, 2, 16, 64)),
        (([64, 64], 0, 3), (ValueError, "Failed to verify PartitionTilerType."
                                        " See MLIR diagnostic for details.")),
        (("ab",), (TypeError, "get(): incompatible function arguments")),
    ], lambda *args: read(PartitionTilerType.get(*args)))


# CHECK-LABEL: TEST: layout
# CHECK: error: shape is a nested list but stride is not
# CHECK: error: shape is a nested list but stride is not
@run
def layout():
    shape = build(ShapeType, ((2, 3), 4))
    stride = build(StrideType, ((1, 2), 6))
    layout = LayoutType.get(shape, stride)
    assert type(layout.shape_type) is ShapeType
    assert type(layout.stride_type) is StrideType
    assert (layout.shape, layout.stride) == (((2, 3), 4), ((1, 2), 6))
    assert layout.shape == layout.shape_type.as_tuple
    assert layout.stride == layout.stride_type.as_tuple
    assert LayoutType.get_checked(shape, stride) == layout
    assert "Creates a LayoutType." in LayoutType.get.__doc__
    # A property's documentation is its getter's: signature, then text.
    assert LayoutType.shape_type.__doc__.endswith(
        "Gets the IR ShapeType embedded in this layout (used internally by "
        "make_layout).\n")

    flat = StrideType.get([], 1)
    message = "Failed to verify LayoutType. See MLIR diagnostic for details."
    assert raises(ValueError, LayoutType.get, shape, flat) == message
    assert LayoutType.get_checked(shape, flat) is None
    # A stride where the shape belongs is refused by the C API itself.
    assert raises(ValueError, LayoutType.get, flat, flat) == message
    text = raises(TypeError, LayoutType.get, shape, 4)
    assert text == "Expected an MLIR object (got 4).", text


# A type made in another context is refused before the C API runs.
# CHECK-LABEL: TEST: foreign_context
# CHECK-NOT: error
@run
def foreign_context():
    other = make_context()
    for cls, _ in TREES:
        foreign = cls.get([], 2, context=other)
        assert raises(ValueError, cls.get, [cls.get([], 1), foreign]) == \
            f"{cls.__name__}: an element belongs to another MLIR context"
    shape, stride = ShapeType.get([], 4), StrideType.get([], 1)
    foreign_shape = ShapeType.get([], 4, context=other)
    foreign_stride = StrideType.get([], 1, context=other)
    for get in [LayoutType.get, LayoutType.get_checked]:
        assert raises(ValueError, get, foreign_shape, stride) == \
            "LayoutType: shape belongs to another MLIR context"
        assert raises(ValueError, get, shape, foreign_stride) == \
            "LayoutType: stride belongs to another MLIR context"
    assert LayoutType.get(foreign_shape, foreign_stride, context=other).shape \
        == 4


# CHECK-LABEL: TEST: done
# CHECK-NOT: error
@run
def done():
    context.__exit__(None, None, None)
    assert ir.Context.current is None

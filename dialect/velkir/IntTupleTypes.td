//===- IntTupleTypes.td - shape, stride and coordinate types ---------------===//
//
// A node of a nested integer tuple: `elements` holds the children (type
// attributes of nodes of the same class) and is empty for a leaf, whose
// value is `value`. There is no verifier: every parameter combination is a
// type. The text form is printed and parsed by hand (IntTuple.cpp).
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_INTTUPLETYPES_TD
#define VELKIR_INTTUPLETYPES_TD

class Velkir_IntTupleType<string name, string typeMnemonic>
    : Velkir_Type<name, typeMnemonic> {
  let parameters = (ins "ArrayAttr":$elements, "int64_t":$value);
  let hasCustomAssemblyFormat = 1;
  let extraClassDeclaration = [{
    /// True when this node has no children (a null `elements`, which only
    /// plain `get` can store, counts as none).
    bool isLeaf() const { return !getElements() || getElements().empty(); }
  }];
}

def ShapeType : Velkir_IntTupleType<"Shape", "shape"> {
  let summary = "VELKIR Shape type supporting nesting and dynamic values";
  let description = [{
    The extents of a layout or tensor.
    A nested integer tuple: a leaf holding a signed 64-bit value, or a
    parenthesized list of children, e.g. `(4, (2, 8))`. A leaf of -1 (or
    the builtin dynamic-size sentinel, INT64_MIN) is dynamic: its value is
    known only at run time. The operation that builds the value
    (`velkir.make_shape`, `make_stride`, `make_coord`) takes one operand
    per -1 leaf, in depth-first order. Any other leaf is static.

    Example: `!velkir.shape<(-1, 64)>`, a dynamic number of rows of 64.
  }];
}
def StrideType : Velkir_IntTupleType<"Stride", "stride"> {
  let summary = "VELKIR Stride type supporting nesting and dynamic values";
  let description = [{
    The strides, in elements, that go with a shape of the same nesting in a
    layout.
    A nested integer tuple: a leaf holding a signed 64-bit value, or a
    parenthesized list of children, e.g. `(4, (2, 8))`. A leaf of -1 (or
    the builtin dynamic-size sentinel, INT64_MIN) is dynamic: its value is
    known only at run time. The operation that builds the value
    (`velkir.make_shape`, `make_stride`, `make_coord`) takes one operand
    per -1 leaf, in depth-first order. Any other leaf is static.

    Example: `!velkir.stride<(64, 1)>`, row-major rows of 64.
  }];
}
def CoordType : Velkir_IntTupleType<"Coord", "coord"> {
  let summary = "VELKIR Coord type supporting nesting and dynamic values";
  let description = [{
    A position in a shape of the same nesting: an element of a tensor
    (`velkir.memref_load`), a tile index (`velkir.tile_slice`) or the start
    of a slice (`velkir.memref_slice`).
    A nested integer tuple: a leaf holding a signed 64-bit value, or a
    parenthesized list of children, e.g. `(4, (2, 8))`. A leaf of -1 (or
    the builtin dynamic-size sentinel, INT64_MIN) is dynamic: its value is
    known only at run time. The operation that builds the value
    (`velkir.make_shape`, `make_stride`, `make_coord`) takes one operand
    per -1 leaf, in depth-first order. Any other leaf is static.

    In the coordinate of a `velkir.memref_slice`, -2 is the keep marker:
    that axis (or subtree) is not indexed and the slice keeps its whole
    extent, while every other leaf fixes the slice's start on its axis.

    Example: `!velkir.coord<(-1, -2)>`: a row given at run time, every
    column kept.
  }];
}

#endif // VELKIR_INTTUPLETYPES_TD

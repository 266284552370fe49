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
}
def StrideType : Velkir_IntTupleType<"Stride", "stride"> {
  let summary = "VELKIR Stride type supporting nesting and dynamic values";
}
def CoordType : Velkir_IntTupleType<"Coord", "coord"> {
  let summary = "VELKIR Coord type supporting nesting and dynamic values";
}

#endif // VELKIR_INTTUPLETYPES_TD

//===- DefaultValuedProperty.td - defaulted properties for every dialect --===//
//
// `Tolvern_DefaultValuedAttr<attr, default>` is ODS's DefaultValuedAttr with
// one difference: the value getter (`getX()`, on the operation and on its
// adaptors) returns the default when the property slot is empty instead of
// dereferencing a null attribute.
//
// The slot of a defaulted property is filled when an operation is created,
// but it can be emptied afterwards: `setInherentAttr`/`setAttr` with an
// attribute of the wrong class clears it, and verification does not object
// (the property is not required). Every dialect declares its defaulted
// properties with this class.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERN_DEFAULT_VALUED_PROPERTY_TD
#define TOLVERN_DEFAULT_VALUED_PROPERTY_TD

include "mlir/IR/CommonAttrConstraints.td"

class Tolvern_DefaultValuedAttr<Attr attr, string val>
    : DefaultValuedAttr<attr, val> {
  let convertFromStorage = "($_self ? " # attr.convertFromStorage #
      " : static_cast<" # attr.returnType # ">(" # val # "))";
}

#endif // TOLVERN_DEFAULT_VALUED_PROPERTY_TD

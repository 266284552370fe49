//===- VelkirDialect.cpp - the velkir dialect -----------------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/DataStructPrinting.h"
#include "dialect/velkir/VelkirBytecode.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/OpImplementation.h"

using namespace mlir;
using namespace mlir::velkir;

#include "dialect/velkir/VelkirDialect.cpp.inc"

/// The field type itself, or the element of an array field.
static Type getFieldElementType(Type type) {
  if (auto array = dyn_cast<ArrayType>(type))
    return array.getElementType();
  return type;
}

bool velkir::hasNestedDataStruct(DataStructType type) {
  if (!type.getFieldTypes())
    return false;
  for (Attribute field : type.getFieldTypes()) {
    auto typeAttr = dyn_cast_or_null<TypeAttr>(field);
    if (typeAttr && isa<DataStructType>(getFieldElementType(typeAttr.getValue())))
      return true;
  }
  return false;
}

namespace {

/// The alias of a tensor type: its memory location, for a builtin integer
/// or float element the element type, and "tensor" (`ub_f32_tensor`,
/// `l1_tensor`; a name ending in a digit would get an underscore appended).
/// MLIR numbers the distinct tensors sharing one name in order of first use.
void printTensorAlias(velkir::TensorType tensor, raw_ostream &os) {
  PointerType pointer = tensor.getPointer();
  os << stringifyMemLoc(pointer.getMemloc());
  Type dtype = pointer.getDtype();
  if (isa<IntegerType, FloatType>(dtype))
    os << "_" << dtype;
  os << "_tensor";
}

/// Gives every tensor type an alias, so a module spells each distinct
/// tensor once, in its alias definition, instead of at every value of that
/// type (a lowered module holds many, and reading them back would otherwise
/// be mostly type parsing). Gives every data struct holding another data
/// struct a type alias named after its C name, so shared nested structs
/// print once.
struct VelkirOpAsmDialectInterface : public OpAsmDialectInterface {
  using OpAsmDialectInterface::OpAsmDialectInterface;

  AliasResult getAlias(Type type, raw_ostream &os) const override {
    if (auto tensor = dyn_cast<velkir::TensorType>(type)) {
      printTensorAlias(tensor, os);
      return AliasResult::OverridableAlias;
    }
    auto dataStruct = dyn_cast<DataStructType>(type);
    if (!dataStruct || !dataStruct.getCName() ||
        !hasNestedDataStruct(dataStruct))
      return AliasResult::NoAlias;
    os << dataStruct.getCName().getValue();
    return AliasResult::OverridableAlias;
  }
};

} // namespace

void VelkirDialect::initialize() {
  registerTypes();
  registerOperations();
  addInterfaces<VelkirOpAsmDialectInterface>();
  addBytecodeInterface(this);
}

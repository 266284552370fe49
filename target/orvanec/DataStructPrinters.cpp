//===- DataStructPrinters.cpp - data-structure field access --------------===//
//
// Fields of a data structure held by value are read and written through
// the C member path; a read of a nested structure or an array writes
// nothing and binds the path, on which later reads build. Fields of a data
// structure in GM are reached through its byte pointer: the address is the
// pointer plus the field's byte offset (plus the element index scaled by
// the element size for an array field), cast to a pointer of the field's C
// type.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"
#include "target/orvanec/PrinterSupport.h"

#include "dialect/velkir/DataStructLayout.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// The field a reference access selects, checked for what the printers can
/// write: an index exactly for an array field, and no f64 leaf. Nothing
/// after one error at `op`; `access` is "loads" or "stores".
std::optional<velkir::ResolvedDataStructField>
resolveReferenceField(Operation *op, Value ref, Value index,
                      ArrayAttr fieldPath, StringRef access) {
  velkir::DataStructType schema;
  if (auto refType = dyn_cast<velkir::DataStructRefType>(ref.getType()))
    schema = refType.getSchema();
  std::optional<velkir::ResolvedDataStructField> field =
      velkir::resolveDataStructFieldPath(
          schema, fieldPath, [op] { return emitFieldPathError(op); });
  if (!field)
    return std::nullopt;
  if (field->isArray != static_cast<bool>(index)) {
    op->emitError("invalid datastruct_ref index after verification");
    return std::nullopt;
  }
  if (field->type.isF64()) {
    op->emitError() << "OrvaneC device code does not support float64 "
                       "datastruct_ref "
                    << access;
    return std::nullopt;
  }
  return field;
}
} // namespace

LogicalResult OrvaneCEmitter::emitDataStructGetOp(Operation *op) {
  auto get = cast<velkir::DataStructGetOp>(op);
  std::string path =
      getSsaName(get.getDatastruct()) + "." + get.getField().str();
  Value result = get.getResult();
  if (isa<velkir::DataStructType, velkir::ArrayType>(result.getType())) {
    valueNames[result] = std::move(path);
    return success();
  }
  std::string name = bindValueName(result, "fld");
  indent() << getOrvaneCTypeName(result.getType()) << " " << name << " = "
           << path << ";\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitDataStructSetOp(Operation *op) {
  auto set = cast<velkir::DataStructSetOp>(op);
  indent() << getSsaName(set.getDatastruct()) << "." << set.getField()
           << " = " << getSsaName(set.getValue()) << ";\n";
  return success();
}

std::string OrvaneCEmitter::getDataStructRefAddress(
    Value ref, Value index, const velkir::ResolvedDataStructField &field) {
  std::string address =
      getSsaName(ref) + " + " + std::to_string(field.byteOffset);
  if (field.isArray)
    address += " + " + getSsaName(index) + " * sizeof(" +
               getOrvaneCTypeName(field.type) + ")";
  return address;
}

LogicalResult OrvaneCEmitter::emitDataStructRefLoadOp(Operation *op) {
  auto load = cast<velkir::DataStructRefLoadOp>(op);
  std::optional<velkir::ResolvedDataStructField> field = resolveReferenceField(
      op, load.getRef(), load.getIndex(), load.getFieldPath(), "loads");
  if (!field)
    return failure();
  std::string type = getOrvaneCTypeName(field->type);
  std::string address =
      getDataStructRefAddress(load.getRef(), load.getIndex(), *field);
  std::string name = bindValueName(load.getResult(), "ref_load");
  indent() << type << " " << name << " = *reinterpret_cast<__gm__ " << type
           << " *>(" << address << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitDataStructRefStoreOp(Operation *op) {
  auto store = cast<velkir::DataStructRefStoreOp>(op);
  std::optional<velkir::ResolvedDataStructField> field = resolveReferenceField(
      op, store.getRef(), store.getIndex(), store.getFieldPath(), "stores");
  if (!field)
    return failure();
  indent() << "*reinterpret_cast<__gm__ " << getOrvaneCTypeName(field->type)
           << " *>("
           << getDataStructRefAddress(store.getRef(), store.getIndex(), *field)
           << ") = " << getSsaName(store.getValue()) << ";\n";
  return success();
}

//===- StorageSemantics.cpp - pointer, tensor and storage rules -----------===//
//
// Hand-written verifiers and result-type inference of the pointer and
// tensor construction operations (ops/PointerTensorOps.td) and of the
// allocation and storage-access operations (ops/AllocStorageOps.td).
//
// Every verifier runs after the generated checks of its operation, so the
// kinds of its operands, results and attributes are known. A producer
// looked at by a rule may not have been verified yet and is read
// defensively. Inference fails without a diagnostic of its own unless
// stated; its callers (parser, builder, the result-type check) report it.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/DataStructLayout.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Shared helpers
//===----------------------------------------------------------------------===//

/// The integer held by the constant-like operation that defines `value`.
/// The producer may be unverified (verification follows block order and
/// malformed IR may use a value before its definition), so its `value`
/// attribute is read as a slot that may be missing or of another kind,
/// never through a folder that assumes it is there.
static std::optional<APInt> getConstantIntValue(Value value) {
  Operation *def = value ? value.getDefiningOp() : nullptr;
  if (!def || !def->hasTrait<OpTrait::ConstantLike>())
    return std::nullopt;
  Attribute attr;
  if (auto constant = dyn_cast<arith::ConstantOp>(def))
    attr = constant.getProperties().value;
  else
    attr = def->getAttr("value");
  if (auto integer = dyn_cast_or_null<IntegerAttr>(attr))
    return integer.getValue();
  return std::nullopt;
}

static MemLoc getMemLoc(velkir::TensorType tensor) {
  return tensor.getPointer().getMemloc();
}

static Type getElementType(velkir::TensorType tensor) {
  return tensor.getPointer().getDtype();
}

/// The footprint in bytes of `tensor`'s physical layout; none when it is not
/// fully static.
static std::optional<int64_t> getFootprintBytes(velkir::TensorType tensor) {
  if (std::optional<StaticFootprint> footprint =
          computeStaticTensorFootprint(tensor))
    return footprint->bytes;
  return std::nullopt;
}

//===----------------------------------------------------------------------===//
// make_memref
//===----------------------------------------------------------------------===//

// The rules for dtype-changing pointer pairs (a pointer taken from a tensor
// of another element type) come with the address-provenance analysis; until
// then the pointer operand is not traced and no pair is seen.
LogicalResult MakeMemRefOp::verify() {
  auto result = cast<velkir::TensorType>(getResult().getType());
  PointerType expected = result.getPointer();
  auto pointer = cast<PointerType>(getPointer().getType());
  if (pointer.getMemloc() != expected.getMemloc() ||
      pointer.getDtype() != expected.getDtype())
    return emitOpError(
        "pointer operand type must match the result Tensor pointer type");
  if (getLayout().getType() != result.getLogicalLayout())
    return emitOpError(
        "layout operand type must match the result Tensor logical layout");

  IntegerAttr sizeAttr = getStorageSizeBytesAttr();
  if (!sizeAttr)
    return success();
  // Read signed: a negative size is not a huge capacity.
  int64_t capacity = sizeAttr.getValue().getSExtValue();
  if (capacity < 1)
    return emitOpError("storage_size_bytes must be positive");
  std::optional<int64_t> required = getFootprintBytes(result);
  if (required && *required > capacity)
    return emitOpError("Tensor view requires ")
           << *required << " bytes, exceeding root storage capacity "
           << capacity << " bytes";
  return success();
}

//===----------------------------------------------------------------------===//
// make_pointer
//===----------------------------------------------------------------------===//

LogicalResult MakePointerOp::verify() {
  if ((*this)->hasAttr("absolute_root"))
    return emitOpError("legacy 'absolute_root' attribute is no longer "
                       "supported; all make_pointer addresses are absolute "
                       "addresses");
  if (cast<PointerType>(getResult().getType()).getMemloc() == MemLoc::gm)
    return success();
  if (!getConstantIntValue(getAddress()))
    return emitOpError("non-GM addresses must be compile-time integer "
                       "constants; runtime non-GM address binding is not "
                       "supported by the backend");
  return success();
}

//===----------------------------------------------------------------------===//
// make_buf, extract_buf_id
//===----------------------------------------------------------------------===//

LogicalResult MakeBufOp::verify() {
  if (getMemLoc(cast<velkir::TensorType>(getSource().getType())) == MemLoc::gm)
    return emitOpError("make_buf operates only on on-chip memrefs (UB / L1 / "
                       "L0A / L0B / L0C); GM memrefs do not need a hardware "
                       "buffer ID");
  return success();
}

LogicalResult MakeBufOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands, DictionaryAttr,
    OpaqueProperties, RegionRange, SmallVectorImpl<Type> &inferred) {
  if (operands.empty() || !operands[0])
    return failure();
  auto tensor = dyn_cast<velkir::TensorType>(operands[0].getType());
  if (!tensor || getMemLoc(tensor) == MemLoc::gm)
    return failure();
  inferred.push_back(tensor);
  return success();
}

LogicalResult ExtractBufIdOp::verify() {
  if (getMemLoc(cast<velkir::TensorType>(getSource().getType())) == MemLoc::gm)
    return emitOpError(
        "extract_buf_id requires an on-chip memref; GM memrefs have no buf_id");
  return success();
}

//===----------------------------------------------------------------------===//
// extract_pointer
//===----------------------------------------------------------------------===//

LogicalResult ExtractPointerOp::inferReturnTypes(
    MLIRContext *context, std::optional<Location>, ValueRange operands,
    DictionaryAttr attributes, OpaqueProperties properties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  if (operands.empty() || !operands[0])
    return failure();
  auto tensor = dyn_cast<velkir::TensorType>(operands[0].getType());
  if (!tensor)
    return failure();
  Type dtype = getElementType(tensor);
  TypeAttr requested =
      attributes ? dyn_cast_or_null<TypeAttr>(attributes.get("dtype"))
                 : TypeAttr();
  if (!requested)
    if (auto *props = properties.as<Properties *>())
      requested = props->dtype;
  if (requested)
    dtype = requested.getValue();
  inferred.push_back(PointerType::get(context, getMemLoc(tensor), dtype));
  return success();
}

//===----------------------------------------------------------------------===//
// onchip_alloc
//===----------------------------------------------------------------------===//

static bool isOnChipSlotMemLoc(MemLoc memloc) {
  switch (memloc) {
  case MemLoc::ub:
  case MemLoc::l1:
  case MemLoc::l0a:
  case MemLoc::l0b:
  case MemLoc::l0c:
  case MemLoc::bias:
  case MemLoc::ssbuf:
  case MemLoc::fbuf:
    return true;
  default:
    return false;
  }
}

LogicalResult OnChipAllocOp::verify() {
  if ((*this)->getNumResults() == 0)
    return emitOpError("must produce at least one tensor slot");
  auto slot = cast<velkir::TensorType>((*this)->getResult(0).getType());
  if (!isOnChipSlotMemLoc(getMemLoc(slot)))
    return emitOpError("supports only on-chip memory spaces");
  if (getLayout().getType() != slot.getLogicalLayout())
    return emitOpError(
        "layout operand type must match the slot Tensor logical layout");

  velkir::TensorType backing = slot;
  if (TypeAttr storageAttr = getStorageTypeAttr()) {
    backing = dyn_cast<velkir::TensorType>(storageAttr.getValue());
    if (!backing)
      return emitOpError("storage_type must be a VELKIR Tensor type");
    if (backing.getPointer() != slot.getPointer() ||
        backing.getLayoutMapKind() != slot.getLayoutMapKind())
      return emitOpError(
          "storage_type must match the slot pointer and layout map kind");
  }
  std::optional<int64_t> capacity = getFootprintBytes(backing);
  if (!capacity)
    return emitOpError("requires a positive fully static physical layout "
                       "with a valid stride");
  std::optional<int64_t> required = getFootprintBytes(slot);
  if (required && *required > *capacity)
    return emitOpError("slot Tensor requires ")
           << *required << " bytes, exceeding backing storage capacity "
           << *capacity << " bytes";
  for (Type type : (*this)->getResultTypes())
    if (type != slot)
      return emitOpError(
          "all slots in one allocation group must have the same Tensor type");
  if (IntegerAttr fixedAddr = getFixedAddrAttr())
    if (fixedAddr.getValue().getSExtValue() < 0)
      return emitOpError("fixed_addr must be non-negative");
  return success();
}

//===----------------------------------------------------------------------===//
// memref_load, memref_store
//===----------------------------------------------------------------------===//

LogicalResult MemRefLoadOp::verify() {
  velkir::TensorType tensor = getUnderlyingTensorType(getMemref().getType());
  if (getMemLoc(tensor) == MemLoc::ssbuf)
    return emitOpError(
        "does not support SSBUF; use a core-specific SSBUF load op");
  Type element = getElementType(tensor);
  if (getResult().getType() != element)
    return emitOpError("result type ")
           << getResult().getType() << " does not match Tensor element type "
           << element;
  return verifyCoordAgainstLogicalShape(
      *this, tensor.getLogicalLayout().getShape(),
      cast<CoordType>(getCoord().getType()));
}

// A channel of tensors is looked through here, although the operand
// constraint then admits only a tensor.
LogicalResult MemRefLoadOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands, DictionaryAttr,
    OpaqueProperties, RegionRange, SmallVectorImpl<Type> &inferred) {
  if (operands.size() < 2 || !operands[0] || !operands[1] ||
      !isa<CoordType>(operands[1].getType()))
    return failure();
  velkir::TensorType tensor = getUnderlyingTensorType(operands[0].getType());
  if (!tensor)
    return failure();
  inferred.push_back(getElementType(tensor));
  return success();
}

/// Whether `op` runs inside a SIMT vector function: the nearest enclosing
/// `velkir.vf` decides by its mode, an `orvsimt.vf` accepts, and at every
/// level an open `velkir.vf_scope_begin` before the operation decides by its
/// mode (a `velkir.vf_scope_end` closes the scope). The VF operations are
/// matched by name so that the rule holds whichever of them are registered.
static bool isInsideSimtVf(Operation *op) {
  auto isSimt = [](Operation *marker, StringRef modeName) {
    auto mode = marker->getAttrOfType<StringAttr>(modeName);
    return mode && mode.getValue() == "simt";
  };
  for (Operation *level = op; level;) {
    StringRef name = level->getName().getStringRef();
    if (name == "velkir.vf")
      return isSimt(level, "velkir.vf_mode");
    if (name == "orvsimt.vf")
      return true;
    // An operation outside any block (a detached top-level operation) has
    // neither siblings nor a parent.
    Block *block = level->getBlock();
    if (!block)
      return false;
    for (Operation *prev = level->getPrevNode(); prev;
         prev = prev->getPrevNode()) {
      StringRef prevName = prev->getName().getStringRef();
      if (prevName == "velkir.vf_scope_end")
        break;
      if (prevName == "velkir.vf_scope_begin")
        return isSimt(prev, "mode");
    }
    level = block->getParentOp();
  }
  return false;
}

LogicalResult MemRefStoreOp::verify() {
  velkir::TensorType tensor = getUnderlyingTensorType(getMemref().getType());
  MemLoc memloc = getMemLoc(tensor);
  bool accepted = memloc == MemLoc::gm ||
                  (memloc == MemLoc::ub && isInsideSimtVf(*this));
  if (!accepted)
    return emitOpError(
               "supports only GM memrefs or UB memrefs inside SIMT VF, got ")
           << stringifyMemLoc(memloc);
  Type element = getElementType(tensor);
  if (getValue().getType() != element)
    return emitOpError("value type ")
           << getValue().getType() << " does not match memref element type "
           << element;
  return verifyCoordAgainstLogicalShape(
      *this, tensor.getLogicalLayout().getShape(),
      cast<CoordType>(getCoord().getType()));
}

//===----------------------------------------------------------------------===//
// alloc_array, array_load
//===----------------------------------------------------------------------===//

LogicalResult AllocArrayOp::verify() {
  Attribute init = getInitValuesAttr();
  if (!init)
    return success();
  auto array = cast<ArrayType>(getArray().getType());
  Builder builder(getContext());
  auto check = [&](Type element, int64_t length) -> LogicalResult {
    if (element != array.getElementType())
      return emitOpError("init_values element type ")
             << element << " does not match array element type "
             << array.getElementType();
    if (length != array.getLength())
      return emitOpError("init_values length ")
             << length << " != array length " << array.getLength();
    return success();
  };
  if (auto values = dyn_cast<DenseI32ArrayAttr>(init))
    return check(builder.getI32Type(), values.size());
  if (auto values = dyn_cast<DenseI64ArrayAttr>(init))
    return check(builder.getI64Type(), values.size());
  if (auto values = dyn_cast<DenseF32ArrayAttr>(init))
    return check(builder.getF32Type(), values.size());
  if (auto values = dyn_cast<DenseF64ArrayAttr>(init))
    return check(builder.getF64Type(), values.size());
  if (auto values = dyn_cast<DenseElementsAttr>(init))
    return check(values.getElementType(), values.getNumElements());
  return emitOpError("init_values must be a Dense{I32,I64,F32,F64}ArrayAttr "
                     "or DenseElementsAttr");
}

LogicalResult ArrayLoadOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands, DictionaryAttr,
    OpaqueProperties, RegionRange, SmallVectorImpl<Type> &inferred) {
  if (operands.empty() || !operands[0])
    return failure();
  auto array = dyn_cast<ArrayType>(operands[0].getType());
  if (!array)
    return failure();
  inferred.push_back(array.getElementType());
  return success();
}

//===----------------------------------------------------------------------===//
// datastruct_get, datastruct_set
//===----------------------------------------------------------------------===//

/// The type of the first field of `schema` named `name`; null when there is
/// none.
static Type lookupFieldType(DataStructType schema, StringRef name) {
  ArrayAttr names = schema.getFieldNames();
  ArrayAttr types = schema.getFieldTypes();
  if (!names || !types)
    return {};
  for (auto [nameAttr, typeAttr] : llvm::zip(names, types)) {
    auto fieldName = dyn_cast_or_null<StringAttr>(nameAttr);
    if (fieldName && fieldName.getValue() == name) {
      auto fieldType = dyn_cast_or_null<TypeAttr>(typeAttr);
      return fieldType ? fieldType.getValue() : Type();
    }
  }
  return {};
}

static InFlightDiagnostic emitUnknownField(Operation *op, StringRef field,
                                           DataStructType schema) {
  return op->emitOpError("unknown field '")
         << field << "' in " << schema.getCName();
}

LogicalResult DataStructGetOp::verify() {
  auto schema = cast<DataStructType>(getDatastruct().getType());
  Type fieldType = lookupFieldType(schema, getField());
  if (!fieldType)
    return emitUnknownField(*this, getField(), schema);
  if (fieldType != getResult().getType())
    return emitOpError("field '")
           << getField() << "' has type " << fieldType
           << ", but result has type " << getResult().getType();
  return success();
}

LogicalResult DataStructGetOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands,
    DictionaryAttr attributes, OpaqueProperties properties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  if (operands.empty() || !operands[0])
    return failure();
  auto schema = dyn_cast<DataStructType>(operands[0].getType());
  if (!schema)
    return failure();
  StringAttr field =
      attributes ? dyn_cast_or_null<StringAttr>(attributes.get("field"))
                 : StringAttr();
  if (!field)
    if (auto *props = properties.as<Properties *>())
      field = props->field;
  if (!field)
    return failure();
  Type fieldType = lookupFieldType(schema, field.getValue());
  if (!fieldType)
    return failure();
  inferred.push_back(fieldType);
  return success();
}

LogicalResult DataStructSetOp::verify() {
  auto schema = cast<DataStructType>(getDatastruct().getType());
  Type fieldType = lookupFieldType(schema, getField());
  if (!fieldType)
    return emitUnknownField(*this, getField(), schema);
  if (isa<ArrayType>(fieldType))
    return emitOpError("whole-array assignment is not supported for field '")
           << getField() << "'; assign individual elements";
  if (fieldType != getValue().getType())
    return emitOpError("field '") << getField() << "' expects " << fieldType
                                  << ", got " << getValue().getType();
  return success();
}

//===----------------------------------------------------------------------===//
// datastruct_ref_load, datastruct_ref_store
//===----------------------------------------------------------------------===//

/// The field reached by `fieldPath` through `ref`, accessed at `index` (null
/// when absent) as a value of type `expected`.
static LogicalResult verifyDataStructRefFieldAccess(Operation *op,
                                                    DataStructRefType ref,
                                                    ArrayAttr fieldPath,
                                                    Value index,
                                                    Type expected) {
  std::optional<ResolvedDataStructField> field = resolveDataStructFieldPath(
      ref.getSchema(), fieldPath, [op] { return op->emitOpError(); });
  if (!field)
    return failure();
  if (field->isArray) {
    if (!index)
      return op->emitOpError("array field access requires an index operand");
    if (std::optional<APInt> constant = getConstantIntValue(index)) {
      int64_t position = constant->getSExtValue();
      if (position < 0 || position >= field->arrayLength)
        return op->emitOpError("static array index ")
               << position << " is outside [0, " << field->arrayLength << ")";
    }
  } else if (index) {
    return op->emitOpError(
        "scalar field access must not carry an array index");
  }
  if (field->type != expected)
    return op->emitOpError("resolved field has type ")
           << field->type << ", got " << expected;
  return success();
}

LogicalResult DataStructRefLoadOp::verify() {
  return verifyDataStructRefFieldAccess(
      *this, cast<DataStructRefType>(getRef().getType()), getFieldPathAttr(),
      getIndex(), getResult().getType());
}

LogicalResult DataStructRefStoreOp::verify() {
  return verifyDataStructRefFieldAccess(
      *this, cast<DataStructRefType>(getRef().getType()), getFieldPathAttr(),
      getIndex(), getValue().getType());
}

// Unlike the other inferences, a path that does not resolve is reported.
LogicalResult DataStructRefLoadOp::inferReturnTypes(
    MLIRContext *context, std::optional<Location> location,
    ValueRange operands, DictionaryAttr attributes,
    OpaqueProperties properties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  if (operands.empty() || !operands[0])
    return failure();
  auto ref = dyn_cast<DataStructRefType>(operands[0].getType());
  if (!ref)
    return failure();
  ArrayAttr fieldPath =
      attributes ? dyn_cast_or_null<ArrayAttr>(attributes.get("field_path"))
                 : ArrayAttr();
  if (!fieldPath)
    if (auto *props = properties.as<Properties *>())
      fieldPath = props->field_path;
  if (!fieldPath)
    return failure();
  Location loc = location ? *location : UnknownLoc::get(context);
  std::optional<ResolvedDataStructField> field = resolveDataStructFieldPath(
      ref.getSchema(), fieldPath, [loc] { return mlir::emitError(loc); });
  if (!field)
    return failure();
  inferred.push_back(field->type);
  return success();
}

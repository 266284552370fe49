//===- AllocStorageSemantics.cpp - allocation and storage rules -----------===//
//
// Hand-written verifiers and result-type inference of the allocation and
// storage-access operations (AllocStorageOps.td).
//
// Every verifier runs after the generated checks of its operation, so the
// kinds of its operands, results and attributes are known. A producer
// looked at by a rule may not have been verified yet and is read
// defensively. Inference fails without a diagnostic of its own unless
// stated; its callers (parser, builder, the result-type check) report it.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/DataStructLayout.h"
#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// onchip_alloc
//===----------------------------------------------------------------------===//

LogicalResult OnChipAllocOp::verify() {
  if ((*this)->getNumResults() == 0)
    return emitOpError("must produce at least one tensor slot");
  auto slot = cast<velkir::TensorType>((*this)->getResult(0).getType());
  if (!isOnChipStorageMemLoc(slot.getPointer().getMemloc()))
    return emitOpError("supports only on-chip memory spaces");
  if (getLayout().getType() != slot.getLogicalLayout())
    return emitOpError(
        "layout operand type must match the slot Tensor logical layout");

  // Without a storage_type the slot is its own backing, so it must then have a static footprint
  // itself.
  velkir::TensorType backing = slot;
  if (TypeAttr storageAttr = getStorageTypeAttr()) {
    backing = dyn_cast<velkir::TensorType>(storageAttr.getValue());
    if (!backing)
      return emitOpError("storage_type must be a VELKIR Tensor type");
    // The backing may differ from the slot in its logical layout, but not in its pointer type or
    // layout map kind. A larger static storage can thus stand behind a smaller or dynamic slot.
    if (backing.getPointer() != slot.getPointer() ||
        backing.getLayoutMapKind() != slot.getLayoutMapKind())
      return emitOpError(
          "storage_type must match the slot pointer and layout map kind");
  }
  std::optional<StaticFootprint> capacity =
      computeStaticTensorFootprint(backing);
  if (!capacity)
    return emitOpError("requires a positive fully static physical layout "
                       "with a valid stride");
  // A slot without a static footprint yields no value and passes, since just the backing has to be
  // static. When no storage_type is given, both footprints are the same and the comparison cannot
  // fail. With a backing of 1024 bytes, a slot of 512 bytes fits and one of 2048 is refused.
  std::optional<StaticFootprint> required = computeStaticTensorFootprint(slot);
  if (required && required->bytes > capacity->bytes)
    return emitOpError("slot Tensor requires ")
           << required->bytes << " bytes, exceeding backing storage capacity "
           << capacity->bytes << " bytes";
  // The checks above looked at result 0 alone; equality of the types extends them to every slot of
  // the group.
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

/// The coordinate of a tensor element access against the tensor's logical
/// shape.
static LogicalResult
verifyElementCoord(Operation *op, velkir::TensorType tensor, Value coord) {
  return verifyCoordAgainstLogicalShape(op,
                                        tensor.getLogicalLayout().getShape(),
                                        cast<CoordType>(coord.getType()));
}

LogicalResult MemRefLoadOp::verify() {
  velkir::TensorType tensor = getUnderlyingTensorType(getMemref().getType());
  if (tensor.getPointer().getMemloc() == MemLoc::ssbuf)
    return emitOpError(
        "does not support SSBUF; use a core-specific SSBUF load op");
  Type element = tensor.getPointer().getDtype();
  if (getResult().getType() != element)
    return emitOpError("result type ")
           << getResult().getType() << " does not match Tensor element type "
           << element;
  return verifyElementCoord(*this, tensor, getCoord());
}

// A channel of tensors is looked through here, although the operand
// constraint then admits only a tensor.
LogicalResult MemRefLoadOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands, DictionaryAttr,
    OpaqueProperties, RegionRange, SmallVectorImpl<Type> &inferred) {
  // The coordinate does not affect the result type, but finding it at position 1 proves that
  // operand 0 exists too, so `operands[0]` can be indexed. The second test catches a null Value
  // there.
  if (!getOperandOfType<CoordType>(operands, 1) || !operands[0])
    return failure();
  velkir::TensorType tensor = getUnderlyingTensorType(operands[0].getType());
  if (!tensor)
    return failure();
  inferred.push_back(tensor.getPointer().getDtype());
  return success();
}

/// Whether `op` runs inside a SIMT vector function: the nearest enclosing
/// `velkir.vf` decides by its mode, an `orvsimt.vf` accepts, and at every
/// level an open `velkir.vf_scope_begin` before the operation decides by its
/// mode (a `velkir.vf_scope_end` closes the scope). `orvsimt.vf` is matched by
/// name: this library does not link the orvsimt dialect.
static bool isInsideSimtVf(Operation *op) {
  auto isSimt = [](StringAttr mode) {
    return mode && mode.getValue() == "simt";
  };
  // Starts at the operation itself and climbs one enclosing operation per round. The siblings
  // before each level are searched too, so a store inside a loop is found to be in a scope that
  // was opened before the loop.
  for (Operation *level = op; level;) {
    // A `velkir.vf` ends the search whatever its mode: one that is not SIMT, or has no mode, gives
    // false even inside an outer SIMT function.
    if (isa<VfOp>(level))
      return isSimt(level->getAttrOfType<StringAttr>("velkir.vf_mode"));
    if (level->getName().getStringRef() == "orvsimt.vf")
      return true;
    // An operation outside any block (a detached top-level operation) has
    // neither siblings nor a parent.
    Block *block = level->getBlock();
    if (!block)
      return false;
    // Walks backwards, so the marker nearest before this level decides. In `begin(simt), end,
    // store` the end is met first and the search moves on to the parent; in `begin(simt), store`
    // the begin is met and the answer is true.
    for (Operation *prev = level->getPrevNode(); prev;
         prev = prev->getPrevNode()) {
      if (isa<VfScopeEndOp>(prev))
        break;
      // An open scope with another mode answers false here, without a look at the outer levels.
      if (auto begin = dyn_cast<VfScopeBeginOp>(prev))
        return isSimt(begin.getModeAttr());
    }
    level = block->getParentOp();
  }
  return false;
}

LogicalResult MemRefStoreOp::verify() {
  velkir::TensorType tensor = getUnderlyingTensorType(getMemref().getType());
  MemLoc memloc = tensor.getPointer().getMemloc();
  // GM is tested first, so the walk over the enclosing operations is made for UB memrefs alone.
  bool accepted =
      memloc == MemLoc::gm || (memloc == MemLoc::ub && isInsideSimtVf(*this));
  if (!accepted)
    return emitOpError(
               "supports only GM memrefs or UB memrefs inside SIMT VF, got ")
           << stringifyMemLoc(memloc);
  Type element = tensor.getPointer().getDtype();
  if (getValue().getType() != element)
    return emitOpError("value type ")
           << getValue().getType() << " does not match memref element type "
           << element;
  return verifyElementCoord(*this, tensor, getCoord());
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
  // Shared by the accepted attribute forms. Types are compared exactly, so an i32 initializer fits
  // neither an array of i64 nor one of unsigned 32-bit integers. Nothing is padded or cut off
  // either: 3 values for a length of 4 are refused.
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
  // The kind of dense array fixes the element type, which the builder supplies in its signless
  // form for integers.
  if (auto values = dyn_cast<DenseI32ArrayAttr>(init))
    return check(builder.getI32Type(), values.size());
  if (auto values = dyn_cast<DenseI64ArrayAttr>(init))
    return check(builder.getI64Type(), values.size());
  if (auto values = dyn_cast<DenseF32ArrayAttr>(init))
    return check(builder.getF32Type(), values.size());
  if (auto values = dyn_cast<DenseF64ArrayAttr>(init))
    return check(builder.getF64Type(), values.size());
  // getNumElements counts by the shape, not by the stored values, so the splat `dense<0> :
  // tensor<8xi32>` has length 8. The rank is not looked at: `tensor<2x4xi32>` counts as 8 as well.
  if (auto values = dyn_cast<DenseElementsAttr>(init))
    return check(values.getElementType(), values.getNumElements());
  return emitOpError("init_values must be a Dense{I32,I64,F32,F64}ArrayAttr "
                     "or DenseElementsAttr");
}

LogicalResult ArrayLoadOp::inferReturnTypes(MLIRContext *,
                                            std::optional<Location>,
                                            ValueRange operands, DictionaryAttr,
                                            OpaqueProperties, RegionRange,
                                            SmallVectorImpl<Type> &inferred) {
  auto array = getOperandOfType<ArrayType>(operands);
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
  // A schema that lacks either list gives the same null as an unknown name, so callers need a
  // single test.
  if (!names || !types)
    return {};
  // zip stops at the end of the shorter list, so a name without a matching type entry is not
  // found.
  for (auto [nameAttr, typeAttr] : llvm::zip(names, types)) {
    auto fieldName = dyn_cast_or_null<StringAttr>(nameAttr);
    // The first entry with this name settles the result: if its type entry is not a TypeAttr the
    // answer is null, and later duplicates are not tried.
    if (fieldName && fieldName.getValue() == name) {
      auto fieldType = dyn_cast_or_null<TypeAttr>(typeAttr);
      return fieldType ? fieldType.getValue() : Type();
    }
  }
  return {};
}

static InFlightDiagnostic emitUnknownField(Operation *op, StringRef field,
                                           DataStructType schema) {
  // The diagnostic is returned still in flight and converts to failure in the return statements of
  // the verifiers.
  return op->emitOpError("unknown field '")
         << field << "' in " << schema.getCName();
}

LogicalResult DataStructGetOp::verify() {
  auto schema = cast<DataStructType>(getDatastruct().getType());
  // An array field yields its whole ArrayType, so a get may return the array, while
  // DataStructSetOp::verify rejects the same field.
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
  auto schema = getOperandOfType<DataStructType>(operands);
  if (!schema)
    return failure();
  // The helper is given both the dictionary and the properties. DataStructGetOp::parse, for one,
  // puts the name in the properties before it asks for inference.
  StringAttr field =
      getInferenceAttr(attributes, properties, "field", &Properties::field);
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
  // Comes before the type comparison, because a value of the very same array type would pass that
  // one and the whole-array store would be accepted.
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
  // The resolver reports a bad path itself through the callback, so the failure below adds no
  // message of its own.
  std::optional<ResolvedDataStructField> field = resolveDataStructFieldPath(
      ref.getSchema(), fieldPath, [op] { return op->emitOpError(); });
  if (!field)
    return failure();
  if (field->isArray) {
    if (!index)
      return op->emitOpError("array field access requires an index operand");
    // A constant index can be judged here, one computed at run time passes. For a length of 4 the
    // constants 0 to 3 are accepted, while -1 and 4 are reported.
    if (std::optional<APInt> constant = getConstantIntValue(index)) {
      int64_t position = constant->getSExtValue();
      if (position < 0 || position >= field->arrayLength)
        return op->emitOpError("static array index ")
               << position << " is outside [0, " << field->arrayLength << ")";
    }
  } else if (index) {
    return op->emitOpError("scalar field access must not carry an array index");
  }
  // The load passes its result type and the store its value type as `expected`, so both directions
  // share this comparison.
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
    MLIRContext *context, std::optional<Location> location, ValueRange operands,
    DictionaryAttr attributes, OpaqueProperties properties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  auto ref = getOperandOfType<DataStructRefType>(operands);
  if (!ref)
    return failure();
  ArrayAttr fieldPath = getInferenceAttr(attributes, properties, "field_path",
                                         &Properties::field_path);
  if (!fieldPath)
    return failure();
  // The location is optional for callers; the unknown location gives the diagnostic something to
  // attach to.
  Location loc = location ? *location : UnknownLoc::get(context);
  std::optional<ResolvedDataStructField> field = resolveDataStructFieldPath(
      ref.getSchema(), fieldPath, [loc] { return mlir::emitError(loc); });
  if (!field)
    return failure();
  // verifyDataStructRefFieldAccess uses the same resolver and the same `type` member, so an
  // inferred result satisfies its type comparison. The index plays no part here: a missing or
  // surplus one is left to that verifier.
  inferred.push_back(field->type);
  return success();
}

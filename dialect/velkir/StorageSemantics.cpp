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

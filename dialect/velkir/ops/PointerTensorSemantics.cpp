//===- PointerTensorSemantics.cpp - pointer and tensor rules --------------===//
//
// Hand-written verifiers and result-type inference of the pointer and
// tensor construction operations (PointerTensorOps.td).
//
// Every verifier runs after the generated checks of its operation, so the
// kinds of its operands, results and attributes are known. A producer
// looked at by a rule may not have been verified yet and is read
// defensively. Inference fails without a diagnostic of its own unless
// stated; its callers (parser, builder, the result-type check) report it.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewSemantics.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// make_memref
//===----------------------------------------------------------------------===//

namespace {
/// The rules a legacy dtype-changing pointer pair (the pointer of `source`
/// re-made as `result`) must satisfy: whole-byte element types, a static
/// byte origin in a known root, an aligned origin, a window that preserves
/// the span (global memory) or fits its root (on-chip), and a root address
/// known to be aligned.
LogicalResult verifyLegacyPointerPair(MakeMemRefOp op, Value source,
                                      velkir::TensorType result) {
  auto tensor = cast<velkir::TensorType>(source.getType());
  std::optional<int64_t> width =
      getStorageScalarByteWidth(result.getPointer().getDtype());
  if (!width || !getStorageScalarByteWidth(tensor.getPointer().getDtype()))
    return op.emitOpError("legacy dtype-changing pointer pairs require "
                          "whole-byte storage scalar types");
  Value root = findAddressRoot(source);
  std::optional<int64_t> origin = computeAddressByteOffset(source);
  if (!root || !origin || *origin < 0)
    return op.emitOpError("legacy dtype-changing pointer pair requires a "
                          "statically known non-negative byte origin and "
                          "allocation root");
  if (*origin % *width != 0)
    return op.emitOpError("legacy dtype-changing pointer pair byte offset ")
           << *origin << " is not aligned to destination element width "
           << *width;
  MemLoc memloc = result.getPointer().getMemloc();
  switch (memloc) {
  case MemLoc::gm: {
    std::optional<int64_t> from = getStaticTensorByteSize(source);
    std::optional<int64_t> to = getStaticTensorByteSize(op.getResult());
    if (!from || !to || *from != *to)
      return op.emitOpError(
          "legacy GM dtype-changing pointer pair must be strictly "
          "span-preserving");
    break;
  }
  case MemLoc::ub:
  case MemLoc::l1:
  case MemLoc::l0a:
  case MemLoc::l0b:
  case MemLoc::l0c:
  case MemLoc::ssbuf: {
    std::optional<int64_t> span = getStaticTensorByteSize(op.getResult());
    std::optional<int64_t> capacity = getAddressRootByteSize(source);
    if (!span || !capacity)
      return op.emitOpError("legacy on-chip dtype-changing pointer pair "
                            "requires static span and allocation-capacity "
                            "proofs");
    if (*capacity < *origin || *capacity - *origin < *span)
      return op.emitOpError("legacy typed window at byte offset ")
             << *origin << " requires " << *span
             << " bytes, exceeding root storage capacity " << *capacity
             << " bytes";
    break;
  }
  default:
    return op.emitOpError("legacy on-chip dtype-changing pointer pair uses "
                          "an unsupported memory location");
  }

  auto aligned = [&](int64_t base) {
    int64_t address;
    return !llvm::AddOverflow(base, *origin, address) &&
           address % *width == 0;
  };
  if (auto alloc = root.getDefiningOp<OnChipAllocOp>()) {
    auto fixed = alloc->getAttrOfType<IntegerAttr>("fixed_addr");
    if (fixed && !aligned(fixed.getValue().getSExtValue()))
      return op.emitOpError("legacy typed window fixed address is not "
                            "aligned for its destination dtype");
    return success();
  }
  if (std::optional<int64_t> address = getFixedAddressOfMemRef(root)) {
    if (!aligned(*address))
      return op.emitOpError("legacy typed window explicit address is not "
                            "aligned for its destination dtype");
    return success();
  }
  if (memloc == MemLoc::gm)
    return success();
  return op.emitOpError(
      "legacy on-chip typed window cannot prove effective root alignment");
}
} // namespace

// A pointer taken from a tensor of another element type and re-made into a
// tensor is a legacy dtype-changing pair, unless the result is exactly the
// dtype view of that tensor.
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

  Value source;
  bool legacyPair = false;
  if (isDtypeChangingPointerPair(*this, source)) {
    auto tensor = cast<velkir::TensorType>(source.getType());
    legacyPair = inferDTypeViewType(getContext(), tensor,
                                    expected.getDtype()) != result;
  }

  std::optional<int64_t> capacity;
  if (IntegerAttr sizeAttr = getStorageSizeBytesAttr()) {
    // Read signed: a negative size is not a huge capacity.
    capacity = sizeAttr.getValue().getSExtValue();
    if (*capacity < 1)
      return emitOpError("storage_size_bytes must be positive");
  } else if (legacyPair) {
    capacity = getAddressRootByteSize(source);
  }
  // The footprint only matters against a known capacity.
  if (capacity) {
    std::optional<StaticFootprint> required =
        computeStaticTensorFootprint(result);
    if (required && required->bytes > *capacity)
      return emitOpError("Tensor view requires ")
             << required->bytes << " bytes, exceeding root storage capacity "
             << *capacity << " bytes";
  }
  if (!legacyPair)
    return success();
  return verifyLegacyPointerPair(*this, source, result);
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
  if (getSource().getType().getPointer().getMemloc() == MemLoc::gm)
    return emitOpError("make_buf operates only on on-chip memrefs (UB / L1 / "
                       "L0A / L0B / L0C); GM memrefs do not need a hardware "
                       "buffer ID");
  return success();
}

LogicalResult MakeBufOp::inferReturnTypes(MLIRContext *,
                                          std::optional<Location>,
                                          ValueRange operands, DictionaryAttr,
                                          OpaqueProperties, RegionRange,
                                          SmallVectorImpl<Type> &inferred) {
  auto tensor = getOperandOfType<velkir::TensorType>(operands);
  if (!tensor || tensor.getPointer().getMemloc() == MemLoc::gm)
    return failure();
  inferred.push_back(tensor);
  return success();
}

LogicalResult ExtractBufIdOp::verify() {
  if (getSource().getType().getPointer().getMemloc() == MemLoc::gm)
    return emitOpError(
        "extract_buf_id requires an on-chip memref; GM memrefs have no buf_id");
  return success();
}

//===----------------------------------------------------------------------===//
// extract_pointer
//===----------------------------------------------------------------------===//

// The pointer keeps the source's memory location and takes the requested
// element type. A pointer has no offset of its own, so a source whose
// address passes through an interval slice (whose position the pointer would
// lose) is refused, through every view, selection, loop-carried value and
// region argument it may come from.
LogicalResult ExtractPointerOp::verify() {
  PointerType source = getSource().getType().getPointer();
  auto pointer = cast<PointerType>(getResult().getType());
  Type dtype = getDtype() ? *getDtype() : source.getDtype();
  if (pointer.getMemloc() != source.getMemloc() || pointer.getDtype() != dtype)
    return emitOpError("result must preserve the source memory location and "
                       "use the requested dtype");
  if (!isStorageScalarType(pointer.getDtype()))
    return emitOpError("result dtype must be a VELKIR storage scalar type");

  SmallVector<Value, 6> worklist{getSource()};
  llvm::SmallPtrSet<Value, 16> visited;
  auto push = [&](ValueRange values) {
    worklist.append(values.begin(), values.end());
  };
  while (!worklist.empty()) {
    Value value = worklist.pop_back_val();
    if (!value || !visited.insert(value).second)
      continue;
    SmallVector<Value, 4> incoming;
    if (collectScfIncomingValues(value, incoming)) {
      push(incoming);
      continue;
    }
    if (isa<BlockArgument>(value)) {
      AddressStep step = traceTypedAddressRoot(value);
      if (step.first == AddressStepKind::Forward)
        worklist.push_back(step.second);
      continue;
    }
    Operation *def = value.getDefiningOp();
    if (auto slice = dyn_cast<MemRefSliceOp>(def)) {
      if (slice->getNumOperands() > 2)
        return emitOpError("cannot extract a raw pointer from interval "
                           "memref_slice provenance; consume the address "
                           "view through an offset-aware operation");
      push(def->getOperands().take_front(1));
    } else if (isa<PermuteViewOp, ReshapeViewOp, DTypeViewOp,
                   ReinterpretViewOp, StorageCastOp, TileSliceOp,
                   ChannelSlotOp, MakeBufOp, LocalSliceOp>(def)) {
      push(def->getOperands().take_front(1));
    } else if (isa<arith::SelectOp>(def)) {
      push(def->getOperands().drop_front(
          std::min<unsigned>(1, def->getNumOperands())));
    } else if (isa<TensorSelectOp>(def)) {
      push(def->getOperands().drop_front(
          std::min<unsigned>(1, def->getNumOperands())));
    }
  }
  return success();
}

LogicalResult ExtractPointerOp::inferReturnTypes(
    MLIRContext *context, std::optional<Location>, ValueRange operands,
    DictionaryAttr attributes, OpaqueProperties properties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  auto tensor = getOperandOfType<velkir::TensorType>(operands);
  if (!tensor)
    return failure();
  Type dtype = tensor.getPointer().getDtype();
  if (TypeAttr requested =
          getInferenceAttr(attributes, properties, "dtype", &Properties::dtype))
    dtype = requested.getValue();
  inferred.push_back(
      PointerType::get(context, tensor.getPointer().getMemloc(), dtype));
  return success();
}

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

#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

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
  std::optional<StaticFootprint> required =
      computeStaticTensorFootprint(result);
  if (required && required->bytes > capacity)
    return emitOpError("Tensor view requires ")
           << required->bytes << " bytes, exceeding root storage capacity "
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

//===- MemoryVerify.cpp - rules of the buffer binding and view operations -===//
//
// The hand-written checks of `orvscalar.bind_gm_ptr`, `bind_local_ptr` and
// `bitcast_memref`. They run after the generated checks, so operand and
// result are memrefs and the attributes have their declared kinds.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirTypes.h"

#include <limits>

using namespace mlir;
using namespace mlir::orvscalar;

namespace {

bool isFlatStatic(MemRefType type) {
  return type.getRank() == 1 && type.hasStaticShape();
}

/// Element types holding two 4-bit values per byte.
bool isPackedPairType(Type type) {
  return isa<velkir::Fp4x2E2M1Type, velkir::Fp4x2E1M2Type, velkir::Int4x2Type>(
      type);
}

/// Whole bytes (a multiple of 8 bits) or a packed pair type.
bool hasByteOrPackedStorage(Type type, uint64_t width) {
  return isPackedPairType(type) || (width >= 8 && width % 8 == 0);
}

} // namespace

bool mlir::orvscalar::isBitcastableElementType(Type element) {
  std::optional<unsigned> bits = velkir::getStorageElementBitWidth(element);
  return bits && hasByteOrPackedStorage(element, *bits);
}

LogicalResult BindGmPtrOp::verify() {
  MemRefType type = getResult().getType();
  if (!isFlatStatic(type))
    return emitOpError(
        "result must be a one-dimensional statically sized memref");
  if (!orvenum::hasMemRefSpace(type, orvenum::memref_space::kGM))
    return emitOpError("result must use GM memory space 0");
  return success();
}

LogicalResult BindLocalPtrOp::verify() {
  MemRefType type = getResult().getType();
  // The memory space must be an integer and not GM (an absent one is GM).
  std::optional<int64_t> space = orvenum::getMemRefSpaceNumber(type);
  if (!isFlatStatic(type) || !space || *space == orvenum::memref_space::kGM)
    return emitOpError("requires a flat, statically sized on-chip memref");
  return success();
}

LogicalResult BitcastMemRefOp::verify() {
  MemRefType input = getInput().getType();
  MemRefType result = getResult().getType();
  if (!isFlatStatic(input) || !isFlatStatic(result))
    return emitOpError(
        "input and result must be one-dimensional statically sized memrefs");
  if (!input.getLayout().isIdentity() || !result.getLayout().isIdentity())
    return emitOpError("input and result must use flat identity layouts");
  int64_t inputExtent = input.getDimSize(0);
  int64_t resultExtent = result.getDimSize(0);
  if (inputExtent < 1 || resultExtent < 1)
    return emitOpError("input and result extents must be positive");
  if (input.getMemorySpace() != result.getMemorySpace())
    return emitOpError("must preserve the input memory space");
  std::optional<int64_t> space = orvenum::getMemRefSpaceNumber(input);
  if (!space || *space < 0)
    return emitOpError("requires a non-negative integer memory space");
  if (getByteOffsetAttr().getInt() < 0)
    return emitOpError("byte_offset must be non-negative");

  // Storage widths; none for index and for non-scalar element types.
  Type inputElement = input.getElementType();
  Type resultElement = result.getElementType();
  std::optional<unsigned> inputBits =
      velkir::getStorageElementBitWidth(inputElement);
  std::optional<unsigned> resultBits =
      velkir::getStorageElementBitWidth(resultElement);
  if (!inputBits || !resultBits)
    return emitOpError(
        "input and result element types must be storage scalar types");
  uint64_t inputWidth = *inputBits;
  uint64_t resultWidth = *resultBits;
  if (!hasByteOrPackedStorage(inputElement, inputWidth) ||
      !hasByteOrPackedStorage(resultElement, resultWidth))
    return emitOpError(
        "element types must use whole-byte or packed sub-byte storage");
  uint64_t offset = getByteOffset();
  if (resultWidth >= 8 && offset % (resultWidth / 8) != 0)
    return emitOpError(
        "byte_offset must be aligned to the result element width");

  // The result's bits rounded up to whole bytes, tested before E * W + 7
  // could wrap.
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  uint64_t resultCount = static_cast<uint64_t>(resultExtent);
  if (resultCount > (kMax - 7) / resultWidth)
    return emitOpError("result byte span overflows uint64");
  uint64_t span = (resultCount * resultWidth + 7) / 8;

  if (IntegerAttr allocationAttr = getAllocationBytesAttr()) {
    if (allocationAttr.getInt() < 1)
      return emitOpError("allocation_bytes must be positive");
    uint64_t allocation = allocationAttr.getValue().getZExtValue();
    if (allocation < offset || allocation - offset < span)
      return emitOpError("result byte span at offset ")
             << offset << " exceeds allocation_bytes " << allocation;
    return success();
  }
  if (*space == orvenum::memref_space::kGM)
    return success();

  // Span-preserving form: the view stays inside the input's bytes (a packed
  // input counts its 4-bit halves, rounded down to whole bytes).
  uint64_t inputCount = static_cast<uint64_t>(inputExtent);
  if (inputCount > kMax / inputWidth)
    return emitOpError("input byte span overflows uint64");
  uint64_t inputSpan = inputCount * inputWidth / 8;
  if (inputSpan < offset || inputSpan - offset < span)
    return emitOpError(
        "span-preserving bitcast_memref exceeds its input root span");
  return success();
}

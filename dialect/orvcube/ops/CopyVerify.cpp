//===- CopyVerify.cpp - hand-written rules of the orvcube copies ----------===//
//
// Placement of source and destination (memref memory-space numbers, not
// velkir MemLoc values), element types, and the ranges of instruction fields
// that are compile-time constants. The rules run after the generated checks,
// so every operand has its declared type.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/velkir/PhysicalLayout.h"

#include "mlir/IR/Matchers.h"

using namespace mlir;
using namespace mlir::orvcube;
namespace space = mlir::orvenum::memref_space;

//===----------------------------------------------------------------------===//
// Shared checks
//===----------------------------------------------------------------------===//

/// The value of a compile-time integer constant (a folding constant-like
/// producer of an integer, or a splat of one), sign-extended to 64 bits.
static std::optional<int64_t> getConstantField(Value value) {
  APInt constant;
  if (!matchPattern(value, m_ConstantInt(&constant)))
    return std::nullopt;
  return constant.trySExtValue();
}

/// Whether `value` is a memref in memory space `number`. A memory space
/// that is neither absent nor an integer attribute has no number and so is
/// never the required one.
static bool isInSpace(Value value, int64_t number) {
  auto type = dyn_cast<BaseMemRefType>(value.getType());
  return type && orvenum::hasMemRefSpace(type, number);
}

/// The placement rule of a copy: "destination must use <dstName> address
/// space <dst>", then "source must use <srcName> address space <src>".
static LogicalResult verifyPlacement(Operation *op, Value dst,
                                     StringRef dstName, int64_t dstSpace,
                                     Value src, StringRef srcName,
                                     int64_t srcSpace) {
  if (!isInSpace(dst, dstSpace))
    return op->emitOpError("destination must use ")
           << dstName << " address space " << dstSpace;
  if (!isInSpace(src, srcSpace))
    return op->emitOpError("source must use ")
           << srcName << " address space " << srcSpace;
  return success();
}

/// The FBUF destination (10) and L1 source (2) of the two L1-to-FBUF copies.
static LogicalResult verifyFbufDestinationL1Source(Operation *op, Value dst,
                                                   Value src) {
  return verifyPlacement(op, dst, "FBUF", space::kFBuf, src, "L1", space::kL1);
}

/// A constant field must lie in [lower, upper]; a non-constant one passes.
static LogicalResult verifyConstantFieldRange(Operation *op, Value field,
                                              StringRef name, int64_t lower,
                                              int64_t upper,
                                              StringRef builtin) {
  std::optional<int64_t> value = getConstantField(field);
  if (!value || (*value >= lower && *value <= upper))
    return success();
  return op->emitOpError() << name << " must be in [" << lower << ", " << upper
                           << "] for " << builtin << ", got " << *value;
}

/// A field that must be a compile-time constant in [lower, upper].
static LogicalResult verifyConstantFieldRequired(Operation *op, Value field,
                                                 StringRef name, int64_t lower,
                                                 int64_t upper,
                                                 StringRef builtin) {
  if (!getConstantField(field))
    return op->emitOpError()
           << name << " must be a compile-time constant for " << builtin;
  return verifyConstantFieldRange(op, field, name, lower, upper, builtin);
}

/// A constant field must be greater than 0; a non-constant one passes.
static LogicalResult verifyPositiveConstantOperand(Operation *op, Value field,
                                                   StringRef name) {
  std::optional<int64_t> value = getConstantField(field);
  if (value && *value <= 0)
    return op->emitOpError() << name << " must be positive";
  return success();
}

/// One range rule of a copy's instruction field.
struct FieldRange {
  Value field;
  StringRef name;
  int64_t lower, upper;
};

/// The range rules in order, the first failure ending the check.
static LogicalResult verifyFieldRanges(Operation *op,
                                       ArrayRef<FieldRange> ranges,
                                       StringRef builtin) {
  for (const FieldRange &range : ranges)
    if (failed(verifyConstantFieldRange(op, range.field, range.name,
                                        range.lower, range.upper, builtin)))
      return failure();
  return success();
}

/// A copy out of L1: the placement rule, then the range rules in order.
static LogicalResult verifyCopyFromL1(Operation *op, Value dst,
                                      StringRef dstName, int64_t dstSpace,
                                      Value src, ArrayRef<FieldRange> ranges,
                                      StringRef builtin) {
  if (failed(
          verifyPlacement(op, dst, dstName, dstSpace, src, "L1", space::kL1)))
    return failure();
  return verifyFieldRanges(op, ranges, builtin);
}

/// A size field that must be positive and a multiple of `alignment` when it
/// is a constant.
static bool isBadConstantSize(Value size, int64_t alignment) {
  std::optional<int64_t> value = getConstantField(size);
  return value && (*value <= 0 || *value % alignment != 0);
}

static Type getElementType(Value buffer) {
  return cast<ShapedType>(buffer.getType()).getElementType();
}

/// The element offsets `offsets` (name, offset, buffer) of a copy that
/// addresses bytes: into elements smaller than a byte, a constant offset
/// must fall on a byte, since an element inside one has no address of its
/// own. A run-time offset is judged where the copy is printed.
static LogicalResult
verifyWholeByteOffsets(Operation *op,
                       ArrayRef<std::tuple<StringRef, Value, Value>> offsets) {
  for (auto [name, offset, buffer] : offsets) {
    std::optional<unsigned> perByte =
        velkir::getElementsPerByte(getElementType(buffer));
    std::optional<int64_t> value = getConstantField(offset);
    if (!perByte || *perByte == 1 || !value || *value % *perByte == 0)
      continue;
    return op->emitOpError()
           << name << " " << *value << " starts inside a byte of "
           << 8 / *perByte << "-bit elements; address a whole byte: a "
           << "multiple of " << *perByte << " elements";
  }
  return success();
}

//===----------------------------------------------------------------------===//
// Rules per operation
//===----------------------------------------------------------------------===//

LogicalResult CopyL12BTOp::verify() {
  StringRef builtin = "orv_copy_l12bt";
  if (failed(verifyPlacement(*this, getDst(), "BIAS", space::kBias, getSrc(),
                             "L1", space::kL1)))
    return failure();

  Type dstElem = getElementType(getDst());
  Type srcElem = getElementType(getSrc());
  auto isI32 = [](Type type) { return type.isInteger(32); };
  bool floatPair = dstElem.isF32() &&
                   (srcElem.isF16() || srcElem.isBF16() || srcElem.isF32());
  if (!floatPair && !(isI32(dstElem) && isI32(srcElem)))
    return emitOpError(
        "supports float16/bfloat16/float32 -> float32 or int32 -> int32");

  if (failed(verifyConstantFieldRequired(*this, getNBurst(), "n_burst", 1, 4095,
                                         builtin)) ||
      failed(verifyConstantFieldRange(*this, getLenBurst(), "len_burst", 1,
                                      65535, builtin)) ||
      failed(verifyConstantFieldRequired(*this, getSrcGap(), "src_gap", 0,
                                         65535, builtin)) ||
      failed(verifyConstantFieldRequired(*this, getDstGap(), "dst_gap", 0,
                                         65535, builtin)))
    return failure();

  std::optional<int64_t> conv = getConstantField(getConvControl());
  if (!conv)
    return emitOpError("conv_control must be a compile-time constant for ")
           << builtin;
  if (static_cast<uint64_t>(*conv) > 1)
    return emitOpError("conv_control must be 0 or 1, got ") << *conv;
  if (srcElem.isF16() && *conv == 0)
    return emitOpError("float16 -> float32 requires conv_control=1");
  if (!srcElem.isF16() && *conv == 1)
    return emitOpError(
        "bfloat16/float32/int32 bias copies require conv_control=0");
  return success();
}

LogicalResult CopyL12BTSizeOp::verify() {
  if (failed(verifyPlacement(*this, getDst(), "BIAS", space::kBias, getSrc(),
                             "L1", space::kL1)))
    return failure();
  if (isBadConstantSize(getSize(), 32))
    return emitOpError("size must be positive and 32-byte aligned");
  return success();
}

LogicalResult CopyL12FBOp::verify() {
  return verifyCopyFromL1(*this, getDst(), "FBUF", space::kFBuf, getSrc(),
                          {{getNBurst(), "n_burst", 1, 4095},
                           {getLenBurst(), "len_burst", 1, 65535},
                           {getSrcGap(), "src_gap", 0, 65535},
                           {getDstGap(), "dst_gap", 0, 65535}},
                          "orv_copy_l12fb");
}

LogicalResult CopyL12FBSizeOp::verify() {
  if (failed(verifyFbufDestinationL1Source(*this, getDst(), getSrc())))
    return failure();
  // The same alignment for every target; the message names one.
  if (isBadConstantSize(getSize(), 64))
    return emitOpError(
        "size must be positive and 64-byte aligned on arch 3510");
  return success();
}

LogicalResult CopyL12UBOp::verify() {
  return verifyCopyFromL1(*this, getDst(), "UB", space::kUB, getSrc(),
                          {{getSubBlockid(), "sub_blockid", 0, 1},
                           {getNBurst(), "n_burst", 1, 4095},
                           {getBurstLen(), "burst_len", 1, 65535},
                           {getSrcGap(), "src_gap", 0, 65535},
                           {getDstGap(), "dst_gap", 0, 65535}},
                          "orv_copy_l12ub");
}

LogicalResult CopyL12L0BTransOp::verify() {
  if (failed(verifyWholeByteOffsets(
          *this, {{"destination offset", getDstOffset(), getDst()},
                  {"source offset", getSrcOffset(), getSrc()}})))
    return failure();
  return verifyCopyFromL1(*this, getDst(), "L0B", space::kL0B, getSrc(),
                          {{getIndexId(), "index_id", 0, 65535},
                           {getRepeat(), "repeat", 0, 255},
                           {getSrcStride(), "src_stride", 0, 65535},
                           {getDstGap(), "dst_gap", 0, 65535},
                           {getDstFracGap(), "dst_frac_gap", 0, 65535},
                           {getSrcFracGap(), "src_frac_gap", 0, 65535}},
                          "orv_copy_l12l0b_trans");
}

LogicalResult CopyL12L0AOp::verify() {
  return verifyWholeByteOffsets(
      *this, {{"destination offset", getDstOffset(), getDst()},
              {"source offset", getSrcOffset(), getSrc()}});
}

LogicalResult CopyL12L0BOp::verify() {
  return verifyWholeByteOffsets(
      *this, {{"destination offset", getDstOffset(), getDst()},
              {"source offset", getSrcOffset(), getSrc()}});
}

LogicalResult CopyGM2L1Op::verify() {
  return verifyWholeByteOffsets(
      *this, {{"destination offset", getDstOffset(), getDst()},
              {"source offset", getSrcOffset(), getSrc()}});
}

LogicalResult FillL1Op::verify() {
  return verifyWholeByteOffsets(
      *this, {{"destination offset", getDstOffset(), getDst()}});
}

LogicalResult CopyGM2L1HighDimOp::verify() {
  if (!isInSpace(getDst(), space::kL1) || !isInSpace(getSrc(), space::kGM))
    return emitOpError("requires a GM source and L1 destination");
  std::optional<int64_t> padMode = getConstantField(getPadFuncMode());
  if (padMode && static_cast<uint64_t>(*padMode) > 8)
    return emitOpError("pad_func_mode must be in [0, 8]");
  if (failed(verifyPositiveConstantOperand(*this, getNBurst(), "n_burst")) ||
      failed(verifyPositiveConstantOperand(*this, getLenBurst(), "len_burst")))
    return failure();
  return success();
}

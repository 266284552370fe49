//===- CubeMovementSemantics.cpp - rules of the raw and conv movers -------===//
//
// Hand-written verifiers of the raw cube copies, the SSBUF element accesses
// and the convolution data movers, and the result-type inference of the two
// SSBUF loads. The verifiers check only memory locations, element types,
// layout formats and the ranges of the integer attributes, which the
// hardware lowering relies on; each reports the first violated rule.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/CopyViewDiagnostics.h"
#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalFormat.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

//===----------------------------------------------------------------------===//
// Operand types
//===----------------------------------------------------------------------===//

/// The tensor of a copy operand: its own tensor type, or the element tensor
/// of a channel; null for anything else.
velkir::TensorType getCopyTensor(Value value) {
  // A tensor type built without checking can lack its pointer. Such a type is turned into null
  // here, so callers need one null test before they read the memory location or element type
  // through the pointer.
  velkir::TensorType tensor = getUnderlyingTensorType(value.getType());
  return tensor && tensor.getPointer() ? tensor : velkir::TensorType();
}

// The tensor must be non-null and have a pointer, since both are dereferenced without a test. Copy
// verifiers meet this by running `getCopyTensors` first; the SSBUF helpers test the pointer
// themselves.
Type getElementType(velkir::TensorType tensor) {
  return tensor.getPointer().getDtype();
}

/// Reads the tensors of a copy's destination and source.
LogicalResult getCopyTensors(Operation *op, Value dst, Value src,
                             velkir::TensorType &dstTensor,
                             velkir::TensorType &srcTensor) {
  dstTensor = getCopyTensor(dst);
  srcTensor = getCopyTensor(src);
  // Both outputs are assigned before this test, so after a failure either may be null and neither
  // may be read. Success proves both tensors present, which lets later steps call `getCopyTensor`
  // on the same operands again without a null check.
  if (!dstTensor || !srcTensor)
    return op->emitOpError(
        "requires memref operands or Channels with memref element types");
  return success();
}

bool isHalfFloat(Type type) { return type.isF16() || type.isBF16(); }

/// A copy from `srcLoc` into `dstLoc`; `message` otherwise.
LogicalResult verifyCopyLocations(Operation *op, Value dst, Value src,
                                  MemLoc dstLoc, MemLoc srcLoc,
                                  const Twine &message) {
  velkir::TensorType dstTensor, srcTensor;
  if (failed(getCopyTensors(op, dst, src, dstTensor, srcTensor)))
    return failure();
  // Both sides must match exactly, and a mismatch on either one gives the same message, so the
  // text has to name the source and the destination together.
  if (getMemLoc(dstTensor) != dstLoc || getMemLoc(srcTensor) != srcLoc)
    return op->emitOpError(message);
  return success();
}

//===----------------------------------------------------------------------===//
// Raw copies
//===----------------------------------------------------------------------===//

/// An L1 source and a destination in `expected`.
LogicalResult verifyRawL1Copy(Operation *op, Value dst, Value src,
                              MemLoc expected) {
  // The message is a Twine over temporaries that live only until the end of this full expression.
  // Build it inside the call, as here; a Twine kept in a local variable would refer to dead pieces
  // by the time the error is emitted.
  return verifyCopyLocations(op, dst, src, expected, MemLoc::l1,
                             "requires an L1 source and " +
                                 stringifyMemLoc(expected) + " destination");
}

LogicalResult verifyRawL1ToFbufCopy(Operation *op, Value dst, Value src) {
  return verifyCopyLocations(op, dst, src, MemLoc::fbuf, MemLoc::l1,
                             "requires an L1 source and FBUF destination");
}

/// MX scale factors: an fp8_e8m0 source into an 8-bit or 4-bit matrix
/// operand. Runs after `verifyRawL1Copy`, which checked the tensors.
LogicalResult verifyRawMxLoadTypes(Operation *op, StringRef destination) {
  // Operands are read by position: 0 is the destination and 1 the source. Neither tensor is tested
  // for null, so calling this before the location check could dereference a null tensor on a
  // malformed copy.
  Type srcElement = getElementType(getCopyTensor(op->getOperand(1)));
  Type dstElement = getElementType(getCopyTensor(op->getOperand(0)));
  if (!isa<FP8E8M0Type>(srcElement))
    return op->emitOpError("requires an fp8_e8m0 L1 source");
  // The accepted destination types are the same for L0A and L0B; `destination` only completes the
  // error text. The source and destination types differ by design here, so there is no equality
  // test between them.
  if (!isa<Float8E4M3FNType, Float8E5M2Type, Fp4x2E2M1Type>(dstElement))
    return op->emitOpError("requires an fp8_e4m3fn/fp8_e5m2/fp4x2_e2m1 ")
           << destination << " destination";
  return success();
}

// Only the two memory locations are fixed. Element types and layouts are left open, unlike the
// convolution loads from GM, which go through `verifyConvMove` and then check layouts.
LogicalResult verifyRawGM2L1Copy(Operation *op, Value dst, Value src) {
  return verifyCopyLocations(op, dst, src, MemLoc::l1, MemLoc::gm,
                             "requires a GM source and L1 destination");
}

//===----------------------------------------------------------------------===//
// SSBUF accesses
//===----------------------------------------------------------------------===//

/// `valueType` is the stored value's type, or null for a load.
LogicalResult verifySsbufAccess(Operation *op, velkir::TensorType tensor,
                                CoordType coord, Type valueType) {
  // Only an unchecked tensor type lacks its pointer.
  if (!tensor.getPointer())
    return op->emitOpError("requires an SSBUF Tensor");
  MemLoc memloc = getMemLoc(tensor);
  if (memloc != MemLoc::ssbuf)
    return op->emitOpError("requires an SSBUF Tensor, got ")
           << stringifyMemLoc(memloc);
  Type element = getElementType(tensor);
  // A store passes its value type, which must equal the element type exactly: an i32 value into an
  // i16 tensor is refused, with no implicit narrowing.
  if (valueType && valueType != element)
    return op->emitOpError("value type ")
           << valueType << " does not match Tensor element type " << element;
  // A null `valueType` marks a load. Its written result type must be the one
  // `inferSsbufLoadResult` would produce, so a load whose type was given by hand cannot disagree
  // with an inferred one. The count test guards `getResult(0)`.
  if (!valueType && op->getNumResults() == 1 &&
      op->getResult(0).getType() != element)
    return op->emitOpError("result type ")
           << op->getResult(0).getType()
           << " does not match Tensor element type " << element;
  // Without a logical layout there is no shape to hold the coordinate against, so the access is
  // accepted on location and element type alone.
  if (!tensor.getLogicalLayout())
    return success();
  return verifyCoordAgainstLogicalShape(
      op, tensor.getLogicalLayout().getShape(), coord);
}

/// The element type of the tensor's pointer, from exactly a tensor and a
/// coordinate; any other operand list infers nothing, silently.
LogicalResult inferSsbufLoadResult(ValueRange operands,
                                   SmallVectorImpl<Type> &inferred) {
  // Inference can run while the operation is still being built, before any verifier, so operand
  // count and types are tested by hand. The size test must come first because it guards both index
  // accesses.
  if (operands.size() != 2 || !isa<CoordType>(operands[1].getType()))
    return failure();
  // The operand must itself be a tensor. A channel is not looked through here, unlike in
  // `getCopyTensor`.
  auto tensor = dyn_cast<velkir::TensorType>(operands[0].getType());
  if (!tensor || !tensor.getPointer())
    return failure();
  inferred.push_back(getElementType(tensor));
  return success();
}

//===----------------------------------------------------------------------===//
// Convolution
//===----------------------------------------------------------------------===//

/// A source in `srcLoc` and a destination in `dstLoc` of one half-precision
/// element type.
LogicalResult verifyConvMove(Operation *op, Value dst, Value src, MemLoc dstLoc,
                             MemLoc srcLoc) {
  // This call comes first because it proves both tensors exist; the element reads after it depend
  // on that. It also fixes the order of diagnostics: location, then matching types, then supported
  // type.
  if (failed(verifyCopyLocations(op, dst, src, dstLoc, srcLoc,
                                 "requires " + stringifyMemLoc(srcLoc) +
                                     " source and " + stringifyMemLoc(dstLoc) +
                                     " destination")))
    return failure();
  Type srcElement = getElementType(getCopyTensor(src));
  Type dstElement = getElementType(getCopyTensor(dst));
  if (srcElement != dstElement)
    return op->emitOpError("requires matching source/destination dtypes, got ")
           << srcElement << " and " << dstElement;
  // The two element types are already known to be equal, so testing the source covers the
  // destination too. An f32 to f32 move passes the equality test and is refused here.
  if (!isHalfFloat(srcElement))
    return op->emitOpError(
               "initial Conv2D movement supports float16/bfloat16, got ")
           << srcElement;
  return success();
}

/// The attribute value read as a signed 32-bit integer lies in
/// [minimum, maximum].
LogicalResult verifyUIntAttrRange(Operation *op, StringRef name, uint32_t value,
                                  int64_t minimum, int64_t maximum) {
  // The value goes through int32_t before widening, so a stored 4294967295 is compared and
  // reported as -1 instead of passing for a large count. The 64-bit copy then compares with both
  // limits without wrapping.
  int64_t signedValue = static_cast<int32_t>(value);
  if (signedValue < minimum || signedValue > maximum)
    return op->emitOpError() << name << " must be in [" << minimum << ", "
                             << maximum << "], got " << signedValue;
  return success();
}

/// A count that must be at least 1, read signed so that a negative value is
/// not taken for a huge one.
LogicalResult verifyPositiveAttr(Operation *op, StringRef name,
                                 uint32_t value) {
  // Any stored value above 2147483647 turns negative in the cast and is refused together with
  // zero. There is no other upper limit.
  if (static_cast<int32_t>(value) < 1)
    return op->emitOpError() << name << " must be positive";
  return success();
}

// This is a set, not a range: 3 lies between accepted values and is still refused. The value is
// printed unsigned, so a negative attribute shows up as a large number.
LogicalResult verifyConvL2CacheCtl(Operation *op, uint32_t value) {
  if (value != 0 && value != 1 && value != 2 && value != 4)
    return op->emitOpError("l2_cache_ctl must be one of 0, 1, 2, or 4, got ")
           << value;
  return success();
}

/// An identity (raw) L1 source and an NZ L0A destination, the layouts both
/// Load3D and the zero fill read.
bool hasRawL1SourceAndNzDestination(Operation *op) {
  // Both tensors are dereferenced without a null test, so `verifyConvMove` must have succeeded on
  // the same operation. Operand 0 is the destination and operand 1 the source.
  return getPhysicalFormat(getCopyTensor(op->getOperand(0))) ==
             PhysicalFormat::nz &&
         getCopyTensor(op->getOperand(1)).getLayoutMapKind() ==
             LayoutMapKind::identity;
}

// One body serves `ConvLoad3DOp` and `RawConvLoad3DOp`, so both must keep the same accessor names,
// and a changed limit applies to both.
template <typename OpT> LogicalResult verifyLoad3D(OpT op) {
  Operation *operation = op.getOperation();
  if (failed(verifyConvMove(operation, op.getDst(), op.getSrc(), MemLoc::l0a,
                            MemLoc::l1)))
    return failure();
  struct Range {
    StringRef name;
    uint32_t value;
    int64_t minimum, maximum;
  };
  // Both limits are inclusive and rows are tested in order, so the first bad attribute is the one
  // reported. Padding may be 0 while sizes, strides and dilations start at 1. For example, a
  // `stride_h` of 64 fails with "stride_h must be in [1, 63], got 64" even if `filter_w` further
  // down is also out of range.
  const Range ranges[] = {
      {"input_width", op.getInputWidth(), 1, 65535},
      {"pad_left", op.getPadLeft(), 0, 255},
      {"pad_right", op.getPadRight(), 0, 255},
      {"stride_h", op.getStrideH(), 1, 63},
      {"stride_w", op.getStrideW(), 1, 63},
      {"filter_h", op.getFilterH(), 1, 511},
      {"filter_w", op.getFilterW(), 1, 511},
      {"dilation_h", op.getDilationH(), 1, 255},
      {"dilation_w", op.getDilationW(), 1, 255},
  };
  for (const Range &range : ranges)
    if (failed(verifyUIntAttrRange(operation, range.name, range.value,
                                   range.minimum, range.maximum)))
      return failure();
  if (!hasRawL1SourceAndNzDestination(operation))
    return op.emitOpError(
        "Load3D requires an identity/raw L1 source and NZ L0A destination");
  return success();
}

} // namespace

//===----------------------------------------------------------------------===//
// Raw copy verifiers
//===----------------------------------------------------------------------===//

LogicalResult RawGM2L1Op::verify() {
  return verifyRawGM2L1Copy(*this, getDst(), getSrc());
}

LogicalResult RawGM2L1HighDimOp::verify() {
  return verifyRawGM2L1Copy(*this, getDst(), getSrc());
}

LogicalResult RawL12UBOp::verify() {
  return verifyRawL1Copy(*this, getDst(), getSrc(), MemLoc::ub);
}

LogicalResult RawL12BTSizeOp::verify() {
  return verifyRawL1Copy(*this, getDst(), getSrc(), MemLoc::bias);
}

LogicalResult RawL12FBOp::verify() {
  return verifyRawL1ToFbufCopy(*this, getDst(), getSrc());
}

LogicalResult RawL12FBSizeOp::verify() {
  return verifyRawL1ToFbufCopy(*this, getDst(), getSrc());
}

LogicalResult RawL1ToL0AOp::verify() {
  return verifyRawL1Copy(*this, getDst(), getSrc(), MemLoc::l0a);
}

LogicalResult RawL1ToL0BOp::verify() {
  return verifyRawL1Copy(*this, getDst(), getSrc(), MemLoc::l0b);
}

LogicalResult RawL1ToL0BTransOp::verify() {
  return verifyRawL1Copy(*this, getDst(), getSrc(), MemLoc::l0b);
}

LogicalResult RawL1ToL0AMxOp::verify() {
  // Locations go first because the type check that follows reads both tensors without testing
  // them.
  if (failed(verifyRawL1Copy(*this, getDst(), getSrc(), MemLoc::l0a)))
    return failure();
  return verifyRawMxLoadTypes(*this, "L0A");
}

LogicalResult RawL1ToL0BMxOp::verify() {
  if (failed(verifyRawL1Copy(*this, getDst(), getSrc(), MemLoc::l0b)))
    return failure();
  return verifyRawMxLoadTypes(*this, "L0B");
}

LogicalResult RawFillL1Op::verify() {
  // There is no source tensor to pair with, so the destination is read directly and the null test
  // is made here. Any element type and layout is accepted as long as the memory is L1.
  velkir::TensorType dst = getCopyTensor(getDst());
  if (!dst)
    return emitOpError(
        "requires a memref destination or a Channel with a memref element "
        "type");
  if (getMemLoc(dst) != MemLoc::l1)
    return emitOpError("requires an L1 destination");
  return success();
}

//===----------------------------------------------------------------------===//
// SSBUF accesses
//===----------------------------------------------------------------------===//

LogicalResult CubeSSBufLoadOp::verify() {
  // The null type tells the shared check that this is a load, so the result type is compared
  // instead of a stored value.
  return verifySsbufAccess(*this, getTensor().getType(), getCoord().getType(),
                           Type());
}
LogicalResult VecSSBufLoadOp::verify() {
  return verifySsbufAccess(*this, getTensor().getType(), getCoord().getType(),
                           Type());
}
LogicalResult CubeSSBufStoreOp::verify() {
  return verifySsbufAccess(*this, getTensor().getType(), getCoord().getType(),
                           getValue().getType());
}
LogicalResult VecSSBufStoreOp::verify() {
  return verifySsbufAccess(*this, getTensor().getType(), getCoord().getType(),
                           getValue().getType());
}

LogicalResult CubeSSBufLoadOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands, DictionaryAttr,
    OpaqueProperties, RegionRange, SmallVectorImpl<Type> &inferredReturnTypes) {
  return inferSsbufLoadResult(operands, inferredReturnTypes);
}

LogicalResult VecSSBufLoadOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands, DictionaryAttr,
    OpaqueProperties, RegionRange, SmallVectorImpl<Type> &inferredReturnTypes) {
  return inferSsbufLoadResult(operands, inferredReturnTypes);
}

//===----------------------------------------------------------------------===//
// Convolution verifiers
//===----------------------------------------------------------------------===//

LogicalResult ConvFmapGM2L1Op::verify() {
  Operation *op = getOperation();
  // The chain stops at its first failure, which keeps it to one diagnostic, and `verifyConvMove`
  // has to stay at the front: the layout reads below rely on the tensors it proved present.
  if (failed(verifyConvMove(op, getDst(), getSrc(), MemLoc::l1, MemLoc::gm)) ||
      failed(verifyUIntAttrRange(op, "input_height", getInputHeight(), 1,
                                 65535)) ||
      failed(verifyUIntAttrRange(op, "input_width", getInputWidth(), 1, 65535)))
    return failure();
  if (getCopyTensor(getDst()).getLayoutMapKind() != LayoutMapKind::identity ||
      getCopyTensor(getSrc()).getLayoutMapKind() != LayoutMapKind::identity)
    return emitOpError("feature-map GM and raw NC1HWC0 L1 operands require "
                       "identity layouts");
  return verifyConvL2CacheCtl(op, getL2CacheCtl());
}

LogicalResult ConvLoad3DOp::verify() { return verifyLoad3D(*this); }
LogicalResult RawConvLoad3DOp::verify() { return verifyLoad3D(*this); }

LogicalResult ConvZeroL1ToL0AOp::verify() {
  Operation *op = getOperation();
  if (failed(verifyConvMove(op, getDst(), getSrc(), MemLoc::l0a, MemLoc::l1)))
    return failure();
  if (!hasRawL1SourceAndNzDestination(op))
    return emitOpError("requires an identity/raw L1 staging source and NZ "
                       "L0A destination");
  return success();
}

LogicalResult ConvFilterGM2L1Op::verify() {
  // Locations and element types are settled before the packing rules, because
  // `verifyFilterPacking` reads the layouts of both tensors without a null test. Call it only
  // after this check has passed.
  if (failed(verifyConvMove(*this, getDst(), getSrc(), MemLoc::l1, MemLoc::gm)))
    return failure();
  return verifyFilterPacking();
}

LogicalResult ConvFilterGM2L1Op::verifyFilterPacking() {
  Operation *op = getOperation();
  // The range checks also prepare the product test below. Each extent may be up to 511, yet 511 *
  // 511 = 261121 is refused, while 255 * 257 = 65535 is just accepted.
  if (failed(verifyPositiveAttr(op, "input_channels_per_group",
                                getInputChannelsPerGroup())) ||
      failed(verifyUIntAttrRange(op, "filter_h", getFilterH(), 1, 511)) ||
      failed(verifyUIntAttrRange(op, "filter_w", getFilterW(), 1, 511)) ||
      failed(verifyUIntAttrRange(op, "bn", getBn(), 16, 65535)))
    return failure();
  // Both extents are in [1, 511] here: the product cannot overflow.
  if (static_cast<int64_t>(getFilterH()) * getFilterW() > 65535)
    return emitOpError("filter_h * filter_w must fit the uint16 n_value field");
  // Together with the range check above, this makes 16 the smallest accepted `bn` and 65520 the
  // largest, since 65535 is not a multiple of 16.
  if (getBn() % 16 != 0)
    return emitOpError("bn must be a multiple of 16");
  if (getPhysicalFormat(getCopyTensor(getDst())) != PhysicalFormat::zn ||
      getCopyTensor(getSrc()).getLayoutMapKind() != LayoutMapKind::identity)
    return emitOpError("filter packing requires an identity OIHW GM source "
                       "and ZN L1 destination");
  return verifyConvL2CacheCtl(op, getL2CacheCtl());
}

LogicalResult ConvStoreGMOp::verify() {
  Operation *op = getOperation();
  // `verifyConvMove` does not fit here because it demands equal element types, while this store
  // goes from float32 in L0C to a half-precision type in GM. Only the location part is shared, and
  // the type rule is written out below.
  if (failed(verifyCopyLocations(op, getDst(), getSrc(), MemLoc::gm,
                                 MemLoc::l0c,
                                 "requires an L0C source and GM destination")))
    return failure();
  velkir::TensorType dst = getCopyTensor(getDst());
  velkir::TensorType src = getCopyTensor(getSrc());
  if (!isHalfFloat(getElementType(dst)) || !getElementType(src).isF32())
    return emitOpError(
        "initial Conv2D store requires float32 L0C and float16/bfloat16 GM");
  // The layouts are the reverse of the load side: the NZ operand is now the source and the
  // identity one the destination. Both tensors were proved present by the location check.
  if (dst.getLayoutMapKind() != LayoutMapKind::identity ||
      getPhysicalFormat(src) != PhysicalFormat::nz)
    return emitOpError("Conv2D store requires an identity NCHW GM destination "
                       "and NZ L0C source");
  if (failed(verifyPositiveAttr(op, "output_spatial_stride",
                                getOutputSpatialStride())))
    return failure();
  return verifyConvL2CacheCtl(op, getL2CacheCtl());
}

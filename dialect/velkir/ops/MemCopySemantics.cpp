//===- MemCopySemantics.cpp - rules of velkir.mem_copy --------------------===//
//
// The verifier of `velkir.mem_copy`: its rule sets by direction and the
// stages of the fixpipe (partitions, transposes, MX and dequantization
// scales).
//
// Every rule reports one diagnostic on the copy and fails at once. Producers
// met on the way (views, buffers, memrefs, pointers, tilers, constants) may
// not have been verified yet: their operands and attributes are read only
// after checking that they are there, and walks over them are bounded.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/CopyRules.h"
#include "dialect/velkir/ops/CopySemantics.h"

#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewRoot.h"

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/Interfaces/FunctionInterfaces.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;
using namespace mlir::velkir::copy_rules;

namespace {

// Signedness matters here: i32 matches a width of 32, while si32 and ui32 do not. isIntOfWidth
// below ignores signedness, so the two helpers are not interchangeable.
bool isSignlessIntOfWidth(Type type, ArrayRef<unsigned> widths) {
  auto integer = dyn_cast<IntegerType>(type);
  return integer && integer.isSignless() &&
         llvm::is_contained(widths, integer.getWidth());
}

// Compares the width alone, so i8, si8 and ui8 all match a width of 8. That is how the fixpipe
// dtype rules accept int8 and uint8 with a single test.
bool isIntOfWidth(Type type, unsigned width) {
  auto integer = dyn_cast<IntegerType>(type);
  return integer && integer.getWidth() == width;
}

bool isF16OrBF16(Type type) { return type.isF16() || type.isBF16(); }

/// The defining operation of `value` when it is named `name` (operations of
/// other dialects).
Operation *getDefiningOpNamed(Value value, StringRef name) {
  // A null value and a value with no defining operation, such as a block argument, both give null,
  // so callers can test an optional operand directly. The comparison is on the full registered
  // name, for example "arith.constant".
  Operation *def = value ? value.getDefiningOp() : nullptr;
  return def && def->getName().getStringRef() == name ? def : nullptr;
}

} // namespace

//===----------------------------------------------------------------------===//
// mem_copy
//===----------------------------------------------------------------------===//

namespace {

/// The state one verification of a mem_copy shares between its rules.
struct MemCopyChecker {
  // The one field given at construction. The fields below it are filled at the start of verify(),
  // so no rule may run before that point.
  MemCopyOp op;
  // The tensor types behind the two operands, with a channel already unwrapped. These describe the
  // views the copy was given; rules about storage look up the view roots themselves.
  velkir::TensorType src, dst;
  MemLoc sl, dl;
  Type s, d;
  CopyFormatTransform fmt;
  CopyEngineKind kind;
  CopyEngineType engineOperand; // null without an engine operand
  // Options are read from this one without a null test, while `engineOperand` must be tested
  // first. Rules about what the copy explicitly carries, such as a forbidden engine on L1 -> UB,
  // therefore ask `engineOperand`, and rules about option values ask `engine`.
  CopyEngineType engine;        // resolved

  bool is(MemLoc from, MemLoc to) const { return sl == from && dl == to; }
  // A pad value counts as padding even when both count lists are empty, so directions that forbid
  // padding also reject a lone pad value.
  bool hasPadding() {
    return op.getPadValue() || !op.getLeftPadding().empty() ||
           !op.getRightPadding().empty();
  }
  bool hasScaleOrPadding() {
    return op.getMxScale() || op.getDeqScale() || hasPadding();
  }

  LogicalResult verify();
  LogicalResult verifyPadding();
  LogicalResult verifyBlockMapping();
  LogicalResult verifyBlockMappingSide(velkir::TensorType tensor, StringRef side,
                                       int64_t rowStep, int64_t colStep);
  LogicalResult verifyNzFold();
  LogicalResult verifyFlags();
  LogicalResult verifyL1ToUB();
  LogicalResult verifyL1ToBias();
  LogicalResult verifySinglePartition(PartitionTilerType partition);
  LogicalResult verifyDualPartition(PartitionTilerType partition);
  LogicalResult verifyMxScale();
  LogicalResult verifyTensorDeqScale(velkir::TensorType table);
  LogicalResult verifyScalarDeqScale();
  LogicalResult verifyPartitionTransposeAndScales();
  LogicalResult emitUnsupportedCapability();
};

/// The copy from `sl` to `dl` with `fmt` is not in the capability table:
/// names both memories as the tensor types print them and what the pair
/// supports instead, or that it has no copy at all.
LogicalResult MemCopyChecker::emitUnsupportedCapability() {
  // Collects the transforms the table does accept for this memory pair by probing the enum values
  // from 0 to the maximum. symbolizeCopyFormatTransform yields nothing for a number without an
  // enumerator, so gaps in the enum are skipped.
  SmallVector<StringRef, 12> supported;
  for (uint32_t value = 0; value <= getMaxEnumValForCopyFormatTransform();
       ++value)
    if (std::optional<CopyFormatTransform> transform =
            symbolizeCopyFormatTransform(value))
      if (supportsCopyCapability(sl, dl, *transform))
        supported.push_back(stringifyCopyFormatTransform(*transform));
  // The diagnostic is held in a variable because its text is built in steps. Returning it converts
  // it to failure, so each path both reports and fails.
  InFlightDiagnostic diagnostic =
      op.emitOpError() << "unsupported copy capability: " << stringifyMemLoc(sl)
                       << " to " << stringifyMemLoc(dl);
  if (supported.empty())
    return diagnostic << " has no copy";
  diagnostic << (supported.size() == 1 ? " supports the transform "
                                       : " supports the transforms ");
  llvm::interleaveComma(supported, diagnostic);
  return diagnostic << ", not " << stringifyCopyFormatTransform(fmt);
}

// Runs the rules in a fixed order and stops at the first failure, so the order decides which
// message a copy with several faults gets. It is also a dependency: later rules use the fields set
// here and rely on earlier checks, as the atomic exemption from the capability table does on
// verifyFlags.
LogicalResult MemCopyChecker::verify() {
  dst = getUnderlyingTensorType(op.getDst().getType());
  src = getUnderlyingTensorType(op.getSrc().getType());
  if (!dst || !src)
    return op.emitOpError(
        "requires dst/src to be !velkir.tensor or !velkir.channel types");
  sl = getMemLoc(src);
  dl = getMemLoc(dst);
  s = getDtype(src);
  d = getDtype(dst);
  fmt = op.getResolvedFormat();
  kind = op.getResolvedCopyEngineKind();
  engine = op.getResolvedCopyEngine();
  // Left null when the copy has no engine operand or when that operand has another type. The null
  // comes from the value-initialization in MemCopyOp::verify.
  if (Value value = op.getEngine())
    engineOperand = dyn_cast<CopyEngineType>(value.getType());

  // Partition against engine.
  auto partition = op.getPartition()
                       ? dyn_cast<PartitionTilerType>(op.getPartition().getType())
                       : PartitionTilerType();
  // Partition and engine must describe the same split. With both present, axis and alignment have
  // to agree; a partition without an engine fails, and so does an engine whose split_axis is 0 or
  // more without a partition. A negative split_axis means the engine asks for no split.
  if (partition && engineOperand) {
    if (engineOperand.getSplitAxis() != partition.getAxis() ||
        engineOperand.getSplitAlignment() != partition.getAlignment())
      return op.emitOpError("partition axis/alignment must match the copy "
                            "engine");
  } else if (partition) {
    return op.emitOpError("partition requires an engine with split_axis");
  } else if (engineOperand && engineOperand.getSplitAxis() >= 0) {
    return op.emitOpError("engine split_axis requires a materialized "
                          "partition");
  }
  if (engineOperand && failed(verifyCopyEngineOptions(op, engine)))
    return failure();
  if (failed(verifyNddmaCopy(op, src, dst)))
    return failure();
  if (engineOperand &&
      engineOperand.getTailAlignment() == CopyTailAlignment::ub &&
      !is(MemLoc::gm, MemLoc::ub))
    return op.emitOpError(
        "engine.tail_alignment=ub requires an Identity GM -> UB copy");
  if (failed(verifyPadding()))
    return failure();
  // `kind` is the resolved engine kind, so this rule follows the kind chosen for the copy and not
  // merely whether an engine operand was written.
  if (engine.getPaddingMode() == CopyPaddingMode::nearest &&
      kind != CopyEngineKind::nddma)
    return op.emitOpError("nearest padding requires a GM -> UB NDDMA copy");
  if (engine.getSmallc0() &&
      !(is(MemLoc::gm, MemLoc::l1) && fmt == CopyFormatTransform::dn2nz))
    return op.emitOpError("smallc0 requires a DN2NZ GM -> L1 copy");
  if (failed(verifyAlignedFormattedCopy(op, fmt)))
    return failure();
  // The strided block mapping is examined only when there is no layout transform. The N-to-M fold
  // has its own rules, and verifyNzFold rejects a non-empty block mapping itself, so no mapping
  // gets through unexamined.
  switch (engine.getLayoutTransform()) {
  case CopyLayoutTransform::none:
    if (failed(verifyBlockMapping()))
      return failure();
    break;
  case CopyLayoutTransform::nz_fold_n_to_m:
    if (failed(verifyNzFold()))
      return failure();
    break;
  }
  if (failed(verifyFlags()))
    return failure();
  // Atomic copies bypass the capability table. Their directions were already narrowed to UB -> GM
  // and L0C -> GM by verifyFlags, which must therefore stay ahead of this block.
  if (!op.isAtomic()) {
    // Tested before the table so that a UB -> UB conversion gets its own message. The layout maps
    // are compared as well as the transform, because an identity copy between an ND and an NZ
    // tensor would still be a conversion.
    if (is(MemLoc::ub, MemLoc::ub) &&
        (fmt != CopyFormatTransform::identity ||
         src.getLayoutMapKind() != dst.getLayoutMapKind()))
      return op.emitOpError("unsupported copy capability: UB -> UB format "
                            "conversion requires a user-written raw VF");
    if (!supportsCopyCapability(sl, dl, fmt))
      return emitUnsupportedCapability();
  }
  if (failed(verifyFractalFormatTransform(op, dst, src, fmt)))
    return failure();
  // The same rule serves DmaUB2L1Op::verify, so a change to it affects both operations.
  if (is(MemLoc::ub, MemLoc::l1) &&
      failed(verifyUb2L1FractalSource(op, dst, src)))
    return failure();
  if (is(MemLoc::l1, MemLoc::ub) && failed(verifyL1ToUB()))
    return failure();
  if (is(MemLoc::l1, MemLoc::bias) && failed(verifyL1ToBias()))
    return failure();
  return verifyPartitionTransposeAndScales();
}

// Handles explicit padding outside NDDMA. NDDMA copies leave at once, since verify() has already
// passed them to verifyNddmaCopy. For the rest, padding is accepted only on an identity GM -> L1
// copy, with left and right counts checked separately against the source.
LogicalResult MemCopyChecker::verifyPadding() {
  if (kind == CopyEngineKind::nddma || !hasPadding())
    return success();
  if (!(is(MemLoc::gm, MemLoc::l1) && fmt == CopyFormatTransform::identity))
    return op.emitOpError(
        "explicit padding requires NDDMA GM -> UB or identity GM -> L1");
  if (failed(verifyGmToL1PaddingCounts(op, src, op.getLeftPadding())) ||
      failed(verifyGmToL1PaddingCounts(op, src, op.getRightPadding())))
    return failure();
  // matchConstantInt gives an empty optional for a value it cannot fold, and that differs from 0.
  // A dynamic pad value is thus rejected for 64-bit elements just like a nonzero constant, while
  // leaving the pad value out is accepted.
  if (getElementBitWidth(s) == 64 && op.getPadValue() &&
      matchConstantInt(op.getPadValue()) != std::optional<int64_t>(0))
    return op.emitOpError("64-bit GM -> L1 padding only supports zero");
  return success();
}

// Checks a strided copy of repeated 2-D blocks. Entries 0 and 1 are the block's rows and columns,
// 2 is the repeat count, 3 and 4 are the source row and column steps, and 5 and 6 the destination
// steps. The entries are indexed without a length test, so a non-empty mapping is expected to hold
// at least seven.
LogicalResult MemCopyChecker::verifyBlockMapping() {
  ArrayRef<int64_t> mapping = engine.getBlockMapping();
  if (mapping.empty())
    return success();
  // The L1 -> L0 case is recognized by direction alone, whereas GM -> L1 also needs the ND2NZ
  // transform.
  bool toL0 = sl == MemLoc::l1 && (dl == MemLoc::l0a || dl == MemLoc::l0b);
  if (!(is(MemLoc::gm, MemLoc::l1) && fmt == CopyFormatTransform::nd2nz) &&
      !toL0)
    return op.emitOpError("block_mapping supports ND2NZ GM -> L1 and L1 -> "
                          "L0A/L0B copies");
  if (hasScaleOrPadding())
    return op.emitOpError(
        "block_mapping cannot be combined with scale or padding operands");
  if (toL0 && (mapping[0] != 16 || mapping[1] != 16 ||
               getElementBitWidth(s) != 16))
    return op.emitOpError("L1 -> L0 block_mapping currently requires a 16x16 "
                          "block of 16-bit elements");
  // Both sides share the block size and repeat count and differ only in their steps, so one helper
  // checks each side. The source goes first and its error wins.
  if (failed(verifyBlockMappingSide(src, "source", mapping[3], mapping[4])))
    return failure();
  return verifyBlockMappingSide(dst, "destination", mapping[5], mapping[6]);
}

// Checks that each repeat of the block stays inside one tensor and starts on a fractal boundary.
// Extents are the logical ones, in elements, and the tensor must be rank 2.
LogicalResult MemCopyChecker::verifyBlockMappingSide(velkir::TensorType tensor,
                                                     StringRef side,
                                                     int64_t rowStep,
                                                     int64_t colStep) {
  ArrayRef<int64_t> mapping = engine.getBlockMapping();
  LeafVector extents = shapeLeaves(tensor.getLogicalLayout());
  if (extents.size() != 2)
    return op.emitOpError("block_mapping requires rank-2 tensor operands");
  int64_t repeats = mapping[2];
  for (int axis = 0; axis < 2; ++axis) {
    int64_t block = mapping[axis];
    int64_t step = axis == 0 ? rowStep : colStep;
    // Rearranged from block + (repeats - 1) * step <= int64 max so that the test itself cannot
    // overflow for non-negative steps. It must precede the extent test below, which computes that
    // very expression. A zero step is skipped because it would divide by zero.
    if (step != 0 && (kInt64Max - block) / step < repeats - 1)
      return op.emitOpError("block_mapping extent overflows int64");
    int64_t extent = extents[axis];
    // The last block starts at (repeats - 1) * step. With a block of 16, 4 repeats and a step of
    // 32, the end is 16 + 3 * 32 = 112, so an extent of 112 passes and 111 fails. A dynamic extent
    // is not bounded here.
    if (!isDynamicLeaf(extent) && extent < block + (repeats - 1) * step)
      return op.emitOpError() << "block_mapping exceeds " << side
                              << " extent on axis " << axis;
  }
  if (tensor.getLayoutMapKind() != LayoutMapKind::identity) {
    unsigned width = getElementBitWidth(getDtype(tensor));
    bool dn = tensor.getLayoutMapKind() == LayoutMapKind::dn2nz;
    // An element without a width (or wider than 32 bytes) has no fractal
    // to align to.
    int64_t q = width == 0 ? 0 : 256 / width;
    // `q` is the number of elements in 32 bytes: 16 for 16-bit elements, 32 for 8-bit ones. For
    // DN2NZ the row step must be a multiple of q and the column step of 16; other non-identity
    // maps swap the two. Testing q != 0 first keeps the remainders from dividing by zero.
    bool aligned = q != 0 && rowStep % (dn ? q : 16) == 0 &&
                   colStep % (dn ? 16 : q) == 0;
    if (!aligned)
      return op.emitOpError("block_mapping coordinate steps must align to "
                            "the tensor's fractal dimensions");
  }
  // Only whether an offset can be computed for one step matters; its value is dropped.
  if (!getPhysicalElementOffset(tensor, rowStep, colStep))
    return op.emitOpError(
        "block_mapping requires statically known physical matrix strides");
  return success();
}

// The fold is limited to a UB -> L1 identity copy that writes one part of an axis-1 split. Because
// it needs part_id, such a copy later goes through verifySinglePartition, which checks the
// extents; nothing here looks at shapes.
LogicalResult MemCopyChecker::verifyNzFold() {
  if (!is(MemLoc::ub, MemLoc::l1))
    return op.emitOpError("engine.layout_transform='nz_fold_n_to_m' requires "
                          "a UB -> L1 copy");
  if (engine.getFormatTransform() != CopyFormatTransform::identity)
    return op.emitOpError("engine.layout_transform='nz_fold_n_to_m' requires "
                          "format_transform=identity");
  if (!op.getPartition() || !op.getPartId())
    return op.emitOpError(
        "engine.layout_transform='nz_fold_n_to_m' requires a partition with "
        "part_id selecting the folded N half");
  // A partition operand of some other type gives a null cast and gets the axis error, so the axis
  // is never read from a null type.
  auto partition = dyn_cast<PartitionTilerType>(op.getPartition().getType());
  if (!partition || partition.getAxis() != 1)
    return op.emitOpError("engine.layout_transform='nz_fold_n_to_m' requires "
                          "an axis=1 partition");
  if (op.getMxScale() || op.getDeqScale() ||
      fmt == CopyFormatTransform::transpose ||
      !engine.getBlockMapping().empty())
    return op.emitOpError(
        "engine.layout_transform='nz_fold_n_to_m' cannot be combined with "
        "mx_scale, deq_scale, transpose, FIXPIPE, or strided-copy options");
  if (s != d)
    return op.emitOpError("engine.layout_transform='nz_fold_n_to_m' requires "
                          "matching source and destination dtypes");
  return success();
}

// Checks the operands and options that steer the hardware but do not change shapes: unit flag,
// sub-block, cache control, relu and atomic add. Constant values are range-checked; how a
// non-constant one is treated differs per flag.
LogicalResult MemCopyChecker::verifyFlags() {
  bool fromL0C = sl == MemLoc::l0c;
  std::optional<int64_t> unitFlag = matchConstantInt(op.getUnitFlag());
  // The range is checked before the direction: on a GM -> UB copy, a constant 4 gets the range
  // error and a constant 2 the L0C error.
  if (unitFlag && (*unitFlag < 0 || *unitFlag > 3))
    return op.emitOpError("unit_flag must be in [0, 3]");
  // Outside L0C the flag must be a known 0, so an unknown value is refused along with nonzero
  // ones. From L0C an unknown value passes.
  if (!fromL0C && (!unitFlag || *unitFlag != 0))
    return op.emitOpError("unit_flag is only supported for L0C stores");

  if (Value subblock = op.getDstSubblock()) {
    if (!((sl == MemLoc::l0c || sl == MemLoc::l1) && dl == MemLoc::ub))
      return op.emitOpError("dst_subblock is only supported for "
                            "single-destination L0C -> UB and L1 -> UB");
    if (op.getPartition())
      return op.emitOpError(
          "dst_subblock cannot be combined with a dual-destination partition");
    // A sub-block that does not fold to a constant is accepted without a range check; only known
    // values other than 0 and 1 fail.
    std::optional<int64_t> value = matchConstantInt(subblock);
    if (value && *value != 0 && *value != 1)
      return op.emitOpError("dst_subblock must be 0 or 1");
  }

  if (failed(verifyL2CacheCtl(op, op.getL2CacheCtl())))
    return failure();
  // Comparing optionals makes an unfoldable value count as nonzero, so a dynamic control word is
  // restricted to the same four directions. A constant 0 is valid in every direction.
  if (matchConstantInt(op.getL2CacheCtl()) != std::optional<int64_t>(0) &&
      !is(MemLoc::gm, MemLoc::ub) && !is(MemLoc::gm, MemLoc::l1) &&
      !is(MemLoc::ub, MemLoc::gm) && !is(MemLoc::l0c, MemLoc::gm))
    return op.emitOpError(
        "nonzero or dynamic l2_cache_ctl is only supported for GM -> UB, UB "
        "-> GM, GM -> L1 and L0C -> GM copies");

  // Relu is honoured as a request only when the copy carries an engine operand.
  bool relu = engineOperand && engine.getRelu();
  if (relu && !(fromL0C && (dl == MemLoc::gm || dl == MemLoc::ub ||
                            dl == MemLoc::l1)))
    return op.emitOpError("relu is only supported for L0C -> GM, L0C -> UB "
                          "and L0C -> L1 fixpipe copies");
  const char *atomicDirection =
      "atomic_add is only supported for UB -> GM and L0C -> GM copies";
  // For L0C -> UB the split is tested before atomic add, so a relu copy with both gets the
  // dual-destination message.
  if (relu && is(MemLoc::l0c, MemLoc::ub)) {
    if (engine.getSplitAxis() >= 0)
      return op.emitOpError(
          "relu cannot be combined with the dual-destination FIXPIPE mode "
          "(engine dual_dst_ctl != 0): hardware dual destination requires all "
          "other fixpipe functions to be bypassed");
    if (op.isAtomic())
      return op.emitOpError(atomicDirection);
  }
  if (op.isAtomic()) {
    if (!is(MemLoc::ub, MemLoc::gm) && !is(MemLoc::l0c, MemLoc::gm))
      return op.emitOpError(atomicDirection);
    // Only the destination dtype is tested, since that is where the addition happens. Integers
    // must be signless: i32 passes, ui32 does not.
    if (!isSignlessIntOfWidth(d, {8, 16, 32}) && !d.isF32() && !d.isF16() &&
        !d.isBF16())
      return op.emitOpError() << "atomic_add requires an "
                                 "int8/int16/int32/bfloat16/float16/float32 "
                                 "GM destination, got "
                              << d;
  }
  return success();
}

LogicalResult MemCopyChecker::verifyL1ToUB() {
  if (engineOperand)
    return op.emitOpError("L1 -> UB does not take a copy engine");
  if (hasScaleOrPadding())
    return op.emitOpError("L1 -> UB does not support scale or padding "
                          "operands");
  if (s != d)
    return op.emitOpError("L1 -> UB requires matching source/destination "
                          "dtypes");
  // verifyL1ToUBSpan returns the byte count on success. This verifier needs only the outcome, so
  // the count is dropped and the result reduced to success or failure.
  return failure(failed(verifyL1ToUBSpan(op, dst, src)));
}

// Separates three sizes that may differ: the logical extents of the operands, the capacities of
// the views they select, and the physical storage of the view roots. Storage is compared with what
// the transfer touches after rounding up to whole blocks, which can exceed the logical extent.
LogicalResult MemCopyChecker::verifyL1ToBias() {
  bool floatToF32 = (s.isF16() || s.isBF16() || s.isF32()) && d.isF32();
  bool intToInt = isIntOfWidth(s, 32) && isIntOfWidth(d, 32);
  if (!floatToF32 && !intToInt)
    return op.emitOpError("L1 -> BIAS supports float16/bfloat16/float32 -> "
                          "float32 or int32 -> int32");
  // Physical shapes and strides come from the root a view was taken from, because rounding may
  // read or write past the view's own end into the root's storage. Logical extents below still
  // come from the operands.
  velkir::TensorType srcRoot = getViewRootOrOwnTensorType(op.getSrc());
  velkir::TensorType dstRoot = getViewRootOrOwnTensorType(op.getDst());
  LeafVector srcPhys = shapeLeaves(srcRoot.getPhysicalLayout());
  LeafVector srcPhysStride = strideLeaves(srcRoot.getPhysicalLayout());
  LeafVector dstPhys = shapeLeaves(dstRoot.getPhysicalLayout());
  LeafVector dstPhysStride = strideLeaves(dstRoot.getPhysicalLayout());
  LeafVector srcLogical = shapeLeaves(src.getLogicalLayout());
  LeafVector dstLogical = shapeLeaves(dst.getLogicalLayout());
  if (srcLogical.size() != 1 || dstLogical.size() != 1)
    return op.emitOpError("L1 -> BIAS requires rank-1 logical shapes");
  int64_t a = srcLogical[0], b = dstLogical[0];
  if ((!isDynamicLeaf(a) && a < 1) || (!isDynamicLeaf(b) && b < 1))
    return op.emitOpError("L1 -> BIAS requires positive logical shapes");
  if (!isDynamicLeaf(a) && !isDynamicLeaf(b) && a > b)
    return op.emitOpError() << "L1 -> BIAS source extent " << a
                            << " exceeds the BIAS destination extent " << b;
  if (srcPhys.size() != 1 || srcPhysStride.size() != 1 ||
      dstPhys.size() != 1 || dstPhysStride.size() != 1 ||
      srcPhysStride[0] != 1 || dstPhysStride[0] != 1)
    return op.emitOpError(
        "L1 -> BIAS requires contiguous rank-1 physical layouts");
  // Uses the view's capacity when one is found, else the static logical extent. A dynamic extent
  // without a capacity becomes 0, which the positivity checks below turn into an error.
  auto capacityOf = [](Value value, int64_t extent) -> int64_t {
    if (std::optional<int64_t> capacity = getViewCapacity(value, 0))
      return *capacity;
    return isDynamicLeaf(extent) ? 0 : extent;
  };
  int64_t cs = capacityOf(op.getSrc(), a);
  if (cs <= 0)
    return op.emitOpError(
        "L1 -> BIAS requires a positive static source view capacity");
  int64_t cd = capacityOf(op.getDst(), b);
  if (cd < 1)
    return op.emitOpError(
        "L1 -> BIAS requires a positive static destination view capacity");
  if (cd < cs)
    return op.emitOpError() << "BIAS destination view capacity must cover the "
                               "L1 source view capacity of "
                            << cs << " elements, got " << cd;
  // Source cost in 32-byte blocks, with 32-bit elements rounded up to an even block count. For 20
  // float32 elements, epb is 8 and blocks goes from 3 to 4, so 32 elements must be backed by
  // storage. For 20 float16 elements, epb is 16 and 2 blocks also give 32. The dtype test at the
  // top limits widths to 16 and 32, so the division is well defined.
  int64_t epb = 32 / (getElementBitWidth(s) / 8);
  int64_t blocks = ceilDiv(cs, epb);
  if (getElementBitWidth(s) == 32 && blocks % 2 != 0)
    ++blocks;
  int64_t srcNeed = saturatingMul(epb, blocks);
  if (srcPhys[0] <= 0 || srcPhys[0] < srcNeed)
    return op.emitOpError() << "L1 source physical storage must cover "
                            << srcNeed << " elements";
  // The destination is filled in groups of 16 elements, so a capacity of 20 needs 32 elements of
  // storage.
  int64_t dstNeed = roundUp(cs, 16);
  if (dstPhys[0] <= 0 || dstPhys[0] < dstNeed)
    return op.emitOpError() << "BIAS destination physical storage must cover "
                            << dstNeed << " elements";
  // A group of 16 destination elements of 4 bytes takes 64 bytes. A source capacity of 1024 gives
  // 64 * 64 = 4096 bytes and passes; 1025 needs one more group, 4160 bytes, and fails.
  int64_t size = saturatingMul(ceilDiv(cs, 16), 64);
  if (size > 4096)
    return op.emitOpError() << "L1 -> BIAS output must be at most 4096 "
                               "bytes, got "
                            << size;
  return success();
}

/// The shape leaves of the `velkir.make_partition_tiler` that defines
/// `partition`, dynamic leaves replaced by the constants of the
/// `velkir.make_shape` behind it; none for any other producer.
static std::optional<LeafVector> getActualPartitionExtents(Value partition) {
  Operation *tiler =
      getDefiningOpOf<MakePartitionTilerOp>(partition);
  Value shapeValue = getOperandIfPresent(tiler, 0);
  auto shape = shapeValue ? dyn_cast<ShapeType>(shapeValue.getType())
                          : ShapeType();
  if (!shape)
    return std::nullopt;
  LeafVector leaves;
  collectShapeLeaves(shape, leaves);
  // Leaves that do not fold, or that have no make_shape behind them, stay dynamic in the result.
  // Callers must test each leaf with isDynamicLeaf before comparing it.
  if (Operation *makeShape = getDefiningOpOf<MakeShapeOp>(shapeValue))
    foldConstantLeafOperands(leaves, makeShape->getOperands());
  return leaves;
}

// Checks a copy that moves the one part chosen by part_id. One side holds the whole partitioned
// tensor and the other just a part: the full side is the source for GM -> UB and the destination
// for UB -> GM and UB -> L1. The rest of the function is written in terms of `full` and `local` so
// that one set of rules covers all three directions.
LogicalResult
MemCopyChecker::verifySinglePartition(PartitionTilerType partition) {
  int64_t parts = partition.getParts();
  // Only a part_id defined directly by arith.constant is range-checked; with 2 parts, 0 and 1 pass
  // and 2 fails. A part_id from any other producer is accepted.
  if (getDefiningOpNamed(op.getPartId(), "arith.constant")) {
    std::optional<int64_t> v = matchConstantInt(op.getPartId());
    if (v && (*v < 0 || *v >= parts))
      return op.emitOpError() << "part_id must be in [0, " << parts
                              << "), got " << *v;
  }
  bool gmToUb = is(MemLoc::gm, MemLoc::ub);
  if (!gmToUb && !is(MemLoc::ub, MemLoc::gm) && !is(MemLoc::ub, MemLoc::l1))
    return op.emitOpError(
        "partition with part_id supports GM -> UB, UB -> GM, and UB -> L1 "
        "copies only; L0C -> UB uses the dual-destination fixpipe partition "
        "without part_id");
  Value fullValue = gmToUb ? op.getSrc() : op.getDst();
  velkir::TensorType full = gmToUb ? src : dst;
  velkir::TensorType local = gmToUb ? dst : src;
  StringRef fullSide = gmToUb ? "source" : "destination";
  StringRef localSide = gmToUb ? "destination" : "source";
  LeafVector fullExtents = shapeLeaves(full.getLogicalLayout());
  LeafVector localExtents = shapeLeaves(local.getLogicalLayout());
  if (fullExtents.size() != 2 || localExtents.size() != 2)
    return op.emitOpError("single-partition copies require rank-2 operands");
  ArrayRef<int64_t> fullShape = partition.getFullShape();
  // Without a view root the extents are empty, their rank differs from 2, and the root is ignored
  // in the loop below.
  velkir::TensorType root = getViewRootTensorType(fullValue);
  LeafVector rootExtents =
      root ? shapeLeaves(root.getLogicalLayout()) : LeafVector();
  for (unsigned i = 0; i < 2 && i < fullShape.size(); ++i) {
    std::optional<int64_t> known = getViewCapacity(fullValue, i);
    // A permutation on the way to the root moves the axis: the root's extent
    // on another axis bounds nothing here.
    std::optional<uint64_t> rootAxis = getViewRootAxis(fullValue, i);
    // The root's extent is used only if the root has the same rank, the axis can be followed to
    // it, and the extent found there is positive.
    bool rootUsable = rootExtents.size() == fullExtents.size() && rootAxis &&
                      *rootAxis < rootExtents.size() &&
                      rootExtents[*rootAxis] > 0;
    int64_t rootExtent = rootUsable ? rootExtents[*rootAxis] : 0;
    std::optional<int64_t> capacity;
    // Picks the bound for this axis. With both sources, the larger wins: a view capacity of 64 in
    // a root of 128 gives 128, and a dynamic view capacity also gives 128. With only one, that one
    // is used. A dynamic view capacity without a usable root leaves no bound, and the copy is
    // rejected.
    if (known && rootUsable)
      capacity = isDynamicLeaf(*known) ? rootExtent
                                       : std::max(*known, rootExtent);
    else if (known && !isDynamicLeaf(*known))
      capacity = *known;
    else if (!known && rootUsable)
      capacity = rootExtent;
    if (!capacity)
      return op.emitOpError() << "single-partition copy requires a statically "
                                 "bounded "
                              << fullSide << " view capacity at axis " << i;
    if (fullShape[i] > *capacity)
      return op.emitOpError() << "partition full_shape[" << i
                              << "]=" << fullShape[i] << " exceeds the "
                              << fullSide << " storage capacity " << *capacity;
  }
  if (std::optional<LeafVector> actual =
          getActualPartitionExtents(op.getPartition())) {
    // full_shape is the static bound used above; this compares the real extent of the partitioned
    // shape with the full side's logical extent. Pairs in which either is dynamic are skipped.
    for (size_t i = 0; i < actual->size() && i < fullExtents.size(); ++i) {
      int64_t fullExtent = fullExtents[i], actualExtent = (*actual)[i];
      if (!isDynamicLeaf(fullExtent) && !isDynamicLeaf(actualExtent) &&
          fullExtent < actualExtent)
        return op.emitOpError()
               << "partitioned " << fullSide << " shape dim " << i << " ("
               << fullExtent << ") is smaller than actual partition extent "
               << actualExtent;
    }
  }
  int64_t axis = partition.getAxis();
  int64_t span = partition.getMaxSpan();
  // The local buffer must hold the largest part, whichever part this copy selects. With a span of
  // 64, a local extent of 48 fails, while 64 or a dynamic extent passes.
  if (axis >= 0 && axis < 2 && !isDynamicLeaf(localExtents[axis]) &&
      localExtents[axis] < span)
    return op.emitOpError() << "partition axis extent of the " << localSide
                            << " (" << localExtents[axis]
                            << ") is smaller than max partition span " << span;
  // Every part spans the whole other axis: its actual extent when static,
  // else the full shape's.
  if (axis >= 0 && axis < 2 && fullShape.size() == 2) {
    int64_t other = 1 - axis;
    // For example, with axis 0, full_shape [128, 256] and an actual second extent of 200, the
    // local tensor needs 200 there and not 256. If that extent is dynamic, 256 is required.
    int64_t partExtent = fullShape[other];
    if (std::optional<LeafVector> actual =
            getActualPartitionExtents(op.getPartition());
        actual && actual->size() == 2 && !isDynamicLeaf((*actual)[other]))
      partExtent = (*actual)[other];
    if (!isDynamicLeaf(localExtents[other]) &&
        localExtents[other] < partExtent)
      return op.emitOpError()
             << "extent of the " << localSide << " on the non-partition axis ("
             << localExtents[other] << ") is smaller than the extent "
             << partExtent << " every part spans there";
  }
  return success();
}

// Checks an L0C -> UB copy that writes its parts to two destinations at once, which is why it has
// no part_id. Splitting along N (axis 1) is handled in a branch that returns by itself; the code
// after that branch is the split along M. Sizes are taken from the view roots on both sides.
LogicalResult MemCopyChecker::verifyDualPartition(PartitionTilerType partition) {
  if (!is(MemLoc::l0c, MemLoc::ub))
    return op.emitOpError("partition is only supported for L0C -> UB copies");
  // Later code reads `engineOperand` directly, so this null test has to stay ahead of it.
  if (!engineOperand)
    return op.emitOpError("partitioned L0C -> UB copy requires a copy engine");
  velkir::TensorType srcRoot = getViewRootOrOwnTensorType(op.getSrc());
  velkir::TensorType dstRoot = getViewRootOrOwnTensorType(op.getDst());
  LeafVector srcLogical = shapeLeaves(srcRoot.getLogicalLayout());
  LeafVector dstLogical = shapeLeaves(dstRoot.getLogicalLayout());
  ArrayRef<int64_t> fullShape = partition.getFullShape();
  if (srcLogical.size() != 2 || dstLogical.size() != 2 || fullShape.size() != 2)
    return op.emitOpError("partitioned L0C -> UB copy requires rank-2 tensors");
  int64_t axis = partition.getAxis(), parts = partition.getParts();
  int64_t span = partition.getMaxSpan();
  // Starts from the maximum span and is narrowed below when the actual extent is known, so a small
  // shape is not charged for the full one.
  int64_t hwSpan = span;
  if (std::optional<LeafVector> actual =
          getActualPartitionExtents(op.getPartition())) {
    // The producer of the partition may be unverified, so the axis is bounded before indexing, and
    // parts and alignment must be positive before they are used as divisors.
    if (axis >= 0 && axis < static_cast<int64_t>(actual->size()) &&
        !isDynamicLeaf((*actual)[axis]) && (*actual)[axis] >= 0 && parts > 0 &&
        partition.getAlignment() > 0) {
      int64_t extent = (*actual)[axis];
      // For a split along M with an extent of 100, 2 parts and an alignment of 16, each part gets
      // ceil(100 / 2) = 50 rows, rounded up to 64. The M checks at the end then use 2 * 64 = 128.
      hwSpan = axis == 1 ? saturatingMul(ceilDiv(extent, 32), 16)
                         : roundUp(ceilDiv(extent, parts),
                                   partition.getAlignment());
    }
  }
  // L0C capacities from the source root's physical shape; none = dynamic.
  LeafVector phys = shapeLeaves(srcRoot.getPhysicalLayout());
  // Gives no value if a factor is dynamic, so the capacity stays unknown instead of being computed
  // from a marker. Saturation keeps a huge product large rather than letting it wrap to a small
  // one.
  auto product = [](int64_t a, int64_t b) -> std::optional<int64_t> {
    if (isDynamicLeaf(a) || isDynamicLeaf(b))
      return std::nullopt;
    return saturatingMul(a, b);
  };
  // Capacities in elements, left empty when unknown; the checks below skip an empty one. NZ
  // storage of physical shape [4, 8, 16, 16] holds M = 8 * 16 = 128 and N = 4 * 16 = 64, and DN2NZ
  // storage of the same shape holds M = 64 and N = 128. Other layouts use the first two physical
  // extents as they are.
  std::optional<int64_t> mCap, nCap;
  LayoutMapKind rootKind = srcRoot.getLayoutMapKind();
  if (rootKind == LayoutMapKind::nd2nz && phys.size() == 4) {
    mCap = product(phys[1], phys[2]);
    nCap = product(phys[0], phys[3]);
  } else if (rootKind == LayoutMapKind::dn2nz && phys.size() == 4) {
    mCap = product(phys[0], phys[3]);
    nCap = product(phys[1], phys[2]);
  } else if (rootKind != LayoutMapKind::nd2nz &&
             rootKind != LayoutMapKind::dn2nz && !phys.empty() &&
             !isDynamicLeaf(phys[0])) {
    mCap = phys[0];
    if (phys.size() > 1 && !isDynamicLeaf(phys[1]))
      nCap = phys[1];
  }
  int64_t fullM = fullShape[0], fullN = fullShape[1];
  // A dynamic extent never counts as below the bound, so these checks reject only what is provably
  // too small.
  auto below = [](int64_t extent, int64_t bound) {
    return !isDynamicLeaf(extent) && extent < bound;
  };
  if (axis == 1) {
    // The N the hardware is programmed with counts every part at its maximum span. It can exceed
    // full_shape: a span of 64 with 2 parts gives 128 even if the tensor has only 100 columns.
    int64_t programN = saturatingMul(span, parts);
    if (rootKind != LayoutMapKind::nd2nz)
      return op.emitOpError(
          "partitioned split-N L0C -> UB copy requires NZ source storage");
    if (dstRoot.getLayoutMapKind() != LayoutMapKind::identity)
      return op.emitOpError(
          "partitioned split-N L0C -> UB copy requires an ND destination");
    CopyFormatTransform format = engineOperand.getFormatTransform();
    if (format != CopyFormatTransform::identity &&
        format != CopyFormatTransform::nz2nd)
      return op.emitOpError("partitioned split-N only supports identity or "
                            "nz2nd format transform");
    if (getDtype(srcRoot) != getDtype(dstRoot) || op.getDeqScale())
      return op.emitOpError("partitioned split-N requires matching "
                            "source/destination dtypes with no quantization");
    if (!engine.getBlockMapping().empty())
      return op.emitOpError("partitioned split-N does not support sub-block "
                            "select or strided-copy options");
    if (programN > 4064)
      return op.emitOpError() << "partitioned split-N FIXPIPE program N "
                              << programN
                              << " exceeds the supported maximum 4064";
    if (fullM > 65535)
      return op.emitOpError("partitioned split-N FIXPIPE M exceeds uint16 "
                            "range");
    if (mCap && *mCap < fullM)
      return op.emitOpError() << "source L0C physical M capacity " << *mCap
                              << " is smaller than partition full_shape M "
                              << fullM;
    // Compared with the programmed N and not with full_shape N, because the source is read for
    // whole spans. With a program N of 128, a capacity of 112 fails even if full_shape N is 100.
    if (nCap && *nCap < programN)
      return op.emitOpError() << "source L0C physical N capacity " << *nCap
                              << " is smaller than split-N program capacity "
                              << programN;
    if (below(srcLogical[0], fullM))
      return op.emitOpError(
          "source L0C M capacity is smaller than partition full_shape M");
    if (below(srcLogical[1], fullN))
      return op.emitOpError(diag_text::kL0CNBelowFullShape);
    if (below(dstLogical[0], fullM))
      return op.emitOpError(
          "destination UB M capacity is smaller than partition full_shape M");
    // Each destination receives a single part, so one span of columns is enough here, while M must
    // cover the whole full_shape.
    if (below(dstLogical[1], span))
      return op.emitOpError() << "destination UB N capacity " << dstLogical[1]
                              << " is smaller than max partition span " << span;
    // The row stride is in elements and must be static, at least one span long, and a multiple of
    // 32 bytes. For 16-bit elements, a stride of 48 is 96 bytes and passes if the span fits; 40 is
    // 80 bytes and fails. An element type without a byte size fails as well.
    LeafVector dstStrides = strideLeaves(dstRoot.getPhysicalLayout());
    std::optional<uint64_t> bytes = getElementByteSize(getDtype(dstRoot));
    bool rowStrideOk = dstStrides.size() == 2 &&
                       !isDynamicLeaf(dstStrides[0]) &&
                       dstStrides[0] >= span && bytes &&
                       saturatingMul(dstStrides[0], *bytes) % 32 == 0;
    if (!rowStrideOk)
      return op.emitOpError("partitioned split-N destination UB requires a "
                            "static row stride covering max_span and aligned "
                            "to 32 bytes");
    return success();
  }
  // From here on the split is along M. The source must cover all parts at their rounded size,
  // which can be more rows than the tensor really has.
  int64_t hwM = saturatingMul(parts, hwSpan);
  if (mCap && *mCap < hwM)
    return op.emitOpError() << "source L0C physical M capacity " << *mCap
                            << " is smaller than hardware M " << hwM;
  if (hwM > 65535)
    return op.emitOpError("partitioned FIXPIPE hardware M exceeds uint16 range");
  if (below(dstLogical[0], span))
    return op.emitOpError() << "destination UB M capacity " << dstLogical[0]
                            << " is smaller than max partition span " << span;
  // N is not split in this mode, so source and destination must both cover all of full_shape N.
  if (below(srcLogical[1], fullN))
    return op.emitOpError(diag_text::kL0CNBelowFullShape);
  if (below(dstLogical[1], fullN))
    return op.emitOpError(
        "destination UB N capacity is smaller than partition full_shape N");
  return success();
}

// Checks the scale table loaded together with the data of an L1 -> L0 copy. Both callers have
// already confirmed an L1 source and an L0A or L0B destination, so testing for L0A is enough to
// tell the two cases apart here.
LogicalResult MemCopyChecker::verifyMxScale() {
  StringRef name = dl == MemLoc::l0a ? "ScaleA" : "ScaleB";
  velkir::TensorType scale = getUnderlyingTensorType(op.getMxScale().getType());
  if (!scale || getMemLoc(scale) != MemLoc::l1)
    return op.emitOpError("mx_scale must be an L1 memref or channel");
  if (!isa<FP8E8M0Type>(getDtype(scale)))
    return op.emitOpError()
           << "mx_scale must use the fp8_e8m0 storage type, got "
           << getDtype(scale);
  if (!isa<Float8E5M2Type, Float8E4M3FNType, Fp4x2E2M1Type>(d))
    return op.emitOpError() << "mx_scale requires an fp8 e4m3fn/e5m2 or "
                               "fp4x2_e2m1 L0A/L0B destination, got "
                            << d;
  LeafVector data = shapeLeaves(src.getLogicalLayout());
  LeafVector scaleExtents = shapeLeaves(scale.getLogicalLayout());
  if (data.size() != 2 || scaleExtents.size() != 2)
    return op.emitOpError(
        "MX data/scale L1 -> L0 copies require logical rank-2 operands");
  // The two destinations need opposite fractal orders for their scales, and the positions of the
  // scale's outer and K extents below are swapped in the same way.
  PhysicalFormat wanted =
      dl == MemLoc::l0a ? PhysicalFormat::zn : PhysicalFormat::nz;
  PhysicalFormat actual = getPhysicalFormat(scale);
  if (actual != wanted)
    return op.emitOpError() << name << " requires L1 physical format "
                            << stringifyPhysicalFormat(wanted) << ", got "
                            << stringifyPhysicalFormat(actual);
  // Decides which logical axis of the data is K. A ZN source has K on axis 0 and any other source
  // on axis 1; a transposing copy exchanges the two.
  bool z = getPhysicalFormat(src) == PhysicalFormat::zn;
  if (fmt == CopyFormatTransform::transpose)
    z = !z;
  int64_t dataOuter = z ? data[1] : data[0];
  int64_t dataK = z ? data[0] : data[1];
  bool scaleA = dl == MemLoc::l0a;
  int64_t scaleOuter = scaleA ? scaleExtents[0] : scaleExtents[1];
  int64_t scaleK = scaleA ? scaleExtents[1] : scaleExtents[0];
  if (!isDynamicLeaf(dataOuter) && !isDynamicLeaf(scaleOuter) &&
      dataOuter != scaleOuter)
    return op.emitOpError() << name << " outer extent " << scaleOuter
                            << " does not match data outer extent "
                            << dataOuter;
  if (!isDynamicLeaf(dataK) && !isDynamicLeaf(scaleK) && dataK >= 0) {
    // Two scales for every started group of 64 along K. Untransposed NZ data of [128, 256] going
    // to L0A has outer 128 and K 256, so the scale must be [128, 2 * 4] = [128, 8]. A K of 100
    // starts 2 groups and needs 4. For L0B the scale's extents are in the other order, K first.
    int64_t expected = saturatingMul(2, ceilDiv(dataK, 64));
    if (scaleK != expected)
      return op.emitOpError()
             << name << " K extent " << scaleK << " does not match data K "
             << "extent " << dataK << "; expected 2 * ceil(K / 64) = "
             << expected;
  }
  return success();
}

// Checks a per-channel dequantization table in three stages: dtypes and memory, then shape and
// size in bytes, and finally the address, as far as it can be traced to an allocation.
LogicalResult MemCopyChecker::verifyTensorDeqScale(velkir::TensorType table) {
  if (!is(MemLoc::l0c, MemLoc::gm) && !is(MemLoc::l0c, MemLoc::ub))
    return op.emitOpError(
        "Tensor deq_scale is only supported for L0C -> GM/UB stores");
  if (!isIntOfWidth(s, 32))
    return op.emitOpError()
           << "Tensor deq_scale (vector dequant) requires an int32 L0C "
              "source, got "
           << s;
  if (!isF16OrBF16(d))
    return op.emitOpError("Tensor deq_scale supports fp16/bf16 output only");
  if (!table)
    return op.emitOpError("Tensor deq_scale must be a !velkir.tensor");
  MemLoc where = getMemLoc(table);
  if (where != MemLoc::l1 && where != MemLoc::fbuf)
    return op.emitOpError("Tensor deq_scale must reside in L1 or FBUF");
  Type entry = getDtype(table);
  if (!isIntOfWidth(entry, 64) && !isIntOfWidth(entry, 32))
    return op.emitOpError()
           << "Tensor deq_scale must be an int64[N] or int32[2N] table "
              "(uint64 deq entries, fp32 scale bits in the low 32), got "
           << entry;
  // Logical and physical layouts must be equal and the stride 1, so that the byte size computed
  // below is the whole storage of the table with no gaps.
  LeafVector extents = shapeLeaves(table.getLogicalLayout());
  LeafVector strides = strideLeaves(table.getLogicalLayout());
  if (table.getLogicalLayout() != table.getPhysicalLayout() ||
      extents.size() != 1 || strides.size() != 1 || strides[0] != 1 ||
      extents[0] <= 0)
    return op.emitOpError(
        "Tensor deq_scale requires a static contiguous rank-1 table");
  // Sizes are counted in bytes so that both entry types follow one rule: int64[16] and int32[32]
  // are each 128 bytes, or 16 entries.
  int64_t entryBytes = entry.getIntOrFloatBitWidth() / 8;
  int64_t size;
  if (llvm::MulOverflow(extents[0], entryBytes, size))
    return op.emitOpError("Tensor deq_scale table size overflows int64");
  // An odd number of int32 elements leaves half an entry and fails: 5 elements are 20 bytes. Three
  // int64 entries, 24 bytes, are accepted in FBUF but not in L1, where the size must be a multiple
  // of 64.
  if (size % 8 != 0 || (where == MemLoc::l1 && size % 64 != 0))
    return op.emitOpError("Tensor deq_scale must contain whole 64-bit "
                          "entries; L1 staging requires a 64-byte padded "
                          "table");
  LeafVector srcExtents = shapeLeaves(src.getLogicalLayout());
  // One 64-bit entry is needed per output column, taken from the second logical extent of the
  // source. The test is skipped when the source is not rank 2 or that extent is not positive.
  if (srcExtents.size() == 2 && srcExtents[1] > 0 && size / 8 < srcExtents[1])
    return op.emitOpError(
        "Tensor deq_scale table has fewer entries than the output N extent");
  std::optional<AddressRootRanges> ranges =
      collectAddressRootRanges(op.getDeqScale());
  // If the address cannot be traced to its roots, the capacity and alignment checks are skipped
  // and the table is accepted.
  if (!ranges)
    return success();
  int64_t alignment = where == MemLoc::fbuf ? 128 : 32;
  for (const AddressRootRange &range : *ranges) {
    // Each root the table may come from is checked. The first two tests make the subtraction
    // non-negative, and subtracting avoids the overflow that offset + size could cause. In a root
    // of 256 bytes, a 128-byte table fits at offset 128 but not at 160, where 96 bytes remain.
    if (range.offset < 0 || range.size < range.offset ||
        range.size - range.offset < size)
      return op.emitOpError("Tensor deq_scale table exceeds its allocation "
                            "capacity");
    // The address is the offset plus the pointer's base when that base is a constant; otherwise
    // the offset alone is tested. A base of 64 and an offset of 32 give 96, which meets the
    // 32-byte alignment for L1 but not the 128-byte one for FBUF.
    int64_t address = range.offset;
    Operation *memref = getDefiningOpOf<MakeMemRefOp>(range.root);
    Value pointer = getOperandIfPresent(memref, 0);
    Operation *makePointer = getDefiningOpOf<MakePointerOp>(pointer);
    if (std::optional<int64_t> base =
            matchConstantInt(getOperandIfPresent(makePointer, 0)))
      address = saturatingAdd(address, *base);
    if (address % alignment != 0)
      return op.emitOpError() << "Tensor deq_scale address must be "
                              << alignment << "-byte aligned";
  }
  return success();
}

LogicalResult MemCopyChecker::verifyScalarDeqScale() {
  if (sl != MemLoc::l0c)
    return op.emitOpError("scalar deq_scale requires an L0C source");
  if (dl != MemLoc::gm && dl != MemLoc::ub && dl != MemLoc::l1)
    return op.emitOpError("scalar deq_scale is only supported for L0C -> "
                          "GM/UB/L1 fixpipe stores");
  // This table is narrower than the general fixpipe dtype test in
  // verifyPartitionTransposeAndScales. An int32 -> int32 store is legal there without a scale but
  // is refused here, since no dequantization mode would apply the scale. A float32 -> float32
  // store is accepted by both.
  bool accepted = false;
  if (isIntOfWidth(s, 32))
    accepted = isF16OrBF16(d) || isIntOfWidth(d, 8);
  else if (s.isF32())
    accepted = d.isF32() || isF16OrBF16(d) || isIntOfWidth(d, 8) ||
               isa<ZuFloat8Type, Float8E4M3FNType>(d);
  if (!accepted)
    return op.emitOpError()
           << "scalar deq_scale has no fixpipe dequant mode for " << s
           << " L0C -> " << d
           << " (supported: int32 -> fp16/bf16/int8/uint8, fp32 -> "
              "fp32/fp16/bf16/int8/uint8/fp8_e4m3fn/zufloat8); the scale "
              "would be silently dropped at runtime";
  return success();
}

LogicalResult MemCopyChecker::verifyPartitionTransposeAndScales() {
  auto partition = op.getPartition()
                       ? dyn_cast<PartitionTilerType>(op.getPartition().getType())
                       : PartitionTilerType();
  // part_id selects the rule set: with it the copy moves one part, without it a partition means
  // the dual-destination fixpipe. A part_id with no partition is an error.
  if (partition && op.getPartId()) {
    if (failed(verifySinglePartition(partition)))
      return failure();
  } else {
    if (partition && failed(verifyDualPartition(partition)))
      return failure();
    if (!partition && op.getPartId())
      return op.emitOpError("part_id requires a partition");
    // verifyDualPartition tests dtypes only for a split along N. This test also covers a split
    // along M, and it compares the dtypes of the operands themselves, not those of their view
    // roots.
    if (is(MemLoc::l0c, MemLoc::ub) && engineOperand &&
        engine.getSplitAxis() >= 0 && (s != d || op.getDeqScale()))
      return op.emitOpError()
             << "split_axis=" << engine.getSplitAxis()
             << " fixpipe supports plain same-dtype passthrough (NoQuant) "
                "only; dequant/narrowing modes (deq_scale, F322*/DEQ*/QF322*) "
                "cannot be combined with dual destination (hardware errcode "
                "169)";
  }

  const char *mxDirection = "mx_scale is only supported for L1 -> L0A/L0B "
                            "copies";
  bool toL0 = dl == MemLoc::l0a || dl == MemLoc::l0b;
  // With a transpose, only the destination is tested unless mx_scale is present. The memory pair
  // as a whole has already been checked against the capability table by verify().
  if (fmt == CopyFormatTransform::transpose) {
    if (!toL0)
      return op.emitOpError(
          "transpose is only supported for L1 -> L0A/L0B copies");
    if (op.getMxScale()) {
      if (sl != MemLoc::l1)
        return op.emitOpError(mxDirection);
      if (failed(verifyMxScale()))
        return failure();
    }
  } else {
    if (dl == MemLoc::l0a_mx || dl == MemLoc::l0b_mx)
      return op.emitOpError(
          "L0A_MX/L0B_MX are hidden views; load scale with "
          "mem_copy(l0_data, l1_data, mx_scale=l1_scale)");
    if (op.getMxScale()) {
      if (sl != MemLoc::l1 || !toL0)
        return op.emitOpError(mxDirection);
      if (failed(verifyMxScale()))
        return failure();
    } else if (sl == MemLoc::l0c &&
               (dl == MemLoc::gm || dl == MemLoc::ub || dl == MemLoc::l1)) {
      // Applies to L0C stores with or without deq_scale. An int32 or float32 source may keep its
      // type or narrow to a 16-bit float or an 8-bit integer; only float32 may go to the 8-bit
      // float types.
      bool accepted =
          (s.isF32() || isIntOfWidth(s, 32)) &&
          (d == s || isF16OrBF16(d) || isIntOfWidth(d, 8) ||
           (s.isF32() && isa<ZuFloat8Type, Float8E4M3FNType>(d)));
      if (!accepted)
        return op.emitOpError() << "illegal fixpipe dtype conversion " << s
                                << " -> " << d;
    }
  }

  // The operand's type chooses the rules: a tensor is a per-channel table, anything else one scale
  // for the whole copy. This runs last, so an illegal dtype pair on an L0C store without a
  // transpose is reported before any fault in the scale.
  if (Value deqScale = op.getDeqScale()) {
    if (auto table = dyn_cast<velkir::TensorType>(deqScale.getType()))
      return verifyTensorDeqScale(table);
    return verifyScalarDeqScale();
  }
  return success();
}

} // namespace

// Aggregate initialization sets `op` and value-initializes the other fields, which is what makes
// `engineOperand` null by default. The checker is a temporary, so no state passes from one
// verification to the next.
LogicalResult MemCopyOp::verify() { return MemCopyChecker{*this}.verify(); }

// Compares the physical byte spans of both sides and returns the destination's, which is the
// amount to transfer. It takes a plain Operation so that it is not tied to mem_copy for reporting
// errors.
FailureOr<int64_t> mlir::velkir::verifyL1ToUBSpan(Operation *op,
                                                  velkir::TensorType dst,
                                                  velkir::TensorType src) {
  std::optional<StaticFootprint> dstSpan = computeStaticTensorFootprint(dst);
  std::optional<StaticFootprint> srcSpan = computeStaticTensorFootprint(src);
  if (!dstSpan || !srcSpan)
    return op->emitOpError("L1 -> UB requires static physical layouts");
  int64_t dBytes = dstSpan->bytes, sBytes = srcSpan->bytes;
  // Zero is tested separately because 0 % 32 is 0 and would otherwise pass as aligned.
  if (dBytes == 0 || dBytes % 32 != 0)
    return op->emitOpError() << "L1 -> UB requires a positive 32-byte aligned "
                                "destination physical span, got "
                             << dBytes << " bytes";
  if (dBytes > sBytes)
    return op->emitOpError() << "L1 -> UB destination physical span of "
                             << dBytes << " bytes exceeds the source span of "
                             << sBytes << " bytes";
  // 2097152 is 65536 * 32. As the span is already a multiple of 32, the largest one accepted is
  // 2097120 bytes, exactly 65535 blocks.
  if (dBytes >= 2097152)
    return op->emitOpError()
           << "L1 -> UB destination physical span of " << dBytes
           << " bytes exceeds the 65535-DataBlock burst limit";
  return dBytes;
}

LogicalResult copy_rules::verifyUb2L1FractalSource(Operation *op,
                                                   velkir::TensorType dst,
                                                   velkir::TensorType src) {
  LayoutMapKind wanted = dst.getLayoutMapKind();
  bool nz = wanted == LayoutMapKind::nd2nz;
  // Only NZ and ZN destinations constrain the source, which must then have the same layout map.
  // For any other destination this rule has nothing to say and succeeds.
  if ((!nz && wanted != LayoutMapKind::dn2nz) ||
      src.getLayoutMapKind() == wanted)
    return success();
  return op->emitOpError()
         << "UB -> L1 into " << (nz ? "an NZ" : "a ZN")
         << " destination requires " << (nz ? "an ND2NZ" : "a DN2NZ")
         << " source layout: the copy moves fractals unchanged and "
            "converts no ND layout (give the UB tensor the "
         << stringifyLayoutMapKind(wanted)
         << " layout map, or copy the ND data from GM, where "
         << stringifyLayoutMapKind(wanted) << " converts it)";
}

// Uses a plain cast where mem_copy unwraps its operand types with getUnderlyingTensorType. If
// either operand is not directly a tensor, the layouts are not compared and verification succeeds.
LogicalResult DmaUB2L1Op::verify() {
  auto dst = dyn_cast<velkir::TensorType>(getDst().getType());
  auto src = dyn_cast<velkir::TensorType>(getSrc().getType());
  if (!dst || !src)
    return success();
  return verifyUb2L1FractalSource(*this, dst, src);
}

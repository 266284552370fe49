//===- DmaMultiCopySemantics.cpp - rules of the DMA and multi copies ------===//
//
// The verifiers of `velkir.dma_gm2l1` (formatted GM sources), the two multi
// copies and `velkir.make_copy_engine`.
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

//===----------------------------------------------------------------------===//
// dma_gm2l1: formatted GM sources
//===----------------------------------------------------------------------===//

/// fp8 e4m3fn, fp8 e5m2 and fp4x2_e2m1 carry MX block scales.
static bool isBlockScaledElement(Type type) {
  return isa<Float8E4M3FNType, Float8E5M2Type, Fp4x2E2M1Type>(type);
}

/// Follows `value` back through `velkir.make_buf` results to the first value
/// that is not one; stops (null) on a revisit.
static Value getBufferRoot(Value value) {
  llvm::SmallPtrSet<Operation *, 8> visited;
  // The loop ends at a block argument, at any other producer, or at a null value, since
  // `getDefiningOpOf` returns null for all of these. The result can therefore be null and callers
  // must accept that.
  while (Operation *buf = getDefiningOpOf<MakeBufOp>(value)) {
    // Unverified IR may contain a cycle of buffers. Remembering the visited operations bounds the
    // walk, which would otherwise never end.
    if (!visited.insert(buf).second)
      return {};
    value = getOperandIfPresent(buf, 0);
  }
  return value;
}

LogicalResult DmaGM2L1Op::verify() {
  velkir::TensorType src = getUnderlyingTensorType(getSrc().getType());
  velkir::TensorType dst = getUnderlyingTensorType(getDst().getType());
  // The rules here concern tensors in formatted GM storage, so an operand without an underlying
  // tensor has nothing to check and passes.
  if (!src || !dst)
    return success();
  // "Formatted" means GM memory with any layout map other than identity. The exact map is narrowed
  // to ND2NZ further down, after the destination and the origin of the source have been looked at.
  auto isFormattedGM = [](velkir::TensorType tensor) {
    return getMemLoc(tensor) == MemLoc::gm &&
           tensor.getLayoutMapKind() != LayoutMapKind::identity;
  };
  if (isFormattedGM(dst))
    return emitOpError("formatted GM storage may appear only as the source "
                       "operand");
  if (!isFormattedGM(src))
    return success();
  // The remaining rules need a function argument, because the shape bound they use is an attribute
  // stored on that argument.
  auto argument = dyn_cast<BlockArgument>(getSrc());
  if (!argument)
    return success();
  FunctionOpInterface func;
  // The walk climbs through enclosing regions, such as loops, to the nearest function. It compares
  // the operation name, so this file needs no header of the func dialect.
  for (Operation *parent = (*this)->getParentOp(); parent;
       parent = parent->getParentOp())
    if (parent->getName().getStringRef() == "func.func") {
      func = dyn_cast<FunctionOpInterface>(parent);
      break;
    }
  // Being a block argument is not enough: one that belongs to a loop body or to a later block is
  // refused. The tests run in this order because `getRegion(0)` needs a region and `front()` needs
  // a block in it.
  if (!func || func->getNumRegions() == 0 || func->getRegion(0).empty() ||
      argument.getOwner() != &func->getRegion(0).front())
    return emitOpError("formatted GM source must be an allocation-root "
                       "func.func entry block argument");
  if (src.getLayoutMapKind() != LayoutMapKind::nd2nz)
    return emitOpError(
        "formatted GM source supports only FRACTAL_NZ/ND2NZ encoding");
  if (getMemLoc(dst) != MemLoc::l1)
    return emitOpError("formatted GM source may be copied only to L1");
  Type dtype = getDtype(src);
  // The source is already known to be ND2NZ, so equal layout maps make the destination ND2NZ as
  // well.
  if (dtype != getDtype(dst) || src.getLayoutMapKind() != dst.getLayoutMapKind())
    return emitOpError("formatted GM->L1 raw copy requires matching dtype and "
                       "ND2NZ encoding");
  bool blockScaled = isBlockScaledElement(dtype);
  unsigned width = getElementBitWidth(dtype);
  // `g` is how many C0 blocks hold 64 elements, and `k` how many 16-element fractals do. At 8 bits
  // a block has 256 / 8 = 32 elements, so `g` is 64 / 32 = 2; at 4 bits it has 64, so `g` is 1.
  // The width has not been validated yet, hence the zero test before dividing. Other element types
  // get 1 for both, which means no grouping.
  int64_t g = blockScaled && width != 0 ? 64 / (256 / width) : 1;
  int64_t k = blockScaled ? 4 : 1;

  if (Value engineValue = getEngine()) {
    auto engine = dyn_cast<CopyEngineType>(engineValue.getType());
    if (!engine ||
        engine.getFormatTransform() != CopyFormatTransform::identity ||
        engine.getLayoutTransform() != CopyLayoutTransform::none ||
        engine.getSplitAxis() >= 0 || !engine.getBlockMapping().empty())
      return emitOpError("formatted GM->L1 raw copy accepts only the "
                         "dtype-matched identity engine with default "
                         "addressing and quantization parameters");
  }

  // The chain is destination, any number of `make_buf`, `make_memref`, then `make_pointer`. A
  // missing link yields null and the null is passed along, so the single test on `pointer` covers
  // the whole chain and also proves that `memref` is non-null for the attribute read below.
  Operation *memref =
      getDefiningOpOf<MakeMemRefOp>(getBufferRoot(getDst()));
  Operation *pointer =
      getDefiningOpOf<MakePointerOp>(getOperandIfPresent(memref, 0));
  if (!pointer)
    return emitOpError("formatted GM->L1 raw copy requires a statically "
                       "addressed layout-declared L1 make_memref destination");
  std::optional<Attribute> sizeAttr =
      memref->getInherentAttr("storage_size_bytes");
  // Two absences are possible: the operation may not know the attribute name, or know it and hold
  // a null attribute. Both end up as a null `capAttr`.
  auto capAttr = sizeAttr ? dyn_cast_or_null<IntegerAttr>(*sizeAttr)
                          : IntegerAttr();
  // The bit count is tested before the value is extracted, because `getSExtValue` requires a
  // number that fits 64 bits. Zero and negative capacities are refused, so `cap` is at least 1
  // from here on.
  if (!capAttr || capAttr.getValue().getSignificantBits() > 64 ||
      capAttr.getValue().getSExtValue() <= 0)
    return emitOpError("formatted GM->L1 raw copy requires a layout-declared "
                       "L1 destination with a positive static capacity bound");
  int64_t cap = capAttr.getValue().getSExtValue();

  LeafVector dstExtents = shapeLeaves(dst.getLogicalLayout());
  LeafVector srcExtents = shapeLeaves(src.getLogicalLayout());
  // Ranks and strides must agree exactly, and a rank below 2 is refused because there is no matrix
  // to copy. The loop below then decides on the extents.
  bool inherits = dstExtents.size() == srcExtents.size() &&
                  dstExtents.size() > 1 &&
                  strideLeaves(dst.getLogicalLayout()) ==
                      strideLeaves(src.getLogicalLayout());
  for (size_t i = 0; inherits && i < dstExtents.size(); ++i) {
    int64_t a = dstExtents[i], b = srcExtents[i];
    if (a == b)
      continue;
    // Only the second-to-last axis may differ, only for a block-scaled type, and only by rounding
    // a static extent up to 64: a source of 100 allows a destination of 128, but not 192. The sign
    // test keeps `roundUp` within its non-negative domain.
    inherits = blockScaled && i + 2 == dstExtents.size() &&
               !isDynamicLeaf(b) && b >= 0 && a == roundUp(b, 64);
  }
  if (!inherits)
    return emitOpError("formatted GM->L1 raw copy destination must inherit "
                       "the source logical layout (a K-outer MX destination "
                       "may widen the first matrix axis to the 64-element MX "
                       "group)");

  LayoutType canonical = derivePhysicalLayout(
      getContext(), dst.getPointer(), dst.getLogicalLayout(),
      dst.getLayoutMapKind(), dst.getPhysicalLayout());
  // A dynamic leaf on either side matches anything, since its value is unknown here; static leaves
  // must be equal. The number of leaves must agree first, which `zip_equal` also requires.
  auto matches = [](ArrayRef<int64_t> lhs, ArrayRef<int64_t> rhs) {
    if (lhs.size() != rhs.size())
      return false;
    for (auto [a, b] : llvm::zip_equal(lhs, rhs))
      if (a != b && !isDynamicLeaf(a) && !isDynamicLeaf(b))
        return false;
    return true;
  };
  // A null result means no canonical layout could be derived, and this is refused like a mismatch.
  // It is tested first so that the comparisons work on a real layout.
  if (!canonical ||
      !matches(shapeLeaves(canonical), shapeLeaves(dst.getPhysicalLayout())) ||
      !matches(strideLeaves(canonical), strideLeaves(dst.getPhysicalLayout())))
    return emitOpError("formatted GM->L1 raw copy destination physical layout "
                       "must be the canonical FRACTAL_NZ derivation of its "
                       "own logical layout");

  std::optional<int64_t> address =
      matchConstantInt(getOperandIfPresent(pointer, 0));
  if (!address)
    return emitOpError("formatted GM->L1 destination requires a statically "
                       "addressed L1 capacity root");
  constexpr uint64_t kL1Bytes = 524288;
  // As an unsigned number a negative address becomes huge and fails the first comparison.
  // Subtracting the base from the size, rather than adding the capacity to the base, avoids
  // overflow: at base 500000 there are 24288 bytes left, so a capacity of 24288 fits and 24289
  // does not.
  uint64_t base = static_cast<uint64_t>(*address);
  if (base > kL1Bytes || kL1Bytes - base < static_cast<uint64_t>(cap))
    return emitOpError("formatted GM->L1 destination allocation exceeds the "
                       "512 KiB L1 address space");

  auto bound = func.getArgAttrOfType<DenseI64ArrayAttr>(
      argument.getArgNumber(), "velkir.physical_shape_upper_bound");
  if (!bound)
    return emitOpError("full FRACTAL_NZ GM->L1 copy requires a finite "
                       "velkir.physical_shape_upper_bound");
  // This is a copy because the unbatched block-scaled case below rounds entries up before the
  // products are computed.
  SmallVector<int64_t> o(bound.asArrayRef());
  int64_t h = o.size();
  int64_t n = srcExtents.size();
  // The bound has two more axes than the logical shape: rank 2 needs 4 entries and rank 3 needs 5.
  // This also keeps the indexes `n` and `n + 1` below in range. The width is compared with 4
  // before the modulo, so a zero width never reaches the division.
  if (width < 4 || 256 % width != 0 || (h != 4 && h != 5) || h != n + 2)
    return emitOpError(
        "FRACTAL_NZ physical upper bound has an invalid dtype or rank");
  int64_t f = 256 / width;
  // The two innermost axes are fixed: 16, then the elements in 256 bits. For a 16-bit type the
  // bound must end in 16, 16, and for an 8-bit type in 16, 32.
  if (o[n] != 16 || o[n + 1] != f)
    return emitOpError(
        "FRACTAL_NZ physical upper bound has non-canonical C0 axes");
  if (h == 5 && blockScaled) {
    // With a batch axis in front, the bound is checked for alignment but never widened: at 8 bits
    // a K1 bound of 3 is an error here, while the unbatched branch below rounds it to 4.
    if (!isDynamicLeaf(o[1]) && o[1] % g != 0)
      return emitOpError() << "batched formatted GM->L1 with a block-scaled "
                              "element requires a 64-element-aligned K "
                              "extent, got K1 upper bound "
                           << o[1];
    if (!isDynamicLeaf(o[2]) && o[2] % k != 0)
      return emitOpError() << "batched formatted GM->L1 with a block-scaled "
                              "element requires a 64-element-aligned K extent "
                              "(16-axis upper bound "
                           << o[2] << " is not a multiple of 4 fractals)";
  } else if (h == 4 && blockScaled) {
    if (!isDynamicLeaf(o[0]) && o[0] >= 0)
      o[0] = roundUp(o[0], g);
    // The second axis is widened only if the destination really has more room there than the bound
    // asks for. With a bound of 5 and a destination extent of 8 it becomes 8; with a destination
    // extent of 5 it stays 5.
    LeafVector dstPhys = shapeLeaves(dst.getPhysicalLayout());
    if (dstPhys.size() == 4 && !isDynamicLeaf(o[1]) && o[1] >= 0 &&
        o[1] < dstPhys[1])
      o[1] = roundUp(o[1], k);
  }

  // Checked products of positive factors. Within the 512 KiB budget the
  // burst count and byte length always fit their 32-bit fields, so testing
  // the capacity after every limit reports the same first failure.
  StringRef failedProduct;
  std::optional<FractalNzBoundProducts> products =
      computeFractalNzBoundProducts(o, width, failedProduct);
  if (!products)
    return emitOpError() << "FRACTAL_NZ " << failedProduct
                         << " upper bound is non-positive or overflows int64";
  if (std::optional<StringRef> broken = checkFractalNzBoundLimits(*products))
    return emitOpError(*broken);
  int64_t allocationBytes = products->allocationBits / 8;
  // A capacity equal to the bounded allocation is enough. `cap` is the declared size of the
  // destination, already shown to lie inside L1, so this closes the link from the source's shape
  // bound to the memory available.
  if (cap < allocationBytes)
    return emitOpError() << "L1 destination capacity " << cap
                         << " bytes is smaller than the bounded FRACTAL_NZ "
                            "physical allocation of "
                         << allocationBytes << " bytes";
  return success();
}

//===----------------------------------------------------------------------===//
// Multi copies and the copy engine
//===----------------------------------------------------------------------===//

/// The destination is NZ (an nd2nz tensor in L1); otherwise it must be ND.
static FailureOr<bool> isNzDestination(Operation *op, velkir::TensorType dst) {
  // False means ND and is not a failure, so callers must test `failed` before they read the flag.
  // An ND2NZ tensor outside L1 matches neither case and ends in the error.
  if (getMemLoc(dst) == MemLoc::l1 &&
      dst.getLayoutMapKind() == LayoutMapKind::nd2nz)
    return true;
  if (dst.getLayoutMapKind() != LayoutMapKind::identity)
    return op->emitOpError(
        "requires an ND destination or an NZ L1 destination");
  return false;
}

/// The element-width rules of a multi copy into `dst`.
static LogicalResult verifyMultiCopyElement(Operation *op, velkir::TensorType dst,
                                            bool nz, StringRef nzMessage) {
  unsigned width = getElementBitWidth(getDtype(dst));
  if (width < 8 || width % 8 != 0)
    return op->emitOpError("requires byte-addressable elements");
  // The NZ rule is narrower than the general one: 64-bit elements are byte-addressable and pass
  // for an ND destination, but not for an NZ one.
  if (nz && width != 8 && width != 16 && width != 32)
    return op->emitOpError(nzMessage);
  return success();
}

/// The engine of a multi copy may only restate the destination's layout.
static bool isLayoutMatchedDefaultEngine(CopyEngineType engine, bool nz) {
  // An engine may leave the format at Auto or name the one that fits the destination, ND2NZ for NZ
  // and identity for ND. Naming the other one is refused, as is any split axis or block mapping.
  CopyFormatTransform format = engine.getFormatTransform();
  CopyFormatTransform matching =
      nz ? CopyFormatTransform::nd2nz : CopyFormatTransform::identity;
  return engine.getKind() == CopyEngineKind::Auto &&
         (format == CopyFormatTransform::Auto || format == matching) &&
         engine.getLayoutTransform() == CopyLayoutTransform::none &&
         engine.getSplitAxis() < 0 && engine.getBlockMapping().empty();
}

static bool hasEpilogueOrPadding(CopyEngineType engine) {
  return engine.getSmallc0() || engine.getRelu() ||
         engine.getPaddingMode() == CopyPaddingMode::nearest;
}

LogicalResult MultiSrcCopyOp::verify() {
  velkir::TensorType dst = getUnderlyingTensorType(getDst().getType());
  if (!dst || (getMemLoc(dst) != MemLoc::ub && getMemLoc(dst) != MemLoc::l1))
    return emitOpError("requires a UB or L1 destination");
  if (getSrcs().empty())
    return emitOpError("requires at least one GM or UB source");
  if (failed(verifyL2CacheCtl(*this, getL2CacheCtl())))
    return failure();
  velkir::TensorType first = getUnderlyingTensorType(getSrcs()[0].getType());
  // A first source without a tensor is given `reg`, which the next test refuses, so it gets the
  // same message as a source in the wrong memory.
  MemLoc m = first ? getMemLoc(first) : MemLoc::reg;
  if (m != MemLoc::gm && m != MemLoc::ub)
    return emitOpError("requires GM or UB sources");
  if (m == MemLoc::ub) {
    if (getMemLoc(dst) != MemLoc::l1 ||
        dst.getLayoutMapKind() != LayoutMapKind::identity)
      return emitOpError(
          "UB sources require an ND L1 destination (no format conversion)");
    // A cache control that is not a constant yields no value, which also compares unequal to 0.
    // The copy therefore needs a literal zero, not merely a value that might turn out to be zero.
    if (matchConstantInt(getL2CacheCtl()) != std::optional<int64_t>(0))
      return emitOpError("UB-to-L1 multi-source copy requires l2_cache_ctl=0");
  }
  FailureOr<bool> nz = isNzDestination(*this, dst);
  // `nz` is dereferenced only after `failed(nz)` has been ruled out by the short circuit; keep the
  // two tests in this order.
  if (failed(nz) ||
      failed(verifyMultiCopyElement(*this, dst, *nz,
                                    "ND2NZ multi-source copy requires 8-, "
                                    "16-, or 32-bit elements")))
    return failure();
  if (Value engineValue = getEngine()) {
    auto engine = cast<CopyEngineType>(engineValue.getType());
    if (!isLayoutMatchedDefaultEngine(engine, *nz))
      return emitOpError("multi-source copy requires a layout-matched default "
                         "engine without addressing overrides");
    if (engine.getDstNdArrangement() != CopyDstNdArrangement::batched)
      return emitOpError("multi-source copy assembles its destination from "
                         "the ordered sources; it cannot also carry an engine "
                         "dst_nd_arrangement");
    if (failed(verifyCopyEngineOptions(*this, engine)))
      return failure();
    // This applies to UB sources only; with GM sources the tail alignment is left to
    // `verifyCopyEngineOptions`.
    if (m == MemLoc::ub && engine.getTailAlignment() != CopyTailAlignment::tiler)
      return emitOpError(
          "UB-to-L1 multi-source copy requires default tail alignment");
    if (hasEpilogueOrPadding(engine))
      return emitOpError("multi-source copy requires default padding and no "
                         "epilogue");
  }
  // The first source is checked again with the rest, because so far only its memory location is
  // known. Types are compared with the destination, which makes the sources agree among
  // themselves. Their shapes are not compared here.
  for (Value source : getSrcs()) {
    velkir::TensorType tensor = getUnderlyingTensorType(source.getType());
    if (!tensor || getMemLoc(tensor) != m)
      return emitOpError("requires all sources in the same memory space");
    if (getDtype(tensor) != getDtype(dst) ||
        tensor.getLayoutMapKind() != LayoutMapKind::identity)
      return emitOpError("requires same-dtype ND GM or UB sources");
  }
  return success();
}

LogicalResult MultiDstCopyOp::verify() {
  // The empty list is refused before `getDsts()[0]` is read below.
  if (getDsts().empty())
    return emitOpError("requires at least one destination");
  velkir::TensorType src = getUnderlyingTensorType(getSrc().getType());
  if (!src || getMemLoc(src) != MemLoc::gm ||
      src.getLayoutMapKind() != LayoutMapKind::identity)
    return emitOpError("requires an ND GM source");
  velkir::TensorType first = getUnderlyingTensorType(getDsts()[0].getType());
  if (!first ||
      (getMemLoc(first) != MemLoc::ub && getMemLoc(first) != MemLoc::l1))
    return emitOpError("requires UB or L1 Tensor destinations");
  if (failed(verifyL2CacheCtl(*this, getL2CacheCtl())))
    return failure();
  // The format and width rules are applied to the first destination alone. They carry over to the
  // others because the loop below demands the same memory, element type and layouts of each.
  FailureOr<bool> nz = isNzDestination(*this, first);
  if (failed(nz))
    return failure();
  if (getDtype(src) != getDtype(first))
    return emitOpError("requires source and destinations to have the same "
                       "dtype");
  if (failed(verifyMultiCopyElement(*this, first, *nz,
                                    "ND2NZ broadcast copy requires 8-, 16-, "
                                    "or 32-bit elements")))
    return failure();
  // Every destination is checked, the first included.
  for (Value destination : getDsts()) {
    velkir::TensorType tensor = getUnderlyingTensorType(destination.getType());
    if (!tensor || getMemLoc(tensor) != getMemLoc(first) ||
        getDtype(tensor) != getDtype(first) ||
        tensor.getLayoutMapKind() != first.getLayoutMapKind() ||
        tensor.getLogicalLayout() != first.getLogicalLayout() ||
        tensor.getPhysicalLayout() != first.getPhysicalLayout())
      return emitOpError("requires destinations with matching memory space, "
                         "dtype, and layouts");
  }
  if (Value engineValue = getEngine()) {
    auto engine = cast<CopyEngineType>(engineValue.getType());
    // As in the multi-source copy, the engine may only repeat the destination's format. There is
    // no rule here on tail alignment or destination arrangement beyond those in
    // `verifyCopyEngineOptions`.
    if (!isLayoutMatchedDefaultEngine(engine, *nz))
      return emitOpError("broadcast copy requires a layout-matched default "
                         "engine without addressing overrides");
    if (failed(verifyCopyEngineOptions(*this, engine)))
      return failure();
    if (hasEpilogueOrPadding(engine))
      return emitOpError("broadcast copy requires default padding and no "
                         "epilogue");
  }
  return success();
}

LogicalResult MakeCopyEngineOp::verify() {
  // The options are carried by the result type, so the same check runs here and on the multi
  // copies that take an engine. A new option rule placed in that function reaches all three.
  return verifyCopyEngineOptions(*this, getResult().getType());
}

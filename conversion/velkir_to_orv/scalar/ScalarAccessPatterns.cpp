//===- ScalarAccessPatterns.cpp - element accesses, atomics, channels -----===//
//
// The operations that address one element of a tensor at a coordinate
// (loads, stores, SSBUF transfers, waits, scalar pointers, the cache
// maintenance of one line) become their hardware forms on the typed address
// of the tensor's allocation root and the element offset of the coordinate
// from that root: the view's base offset plus, per demanded coordinate
// leaf, the leaf times the view's stride. The non-blocking channel accesses
// are rewritten one to one; a tensor handed to a write becomes its typed
// address.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/scalar/ScalarControlPatterns.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/ViewRoot.h"
#include "transforms/layout/ViewLayoutResolver.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"

using namespace mlir;
using namespace mlir::velkir;
using namespace mlir::velkir::detail;

//===----------------------------------------------------------------------===//
// The address of one element
//===----------------------------------------------------------------------===//

ScalarAccessAddress mlir::velkir::materializeScalarAccessAddress(
    Value tensor, Value coord, Operation *op, RewriterBase &rewriter,
    KernelLoweringState &state, StringRef requester) {
  ScalarAccessAddress invalid;
  auto fail = [&](const Twine &message) {
    reportFirstLoweringError(state, op, message, LoweringErrorStyle::Plain);
    return invalid;
  };
  Location loc = op->getLoc();
  auto coordType = coord ? dyn_cast<CoordType>(coord.getType()) : CoordType();
  if (!tensor || !getUnderlyingTensorType(tensor.getType()) || !coordType)
    return fail("scalar access requires a tensor and a coordinate");

  // The coordinate's leaves step by row-major strides: a fractal layout
  // places the element elsewhere, but for one packed column of full rows.
  TensorType root = getViewRootOrOwnTensorType(tensor);
  if (root && root.getLayoutMapKind() != LayoutMapKind::identity &&
      !isRowMajorFractalRoot(root))
    return fail(Twine(requester) + " of a tensor with the " +
                stringifyLayoutMapKind(root.getLayoutMapKind()) +
                " layout would address the element row-major, where the "
                "fractal layout places it elsewhere; access a tensor with the "
                "identity layout instead (its bytes reach a fractal L1 tensor "
                "through GM and the GM->L1 copy with the nd2nz engine)");

  // A leaf of 0 adds nothing and the keep marker selects nothing: neither
  // needs the view's stride along its axis.
  SmallVector<int64_t, 6> leaves;
  collectCoordLeaves(coordType, leaves);
  llvm::BitVector demanded(leaves.size());
  for (auto [i, leaf] : llvm::enumerate(leaves))
    if (leaf != 0 && leaf != -2)
      demanded.set(i);

  ResolveRequest request;
  request.needRoot = true;
  request.wantOffset = true;
  request.strideAxes = demanded;
  ViewLayoutResolver resolver(
      getResolverElementBits(TensorGeometry(tensor).elementType), loc,
      requester, /*reportFailures=*/!state.failed);
  ResolvedView resolution = resolver.resolvePhysicalLayout(tensor, request);
  if (!resolution.valid) {
    // The resolver reported, unless an earlier error silenced it.
    state.failed = true;
    state.reportedOps.insert(op);
    return invalid;
  }

  Value base = materializeTypedAddress(resolution.root, loc, rewriter, state);
  if (!base)
    return fail("could not materialize the scalar access root buffer");
  CopyOperandView view = resolveCopyOperandView(resolver, resolution, rewriter);
  if (!view.offset)
    return fail("could not materialize the scalar access base offset");
  SmallVector<Value, 6> indices;
  if (!materializeCoordIndices(indices, coordType, coord, loc, rewriter))
    return fail("could not materialize the scalar access coordinate leaves");

  Value offset = view.offset;
  for (unsigned i : demanded.set_bits()) {
    Value stride = view.strides.lookup(i);
    if (!stride)
      return fail("missing demanded stride leaf " + Twine(i));
    Value product = rewriter.create<arith::MulIOp>(loc, indices[i], stride);
    offset = rewriter.create<arith::AddIOp>(loc, offset, product);
  }
  return {base, offset, true};
}

/// Lowers `op`, an access of the element of `tensor` at `coord`, to the
/// operation `build` creates on the element's address; that operation
/// replaces `op` when its results have the types of `op`'s.
template <typename BuildFn>
static LogicalResult
rewriteScalarAccess(Operation *op, Value tensor, Value coord,
                    StringRef requester, PatternRewriter &rewriter,
                    KernelLoweringState &state, BuildFn build) {
  if (isLoweringReported(state, op))
    return failure();
  LoweringScratch scratch(rewriter);
  rewriter.setInsertionPoint(op);
  ScalarAccessAddress address = materializeScalarAccessAddress(
      tensor, coord, op, rewriter, state, requester);
  if (!address.valid)
    return failure();
  Operation *lowered = build(address);
  if (!lowered || lowered->getResultTypes() != op->getResultTypes())
    return failure();
  rewriter.replaceOp(op, lowered->getResults());
  scratch.commit();
  return success();
}

//===----------------------------------------------------------------------===//
// Element accesses
//===----------------------------------------------------------------------===//

LogicalResult
LowerMemRefLoad::matchAndRewrite(MemRefLoadOp op,
                                 PatternRewriter &rewriter) const {
  return rewriteScalarAccess(
      op, op.getMemref(), op.getCoord(), "memref_load address", rewriter,
      *state, [&](const ScalarAccessAddress &address) {
        return rewriter.create<memref::LoadOp>(
            op.getLoc(), address.base, ValueRange{address.elementOffset});
      });
}

LogicalResult
LowerMemRefStore::matchAndRewrite(MemRefStoreOp op,
                                  PatternRewriter &rewriter) const {
  return rewriteScalarAccess(
      op, op.getMemref(), op.getCoord(), "memref_store address", rewriter,
      *state, [&](const ScalarAccessAddress &address) {
        return rewriter.create<orvscalar::MemRefStoreOp>(
            op.getLoc(), address.base, address.elementOffset, op.getValue(),
            CoreRoleAttr::get(op.getContext(), CoreRole::aiv));
      });
}

/// An SSBUF load on either core: the root's result type carries over.
template <typename TargetOp, typename SourceOp>
static LogicalResult rewriteSsbufLoad(SourceOp op, PatternRewriter &rewriter,
                                      KernelLoweringState &state) {
  return rewriteScalarAccess(
      op, op.getTensor(), op.getCoord(), "SSBUF load address", rewriter, state,
      [&](const ScalarAccessAddress &address) {
        return rewriter.create<TargetOp>(op.getLoc(), op.getResult().getType(),
                                         address.base, address.elementOffset);
      });
}

/// An SSBUF store on either core: the value, then the address.
template <typename TargetOp, typename SourceOp>
static LogicalResult rewriteSsbufStore(SourceOp op, PatternRewriter &rewriter,
                                       KernelLoweringState &state) {
  return rewriteScalarAccess(
      op, op.getTensor(), op.getCoord(), "SSBUF store address", rewriter, state,
      [&](const ScalarAccessAddress &address) {
        return rewriter.create<TargetOp>(op.getLoc(), op.getValue(),
                                         address.base, address.elementOffset);
      });
}

LogicalResult
LowerVecSsbufLoad::matchAndRewrite(VecSSBufLoadOp op,
                                   PatternRewriter &rewriter) const {
  return rewriteSsbufLoad<orvvec::SsbufLoadOp>(op, rewriter, *state);
}

LogicalResult
LowerCubeSsbufLoad::matchAndRewrite(CubeSSBufLoadOp op,
                                    PatternRewriter &rewriter) const {
  return rewriteSsbufLoad<orvcube::SsbufLoadOp>(op, rewriter, *state);
}

LogicalResult
LowerVecSsbufStore::matchAndRewrite(VecSSBufStoreOp op,
                                    PatternRewriter &rewriter) const {
  return rewriteSsbufStore<orvvec::SsbufStoreOp>(op, rewriter, *state);
}

LogicalResult
LowerCubeSsbufStore::matchAndRewrite(CubeSSBufStoreOp op,
                                     PatternRewriter &rewriter) const {
  return rewriteSsbufStore<orvcube::SsbufStoreOp>(op, rewriter, *state);
}

//===----------------------------------------------------------------------===//
// Waits and cache maintenance
//===----------------------------------------------------------------------===//

/// The two busy waits: the comparison and the pause carry over as stored.
template <typename TargetOp, typename SourceOp>
static LogicalResult rewriteBusyWait(SourceOp op, PatternRewriter &rewriter,
                                     KernelLoweringState &state) {
  return rewriteScalarAccess(
      op, op.getMemref(), op.getCoord(), "busy_wait address", rewriter, state,
      [&](const ScalarAccessAddress &address) {
        return rewriter.create<TargetOp>(
            op.getLoc(), address.base, address.elementOffset, op.getValue(),
            op.getProperties().cmp, op.getProperties().pause_nops);
      });
}

LogicalResult
LowerCubeBusyWait::matchAndRewrite(CubeBusyWaitOp op,
                                   PatternRewriter &rewriter) const {
  return rewriteBusyWait<orvscalar::CubeBusyWaitOp>(op, rewriter, *state);
}

LogicalResult
LowerVecBusyWait::matchAndRewrite(VecBusyWaitOp op,
                                  PatternRewriter &rewriter) const {
  return rewriteBusyWait<orvscalar::VecBusyWaitOp>(op, rewriter, *state);
}

LogicalResult LowerTryWait::matchAndRewrite(TryWaitOp op,
                                            PatternRewriter &rewriter) const {
  return rewriteScalarAccess(
      op, op.getMemref(), op.getCoord(), "try_wait address", rewriter, *state,
      [&](const ScalarAccessAddress &address) {
        return rewriter.create<orvscalar::TryWaitOp>(
            op.getLoc(), rewriter.getI1Type(), address.base,
            address.elementOffset, op.getValue(), op.getProperties().cmp);
      });
}

LogicalResult
LowerDcciSingle::matchAndRewrite(DcciSingleOp op,
                                 PatternRewriter &rewriter) const {
  return rewriteScalarAccess(
      op, op.getMemref(), op.getCoord(), "dcci_single address", rewriter,
      *state, [&](const ScalarAccessAddress &address) {
        return rewriter.create<orvscalar::DcciSingleOp>(
            op.getLoc(), address.base, address.elementOffset);
      });
}

//===----------------------------------------------------------------------===//
// Scalar pointers
//===----------------------------------------------------------------------===//

LogicalResult LowerScalarPtr::matchAndRewrite(ScalarPtrOp op,
                                              PatternRewriter &rewriter) const {
  if (isLoweringReported(*state, op))
    return failure();
  // Checked before the address is built: a refused pointer builds nothing.
  auto pointer = dyn_cast<PointerType>(op.getResult().getType());
  std::optional<orvenum::MemLoc> memloc;
  if (pointer && pointer.getMemloc() == MemLoc::gm)
    memloc = orvenum::MemLoc::gm;
  else if (pointer && pointer.getMemloc() == MemLoc::ub)
    memloc = orvenum::MemLoc::ub;
  if (!memloc) {
    reportLoweringRefusal(*state, op, "requires a GM or UB pointer",
                          LoweringErrorStyle::OpError);
    return failure();
  }
  auto type = orvscalar::ScalarPtrType::get(op.getContext(), pointer.getDtype(),
                                            *memloc);
  LoweringScratch scratch(rewriter);
  rewriter.setInsertionPoint(op);
  ScalarAccessAddress address =
      materializeScalarAccessAddress(op.getMemref(), op.getCoord(), op,
                                     rewriter, *state, "scalar_ptr address");
  if (!address.valid)
    return failure();
  // The result changes type: the device accesses and atomics through it
  // match once they see the lowered pointer.
  rewriter.replaceOpWithNewOp<orvscalar::ScalarPtrOp>(op, type, address.base,
                                                      address.elementOffset);
  scratch.commit();
  return success();
}

//===----------------------------------------------------------------------===//
// Non-blocking channel accesses
//===----------------------------------------------------------------------===//

LogicalResult LowerReadNbi::matchAndRewrite(ReadNbiOp op,
                                            PatternRewriter &rewriter) const {
  ValueRange operands = op->getOperands();
  rewriter.create<orvscalar::ReadNbiOp>(op.getLoc(), operands[0], operands[1],
                                        operands[2], operands[3], operands[4],
                                        op.getCoreAttr());
  rewriter.eraseOp(op);
  return success();
}

LogicalResult LowerWriteNbi::matchAndRewrite(WriteNbiOp op,
                                             PatternRewriter &rewriter) const {
  if (isLoweringReported(*state, op))
    return failure();
  LoweringScratch scratch(rewriter);
  rewriter.setInsertionPoint(op);
  SmallVector<Value, 5> operands(op->getOperands());
  // A tensor is handed over as the typed address of its root.
  if (isa<velkir::TensorType>(operands[3].getType())) {
    operands[3] =
        materializeTypedAddress(operands[3], op.getLoc(), rewriter, *state);
    if (!operands[3])
      return failure();
  }
  rewriter.create<orvscalar::WriteNbiOp>(op.getLoc(), operands[0], operands[1],
                                         operands[2], operands[3], operands[4],
                                         op.getCoreAttr());
  rewriter.eraseOp(op);
  scratch.commit();
  return success();
}

void mlir::velkir::populateNbiXcommPatterns(RewritePatternSet &patterns,
                                            MLIRContext *context) {
  patterns.add<LowerReadNbi, LowerXcommDrain, LowerExtractAddress>(context);
}

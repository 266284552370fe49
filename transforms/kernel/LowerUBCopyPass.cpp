//===- LowerUBCopyPass.cpp - UB copies as raw-register VF bodies ---------===//
//
// A VF that holds nothing but UB-to-UB copies becomes a SIMD VF whose
// copies are raw-register loop nests: each copy loads one vector register
// of the source, stores it masked into the destination, and the nest closes
// with a "vst_vld" memory barrier. A VF is rewritten as a whole or not at
// all: a copy that cannot be expanded removes everything built for its VF
// and fails the pass.
//
// A function pass keeps no analysis, so it belongs before automatic
// synchronization, with the other preparation passes.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"
#include "transforms/kernel/UbCopyExpansion.h"

#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_LOWERUBCOPYPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// A vector register holds 256 bytes.
constexpr unsigned kVectorRegisterBits = 2048;

constexpr llvm::StringLiteral kSimdMode = "simd";

bool hasVfMode(VfOp vf) {
  auto mode = vf->getAttrOfType<StringAttr>(attr::kVfMode);
  return mode && (mode.getValue() == kSimdMode || mode.getValue() == "simt");
}

struct LowerUBCopyPass
    : public velkir::impl::LowerUBCopyPassBase<LowerUBCopyPass> {
  using LowerUBCopyPassBase::LowerUBCopyPassBase;

  void runOnOperation() override {
    SmallVector<VfOp> vfs;
    getOperation()->walk<WalkOrder::PostOrder>(
        [&](VfOp vf) { vfs.push_back(vf); });
    bool changed = false;
    for (VfOp vf : vfs) {
      // A VF with a mode is already lowered and stays as it is.
      changed |= !hasVfMode(vf);
      if (failed(lowerVf(vf)))
        return signalPassFailure();
    }
    if (!changed)
      markAllAnalysesPreserved();
  }

  LogicalResult lowerVf(VfOp vf) {
    if (hasVfMode(vf))
      return success();
    SmallVector<UBCopyOp> copies;
    if (!vf.getBody().empty()) {
      Block &body = vf.getBody().front();
      for (Operation &op : body.without_terminator()) {
        auto copy = dyn_cast<UBCopyOp>(op);
        if (!copy)
          return op.emitError(
              "expected only UB copy operations before copy lowering");
        copies.push_back(copy);
      }
    }

    SmallVector<Operation *> generated;
    OpBuilder builder(vf.getContext());
    for (UBCopyOp copy : copies) {
      if (failed(expandCopy(builder, copy, generated))) {
        eraseGeneratedOps(generated);
        return copy.emitError("failed to expand UB copy");
      }
    }
    for (UBCopyOp copy : copies)
      copy.erase();
    vf->setAttr(attr::kVfMode, builder.getStringAttr(kSimdMode));
    return success();
  }

  LogicalResult expandCopy(OpBuilder &builder, UBCopyOp copy,
                           SmallVectorImpl<Operation *> &generated) {
    Location loc = copy.getLoc();
    Value dst = copy.getDst(), src = copy.getSrc();
    builder.setInsertionPoint(copy);
    Type elementType = getTensorElementType(src);
    unsigned elementBits = elementType ? getElementBitWidth(elementType) : 0;
    unsigned vectorLength =
        elementBits ? kVectorRegisterBits / elementBits : 0;
    std::optional<ElementwiseLoopNest> nest = expandElementwiseUbCopy(
        builder, loc, generated, dst, vectorLength, {dst, src}, elementBits);
    if (!nest)
      return failure();
    FailureOr<Value> dstOffset =
        expandAlignedUbAccess(builder, loc, generated, *nest, dst);
    FailureOr<Value> srcOffset =
        expandAlignedUbAccess(builder, loc, generated, *nest, src);
    if (failed(dstOffset) || failed(srcOffset))
      return failure();

    auto load = builder.create<RawRegLoadOp>(
        loc, orvvec::VRegType::get(builder.getContext(), elementType), src,
        *srcOffset, false);
    auto store = builder.create<RawRegStoreOp>(loc, dst, *dstOffset, load,
                                               nest->mask, false);
    builder.setInsertionPointAfter(nest->outerLoop);
    auto barrier = builder.create<RawRegMemBarOp>(
        loc, builder.getStringAttr("vst_vld"));
    generated.append({load, store, barrier});
    return success();
  }
};
} // namespace

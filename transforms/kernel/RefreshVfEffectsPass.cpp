//===- RefreshVfEffectsPass.cpp - recompute the summaries of VF bodies ----===//
//
// Passes that rewrite VF bodies leave the effect summaries of their
// `velkir.vf` ops stale; this pass recomputes every summary of a function.
// It must run before Buffer synchronization: once a function is analyzed,
// its synchronization depends on the summaries it read, so the pass refuses
// it and changes nothing.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"
#include "transforms/kernel/VfEffects.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_REFRESHVFEFFECTSPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {
struct RefreshVfEffectsPass
    : public velkir::impl::RefreshVfEffectsPassBase<RefreshVfEffectsPass> {
  void runOnOperation() override {
    func::FuncOp function = getOperation();
    if (function->getAttr(attr::kBufferSyncAnalyzed)) {
      function->emitError(
          "VF effects must be refreshed before Buffer synchronization");
      return signalPassFailure();
    }
    // The summary only writes the VF's own discardable attributes: the
    // function is unchanged when every VF keeps its attribute dictionary.
    bool changed = false;
    function->walk([&](VfOp vf) {
      Region &body = vf.getBody();
      if (body.empty())
        return;
      Block &entry = body.front();
      SmallVector<Operation *, 16> bodyOps;
      for (Operation &op : entry)
        bodyOps.push_back(&op);
      DictionaryAttr before = vf->getDiscardableAttrDictionary();
      summarizeVfEffects(vf, entry.getArguments(), bodyOps);
      changed |= vf->getDiscardableAttrDictionary() != before;
    });
    if (!changed)
      markAllAnalysesPreserved();
  }
};
} // namespace

//===- PassRun.cpp - C API pipeline run that names the failing pass ------===//
//
// A failed pipeline does not say which pass failed, and running its passes
// again one at a time is not the same run: what a pass caches for the next
// one is gone, and the functions of a pass on functions fail in another
// order. The run here records every pass failure as it happens (a pass
// instrumentation, called from the worker threads too) and names the one
// whose error the run reported first.
//
//===----------------------------------------------------------------------===//

#include "capi/Velkir.h"

#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Pass.h"
#include "mlir/CAPI/Support.h"
#include "mlir/Pass/PassInstrumentation.h"
#include "mlir/Pass/PassManager.h"
#include "llvm/ADT/SmallPtrSet.h"

#include <mutex>
#include <string>
#include <vector>

using namespace mlir;

namespace {

/// One failure of a pass on an operation.
struct PassFailure {
  std::string passName;
  Operation *op;
};

/// Records the passes that fail, with the operation each failed on.
class PassFailureRecorder : public PassInstrumentation {
public:
  explicit PassFailureRecorder(std::vector<PassFailure> &failures)
      : failures(failures) {}

  void runAfterPassFailed(Pass *pass, Operation *op) override {
    StringRef name = pass->getArgument();
    if (name.empty())
      name = pass->getName();
    std::lock_guard<std::mutex> lock(mutex);
    failures.push_back({name.str(), op});
  }

private:
  std::vector<PassFailure> &failures;
  std::mutex mutex;
};

/// The failure whose diagnostics the run reported first. A pass manager
/// nested on an operation fails because a pass of its pipeline failed on
/// that operation or inside it, so a failure on an ancestor of another one
/// is that of the pipeline around it. Of the rest (the operations a nested
/// pass manager ran on in parallel), the pass manager reports the
/// diagnostics in the order of the operations in the IR.
const PassFailure *firstReportedFailure(Operation *root,
                                        ArrayRef<PassFailure> failures) {
  llvm::SmallPtrSet<Operation *, 8> enclosing;
  for (const PassFailure &failure : failures)
    for (Operation *parent = failure.op->getParentOp(); parent;
         parent = parent->getParentOp())
      enclosing.insert(parent);
  const PassFailure *first = nullptr;
  root->walk<WalkOrder::PreOrder>([&](Operation *op) {
    for (const PassFailure &failure : failures)
      if (failure.op == op && !enclosing.contains(op)) {
        first = &failure;
        return WalkResult::interrupt();
      }
    return WalkResult::advance();
  });
  return first;
}

} // namespace

MlirLogicalResult velkirRunPassManagerNamingFailure(
    MlirPassManager passManager, MlirOperation op,
    VelkirFailedPassCallback callback, void *userData) {
  if (!passManager.ptr || mlirOperationIsNull(op) || !callback)
    return mlirLogicalResultFailure();
  PassManager *original = unwrap(passManager);
  Operation *root = unwrap(op);
  // The pipeline runs in a pass manager of its own, so the recorder is not
  // left behind in the caller's.
  PassManager runner(original->getContext(), original->getOpAnchorName(),
                     original->getNesting());
  static_cast<OpPassManager &>(runner) =
      static_cast<const OpPassManager &>(*original);
  std::vector<PassFailure> failures;
  runner.addInstrumentation(std::make_unique<PassFailureRecorder>(failures));
  if (succeeded(runner.run(root)))
    return mlirLogicalResultSuccess();
  if (const PassFailure *failure = firstReportedFailure(root, failures))
    callback(wrap(StringRef(failure->passName)), wrap(failure->op), userData);
  return mlirLogicalResultFailure();
}

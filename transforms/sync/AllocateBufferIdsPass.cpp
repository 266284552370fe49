//===- AllocateBufferIdsPass.cpp - physical Buffer IDs of declarations ----===//
//
// Opens a run of Buffer ID allocation: the fingerprint and coverage gates,
// the collection of the Buffer declarations (`velkir.buffer_resource`,
// `velkir.sync_mutex_resource`) with the units their locks use, and the
// ordering check that automatic synchronization has analyzed a function
// that has declarations. A function without declarations is left as it is.
// Assigning the IDs is not built yet: a function with declarations that
// passed the checks is refused unchanged.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/sync/AutoSyncRefusal.h"
#include "transforms/sync/BufferDeclarations.h"
#include "transforms/sync/CoverageAnalysis.h"
#include "transforms/sync/SyncFingerprint.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/ADT/DenseMap.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_ALLOCATEBUFFERIDSPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The units a declaration is used on.
enum : uint32_t { kCubeUnit = 1, kVectorUnit = 2 };

/// One Buffer declaration of the function, in collection order.
struct BufferDeclInfo {
  Operation *op = nullptr;
  uint32_t coreKinds = 0;
  bool needsId = false;
};

/// Collects the declarations of `function` in post-order, with the units
/// their locks use: every lock operation is traced once, and the units it
/// reaches are set on the declarations it may denote.
SmallVector<BufferDeclInfo> collectDeclarations(func::FuncOp function) {
  SmallVector<BufferDeclInfo> records;
  llvm::DenseMap<Value, unsigned> indexOf;
  function->walk([&](Operation *op) {
    if (!isa<BufferResourceOp, SyncMutexResourceOp>(op))
      return;
    indexOf[op->getResult(0)] = records.size();
    records.push_back(
        {op, 0, op->hasAttr(attr::kBufferIdentityRequired)});
  });
  if (records.empty())
    return records;

  function->walk([&](Operation *op) {
    uint32_t unit = 0;
    if (isa<orvvec::GetBufOp, orvvec::ReleaseBufOp>(op))
      unit = kVectorUnit;
    else if (isa<orvcube::GetBufOp, orvcube::ReleaseBufOp>(op))
      unit = kCubeUnit;
    else
      return;
    for (Value operand : op->getOperands()) {
      SmallVector<Value, 4> declarations;
      // A trace that stops early still names declarations the lock may use;
      // counting them can only add conflicts.
      (void)collectBufferDeclarations(operand, declarations);
      for (Value declaration : declarations) {
        auto found = indexOf.find(declaration);
        if (found != indexOf.end())
          records[found->second].coreKinds |= unit;
      }
    }
  });

  for (BufferDeclInfo &record : records) {
    if (record.coreKinds)
      continue;
    record.coreKinds = kCubeUnit;
    if (auto resource = dyn_cast<BufferResourceOp>(record.op))
      if (resource.getBuffer().getType().getPointer().getMemloc() ==
          MemLoc::ub)
        record.coreKinds = kVectorUnit;
  }
  return records;
}

struct AllocateBufferIdsPass
    : public velkir::impl::AllocateBufferIdsPassBase<AllocateBufferIdsPass> {
  void runOnOperation() override {
    func::FuncOp function = getOperation();
    if (hasBufferAutoSync(function) &&
        failed(checkSyncSnapshotCurrent(function)))
      return signalPassFailure();
    if (!verifyBufferSyncCoverage(function))
      return signalPassFailure();

    SmallVector<BufferDeclInfo> declarations = collectDeclarations(function);
    if (declarations.empty())
      return markAllAnalysesPreserved();

    if (!function->hasAttr(attr::kBufferSyncAnalyzed)) {
      function.emitError(
          "run velkir-auto-buffer-sync before allocating Buffer IDs");
      return signalPassFailure();
    }

    (void)refuseAutoSyncedFunction(
        function, "Buffer ID assignment for Buffer declarations");
    signalPassFailure();
  }
};

} // namespace

//===- SplitMixKernelPass.cpp - one function per core -------------------===//
//
// A lowered device kernel may hold work for the cube core and the vector
// core. This pass replaces every such mixed kernel by two pruned halves
// ("<name>_aic", "<name>_aiv"), strips stray operations of the other core
// from pure kernels, checks SSBUF allocations against the target, and stamps
// every device kernel with its core and its kernel group.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/CoreClassification.h"
#include "transforms/kernel/Passes.h"
#include "transforms/kernel/TargetDescription.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/verify/TargetSync.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/SymbolTable.h"
#include "llvm/ADT/DenseSet.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_SPLITMIXKERNELPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {
constexpr int64_t kSsbufAlignment = 32;

/// Synchronization that both halves may need; it decides no core.
bool isClassificationExempt(Operation *op) {
  return isa<orvcube::SyncBlockArriveOp, orvcube::SyncBlockWaitOp,
             orvcube::SyncAllOp, orvcube::SyncPipeOp, orvvec::SyncBlockArriveOp,
             orvvec::SyncBlockWaitOp, orvvec::SyncAllOp, orvvec::SyncPipeOp>(
      op);
}

bool isCrossCoreCopy(Operation *op) {
  return isa<orvcube::CopyL0C2UBOp, orvcube::CopyL12UBOp, orvvec::CopyUB2L1Op,
             orvvec::CopyUB2L1StridedOp>(op);
}

std::optional<int64_t> readIntAttr(Operation *op, StringRef name) {
  if (auto value = dyn_cast_or_null<IntegerAttr>(op->getAttr(name)))
    return value.getValue().getSExtValue();
  return std::nullopt;
}

func::FuncOp cloneKernelWithSuffix(func::FuncOp kernel, StringRef suffix) {
  OpBuilder builder(kernel->getContext());
  builder.setInsertionPointAfter(kernel);
  auto clone = cast<func::FuncOp>(builder.clone(*kernel));
  clone.setSymNameAttr(
      builder.getStringAttr(kernel.getSymName() + Twine(suffix)));
  return clone;
}

/// The kernel group `kernel` already belongs to (split output read back in,
/// or a group named by hand), else its own name.
StringRef groupOf(func::FuncOp kernel) {
  if (auto group = kernel->getAttrOfType<StringAttr>(attr::kKernelGroup))
    return group.getValue();
  return kernel.getSymName();
}

void stamp(func::FuncOp kernel, StringRef core, StringRef group) {
  Builder builder(kernel->getContext());
  kernel->setAttr(attr::kCore, builder.getStringAttr(core));
  kernel->setAttr(attr::kKernelGroup, builder.getStringAttr(group));
}

struct SplitMixKernelPass
    : public velkir::impl::SplitMixKernelPassBase<SplitMixKernelPass> {
  LogicalResult initialize(MLIRContext *context) override {
    cleanupPatterns = buildCleanupPatterns(context);
    return success();
  }
  void runOnOperation() override;

private:
  /// The canonicalization patterns of the clean-up after pruning, collected
  /// once rather than for every kernel.
  FrozenRewritePatternSet cleanupPatterns;
};
} // namespace

void mlir::velkir::checkSsbufAllocations(memref::AllocOp alloc,
                                         const TargetDescription &target,
                                         uint32_t capacity, bool mixed,
                                         bool &ok) {
  if (!orvenum::hasMemRefSpace(alloc.getType(),
                               orvenum::memref_space::kSSBuf))
    return;
  if (!target.ssbufSupported) {
    alloc.emitOpError("SSBUF is not supported on target ") << target.name;
    ok = false;
    return;
  }
  std::optional<int64_t> offset = readIntAttr(alloc, attr::kByteOffset);
  std::optional<int64_t> size = readIntAttr(alloc, attr::kStorageSizeBytes);
  if (!offset || !size) {
    alloc.emitOpError(
        "SSBUF requires an explicit byte address and static byte size");
    ok = false;
    return;
  }
  int64_t cap = capacity;
  if (*offset >= 0 && *offset % kSsbufAlignment == 0 && *size > 0 &&
      *size <= cap && *offset <= cap - *size)
    return;
  // The end is computed in 128 bits so that no offset/size pair overflows.
  __int128 end = static_cast<__int128>(*offset) + *size;
  std::string endText;
  {
    bool negative = end < 0;
    unsigned __int128 magnitude = negative
                                      ? -static_cast<unsigned __int128>(end)
                                      : static_cast<unsigned __int128>(end);
    do {
      endText.insert(endText.begin(), char('0' + int(magnitude % 10)));
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
      endText.insert(endText.begin(), '-');
  }
  alloc.emitOpError("SSBUF allocation [")
      << *offset << ", " << endText
      << ") exceeds or violates the 32-byte base alignment of the " << capacity
      << "-byte " << (mixed ? "MIX" : "pure-core") << " address space";
  ok = false;
}

void SplitMixKernelPass::runOnOperation() {
  ModuleOp module = getOperation();
  const TargetDescription &target = getDefaultTarget();
  // The names of the module's symbols, for the check that a split kernel's
  // halves take free names (one lookup per mixed kernel, not a scan).
  llvm::DenseSet<StringRef> symbolNames;
  // The kernel groups functions already name, with their members, for the
  // check that a split kernel's group holds nothing but its halves.
  llvm::DenseMap<StringRef, SmallVector<func::FuncOp, 1>> groupMembers;
  for (Operation &op : module.getBody()->getOperations()) {
    if (auto name = op.getAttrOfType<StringAttr>(
            SymbolTable::getSymbolAttrName()))
      symbolNames.insert(name.getValue());
    if (auto function = dyn_cast<func::FuncOp>(op))
      if (auto group = function->getAttrOfType<StringAttr>(attr::kKernelGroup))
        groupMembers[group.getValue()].push_back(function);
  }

  SmallVector<func::FuncOp, 4> mixedKernels, aicKernels, aivKernels;
  llvm::DenseSet<Operation *> undetermined;

  // Phase 1: classify every device kernel and check its SSBUF buffers before
  // anything changes.
  for (auto kernel : module.getOps<func::FuncOp>()) {
    if (!kernel->hasAttr(attr::kDevice))
      continue;
    bool hasCube = false, hasVector = false, hasCrossCopy = false;
    kernel->walk<WalkOrder::PostOrder>([&](Operation *op) {
      if (isClassificationExempt(op))
        return;
      OpCoreClass cls = classifyOpCore(op);
      hasCube |= cls == OpCoreClass::Aic;
      hasVector |= cls == OpCoreClass::Aiv;
      hasCrossCopy |= isCrossCoreCopy(op);
    });
    bool mixed = (hasCube && hasVector) || hasCrossCopy;
    uint32_t capacity =
        mixed ? target.ssbufMixKernelBytes : target.ssbufPureCoreBytes;
    bool ok = true;
    kernel->walk<WalkOrder::PostOrder>([&](memref::AllocOp alloc) {
      checkSsbufAllocations(alloc, target, capacity, mixed, ok);
    });
    if (!ok)
      return signalPassFailure();
    if (mixed) {
      // Both halves' names must be free, or the module would hold two
      // symbols of one name.
      for (StringRef suffix : {"_aic", "_aiv"}) {
        std::string taken = (kernel.getSymName() + suffix).str();
        if (symbolNames.contains(taken)) {
          kernel.emitError("split-mix-kernel: cannot split '")
              << kernel.getSymName() << "': the symbol '" << taken
              << "' already exists in the module";
          return signalPassFailure();
        }
      }
      // Launches name the kernel; once it is gone they find its halves by
      // the group of that name, so the group must be the kernel's name and
      // must hold nothing else.
      StringRef name = kernel.getSymName();
      if (groupOf(kernel) != name) {
        kernel.emitError("split-mix-kernel: cannot split '")
            << name << "': it is marked as a member of kernel group '"
            << groupOf(kernel)
            << "', and its halves must form the group named after it for "
               "launches of @"
            << name << " to find them; remove its " << attr::kKernelGroup
            << " attribute";
        return signalPassFailure();
      }
      func::FuncOp member;
      for (func::FuncOp function : groupMembers.lookup(name))
        if (function != kernel)
          member = function;
      if (member) {
        kernel.emitError("split-mix-kernel: cannot split '")
            << name << "': @" << member.getSymName()
            << " already belongs to kernel group '" << name
            << "', so launches of @" << name
            << " would start it beside the halves; give the group another "
               "name";
        return signalPassFailure();
      }
      mixedKernels.push_back(kernel);
    } else if (hasCube) {
      aicKernels.push_back(kernel);
    } else {
      aivKernels.push_back(kernel);
      if (!hasVector && !hasCrossCopy)
        undetermined.insert(kernel);
    }
  }

  // Phase 2: replace each mixed kernel by its two pruned halves.
  for (func::FuncOp kernel : mixedKernels) {
    std::string group = kernel.getSymName().str();
    func::FuncOp aic = cloneKernelWithSuffix(kernel, "_aic");
    func::FuncOp aiv = cloneKernelWithSuffix(kernel, "_aiv");
    if (failed(pruneForeignCoreOps(cleanupPatterns, aic, isAivCoreOp)) ||
        failed(pruneForeignCoreOps(cleanupPatterns, aiv, isAicCoreOp)))
      return signalPassFailure();
    stamp(aic, "aic", group);
    stamp(aiv, "aiv", group);
    kernel.erase();
  }

  // Phase 3: pure cube kernels lose stray vector-side operations.
  for (func::FuncOp kernel : aicKernels) {
    stamp(kernel, "aic", groupOf(kernel));
    bool hasVectorSide = false;
    kernel->walk([&](Operation *op) { hasVectorSide |= isAivSideOp(op); });
    if (!hasVectorSide)
      continue;
    eraseDeadForeignOps(kernel, isAivSideOp);
    runCleanup(cleanupPatterns, kernel);
  }

  // Phase 4: pure vector kernels lose stray cube-side operations.
  for (func::FuncOp kernel : aivKernels) {
    stamp(kernel, "aiv", groupOf(kernel));
    if (undetermined.contains(kernel)) {
      bool onlyCrossCore = true;
      bool hasHandshake = false;
      kernel->walk<WalkOrder::PostOrder>([&](Operation *op) {
        if (!isBlockHandshake(op))
          return;
        hasHandshake = true;
        if (!isAicSideOp(op))
          onlyCrossCore = false;
      });
      // Without a handshake there is nothing of either core to go by: the
      // kernel holds no work, which is worth a warning of its own.
      if (!hasHandshake) {
        kernel.emitWarning("split-mix-kernel: '")
            << kernel.getSymName()
            << "' holds no work for the cube or the vector core, so its core "
               "could not be determined; it is treated as pure-AIV";
        continue;
      }
      if (onlyCrossCore) {
        kernel.emitWarning("split-mix-kernel: '")
            << kernel.getSymName()
            << "' holds nothing but cross-core handshakes, so its core could "
               "not be determined and pruning them would empty it. They are "
               "left in place and the kernel is treated as pure-AIV. Give it "
               "the work it is meant to do, or use an all-cores (mode 0) "
               "barrier if it is meant to stand alone.";
        continue;
      }
    }
    eraseDeadForeignOps(kernel, isAicSideOp);
    runCleanup(cleanupPatterns, kernel);
    wrapVectorRunsInUnitLoops(kernel);
  }

  markAnalysesPreserved<TargetBufferSyncVerification>();
}

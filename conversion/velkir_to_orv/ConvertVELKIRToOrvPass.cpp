//===- ConvertVELKIRToOrvPass.cpp - the convert-velkir-to-orv pass --------===//
//
// The module pass that lowers velkir kernels, after synchronization and
// resource allocation, to the hardware dialects: the checks that the
// preparation passes ran, the last re-proof of the kernels'
// synchronization, the short-vector types, the module-wide pattern run, the
// per-kernel driver, the clean-up, the checks that nothing of velkir that
// must be lowered survived, and the capture of the target synchronization
// snapshot on the lowered module.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "conversion/velkir_to_orv/CarriedTensors.h"
#include "conversion/velkir_to_orv/Cleanups.h"
#include "conversion/velkir_to_orv/LowerKernel.h"
#include "conversion/velkir_to_orv/Patterns.h"
#include "conversion/velkir_to_orv/SurvivorChecks.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvsimt/OrvSimtTypes.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/kernel/MxMetadata.h"
#include "transforms/sync/proofs/SyncFingerprint.h"
#include "transforms/sync/verify/CoverageAnalysis.h"
#include "transforms/sync/verify/TargetSync.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/Rewrite/FrozenRewritePatternSet.h"
#include "mlir/Transforms/DialectConversion.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_CONVERTVELKIRTOORVPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The surviving vector compute and copy operations' message (the dash is
/// U+2014).
constexpr llvm::StringLiteral kVectorSurvivorMessage =
    "velkir vector compute/copy op survived convert-velkir-to-orv; it was "
    "not lowered \xE2\x80\x94 check pipeline ordering (decompose-mem-copy "
    "must run before form-vf-regions so ub_copy land inside velkir.vf and "
    "get expanded by lower-ub-copy)";

/// Converts the velkir SIMT short-vector type to the orvsimt one of the same
/// name and leaves every other type as it is.
class ShortVectorTypeConverter : public TypeConverter {
public:
  ShortVectorTypeConverter() {
    addConversion([](Type type) { return type; });
    addConversion([](velkir::SimtVectorType type) -> Type {
      return orvsimt::SimtVectorType::get(type.getContext(), type.getName());
    });
  }

  /// The converted type when the conversion yields exactly one type.
  Type convertOne(Type type) const {
    SmallVector<Type, 1> results;
    if (failed(convertType(type, results)) || results.size() != 1)
      return Type();
    return results.front();
  }
};

struct ConvertVELKIRToOrvPass
    : public velkir::impl::ConvertVELKIRToOrvPassBase<ConvertVELKIRToOrvPass> {
  using ConvertVELKIRToOrvPassBase::ConvertVELKIRToOrvPassBase;

  void runOnOperation() override;

private:
  LogicalResult checkExpanded(ModuleOp module);
  LogicalResult reproveSynchronization(ModuleOp module);
  LogicalResult checkReinterpretNormalized(ModuleOp module);
  LogicalResult checkChannels(ModuleOp module);
  LogicalResult convertShortVectors(ModuleOp module);
  LogicalResult prepareMatmulsAndCarriedTensors(ModuleOp module);
  LogicalResult applyCoreInfoPatterns(ModuleOp module);
  LogicalResult lowerKernels(ModuleOp module);
  LogicalResult checkSurvivors(ModuleOp module);
  LogicalResult captureSnapshot(ModuleOp module);
};

} // namespace

/// Walks the module post-order and reports every operation `report` flags;
/// failure when one was reported.
static LogicalResult reportEach(ModuleOp module,
                                llvm::function_ref<bool(Operation *)> report) {
  bool reported = false;
  module->walk([&](Operation *op) { reported |= report(op); });
  return failure(reported);
}

LogicalResult ConvertVELKIRToOrvPass::checkExpanded(ModuleOp module) {
  return reportEach(module, [](Operation *op) {
    if (!isa<ConvLoad3DOp>(op))
      return false;
    op->emitOpError("requires velkir-expand-buffer-accesses before "
                    "synchronization and target lowering");
    return true;
  });
}

LogicalResult ConvertVELKIRToOrvPass::reproveSynchronization(ModuleOp module) {
  bool anyFailed = false;
  module->walk([&](func::FuncOp function) {
    bool autoSync = function->hasAttr(attr::kBufferAutoSync);
    AnalysisManager analyses = getAnalysisManager().nest(function);
    if (autoSync && !isSyncSnapshotCurrent(function, analyses)) {
      function.emitError(kStaleSyncCoverageMessage);
      anyFailed = true;
      return;
    }
    if (!verifyUnchangedSyncCoverage(function, analyses)) {
      anyFailed = true;
      return;
    }
    if (autoSync) {
      function->removeAttr(attr::kBufferSyncSnapshot);
      function->setAttr(attr::kBufferSyncVerified,
                        UnitAttr::get(function.getContext()));
    }
  });
  // Nothing later in this pass reads a cached analysis, and the pass keeps
  // only the target snapshot it captures last: the fingerprints cached for
  // every function are dropped now rather than held through the lowering.
  getAnalysisManager().clear();
  return failure(anyFailed);
}

LogicalResult
ConvertVELKIRToOrvPass::checkReinterpretNormalized(ModuleOp module) {
  return reportEach(module, [](Operation *op) {
    if (!isa<ReinterpretViewOp>(op))
      return false;
    op->emitOpError("requires velkir-normalize-reinterpret before target "
                    "lowering");
    return true;
  });
}

static bool isChannelSurvivor(Operation *op) {
  if (isa<MakeChannelOp, ChannelProduceOp, ChannelConsumeOp>(op))
    return true;
  auto isChannel = [](Type type) { return isa<ChannelType>(type); };
  if (llvm::any_of(op->getOperandTypes(), isChannel) ||
      llvm::any_of(op->getResultTypes(), isChannel))
    return true;
  for (NamedAttribute named : op->getAttrDictionary())
    if (named.getName().strref().starts_with(attr::kChannelPrefix))
      return true;
  if (auto function = dyn_cast<func::FuncOp>(op)) {
    FunctionType type = function.getFunctionType();
    if (llvm::any_of(type.getInputs(), isChannel) ||
        llvm::any_of(type.getResults(), isChannel))
      return true;
  }
  return false;
}

LogicalResult ConvertVELKIRToOrvPass::checkChannels(ModuleOp module) {
  return reportEach(module, [](Operation *op) {
    if (!isChannelSurvivor(op))
      return false;
    op->emitError("Channel survived the velkir-normalize-channel-state "
                  "boundary; convert-velkir-to-orv accepts only Buffer/Tensor "
                  "backend IR");
    return true;
  });
}

LogicalResult ConvertVELKIRToOrvPass::convertShortVectors(ModuleOp module) {
  ShortVectorTypeConverter converter;
  bool conversionFailed = false;
  auto convertValue = [&](Value value, Operation *owner) {
    if (!isa<velkir::SimtVectorType>(value.getType()))
      return;
    if (Type converted = converter.convertOne(value.getType())) {
      value.setType(converted);
      return;
    }
    if (owner)
      owner->emitError("failed to lower VELKIR short-vector type");
    conversionFailed = true;
  };
  module->walk([&](Operation *op) {
    for (Value result : op->getResults())
      convertValue(result, op->getParentOp() ? op->getParentOp() : op);
    for (Region &region : op->getRegions())
      for (Block &block : region)
        for (BlockArgument argument : block.getArguments())
          convertValue(argument, op);
  });
  module->walk([&](func::FuncOp function) {
    FunctionType type = function.getFunctionType();
    SmallVector<Type> inputs, results;
    bool ok = true;
    for (Type input : type.getInputs()) {
      Type converted = converter.convertOne(input);
      ok &= static_cast<bool>(converted);
      inputs.push_back(converted);
    }
    for (Type result : type.getResults()) {
      Type converted = converter.convertOne(result);
      ok &= static_cast<bool>(converted);
      results.push_back(converted);
    }
    if (!ok) {
      function.emitError("failed to lower VELKIR short-vector signature");
      conversionFailed = true;
      return;
    }
    function.setFunctionType(
        FunctionType::get(function.getContext(), inputs, results));
  });
  if (conversionFailed)
    return failure();
  return reportEach(module, [](Operation *op) {
    auto isShortVector = [](Type type) {
      return isa<velkir::SimtVectorType>(type);
    };
    if (!llvm::any_of(op->getOperandTypes(), isShortVector) &&
        !llvm::any_of(op->getResultTypes(), isShortVector))
      return false;
    op->emitError("VELKIR short-vector type survived the VELKIR-to-Orv "
                  "boundary");
    return true;
  });
}

LogicalResult
ConvertVELKIRToOrvPass::prepareMatmulsAndCarriedTensors(ModuleOp module) {
  bool anyFailed = false;
  module->walk([&](func::FuncOp function) {
    if (failed(prepareMxMetadata(function)))
      anyFailed = true;
  });
  if (anyFailed)
    return failure();
  module->walk(
      [](MatMulOp matmul) { matmul->removeAttr(attr::kMxMetadataPrepared); });
  // The Tensors an automatically synchronized kernel carries through loops
  // and branches become their flat address values, so that the listener
  // can hold every access to the storage it proved.
  module->walk([&](func::FuncOp function) {
    if (function->hasAttr(attr::kBufferAutoSync) &&
        failed(lowerCarriedTensors(function)))
      anyFailed = true;
  });
  return failure(anyFailed);
}

LogicalResult ConvertVELKIRToOrvPass::applyCoreInfoPatterns(ModuleOp module) {
  RewritePatternSet patterns(&getContext());
  populateCoreInfoPatterns(patterns);
  FrozenRewritePatternSet frozen(std::move(patterns));
  GreedyRewriteConfig config;
  bool converged = true;
  // Functions are isolated from one another and the set rewrites nothing
  // but the operations inside them, so each function runs to its own
  // fixpoint: small work lists, and no sweep of a module-wide work list
  // for the functions that settled first. A module holding anything else
  // at its top level runs as one region.
  Block *body = module.getBody();
  bool onlyFunctions = llvm::all_of(
      body->getOperations(), [](Operation &op) { return isa<func::FuncOp>(op); });
  if (onlyFunctions) {
    for (auto function : body->getOps<func::FuncOp>())
      if (failed(applyPatternsAndFoldGreedily(function.getBody(), frozen,
                                              config)))
        converged = false;
  } else {
    for (Region &region : module->getRegions())
      if (failed(applyPatternsAndFoldGreedily(region, frozen, config)))
        converged = false;
  }
  if (converged)
    return success();
  module.emitError("core information patterns did not converge within ")
      << config.maxIterations << " sweeps";
  return failure();
}

LogicalResult ConvertVELKIRToOrvPass::lowerKernels(ModuleOp module) {
  bool passFailed = false;
  module->walk([&](func::FuncOp function) {
    lowerKernelToOrv(passFailed, &getContext(), function);
  });
  return failure(passFailed);
}

/// Removes unused structural operations, one link of a chain per sweep,
/// until a sweep finds nothing.
static void eraseDeadStructuralOps(ModuleOp module) {
  while (true) {
    SmallVector<Operation *, 16> dead;
    module->walk([&](Operation *op) {
      if (isa<MakeShapeOp, MakeStrideOp, MakeLayoutOp, MakePointerOp,
              MakeMemRefOp, MakeCopyEngineOp, MakeTileOp, MakeCoordOp,
              MakePartitionTilerOp, PermuteViewOp, ReshapeViewOp, DTypeViewOp,
              StorageCastOp, TileSliceOp, LocalSliceOp, PartitionSpanOp,
              PartitionValidOp, TensorSelectOp, IntSelectOp, MakeBufOp,
              BufferResourceOp, ExtractBufIdOp>(op) &&
          op->use_empty())
        dead.push_back(op);
    });
    if (dead.empty())
      return;
    for (Operation *op : llvm::reverse(dead))
      op->erase();
  }
}

/// Whether a typed view may survive: inside a host function that launches
/// kernels.
static bool isInLaunchingHostFunction(Operation *op) {
  auto function = op->getParentOfType<func::FuncOp>();
  return function && isLaunchingHostFunction(function);
}

LogicalResult ConvertVELKIRToOrvPass::checkSurvivors(ModuleOp module) {
  auto isSurvivor = [](Operation *op, SurvivorClass survivorClass) {
    return getSurvivorClass(op->getName()) == survivorClass;
  };
  if (failed(reportEach(module, [&](Operation *op) {
        if (!isSurvivor(op, SurvivorClass::Control))
          return false;
        op->emitError("VELKIR control op survived convert-velkir-to-orv; its "
                      "required layout or address metadata was not lowered");
        return true;
      })))
    return failure();
  if (failed(reportEach(module, [&](Operation *op) {
        if (!isSurvivor(op, SurvivorClass::TypedView) ||
            isInLaunchingHostFunction(op))
          return false;
        op->emitOpError("typed view survived convert-velkir-to-orv; no typed "
                        "address root was materialized for a consumer");
        return true;
      })))
    return failure();
  if (failed(reportEach(module, [&](Operation *op) {
        if (!isSurvivor(op, SurvivorClass::VectorCopy))
          return false;
        op->emitError(kVectorSurvivorMessage);
        return true;
      })))
    return failure();
  return reportEach(module, [&](Operation *op) {
    // What a surviving VF holds is reported through the VF.
    if (!isSurvivor(op, SurvivorClass::Data) || op->getParentOfType<VfOp>())
      return false;
    op->emitError("VELKIR data op survived convert-velkir-to-orv; it must be "
                  "lowered before OrvaneC translation");
    return true;
  });
}

LogicalResult ConvertVELKIRToOrvPass::captureSnapshot(ModuleOp module) {
  auto &snapshot = getAnalysis<TargetBufferSyncVerification>();
  if (!captureTargetBufferSync(snapshot, module))
    return failure();
  markAnalysesPreserved<TargetBufferSyncVerification>();
  return success();
}

void ConvertVELKIRToOrvPass::runOnOperation() {
  ModuleOp module = getOperation();
  if (failed(checkExpanded(module)) || failed(reproveSynchronization(module)) ||
      failed(checkReinterpretNormalized(module)))
    return signalPassFailure();
  rewriteDtypeChangingPointerPairs(module);
  if (failed(checkChannels(module)) || failed(convertShortVectors(module)) ||
      failed(prepareMatmulsAndCarriedTensors(module)) ||
      failed(applyCoreInfoPatterns(module)))
    return signalPassFailure();
  module->walk([](func::FuncOp function) {
    if (forwardExtractedBufferIds(function))
      foldIdenticalArmTensorSelects(function);
  });
  if (failed(lowerKernels(module)))
    return signalPassFailure();
  module->walk([](AssumePositiveOp assume) {
    assume->getResult(0).replaceAllUsesWith(assume->getOperand(0));
    assume->erase();
  });
  if (failed(closeVfRegions(module)))
    return signalPassFailure();
  eraseDeadStructuralOps(module);
  if (failed(checkSurvivors(module)) || failed(captureSnapshot(module)))
    return signalPassFailure();
}

//===- ScalarControlPatterns.cpp - the scalar and control pattern set -----===//
//
// Fills the scalar and control set of a kernel, in its fixed order: selects,
// branches and layout leaves (ControlSelectPatterns.cpp), element accesses,
// waits and pointers (ScalarAccessPatterns.cpp), device accesses and
// atomics through lowered pointers, the cache line of one element, the
// channel set-up and the non-blocking channel accesses. The patterns that
// hold the kernel's state are added as objects (without a debug name), the
// stateless ones by class.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/scalar/ScalarControlPatterns.h"
#include "conversion/velkir_to_orv/Patterns.h"

using namespace mlir;
using namespace mlir::velkir;
using namespace mlir::velkir::detail;

/// Adds the patterns `PatternTs`, in order, each holding `state`.
template <typename... PatternTs>
static void addStateful(RewritePatternSet &patterns,
                        KernelLoweringState &state) {
  (patterns.add(std::make_unique<PatternTs>(patterns.getContext(), &state)),
   ...);
}

void mlir::velkir::populateScalarControlPatterns(RewritePatternSet &patterns,
                                                 KernelLoweringState &state) {
  MLIRContext *context = patterns.getContext();
  addStateful<LowerTensorSelect>(patterns, state);
  patterns.add<LowerIntSelect, FoldGeneratedSyncIf, SelectPureIntegerIf>(
      context);
  addStateful<LowerExtractDim, LowerPartitionSpan, LowerPartitionValid,
              LowerMemRefLoad, LowerMemRefStore, LowerVecSsbufLoad,
              LowerCubeSsbufLoad, LowerVecSsbufStore, LowerCubeSsbufStore,
              LowerCubeBusyWait, LowerVecBusyWait, LowerTryWait,
              LowerScalarPtr>(patterns, state);
  patterns
      .add<LowerScalarLoadDev, LowerScalarStoreDev,
           LowerScalarAtomicBinary<ScalarAtomicAddOp, orvscalar::AtomicAddOp>,
           LowerScalarAtomicBinary<ScalarAtomicSubOp, orvscalar::AtomicSubOp>,
           LowerScalarAtomicBinary<ScalarAtomicExchOp, orvscalar::AtomicExchOp>,
           LowerScalarAtomicBinary<ScalarAtomicMaxOp, orvscalar::AtomicMaxOp>,
           LowerScalarAtomicBinary<ScalarAtomicMinOp, orvscalar::AtomicMinOp>,
           LowerScalarAtomicBinary<ScalarAtomicAndOp, orvscalar::AtomicAndOp>,
           LowerScalarAtomicBinary<ScalarAtomicOrOp, orvscalar::AtomicOrOp>,
           LowerScalarAtomicBinary<ScalarAtomicXorOp, orvscalar::AtomicXorOp>,
           LowerScalarAtomicBinary<ScalarAtomicIncOp, orvscalar::AtomicIncOp>,
           LowerScalarAtomicBinary<ScalarAtomicDecOp, orvscalar::AtomicDecOp>,
           LowerScalarAtomicCas>(context);
  addStateful<LowerDcciSingle, LowerXcommInit, LowerWriteNbi>(patterns, state);
  populateNbiXcommPatterns(patterns, context);
}

//===- ScalarNormalization.cpp - canonical scalar arithmetic -------------===//
//
// Three steps over a kernel copy: single-iteration loops are promoted, pure
// `arith` operations are merged block by block (a block does not see the
// operations of the blocks around it), and the canonicalization patterns
// run on exactly the `arith` operations and pure `scf.if` operations.
//
// MLIR 19's greedy driver for a list of operations ignores its iteration
// limit, so a pattern set that keeps rewriting would never stop; the driver
// is bounded by a number of rewrites proportional to the copy's size
// instead, and running out of them is reported as non-convergence.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/verify/ScalarNormalization.h"

#include "transforms/sync/verify/TargetEvents.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/OperationSupport.h"
#include "mlir/IR/PatternMatch.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace mlir::velkir;

FrozenRewritePatternSet
mlir::velkir::buildNormalizationPatterns(MLIRContext *context) {
  RewritePatternSet patterns(context);
  for (RegisteredOperationName name : context->getRegisteredOperations())
    if (name.getDialectNamespace() == "arith" ||
        name.getStringRef() == "scf.if")
      name.getCanonicalizationPatterns(patterns, context);
  return FrozenRewritePatternSet(std::move(patterns));
}

/// Inlines every `scf.for` of one iteration, outer loops first.
static void promoteSingleIterationLoops(func::FuncOp function,
                                        RewriterBase &rewriter) {
  SmallVector<scf::ForOp> loops;
  function->walk<WalkOrder::PreOrder>(
      [&](scf::ForOp loop) { loops.push_back(loop); });
  // Promotion moves a body's operations rather than copying them, so the
  // inner loops collected here stay valid.
  for (scf::ForOp loop : loops) {
    std::optional<int64_t> trips = getConstantTripCount(loop);
    if (!trips || *trips != 1)
      continue;
    rewriter.setInsertionPoint(loop);
    (void)loop.promoteIfSingleIteration(rewriter);
  }
}

/// Whether `op` belongs to the `arith` dialect (unregistered operations
/// named as if they did count too: they are never memory-effect free).
static bool isArithOperation(Operation *op) {
  return op->getName().getDialectNamespace() ==
         arith::ArithDialect::getDialectNamespace();
}

static void mergeEqualArithInRegion(Region &region, RewriterBase &rewriter);

/// Merges the equal pure `arith` operations of `block`, after those of the
/// regions nested in it; each block has its own table.
static void mergeEqualArithInBlock(Block &block, RewriterBase &rewriter) {
  llvm::DenseMap<llvm::hash_code, SmallVector<Operation *, 1>> table;
  for (Operation &op : llvm::make_early_inc_range(block)) {
    for (Region &nested : op.getRegions())
      mergeEqualArithInRegion(nested, rewriter);
    if (!isArithOperation(&op) || op.getNumRegions() != 0 ||
        !isMemoryEffectFree(&op))
      continue;
    llvm::hash_code hash = OperationEquivalence::computeHash(
        &op, OperationEquivalence::directHashValue,
        OperationEquivalence::ignoreHashValue,
        OperationEquivalence::IgnoreLocations);
    SmallVector<Operation *, 1> &candidates = table[hash];
    Operation *earlier = nullptr;
    for (Operation *candidate : candidates)
      if (OperationEquivalence::isEquivalentTo(
              candidate, &op, OperationEquivalence::exactValueMatch,
              /*markEquivalent=*/nullptr,
              OperationEquivalence::IgnoreLocations)) {
        earlier = candidate;
        break;
      }
    if (!earlier) {
      candidates.push_back(&op);
      continue;
    }
    rewriter.replaceAllUsesWith(op.getResults(), earlier->getResults());
    rewriter.eraseOp(&op);
  }
}

static void mergeEqualArithInRegion(Region &region, RewriterBase &rewriter) {
  for (Block &block : region)
    mergeEqualArithInBlock(block, rewriter);
}

LogicalResult mlir::velkir::normalizeScalarExpressions(
    func::FuncOp function, const FrozenRewritePatternSet &patterns) {
  IRRewriter rewriter(function.getContext());
  promoteSingleIterationLoops(function, rewriter);
  mergeEqualArithInRegion(function.getBody(), rewriter);

  SmallVector<Operation *> ops;
  int64_t numOperations = 0;
  function->walk<WalkOrder::PostOrder>([&](Operation *op) {
    ++numOperations;
    if ((isArithOperation(op) || isa<scf::IfOp>(op)) && isMemoryEffectFree(op))
      ops.push_back(op);
  });

  GreedyRewriteConfig config;
  config.useTopDownTraversal = false;
  config.enableRegionSimplification = GreedySimplifyRegionLevel::Aggressive;
  config.maxIterations = 10;
  config.maxNumRewrites = 8 * numOperations + 64;
  config.scope = nullptr;
  config.strictMode = GreedyRewriteStrictness::ExistingAndNewOps;
  config.listener = nullptr;
  return applyOpPatternsAndFold(ops, patterns, config);
}

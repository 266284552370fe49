//===- CoreClassification.h - the core of every operation -------*- C++ -*-===//
//
// A lowered device kernel mixes cube-core (AIC) work, vector-core (AIV) work
// and work without a core of its own. The helpers here decide the core of one
// operation and strip the operations of the other core from a function that
// will run on one core only, keeping everything the remaining operations
// need.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_CORECLASSIFICATION_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_CORECLASSIFICATION_H

#include "transforms/kernel/TargetDescription.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/IR/Operation.h"
#include "mlir/Pass/Pass.h"
#include "mlir/Rewrite/FrozenRewritePatternSet.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/STLFunctionalExtras.h"

namespace mlir {
namespace velkir {

/// The core an operation belongs to.
enum class OpCoreClass : uint8_t {
  Aic = 0,     ///< cube core
  Aiv = 1,     ///< vector core
  Shared = 2,  ///< needed on both cores
  Neutral = 3, ///< no core affinity
};

using OpPredicate = llvm::function_ref<bool(Operation *)>;

/// The core class of `op`.
OpCoreClass classifyOpCore(Operation *op);
bool isAicCoreOp(Operation *op);
bool isAivCoreOp(Operation *op);
/// The class is Aic, or `op` is a cross-core block handshake (mode 2).
bool isAicSideOp(Operation *op);
/// The class is Aiv, or `op` is a cross-core block handshake (mode 2).
bool isAivSideOp(Operation *op);
/// An `orvvec` operation that computes on vector registers or UB (not a
/// copy, buffer, synchronization or VF structure operation).
bool isVectorComputeOp(Operation *op);
/// An `orvvec`/`orvcube` cross-core or all-cores block handshake.
bool isBlockHandshake(Operation *op);
/// Whether `op` has an `orvvec.vf` or `orvsimt.vf` ancestor.
bool isInsideVfBody(Operation *op);

/// Erases, until nothing more can go, every operation outside VF bodies
/// that satisfies `pred` and whose results are all unused.
void eraseDeadForeignOps(Operation *root, OpPredicate pred);
/// Makes every `scf.for` of `root` pass its initial value through where its
/// body yields the result of an operation satisfying `pred`.
void forwardForeignLoopCarriedValues(Operation *root, OpPredicate pred);
/// Erases the `memref.alloc` buffers of `func` that are only written.
void removeWriteOnlyBuffers(func::FuncOp func);
/// Moves each maximal run of vector compute operations of a block into a
/// one-trip `scf.for`.
void wrapVectorRunsInUnitLoops(func::FuncOp func);
/// The canonicalization patterns of every loaded dialect and registered
/// operation of `context`, as the `canonicalize` pass collects them, except
/// that `memref.alloc` patterns skip allocations marked
/// `velkir.keep_writer_only` (so such a buffer and its stores survive). Built
/// once per pass run: collecting them walks every operation the context
/// knows.
FrozenRewritePatternSet buildCleanupPatterns(MLIRContext *context);
/// Canonicalizes `func` with `patterns` (from `buildCleanupPatterns`, with
/// the `canonicalize` pass's defaults), then eliminates its common
/// subexpressions, as `canonicalize` followed by `cse` would.
void runCleanup(const FrozenRewritePatternSet &patterns, func::FuncOp func);
/// Strips the operations satisfying `foreign` from the clone `clone` of a
/// mixed kernel; fails with a diagnostic on an operation that cannot go.
LogicalResult pruneForeignCoreOps(const FrozenRewritePatternSet &patterns,
                                  func::FuncOp clone, OpPredicate foreign);

/// Checks one allocation of a kernel against the SSBUF capacity `capacity`
/// of `target`; an SSBUF allocation that is not placed inside it gets an
/// error and clears `ok`. Other allocations pass.
void checkSsbufAllocations(memref::AllocOp alloc,
                           const TargetDescription &target, uint32_t capacity,
                           bool mixed, bool &ok);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_CORECLASSIFICATION_H

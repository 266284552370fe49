//===- InitializationCheck.h - uninitialized local Tensor reads -*- C++ -*-===//
//
// Automatic Buffer synchronization refuses a kernel that reads a local
// Tensor from storage nothing can have written before the read. The check
// is a forward analysis of the resources that may have been written, over
// the structured control flow of the function: a read is reported only
// when no write to any resource it may select can precede it on any path.
// Branches whose condition is known are pruned, loops that provably run
// zero times are skipped, and the first iteration of every loop is walked
// on its own (its induction variable equal to the lower bound), so that a
// read only a later iteration's write would satisfy is still reported. The
// first iteration is told apart from the others only where that can decide
// something (a branch, a loop bound: `IterationFactRelevance`); elsewhere
// the walk of a later iteration reports nothing the first one did not.
// A write through a root that may share bytes with the read root (placed
// over overlapping on-chip bytes) counts as a write of the read root.
//
// The branch and loop-bound reasoning is conservative: an unknown condition
// walks both branches, and a loop is skipped only on proof. Conditions are
// decided under the enclosing branch facts; integer values are compared
// through a linear normal form (a constant plus coefficient times atom
// terms, modulo 2^width), and a value whose form is a constant on the walked
// path, or an `arith` operation of such values (a remainder, a division, a
// bitwise operation, a shift, a cast), decides the comparisons and the
// `andi`/`ori`/`xori` built on it. In a loop's first iteration that decides
// a parity of the induction variable: a read on odd iterations of what even
// iterations write is not reported.
//
// Diagnostics, plain errors:
//   at the reading operation, "provably uninitialized local Tensor read:
//   slot selection does not initialize storage or wait for a future
//   write" where the read may select among several resources, else
//   "provably uninitialized local Tensor read: nothing writes this buffer
//   before this read", with the note "resource with no preceding
//   initializing write: <resource>" at the resource;
//   on the function, "uninitialized local Tensor read check exceeded its
//   walk budget" when nested loops would need more block walks than the
//   function can afford (64 per block plus 4096): a loop nest costs one
//   reporting walk of each body, doubled by every enclosing loop whose
//   first iteration decides a branch or a bound inside it.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_INITIALIZATIONCHECK_H
#define TOLVERNDSL_TRANSFORMS_SYNC_INITIALIZATIONCHECK_H

#include "transforms/sync/proofs/BufferAccess.h"
#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/IterationFactRelevance.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/APInt.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mlir {
namespace velkir {

inline constexpr llvm::StringLiteral kUninitializedReadMessage =
    "provably uninitialized local Tensor read: slot selection does not "
    "initialize storage or wait for a future write";
inline constexpr llvm::StringLiteral kUninitializedBufferReadMessage =
    "provably uninitialized local Tensor read: nothing writes this buffer "
    "before this read";
inline constexpr llvm::StringLiteral kUninitializedResourceNote =
    "resource with no preceding initializing write: ";
inline constexpr llvm::StringLiteral kInitializationBudgetMessage =
    "uninitialized local Tensor read check exceeded its walk budget";
/// The note on the region whose walk ran out, naming the shape that
/// multiplies the walks: the number of loops around it whose first
/// iteration may decide a branch or a bound, each of which doubles the
/// walks of its body.
inline constexpr llvm::StringLiteral kInitializationBudgetShapeNote =
    "the walk ran out in this region; loops around it whose first iteration "
    "may decide a branch or a bound, each doubling the walks of its body: ";

//===----------------------------------------------------------------------===//
// Branch and loop-bound reasoning
//===----------------------------------------------------------------------===//

/// The loops whose first iteration is being walked: an entry of value 0
/// marks such an `scf.for` or `scf.while`; an absent loop (or another
/// value) stands for an arbitrary iteration.
using FirstIterationLoops = IterationFacts;

/// The two engines of the reasoning: `equalityEngine` proves identities
/// and decides conditions under facts, `loopEngine` resolves values under
/// first-iteration loops and counts trips.
struct InitializationEngines {
  IntegerEqualityEngine &equalityEngine;
  IntegerEqualityEngine &loopEngine;
};

/// What an i1 value is known to be: a constant truth when `known`, else
/// `root` negated when `negated` is set. A known value has no root.
struct ConditionValue {
  Value root;
  bool negated = false;
  bool known = false;
  bool value = false;
};

/// `coefficient` times `atom`.
struct LinearTerm {
  Value atom;
  llvm::APInt coefficient;
};

/// `constant` plus the sum of the terms, modulo 2^width (64 for `index`,
/// else the integer width).
struct LinearForm {
  llvm::APInt constant;
  llvm::SmallVector<LinearTerm, 2> terms;
};

/// What conditions reduce to under one set of first-iteration loops, kept
/// across the branches of a walk: a branch under d facts reduces each of
/// them, and a chain of d nested branches would reduce the same facts again
/// at every level. The reduction reads neither the facts nor anything the
/// walk changes.
using ConditionValues = llvm::DenseMap<Value, ConditionValue>;

/// The truth of the i1 `condition` under the enclosing branch facts and the
/// first-iteration loops; none when unknown. `reduced`, when given, holds
/// the reductions of conditions under `loops` made before and receives the
/// new ones.
std::optional<bool> evaluateBranchCondition(InitializationEngines engines,
                                            Value condition,
                                            llvm::ArrayRef<ControlFact> facts,
                                            const FirstIterationLoops &loops,
                                            ConditionValues *reduced = nullptr);

/// What the i1 `value` reduces to. Callers pass depth 0; beyond 64 the
/// value stands for itself.
ConditionValue evaluateCondition(InitializationEngines engines, Value value,
                                 const FirstIterationLoops &loops,
                                 unsigned depth);

/// The value that stands for `value` in the walk: VF region arguments are
/// their VF operands; the induction variable and iteration arguments of an
/// `scf.for` in its first iteration are its lower bound and initial values.
Value substituteFirstIteration(Value value, const FirstIterationLoops &loops);

/// The linear form of the integer `value`. Callers pass depth 0; beyond 64
/// the value is an atom.
LinearForm buildLinearForm(InitializationEngines engines, Value value,
                           const FirstIterationLoops &loops, unsigned depth);

/// Whether `a` and `b` have the same type and equal linear forms.
bool proveLinearEqual(InitializationEngines engines, Value a, Value b,
                      const FirstIterationLoops &loops);

//===----------------------------------------------------------------------===//
// The check
//===----------------------------------------------------------------------===//

/// The resources that may have been written on some path to a point.
using WrittenResources = llvm::DenseSet<Value>;

/// The state of one run of the check.
struct InitializationCheckContext {
  explicit InitializationCheckContext(Operation *function);

  /// Per operation, its accesses in the refined list, in list order.
  llvm::DenseMap<Operation *, llvm::SmallVector<const BufferAccess *, 6>>
      accessesOfOp;
  IntegerEqualityEngine equalityEngine;
  IntegerEqualityEngine loopEngine;
  /// Reads that are never reported: a `velkir.matmul` reading its `dst`.
  std::function<bool(const BufferAccess &)> isExemptRead;
  /// Adds notes of its own to the report of a read, when set.
  std::function<void(InFlightDiagnostic &, const BufferAccess &)>
      annotateReport;
  llvm::DenseSet<Operation *> reportedOps;
  /// Cleared by every report; the result of the check.
  bool ok = true;

  /// The function checked; the budget error goes there.
  Operation *function;
  /// Block walks made and allowed.
  uint64_t walks = 0;
  uint64_t walkBudget = 0;
  bool budgetExceeded = false;
  /// A walk that reports nothing adds to its input a set that depends only
  /// on the block and the first-iteration loops: that set, per key.
  std::map<std::pair<Block *, std::vector<std::pair<uintptr_t, int64_t>>>,
           WrittenResources>
      mayWriteMemo;
  /// Per resource that may share bytes with others, those that may share
  /// bytes with it directly (itself included), not merely through a chain
  /// of its group: a write through one may initialize the bytes the others
  /// read.
  llvm::DenseMap<Value, llvm::SmallVector<Value, 2>> sharingBytes;
  /// Which loops' first-iteration facts the reasoning may read.
  IterationFactRelevance factRelevance;
  /// The writes of the accesses nested in a region operation the walk does
  /// not enter.
  llvm::DenseMap<Operation *, llvm::SmallVector<Value, 4>> nestedWrites;
  /// The conditions reduced so far, per first-iteration loops (sorted).
  std::map<std::vector<std::pair<uintptr_t, int64_t>>, ConditionValues>
      reducedConditions;

  InitializationEngines engines() {
    return InitializationEngines{equalityEngine, loopEngine};
  }

  /// Indexes `accesses` (which must outlive the context) by operation and
  /// maps the roots among them that may share bytes.
  void indexAccesses(llvm::ArrayRef<BufferAccess> accesses);
};

/// Checks `function` (with a body) given its access list; true when no
/// read was reported.
bool runInitializationCheck(Operation *function,
                            llvm::ArrayRef<BufferAccess> accesses);

/// The check once more per vector sub-block for the UB Tensors a cube store
/// writes for one sub-block alone (`dst_subblock`): a read that may run on
/// a sub-block whose UB nothing wrote is reported with the same error and
/// note, and a note at that store. `accesses` is the refined access list of
/// the check.
bool checkInitializationBySubblock(Operation *function,
                                   llvm::ArrayRef<BufferAccess> accesses);

/// Walks the operations of `block` in order from `written`, checking reads
/// when `report` is set, and returns the resources written after it.
WrittenResources checkUninitializedReads(InitializationCheckContext &context,
                                         Block &block,
                                         WrittenResources written,
                                         const ControlFacts &facts,
                                         const FirstIterationLoops &loops,
                                         bool report);

/// Whether some access of `opAccesses` with the tensor of `access` has its
/// resource in `written`.
bool hasInitializedSelection(llvm::ArrayRef<const BufferAccess *> opAccesses,
                             const BufferAccess &access,
                             const WrittenResources &written);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_INITIALIZATIONCHECK_H

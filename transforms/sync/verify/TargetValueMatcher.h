//===- TargetValueMatcher.h - values of two kernel copies ------*- C++ -*-===//
//
// The target synchronization verification compares two separate copies of
// a kernel: the reference copy the snapshot took right after hardware
// lowering, and a normalized copy of the current function. Their values
// are different objects, so whether two values stand for the same resource,
// counter or loop bound is decided structurally: `TargetValueMatcher`
// answers whether a reference value and an actual value have the same type
// and are built the same way from equivalent operands. Integer constants
// are compared by value (whatever their types), loops are paired one to
// one, VF region arguments and loops of one iteration are seen through, and
// in value mode i1 conditions are compared as boolean functions
// (PathConditionDiagram.h).
//
// Loop-carried values are compared co-inductively: a pair met again while
// its own comparison is still running counts as equal. An "equal" that
// rests on such an assumption is provisional until the assumed pair
// finishes; when that pair turns out unequal, every answer recorded since
// it started is taken back (unequal answers excepted: assuming more pairs
// equal never makes an unequal pair equal). Settled answers (unequal, or
// equal with no assumption pending) are kept for the matcher's whole life,
// so each (reference, actual, mode) triple is computed once per function
// check.
//
// All work is charged to the caller's `TargetComparisonBudget`, and value
// comparisons nest at most `kMaxNestedComparisons` deep. Past either bound
// every answer is "unequal"; the caller checks the budget and refuses.
//
// A matcher serves one function check: it is created empty, and its loop
// pairing (a loop of one copy is paired with at most one loop of the
// other) holds for every comparison of that check.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_TARGETVALUEMATCHER_H
#define TOLVERNDSL_TRANSFORMS_SYNC_TARGETVALUEMATCHER_H

#include "transforms/sync/verify/TargetComparisonBudget.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

namespace mlir {
namespace velkir {

/// How two values are compared.
enum class TargetMatchMode : unsigned {
  /// Region arguments are looked through, views are not, and i1 values are
  /// compared as boolean functions.
  Value = 0,
  /// Region arguments and views are looked through, and i1 values are
  /// compared structurally. Used for the resources of accesses.
  Resource = 1,
};

/// A value that chooses between two others: `arith.select`, or a result of
/// `scf.if` with the operands its two regions yield.
struct SelectDecomposition {
  Value condition;
  Value trueValue;
  Value falseValue;
};

/// The decomposition of `value` when it is an `arith.select` result or a
/// result of an `scf.if` with both regions; none otherwise.
std::optional<SelectDecomposition> decomposeSelect(Value value);

/// The complete attribute dictionary of `op` (inherent attributes
/// included) without the Buffer synchronization attributes (names starting
/// with "velkir.buffer."). Uniqued: two results are compared by identity.
DictionaryAttr filterTargetAttributes(Operation *op);

/// Whether `filterTargetAttributes` gives `first` and `second` the same
/// dictionary; answered without building either.
bool haveSameTargetAttributes(Operation *first, Operation *second);

class TargetValueMatcher {
public:
  /// What the memo knows of a (reference, actual, mode) triple.
  enum class MatchState : uint8_t { InProgress, Equal, Unequal };

  /// An empty matcher charging its work to `budget`, which must outlive it.
  explicit TargetValueMatcher(TargetComparisonBudget &budget)
      : budget(budget) {}
  TargetValueMatcher(const TargetValueMatcher &) = delete;
  TargetValueMatcher &operator=(const TargetValueMatcher &) = delete;

  /// Whether reference value `reference` and actual value `actual` are
  /// equivalent in `mode`. The reference value always comes first.
  bool areEquivalent(Value reference, Value actual, TargetMatchMode mode);

  /// The structural step: both operation results (same operation, same
  /// result number, equivalent operands, identical attributes and markers;
  /// loops and selects by their own rules) or both block arguments (of the
  /// entry blocks of the two functions, or of paired loops).
  bool compareDefinitions(Value reference, Value actual, TargetMatchMode mode);

  /// One look-through step of `value`: a VF region argument gives the VF
  /// operand, an argument of a loop of one iteration its lower bound or
  /// initial value, a loop argument or result no iteration changes its
  /// initial value, a branch result both arms yield alike that value, and
  /// in resource mode a view or cast its source. Null when nothing is
  /// looked through.
  Value lookThrough(Value value, TargetMatchMode mode) const;

  /// Pairs two loops (refusing when either is paired with another loop; a
  /// pairing stays even when the comparison fails) and compares their
  /// bounds and steps in value mode.
  bool matchForLoops(scf::ForOp reference, scf::ForOp actual);
  /// Pairs two loops like `matchForLoops` and compares the conditions of
  /// their `scf.condition` operations in value mode.
  bool matchWhileLoops(scf::WhileOp reference, scf::WhileOp actual);

  /// Whether `other` is the `arith.extui` of an i1 value equivalent to the
  /// condition of `select`, which chooses between the constants 1 and 0 of
  /// `other`'s type. `selectIsReference` says which side `select` is from.
  bool matchZeroExtendedCondition(const SelectDecomposition &select,
                                  Value other, bool selectIsReference);

  /// `compareDefinitions` in value mode, leaving no loop pairing and no
  /// memo entry behind when the answer is unequal: the atom comparator of
  /// the matcher's own path-condition diagrams.
  bool tryCompareDefinitions(Value reference, Value actual);

  /// `areEquivalent` in value mode: the atom comparator for the
  /// path-condition diagrams of control paths.
  bool compareConditionAtoms(Value reference, Value actual) {
    return areEquivalent(reference, actual, TargetMatchMode::Value);
  }

  /// `compareConditionAtoms`, leaving no loop pairing and no memo entry
  /// behind when the answer is unequal.
  bool tryCompareConditionAtoms(Value reference, Value actual);

  /// What the memo holds for the triple, if anything.
  std::optional<MatchState> lookupAnswer(Value reference, Value actual,
                                         TargetMatchMode mode) const;
  /// The loop paired with `loop` (of either side), or null.
  Operation *getPairedLoop(Operation *loop) const;

  TargetComparisonBudget &getBudget() { return budget; }

private:
  using Key = std::tuple<Value, Value, unsigned>;

  struct MemoEntry {
    MatchState state = MatchState::InProgress;
    /// The answer rests on a pair still in progress.
    bool provisional = false;
    /// In progress: the pair's frame. Provisional: the outermost frame the
    /// answer rested on when it was recorded.
    unsigned frame = 0;
    /// Provisional or in progress: where the pair's frame starts in the
    /// provisional log.
    unsigned logPosition = 0;
  };

  /// A pair whose comparison is running.
  struct Frame {
    Key key;
    /// Start of the entries recorded during this pair's comparison.
    unsigned logStart;
    /// The outermost running frame the comparison has relied on so far.
    unsigned dependsOn;
  };

  /// Rollback points of `tryCompareDefinitions`.
  struct Savepoint {
    size_t memoJournal;
    size_t loopJournal;
    size_t provisionalLog;
  };

  bool pairLoops(Operation *reference, Operation *actual);
  bool compareResults(OpResult reference, OpResult actual,
                      TargetMatchMode mode);
  bool compareArguments(BlockArgument reference, BlockArgument actual,
                        TargetMatchMode mode);
  bool compareConditions(Value reference, Value actual);
  /// Ends the innermost frame with `equal` and records the answer.
  void finishFrame(bool equal);
  /// Notes that the running comparison relies on frame `frame`.
  void relyOn(unsigned frame);
  /// The running frame a provisional entry still rests on.
  unsigned resolveProvisional(const MemoEntry &entry) const;
  void writeEntry(const Key &key, MemoEntry entry);
  void eraseEntry(const Key &key);
  void rollback(const Savepoint &savepoint);
  /// Runs `compare` and, when it answers unequal, undoes the memo entries
  /// and loop pairings it made.
  bool attempt(llvm::function_ref<bool()> compare);

  TargetComparisonBudget &budget;
  /// Active `areEquivalent` calls.
  unsigned depth = 0;
  llvm::DenseMap<Key, MemoEntry> memo;
  SmallVector<Frame> frames;
  /// Keys recorded while some frame runs, in order; settled or undone when
  /// the frame that started them ends.
  SmallVector<Key> provisionalLog;
  /// Reference loop to actual loop, and back.
  llvm::DenseMap<Operation *, Operation *> actualLoopOf;
  llvm::DenseMap<Operation *, Operation *> referenceLoopOf;
  /// Undo records while `tryCompareDefinitions` runs: previous memo
  /// entries, and the reference loops paired.
  unsigned tryDepth = 0;
  SmallVector<std::pair<Key, std::optional<MemoEntry>>> memoJournal;
  SmallVector<Operation *> loopJournal;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_TARGETVALUEMATCHER_H

//===- IntegerEquality.h - symbolic equality of integer values --*- C++ -*-===//
//
// The `IntegerEqualityEngine` decides whether two integer SSA expressions
// always hold the same value: by structure (the same arith operation on
// equal operands), through structured control flow (results and region
// arguments of `scf.for`, `scf.while` and `scf.if`), and by co-induction
// over loops (two loop-carried values are equal when their initial values
// are, and the values yielded back are equal under the assumption that the
// two arguments are).
//
// Proofs are conservative: true means equal on every execution, false only
// "not proved". The engine also carries the caches of the numeric queries
// that run on it (ranges, launch bounds; see IntegerRanges.h), and the
// evaluation under iteration facts (ControlFacts.h) and the modular
// recurrence steps (ModularPhases.h) are its methods.
//
// An engine is a plain object owned by one user on one thread. It holds SSA
// values, never owns IR and does not observe IR changes: its owner drops it
// when the IR it describes changes.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_INTEGEREQUALITY_H
#define TOLVERNDSL_TRANSFORMS_SYNC_INTEGEREQUALITY_H

#include "transforms/sync/proofs/IntegerValues.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace mlir {
namespace velkir {

class LaunchBoundsTable;
struct ClosedFormMemo;

/// The verdict of a proof that others cite, with its fixed reason text (an
/// English phrase without a final period that callers copy into their own
/// diagnostics and coverage reasons).
struct ProofResult {
  bool proved = false;
  llvm::StringRef reason;
};

/// The reasons of `proveResourceIdentity`.
inline constexpr llvm::StringLiteral kIdentityProvedReason =
    "SSA or inductively equal bit-vector expressions";
inline constexpr llvm::StringLiteral kIdentityNotProvedReason =
    "equality not established by available SSA and induction facts";

/// Fixed iteration numbers of loops (`scf.for` or `scf.while`) on the path a
/// question is asked about: the path is in iteration k (counted from 0) of
/// the loop.
using IterationFacts = llvm::DenseMap<Operation *, int64_t>;

/// How one loop iteration changes a loop-carried value. Valid with modulus 0:
/// carried unchanged (offset 0). Valid with modulus m > 0: x becomes
/// (x + offset) mod m, offset in [0, m). With `conditional`, the advance
/// happens only on the first `conditionalCount` iterations.
struct RecurrenceStep {
  int64_t offset = 0;
  int64_t modulus = 0;
  bool conditional = false;
  int64_t conditionalCount = 0;
  bool valid = false;

  bool operator==(const RecurrenceStep &other) const;
};

class IntegerEqualityEngine {
public:
  /// An empty engine. `rangeCacheEnabled` makes `getIntegerRange` remember
  /// its answers (engines that live as long as a function's analysis);
  /// `launchBounds` is the caller's launch table (null: no bounds).
  explicit IntegerEqualityEngine(
      bool rangeCacheEnabled = false,
      const LaunchBoundsTable *launchBounds = nullptr)
      : rangeCacheEnabled(rangeCacheEnabled), launchBounds(launchBounds) {}
  IntegerEqualityEngine(const IntegerEqualityEngine &) = delete;
  IntegerEqualityEngine &operator=(const IntegerEqualityEngine &) = delete;
  ~IntegerEqualityEngine();

  //===--------------------------------------------------------------------===//
  // Equality
  //===--------------------------------------------------------------------===//

  /// Whether `a` and `b` hold the same value on every execution. Callers
  /// outside the engine pass depth 0 (after `resetMemo`); beyond depth 64
  /// the answer is false.
  bool areEqual(Value a, Value b, unsigned depth);

  /// Forgets every memoized equality and restarts the generations. Ranges
  /// stay cached.
  void resetMemo();

  /// `resetMemo`, then `areEqual` (a, b, 0), with its reason text; the
  /// answer is remembered per ordered pair with the range cache.
  ProofResult proveResourceIdentity(Value a, Value b);

  /// False when `areEqual` (a, b, 0) is false for certain: `a` and `b`
  /// differ in their structural fingerprint (the operation, attributes and
  /// result of every arith operation down to a few levels, the block of an
  /// argument, the operation of any other result). Cheaper than `areEqual`
  /// and leaves its memo alone; a true answer proves nothing.
  bool mayBeEqual(Value a, Value b);

  /// The structural fingerprint `mayBeEqual` compares: values `areEqual`
  /// (a, b, 0) may prove equal share it, so it can key an index of values
  /// that are then compared with `areEqual`. It reads the IR each time.
  llvm::hash_code fingerprintOf(Value v);

  /// The single value `v` always equals when it merely chooses between two
  /// provably equal arms (an `scf.if` result or an `arith.select`), else `v`.
  Value collapseEqualArms(Value v);

  //===--------------------------------------------------------------------===//
  // Numeric queries (IntegerRanges.cpp)
  //===--------------------------------------------------------------------===//

  /// The loop-aware range of `v`; cached per engine when the range cache is
  /// enabled.
  IntegerRange getIntegerRange(Value v);

  /// The constant of `v` when it fits 64 bits, else the value of a
  /// singleton range of `v`, else none.
  std::optional<int64_t> getConstantOrSingleton(Value v);

  //===--------------------------------------------------------------------===//
  // Evaluation under iteration facts (ControlFacts.cpp)
  //===--------------------------------------------------------------------===//

  /// The number `v` holds on the path the facts describe, or none. Callers
  /// pass depth 0; beyond 32 the answer is none. Linear in the IR: values
  /// are memoized per (value, depth) within one call.
  std::optional<int64_t> resolveUnderFacts(Value v, const IterationFacts &facts,
                                           unsigned depth);

  //===--------------------------------------------------------------------===//
  // Modular recurrences (ModularPhases.cpp)
  //===--------------------------------------------------------------------===//

  /// In how many iterations of `loop` the comparison `condition` of the
  /// induction variable (plus a known offset) against a known bound holds,
  /// when it holds on a prefix of the iterations; none otherwise.
  std::optional<int64_t>
  countIterationsBelowBound(Value condition, scf::ForOp loop, unsigned depth);

  /// Whether `v` provably stays in [0, n); remembered per (v, n, depth)
  /// with the range cache.
  bool provesRecurrenceInDomain(Value v, int64_t n, unsigned depth);

  //===--------------------------------------------------------------------===//
  // Caches shared with the range computations
  //===--------------------------------------------------------------------===//

  bool isRangeCacheEnabled() const { return rangeCacheEnabled; }
  /// The cached range of `v`, when the cache is enabled and holds one.
  std::optional<IntegerRange> lookupCachedRange(Value v) const;
  /// Remembers the range of `v` (only when the cache is enabled).
  void cacheRange(Value v, IntegerRange range);
  /// The launch bounds table of the engine's owner; null means no bounds.
  const LaunchBoundsTable *getLaunchBounds() const { return launchBounds; }
  /// The remembered `analyzeModularRecurrence` answer for these operands
  /// and depth, when the range cache is enabled and holds one.
  std::optional<RecurrenceStep> lookupCachedRecurrenceStep(Value v,
                                                           Value argument,
                                                           Operation *loop,
                                                           unsigned depth) const;
  /// Remembers that answer (only when the range cache is enabled).
  void cacheRecurrenceStep(Value v, Value argument, Operation *loop,
                           unsigned depth, RecurrenceStep step);
  /// The remembered `getStaticTripCount` answer for `loop` (an unknown trip
  /// count included), when the range cache is enabled and holds one.
  std::optional<std::optional<int64_t>>
  lookupCachedTripCount(Operation *loop) const;
  /// Remembers that answer (only when the range cache is enabled).
  void cacheTripCount(Operation *loop, std::optional<int64_t> trips);
  /// The closed forms `computeClosedFormPhase` remembers (ModularPhases.cpp),
  /// created on first use; null without the range cache.
  ClosedFormMemo *getClosedFormMemo();

private:
  bool proveStructurally(Value a, Value b, unsigned depth);
  /// The fingerprint `mayBeEqual` compares, over `height` levels of arith
  /// operations.
  llvm::hash_code fingerprint(Value v, unsigned height);
  /// Compares `a` with `b` at `depth` + 1 with (x, y) assumed equal.
  bool compareUnderHypothesis(Value x, Value y, Value a, Value b,
                              unsigned depth);
  std::optional<int64_t> resolveUnderFactsImpl(
      Value v, const IterationFacts &facts, unsigned depth,
      llvm::DenseMap<std::pair<Value, unsigned>, std::optional<int64_t>> &memo);

  bool rangeCacheEnabled;
  const LaunchBoundsTable *launchBounds;
  llvm::DenseMap<Value, IntegerRange> rangeCache;
  llvm::SmallVector<std::pair<Value, Value>, 3> hypotheses;
  llvm::DenseMap<std::tuple<unsigned, unsigned, Value, Value>, bool>
      equalityMemo;
  unsigned currentGeneration = 0;
  unsigned generationCounter = 0;
  /// The full-height fingerprints (kept only with the range cache, whose
  /// lifetime rule they share: the IR must not change while they live).
  llvm::DenseMap<Value, llvm::hash_code> fingerprintCache;
  /// The answers of the modular recurrence questions, which read no facts
  /// (ModularPhases.cpp), by their operands and depth: kept only with the
  /// range cache, under its lifetime rule.
  llvm::DenseMap<std::tuple<Value, Value, Operation *, unsigned>,
                 RecurrenceStep>
      recurrenceStepCache;
  llvm::DenseMap<std::tuple<Value, int64_t, unsigned>, bool>
      recurrenceDomainCache;
  /// The static trip counts of `scf.for` operations (IntegerRanges.cpp),
  /// which read the IR and the cached ranges only: kept with the range
  /// cache, under its lifetime rule.
  llvm::DenseMap<Operation *, std::optional<int64_t>> tripCountCache;
  /// The closed forms of selectors, kept only with the range cache, under
  /// its lifetime rule.
  struct ClosedFormMemoDeleter {
    void operator()(ClosedFormMemo *memo) const;
  };
  std::unique_ptr<ClosedFormMemo, ClosedFormMemoDeleter> closedFormMemo;
  /// The `proveResourceIdentity` answers per ordered pair, kept only with
  /// the range cache, under its lifetime rule.
  llvm::DenseMap<std::pair<Value, Value>, bool> identityCache;
  /// How many identity answers the cache holds before it starts again.
  static constexpr size_t kMaxRememberedIdentities = size_t(1) << 19;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_INTEGEREQUALITY_H

//===- ControlFacts.h - facts of one control path ---------------*- C++ -*-===//
//
// The synchronization proofs reason about one control path at a time: the
// path on which %c is true, the path in iteration 0 of this loop. A path is
// described by control facts ((i1 condition, polarity) pairs) and iteration
// facts (fixed iteration numbers of loops, IntegerEquality.h). This file
// holds those records and decides i1 conditions under control facts with
// three-valued logic; integer values are evaluated under iteration facts by
// `IntegerEqualityEngine::resolveUnderFacts`.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_CONTROLFACTS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_CONTROLFACTS_H

#include "transforms/sync/proofs/IntegerEquality.h"

#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// The i1 `condition` holds (polarity true) or fails (polarity false) on the
/// path under consideration.
struct ControlFact {
  Value condition;
  bool polarity = true;
  /// The structural fingerprint of `condition`
  /// (`IntegerEqualityEngine::fingerprintOf`) cut to 32 bits, 0 while not
  /// known yet (`getConditionKey`). It travels with copies of the fact, so a
  /// path compared with many others looks it up once; it reads only the IR,
  /// which must not change while the fact lives. Not part of the fact's
  /// value (not compared).
  mutable uint32_t conditionKey = 0;

  bool operator==(const ControlFact &other) const {
    return condition == other.condition && polarity == other.polarity;
  }
};

/// The `conditionKey` of `fact`, computed with `engine` (and remembered on
/// the fact) when not known yet. Facts whose conditions
/// `IntegerEqualityEngine::mayBeEqual` may find equal have equal keys.
/// (Inline: path comparisons ask it for every pair of facts.)
uint32_t getConditionKey(IntegerEqualityEngine &engine,
                         const ControlFact &fact);
/// The key `getConditionKey` gives a fact on `condition`.
uint32_t computeConditionKey(IntegerEqualityEngine &engine, Value condition);

inline uint32_t getConditionKey(IntegerEqualityEngine &engine,
                                const ControlFact &fact) {
  if (fact.conditionKey == 0)
    fact.conditionKey = computeConditionKey(engine, fact.condition);
  return fact.conditionKey;
}

/// Whether the condition of `fact` is provably `condition`, whose key
/// (`computeConditionKey`) is `conditionKey`: the keys rule most pairs out
/// before the fingerprints and the proof (which starts from a fresh memo).
bool provesSameCondition(IntegerEqualityEngine &engine, const ControlFact &fact,
                         Value condition, uint32_t conditionKey);

/// The control facts of one path, in the order they are checked
/// (duplicates allowed).
using ControlFacts = llvm::SmallVector<ControlFact, 4>;

/// One alternative of a selection with the facts under which it is chosen.
struct SelectionPath {
  Value value;
  ControlFacts facts;
};

/// Decided conditions of one evaluation, unknown answers included.
using ConditionMemo = llvm::DenseMap<Value, std::optional<bool>>;

/// Decides the i1 `condition` under `facts`: true or false when it is decided
/// on every execution of the path, none when unknown. Callers pass depth 0
/// and either a null memo (a fresh one is used for the call) or their own,
/// which then remembers every answer, unknown ones included. Every fact
/// comparison resets the engine's equality memo; only a fact that
/// `IntegerEqualityEngine::mayBeEqual` does not rule out is compared.
std::optional<bool> evaluateUnderControlFacts(IntegerEqualityEngine &engine,
                                              Value condition,
                                              llvm::ArrayRef<ControlFact> facts,
                                              unsigned depth,
                                              ConditionMemo *memo);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_CONTROLFACTS_H

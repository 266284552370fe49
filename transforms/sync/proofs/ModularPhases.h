//===- ModularPhases.h - modular recurrences and phases ---------*- C++ -*-===//
//
// Rotating Buffers and Channel rings select one of N resources with a
// selector that advances modulo N: a loop-carried slot yielded as
// `arith.remui (%slot + 1), N`, possibly advanced only on some iterations,
// possibly read at an older iteration (a selection snapshot). To prove that
// two selections pick the same resource, or never the same one, the proofs
// need the selector modulo N in closed form. This file gives the
// per-iteration step of such a recurrence, the proof that a selector stays
// in [0, N), the closed form of a selector modulo N, and the two phase
// proofs with their reason texts.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_MODULARPHASES_H
#define TOLVERNDSL_TRANSFORMS_SYNC_MODULARPHASES_H

#include "transforms/sync/proofs/IntegerEquality.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace mlir {
namespace velkir {

struct SyncProofState;

/// The kinds of phase terms.
enum class PhaseTermKind : int32_t {
  /// An opaque value, counted once.
  Opaque = 0,
  /// The iterations already completed by the loop whose induction variable
  /// is the key, at the point of the read (inside the loop).
  CompletedIterations = 1,
  /// The full trip count of that loop (after the loop).
  TripCount = 2,
};

/// One symbolic term of a closed form.
struct PhaseTerm {
  Value key;
  PhaseTermKind kind = PhaseTermKind::Opaque;
  /// In [0, N).
  int64_t coefficient = 0;
};

/// value mod N = (phase + sum of coefficient x term) mod N. Not `modeled`
/// when an opaque term's value is defined inside one of the snapshot loops
/// (its value at the older snapshot is not the value seen now).
struct ClosedFormPhase {
  int64_t phase = 0;
  llvm::SmallVector<PhaseTerm, 2> terms;
  bool modeled = false;
};

/// The value is congruent to base + phase modulo N (a null base: the value
/// is the constant phase).
struct ModularPhase {
  Value base;
  int64_t phase = 0;
};

/// The reasons of the phase proofs.
inline constexpr llvm::StringLiteral kSelectionDomainTooSmallReason =
    "selection domain has at most one element";
inline constexpr llvm::StringLiteral kSelectionBoundsUnprovenReason =
    "selection bounds or arithmetic overflow not proven";
inline constexpr llvm::StringLiteral kPhasesUnrelatedReason =
    "modular phases are equal or their bases are unrelated";
inline constexpr llvm::StringLiteral kDistinctPhasesReason =
    "distinct phases of a bounded constant-modulus expression";
inline constexpr llvm::StringLiteral kRecurrenceDomainUnprovenReason =
    "unproven recurrence domain";
inline constexpr llvm::StringLiteral kUnmodeledSnapshotReason =
    "unmodeled older selection snapshot";
inline constexpr llvm::StringLiteral kUnrelatedRecurrencePhasesReason =
    "unrelated recurrence phases";
inline constexpr llvm::StringLiteral kClosedFormInductionReason =
    "closed-form induction over constant-modulus recurrences and bounded "
    "conditional advances";

/// How one iteration of `loop` turns the iteration argument `argument` into
/// the yielded value `v`. Beyond depth 48: not valid (a run of advances
/// `(x + c) mod m` counts as one level). The answer reads no facts: an
/// engine with the range cache remembers it per (v, argument, loop, depth).
RecurrenceStep analyzeModularRecurrence(IntegerEqualityEngine &engine, Value v,
                                        Value argument, scf::ForOp loop,
                                        unsigned depth);

/// `IntegerEqualityEngine::provesRecurrenceInDomain` (v, n, 0).
bool provesSelectorInDomain(IntegerEqualityEngine &engine, Value v, int64_t n);

/// The closed form of `v` modulo `n` at the path the facts describe, read
/// at the selection snapshot the snapshot loops describe. Callers pass
/// depth 0. An engine with the range cache remembers it per (v, n, depth,
/// snapshot loops, the facts of the `scf.for` operations around `v`'s
/// definition), which is all it reads.
ClosedFormPhase
computeClosedFormPhase(IntegerEqualityEngine &engine, Value v, int64_t n,
                       const IterationFacts &facts, unsigned depth,
                       llvm::ArrayRef<Operation *> snapshotLoops);

/// How many closed forms the engine remembers (none without the range
/// cache).
size_t countRememberedClosedForms(IntegerEqualityEngine &engine);

/// `v` as base + phase modulo `n`, looking through `arith.remui` by `n` and
/// constant additions; ranges come from the state's first engine.
ModularPhase decomposeModularPhase(SyncProofState &state, Value v, int64_t n,
                                   unsigned depth);

/// Whether the selectors `a` and `b`, both in [0, n), are always distinct
/// because they are distinct phases of one base modulo `n`.
ProofResult proveDistinctSelectionPhases(SyncProofState &state, Value a,
                                         Value b, int64_t n);

/// Whether the recurrence selectors `a` (read at the snapshot the snapshot
/// loops describe) and `b` (read now) always differ (`wantDistinct`) or are
/// always equal, by their closed forms modulo `n`.
ProofResult
proveDistinctRecurrencePhases(IntegerEqualityEngine &engine, Value a, Value b,
                              int64_t n, bool wantDistinct,
                              const IterationFacts &facts,
                              llvm::ArrayRef<Operation *> snapshotLoops);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_MODULARPHASES_H

//===- ModularPhases.cpp - modular recurrences and phases -----------------===//

#include "transforms/sync/ModularPhases.h"

#include "transforms/sync/SyncProofContext.h"

using namespace mlir;
using namespace mlir::velkir;

// Compares recurrence steps and answers the modular phase queries with conservative results. The
// queries inspect no defining operations: they return an absent count, a default step, an opaque
// phase or a failed proof with a reason. Callers must therefore treat these answers as missing
// knowledge, not as evidence that two phases coincide.
bool RecurrenceStep::operator==(const RecurrenceStep &other) const {
  // `conditionalCount` matters only for conditional steps. Two unconditional steps with counts 2
  // and 5 are equal if their other members agree, while conditional ones are not.
  return offset == other.offset && modulus == other.modulus &&
         conditional == other.conditional && valid == other.valid &&
         (!conditional || conditionalCount == other.conditionalCount);
}

// Not yet proved: every query answers "not proved".
std::optional<int64_t>
IntegerEqualityEngine::countIterationsBelowBound(Value, scf::ForOp, unsigned) {
  return std::nullopt;
}
bool IntegerEqualityEngine::provesRecurrenceInDomain(Value, int64_t,
                                                     unsigned) {
  return false;
}
RecurrenceStep mlir::velkir::analyzeModularRecurrence(IntegerEqualityEngine &,
                                                      Value, Value, scf::ForOp,
                                                      unsigned) {
  return {};
}
bool mlir::velkir::provesSelectorInDomain(IntegerEqualityEngine &engine,
                                          Value v, int64_t n) {
  // Forwards the engine's answer, so the selector is in the domain only if the engine proves it.
  return engine.provesRecurrenceInDomain(v, n, 0);
}
ClosedFormPhase mlir::velkir::computeClosedFormPhase(
    IntegerEqualityEngine &, Value v, int64_t, const IterationFacts &,
    unsigned, ArrayRef<Operation *>) {
  ClosedFormPhase result;
  // The value stands for itself as one opaque term, and `modeled` tells the caller that no closed
  // form was found.
  result.terms.push_back({v, PhaseTermKind::Opaque, 1});
  result.modeled = false;
  return result;
}
ModularPhase mlir::velkir::decomposeModularPhase(SyncProofState &, Value v,
                                                 int64_t, unsigned) {
  // Splitting `v` into itself and a zero offset holds for any value.
  return {v, 0};
}
ProofResult mlir::velkir::proveDistinctSelectionPhases(SyncProofState &,
                                                       Value, Value,
                                                       int64_t n) {
  // With at most one candidate, two selections cannot differ. Thus n = 1 gives the domain reason
  // and n = 4 the unrelated-phases reason; neither is proved.
  if (n <= 1)
    return {false, kSelectionDomainTooSmallReason};
  return {false, kPhasesUnrelatedReason};
}
ProofResult mlir::velkir::proveDistinctRecurrencePhases(
    IntegerEqualityEngine &, Value, Value, int64_t, bool,
    const IterationFacts &, ArrayRef<Operation *>) {
  return {false, kRecurrenceDomainUnprovenReason};
}

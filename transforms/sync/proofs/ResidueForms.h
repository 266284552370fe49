//===- ResidueForms.h - the spellings of a residue ---------------*- C++ -*-===//
//
// One normal form for the values a slot selector is computed from: a value
// that is some dividend modulo a constant, and a loop-carried value that
// each iteration advances by a constant modulo a constant. The planner's
// loop phases (crosscore/LoopPhases.h), the ranges (IntegerRanges.h) and
// the modular phases of the resource proofs (ModularPhases.h) read a
// selector through these, so what the planner follows phase by phase is
// what the verifiers match.
//
// Residue forms: `arith.remui (x, m)`; `arith.andi (x, 2^k - 1)` (either
// operand order), x modulo 2^k; `arith.remsi (x, m)`, x modulo m where x is
// non-negative, which the caller proves (`signedRemainder`).
//
// Quotient forms: `arith.divui (x, d)`, `arith.shrui (x, k)` (x / 2^k for
// every bit pattern of x), and their signed kinds `arith.divsi (x, d)` and
// `arith.shrsi (x, k)`, x / d where x is non-negative, which the caller
// proves (`signedQuotient`); d a constant at least 1, k in [0, 62].
//
// Increments: a residue form of `arith.addi (y, c)` (c a constant at least
// 0), y advanced by c; and the integer toggles `arith.subi (1, y)` and
// `arith.xori (y, 1)`, y advanced by 1 modulo 2 where y is 0 or 1, which
// the caller proves (`needsDomain`).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_RESIDUEFORMS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_RESIDUEFORMS_H

#include "mlir/IR/Value.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// `value` = `dividend` modulo `modulus` (at least 1).
struct ResidueForm {
  Value dividend;
  int64_t modulus = 0;
  /// An `arith.remsi`: the residue only where the dividend is non-negative.
  bool signedRemainder = false;
};

/// The residue form of `value`, when it has one.
std::optional<ResidueForm> matchResidueForm(Value value);

/// `value` = `dividend` / `divisor` (at least 1), rounded down.
struct QuotientForm {
  Value dividend;
  int64_t divisor = 1;
  /// An `arith.divsi` or `arith.shrsi`: the quotient only where the
  /// dividend is non-negative.
  bool signedQuotient = false;
};

/// The quotient form of `value`, when it has one.
std::optional<QuotientForm> matchQuotientForm(Value value);

/// `value` = (`base` + `offset`) modulo `modulus`, `offset` in
/// [0, `modulus`).
struct ResidueIncrement {
  Value base;
  int64_t offset = 0;
  int64_t modulus = 0;
  /// A remainder of a signed kind: only where `base` + `offset` is
  /// non-negative.
  bool signedRemainder = false;
  /// A toggle: only where `base` lies in [0, `modulus`).
  bool needsDomain = false;
};

/// The increment `value` makes, when it is one.
std::optional<ResidueIncrement> matchResidueIncrement(Value value);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_RESIDUEFORMS_H

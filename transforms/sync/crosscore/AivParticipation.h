//===- AivParticipation.h - vector sub-blocks that run an operation -*- C++ -*-===//
//
// A cube core works with two vector sub-blocks (AIV 0 and AIV 1) that run
// the same vector code and tell themselves apart through
// `velkir.get_subblock_id`. A handoff endpoint on the cube side must wait
// for, or signal to, exactly the sub-blocks that take part in the vector
// side's accesses: the AIV mask (bit 0 sub-block 0, bit 1 sub-block 1).
//
// The mask of an operation follows from the `scf.if` conditions around it,
// each evaluated once per sub-block in three-valued logic: the sub-block id
// itself, its comparisons with constants, parity arguments about
// expressions built from it (id + 2 * j has the id's parity) and the
// Boolean connectives. A condition that depends on the id in a way the
// evaluation cannot follow stops the analysis: the mask is then 3 and the
// caller learns the condition.
//
// Every recursive query is bounded by depth 64 and memoized per (value,
// depth) within one question, so shared sub-conditions are evaluated once.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_AIVPARTICIPATION_H
#define TOLVERNDSL_TRANSFORMS_SYNC_AIVPARTICIPATION_H

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace mlir {
namespace velkir {

/// Three-valued lane values: false, true, and either (the condition may
/// take both values on that sub-block).
inline constexpr uint32_t kLaneFalse = 0;
inline constexpr uint32_t kLaneTrue = 1;
inline constexpr uint32_t kLaneEither = 2;

/// The value of a condition on sub-block 0 and on sub-block 1, packed in
/// one 64-bit word with lane 0 in the low half.
class SubblockLanes {
public:
  SubblockLanes() = default;
  SubblockLanes(uint32_t lane0, uint32_t lane1)
      : word(uint64_t(lane0) | (uint64_t(lane1) << 32)) {}

  uint32_t lane0() const { return uint32_t(word); }
  uint32_t lane1() const { return uint32_t(word >> 32); }
  uint64_t getPacked() const { return word; }

  bool operator==(const SubblockLanes &other) const {
    return word == other.word;
  }

private:
  uint64_t word = 0;
};

/// value = coefficient * subblock id + r, with r provably even when
/// `remainderEven`; `valid` false when no such form was found.
struct SubblockAffineForm {
  int64_t coefficient = 0;
  bool remainderEven = false;
  bool valid = false;
};

/// The memos of one question, per (value, depth) and query.
struct SubblockQueryMemo {
  llvm::DenseMap<std::pair<Value, unsigned>, std::optional<SubblockLanes>>
      lanes;
  llvm::DenseMap<std::pair<Value, unsigned>, bool> dependsOnId;
  llvm::DenseMap<std::pair<Value, unsigned>, bool> even;
  llvm::DenseMap<std::pair<Value, unsigned>, SubblockAffineForm> affine;
};

/// Three-valued conjunction and disjunction of lane values.
uint32_t laneAnd(uint32_t a, uint32_t b);
uint32_t laneOr(uint32_t a, uint32_t b);

/// The AIV mask of `op` (0 when the conditions exclude both sub-blocks). On
/// an undecided condition: 3, and the condition is stored into
/// `undecidedCondition` when it is given.
uint32_t computeAivParticipation(Operation *op,
                                 Value *undecidedCondition = nullptr);

/// The value of the i1 `cond` per sub-block; none when undecided. Callers
/// pass depth 0 and a fresh memo (or one shared by questions on unchanged
/// IR).
std::optional<SubblockLanes> evaluatePerSubblock(Value cond, unsigned depth,
                                                 SubblockQueryMemo &memo);

/// Whether `value` is computed, through pure operations without regions,
/// from `velkir.get_subblock_id`.
bool dependsOnSubblockId(Value value, unsigned depth, SubblockQueryMemo &memo);

/// Whether `value` is provably even.
bool isProvablyEven(Value value, unsigned depth, SubblockQueryMemo &memo);

/// `value` as coefficient * subblock id + r.
SubblockAffineForm decomposeSubblockAffine(Value value, unsigned depth,
                                           SubblockQueryMemo &memo);

/// The lanes of x `predicate` g when x has the parity of the sub-block id;
/// none when the sub-blocks may disagree in a way parity cannot tell.
std::optional<SubblockLanes>
evaluateParityComparison(arith::CmpIPredicate predicate, int64_t g);

/// Whether `value` is the vector sub-block id (`velkir.get_subblock_id`, or
/// its lowered form in a target program).
bool isSubblockId(Value value);

/// Whether `op` is `arith.trunci`, `arith.index_cast`, `arith.extui` or
/// `arith.extsi`.
bool isIntegerCastOp(Operation *op);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_AIVPARTICIPATION_H

//===- ScopeQueries.cpp - scopes, loops and pipes of operations -----------===//

#include "transforms/sync/proofs/ScopeQueries.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/IntegerRangeHelpers.h"
#include "transforms/sync/proofs/IntegerValues.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Interfaces/ControlFlowInterfaces.h"
#include "llvm/ADT/DenseSet.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// The deepest nesting of `holdsOnEveryNonFinalIteration`.
constexpr unsigned kGuardDepthLimit = 16;

/// Whether `value` is an integer constant equal to 1 (i1 true included).
bool isConstantOne(Value value) {
  // APInt::isOne tests the value at its own bit width, so i1 true counts as one here although its
  // sign-extended value is -1.
  std::optional<APInt> constant = matchConstantIntThroughCasts(value, 0);
  return constant && constant->isOne();
}

/// Whether two loop bounds match: the same value, or constants of equal
/// value.
bool boundsMatch(Value a, Value b) {
  if (a == b)
    return true;
  std::optional<int64_t> x = getConstantIntThroughCasts(a);
  std::optional<int64_t> y = getConstantIntThroughCasts(b);
  return x && y && *x == *y;
}

// A null Value stands for an operand that `op` does not have, so callers can probe a position
// without checking the operand count first.
Value getOperandOrNull(Operation *op, unsigned index) {
  return index < op->getNumOperands() ? op->getOperand(index) : Value();
}
} // namespace

//===----------------------------------------------------------------------===//
// Scopes
//===----------------------------------------------------------------------===//

namespace {
/// The block holding the operation that holds `block`, or null.
Block *getParentBlock(Block *block) {
  // The walk up ends with null at the operation that has no block around it, which is where a
  // detached or top-level tree stops.
  Operation *parent = block->getParentOp();
  return parent ? parent->getBlock() : nullptr;
}

/// The blocks above `block` up to the outermost one.
unsigned getBlockDepth(Block *block) {
  unsigned depth = 0;
  for (Block *above = getParentBlock(block); above;
       above = getParentBlock(above))
    ++depth;
  return depth;
}
} // namespace

// A block counts as its own ancestor, so when `a` encloses `b` the result is `a`. For depths 3 and
// 1, the deeper side is lifted twice and then both climb in step. Blocks of two unrelated trees
// run out of parents in the same step, both become null, and the loop ends with null as the
// answer.
Block *mlir::velkir::findCommonAncestorBlock(Block *a, Block *b) {
  if (!a || !b)
    return nullptr;
  // Both chains are lifted to one depth, then walked up together: the first
  // block they meet at is the innermost one holding both (no set of
  // ancestors to build, which on deep nests cost an allocation per call).
  unsigned depthA = getBlockDepth(a), depthB = getBlockDepth(b);
  for (; depthA > depthB; --depthA)
    a = getParentBlock(a);
  for (; depthB > depthA; --depthB)
    b = getParentBlock(b);
  while (a != b) {
    a = getParentBlock(a);
    b = getParentBlock(b);
  }
  return a;
}

// Climbs from each operation to `scope`, checking that every level passed runs as one straight
// sequence, and narrows the common block along the way. A second pass maps each operation to its
// ancestor in that block to find the first and last in order. Operations in the two branches of
// one scf.if below `scope` get the block holding that if, with the if as both earliest and latest.
// An empty result means that no such order is established.
SequentialScope
mlir::velkir::findCommonSequentialScope(Operation *scope,
                                        ArrayRef<Operation *> ops) {
  if (ops.empty() || !scope || !ops.front())
    return {};
  Block *common = ops.front()->getBlock();
  for (Operation *listed : ops) {
    if (!listed)
      return {};
    Operation *current = listed;
    while (true) {
      // These block checks come before the test for `scope`, so the region of `scope` itself must
      // also have a single block without a branching terminator. The kind of `scope` is not
      // restricted, unlike that of the operations between it and the listed one.
      Block *block = current->getBlock();
      if (!block || !block->getParent() || !block->getParent()->hasOneBlock())
        return {};
      if (!block->empty() && block->back().getNumSuccessors() != 0)
        return {};
      Operation *parent = block->getParentOp();
      if (!parent)
        return {};
      if (parent == scope) {
        // Folding pairwise keeps `common` an ancestor of every operation handled so far, so it
        // only moves outward.
        common = findCommonAncestorBlock(common, listed->getBlock());
        if (!common)
          return {};
        break;
      }
      Dialect *dialect = parent->getDialect();
      // Only scf control flow with sequential regions may be crossed. Position in a block says
      // nothing about execution order between iterations of a parallel region.
      if (!dialect || dialect->getNamespace() != "scf" ||
          !isa<RegionBranchOpInterface>(parent) ||
          parent->hasTrait<OpTrait::HasParallelRegion>())
        return {};
      current = parent;
    }
  }
  SequentialScope result;
  for (Operation *listed : ops) {
    // An operation directly in `common` is its own ancestor. Since isBeforeInBlock is strict,
    // duplicates and operations sharing one ancestor leave the recorded ends unchanged.
    Operation *ancestor = common->findAncestorOpInBlock(*listed);
    if (!ancestor)
      return {};
    if (!result.earliest || ancestor->isBeforeInBlock(result.earliest))
      result.earliest = ancestor;
    if (!result.latest || result.latest->isBeforeInBlock(ancestor))
      result.latest = ancestor;
  }
  result.common = common;
  return result;
}

//===----------------------------------------------------------------------===//
// Loops
//===----------------------------------------------------------------------===//

bool mlir::velkir::isLoopProvablyEntered(scf::ForOp loop) {
  // False means "not proven", not "never entered". Two proofs are tried: separate value ranges of
  // the bounds, then an enclosing scf.if whose condition compares these same bounds.
  if (!loop)
    return false;
  // Both proofs show only that the lower bound is below the upper one, which implies a first
  // iteration only for a loop counting upward. A step that is not a constant is therefore rejected
  // along with zero and negative ones.
  std::optional<int64_t> step = getConstantIntThroughCasts(loop.getStep());
  if (!step || *step <= 0)
    return false;
  Value lb = loop.getLowerBound(), ub = loop.getUpperBound();
  IntegerRange lower = computeGuardedRange(lb, loop);
  IntegerRange upper = computeGuardedRange(ub, loop);
  // The comparison must be strict: a lower bound of at most 4 with an upper bound of at least 5
  // proves entry, while 4 against 4 could be an empty loop.
  if (lower.valid && upper.valid && lower.high < upper.low)
    return true;
  // A guard may be any number of levels up, because the SSA values it compared keep their values
  // on the way down to the loop.
  for (Operation *op = loop; op;) {
    Block *block = op->getBlock();
    if (!block)
      return false;
    Operation *parent = block->getParentOp();
    if (auto ifOp = dyn_cast_or_null<scf::IfOp>(parent)) {
      // The condition is known to be true only in the then region; in the else region it is false,
      // so a match there would prove the opposite.
      if (block->getParent() == &ifOp.getThenRegion()) {
        if (auto cmp = ifOp.getCondition().getDefiningOp<arith::CmpIOp>();
            cmp && cmp->getNumOperands() == 2) {
          Value l = cmp->getOperand(0), r = cmp->getOperand(1);
          if (cmp.getPredicate() == arith::CmpIPredicate::sgt &&
              boundsMatch(l, ub) && boundsMatch(r, lb))
            return true;
          if (cmp.getPredicate() == arith::CmpIPredicate::slt &&
              boundsMatch(l, lb) && boundsMatch(r, ub))
            return true;
        }
      }
    }
    op = parent;
  }
  return false;
}

Value mlir::velkir::getIfYieldedValue(scf::IfOp ifOp, bool thenBranch,
                                      unsigned index) {
  if (!ifOp)
    return {};
  return getYieldOperand(thenBranch ? ifOp.getThenRegion()
                                    : ifOp.getElseRegion(),
                         index);
}

// Null covers an absent else region, a terminator other than scf.yield and an index past the
// yielded values.
Value mlir::velkir::getYieldOperand(Region &region, unsigned index) {
  if (region.empty() || region.front().empty())
    return {};
  auto yield = dyn_cast<scf::YieldOp>(region.front().back());
  if (!yield || index >= yield->getNumOperands())
    return {};
  return yield->getOperand(index);
}

// Recognizes the size of the piece handled by one iteration: the step itself, or the smaller of
// the step and what remains, written as `ub - iv > step ? step : ub - iv`. With bounds 0 to 10 and
// step 4, iv 0 and 4 give 4, and iv 8 gives 2. Matching is by SSA identity, so the arms must be
// the very values used in the comparison.
bool mlir::velkir::isLoopChunkExtent(Value value, scf::ForOp loop) {
  if (!value || !loop)
    return false;
  Value step = loop.getStep();
  if (value == step)
    return true;
  Value condition, whenTrue, whenFalse;
  if (auto select = value.getDefiningOp<arith::SelectOp>()) {
    if (select->getNumOperands() != 3)
      return false;
    condition = select->getOperand(0);
    whenTrue = select->getOperand(1);
    whenFalse = select->getOperand(2);
  } else if (auto ifOp = value.getDefiningOp<scf::IfOp>()) {
    unsigned index = cast<OpResult>(value).getResultNumber();
    condition = ifOp.getCondition();
    whenTrue = getIfYieldedValue(ifOp, true, index);
    whenFalse = getIfYieldedValue(ifOp, false, index);
  } else {
    return false;
  }
  auto cmp = condition.getDefiningOp<arith::CmpIOp>();
  // Only this spelling is matched; an equivalent `step < remaining` is answered with false, which
  // merely loses a proof.
  if (!cmp || cmp->getNumOperands() != 2 ||
      cmp.getPredicate() != arith::CmpIPredicate::sgt ||
      cmp->getOperand(1) != step)
    return false;
  Value remaining = cmp->getOperand(0);
  auto sub = remaining.getDefiningOp<arith::SubIOp>();
  if (!sub || sub->getNumOperands() != 2 ||
      sub->getOperand(0) != loop.getUpperBound() ||
      sub->getOperand(1) != loop.getInductionVar())
    return false;
  return whenTrue == step && whenFalse == remaining;
}

// Proves that a flag is true on each iteration except possibly the last, by reducing it through
// or-like forms to `iv + chunk < ub`. With bounds 0 to 10 and step 4, the sums 4 and 8 are below
// 10, and the last iteration gives 10 < 10, which is false. A false result means only that no
// proof was found.
bool mlir::velkir::holdsOnEveryNonFinalIteration(Value value, scf::ForOp loop,
                                                 unsigned depth) {
  // Each level of or, select or if may recurse into two operands, so the depth limit bounds the
  // search; a deeper expression counts as unproven.
  if (!value || !loop || depth > kGuardDepthLimit)
    return false;
  if (isConstantOne(value))
    return true;
  Operation *op = value.getDefiningOp();
  if (!op)
    return false;
  // One side must hold on all the non-final iterations by itself. Sides that cover them only
  // jointly are not recognized.
  if (isa<arith::OrIOp>(op) && op->getNumOperands() == 2)
    return holdsOnEveryNonFinalIteration(op->getOperand(0), loop, depth + 1) ||
           holdsOnEveryNonFinalIteration(op->getOperand(1), loop, depth + 1);
  // `select c, true, x` is `c or x`, so it is enough that either the condition or the false arm
  // holds. Without a constant true arm this reading fails.
  if (isa<arith::SelectOp>(op) && op->getNumOperands() == 3) {
    if (!isConstantOne(op->getOperand(1)))
      return false;
    return holdsOnEveryNonFinalIteration(op->getOperand(0), loop, depth + 1) ||
           holdsOnEveryNonFinalIteration(op->getOperand(2), loop, depth + 1);
  }
  // The same `c or x` reading for an scf.if that yields the flag, taking the yielded values at
  // this result's position.
  if (auto ifOp = dyn_cast<scf::IfOp>(op)) {
    unsigned index = cast<OpResult>(value).getResultNumber();
    if (!isConstantOne(getIfYieldedValue(ifOp, true, index)))
      return false;
    return holdsOnEveryNonFinalIteration(ifOp.getCondition(), loop,
                                         depth + 1) ||
           holdsOnEveryNonFinalIteration(getIfYieldedValue(ifOp, false, index),
                                         loop, depth + 1);
  }
  auto cmp = dyn_cast<arith::CmpIOp>(op);
  if (!cmp || cmp->getNumOperands() != 2 ||
      cmp.getPredicate() != arith::CmpIPredicate::slt ||
      cmp->getOperand(1) != loop.getUpperBound())
    return false;
  auto add = cmp->getOperand(0).getDefiningOp<arith::AddIOp>();
  if (!add || add->getNumOperands() != 2)
    return false;
  // Addition commutes, so the induction variable is accepted on either side.
  Value iv = loop.getInductionVar();
  if (add->getOperand(0) == iv && isLoopChunkExtent(add->getOperand(1), loop))
    return true;
  return add->getOperand(1) == iv &&
         isLoopChunkExtent(add->getOperand(0), loop);
}

//===----------------------------------------------------------------------===//
// Pipes
//===----------------------------------------------------------------------===//

VelkirOrvPipeOpInterface mlir::velkir::getOrvPipeInterface(Operation *op) {
  if (!op)
    return {};
  return dyn_cast<VelkirOrvPipeOpInterface>(op);
}

// An operation's own pipe interface takes precedence; the few operations handled below get their
// queue from the memory location of the operand they read. None means the queue is unknown, so
// callers must not read it as "uses no pipe".
std::optional<CoreEndpoint> mlir::velkir::getOpCoreAndPipe(Operation *op) {
  if (!op)
    return std::nullopt;
  if (VelkirOrvPipeOpInterface pipeOp = getOrvPipeInterface(op))
    return CoreEndpoint(uint32_t(pipeOp.getCoreUnit()),
                        uint32_t(pipeOp.getPipe()));
  // Any known location other than gm and ub falls to the cube core's Fixpipe here, l1 included,
  // whereas DebugPrintOp below maps l1 to Mte3.
  if (isa<DumpTensorOp>(op)) {
    std::optional<MemLoc> loc = getAccessedMemLoc(getOperandOrNull(op, 0));
    if (!loc || *loc == MemLoc::gm)
      return std::nullopt;
    if (*loc == MemLoc::ub)
      return CoreEndpoint(kVectorCore, kPipeMte3);
    return CoreEndpoint(kCubeCore, kPipeFixpipe);
  }
  if (isa<MemRefLoadOp>(op)) {
    std::optional<MemLoc> loc = getAccessedMemLoc(getOperandOrNull(op, 0));
    if (loc && *loc == MemLoc::ub)
      return CoreEndpoint(kVectorCore, kPipeS);
    return std::nullopt;
  }
  if (isa<DebugPrintScalarOp>(op)) {
    // The printed value is operand 1 here, not operand 0 as in the neighboring cases, and only a
    // tensor located in ub yields an endpoint.
    Value source = getOperandOrNull(op, 1);
    if (source && isa<velkir::TensorType>(source.getType())) {
      std::optional<MemLoc> loc = getAccessedMemLoc(source);
      if (loc && *loc == MemLoc::ub)
        return CoreEndpoint(kVectorCore, kPipeS);
    }
    return std::nullopt;
  }
  if (isa<DebugPrintOp>(op)) {
    std::optional<MemLoc> loc = getAccessedMemLoc(getOperandOrNull(op, 0));
    if (!loc)
      return std::nullopt;
    if (*loc == MemLoc::l1)
      return CoreEndpoint(kCubeCore, kPipeMte3);
    if (*loc == MemLoc::l0c)
      return CoreEndpoint(kCubeCore, kPipeFixpipe);
    if (*loc == MemLoc::ub)
      return CoreEndpoint(kVectorCore, kPipeMte3);
    return std::nullopt;
  }
  return std::nullopt;
}

// The dialect of the lock operation decides the core, and the operation itself carries the pipe.
// Acquire and release are treated alike, and null or any other operation gives none.
std::optional<CoreEndpoint> mlir::velkir::getBufferLockPipe(Operation *op) {
  if (auto lock = dyn_cast_or_null<orvvec::GetBufOp>(op))
    return CoreEndpoint(kVectorCore, uint32_t(lock.getPipe()));
  if (auto lock = dyn_cast_or_null<orvvec::ReleaseBufOp>(op))
    return CoreEndpoint(kVectorCore, uint32_t(lock.getPipe()));
  if (auto lock = dyn_cast_or_null<orvcube::GetBufOp>(op))
    return CoreEndpoint(kCubeCore, uint32_t(lock.getPipe()));
  if (auto lock = dyn_cast_or_null<orvcube::ReleaseBufOp>(op))
    return CoreEndpoint(kCubeCore, uint32_t(lock.getPipe()));
  return std::nullopt;
}

//===- IntegerEquality.cpp - symbolic equality of integer values ----------===//
//
// Equality by structure, through structured control flow and by
// co-induction over loops. Results proved under a hypothesis are memoized
// under a generation that no other hypothesis scope uses, and every memo
// entry is specific to its depth, so a "not proved" found near the depth
// bound never answers a shallower query.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/proofs/IntegerEquality.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Matchers.h"
#include "mlir/IR/OperationSupport.h"
#include "mlir/IR/TypeUtilities.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// The deepest nesting at which `areEqual` still compares.
constexpr unsigned kEqualityDepthLimit = 64;

/// The levels of arith operations a fingerprint looks through; deeper
/// operands all have one fingerprint.
constexpr unsigned kFingerprintHeight = 4;

/// Operand `index` of the terminator of the first block of `region` when it
/// has one of type `TerminatorT`; null otherwise.
template <typename TerminatorT>
Value getTerminatorOperand(Region &region, unsigned index) {
  if (region.empty())
    return {};
  Block &block = region.front();
  if (block.empty())
    return {};
  auto terminator = dyn_cast<TerminatorT>(block.back());
  if (!terminator || index >= terminator->getNumOperands())
    return {};
  return terminator->getOperand(index);
}

/// The value the before region of `loop` forwards to the after region at
/// position `index` through its `scf.condition`.
Value getConditionForwarded(scf::WhileOp loop, unsigned index) {
  Region &before = loop.getBefore();
  if (before.empty() || before.front().empty())
    return {};
  auto condition = dyn_cast<scf::ConditionOp>(before.front().back());
  if (!condition)
    return {};
  OperandRange args = condition.getArgs();
  if (index >= args.size())
    return {};
  return args[index];
}

/// `arith.remui (base + offset), modulus` with a constant power-of-two
/// modulus: the low bits of a wrapping sum depend on the addend's low bits
/// only, so the value is determined by `base` and `offset` (the addend
/// reduced modulo `modulus`). A dividend that is no `arith.addi` with a
/// constant operand is its own base, at offset 0.
struct PowerOfTwoResidue {
  Value base;
  uint64_t offset = 0;
  uint64_t modulus = 1;
  /// The `arith.addi` the base and offset come from, if any, and the
  /// operand position of its constant.
  Operation *add = nullptr;
  unsigned constantSide = 0;
};

/// The largest power-of-two modulus the rule reads on `index`, whose width
/// is the target's: at most 2^31 holds on every target of 32 bits or more.
constexpr uint64_t kIndexResidueModulusLimit = uint64_t(1) << 31;

std::optional<PowerOfTwoResidue> matchPowerOfTwoResidue(Value v) {
  auto rem = v.getDefiningOp<arith::RemUIOp>();
  if (!rem)
    return std::nullopt;
  llvm::APInt divisor;
  if (!matchPattern(rem.getRhs(), m_ConstantInt(&divisor)) ||
      !divisor.isPowerOf2() || divisor.getActiveBits() > 64)
    return std::nullopt;
  uint64_t modulus = divisor.getZExtValue();
  if (getElementTypeOrSelf(v.getType()).isIndex() &&
      modulus > kIndexResidueModulusLimit)
    return std::nullopt;
  PowerOfTwoResidue residue;
  residue.modulus = modulus;
  residue.base = rem.getLhs();
  if (auto add = residue.base.getDefiningOp<arith::AddIOp>()) {
    llvm::APInt addend;
    for (unsigned constantSide : {1u, 0u}) {
      if (!matchPattern(add->getOperand(constantSide), m_ConstantInt(&addend)))
        continue;
      residue.base = add->getOperand(1 - constantSide);
      residue.add = add;
      residue.constantSide = constantSide;
      // The addend's bit pattern (a negative constant wraps) modulo 2^k.
      residue.offset = addend.getLoBits(divisor.logBase2()).getZExtValue();
      break;
    }
  }
  return residue;
}

/// Whether `a` and `b` add the same constant on the same side, or neither
/// adds one.
bool haveOneShape(const PowerOfTwoResidue &a, const PowerOfTwoResidue &b) {
  if (!a.add || !b.add)
    return !a.add && !b.add;
  if (a.constantSide != b.constantSide)
    return false;
  Value constantA = a.add->getOperand(a.constantSide);
  Value constantB = b.add->getOperand(b.constantSide);
  llvm::APInt valueA, valueB;
  return constantA.getType() == constantB.getType() &&
         matchPattern(constantA, m_ConstantInt(&valueA)) &&
         matchPattern(constantB, m_ConstantInt(&valueB)) && valueA == valueB;
}
} // namespace

IntegerEqualityEngine::~IntegerEqualityEngine() = default;

void IntegerEqualityEngine::resetMemo() {
  equalityMemo.clear();
  currentGeneration = 0;
  generationCounter = 0;
}

ProofResult IntegerEqualityEngine::proveResourceIdentity(Value a, Value b) {
  // A fresh proof at depth 0 reads nothing but the IR; an engine with the
  // range cache keeps its answers (the relations ask about one pair of
  // alternatives for every pair of accesses that choose between them).
  bool remembered = rangeCacheEnabled && hypotheses.empty();
  std::optional<bool> known;
  if (remembered) {
    auto found = identityCache.find({a, b});
    if (found != identityCache.end())
      known = found->second;
  }
  if (!known) {
    // Values of different fingerprints are never proved equal; with the
    // cache the fingerprints are remembered too, so this costs two lookups
    // where the proof would compare the two expressions again.
    if (remembered && !mayBeEqual(a, b)) {
      known = false;
    } else {
      resetMemo();
      known = areEqual(a, b, 0);
    }
    if (remembered) {
      // The pairs asked grow with the square of a function's choices; past
      // the bound the cache starts again, so memory stays bounded and an
      // answer asked again is proved again.
      if (identityCache.size() >= kMaxRememberedIdentities)
        identityCache.clear();
      identityCache[{a, b}] = *known;
    }
  }
  if (*known)
    return {true, kIdentityProvedReason};
  return {false, kIdentityNotProvedReason};
}

Value IntegerEqualityEngine::collapseEqualArms(Value v) {
  if (!v)
    return v;
  if (auto ifOp = v.getDefiningOp<scf::IfOp>()) {
    unsigned index = cast<OpResult>(v).getResultNumber();
    Value thenValue =
        getTerminatorOperand<scf::YieldOp>(ifOp.getThenRegion(), index);
    Value elseValue =
        getTerminatorOperand<scf::YieldOp>(ifOp.getElseRegion(), index);
    resetMemo();
    if (thenValue && elseValue && areEqual(thenValue, elseValue, 0))
      return thenValue;
    return v;
  }
  if (auto select = v.getDefiningOp<arith::SelectOp>()) {
    if (select->getNumOperands() != 3)
      return v;
    resetMemo();
    if (areEqual(select->getOperand(1), select->getOperand(2), 0))
      return select->getOperand(1);
  }
  return v;
}

/// A pure operation without operands or regions: it gives the same
/// values wherever it runs on one core.
static bool isOperandFreeQuery(Operation *op) {
  return op->getNumOperands() == 0 && op->getNumRegions() == 0 && isPure(op);
}

bool IntegerEqualityEngine::areEqual(Value a, Value b, unsigned depth) {
  if (a == b)
    return true;
  if (!a || !b)
    return false;
  if (a.getType() != b.getType() || depth > kEqualityDepthLimit)
    return false;
  auto key = std::make_tuple(currentGeneration, depth, a, b);
  auto found = equalityMemo.find(key);
  if (found != equalityMemo.end())
    return found->second;
  bool result = proveStructurally(a, b, depth);
  // The recursion may have grown the map; insert afresh.
  equalityMemo[key] = result;
  return result;
}

bool IntegerEqualityEngine::mayBeEqual(Value a, Value b) {
  if (a == b)
    return true;
  if (!a || !b || a.getType() != b.getType())
    return false;
  return fingerprintOf(a) == fingerprintOf(b);
}

llvm::hash_code IntegerEqualityEngine::fingerprintOf(Value v) {
  return fingerprint(v, kFingerprintHeight);
}

// Each case mirrors `proveStructurally`: values it may prove equal share a
// fingerprint.
llvm::hash_code IntegerEqualityEngine::fingerprint(Value v, unsigned height) {
  if (height == 0)
    return llvm::hash_value(0);
  bool remembered = rangeCacheEnabled && height == kFingerprintHeight;
  if (remembered) {
    auto found = fingerprintCache.find(v);
    if (found != fingerprintCache.end())
      return found->second;
  }
  llvm::hash_code hash;
  if (auto argument = dyn_cast<BlockArgument>(v)) {
    // Arguments are compared only with arguments of their own block.
    hash = llvm::hash_combine(1, argument.getOwner());
  } else {
    auto result = cast<OpResult>(v);
    Operation *op = result.getOwner();
    Dialect *dialect = op->getDialect();
    std::optional<PowerOfTwoResidue> residue = matchPowerOfTwoResidue(v);
    if (residue) {
      // As `proveStructurally` compares residues: by base and offset.
      hash = llvm::hash_combine(4, fingerprint(residue->base, height - 1),
                                residue->offset, residue->modulus);
    } else if ((!dialect || dialect->getNamespace() != "arith") &&
               !isOperandFreeQuery(op)) {
      // Other operations are compared only with themselves (the results of
      // one loop or `scf.if` with each other).
      hash = llvm::hash_combine(2, op);
    } else {
      hash = llvm::hash_combine(
          3, result.getResultNumber(),
          OperationEquivalence::computeHash(
              op,
              [&](Value operand) { return fingerprint(operand, height - 1); },
              OperationEquivalence::ignoreHashValue,
              OperationEquivalence::IgnoreLocations));
    }
  }
  hash = llvm::hash_combine(hash, v.getType().getAsOpaquePointer());
  if (remembered)
    fingerprintCache[v] = hash;
  return hash;
}

bool IntegerEqualityEngine::compareUnderHypothesis(Value x, Value y, Value a,
                                                   Value b, unsigned depth) {
  hypotheses.emplace_back(a, b);
  unsigned savedGeneration = currentGeneration;
  currentGeneration = ++generationCounter;
  bool result = areEqual(x, y, depth + 1);
  hypotheses.pop_back();
  currentGeneration = savedGeneration;
  return result;
}

bool IntegerEqualityEngine::proveStructurally(Value a, Value b,
                                              unsigned depth) {
  for (const auto &[x, y] : hypotheses)
    if ((x == a && y == b) || (x == b && y == a))
      return true;

  if (auto argA = dyn_cast<BlockArgument>(a)) {
    auto argB = dyn_cast<BlockArgument>(b);
    if (!argB || argA.getOwner() != argB.getOwner())
      return false;
    Block *block = argA.getOwner();
    Operation *parent = block->getParentOp();
    unsigned i = argA.getArgNumber(), j = argB.getArgNumber();
    if (auto loop = dyn_cast_or_null<scf::ForOp>(parent)) {
      if (i == 0 || j == 0)
        return false;
      auto inits = loop.getInitArgs();
      if (i - 1 >= inits.size() || j - 1 >= inits.size())
        return false;
      if (!areEqual(inits[i - 1], inits[j - 1], depth + 1))
        return false;
      Value yieldI =
          getTerminatorOperand<scf::YieldOp>(loop.getRegion(), i - 1);
      Value yieldJ =
          getTerminatorOperand<scf::YieldOp>(loop.getRegion(), j - 1);
      if (!yieldI || !yieldJ)
        return false;
      return compareUnderHypothesis(yieldI, yieldJ, a, b, depth);
    }
    if (auto loop = dyn_cast_or_null<scf::WhileOp>(parent)) {
      Region &after = loop.getAfter();
      if (!after.empty() && block == &after.front()) {
        Value x = getConditionForwarded(loop, i);
        Value y = getConditionForwarded(loop, j);
        return x && y && areEqual(x, y, depth + 1);
      }
      if (block->getParent() != &loop.getBefore())
        return false;
      auto inits = loop.getInits();
      if (i >= inits.size() || j >= inits.size())
        return false;
      if (!areEqual(inits[i], inits[j], depth + 1))
        return false;
      Value yieldI = getTerminatorOperand<scf::YieldOp>(after, i);
      Value yieldJ = getTerminatorOperand<scf::YieldOp>(after, j);
      if (!yieldI || !yieldJ)
        return false;
      return compareUnderHypothesis(yieldI, yieldJ, a, b, depth);
    }
    return false;
  }
  if (isa<BlockArgument>(b))
    return false;

  auto resultA = cast<OpResult>(a);
  auto resultB = cast<OpResult>(b);
  Operation *opA = resultA.getOwner();
  Operation *opB = resultB.getOwner();
  unsigned i = resultA.getResultNumber(), j = resultB.getResultNumber();
  if (opA == opB) {
    if (auto loop = dyn_cast<scf::ForOp>(opA)) {
      Block *body = loop.getBody();
      if (!body || i + 1 >= body->getNumArguments() ||
          j + 1 >= body->getNumArguments())
        return false;
      return areEqual(body->getArgument(i + 1), body->getArgument(j + 1),
                      depth + 1);
    }
    if (auto loop = dyn_cast<scf::WhileOp>(opA)) {
      Value x = getConditionForwarded(loop, i);
      Value y = getConditionForwarded(loop, j);
      return x && y && areEqual(x, y, depth + 1);
    }
    if (auto ifOp = dyn_cast<scf::IfOp>(opA)) {
      Value thenI = getTerminatorOperand<scf::YieldOp>(ifOp.getThenRegion(), i);
      Value thenJ = getTerminatorOperand<scf::YieldOp>(ifOp.getThenRegion(), j);
      if (!thenI || !thenJ || !areEqual(thenI, thenJ, depth + 1))
        return false;
      Value elseI = getTerminatorOperand<scf::YieldOp>(ifOp.getElseRegion(), i);
      Value elseJ = getTerminatorOperand<scf::YieldOp>(ifOp.getElseRegion(), j);
      return elseI && elseJ && areEqual(elseI, elseJ, depth + 1);
    }
  }

  // Two residues by one power of two: equal when their bases are and their
  // offsets agree modulo it (`(x + 2) mod 2` is `x mod 2`). Residues of one
  // shape (no addition, or the same constant added on the same side) are
  // left to the comparison by structure below, which decides them the same
  // way; the bases are compared at the depth that comparison reaches them,
  // so a chain of residues is followed exactly as deep as before.
  std::optional<PowerOfTwoResidue> residueA = matchPowerOfTwoResidue(a);
  std::optional<PowerOfTwoResidue> residueB =
      residueA ? matchPowerOfTwoResidue(b) : std::nullopt;
  if (residueA && residueB && residueA->modulus == residueB->modulus &&
      residueA->offset == residueB->offset &&
      !haveOneShape(*residueA, *residueB) &&
      areEqual(residueA->base, residueB->base,
               depth + (residueA->add || residueB->add ? 2 : 1)))
    return true;

  // Two arith operations: equivalent when they are the same operation on
  // pairwise equal operands; so are two pure queries without operands (the
  // sub-block id read twice), as CSE would merge them.
  Dialect *dialectA = opA->getDialect();
  Dialect *dialectB = opB->getDialect();
  bool queries = isOperandFreeQuery(opA) && isOperandFreeQuery(opB);
  if (!queries &&
      (!dialectA || !dialectB || dialectA->getNamespace() != "arith" ||
       dialectB->getNamespace() != "arith"))
    return false;
  if (i != j)
    return false;
  return OperationEquivalence::isEquivalentTo(
      opA, opB,
      [&](Value x, Value y) { return success(areEqual(x, y, depth + 1)); },
      /*markEquivalent=*/nullptr, OperationEquivalence::IgnoreLocations,
      /*checkCommutativeEquivalent=*/nullptr);
}

/// The entry of `key` in `cache` when the caches are enabled and hold one.
template <typename CacheT, typename KeyT>
static std::optional<typename CacheT::mapped_type>
lookupEnabled(bool enabled, const CacheT &cache, KeyT key) {
  if (!enabled)
    return std::nullopt;
  auto found = cache.find(key);
  if (found == cache.end())
    return std::nullopt;
  return found->second;
}

std::optional<IntegerRange>
IntegerEqualityEngine::lookupCachedRange(Value v) const {
  return lookupEnabled(rangeCacheEnabled, rangeCache, v);
}

std::optional<std::optional<int64_t>>
IntegerEqualityEngine::lookupCachedTripCount(Operation *loop) const {
  return lookupEnabled(rangeCacheEnabled, tripCountCache, loop);
}

void IntegerEqualityEngine::cacheTripCount(Operation *loop,
                                           std::optional<int64_t> trips) {
  if (rangeCacheEnabled)
    tripCountCache[loop] = trips;
}

void IntegerEqualityEngine::cacheRange(Value v, IntegerRange range) {
  if (rangeCacheEnabled)
    rangeCache[v] = range;
}

//===- CubeControlState.cpp - the cube unit's persistent state -----------===//

#include "transforms/kernel/CubeControlState.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/OrvEnums.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
using State = CubeControlState;

// Unknown absorbs everything: two equal codes stay, while a known code met with a different one,
// or with Unknown, gives Unknown.
uint32_t meetCode(uint32_t lhs, uint32_t rhs) {
  return lhs == rhs ? lhs : State::kUnknown;
}

/// A loop's header state falls one component code at a time (a known code
/// becomes Unknown), so four components settle within five rounds; the bound
/// only guards against a transfer that is not monotone.
constexpr unsigned kMaxLoopRounds = 16;

// Compares the modes recorded on the operation with the state reached by the setters before it. It
// stops at the first mismatch, so one operation gets at most one error per call.
void checkMmad(orvcube::MmadOp mmad, const State &state, bool &error) {
  auto fail = [&](StringRef message) {
    mmad.emitOpError(message);
    error = true;
  };
  if (state.hasUnknown())
    return fail("follows a Cube control-flow merge with Unknown state; "
                "execute explicit setters on every path before math.matmul");

  // An absent attribute stays `nullopt`, which compares unequal to every number below. It can
  // therefore match only the initial state, not a mode with value 0.
  std::optional<uint32_t> zf32;
  if (auto mode = mmad.getZf32Mode())
    zf32 = static_cast<uint32_t>(*mode);
  bool zf32Matches = false;
  // Initial pairs with no attribute and Disabled with 0, whatever the rounding code. Enabled pairs
  // with 1 for nearest-away rounding and 2 for nearest-even.
  switch (state.zf32Enable) {
  case State::kInitial:
    zf32Matches = !zf32;
    break;
  case State::kDisabled:
    zf32Matches = zf32 == 0u;
    break;
  case State::kEnabled:
    if (state.zf32Rounding == State::kInitial)
      return fail("enabled ZF32 state has no known rounding mode");
    zf32Matches = (state.zf32Rounding == State::kNearestAway && zf32 == 1u) ||
                  (state.zf32Rounding == State::kNearestEven && zf32 == 2u);
    break;
  default:
    break;
  }
  if (!zf32Matches)
    return fail("ZF32 state snapshot does not match preceding setters");

  std::optional<uint32_t> eightBit;
  if (auto mode = mmad.getCube_8bitMode())
    eightBit = static_cast<uint32_t>(*mode);
  bool eightBitMatches =
      (state.eightBitFormat == State::kInitial && !eightBit) ||
      (state.eightBitFormat == State::kFp8 && eightBit == 0u) ||
      (state.eightBitFormat == State::kZuf8 && eightBit == 1u);
  if (!eightBitMatches)
    return fail("8-bit Cube state snapshot does not match preceding setters");

  std::optional<orvenum::MmadDirection> direction = mmad.getMmadDirection();
  bool directionMatches =
      (state.mmadDirection == State::kInitial && !direction) ||
      (state.mmadDirection == State::kDirectionM &&
       direction == orvenum::MmadDirection::m) ||
      (state.mmadDirection == State::kDirectionN &&
       direction == orvenum::MmadDirection::n);
  if (!directionMatches)
    fail("MMAD direction snapshot does not match preceding setter");
}
} // namespace

State State::meet(const State &other) const {
  return {meetCode(zf32Enable, other.zf32Enable),
          meetCode(zf32Rounding, other.zf32Rounding),
          meetCode(eightBitFormat, other.eightBitFormat),
          meetCode(mmadDirection, other.mmadDirection)};
}

bool State::hasUnknown() const {
  return zf32Enable == kUnknown || zf32Rounding == kUnknown ||
         eightBitFormat == kUnknown || mmadDirection == kUnknown;
}

// Each component takes two bits, so its code must fit in 0 to 3 or two states would share a key in
// `applyRegion`. Codes 1, 2, 0 and 3 pack to 1 + 8 + 0 + 192 = 201.
unsigned State::pack() const {
  return (zf32Enable & 3) | (zf32Rounding & 3) << 2 |
         (eightBitFormat & 3) << 4 | (mmadDirection & 3) << 6;
}

// A setter has to be listed here and handled in `applyOp`: this list drives redundancy removal and
// the search in `containsCubeStateOp`, while `applyOp` gives the setter its effect.
bool mlir::velkir::isCubeSetter(Operation *op) {
  return isa<orvcube::EnableZf32Op, orvcube::SetZf32RoundModeOp,
             orvcube::SetFp32ModeOp, orvcube::EnableZuf8Op,
             orvcube::EnableFp8Op, orvcube::SetMmadDirectionOp>(op);
}

// Tests that an attribute is present, not its value, so a mode of 0 counts as well.
bool mlir::velkir::isManagedMmad(orvcube::MmadOp mmad) {
  return mmad.getZf32ModeAttr() || mmad.getCube_8bitModeAttr() ||
         mmad.getMmadDirectionAttr();
}

// Only directly adjacent, identical setters are merged; any other operation between them resets
// the comparison. After an erase `previous` stays on the survivor, so three equal setters in a row
// shrink to the first. Nested regions are not entered here.
void mlir::velkir::removeRedundantCubeSetters(Region &region) {
  for (Block &block : region) {
    Operation *previous = nullptr;
    for (Operation &op : llvm::make_early_inc_range(block)) {
      if (!isCubeSetter(&op)) {
        previous = nullptr;
        continue;
      }
      if (previous && previous->getName() == op.getName() &&
          previous->getAttrDictionary() == op.getAttrDictionary() &&
          llvm::equal(previous->getOperands(), op.getOperands())) {
        op.erase();
        continue;
      }
      previous = &op;
    }
  }
}

State CubeStateChecker::checkCubeStateSnapshots(Block &block, State state,
                                                bool check, bool &error) {
  for (Operation &op : block)
    state = applyOp(&op, state, check, error);
  return state;
}

State CubeStateChecker::applyRegion(Region &region, State state, bool check,
                                    bool &error) {
  // The set limits this to one cleanup per region, however often the loop iteration comes back.
  // Checking thus also modifies the IR.
  if (cleaned.insert(&region).second)
    removeRedundantCubeSetters(region);
  std::pair<Region *, unsigned> key{&region, state.pack()};
  // A cached result is used only when not checking, because a checking pass must visit the
  // operations to report their errors.
  if (!check) {
    auto known = after.find(key);
    if (known != after.end())
      return known->second;
  }
  State entry = state;
  for (Block &block : region)
    state = checkCubeStateSnapshots(block, state, check, error);
  after[{&region, entry.pack()}] = state;
  return state;
}

// `before` is null for `scf.for`, whose body alone forms the cycle. For `scf.while` the state
// passes through the before region on each trip and also on the way out.
State CubeStateChecker::applyLoop(Region *before, Region &afterRegion,
                                  State entry, bool check, bool &error) {
  auto throughBefore = [&](State state, bool checking, bool &flag) {
    return before ? applyRegion(*before, state, checking, flag) : state;
  };
  State header = entry;
  bool converged = false;
  // Iterates without reporting, since early header states are provisional. If the direction is
  // Initial on entry and the body sets N, the first round gives Unknown; the second gives Unknown
  // again and converges.
  for (unsigned round = 0; round < kMaxLoopRounds && !converged; ++round) {
    bool ignored = false;
    State next = entry.meet(applyRegion(
        afterRegion, throughBefore(header, false, ignored), false, ignored));
    converged = next == header;
    header = next;
  }
  if (!converged)
    header = State::unknown();
  // Only now are errors reported, against the settled header. The loop is left from the end of the
  // before region, or from the header for `scf.for`, which also covers zero trips.
  State exit = throughBefore(header, check, error);
  (void)applyRegion(afterRegion, exit, check, error);
  return exit;
}

// Looks only at nested operations, not at `op` itself, and caches the answer because loop rounds
// ask again.
bool CubeStateChecker::containsCubeStateOp(Operation *op) {
  auto known = holdsCubeState.find(op);
  if (known != holdsCubeState.end())
    return known->second;
  bool found = false;
  for (Region &region : op->getRegions()) {
    region.walk([&](Operation *nested) {
      if (isCubeSetter(nested) || isa<orvcube::MmadOp>(nested)) {
        found = true;
        return WalkResult::interrupt();
      }
      return WalkResult::advance();
    });
    if (found)
      break;
  }
  holdsCubeState[op] = found;
  return found;
}

State CubeStateChecker::applyOp(Operation *op, State state, bool check,
                                bool &error) {
  if (isa<orvcube::EnableZf32Op>(op)) {
    state.zf32Enable = State::kEnabled;
    // Enabling supplies nearest-even only if no rounding was ever set. An earlier choice survives,
    // and an Unknown rounding stays Unknown until it is set explicitly.
    if (state.zf32Rounding == State::kInitial)
      state.zf32Rounding = State::kNearestEven;
    return state;
  }
  if (auto round = dyn_cast<orvcube::SetZf32RoundModeOp>(op)) {
    // The rounding is still recorded after the error, so later operations are checked against it.
    if (check && state.zf32Enable != State::kEnabled) {
      round.emitOpError("requires orvcube.enable_zf32 on every incoming path");
      error = true;
    }
    state.zf32Rounding = round.getMode() == orvenum::ZF32RoundMode::nearest_even
                             ? State::kNearestEven
                             : State::kNearestAway;
    return state;
  }
  if (isa<orvcube::SetFp32ModeOp>(op)) {
    // The rounding code is kept while disabled: enable, set nearest-away, disable, enable again
    // ends with nearest-away.
    state.zf32Enable = State::kDisabled;
    return state;
  }
  if (isa<orvcube::EnableZuf8Op>(op)) {
    state.eightBitFormat = State::kZuf8;
    return state;
  }
  if (isa<orvcube::EnableFp8Op>(op)) {
    state.eightBitFormat = State::kFp8;
    return state;
  }
  if (auto direction = dyn_cast<orvcube::SetMmadDirectionOp>(op)) {
    state.mmadDirection = direction.getDirection() == orvenum::MmadDirection::n
                              ? State::kDirectionN
                              : State::kDirectionM;
    return state;
  }
  if (auto mmad = dyn_cast<orvcube::MmadOp>(op)) {
    if (check)
      checkMmad(mmad, state, error);
    return state;
  }
  if (auto branch = dyn_cast<scf::IfOp>(op)) {
    // Both branches start from the same state, and a missing else passes it on unchanged. If only
    // the then branch changes the direction, the direction is Unknown afterwards while the other
    // codes keep their values.
    State thenState = applyRegion(branch.getThenRegion(), state, check, error);
    State elseState =
        branch.getElseRegion().empty()
            ? state
            : applyRegion(branch.getElseRegion(), state, check, error);
    return thenState.meet(elseState);
  }
  if (auto loop = dyn_cast<scf::ForOp>(op))
    return applyLoop(nullptr, loop.getRegion(), state, check, error);
  if (auto loop = dyn_cast<scf::WhileOp>(op))
    return applyLoop(&loop.getBefore(), loop.getAfter(), state, check, error);
  // A region operation without cube setters or multiplications inside cannot affect the state, so
  // it passes through. Otherwise the control flow is not modelled and the state becomes Unknown,
  // even when no error is being reported.
  if (op->getNumRegions() == 0 || !containsCubeStateOp(op))
    return state;
  if (check) {
    op->emitOpError("Cube control state in this region operation is "
                    "unsupported; use scf.if, scf.for, or scf.while");
    error = true;
  }
  return State::unknown();
}

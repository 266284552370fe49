//===- VfEffects.cpp - storage effect summaries of VF regions -------------===//
//
// The summary folds the declared memory effects of every op of a VF body
// into one mask per operand. An effect on a value is attributed to every
// operand the value may be derived from: the source walk follows selections,
// values merged by structured control flow and one address-provenance step
// at a time. The walk is a graph search (loop-carried values make cycles);
// its answer is memoized per value for the duration of one summary, with the
// strongly connected components of the source graph sharing one answer, so
// a body costs time linear in the values it reaches.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/VfEffects.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirResources.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Builders.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/StringSwitch.h"

using namespace mlir;
using namespace mlir::velkir;

/// Raw register ops whose effects on the register state name no value and
/// no pointer; such effects do not make a summary incomplete.
static bool isExemptRawRegOp(Operation *op) {
  if (!op->isRegistered())
    return false;
  return llvm::StringSwitch<bool>(op->getName().getStringRef())
      .Cases("velkir.raw_reg.load_unalign_init", "velkir.raw_reg.mem_bar",
             "velkir.raw_reg.squeeze_store_reg",
             "velkir.raw_reg.storealign_squeeze_status",
             "velkir.raw_reg.store_unalign_begin", true)
      .Cases("velkir.raw_reg.store_unalign", "velkir.raw_reg.store_unalign_post",
             "orvvec.dump_reg", true)
      .Default(false);
}

/// The values `value` is derived from, by the first rule that applies:
/// the candidates of a selection, the values merged into a structured
/// control-flow merge point, else the next value of one provenance step.
static void collectSourceValues(Value value, SmallVectorImpl<Value> &out) {
  if (auto select = value.getDefiningOp<TensorSelectOp>()) {
    for (Value candidate : select->getOperands().drop_front())
      out.push_back(candidate);
    return;
  }
  if (auto select = value.getDefiningOp<arith::SelectOp>()) {
    out.push_back(select.getTrueValue());
    out.push_back(select.getFalseValue());
    return;
  }
  if (collectScfIncomingValues(value, out))
    return;
  if (Value next = traceTypedAddressRoot(value).second)
    out.push_back(next);
}

/// The operand indices whose value lies in the source set of `root`.
/// Tarjan's algorithm over the source graph, iterative so that long view
/// chains cannot exhaust the stack; every value it completes is memoized.
static ArrayRef<unsigned> getReachedOperands(VfEffectSummaryState &state,
                                             Value root) {
  if (auto it = state.reachIndex.find(root); it != state.reachIndex.end())
    return state.reachSets[it->second];

  unsigned numOperands = state.operandValues.size();
  llvm::DenseMap<Value, unsigned> order;
  SmallVector<Value, 16> nodes;
  SmallVector<unsigned, 16> lowLink;
  SmallVector<bool, 16> onStack;
  SmallVector<llvm::BitVector, 16> bits;
  SmallVector<unsigned, 16> sccStack;
  struct Frame {
    unsigned node;
    SmallVector<Value, 4> sources;
    unsigned next = 0;
  };
  SmallVector<Frame, 16> frames;

  auto enter = [&](Value value) {
    unsigned id = nodes.size();
    order[value] = id;
    nodes.push_back(value);
    lowLink.push_back(id);
    onStack.push_back(true);
    llvm::BitVector own(numOperands);
    if (auto it = state.operandPositions.find(value);
        it != state.operandPositions.end())
      for (unsigned index : it->second)
        own.set(index);
    bits.push_back(std::move(own));
    sccStack.push_back(id);
    Frame frame{id, {}, 0};
    collectSourceValues(value, frame.sources);
    frames.push_back(std::move(frame));
  };

  enter(root);
  while (!frames.empty()) {
    Frame &frame = frames.back();
    unsigned node = frame.node;
    if (frame.next < frame.sources.size()) {
      Value source = frame.sources[frame.next++];
      if (!source)
        continue;
      if (auto done = state.reachIndex.find(source);
          done != state.reachIndex.end()) {
        for (unsigned index : state.reachSets[done->second])
          bits[node].set(index);
        continue;
      }
      auto seen = order.find(source);
      if (seen == order.end()) {
        enter(source);
        continue;
      }
      if (onStack[seen->second])
        lowLink[node] = std::min(lowLink[node], seen->second);
      continue;
    }

    frames.pop_back();
    if (lowLink[node] == node) {
      // `node` roots a component: its members share one answer.
      llvm::BitVector all(numOperands);
      SmallVector<unsigned, 4> members;
      while (true) {
        unsigned member = sccStack.pop_back_val();
        onStack[member] = false;
        all |= bits[member];
        members.push_back(member);
        if (member == node)
          break;
      }
      unsigned setIndex = state.reachSets.size();
      state.reachSets.emplace_back();
      for (unsigned index : all.set_bits())
        state.reachSets.back().push_back(index);
      for (unsigned member : members) {
        bits[member] = all;
        state.reachIndex[nodes[member]] = setIndex;
      }
    }
    if (!frames.empty()) {
      unsigned parent = frames.back().node;
      if (onStack[node])
        lowLink[parent] = std::min(lowLink[parent], lowLink[node]);
      else
        bits[parent] |= bits[node];
    }
  }
  return state.reachSets[state.reachIndex.lookup(root)];
}

void mlir::velkir::collectVfOperandEffects(VfEffectSummaryState &state,
                                           Operation *op) {
  auto effectOp = dyn_cast<MemoryEffectOpInterface>(op);
  if (!effectOp)
    return;
  SmallVector<MemoryEffects::EffectInstance, 4> effects;
  effectOp.getEffects(effects);

  for (const MemoryEffects::EffectInstance &effect : effects) {
    if (effect.getResource() &&
        effect.getResource()->getResourceID() ==
            TypeID::get<DebugOutputResource>())
      continue;
    bool isRead = isa<MemoryEffects::Read>(effect.getEffect());
    bool isWrite = isa<MemoryEffects::Write>(effect.getEffect());

    SmallVector<Value, 4> candidates;
    if (Value value = effect.getValue()) {
      candidates.push_back(value);
    } else {
      for (Value operand : op->getOperands())
        if (isa<PointerType>(operand.getType()))
          candidates.push_back(operand);
    }
    if (candidates.empty()) {
      if ((isRead || isWrite) && !isExemptRawRegOp(op))
        state.complete = false;
      continue;
    }

    for (Value candidate : candidates) {
      ArrayRef<unsigned> reached = getReachedOperands(state, candidate);
      for (unsigned index : reached) {
        if (isRead)
          state.masks[index] |= kVfEffectRead;
        if (isWrite)
          state.masks[index] |= kVfEffectWrite;
      }
      if (reached.empty() &&
          isa<velkir::TensorType, ChannelType, PointerType>(candidate.getType()))
        state.complete = false;
    }
  }
}

void mlir::velkir::summarizeVfEffects(Operation *regionOp,
                                      ValueRange operandValues,
                                      ArrayRef<Operation *> bodyOps) {
  regionOp->removeAttr(attr::kVfUnknownEffects);

  VfEffectSummaryState state;
  state.regionOp = regionOp;
  state.operandValues.assign(operandValues.begin(), operandValues.end());
  state.masks.assign(state.operandValues.size(), kVfEffectNone);
  for (auto [index, value] : llvm::enumerate(state.operandValues))
    state.operandPositions[value].push_back(index);

  for (Operation *bodyOp : bodyOps)
    bodyOp->walk([&](Operation *nested) {
      collectVfOperandEffects(state, nested);
    });

  Builder builder(regionOp->getContext());
  if (!state.complete)
    regionOp->setAttr(attr::kVfUnknownEffects, builder.getUnitAttr());

  SmallVector<Attribute, 8> masks;
  masks.reserve(state.masks.size());
  for (uint8_t mask : state.masks)
    masks.push_back(builder.getIntegerAttr(builder.getI8Type(), mask));
  regionOp->setAttr(attr::kVfArgEffects, builder.getArrayAttr(masks));

  // An op without an effect model that touches a Tensor hides its accesses.
  for (Operation *bodyOp : bodyOps)
    bodyOp->walk([&](Operation *nested) {
      if (nested->getNumRegions() != 0 ||
          nested->hasTrait<OpTrait::IsTerminator>() ||
          isa<MemoryEffectOpInterface>(nested))
        return;
      if (llvm::any_of(nested->getOperandTypes(),
                       [](Type type) { return isa<velkir::TensorType>(type); }))
        regionOp->setAttr(attr::kVfUnknownEffects, builder.getUnitAttr());
    });
}

std::optional<SmallVector<uint8_t, 8>>
mlir::velkir::readVfArgEffects(Operation *vfOp) {
  if (vfOp->getAttr(attr::kVfUnknownEffects))
    return std::nullopt;
  auto array = dyn_cast_or_null<ArrayAttr>(vfOp->getAttr(attr::kVfArgEffects));
  if (!array || array.size() != vfOp->getNumOperands())
    return std::nullopt;
  SmallVector<uint8_t, 8> masks;
  for (Attribute element : array) {
    // Only the form a summary writes: an i8 with the read and write bits.
    auto mask = dyn_cast<IntegerAttr>(element);
    if (!mask || !mask.getType().isSignlessInteger(8))
      return std::nullopt;
    uint64_t bits = mask.getValue().getZExtValue();
    if (bits > (kVfEffectRead | kVfEffectWrite))
      return std::nullopt;
    masks.push_back(static_cast<uint8_t>(bits));
  }
  return masks;
}

uint8_t mlir::velkir::getVfEffectMaskOf(Operation *vfOp,
                                        ArrayRef<uint8_t> masks, Value value) {
  uint8_t combined = kVfEffectNone;
  for (auto [index, operand] : llvm::enumerate(vfOp->getOperands()))
    if (operand == value && index < masks.size())
      combined |= masks[index];
  return combined;
}

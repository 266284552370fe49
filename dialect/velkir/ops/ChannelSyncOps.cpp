//===- ChannelSyncOps.cpp - channel and synchronization operations --------===//
//
// The generated classes of ops/ChannelSyncOps.td and their hand-written
// rules: the result-type inference of the channel operations, the channel
// and wait verifiers and the effects of the waits.
//
// Inference fails without a diagnostic of its own and never reads an operand
// that is not there. The inferring builders stop the process when inference
// fails, so code building from unchecked input calls `inferReturnTypes`
// first and reports.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirResources.h"

using namespace mlir;
using namespace mlir::velkir;

/// A read of the flag tensor, then a write of the scalar cache the poll goes
/// through.
static void addFlagPollEffects(
    OpOperand &flag,
    SmallVectorImpl<SideEffects::EffectInstance<MemoryEffects::Effect>>
        &effects) {
  effects.emplace_back(MemoryEffects::Read::get(), &flag);
  effects.emplace_back(MemoryEffects::Write::get(),
                       ScalarCacheResource::get());
}

/// The rule shared by the waits: a GM flag tensor of 32-bit integers (signless
/// or unsigned), a value of that element type, a non-negative pause (busy
/// waits only) and a coordinate inside the tensor.
static LogicalResult verifyFlagWait(Operation *op, velkir::TensorType tensor,
                                    Type valueType, CoordType coord,
                                    std::optional<int64_t> pauseNops) {
  PointerType pointer = tensor.getPointer();
  if (pointer.getMemloc() != MemLoc::gm)
    return op->emitOpError() << "supports only GM memrefs, got "
                             << stringifyMemLoc(pointer.getMemloc());
  Type element = pointer.getDtype();
  auto integer = dyn_cast<IntegerType>(element);
  if (!integer || integer.getWidth() != 32 || integer.isSigned())
    return op->emitOpError()
           << "requires an int32 or uint32 GM element type, got " << element;
  if (valueType != element)
    return op->emitOpError() << "expected value type " << valueType
                             << " does not match memref element type "
                             << element;
  if (pauseNops && *pauseNops < 0)
    return op->emitOpError()
           << "requires pause_nops >= 0, got " << *pauseNops;
  return verifyCoordAgainstLogicalShape(
      op, tensor.getLogicalLayout().getShape(), coord);
}

template <typename OpT>
static LogicalResult verifyBusyWait(OpT op, int64_t pauseNops) {
  return verifyFlagWait(op, op.getMemref().getType(), op.getValue().getType(),
                        op.getCoord().getType(), pauseNops);
}

/// The slot tensor of the channel in operand 0: the inference of
/// `channel_produce` and `channel_consume`, whose members are generated.
static LogicalResult
inferChannelSlotTensor(ValueRange operands,
                       SmallVectorImpl<Type> &inferredReturnTypes) {
  if (operands.empty() || !operands[0])
    return failure();
  auto channel = dyn_cast<ChannelType>(operands[0].getType());
  if (!channel)
    return failure();
  inferredReturnTypes.push_back(channel.getElement());
  return success();
}

/// The rule of the channel selections: the result is the slot tensor.
static LogicalResult verifyChannelSelect(Operation *op, ChannelType channel,
                                         Type result) {
  if (result != channel.getElement())
    return op->emitOpError()
           << "selected Tensor must carry the declared slot layout";
  return success();
}

/// custom<SlotType>: the one written tensor type is the slot's and the
/// result's, in its stripped form.
static ParseResult parseSlotType(OpAsmParser &parser, Type &memrefType,
                                 Type &resType) {
  velkir::TensorType tensor;
  if (parser.parseCustomTypeWithFallback(tensor))
    return failure();
  memrefType = resType = tensor;
  return success();
}

static void printSlotType(OpAsmPrinter &printer, Operation *, Type memrefType,
                          Type) {
  if (auto tensor = dyn_cast<velkir::TensorType>(memrefType))
    printer.printStrippedAttrOrType(tensor);
  else
    printer.printType(memrefType);
}

#define GET_OP_CLASSES
#include "dialect/velkir/ChannelSyncOps.cpp.inc"

//===----------------------------------------------------------------------===//
// make_channel
//===----------------------------------------------------------------------===//

static constexpr StringLiteral kChannelKindAttr = "velkir.channel.kind";
static constexpr StringLiteral kChannelSyncIdsAttr = "velkir.channel.sync_ids";

/// A channel of the first slot's tensor type, one slot per operand; the kind
/// comes from `velkir.channel.kind` (same_core when absent). Fails when there
/// is no slot, the first slot is not a tensor, or the kind is not a
/// ChannelKind attribute.
LogicalResult MakeChannelOp::inferReturnTypes(
    MLIRContext *context, std::optional<Location>, ValueRange operands,
    DictionaryAttr attributes, OpaqueProperties, RegionRange,
    SmallVectorImpl<Type> &inferredReturnTypes) {
  if (operands.empty() || !operands[0])
    return failure();
  auto element = dyn_cast<velkir::TensorType>(operands[0].getType());
  if (!element)
    return failure();
  ChannelKind kind = ChannelKind::same_core;
  if (Attribute attr = attributes ? attributes.get(kChannelKindAttr)
                                  : Attribute()) {
    auto kindAttr = dyn_cast<ChannelKindAttr>(attr);
    if (!kindAttr)
      return failure();
    kind = kindAttr.getValue();
  }
  inferredReturnTypes.push_back(ChannelType::get(
      context, element, static_cast<int64_t>(operands.size()), kind));
  return success();
}

LogicalResult MakeChannelOp::verify() {
  if (getSlots().empty())
    return emitOpError() << "requires at least one slot operand";
  auto first = cast<velkir::TensorType>(getSlots().front().getType());
  if (first.getPointer().getMemloc() == MemLoc::gm)
    return emitOpError()
           << "make_channel operates only on on-chip memrefs; GM is not "
              "allowed";
  for (Value slot : getSlots().drop_front())
    if (slot.getType() != first)
      return emitOpError() << "all slot memrefs must share the same type";
  ChannelType channel = getResult().getType();
  if (channel.getElement() != first)
    return emitOpError() << "channel element type must match slot memref type";
  if (channel.getDepth() != static_cast<int64_t>(getSlots().size()))
    return emitOpError() << "channel depth must match number of slot operands";

  auto syncIds = dyn_cast_or_null<DenseI64ArrayAttr>(
      (*this)->getAttr(kChannelSyncIdsAttr));
  if (!syncIds)
    return success();
  if (channel.getKind() != ChannelKind::cross_core)
    return emitOpError() << "SameCore channel must not have sync_ids";
  if (static_cast<int64_t>(syncIds.size()) != channel.getDepth())
    return emitOpError() << "sync_ids must contain one ID per slot";
  for (int64_t id : syncIds.asArrayRef())
    if (static_cast<uint64_t>(id) > 15)
      return emitOpError() << "sync_id must be in [0, 15]";
  return success();
}

//===----------------------------------------------------------------------===//
// channel_slot
//===----------------------------------------------------------------------===//

/// The type of the slot tensor in operand 0, when there is one.
LogicalResult ChannelSlotOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands,
    DictionaryAttr, OpaqueProperties, RegionRange,
    SmallVectorImpl<Type> &inferredReturnTypes) {
  if (operands.empty() || !operands[0])
    return failure();
  inferredReturnTypes.push_back(operands[0].getType());
  return success();
}

//===----------------------------------------------------------------------===//
// try_wait (the busy waits' verifiers are generated)
//===----------------------------------------------------------------------===//

LogicalResult TryWaitOp::verify() {
  return verifyFlagWait(*this, getMemref().getType(), getValue().getType(),
                        getCoord().getType(), std::nullopt);
}

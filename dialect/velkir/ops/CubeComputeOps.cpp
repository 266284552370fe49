//===- CubeComputeOps.cpp - cube compute operation classes ----------------===//
//
// The generated classes of ops/CubeComputeOps.td and the effect lists that
// depend on attributes and operand types: the matrix multiply reads its
// accumulator when it does not start afresh, the stores read their
// destination when they accumulate atomically and read a tensor
// dequantization scale. `MatMulOp::verify` is in MatMulSemantics.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirResources.h"

using namespace mlir;
using namespace mlir::velkir;

using EffectList =
    SmallVectorImpl<SideEffects::EffectInstance<MemoryEffects::Effect>>;

static void addEffect(EffectList &effects, MemoryEffects::Effect *effect,
                      OpOperand *operand) {
  if (operand)
    effects.emplace_back(effect, operand);
}

void MatMulOp::getEffects(EffectList &effects) {
  Operation *op = getOperation();
  OpOperand *dst = getFirstOfGroup(op, getODSOperandIndexAndLength(0));
  addEffect(effects, MemoryEffects::Write::get(), dst);
  // Accumulating into the existing contents reads them.
  if (getFirstOfGroup(op, getODSOperandIndexAndLength(4)) || !getInit())
    addEffect(effects, MemoryEffects::Read::get(), dst);
  for (unsigned group : {1u, 2u, 3u})
    addEffect(effects, MemoryEffects::Read::get(),
              getFirstOfGroup(op, getODSOperandIndexAndLength(group)));
  effects.emplace_back(MemoryEffects::Read::get(),
                       orvcube::CubeControlResource::get());
}

/// Write dst, read src, read a tensor `deq_scale`; an atomic store reads its
/// destination first.
static void addStoreEffects(Operation *op, bool atomic,
                            std::pair<unsigned, unsigned> deqScaleGroup,
                            EffectList &effects) {
  OpOperand *dst = op->getNumOperands() > 0 ? &op->getOpOperand(0) : nullptr;
  OpOperand *src = op->getNumOperands() > 1 ? &op->getOpOperand(1) : nullptr;
  if (atomic)
    addEffect(effects, MemoryEffects::Read::get(), dst);
  addEffect(effects, MemoryEffects::Write::get(), dst);
  addEffect(effects, MemoryEffects::Read::get(), src);
  OpOperand *deqScale = getFirstOfGroup(op, deqScaleGroup);
  if (deqScale && isa<velkir::TensorType>(deqScale->get().getType()))
    effects.emplace_back(MemoryEffects::Read::get(), deqScale);
}

void CubeStoreGMOp::getEffects(EffectList &effects) {
  Operation *op = getOperation();
  bool atomic = getAtomicAdd() ||
                getFirstOfGroup(op, getODSOperandIndexAndLength(6)) != nullptr;
  addStoreEffects(op, atomic, getODSOperandIndexAndLength(5), effects);
}

void CubeStoreL1Op::getEffects(EffectList &effects) {
  addStoreEffects(getOperation(), /*atomic=*/false,
                  getODSOperandIndexAndLength(4), effects);
}

void CubeStoreUBOp::getEffects(EffectList &effects) {
  addStoreEffects(getOperation(), /*atomic=*/false,
                  getODSOperandIndexAndLength(5), effects);
}

#define GET_OP_CLASSES
#include "dialect/velkir/CubeComputeOps.cpp.inc"

//===- MatrixVerify.cpp - rules and effects of orvcube.mmad ---------------===//
//
// The pairing of the MX scales with `mx_mode`, the fp4 rule and the bias
// rules of the matrix multiply, and its memory effects (the first read of the
// destination depends on `c_matrix_init_val` and the bias).
//
//===----------------------------------------------------------------------===//

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/velkir/VelkirTypes.h"

using namespace mlir;
using namespace mlir::orvcube;

LogicalResult MmadOp::verify() {
  bool hasScaleA = static_cast<bool>(getScaleA());
  bool hasScaleB = static_cast<bool>(getScaleB());
  if (hasScaleA != hasScaleB)
    return emitOpError("scale_a and scale_b must be both present or both "
                       "absent");
  bool hasScales = hasScaleA;
  // A defaulted property can still be absent (an inherent-attribute store of
  // the wrong kind clears it); absent reads as its default, false.
  BoolAttr mxMode = getMxModeAttr();
  if ((mxMode && mxMode.getValue()) != hasScales)
    return emitOpError("mx_mode and scale_a/scale_b must agree (mx_mode=true "
                       "iff scales present)");
  if (!hasScales && isa<velkir::Fp4x2E2M1Type>(
                        cast<ShapedType>(getA().getType()).getElementType()))
    return emitOpError("fp4 mmad requires mx_mode=true with scale_a/scale_b; "
                       "there is no unscaled fp4 mmad overload");

  Value bias = getBias();
  if (static_cast<bool>(bias) != static_cast<bool>(getBiasOffset()))
    return emitOpError("bias and bias_offset must be both present or both "
                       "absent");
  if (!bias)
    return success();
  auto biasType = cast<BaseMemRefType>(bias.getType());
  if (!orvenum::hasMemRefSpace(biasType, orvenum::memref_space::kBias))
    return emitOpError("bias operand must use BIAS address space 8");
  if (getCMatrixInitVal())
    return emitOpError("bias MMAD requires c_matrix_init_val=false");
  return success();
}

void MmadOp::getEffects(
    SmallVectorImpl<SideEffects::EffectInstance<MemoryEffects::Effect>>
        &effects) {
  auto *read = MemoryEffects::Read::get();
  auto *write = MemoryEffects::Write::get();
  auto *buffers = SideEffects::DefaultResource::get();
  // Groups are located from the segment sizes and checked against the
  // operand count, so an operation that has not been verified is safe.
  auto addEffect = [&](MemoryEffects::Effect *effect, unsigned group) {
    auto [start, length] = getODSOperandIndexAndLength(group);
    if (length == 1 && start < getOperation()->getNumOperands())
      effects.emplace_back(effect, &getOperation()->getOpOperand(start),
                           buffers);
  };
  auto [biasStart, biasLength] = getODSOperandIndexAndLength(6);
  (void)biasStart;
  BoolAttr initVal = getCMatrixInitValAttr();
  if (initVal && !initVal.getValue() && biasLength == 0)
    addEffect(read, 0);
  addEffect(write, 0);
  // The left and right matrices, scale_a, scale_b and the bias.
  for (unsigned group : {2u, 3u, 4u, 5u, 6u})
    addEffect(read, group);
  effects.emplace_back(read, CubeControlResource::get());
}

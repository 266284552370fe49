//===- VfOps.cpp - VF region and debug operations -------------------------===//
//
// The generated classes of ops/VfOps.td and their hand-written rules: the
// verifier of `orvvec.vf` (block arguments, then the VF body rules) and the
// dump checks of `orvvec.dump_reg`.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecRules.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/BuiltinAttributes.h"

using namespace mlir;
using namespace mlir::orvvec;

#define GET_OP_CLASSES
#include "dialect/orvvec/VfOps.cpp.inc"

//===----------------------------------------------------------------------===//
// orvvec.vf
//===----------------------------------------------------------------------===//

LogicalResult VfOp::verify() {
  // The region check of the generated invariants guarantees one block.
  Block &entry = getBody().front();
  if (entry.getNumArguments() != getNumOperands())
    return emitOpError("entry block argument count (")
           << entry.getNumArguments() << ") must match operand count ("
           << getNumOperands() << ")";
  for (auto [index, operand, argument] :
       llvm::enumerate(getOperands(), entry.getArguments())) {
    if (operand.getType() != argument.getType())
      return emitOpError("operand #")
             << index << " type " << operand.getType()
             << " does not match block argument type " << argument.getType();
  }
  return verifyVfNesting(getOperation());
}

//===----------------------------------------------------------------------===//
// orvvec.dump_reg
//===----------------------------------------------------------------------===//

/// The integer held by the constant that defines `value`, if any: an integer
/// attribute or a splat of integers under the producer's `value`. The
/// producer may not have been verified yet (verification follows block
/// order), so its attribute is read, not folded.
static std::optional<APInt> getConstantIntOperand(Value value) {
  Operation *producer = value.getDefiningOp();
  if (!producer || !producer->hasTrait<OpTrait::ConstantLike>())
    return std::nullopt;
  Attribute attr = producer->getAttr("value");
  if (auto splat = dyn_cast_if_present<SplatElementsAttr>(attr))
    attr = splat.getSplatValue<Attribute>();
  auto integer = dyn_cast_if_present<IntegerAttr>(attr);
  if (!integer || !isa<IntegerType, IndexType>(integer.getType()))
    return std::nullopt;
  return integer.getValue();
}

/// Whether `value`, read as a signed integer, lies in 0..max.
static bool isInRange(const APInt &value, uint64_t max) {
  if (value.isNegative())
    return false;
  return value.getActiveBits() <= 64 && value.getZExtValue() <= max;
}

LogicalResult DumpRegOp::verify() {
  Type dtype = getDumpDtype();
  if (dtype.isF64())
    return emitOpError("native dump does not support float64");
  bool isEightBitStorage = isa<velkir::ZuFloat8Type, velkir::FP8E8M0Type>(dtype);
  bool isPackedFourBit = isa<velkir::Fp4x2E2M1Type, velkir::Fp4x2E1M2Type,
                             velkir::Int4x2Type>(dtype);
  if (!isEightBitStorage && !isPackedFourBit &&
      !isa<IntegerType, FloatType>(dtype))
    return emitOpError("native dump requires a scalar element dtype");

  unsigned width = 8;
  if (isPackedFourBit)
    width = 0;
  else if (!isEightBitStorage && !dtype.isInteger(1))
    width = dtype.getIntOrFloatBitWidth();
  Type regElement = getReg().getType().getElementType();
  if (width < 8 || width % 8 != 0 || regElement.isInteger(1))
    return emitOpError("requires a byte-addressable 256-byte register carrier");

  if (std::optional<APInt> count = getConstantIntOperand(getCount()))
    if (!isInRange(*count, 2048 / width))
      return emitOpError("count must fit in one 256-byte register");
  if (std::optional<APInt> desc = getConstantIntOperand(getDesc()))
    if (!isInRange(*desc, 4294967295u))
      return emitOpError("desc must fit in uint32");
  return success();
}

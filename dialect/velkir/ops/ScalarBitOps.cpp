//===- ScalarBitOps.cpp - scalar bit operations ---------------------------===//
//
// The generated classes of ops/ScalarBitOps.td and their verifiers, which
// hold every type rule of the family. The bit counts share one rule, as do
// set_nthbit and clear_nthbit; their `verify` is generated from the ODS
// classes and calls the rules below.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

/// clz, ffs, ffz, popc, zero_bits_cnt: ui64 -> i64.
static LogicalResult verifyBitCountTypes(Operation *op) {
  Type input = op->getOperand(0).getType();
  Type result = op->getResult(0).getType();
  if (!input.isUnsignedInteger(64) || !result.isSignlessInteger(64))
    return op->emitOpError() << "requires ui64 input and i64 result, got "
                             << input << " -> " << result;
  return success();
}

/// set_nthbit, clear_nthbit: (ui64 bits, i64 idx) -> ui64.
static LogicalResult verifyNthBitTypes(Operation *op) {
  Type bits = op->getOperand(0).getType();
  Type idx = op->getOperand(1).getType();
  Type result = op->getResult(0).getType();
  if (!bits.isUnsignedInteger(64) || !idx.isSignlessInteger(64) ||
      !result.isUnsignedInteger(64))
    return op->emitOpError() << "requires (ui64 bits, i64 idx) -> ui64, got "
                             << bits << ", " << idx << " -> " << result;
  return success();
}

#define GET_OP_CLASSES
#include "dialect/velkir/ScalarBitOps.cpp.inc"

LogicalResult ScalarSflbitsOp::verify() {
  Type input = getInput().getType();
  Type result = getResult().getType();
  if (!input.isSignlessInteger(64) || !result.isSignlessInteger(64))
    return emitOpError() << "requires i64 input and i64 result, got " << input
                         << " -> " << result;
  return success();
}

LogicalResult ScalarFloat2Int32Op::verify() {
  Type input = getInput().getType();
  Type result = getResult().getType();
  if (!input.isF32() || !result.isSignlessInteger(32))
    return emitOpError() << "requires f32 input and i32 result, got " << input
                         << " -> " << result;
  switch (getRounding()) {
  case RoundingMode::rn:
  case RoundingMode::rna:
  case RoundingMode::rd:
  case RoundingMode::ru:
    return success();
  default:
    return emitOpError() << "supports only rd, ru, rn, or rna rounding";
  }
}

/// Between an unsigned storage carrier and a signless scalar carrier of the
/// same width, in either direction.
LogicalResult ScalarStorageCastOp::verify() {
  Type input = getInput().getType();
  Type result = getResult().getType();
  auto inputInt = dyn_cast<IntegerType>(input);
  auto resultInt = dyn_cast<IntegerType>(result);
  if (!inputInt || !resultInt)
    return emitOpError() << "requires integer input/result types, got "
                         << input << " and " << result;
  if (inputInt.getWidth() != resultInt.getWidth())
    return emitOpError() << "requires equal-width input/result types, got "
                         << input << " and " << result;
  bool storageToScalar = inputInt.isUnsigned() && resultInt.isSignless();
  bool scalarToStorage = inputInt.isSignless() && resultInt.isUnsigned();
  if (!storageToScalar && !scalarToStorage)
    return emitOpError() << "requires one unsigned storage carrier and one "
                            "signless scalar carrier, got "
                         << input << " and " << result;
  return success();
}

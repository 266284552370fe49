//===- ComputeOps.cpp - computations on vector data registers -------------===//
//
// The hand-written parts of ops/ComputeOps.td: the textual form of the carry
// operations, the element-type rules of the rounding operations, of
// `orvvec.cast` and of `orvvec.deintlv`, and the result names of the
// two-result operations. The generated classes are compiled in shards (see
// the family list in CMakeLists.txt).
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecRules.h"

using namespace mlir;
using namespace mlir::orvvec;

//===----------------------------------------------------------------------===//
// Carry form: orvvec.addc, orvvec.subc
//===----------------------------------------------------------------------===//

/// Parses `lhs, rhs[, carry_in], mask attr-dict : <lhs>, <rhs> -> carry, <dst>`:
/// three operands mean no carry input, four mean the third one is it.
static ParseResult parseCarryOp(OpAsmParser &parser, OperationState &result) {
  SmallVector<OpAsmParser::UnresolvedOperand, 4> operands;
  SMLoc operandsLoc = parser.getCurrentLocation();
  if (parser.parseOperandList(operands))
    return failure();
  if (parser.parseOptionalAttrDict(result.attributes))
    return failure();

  VRegType lhsType, rhsType, dstType;
  MaskType carryType;
  if (parser.parseColon() || parser.parseCustomTypeWithFallback(lhsType) ||
      parser.parseComma() || parser.parseCustomTypeWithFallback(rhsType) ||
      parser.parseArrow() || parser.parseType(carryType) ||
      parser.parseComma() || parser.parseCustomTypeWithFallback(dstType))
    return failure();

  // The masks: the carry input, if any, and the last operand. Any other
  // operand count fails in the resolution ("<n> operands present, but
  // expected <3 or 4>").
  SmallVector<Type, 4> operandTypes(operands.size() > 3 ? 4 : 3,
                                    MaskType::get(parser.getContext()));
  operandTypes[0] = lhsType;
  operandTypes[1] = rhsType;
  result.addTypes({carryType, dstType});
  return parser.resolveOperands(operands, operandTypes, operandsLoc,
                                result.operands);
}

/// Prints a data-register type in its short form `<f32>`, any other type
/// in full.
static void printRegisterType(OpAsmPrinter &printer, Type type) {
  if (auto vreg = dyn_cast<VRegType>(type))
    printer.printStrippedAttrOrType(vreg);
  else
    printer << type;
}

static void printCarryOp(Operation *op, Value carryIn, OpAsmPrinter &printer) {
  ValueRange operands = op->getOperands();
  printer << ' ' << operands[0] << ", " << operands[1];
  if (carryIn)
    printer << ", " << carryIn;
  printer << ", " << operands.back();
  printer.printOptionalAttrDict(op->getAttrs());
  printer << " : ";
  printRegisterType(printer, operands[0].getType());
  printer << ", ";
  printRegisterType(printer, operands[1].getType());
  printer << " -> " << op->getResult(0).getType() << ", ";
  printRegisterType(printer, op->getResult(1).getType());
}

ParseResult VAddcOp::parse(OpAsmParser &parser, OperationState &result) {
  return parseCarryOp(parser, result);
}

void VAddcOp::print(OpAsmPrinter &printer) {
  printCarryOp(*this, getCarryIn(), printer);
}

ParseResult VSubcOp::parse(OpAsmParser &parser, OperationState &result) {
  return parseCarryOp(parser, result);
}

void VSubcOp::print(OpAsmPrinter &printer) {
  printCarryOp(*this, getCarryIn(), printer);
}

//===----------------------------------------------------------------------===//
// Result names of the two-result operations
//===----------------------------------------------------------------------===//

static void nameTwoResults(Operation *op, OpAsmSetValueNameFn setNameFn,
                           StringRef first, StringRef second) {
  setNameFn(op->getResult(0), first);
  setNameFn(op->getResult(1), second);
}

void VAddcOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  nameTwoResults(*this, setNameFn, "carry", "dst");
}

void VSubcOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  nameTwoResults(*this, setNameFn, "carry", "dst");
}

void VMullOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  nameTwoResults(*this, setNameFn, "dst0", "dst1");
}

void IntlvOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  nameTwoResults(*this, setNameFn, "low", "high");
}

void DeintlvOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  nameTwoResults(*this, setNameFn, "result0", "result1");
}

//===----------------------------------------------------------------------===//
// Element-type rules
//===----------------------------------------------------------------------===//

/// The rounding operations work on f16, bf16 and f32 registers; the source
/// has the result's type by the form's type rule.
static LogicalResult verifyFloatResult(Operation *op, VRegType result) {
  Type element = result.getElementType();
  if (element.isF16() || element.isBF16() || element.isF32())
    return success();
  return emitRequiresFloatVRegError(op);
}

LogicalResult VCeilOp::verify() {
  return verifyFloatResult(*this, getResult().getType());
}

LogicalResult VFloorOp::verify() {
  return verifyFloatResult(*this, getResult().getType());
}

LogicalResult VRintOp::verify() {
  return verifyFloatResult(*this, getResult().getType());
}

LogicalResult VRoundOp::verify() {
  return verifyFloatResult(*this, getResult().getType());
}

LogicalResult VTruncOp::verify() {
  return verifyFloatResult(*this, getResult().getType());
}

LogicalResult VCastOp::verify() {
  if (getSrc().getType().getElementType() ==
      getResult().getType().getElementType())
    return emitCastSameElementTypeError(*this);
  return success();
}

LogicalResult DeintlvOp::verify() {
  Type type = getSrc0().getType();
  if (getSrc1().getType() != type || getResult0().getType() != type ||
      getResult1().getType() != type)
    return emitOpError("all input and output vector register types must match");
  return success();
}

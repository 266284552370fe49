//===- RawCopyOps.cpp - raw cube copy and SSBUF access classes ------------===//
//
// The generated classes of ops/RawCopyOps.td and the custom form of the two
// SSBUF loads. Their hand-written rules live in CubeMovementSemantics.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOpAsm.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// cube_ssbuf_load, vec_ssbuf_load:
//   %tensor `,` %coord attr-dict `:` type(%tensor) `,` type(%coord), both
//   types stripped, the result type inferred
//===----------------------------------------------------------------------===//

template <typename OpT>
static ParseResult parseSSBufLoad(OpAsmParser &parser, OperationState &result) {
  // Taken before the first token is read, so the location handed to parseInferredResultTypes is
  // the start of the operand list, not the place where parsing ended.
  SMLoc loc = parser.getCurrentLocation();
  OpAsmParser::UnresolvedOperand tensor, coord;
  velkir::TensorType tensorType;
  CoordType coordType;
  // Each step converts to true on failure, so the chain stops at the first one that fails. The
  // operands can be resolved only after their types are read, and tensor must come before coord
  // because the printer finds them as operands 0 and 1.
  if (parser.parseOperand(tensor) || parser.parseComma() ||
      parser.parseOperand(coord) ||
      parser.parseOptionalAttrDict(result.attributes) || parser.parseColon() ||
      parser.parseCustomTypeWithFallback(tensorType) || parser.parseComma() ||
      parser.parseCustomTypeWithFallback(coordType) ||
      parser.resolveOperand(tensor, tensorType, result.operands) ||
      parser.resolveOperand(coord, coordType, result.operands))
    return failure();
  // Runs last because the inference works on `result`, which by now holds both operands and the
  // attributes. The text itself carries no result type.
  return parseInferredResultTypes<OpT>(parser, loc, result);
}

// Mirrors parseSSBufLoad token by token: a change to the separators, their order or the stripped
// types must be made in both, or printed IR no longer parses back.
static void printSSBufLoad(OpAsmPrinter &printer, Operation *op) {
  printer << ' ' << op->getOperand(0) << ", " << op->getOperand(1);
  printer.printOptionalAttrDict(op->getAttrs());
  printer << " : ";
  printTypeStrippedAs<velkir::TensorType>(printer, op->getOperand(0).getType());
  printer << ", ";
  printTypeStrippedAs<CoordType>(printer, op->getOperand(1).getType());
}

ParseResult CubeSSBufLoadOp::parse(OpAsmParser &parser,
                                   OperationState &result) {
  return parseSSBufLoad<CubeSSBufLoadOp>(parser, result);
}
void CubeSSBufLoadOp::print(OpAsmPrinter &printer) {
  printSSBufLoad(printer, getOperation());
}

ParseResult VecSSBufLoadOp::parse(OpAsmParser &parser, OperationState &result) {
  return parseSSBufLoad<VecSSBufLoadOp>(parser, result);
}
void VecSSBufLoadOp::print(OpAsmPrinter &printer) {
  printSSBufLoad(printer, getOperation());
}

#define GET_OP_CLASSES
#include "dialect/velkir/RawCopyOps.cpp.inc"

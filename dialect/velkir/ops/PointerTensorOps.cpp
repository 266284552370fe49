//===- PointerTensorOps.cpp - pointer and tensor operation classes --------===//
//
// The generated classes of ops/PointerTensorOps.td and the custom forms of
// the two operations that infer their result while parsing. Their
// hand-written rules live in PointerTensorSemantics.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOpAsm.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// make_buf: %source `,` %buf_id attr-dict `:` type(%source)
//===----------------------------------------------------------------------===//

ParseResult MakeBufOp::parse(OpAsmParser &parser, OperationState &result) {
  // Taken before any operand is consumed, so the location passed on to result inference marks the
  // start of the operand list.
  SMLoc loc = parser.getCurrentLocation();
  OpAsmParser::UnresolvedOperand source, bufId;
  velkir::TensorType sourceType;
  // A failed parse converts to true, so the chain stops at the first error. Operands can only be
  // resolved once the type after the colon is known, and resolving source before bufId fixes their
  // order in the operation.
  if (parser.parseOperand(source) || parser.parseComma() ||
      parser.parseOperand(bufId) ||
      parser.parseOptionalAttrDict(result.attributes) || parser.parseColon() ||
      parser.parseCustomTypeWithFallback(sourceType) ||
      parser.resolveOperand(source, sourceType, result.operands) ||
      parser.resolveOperand(bufId, parser.getBuilder().getI64Type(),
                            result.operands))
    return failure();
  // The text carries no result type. Inference reuses the source tensor type and fails for a gm
  // source, so both operands must be resolved first.
  return parseInferredResultTypes<MakeBufOp>(parser, loc, result);
}

void MakeBufOp::print(OpAsmPrinter &printer) {
  // The buffer ID's type is not printed because the parser always resolves it as i64.
  printer << ' ' << getSource() << ", " << getBufId();
  printer.printOptionalAttrDict((*this)->getAttrs());
  printer << " : ";
  printTypeStrippedAs<velkir::TensorType>(printer, getSource().getType());
}

//===----------------------------------------------------------------------===//
// extract_pointer: %source attr-dict `:` type(%source); `dtype` is written
// in the dictionary.
//===----------------------------------------------------------------------===//

ParseResult ExtractPointerOp::parse(OpAsmParser &parser,
                                    OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  OpAsmParser::UnresolvedOperand source;
  velkir::TensorType sourceType;
  if (parser.parseOperand(source) ||
      parseCheckedAttrDict<ExtractPointerOp>(parser, result) ||
      parser.parseColon() || parser.parseCustomTypeWithFallback(sourceType) ||
      parser.resolveOperand(source, sourceType, result.operands))
    return failure();
  // Needs the attributes parsed above: an f32 source with `dtype = i8` yields an i8 pointer in the
  // same memory location, and without `dtype` an f32 one.
  return parseInferredResultTypes<ExtractPointerOp>(parser, loc, result);
}

void ExtractPointerOp::print(OpAsmPrinter &printer) {
  printer << ' ' << getSource();
  // Nothing is elided: if `dtype` were dropped, reparsing would infer the source's element type
  // instead.
  printer.printOptionalAttrDict((*this)->getAttrs());
  printer << " : ";
  printTypeStrippedAs<velkir::TensorType>(printer, getSource().getType());
}

#define GET_OP_CLASSES
#include "dialect/velkir/PointerTensorOps.cpp.inc"

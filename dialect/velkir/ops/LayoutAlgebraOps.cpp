//===- LayoutAlgebraOps.cpp - layout-algebra operation classes ------------===//
//
// The generated classes of ops/LayoutAlgebraOps.td and the custom assembly
// directives they use. Their hand-written rules (verifiers and result-type
// inference) live in LayoutAlgebraSemantics.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOpAsm.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// custom<IntSelectTypes>: `velkir.int_select` writes only its result type.
// The selector is read as i64 and every candidate as the written type, so a
// mismatch is reported by the generated checks rather than by the parser.
//===----------------------------------------------------------------------===//

static ParseResult
parseIntSelectTypes(OpAsmParser &parser,
                    ArrayRef<OpAsmParser::UnresolvedOperand> candidates,
                    Type &selectorType, SmallVectorImpl<Type> &candidateTypes,
                    Type &resultType) {
  if (parser.parseType(resultType))
    return failure();
  selectorType = parser.getBuilder().getI64Type();
  candidateTypes.assign(candidates.size(), resultType);
  return success();
}

static void printIntSelectTypes(OpAsmPrinter &printer, Operation *,
                                OperandRange, Type, TypeRange,
                                Type resultType) {
  printer << resultType;
}

//===----------------------------------------------------------------------===//
// custom<DimIndex>: the `index` of `velkir.extract_dim` between brackets. Any
// attribute is read (a bare integer literal is an i64 one); one that is not an
// integer attribute is the wrong kind. Its width is left to the generated
// attribute check. Printed without its type.
//===----------------------------------------------------------------------===//

static ParseResult parseDimIndex(OpAsmParser &parser, IntegerAttr &index) {
  SMLoc loc = parser.getCurrentLocation();
  Attribute attr;
  if (parser.parseAttribute(attr))
    return failure();
  index = dyn_cast<IntegerAttr>(attr);
  if (!index)
    return parser.emitError(loc, "invalid kind of attribute specified");
  return success();
}

static void printDimIndex(OpAsmPrinter &printer, Operation *,
                          IntegerAttr index) {
  printer.printAttributeWithoutType(index);
}

//===----------------------------------------------------------------------===//
// extract_layout, extract_physical_layout:
//   %source attr-dict `:` type(%source), the result type inferred
//===----------------------------------------------------------------------===//

template <typename OpT>
static ParseResult parseTensorLayoutQuery(OpAsmParser &parser,
                                          OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  OpAsmParser::UnresolvedOperand source;
  Type sourceType;
  if (parser.parseOperand(source) ||
      parser.parseOptionalAttrDict(result.attributes) ||
      parser.parseColon() || parser.parseType(sourceType) ||
      parser.resolveOperand(source, sourceType, result.operands))
    return failure();
  return parseInferredResultTypes<OpT>(parser, loc, result);
}

static void printTensorLayoutQuery(OpAsmPrinter &printer, Operation *op) {
  printer << ' ' << op->getOperand(0);
  printer.printOptionalAttrDict(op->getAttrs());
  printer << " : " << op->getOperand(0).getType();
}

ParseResult ExtractLayoutOp::parse(OpAsmParser &parser,
                                   OperationState &result) {
  return parseTensorLayoutQuery<ExtractLayoutOp>(parser, result);
}
void ExtractLayoutOp::print(OpAsmPrinter &printer) {
  printTensorLayoutQuery(printer, getOperation());
}

ParseResult ExtractPhysicalLayoutOp::parse(OpAsmParser &parser,
                                           OperationState &result) {
  return parseTensorLayoutQuery<ExtractPhysicalLayoutOp>(parser, result);
}
void ExtractPhysicalLayoutOp::print(OpAsmPrinter &printer) {
  printTensorLayoutQuery(printer, getOperation());
}

#define GET_OP_CLASSES
#include "dialect/velkir/LayoutAlgebraOps.cpp.inc"

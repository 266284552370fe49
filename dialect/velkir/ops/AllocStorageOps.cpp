//===- AllocStorageOps.cpp - allocation and storage operation classes -----===//
//
// The generated classes of ops/AllocStorageOps.td and the custom forms they
// use. Their hand-written rules (verifiers and result-type inference) live
// in AllocStorageSemantics.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOpAsm.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// custom<OptionalElementIndex>: `, %index` after a field path. The comma
// decides; an operand after it is optional, so a trailing comma alone leaves
// the index out.
//===----------------------------------------------------------------------===//

static ParseResult parseOptionalElementIndex(
    OpAsmParser &parser, std::optional<OpAsmParser::UnresolvedOperand> &index) {
  // A failure here just means that no comma follows, not a syntax error: `index` stays empty and
  // the caller goes on to the closing bracket.
  if (failed(parser.parseOptionalComma()))
    return success();
  OpAsmParser::UnresolvedOperand operand;
  OptionalParseResult parsed = parser.parseOptionalOperand(operand);
  // No value means that the next token does not start an operand. A value holding failure means
  // that an operand was begun but is malformed, and that error is passed on.
  if (parsed.has_value()) {
    if (failed(*parsed))
      return failure();
    index = operand;
  }
  return success();
}

static void printOptionalElementIndex(OpAsmPrinter &printer, Operation *,
                                      Value index) {
  // A null Value is the absent index. The comma is printed together with the index, so the text
  // reads back through parseOptionalElementIndex.
  if (index)
    printer << ", " << index;
}

//===----------------------------------------------------------------------===//
// custom<MemRefType>: the memref of memref_load and memref_store. A tensor
// prints stripped, any other type in full; a complete type of any class is
// read (the operand constraint judges it), otherwise a tensor body.
//===----------------------------------------------------------------------===//

static ParseResult parseMemRefType(OpAsmParser &parser, Type &type) {
  return parser.parseCustomTypeWithFallback(type, [&](Type &body) {
    // Runs when the input does not start a complete type. TensorType::parse signals failure with a
    // null type, which is turned into a parse failure here.
    body = velkir::TensorType::parse(parser);
    return success(static_cast<bool>(body));
  });
}

static void printMemRefType(OpAsmPrinter &printer, Operation *, Type type) {
  printTypeStrippedAs<velkir::TensorType>(printer, type);
}

/// Reads an attribute without a type that must be of kind `AttrT`.
template <typename AttrT>
static ParseResult parseAttributeOfKind(OpAsmParser &parser, AttrT &attr) {
  // Taken before the attribute is consumed, so the wrong-kind error points at the attribute and
  // not past it.
  SMLoc loc = parser.getCurrentLocation();
  Attribute parsed;
  // The none type keeps the attribute parser from looking for a `: type` suffix, which matches
  // printAttributeWithoutType on the printing side.
  if (parser.parseAttribute(parsed, parser.getBuilder().getNoneType()))
    return failure();
  attr = dyn_cast<AttrT>(parsed);
  // Reached with a well-formed attribute of another kind, such as an integer where a string is
  // wanted. Without this test the caller would store a null attribute.
  if (!attr)
    return parser.emitError(loc, "invalid kind of attribute specified");
  return success();
}

//===----------------------------------------------------------------------===//
// array_load: %array `[` %index `]` attr-dict `:` type(%array)
//===----------------------------------------------------------------------===//

ParseResult ArrayLoadOp::parse(OpAsmParser &parser, OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  OpAsmParser::UnresolvedOperand array, index;
  ArrayType arrayType;
  // Each call converts to true on failure, so the chain stops at the first error. Operands are
  // first read as names and resolved once the type after the colon is known. The array is resolved
  // before the index, which makes it operand 0.
  if (parser.parseOperand(array) || parser.parseLSquare() ||
      parser.parseOperand(index) || parser.parseRSquare() ||
      parser.parseOptionalAttrDict(result.attributes) || parser.parseColon() ||
      parser.parseCustomTypeWithFallback(arrayType) ||
      parser.resolveOperand(array, arrayType, result.operands) ||
      parser.resolveOperand(index, parser.getBuilder().getIndexType(),
                            result.operands))
    return failure();
  // The result type is not part of the text. It is inferred from the operands, so they must
  // already be in `result.operands`.
  return parseInferredResultTypes<ArrayLoadOp>(parser, loc, result);
}

void ArrayLoadOp::print(OpAsmPrinter &printer) {
  printer << ' ' << getArray() << '[' << getIndex() << ']';
  printer.printOptionalAttrDict((*this)->getAttrs());
  printer << " : ";
  // The array type is enough: the index operand has the fixed type `index`, and the result type is
  // inferred again when the text is read.
  printTypeStrippedAs<ArrayType>(printer, getArray().getType());
}

//===----------------------------------------------------------------------===//
// datastruct_get: %datastruct `[` $field `]` attr-dict `:` type(%datastruct)
//===----------------------------------------------------------------------===//

ParseResult DataStructGetOp::parse(OpAsmParser &parser,
                                   OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  OpAsmParser::UnresolvedOperand datastruct;
  StringAttr field;
  DataStructType structType;
  if (parser.parseOperand(datastruct) || parser.parseLSquare() ||
      parseAttributeOfKind(parser, field) || parser.parseRSquare())
    return failure();
  // Stored before the result type is inferred, because DataStructGetOp::inferReturnTypes looks the
  // type up by this field name.
  result.getOrAddProperties<Properties>().field = field;
  if (parseCheckedAttrDict<DataStructGetOp>(parser, result) ||
      parser.parseColon() || parser.parseCustomTypeWithFallback(structType) ||
      parser.resolveOperand(datastruct, structType, result.operands))
    return failure();
  return parseInferredResultTypes<DataStructGetOp>(parser, loc, result);
}

void DataStructGetOp::print(OpAsmPrinter &printer) {
  printer << ' ' << getDatastruct() << '[';
  printer.printAttributeWithoutType(getFieldAttr());
  printer << ']';
  // `field` already stands in the brackets; without the elision it would be written a second time
  // in the dictionary.
  printer.printOptionalAttrDict((*this)->getAttrs(), {getFieldAttrName()});
  printer << " : ";
  printTypeStrippedAs<DataStructType>(printer, getDatastruct().getType());
}

//===----------------------------------------------------------------------===//
// datastruct_ref_load:
//   %ref `[` $field_path (`,` %index)? `]` attr-dict `:` type(%ref)
//===----------------------------------------------------------------------===//

ParseResult DataStructRefLoadOp::parse(OpAsmParser &parser,
                                       OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  OpAsmParser::UnresolvedOperand ref;
  std::optional<OpAsmParser::UnresolvedOperand> index;
  ArrayAttr fieldPath;
  DataStructRefType refType;
  // The path comes first and the index, if there is one, after a comma: `%r[path]` leaves `index`
  // empty, `%r[path, %i]` fills it.
  if (parser.parseOperand(ref) || parser.parseLSquare() ||
      parseAttributeOfKind(parser, fieldPath) ||
      parseOptionalElementIndex(parser, index) || parser.parseRSquare())
    return failure();
  result.getOrAddProperties<Properties>().field_path = fieldPath;
  if (parseCheckedAttrDict<DataStructRefLoadOp>(parser, result) ||
      parser.parseColon() || parser.parseCustomTypeWithFallback(refType) ||
      parser.resolveOperand(ref, refType, result.operands))
    return failure();
  // Resolved after the reference, so the reference is operand 0 and a written index is operand 1.
  // The index type is not part of the text and is fixed here.
  if (index && parser.resolveOperand(*index, parser.getBuilder().getIndexType(),
                                     result.operands))
    return failure();
  return parseInferredResultTypes<DataStructRefLoadOp>(parser, loc, result);
}

void DataStructRefLoadOp::print(OpAsmPrinter &printer) {
  printer << ' ' << getRef() << '[';
  printer.printAttributeWithoutType(getFieldPathAttr());
  printOptionalElementIndex(printer, *this, getIndex());
  printer << ']';
  printer.printOptionalAttrDict((*this)->getAttrs(), {getFieldPathAttrName()});
  printer << " : ";
  printTypeStrippedAs<DataStructRefType>(printer, getRef().getType());
}

//===----------------------------------------------------------------------===//
// memref_load: %memref `,` %coord attr-dict `:` type(%memref) `,`
// type(%coord)
//===----------------------------------------------------------------------===//

ParseResult MemRefLoadOp::parse(OpAsmParser &parser, OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  OpAsmParser::UnresolvedOperand memref, coord;
  Type memrefType;
  CoordType coordType;
  // Both operand types are written, memref first. The operands are resolved in the same order, on
  // which MemRefLoadOp::inferReturnTypes depends: it reads the memref at position 0 and the
  // coordinate at position 1.
  if (parser.parseOperand(memref) || parser.parseComma() ||
      parser.parseOperand(coord) ||
      parser.parseOptionalAttrDict(result.attributes) || parser.parseColon() ||
      parseMemRefType(parser, memrefType) || parser.parseComma() ||
      parser.parseCustomTypeWithFallback(coordType) ||
      parser.resolveOperand(memref, memrefType, result.operands) ||
      parser.resolveOperand(coord, coordType, result.operands))
    return failure();
  return parseInferredResultTypes<MemRefLoadOp>(parser, loc, result);
}

void MemRefLoadOp::print(OpAsmPrinter &printer) {
  printer << ' ' << getMemref() << ", " << getCoord();
  printer.printOptionalAttrDict((*this)->getAttrs());
  printer << " : ";
  printMemRefType(printer, *this, getMemref().getType());
  printer << ", ";
  printTypeStrippedAs<CoordType>(printer, getCoord().getType());
}

#define GET_OP_CLASSES
#include "dialect/velkir/AllocStorageOps.cpp.inc"

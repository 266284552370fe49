//===- ViewSliceOps.cpp - view and slice operation classes ----------------===//
//
// The generated classes of ops/ViewSliceOps.td and the custom forms of the
// views that infer their result while parsing. A failed inference fails the
// parse with a diagnostic: the inference's own (the window rules of
// `local_slice` and `reinterpret_view`, the fractal-step rule of
// `tile_slice`) or the generic one of `parseInferredResultTypes`. The rules
// live in ViewSliceSemantics.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOpAsm.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Shared pieces of the forms
//===----------------------------------------------------------------------===//

/// Reads a type of class `T` in its stripped or full form.
template <typename T>
static ParseResult parseTypeOf(OpAsmParser &parser, T &type) {
  // A leading `!` selects the full form; a full type of another class is an error here, so callers
  // never hold a type other than `T` after success.
  return parser.parseCustomTypeWithFallback(type);
}

/// Resolves `operands` in order against `types`.
static ParseResult
resolveOperandsInOrder(OpAsmParser &parser,
                       ArrayRef<OpAsmParser::UnresolvedOperand> operands,
                       ArrayRef<Type> types, OperationState &state) {
  // Values are appended to `state.operands` in the order given, and that order becomes the
  // operation's operand order. The two lists must have equal length, which `zip_equal` asserts;
  // the callers pass fixed lists of two or three. An optional operand has to be resolved by the
  // caller after this returns.
  for (auto [operand, type] : llvm::zip_equal(operands, types))
    if (parser.resolveOperand(operand, type, state.operands))
      return failure();
  return success();
}

/// Prints the types of `values` in their stripped form, separated by ", ".
static void printStrippedTypes(OpAsmPrinter &printer, ValueRange values) {
  // Each type is dispatched on its class so that the text matches what `parseTypeOf` expects at
  // that position. Whatever is neither a tile nor a coordinate takes the tensor branch, so a value
  // of some other type, such as the sizes of `memref_slice`, has to be printed by the caller.
  llvm::interleaveComma(values, printer, [&](Value value) {
    Type type = value.getType();
    if (isa<TileType>(type))
      printTypeStrippedAs<TileType>(printer, type);
    else if (isa<CoordType>(type))
      printTypeStrippedAs<CoordType>(printer, type);
    else
      printTypeStrippedAs<velkir::TensorType>(printer, type);
  });
}

/// The attribute dictionary with `offset_bytes` left out at its default 0.
static void printAttrsEliding(OpAsmPrinter &printer, Operation *op,
                              ArrayRef<StringRef> spelledElsewhere = {}) {
  SmallVector<StringRef, 2> elided(spelledElsewhere);
  // Null when the attribute is absent or is not an integer, and then nothing is elided.
  auto offset = op->getAttrOfType<IntegerAttr>("offset_bytes");
  // Only a signless i64 zero is dropped. A zero of another type, such as `0 : i32`, stays in the
  // text because leaving it out would lose its type. The type test also has to come before
  // `getInt`, which asserts on signed and unsigned integer types.
  if (offset && offset.getType().isSignlessInteger(64) && offset.getInt() == 0)
    elided.push_back("offset_bytes");
  printer.printOptionalAttrDict(op->getAttrs(), elided);
}

/// A dense i64 array: the stripped form `[1, 0]` or any full attribute that
/// is one (`array<i64: 1, 0>`, an alias). Any other attribute is the wrong
/// kind.
static ParseResult parseDenseI64Array(OpAsmParser &parser,
                                      DenseI64ArrayAttr &result) {
  // Taken before the first token, so the wrong-kind error below points at the start of the
  // attribute and not past it.
  SMLoc loc = parser.getCurrentLocation();
  if (succeeded(parser.parseOptionalLSquare())) {
    SmallVector<int64_t> values;
    // `[]` is handled apart because the list parser, called without a delimiter, demands at least
    // one element. For `[1, 0]` the callback runs twice, each time appending a slot and parsing
    // into it, which gives the values 1 and 0.
    if (failed(parser.parseOptionalRSquare())) {
      if (parser.parseCommaSeparatedList([&]() -> ParseResult {
            return parser.parseInteger(values.emplace_back());
          }) ||
          parser.parseRSquare())
        return failure();
    }
    result = DenseI64ArrayAttr::get(parser.getContext(), values);
    return success();
  }
  // No `[` was found and nothing has been consumed, so the generic attribute parser can start from
  // the same token.
  Attribute attr;
  if (parser.parseAttribute(attr))
    return failure();
  // The cast also checks the element type: `array<i64: 1, 0>` passes, while `array<i32: 1, 0>`
  // becomes null and is reported.
  result = dyn_cast<DenseI64ArrayAttr>(attr);
  if (!result)
    return parser.emitError(loc, "invalid kind of attribute specified");
  return success();
}

//===----------------------------------------------------------------------===//
// tile_slice: %source, %tile, %coord attr-dict : S, S, S
//===----------------------------------------------------------------------===//

ParseResult TileSliceOp::parse(OpAsmParser &parser, OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  SmallVector<OpAsmParser::UnresolvedOperand, 3> operands(3);
  velkir::TensorType sourceType;
  TileType tileType;
  CoordType coordType;
  // A `ParseResult` converts to true on failure, so the chain stops at the first piece that fails.
  // Operands are only recorded as names at first; they can be resolved to values once the types
  // after the colon are known.
  if (parser.parseOperand(operands[0]) || parser.parseComma() ||
      parser.parseOperand(operands[1]) || parser.parseComma() ||
      parser.parseOperand(operands[2]) ||
      parser.parseOptionalAttrDict(result.attributes) || parser.parseColon() ||
      parseTypeOf(parser, sourceType) || parser.parseComma() ||
      parseTypeOf(parser, tileType) || parser.parseComma() ||
      parseTypeOf(parser, coordType) ||
      resolveOperandsInOrder(parser, operands,
                             {sourceType, tileType, coordType}, result))
    return failure();
  // This has to come last: operands and attributes are already in `result` for the inference to
  // work from. A result type may also be written out, matching the printer, which adds one when it
  // is not the inferred type.
  return parseInferredOrExplicitResultTypes<TileSliceOp>(parser, loc, result);
}

// Writes the pieces in the order `parse` reads them. The attributes go before the colon and the
// three operand types after it, in operand order.
void TileSliceOp::print(OpAsmPrinter &printer) {
  printer << ' ' << getSource() << ", " << getTile() << ", " << getCoord();
  printer.printOptionalAttrDict((*this)->getAttrs());
  printer << " : ";
  printStrippedTypes(printer, getOperands());
  printResultTypesUnlessInferred(printer, *this);
}

//===----------------------------------------------------------------------===//
// local_slice: %source, %tile (offset(%offset?))? attr-dict : S, S
//===----------------------------------------------------------------------===//

ParseResult LocalSliceOp::parse(OpAsmParser &parser, OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  SmallVector<OpAsmParser::UnresolvedOperand, 2> operands(2);
  // Stays empty both when the `offset` keyword is missing and when its parentheses hold nothing.
  std::optional<OpAsmParser::UnresolvedOperand> offset;
  velkir::TensorType sourceType;
  TileType tileType;
  if (parser.parseOperand(operands[0]) || parser.parseComma() ||
      parser.parseOperand(operands[1]))
    return failure();
  if (succeeded(parser.parseOptionalKeyword("offset"))) {
    OpAsmParser::UnresolvedOperand value;
    if (parser.parseLParen())
      return failure();
    // The result has three states: no value when no operand follows, a failure when one starts but
    // is malformed, and success. Only the second is an error, so `offset()` is accepted and means
    // no offset operand.
    OptionalParseResult parsed = parser.parseOptionalOperand(value);
    if (parsed.has_value()) {
      if (failed(*parsed))
        return failure();
      offset = value;
    }
    if (parser.parseRParen())
      return failure();
  }
  if (parseCheckedAttrDict<LocalSliceOp>(parser, result) ||
      parser.parseColon() || parseTypeOf(parser, sourceType) ||
      parser.parseComma() || parseTypeOf(parser, tileType) ||
      resolveOperandsInOrder(parser, operands, {sourceType, tileType}, result))
    return failure();
  // The offset's type is not part of the text, so i64 is supplied here. Resolving it after the
  // other two keeps the operand order: `%s, %t offset(%o)` yields source, tile, offset.
  if (offset && parser.resolveOperand(*offset, parser.getBuilder().getI64Type(),
                                      result.operands))
    return failure();
  return parseInferredOrExplicitResultTypes<LocalSliceOp>(parser, loc, result);
}

// An absent offset prints no keyword at all, so `offset()` in the input comes back without it.
// Only the source and tile types are written; a present offset is left out of the type list
// because the parser takes it as i64.
void LocalSliceOp::print(OpAsmPrinter &printer) {
  printer << ' ' << getSource() << ", " << getTile();
  if (Value offset = getOffset())
    printer << " offset(" << offset << ')';
  printAttrsEliding(printer, *this);
  printer << " : ";
  printStrippedTypes(printer, {getSource(), getTile()});
  printResultTypesUnlessInferred(printer, *this);
}

//===----------------------------------------------------------------------===//
// memref_slice: %source, %coord (, %sizes?)? attr-dict : S, S (, F?)?
//===----------------------------------------------------------------------===//

ParseResult MemRefSliceOp::parse(OpAsmParser &parser, OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  SmallVector<OpAsmParser::UnresolvedOperand, 2> operands(2);
  SmallVector<OpAsmParser::UnresolvedOperand, 1> sizes;
  SmallVector<Type, 1> sizesTypes;
  velkir::TensorType sourceType;
  CoordType coordType;
  if (parser.parseOperand(operands[0]) || parser.parseComma() ||
      parser.parseOperand(operands[1]))
    return failure();
  // The comma and the operand are separately optional, so a trailing comma with no operand after
  // it reads as no sizes.
  if (succeeded(parser.parseOptionalComma())) {
    OpAsmParser::UnresolvedOperand value;
    OptionalParseResult parsed = parser.parseOptionalOperand(value);
    if (parsed.has_value()) {
      if (failed(*parsed))
        return failure();
      sizes.push_back(value);
    }
  }
  if (parser.parseOptionalAttrDict(result.attributes) || parser.parseColon() ||
      parseTypeOf(parser, sourceType) || parser.parseComma() ||
      parseTypeOf(parser, coordType))
    return failure();
  // Points at the place where the sizes type would start, for the count mismatch that
  // `resolveOperands` may report.
  SMLoc sizesLoc = parser.getCurrentLocation();
  // The type is read without looking at whether a sizes operand was given. Agreement between the
  // two is checked when they are resolved.
  if (succeeded(parser.parseOptionalComma())) {
    Type type;
    OptionalParseResult parsed = parser.parseOptionalType(type);
    if (parsed.has_value()) {
      if (failed(*parsed))
        return failure();
      sizesTypes.push_back(type);
    }
  }
  // `sizes` and `sizesTypes` each hold zero or one entry, and `resolveOperands` fails if their
  // counts differ. Thus `%m, %c, %n` followed by only two types is rejected, with one operand
  // against zero types.
  if (resolveOperandsInOrder(parser, operands, {sourceType, coordType},
                             result) ||
      parser.resolveOperands(sizes, sizesTypes, sizesLoc, result.operands))
    return failure();
  // The printer writes no result type for this operation, so the type must be recovered from the
  // operands and attributes alone.
  return parseInferredResultTypes<MemRefSliceOp>(parser, loc, result);
}

// The sizes operand and its type depend on the same test, so they appear together or not at all,
// as the parser requires. The sizes type is printed in full, unlike the stripped source and
// coordinate types, because it is read back by the general type parser.
void MemRefSliceOp::print(OpAsmPrinter &printer) {
  printer << ' ' << getMemref() << ", " << getCoord();
  if (Value sizes = getSizes())
    printer << ", " << sizes;
  printer.printOptionalAttrDict((*this)->getAttrs());
  printer << " : ";
  printStrippedTypes(printer, {getMemref(), getCoord()});
  if (Value sizes = getSizes())
    printer << ", " << sizes.getType();
}

//===----------------------------------------------------------------------===//
// permute_view: %source dims = [..] attr-dict : S
//===----------------------------------------------------------------------===//

ParseResult PermuteViewOp::parse(OpAsmParser &parser, OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  OpAsmParser::UnresolvedOperand source;
  DenseI64ArrayAttr dims;
  velkir::TensorType sourceType;
  if (parser.parseOperand(source) || parser.parseKeyword("dims") ||
      parser.parseEqual() || parseDenseI64Array(parser, dims))
    return failure();
  // `dims` is spelled outside the dictionary, so it is stored in the operation's properties by
  // hand. It must be there before the result type is inferred below.
  result.getOrAddProperties<Properties>().dims = dims;
  if (parseCheckedAttrDict<PermuteViewOp>(parser, result) ||
      parser.parseColon() || parseTypeOf(parser, sourceType) ||
      parser.resolveOperand(source, sourceType, result.operands))
    return failure();
  return parseInferredResultTypes<PermuteViewOp>(parser, loc, result);
}

// `dims` is printed after its keyword in the stripped form, for example `[1, 0]`, and is then
// elided from the dictionary so that it is not written twice.
void PermuteViewOp::print(OpAsmPrinter &printer) {
  printer << ' ' << getSource() << " dims = ";
  printer.printStrippedAttrOrType(getDimsAttr());
  printer.printOptionalAttrDict((*this)->getAttrs(), {"dims"});
  printer << " : ";
  printStrippedTypes(printer, getSource());
}

//===----------------------------------------------------------------------===//
// reshape_view: %source new_shape = [..]((%dynamic...))? attr-dict : S
//===----------------------------------------------------------------------===//

ParseResult ReshapeViewOp::parse(OpAsmParser &parser, OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  OpAsmParser::UnresolvedOperand source;
  SmallVector<OpAsmParser::UnresolvedOperand, 2> dynamicValues;
  DenseI64ArrayAttr newShape;
  velkir::TensorType sourceType;
  if (parser.parseOperand(source) || parser.parseKeyword("new_shape") ||
      parser.parseEqual() || parseDenseI64Array(parser, newShape))
    return failure();
  result.getOrAddProperties<Properties>().new_shape = newShape;
  // Without a `(` the first test is false and the list is skipped. An empty `()` is accepted too,
  // as no dynamic values.
  if (succeeded(parser.parseOptionalLParen()) &&
      (parser.parseOperandList(dynamicValues) || parser.parseRParen()))
    return failure();
  // The source is resolved first and the dynamic values follow, all as i64, since their types are
  // not written. For `(%a, %b)` the operands become source, %a, %b.
  if (parseCheckedAttrDict<ReshapeViewOp>(parser, result) ||
      parser.parseColon() || parseTypeOf(parser, sourceType) ||
      parser.resolveOperand(source, sourceType, result.operands) ||
      parser.resolveOperands(dynamicValues, parser.getBuilder().getI64Type(),
                             result.operands))
    return failure();
  return parseInferredResultTypes<ReshapeViewOp>(parser, loc, result);
}

// The parentheses appear only when there are dynamic values, and the type list names the source
// alone because the parser supplies i64 for the rest. `new_shape` is elided from the dictionary,
// having been written after its keyword.
void ReshapeViewOp::print(OpAsmPrinter &printer) {
  printer << ' ' << getSource() << " new_shape = ";
  printer.printStrippedAttrOrType(getNewShapeAttr());
  if (!getDynamicValues().empty())
    printer << '(' << getDynamicValues() << ')';
  printer.printOptionalAttrDict((*this)->getAttrs(), {"new_shape"});
  printer << " : ";
  printStrippedTypes(printer, getSource());
}

//===----------------------------------------------------------------------===//
// reinterpret_view: %source, %tile attr-dict : S, S
//===----------------------------------------------------------------------===//

ParseResult ReinterpretViewOp::parse(OpAsmParser &parser,
                                     OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  SmallVector<OpAsmParser::UnresolvedOperand, 2> operands(2);
  velkir::TensorType sourceType;
  TileType tileType;
  // The dictionary is read before the colon and the types, so the attributes are already in
  // `result` when the inference runs.
  if (parser.parseOperand(operands[0]) || parser.parseComma() ||
      parser.parseOperand(operands[1]) ||
      parseCheckedAttrDict<ReinterpretViewOp>(parser, result) ||
      parser.parseColon() || parseTypeOf(parser, sourceType) ||
      parser.parseComma() || parseTypeOf(parser, tileType) ||
      resolveOperandsInOrder(parser, operands, {sourceType, tileType}, result))
    return failure();
  return parseInferredOrExplicitResultTypes<ReinterpretViewOp>(parser, loc,
                                                               result);
}

// The second operand, read as a tile by the parser, is reached through `getShape` here. A default
// `offset_bytes` is dropped as in `local_slice`, and a result type is added only where inference
// would not give it back.
void ReinterpretViewOp::print(OpAsmPrinter &printer) {
  printer << ' ' << getSource() << ", " << getShape();
  printAttrsEliding(printer, *this);
  printer << " : ";
  printStrippedTypes(printer, getOperands());
  printResultTypesUnlessInferred(printer, *this);
}

//===----------------------------------------------------------------------===//
// dtype_view: %source attr-dict : S; `dtype` is written in the dictionary.
//===----------------------------------------------------------------------===//

ParseResult DTypeViewOp::parse(OpAsmParser &parser, OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  OpAsmParser::UnresolvedOperand source;
  velkir::TensorType sourceType;
  // `dtype` has no keyword of its own in this form, so the dictionary is the only place it can
  // come from.
  if (parser.parseOperand(source) ||
      parseCheckedAttrDict<DTypeViewOp>(parser, result) ||
      parser.parseColon() || parseTypeOf(parser, sourceType) ||
      parser.resolveOperand(source, sourceType, result.operands))
    return failure();
  return parseInferredResultTypes<DTypeViewOp>(parser, loc, result);
}

// Nothing is elided: dropping `dtype` from the dictionary would lose it from the text.
void DTypeViewOp::print(OpAsmPrinter &printer) {
  printer << ' ' << getSource();
  printer.printOptionalAttrDict((*this)->getAttrs());
  printer << " : ";
  printStrippedTypes(printer, getSource());
}

//===----------------------------------------------------------------------===//
// custom<TensorSelectTypes>: `velkir.tensor_select` writes only its result
// type, in full. Every candidate is read as that type, so a mismatch is left
// to the verifier.
//===----------------------------------------------------------------------===//

static ParseResult parseTensorSelectTypes(
    OpAsmParser &parser, ArrayRef<OpAsmParser::UnresolvedOperand> candidates,
    SmallVectorImpl<Type> &candidateTypes, Type &resultType) {
  if (parser.parseType(resultType))
    return failure();
  // One copy per candidate keeps the type list as long as the operand list, which resolving the
  // operands needs. Three candidates get three copies of the one written type, and no candidates
  // give an empty list.
  candidateTypes.assign(candidates.size(), resultType);
  return success();
}

// The operation, the candidates and their types are left unnamed because only the result type is
// written. The text therefore reads back to the same types only when every candidate has the
// result's type.
static void printTensorSelectTypes(OpAsmPrinter &printer, Operation *,
                                   OperandRange, TypeRange, Type resultType) {
  printer << resultType;
}

#define GET_OP_CLASSES
#include "dialect/velkir/ViewSliceOps.cpp.inc"

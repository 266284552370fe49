//===- OrvCubeOpAsm.cpp - custom directives of the orvcube forms ----------===//
//
// Enumeration keywords, the `orvcube.mmad` clauses and the hand-written form
// of the buffer locks. Every printer here tolerates a missing attribute or
// operand, since unverified operations can be printed (C API, Python) with
// assume-verified flags.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvcube/OrvCubeOpAsm.h"
#include "dialect/orvcube/OrvCubeOps.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"

using namespace mlir;
using namespace mlir::orvcube;

//===----------------------------------------------------------------------===//
// Enumeration keywords
//===----------------------------------------------------------------------===//

namespace {
/// What the keyword forms need of one enumeration: the attribute name its
/// messages use, and the keyword conversions. All three enumerations number
/// their values 0 to max without gaps.
template <typename AttrT> struct EnumKeywords;

// Reads and writes the custom pieces of the orvcube textual forms. The three keyword directives
// funnel into one parse template and one print template, which take their names and conversions
// from an `EnumKeywords` specialization chosen by the attribute type. The `scale`, `bias` and
// scale-type clauses are parser and printer pairs: an absent clause parses successfully, leaves
// its outputs untouched and prints as nothing. The two buffer locks share a parser and a printer.
// No state is kept between calls; results travel through reference parameters or the
// `OperationState`.
template <> struct EnumKeywords<orvenum::PipeAttr> {
  using Enum = orvenum::Pipe;
  static constexpr StringLiteral name = "pipe";
  static uint32_t max() { return orvenum::getMaxEnumValForPipe(); }
  static StringRef stringify(Enum e) { return orvenum::stringifyPipe(e); }
  static std::optional<Enum> symbolize(StringRef s) {
    return orvenum::symbolizePipe(s);
  }
};

template <> struct EnumKeywords<orvenum::ZF32RoundModeAttr> {
  using Enum = orvenum::ZF32RoundMode;
  // This is the attribute name as it appears in diagnostics, so a bad rounding keyword is reported
  // as an invalid `mode`, not under the enumeration's own name.
  static constexpr StringLiteral name = "mode";
  static uint32_t max() { return orvenum::getMaxEnumValForZF32RoundMode(); }
  static StringRef stringify(Enum e) {
    return orvenum::stringifyZF32RoundMode(e);
  }
  static std::optional<Enum> symbolize(StringRef s) {
    return orvenum::symbolizeZF32RoundMode(s);
  }
};

template <> struct EnumKeywords<orvenum::MmadDirectionAttr> {
  using Enum = orvenum::MmadDirection;
  static constexpr StringLiteral name = "direction";
  static uint32_t max() { return orvenum::getMaxEnumValForMmadDirection(); }
  static StringRef stringify(Enum e) {
    return orvenum::stringifyMmadDirection(e);
  }
  static std::optional<Enum> symbolize(StringRef s) {
    return orvenum::symbolizeMmadDirection(s);
  }
};
} // namespace

template <typename AttrT>
static ParseResult parseEnumKeyword(OpAsmParser &parser, AttrT &attr) {
  using Keywords = EnumKeywords<AttrT>;
  SmallVector<StringRef> keywords;
  // `max()` is the largest value, not a count, so the bound is inclusive: a maximum of 2 collects
  // the keywords of 0, 1 and 2. A gap in the numbering would put a keyword into the list that
  // belongs to no case.
  for (uint32_t value = 0, e = Keywords::max(); value <= e; ++value)
    keywords.push_back(
        Keywords::stringify(static_cast<typename Keywords::Enum>(value)));

  SMLoc loc = parser.getCurrentLocation();
  StringRef text;
  // Only a word from the list is consumed here. Any other token stays in place for the
  // quoted-string attempt, and an unknown bare word fails that too, so it gets the message listing
  // the accepted keywords.
  if (failed(parser.parseOptionalKeyword(&text, keywords))) {
    StringAttr string;
    // Passing a none type keeps the attribute parser from taking a `: type` that follows in the
    // form as the string's own type.
    OptionalParseResult parsed = parser.parseOptionalAttribute(
        string, parser.getBuilder().getNoneType());
    if (!parsed.has_value())
      return parser.emitError(loc, "expected string or keyword containing one "
                                   "of the following enum values for "
                                   "attribute '")
             << Keywords::name << "' [" << llvm::join(keywords, ", ") << "]";
    // A string was started but is malformed; the parser has already reported it, so no second
    // error is added.
    if (failed(*parsed))
      return failure();
    text = string.getValue();
  }
  // An empty string leaves the attribute absent; verification reports it.
  if (text.empty())
    return success();
  // A bare keyword has already matched the list, so this check matters for quoted text, which can
  // hold any word.
  std::optional<typename Keywords::Enum> value = Keywords::symbolize(text);
  if (!value)
    return parser.emitError(loc, "invalid ")
           << Keywords::name << " attribute specification: \"" << text << '"';
  attr = AttrT::get(parser.getContext(), *value);
  return success();
}

// Writes the bare keyword, never the quoted spelling, although `parseEnumKeyword` accepts both.
template <typename AttrT>
static void printEnumKeyword(OpAsmPrinter &printer, AttrT attr) {
  if (!attr) {
    // Read back as an absent attribute.
    printer << "\"\"";
    return;
  }
  printer << EnumKeywords<AttrT>::stringify(attr.getValue());
}

// The directive entry points are plain functions; the attribute type of the parameter selects the
// `EnumKeywords` specialization by template deduction.
ParseResult mlir::orvcube::parsePipeKeyword(OpAsmParser &parser,
                                            orvenum::PipeAttr &attr) {
  return parseEnumKeyword(parser, attr);
}
// The unnamed operation parameter belongs to the signature MLIR expects of a custom directive's
// printer; the attribute alone decides the output.
void mlir::orvcube::printPipeKeyword(OpAsmPrinter &printer, Operation *,
                                     orvenum::PipeAttr attr) {
  printEnumKeyword(printer, attr);
}
ParseResult
mlir::orvcube::parseZF32RoundModeKeyword(OpAsmParser &parser,
                                         orvenum::ZF32RoundModeAttr &attr) {
  return parseEnumKeyword(parser, attr);
}
void mlir::orvcube::printZF32RoundModeKeyword(OpAsmPrinter &printer,
                                              Operation *,
                                              orvenum::ZF32RoundModeAttr attr) {
  printEnumKeyword(printer, attr);
}
ParseResult
mlir::orvcube::parseMmadDirectionKeyword(OpAsmParser &parser,
                                         orvenum::MmadDirectionAttr &attr) {
  return parseEnumKeyword(parser, attr);
}
void mlir::orvcube::printMmadDirectionKeyword(OpAsmPrinter &printer,
                                              Operation *,
                                              orvenum::MmadDirectionAttr attr) {
  printEnumKeyword(printer, attr);
}

//===----------------------------------------------------------------------===//
// orvcube.mmad clauses
//===----------------------------------------------------------------------===//

/// Parses an optional operand into `operand`.
static ParseResult parseOptionalOperandInto(
    OpAsmParser &parser,
    std::optional<OpAsmParser::UnresolvedOperand> &operand) {
  // There are three outcomes: no operand present succeeds and leaves `operand` empty, a malformed
  // one fails, and a well-formed one is stored. Callers therefore can't tell absence from the
  // return value and must look at the optional.
  OpAsmParser::UnresolvedOperand value;
  OptionalParseResult parsed = parser.parseOptionalOperand(value);
  if (!parsed.has_value())
    return success();
  if (failed(*parsed))
    return failure();
  operand = value;
  return success();
}

/// Parses an optional memref type into `type`.
static ParseResult parseOptionalMemRefType(OpAsmParser &parser, Type &type) {
  // Taken before the type is read, so that the error for a wrong kind points at the type's start.
  SMLoc loc = parser.getCurrentLocation();
  Type parsed;
  OptionalParseResult result = parser.parseOptionalType(parsed);
  if (!result.has_value())
    return success();
  if (failed(*result))
    return failure();
  // Only ranked memrefs pass; an unranked memref is a different type class and is rejected too.
  if (!isa<MemRefType>(parsed))
    return parser.emitError(loc, "invalid kind of type specified");
  type = parsed;
  return success();
}

// Once `scale` is seen, the parentheses and the comma are required, while either operand may be
// left out: `scale(%a, )` sets only `scaleA` and `scale(, %b)` only `scaleB`.
ParseResult mlir::orvcube::parseMmadScale(
    OpAsmParser &parser, std::optional<OpAsmParser::UnresolvedOperand> &scaleA,
    std::optional<OpAsmParser::UnresolvedOperand> &scaleB) {
  if (failed(parser.parseOptionalKeyword("scale")))
    return success();
  // A failed `ParseResult` converts to true, so the chain stops at the first failure. The order of
  // the calls is the order of the text.
  if (parser.parseLParen() || parseOptionalOperandInto(parser, scaleA) ||
      parser.parseComma() || parseOptionalOperandInto(parser, scaleB) ||
      parser.parseRParen())
    return failure();
  return success();
}

void mlir::orvcube::printMmadScale(OpAsmPrinter &printer, Operation *,
                                   Value scaleA, Value scaleB) {
  if (!scaleA && !scaleB)
    return;
  printer << " scale(";
  if (scaleA)
    printer << scaleA;
  // Printed even when one side is missing, since the comma's position tells the parser which
  // operand is there: `scaleB` alone gives `scale(, %b)`.
  printer << ", ";
  if (scaleB)
    printer << scaleB;
  printer << ")";
}

// Reads `bias(%b[%off] : memref<...>)`. The operand, the offset and the type may each be missing,
// but the brackets and the colon may not.
ParseResult mlir::orvcube::parseMmadBias(
    OpAsmParser &parser, std::optional<OpAsmParser::UnresolvedOperand> &bias,
    std::optional<OpAsmParser::UnresolvedOperand> &biasOffset, Type &biasType) {
  if (failed(parser.parseOptionalKeyword("bias")))
    return success();
  if (parser.parseLParen() || parseOptionalOperandInto(parser, bias) ||
      parser.parseLSquare() || parseOptionalOperandInto(parser, biasOffset) ||
      parser.parseRSquare() || parser.parseColon() ||
      parseOptionalMemRefType(parser, biasType) || parser.parseRParen())
    return failure();
  return success();
}

void mlir::orvcube::printMmadBias(OpAsmPrinter &printer, Operation *,
                                  Value bias, Value biasOffset, Type biasType) {
  // The two operands alone decide whether the clause appears; a type without either is not
  // printed. An offset alone, with no type, gives `bias([%off] : )`, which the parser accepts.
  if (!bias && !biasOffset)
    return;
  printer << " bias(";
  if (bias)
    printer << bias;
  printer << "[";
  if (biasOffset)
    printer << biasOffset;
  printer << "] : ";
  if (biasType)
    printer << biasType;
  printer << ")";
}

// No keyword introduces this pair: the leading comma alone signals it. After that comma the second
// one is mandatory, even if a type is left out.
ParseResult mlir::orvcube::parseMmadScaleTypes(OpAsmParser &parser,
                                               Type &scaleAType,
                                               Type &scaleBType) {
  if (failed(parser.parseOptionalComma()))
    return success();
  if (parseOptionalMemRefType(parser, scaleAType) || parser.parseComma() ||
      parseOptionalMemRefType(parser, scaleBType))
    return failure();
  return success();
}

void mlir::orvcube::printMmadScaleTypes(OpAsmPrinter &printer, Operation *,
                                        Type scaleAType, Type scaleBType) {
  if (!scaleAType && !scaleBType)
    return;
  // The first comma opens the pair and the second separates it, so `scaleBType` alone prints as `,
  // , memref<...>` and is read back into the second slot.
  printer << ", ";
  if (scaleAType)
    printer << scaleAType;
  printer << ", ";
  if (scaleBType)
    printer << scaleBType;
}

//===----------------------------------------------------------------------===//
// Buffer locks: `orvcube.get_buf` and `orvcube.release_buf`
//===----------------------------------------------------------------------===//

ParseResult GetBufOp::parse(OpAsmParser &parser, OperationState &result) {
  Builder &builder = parser.getBuilder();
  SMLoc keywordLoc = parser.getCurrentLocation();
  StringRef keyword;
  // Any word is accepted at this point, so an unknown pipe gets its own message below. Unlike the
  // keyword directives, this form takes no quoted string.
  if (failed(parser.parseOptionalKeyword(&keyword)))
    return parser.emitError(keywordLoc, "expected valid keyword");
  std::optional<orvenum::Pipe> pipe = orvenum::symbolizePipe(keyword);
  if (!pipe)
    return parser.emitError(parser.getNameLoc(), "unknown pipe: ") << keyword;
  result.addAttribute("pipe",
                      orvenum::PipeAttr::get(builder.getContext(), *pipe));

  // The operand is only recorded here; it becomes a value when it is resolved after the mode.
  OpAsmParser::UnresolvedOperand id;
  if (parser.parseComma() || parser.parseOperand(id) || parser.parseComma())
    return failure();

  SMLoc modeLoc = parser.getCurrentLocation();
  Attribute mode;
  // Supplying i32 lets the mode be written as a bare number: `3` becomes a 32-bit integer
  // attribute with no type in the text.
  if (parser.parseAttribute(mode, builder.getIntegerType(32)))
    return failure();
  // The generic attribute parser also accepts strings, arrays and other kinds, so the kind has to
  // be checked separately.
  if (!isa<IntegerAttr>(mode))
    return parser.emitError(modeLoc, "invalid kind of attribute specified");
  result.addAttribute("mode", mode);

  // The buffer id is always resolved as i64, which is why the form spells no operand type.
  if (parser.resolveOperand(id, builder.getIntegerType(64), result.operands))
    return failure();
  return parser.parseOptionalAttrDict(result.attributes);
}

// Sharing the parser works because it touches only `result`, whose operation name is already set
// by the time `parse` is called.
ParseResult ReleaseBufOp::parse(OpAsmParser &parser, OperationState &result) {
  return GetBufOp::parse(parser, result);
}

/// The shared form: ` <pipe>, %id, <mode as unsigned> {attrs}`. A missing
/// `pipe` or `mode` prints as MLIR's null attribute.
static void printBufLock(OpAsmPrinter &printer, Operation *op,
                         orvenum::PipeAttr pipe, IntegerAttr mode) {
  printer << ' ';
  if (pipe)
    printer << orvenum::stringifyPipe(pipe.getValue());
  else
    printer.printAttribute(Attribute());
  // An operation built with a wrong operand count prints a null value.
  printer << ", " << (op->getNumOperands() ? op->getOperand(0) : Value())
          << ", ";
  // The bits are read as unsigned, so an i32 of -1 prints as 4294967295. Fixing the width at 32
  // first also keeps `getZExtValue` within its 64-bit limit for an attribute of any width.
  if (mode)
    printer << mode.getValue().zextOrTrunc(32).getZExtValue();
  else
    printer.printAttribute(Attribute());
  // `pipe` and `mode` are the only inherent attributes: what is left to
  // print is the discardable ones, read without building the full
  // dictionary.
  printer.printOptionalAttrDict(op->getDiscardableAttrDictionary().getValue(),
                                {"pipe", "mode"});
}

// The attribute accessors are generated for each operation class, so each `print` fetches its own
// attributes, possibly null, and hands them to the shared helper.
void GetBufOp::print(OpAsmPrinter &printer) {
  printBufLock(printer, *this, getPipeAttr(), getModeAttr());
}

void ReleaseBufOp::print(OpAsmPrinter &printer) {
  printBufLock(printer, *this, getPipeAttr(), getModeAttr());
}

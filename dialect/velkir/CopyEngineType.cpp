//===- CopyEngineType.cpp - static copy descriptors -----------------------===//

#include "dialect/velkir/TypeParamParse.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/APInt.h"
#include "llvm/ADT/StringSet.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// The options of a descriptor while its text is read, at their defaults.
struct CopyEngineFields {
  // Each default here must equal the value print compares against before leaving an option out. If
  // they differed, an omitted option would read back as another value.
  CopyFormatTransform formatTransform = CopyFormatTransform::identity;
  CopyLayoutTransform layoutTransform = CopyLayoutTransform::none;
  int32_t splitAxis = -1;
  int32_t splitAlignment = 1;
  CopyEngineKind kind = CopyEngineKind::Auto;
  CopyTailAlignment tailAlignment = CopyTailAlignment::tiler;
  bool relu = false;
  CopyPaddingMode paddingMode = CopyPaddingMode::constant;
  bool smallc0 = false;
  SmallVector<int64_t> blockMapping;
  CopyDstNdArrangement dstNdArrangement = CopyDstNdArrangement::batched;
};
} // namespace

/// Reads an enumeration value (keyword or quoted string) into `out`.
template <typename EnumT>
static ParseResult parseEnumField(AsmParser &parser, EnumT &out) {
  // The parser has reported the error by the time this fails, so `out` is left at its default and
  // the failure is just passed on.
  FailureOr<EnumT> value = FieldParser<EnumT>::parse(parser);
  if (failed(value))
    return failure();
  out = *value;
  return success();
}

/// `true`, `false`, or the integer 1 or 0.
static ParseResult parseFlagField(AsmParser &parser, bool &out) {
  if (succeeded(parser.parseOptionalKeyword("true"))) {
    out = true;
    return success();
  }
  if (succeeded(parser.parseOptionalKeyword("false"))) {
    out = false;
    return success();
  }
  // Reached only when neither keyword matched, so the value has to be an integer; the location is
  // kept for the two errors below.
  SMLoc loc = parser.getCurrentLocation();
  APInt literal;
  OptionalParseResult result = parser.parseOptionalInteger(literal);
  if (!result.has_value())
    return parser.emitError(loc, "expected integer value");
  if (failed(*result))
    return failure();
  // The count includes the sign bit: 0 needs one bit, 1 needs two and 2 needs three, so 2 and
  // above are refused. -1 also fits in one bit, hence the separate test for negative values.
  if (literal.getSignificantBits() > 2 || literal.isNegative())
    return parser.emitError(loc, "integer value too large");
  out = !literal.isZero();
  return success();
}

/// Reads the value of the field `key`. Fails with a diagnostic at `loc` for
/// a key the descriptor does not have.
static ParseResult parseField(AsmParser &parser, StringRef key, SMLoc loc,
                              CopyEngineFields &fields) {
  if (key == "layout")
    return parseEnumField(parser, fields.layoutTransform);
  if (key == "split_axis")
    return parser.parseInteger(fields.splitAxis);
  if (key == "split_alignment")
    return parser.parseInteger(fields.splitAlignment);
  if (key == "kind")
    return parseEnumField(parser, fields.kind);
  if (key == "tail_alignment")
    return parseEnumField(parser, fields.tailAlignment);
  if (key == "relu")
    return parseFlagField(parser, fields.relu);
  if (key == "padding_mode")
    return parseEnumField(parser, fields.paddingMode);
  if (key == "smallc0")
    return parseFlagField(parser, fields.smallc0);
  // Values are appended in the order written. An empty `[]` leaves the vector as it started, the
  // same as omitting the field.
  if (key == "block_mapping")
    return parser.parseCommaSeparatedList(
        AsmParser::Delimiter::Square, [&]() -> ParseResult {
          int64_t value = 0;
          if (parseInt64(parser, value))
            return failure();
          fields.blockMapping.push_back(value);
          return success();
        });
  if (key == "dst_nd_arrangement")
    return parseEnumField(parser, fields.dstNdArrangement);
  // An unknown key fails before its value is read, and the diagnostic converts to a failed
  // ParseResult.
  return parser.emitError(loc, "unknown copy engine field: ") << key;
}

// The format transform is required and comes first without a key. After it, `key = value` options
// may follow in any order, and those left out keep the defaults of CopyEngineFields.
Type CopyEngineType::parse(AsmParser &parser) {
  CopyEngineFields fields;
  if (parser.parseLess() ||
      parseEnumField(parser, fields.formatTransform))
    return {};

  llvm::StringSet<> seen;
  while (succeeded(parser.parseOptionalComma())) {
    StringRef key;
    if (parser.parseKeyword(&key) || parser.parseEqual())
      return {};
    SMLoc valueLoc = parser.getCurrentLocation();
    // Each key is accepted once. Without this, a second scalar option would silently override the
    // first, and a second `block_mapping` would append to the earlier list.
    if (!seen.insert(key).second) {
      parser.emitError(valueLoc, "duplicate copy engine field: ") << key;
      return {};
    }
    if (parseField(parser, key, valueLoc, fields))
      return {};
  }
  if (parser.parseGreater())
    return {};

  // The arguments follow the parameter order of the type, not the order in the text, so two
  // descriptors that differ only in option order get the same parameters.
  return CopyEngineType::get(
      parser.getContext(), fields.formatTransform, fields.layoutTransform,
      fields.splitAxis, fields.splitAlignment, fields.kind,
      fields.tailAlignment, fields.relu, fields.paddingMode, fields.smallc0,
      fields.blockMapping, fields.dstNdArrangement);
}

// Writes the format transform always and the other options only where they differ from their
// defaults, in a fixed order. Text read as `relu = 1, split_axis = 2` therefore prints as
// `split_axis = 2, relu = true`, and `relu = false` disappears.
void CopyEngineType::print(AsmPrinter &printer) const {
  raw_ostream &os = printer.getStream();
  os << '<' << stringifyEnum(getFormatTransform());
  if (getLayoutTransform() != CopyLayoutTransform::none)
    os << ", layout = " << stringifyEnum(getLayoutTransform());
  if (getSplitAxis() != -1)
    os << ", split_axis = " << getSplitAxis();
  if (getSplitAlignment() != 1)
    os << ", split_alignment = " << getSplitAlignment();
  if (getKind() != CopyEngineKind::Auto)
    os << ", kind = " << stringifyEnum(getKind());
  if (getTailAlignment() != CopyTailAlignment::tiler)
    os << ", tail_alignment = " << stringifyEnum(getTailAlignment());
  if (getRelu())
    os << ", relu = true";
  if (getPaddingMode() != CopyPaddingMode::constant)
    os << ", padding_mode = " << stringifyEnum(getPaddingMode());
  if (getSmallc0())
    os << ", smallc0 = true";
  // An empty mapping is the default, so it is left out like the other defaults; the brackets match
  // the square-delimited list parseField reads.
  if (!getBlockMapping().empty()) {
    os << ", block_mapping = [";
    llvm::interleaveComma(getBlockMapping(), os);
    os << ']';
  }
  if (getDstNdArrangement() != CopyDstNdArrangement::batched)
    os << ", dst_nd_arrangement = " << stringifyEnum(getDstNdArrangement());
  os << '>';
}

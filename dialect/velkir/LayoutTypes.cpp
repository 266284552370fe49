//===- LayoutTypes.cpp - layout, tile and partition tiler types -----------===//

#include "dialect/velkir/TypeParamParse.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/DialectImplementation.h"
#include "llvm/Support/MathExtras.h"

#include <limits>

using namespace mlir;
using namespace mlir::velkir;

using EmitErrorFn = function_ref<InFlightDiagnostic()>;

/// Parses "[" int ("," int)* "]"; an empty list is an error ("expected
/// integer value").
static ParseResult parseIntegerList(AsmParser &parser,
                                    SmallVectorImpl<int64_t> &values) {
  // Values are appended, so entries already in `values` stay in front, and on failure the integers
  // read so far remain in it.
  if (parser.parseLSquare())
    return failure();
  // The loop body runs before the first comma test, so an integer must follow the bracket and each
  // comma: "[2, 4]" is accepted, while "[]" and "[2, ]" fail in parseInt64.
  do {
    int64_t value = 0;
    if (parseInt64(parser, value))
      return failure();
    values.push_back(value);
  } while (succeeded(parser.parseOptionalComma()));
  return parser.parseRSquare();
}

// Writes the form parseIntegerList reads, for example "[4, 8]". An empty list would come out as
// "[]", which the parser rejects, so a caller whose list may be empty has to leave it out, as
// TileType::print does.
static void printIntegerList(AsmPrinter &printer, ArrayRef<int64_t> values) {
  printer << '[';
  llvm::interleaveComma(values, printer.getStream());
  printer << ']';
}

//===----------------------------------------------------------------------===//
// TileType
//===----------------------------------------------------------------------===//

LogicalResult TileType::verifyTileAlignment(EmitErrorFn emitError,
                                            ArrayAttr elements, int64_t value,
                                            ArrayRef<int64_t> alignment) {
  // An empty alignment means that none was given, and it fits a tile of any nesting.
  if (alignment.empty())
    return success();
  // The alignment is a flat list while the tile may be nested, so the tile is flattened first and
  // entries pair up by position. A tile ((4, 8), 2) has three leaves and needs three alignment
  // entries.
  SmallVector<int64_t> leaves;
  getFlattenedLeaves(IntTupleNode{elements, value}, leaves);
  // This has to precede the loop, because zip_equal requires ranges of equal length.
  if (alignment.size() != leaves.size())
    return reportParamError(
        emitError, "tile alignment rank (", alignment.size(),
        ") must match the flattened leaf count (", leaves.size(), ")");
  for (auto [index, pair] :
       llvm::enumerate(llvm::zip_equal(alignment, leaves))) {
    auto [align, leaf] = pair;
    // Rejecting zero and negative alignments first also keeps the remainder below from dividing by
    // zero. With alignment 4, a leaf of 8 passes and a leaf of 6 is reported.
    if (align <= 0)
      return reportParamError(emitError, "tile alignment leaf ", index,
                              " must be positive, got ", align);
    // Dynamic and zero extents carry no static value to compare.
    if (align != 1 && leaf > 0 && leaf % align != 0)
      return reportParamError(emitError, "static tile leaf ", index, " (", leaf,
                              ") must be a multiple of its alignment (", align,
                              ")");
  }
  return success();
}

// Runs the alignment check before building. On failure the diagnostic has gone out through
// `emitError` and the result is a null type, which `parse` hands on as its own failure.
TileType TileType::getWithAlignment(EmitErrorFn emitError, MLIRContext *context,
                                    ArrayAttr elements, int64_t value,
                                    ArrayRef<int64_t> alignment) {
  if (failed(verifyTileAlignment(emitError, elements, value, alignment)))
    return {};
  return get(context, elements, value, alignment);
}

// Reads a tuple tree with an optional ", align = [...]" after it. The angle brackets are optional
// too, but a closing one is required exactly when an opening one was read.
Type TileType::parse(AsmParser &parser) {
  MLIRContext *ctx = parser.getContext();
  bool bracketed = succeeded(parser.parseOptionalLess());
  // The alignment follows the tree in the text, so nodes are first built with none; the root is
  // rebuilt further down if a list turns up.
  Type root =
      parseIntTupleBody(parser, [ctx](ArrayAttr elements, int64_t value) {
        return TileType::get(ctx, elements, value, {});
      });
  if (!root)
    return {};

  SmallVector<int64_t> alignment;
  bool hasAlignment = succeeded(parser.parseOptionalComma());
  // A ParseResult converts to true on failure, so the chain stops at the first piece that does not
  // parse.
  if (hasAlignment && (parser.parseKeyword("align") || parser.parseEqual() ||
                       parseIntegerList(parser, alignment)))
    return {};
  if (bracketed && parser.parseGreater())
    return {};
  // Without an alignment there is nothing left to check, and the root already is the finished
  // type.
  if (!hasAlignment)
    return root;

  // The cast holds because the builder lambda above creates only TileType nodes.
  auto tile = llvm::cast<TileType>(root);
  SMLoc loc = parser.getCurrentLocation();
  // Rebuilds the root with the same elements and value plus the alignment. Rank, sign and
  // divisibility errors are reported at the position just after the parsed text.
  return getWithAlignment([&] { return parser.emitError(loc); }, ctx,
                          tile.getElements(), tile.getValue(), alignment);
}

// The brackets are written even though `parse` can do without them, and the alignment is printed
// only when there is one, so that the output can be parsed again.
void TileType::print(AsmPrinter &printer) const {
  printer << '<';
  printIntTupleNode(printer.getStream(), *this);
  if (!getAlignment().empty()) {
    printer << ", align = ";
    printIntegerList(printer, getAlignment());
  }
  printer << '>';
}

//===----------------------------------------------------------------------===//
// PartitionTilerType
//===----------------------------------------------------------------------===//

LogicalResult PartitionTilerType::verifyParams(EmitErrorFn emitError,
                                               ArrayRef<int64_t> fullShape,
                                               int64_t axis, int64_t parts,
                                               int64_t alignment) {
  // The checks stop at the first violation. Fixing the rank at 2 before the axis is limited to 0
  // or 1 means that an accepted axis is a valid index into full_shape, which getMaxSpan relies on
  // for a nonzero answer.
  if (fullShape.size() != 2)
    return reportParamError(
        emitError, "partition_tiler currently requires rank-2 full_shape");
  if (axis != 0 && axis != 1)
    return reportParamError(
        emitError, "partition_tiler currently supports axis=0 or axis=1");
  if (parts != 2)
    return reportParamError(emitError,
                            "partition_tiler currently supports parts=2 only");
  if (alignment < 1)
    return reportParamError(emitError,
                            "partition_tiler alignment must be positive");
  // Axis 1 takes no alignment other than 1; getMaxSpan in turn never reads the alignment for that
  // axis.
  if (alignment != 1 && axis == 1)
    return reportParamError(emitError,
                            "partition_tiler axis=1 requires alignment=1; "
                            "hardware N alignment is modeled separately");
  // Extents have to be static: the negative markers used for dynamic entries are refused here
  // along with zero.
  for (auto [index, extent] : llvm::enumerate(fullShape))
    if (extent <= 0)
      return reportParamError(emitError, "partition_tiler full_shape[", index,
                              "] must be positive, got ", extent);
  return success();
}

// Gives a null type after a diagnostic when verifyParams refuses the parameters; the text parser
// builds its result through here.
PartitionTilerType PartitionTilerType::getChecked(EmitErrorFn emitError,
                                                  MLIRContext *context,
                                                  ArrayRef<int64_t> fullShape,
                                                  int64_t axis, int64_t parts,
                                                  int64_t alignment) {
  if (failed(verifyParams(emitError, fullShape, axis, parts, alignment)))
    return {};
  return get(context, fullShape, axis, parts, alignment);
}

// Computes the largest extent one part can cover along the split axis. Parameters that make no
// sense give 0 instead of an assertion or a division by zero, so the method can also be called on
// a type that did not pass verifyParams.
int64_t PartitionTilerType::getMaxSpan() const {
  ArrayRef<int64_t> fullShape = getFullShape();
  int64_t axis = getAxis();
  // The sign is tested before the cast, since a negative axis would turn into a huge unsigned
  // number.
  if (axis < 0 || static_cast<uint64_t>(axis) >= fullShape.size())
    return 0;
  int64_t extent = fullShape[axis];
  if (extent <= 0)
    return 0;
  // Half the extent, rounded up to a multiple of 16, whatever parts and alignment say. An extent
  // of 100 gives ceil(100 / 32) = 4, then 4 * 16 = 64.
  if (axis == 1)
    return llvm::divideCeilSigned(extent, 32) * 16;
  int64_t parts = getParts(), alignment = getAlignment();
  if (parts <= 0 || alignment <= 0)
    return 0;
  // Divides first and rounds up to the alignment second. Extent 10 with 2 parts and alignment 4
  // gives 5 per part, then ceil(5 / 4) * 4 = 8.
  int64_t perPart = llvm::divideCeilSigned(extent, parts);
  int64_t span;
  // A product too large for int64_t saturates at the maximum, as wrapping would yield a small or
  // negative span.
  if (llvm::MulOverflow(llvm::divideCeilSigned(perPart, alignment), alignment,
                        span))
    return std::numeric_limits<int64_t>::max();
  return span;
}

// The keys are all required and come in this fixed order, the one `print` writes: <[64, 128], axis
// = 0, parts = 2, alignment = 16>.
Type PartitionTilerType::parse(AsmParser &parser) {
  SmallVector<int64_t> fullShape;
  int64_t axis = 0, parts = 0, alignment = 0;
  if (parser.parseLess() || parseIntegerList(parser, fullShape) ||
      parser.parseComma() || parser.parseKeyword("axis") ||
      parser.parseEqual() || parseInt64(parser, axis) || parser.parseComma() ||
      parser.parseKeyword("parts") || parser.parseEqual() ||
      parseInt64(parser, parts) || parser.parseComma() ||
      parser.parseKeyword("alignment") || parser.parseEqual() ||
      parseInt64(parser, alignment) || parser.parseGreater())
    return {};
  SMLoc loc = parser.getCurrentLocation();
  // Syntax alone does not make a valid tiler, so the values go through verifyParams, with errors
  // reported just after the closing bracket.
  return getChecked([&] { return parser.emitError(loc); }, parser.getContext(),
                    fullShape, axis, parts, alignment);
}

void PartitionTilerType::print(AsmPrinter &printer) const {
  printer << '<';
  printIntegerList(printer, getFullShape());
  printer << ", axis = " << getAxis() << ", parts = " << getParts()
          << ", alignment = " << getAlignment() << '>';
}

//===----------------------------------------------------------------------===//
// LayoutType
//===----------------------------------------------------------------------===//

/// The nesting rules on one pair of nodes, then on their children in order.
static LogicalResult verifyNesting(EmitErrorFn emitError, Type shape,
                                   Type stride) {
  // Only the structure is compared, never the leaf values. Shape (4, (2, 3)) accepts stride (1,
  // (8, 16)) but not (1, 8), whose second child is a leaf where the shape has a tuple.
  std::optional<IntTupleNode> shapeNode = getIntTupleNode(shape);
  std::optional<IntTupleNode> strideNode = getIntTupleNode(stride);
  // Only unchecked `get` can put something else into a tree.
  if (!shapeNode || !strideNode)
    return reportParamError(emitError,
                            "layout holds a shape or stride node that is not a "
                            "nested integer tuple");
  if (shapeNode->isLeaf()) {
    if (strideNode->isLeaf())
      return success();
    return reportParamError(emitError, "shape is an integer but stride is not");
  }
  if (strideNode->isLeaf())
    return reportParamError(emitError,
                            "shape is a nested list but stride is not");
  // Equal sizes are a precondition of zip_equal below.
  if (shapeNode->elements.size() != strideNode->elements.size())
    return reportParamError(emitError,
                            "shape and stride have different nesting sizes");
  // Returning at the first bad child keeps it to one diagnostic per layout.
  for (auto [shapeChild, strideChild] :
       llvm::zip_equal(shapeNode->elements, strideNode->elements))
    if (failed(verifyNesting(emitError, getIntTupleChild(shapeChild),
                             getIntTupleChild(strideChild))))
      return failure();
  return success();
}

LogicalResult LayoutType::verifyShapeStrideNesting(EmitErrorFn emitError,
                                                   ShapeType shape,
                                                   StrideType stride) {
  return verifyNesting(emitError, shape, stride);
}

LogicalResult LayoutType::verifyParams(EmitErrorFn emitError, ShapeType shape,
                                       StrideType stride) {
  // A null operand fails without a diagnostic, unlike a nesting mismatch, which reports its
  // reason.
  if (!shape || !stride)
    return failure();
  return verifyShapeStrideNesting(emitError, shape, stride);
}

LayoutType LayoutType::getChecked(EmitErrorFn emitError, MLIRContext *context,
                                  ShapeType shape, StrideType stride) {
  if (failed(verifyParams(emitError, shape, stride)))
    return {};
  return get(context, shape, stride);
}

// Shape and stride are read by their own parsers without a type name in front, matching the
// stripped form that `print` writes.
Type LayoutType::parse(AsmParser &parser) {
  if (parser.parseLess())
    return {};
  Type shape = ShapeType::parse(parser);
  if (!shape || parser.parseComma())
    return {};
  Type stride = StrideType::parse(parser);
  if (!stride || parser.parseGreater())
    return {};
  // The text form does not check the nesting; getChecked does.
  return get(parser.getContext(), llvm::cast<ShapeType>(shape),
             llvm::cast<StrideType>(stride));
}

void LayoutType::print(AsmPrinter &printer) const {
  printer << '<';
  printStrippedType(printer, getShape());
  printer << ", ";
  printStrippedType(printer, getStride());
  printer << '>';
}

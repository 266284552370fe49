//===- ChannelTypes.cpp - channel and stack array types -------------------===//

#include "dialect/velkir/TypeParamParse.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/DialectImplementation.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// ChannelType
//===----------------------------------------------------------------------===//

LogicalResult
ChannelType::verifyParams(function_ref<InFlightDiagnostic()> emitError,
                          Type element, int64_t depth, ChannelKind kind) {
  (void)kind;
  if (depth < 1)
    return reportParamError(emitError, "channel depth must be >= 1, got ",
                            depth);
  if (!element)
    return reportParamError(emitError, "channel element type is null");
  // The null test has to come first, because llvm::isa asserts on a null type.
  if (!llvm::isa<velkir::TensorType>(element))
    return reportParamError(
        emitError, "channel element must be a velkir.memref type, got ",
        element);
  return success();
}

// Runs verifyParams before the type is built: a broken rule is reported through emitError and
// gives a null ChannelType, so callers must test the result before using it.
ChannelType
ChannelType::getChecked(function_ref<InFlightDiagnostic()> emitError,
                        MLIRContext *context, Type element, int64_t depth,
                        ChannelKind kind) {
  if (failed(verifyParams(emitError, element, depth, kind)))
    return {};
  return get(context, element, depth, kind);
}

Type ChannelType::parse(AsmParser &parser) {
  // Taken before the '<' is consumed, so that a rule broken in getChecked is reported at the start
  // of the parameter list rather than after its end.
  SMLoc loc = parser.getCurrentLocation();
  if (parser.parseLess())
    return {};
  FailureOr<Type> element =
      parseTypeParameter<Type>(parser, "ChannelType", "element", "Type");
  // A ParseResult converts to true on failure, so the comma is tried only once the element has
  // parsed, and the dereferences at the end see values that are present.
  if (failed(element) || parser.parseComma())
    return {};
  FailureOr<int64_t> depth =
      parseTypeParameter<int64_t>(parser, "ChannelType", "depth", "int64_t");
  if (failed(depth) || parser.parseComma())
    return {};
  FailureOr<ChannelKind> kind = parseTypeParameter<ChannelKind>(
      parser, "ChannelType", "kind", "ChannelKind");
  if (failed(kind) || parser.parseGreater())
    return {};
  return parser.getChecked<ChannelType>(loc, parser.getContext(), *element,
                                        *depth, *kind);
}

// Writes the parameters in the order parse reads them: element, depth, kind. A change to one needs
// the same change in the other.
void ChannelType::print(AsmPrinter &printer) const {
  // The element is written in full, `!velkir.tensor<...>` included.
  printer << '<' << getElement() << ", " << getDepth() << ", "
          << stringifyEnum(getKind()) << '>';
}

//===----------------------------------------------------------------------===//
// ArrayType
//===----------------------------------------------------------------------===//

Type ArrayType::parse(AsmParser &parser) {
  SmallVector<int64_t, 2> extents;
  Type elementType;
  // The trailing x belongs to the dimension list: in `<4xf32>` the list takes `4x` and leaves
  // `f32` for parseType. A `?` extent is rejected here.
  if (parser.parseLess() ||
      parser.parseDimensionList(extents, /*allowDynamic=*/false,
                                /*withTrailingX=*/true) ||
      parser.parseType(elementType) || parser.parseGreater())
    return {};
  // The dimension list accepts any rank, so the rank is checked here: `<4x8xf32>` yields two
  // extents and `<f32>` none, and both fail. This also guarantees that extents.front() below has
  // an element.
  if (extents.size() != 1) {
    parser.emitError(parser.getCurrentLocation(),
                     "velkir.array expects a 1-D shape <NxT>");
    return {};
  }
  return parser.getChecked<ArrayType>(parser.getContext(), extents.front(),
                                      elementType);
}

LogicalResult ArrayType::verify(function_ref<InFlightDiagnostic()> emitError,
                                int64_t length, Type elementType) {
  return VelkirDialect::verifyTypeNesting(emitError, elementType);
}

void ArrayType::print(AsmPrinter &printer) const {
  // No spaces around the x, giving `<4xf32>`, the form parse reads back.
  printer << '<' << getLength() << 'x' << getElementType() << '>';
}

//===- ChannelTypes.cpp - channel and stack array types -------------------===//

#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/DialectImplementation.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// ArrayType
//===----------------------------------------------------------------------===//

Type ArrayType::parse(AsmParser &parser) {
  SmallVector<int64_t, 2> extents;
  Type elementType;
  if (parser.parseLess() ||
      parser.parseDimensionList(extents, /*allowDynamic=*/false,
                                /*withTrailingX=*/true) ||
      parser.parseType(elementType) || parser.parseGreater())
    return {};
  if (extents.size() != 1) {
    parser.emitError(parser.getCurrentLocation(),
                     "velkir.array expects a 1-D shape <NxT>");
    return {};
  }
  return ArrayType::get(parser.getContext(), extents.front(), elementType);
}

void ArrayType::print(AsmPrinter &printer) const {
  printer << '<' << getLength() << 'x' << getElementType() << '>';
}

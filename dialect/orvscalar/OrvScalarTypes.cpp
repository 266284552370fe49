//===- OrvScalarTypes.cpp - the orvscalar types ---------------------------===//
//
// `!orvscalar.scalar_ptr<memloc, dtype>`: the generated parser and printer,
// with the memory location read by parseScalarPtrMemLoc.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvscalar/OrvScalarTypes.h"
#include "dialect/orvscalar/OrvScalarDialect.h"

#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace mlir::orvscalar;

FailureOr<orvenum::MemLoc>
mlir::orvscalar::parseScalarPtrMemLoc(AsmParser &parser) {
  // Taken before anything is consumed, so both errors below point at the memory location itself
  // and not at the token after it.
  SMLoc loc = parser.getCurrentLocation();
  std::string text;
  // The optional parse reports nothing when neither a keyword nor a string is there, which leaves
  // this error as the only diagnostic.
  if (failed(parser.parseOptionalKeywordOrString(&text)))
    return parser.emitError(loc,
                            "expected keyword for Orv pointer memory location");
  std::optional<orvenum::MemLoc> memloc = orvenum::symbolizeMemLoc(text);
  if (!memloc)
    return parser.emitError(
               loc, "invalid Orv pointer memory location specification: ")
           << text;
  return *memloc;
}

#define GET_TYPEDEF_CLASSES
#include "dialect/orvscalar/OrvScalarTypes.cpp.inc"

// The generated file is included a second time here: GET_TYPEDEF_LIST selects the class names as
// template arguments, where GET_TYPEDEF_CLASSES above selected the definitions.
void OrvScalarDialect::registerTypes() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "dialect/orvscalar/OrvScalarTypes.cpp.inc"
      >();
}

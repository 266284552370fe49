//===- MathOps.cpp - SIMT math --------------------------------------------===//
//
// The generated classes of ops/MathOps.td and the directive that reads the
// function name of the generic math forms.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvsimt/OrvSimtOps.h"

using namespace mlir;
using namespace mlir::orvsimt;

/// custom<FunctionName>: the `function` string of `math_unary`,
/// `math_binary` and `math_ternary`, a quoted string without type. Anything
/// else standing there is "invalid kind of attribute specified" (a string
/// attribute read in full would take the following `: type` as its own).
static ParseResult parseFunctionName(OpAsmParser &parser,
                                     StringAttr &function) {
  SMLoc loc = parser.getCurrentLocation();
  std::string name;
  if (failed(parser.parseOptionalString(&name)))
    return parser.emitError(loc, "invalid kind of attribute specified");
  function = parser.getBuilder().getStringAttr(name);
  return success();
}

static void printFunctionName(OpAsmPrinter &printer, Operation *,
                              StringAttr function) {
  printer.printAttribute(function);
}

#define GET_OP_CLASSES
#include "dialect/orvsimt/MathOps.cpp.inc"

//===- OrvVecTypes.cpp - the orvvec register types ------------------------===//
//
// The types, their parsers and printers and the dialect's type hooks are
// all generated; this file only instantiates them and registers the types.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecTypes.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace mlir::orvvec;

#define GET_TYPEDEF_CLASSES
#include "dialect/orvvec/OrvVecTypes.cpp.inc"

void OrvVecDialect::registerTypes() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "dialect/orvvec/OrvVecTypes.cpp.inc"
      >();
}

//===- VelkirTypes.cpp - the velkir types ---------------------------------===//
//
// Generated type classes and their registration. The hand-written parts of
// each family live beside it (IntTuple.cpp, ...).
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace mlir::velkir;

#define GET_TYPEDEF_CLASSES
#include "dialect/velkir/VelkirTypes.cpp.inc"

void VelkirDialect::registerTypes() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "dialect/velkir/VelkirTypes.cpp.inc"
      >();
}

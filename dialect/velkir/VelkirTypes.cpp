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

namespace {
/// The number of velkir types being parsed on this thread's stack. A type
/// parser that reads another velkir type re-enters the dialect's parser
/// through MLIR's, so the depth of the one counts the depth of the other.
/// Parsing is reentrant only through the stack, hence one counter per thread.
thread_local unsigned typeNestingDepth = 0;

class TypeNestingScope {
public:
  TypeNestingScope() { ++typeNestingDepth; }
  ~TypeNestingScope() { --typeNestingDepth; }
  TypeNestingScope(const TypeNestingScope &) = delete;
  TypeNestingScope &operator=(const TypeNestingScope &) = delete;
  bool tooDeep() const {
    return typeNestingDepth > VelkirDialect::kMaxTypeNesting;
  }
};
} // namespace

Type VelkirDialect::parseType(DialectAsmParser &parser) const {
  SMLoc typeLoc = parser.getCurrentLocation();
  TypeNestingScope scope;
  if (scope.tooDeep()) {
    parser.emitError(typeLoc)
        << "velkir types nest too deeply (more than " << kMaxTypeNesting
        << " levels)";
    return {};
  }
  StringRef mnemonic;
  Type type;
  OptionalParseResult result = generatedTypeParser(parser, &mnemonic, type);
  if (result.has_value())
    return type;
  parser.emitError(typeLoc) << "unknown  type `" << mnemonic
                            << "` in dialect `" << getNamespace() << "`";
  return {};
}

void VelkirDialect::printType(Type type, DialectAsmPrinter &printer) const {
  (void)generatedTypePrinter(type, printer);
}

void VelkirDialect::registerTypes() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "dialect/velkir/VelkirTypes.cpp.inc"
      >();
}

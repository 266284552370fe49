//===- VelkirTypes.cpp - the velkir types ---------------------------------===//
//
// Generated type classes and their registration. The hand-written parts of
// each family live beside it (IntTuple.cpp, ...).
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirTypes.h"

#include "dialect/velkir/DataStructPrinting.h"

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

namespace {
/// How deeply velkir types nest, counted one of two ways:
///  - `Text`, as the type parser counts while it reads a module's text: one
///    level per velkir type written in full. A data struct that holds
///    another one is written as its alias there, whose definition is read on
///    its own, so as a field (or element) it adds no level.
///  - `Structure`, one level per velkir type, aliases or not: the depth the
///    printer and the other recursive walks over a type go down.
/// Stops as soon as the count passes `limit`, so a type built deeper than
/// that is measured on a bounded stack; `measure` then returns a count
/// above `limit`. Types met twice are measured once.
class TypeNestingMeter {
public:
  enum class Mode { Text, Structure };

  TypeNestingMeter(Mode mode, unsigned limit) : mode(mode), limit(limit) {}

  unsigned measure(Type type, unsigned above) {
    if (!type)
      return 0;
    if (mode == Mode::Text)
      if (auto aliased = llvm::dyn_cast<DataStructType>(type);
          aliased && hasNestedDataStruct(aliased))
        return 0;
    if (auto known = measured.find(type); known != measured.end())
      return known->second;
    unsigned own = ownLevels(type);
    if (above + own > limit)
      return limit + 1;
    if (holdsNoOtherType(type))
      return own;
    unsigned deepest = 0;
    type.walkImmediateSubElements(
        [&](Attribute attr) {
          deepest = std::max(deepest, measure(attr, above + own));
        },
        [&](Type child) {
          deepest = std::max(deepest, measure(child, above + own));
        });
    unsigned nesting = own + deepest;
    if (above + nesting <= limit)
      measured[type] = nesting;
    return nesting;
  }

private:
  unsigned measure(Attribute attr, unsigned above) {
    unsigned deepest = 0;
    if (!attr)
      return 0;
    attr.walkImmediateSubElements(
        [&](Attribute child) {
          deepest = std::max(deepest, measure(child, above));
        },
        [&](Type child) { deepest = std::max(deepest, measure(child, above)); });
    return deepest;
  }

  /// Shapes, strides, coordinates, layouts and tiles print their parts
  /// inline or stripped and hold no other kind of type.
  static bool holdsNoOtherType(Type type) {
    return llvm::isa<ShapeType, StrideType, CoordType, LayoutType, TileType,
                     PartitionTilerType>(type);
  }

  /// The levels `type` itself adds. In text, a tensor and a data-struct
  /// reference print their parts stripped, so each of those parts stands
  /// for the level of its holder. Types of other dialects add none (their
  /// parsers do not count).
  unsigned ownLevels(Type type) const {
    if (!llvm::isa<VelkirDialect>(type.getDialect()))
      return 0;
    if (mode == Mode::Text &&
        llvm::isa<velkir::TensorType, DataStructRefType>(type))
      return 0;
    return 1;
  }

  Mode mode;
  unsigned limit;
  llvm::DenseMap<Type, unsigned> measured;
};
} // namespace

LogicalResult VelkirDialect::verifyTypeNesting(
    function_ref<InFlightDiagnostic()> emitError, TypeRange children) {
  // The new type is level 1; its children start below it.
  using Mode = TypeNestingMeter::Mode;
  TypeNestingMeter text(Mode::Text, kMaxTypeNesting);
  TypeNestingMeter structure(Mode::Structure, kMaxTypeDepth);
  for (Type child : children) {
    if (text.measure(child, 1) + 1 > kMaxTypeNesting)
      return emitError() << "velkir types nest too deeply (more than "
                         << kMaxTypeNesting << " levels)";
    if (structure.measure(child, 1) + 1 > kMaxTypeDepth)
      return emitError() << "velkir types nest too deeply (more than "
                         << kMaxTypeDepth
                         << " levels, data-struct aliases included)";
  }
  return success();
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

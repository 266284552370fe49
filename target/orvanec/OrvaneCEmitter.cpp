//===- OrvaneCEmitter.cpp - entry, naming and failure reporting -----------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTranslation.h"
#include "target/orvanec/OrvaneCTypes.h"
#include "target/orvanec/ChunkedTextStream.h"

#include "dialect/velkir/AttrNames.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Operation.h"


using namespace mlir;
using namespace mlir::orvanec;

namespace {

/// Every writer of a type name goes through `getTypeName`, which fails the
/// translation for a type without C text; a marker that still got through
/// fails it here rather than reaching a compiler.
bool rejectUnsupportedTypeText(ModuleOp module, bool holdsMarker) {
  if (!holdsMarker)
    return true;
  module.emitError("OrvaneC translation wrote a type that has no C type");
  return false;
}

} // namespace

// The text is moved into `out` before the marker search, because that search reads `out` itself.
// The `&&` chain stops at the first false, so the name check runs only after a translation that
// succeeded and left no marker.
bool orvanec::translateModuleToOrvaneC(ModuleOp module, std::string &out) {
  // `out` receives everything written, even when a step fails half-way.
  ChunkedTextStream stream;
  bool result = OrvaneCEmitter(stream).emitModule(module);
  stream.appendTo(out);
  return result &&
         rejectUnsupportedTypeText(
             module, llvm::StringRef(out).contains(kUnsupportedTypeName)) &&
         checkEmittedNameClashes(module);
}

// Collects the whole text first and writes to `os` only once the outcome is known, so a failed run
// leaves `os` untouched unless `writePartialText` is set. That flag changes what is written, not
// the returned result.
bool orvanec::translateModuleToOrvaneC(ModuleOp module, llvm::raw_ostream &os,
                                       bool writePartialText, bool checkNames) {
  ChunkedTextStream stream;
  bool result = OrvaneCEmitter(stream).emitModule(module);
  result = result &&
           rejectUnsupportedTypeText(module,
                                     stream.contains(kUnsupportedTypeName)) &&
           (!checkNames || checkEmittedNameClashes(module));
  if (result || writePartialText)
    stream.writeTo(os);
  return result;
}

std::string OrvaneCEmitter::getCTypeName(Type type, Operation *op) {
  std::string name = getOrvaneCTypeName(type);
  if (name != kUnsupportedTypeName)
    return name;
  failed = true;
  // With no operation given, the module becomes both the error location and the key below, so such
  // requests share one report per type.
  if (!op)
    op = module;
  // `insert` yields true only for a new pair. A repeated request stays silent, but `failed` is
  // already set by then.
  if (op && reportedTypelessOps.insert({op, type}).second) {
    op->emitError("OrvaneC translation has no C type for ")
        << getDiagnosticTypeText(type);
  }
  return name;
}

// Once a value is bound, a later call ignores its `prefix`: with the counter at 7, "v" gives "v7",
// and asking again with "w" still gives "v7".
std::string OrvaneCEmitter::bindValueName(Value value, llvm::StringRef prefix) {
  auto it = valueNames.find(value);
  if (it != valueNames.end())
    return it->second;
  std::string name = freshName(prefix);
  valueNames[value] = name;
  return name;
}

// All prefixes share the counter, so "a" then "b" from 0 give "a0" and "b1". A prefix ending in a
// digit could break uniqueness: "v1" with 2 and "v" with 12 both spell "v12".
std::string OrvaneCEmitter::freshName(llvm::StringRef prefix) {
  std::string name = prefix.str();
  name += std::to_string(nameCounter);
  ++nameCounter;
  return name;
}

std::string OrvaneCEmitter::getSsaName(Value value) {
  static constexpr llvm::StringLiteral kPlaceholder = "<?>";
  if (!value) {
    failed = true;
    // The diagnostic goes to the module: an absent value has no location
    // (nor context) of its own. The module is set before any name is asked
    // for.
    if (!reportedAbsentValue && module) {
      reportedAbsentValue = true;
      module.emitError(
          "OrvaneC translation requested a name for an absent SSA value");
    }
    return kPlaceholder.str();
  }
  auto it = valueNames.find(value);
  if (it != valueNames.end())
    return it->second;
  // Set before the duplicate check, so a miss counts even when its report is suppressed.
  failed = true;
  if (!reportedUnnamedValues.insert(value).second)
    return kPlaceholder.str();

  if (Operation *producer = value.getDefiningOp()) {
    producer->emitError()
        << "OrvaneC translation has no bound name for SSA value produced by '"
        << producer->getName() << "'";
  } else {
    // A value without a defining operation is a block argument, so this cast holds. Its block may
    // lack a parent operation, which leaves `owner` null.
    auto argument = llvm::cast<BlockArgument>(value);
    Operation *owner = argument.getOwner()->getParentOp();
    // A kernel's parameters are the arguments of its first host launch.
    auto kernel = llvm::dyn_cast_or_null<func::FuncOp>(owner);
    if (kernel && kernel->hasAttr(velkir::attr::kDevice) &&
        argument.getOwner()->isEntryBlock()) {
      kernel.emitError() << "device kernel '" << kernel.getSymName()
                         << "' reads argument #" << argument.getArgNumber()
                         << " of type "
                         << getDiagnosticTypeText(argument.getType())
                         << ", which no host kernel launch passes";
      return kPlaceholder.str();
    }
    // Falls back from the owner to the module, then to an unknown location built from the value's
    // context. The diagnostic is reported when `diag` goes out of scope.
    InFlightDiagnostic diag =
        owner ? owner->emitError()
              : (module ? module.emitError()
                        : emitError(UnknownLoc::get(value.getContext())));
    diag << "OrvaneC translation has no bound name for SSA value (block "
            "argument #"
         << argument.getArgNumber() << ")";
  }
  return kPlaceholder.str();
}

OrvaneCEmitter::InLineDeclarations
OrvaneCEmitter::saveInLineDeclarations() const {
  // The order must follow the fields of `InLineDeclarations`: the last three share one type, so a
  // swap would still compile.
  return {postUpdatePointerDecls, unalignedLoadRegisters,
          storeUnalignStateNames, squeezeStatusPointerNames};
}

// Replaces the tables rather than merging them, which drops whatever was added since the save.
void OrvaneCEmitter::restoreInLineDeclarations(InLineDeclarations saved) {
  postUpdatePointerDecls = std::move(saved.postUpdatePointers);
  unalignedLoadRegisters = std::move(saved.loadRegisters);
  storeUnalignStateNames = std::move(saved.storeCursors);
  squeezeStatusPointerNames = std::move(saved.statusPointers);
}

void OrvaneCEmitter::clearInLineDeclarations() {
  // An empty struct holds four empty tables; value names and the name counter are kept.
  restoreInLineDeclarations({});
}

llvm::raw_ostream &OrvaneCEmitter::indent() {
  for (uint32_t level = 0; level < indentLevel; ++level)
    os << "    ";
  return os;
}

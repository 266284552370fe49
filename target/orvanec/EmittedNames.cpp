//===- EmittedNames.cpp - function names against the text's own names -----===//
//
// A function's symbol becomes C++ names at file scope: the kernel itself,
// the stub's entry points, its frame and schema. The text around them uses
// names of its own (types and helpers it declares, stub parameters and
// locals, names of the headers and of the standard library it uses), and a
// function whose name, or a name derived from it, is one of them gives text
// that does not compile.
//
// Which names those are is read from the translation itself: the module is
// translated once more with every function renamed to a placeholder that
// occurs nowhere else, the identifiers of that text are split into the ones
// that hold a placeholder (the names derived from a function) and the rest
// (the text's own names), and each derived name, with the real function
// names put back, must be none of the text's own names, nor the name of
// another derived one, nor `main`, which C++ reserves for the program's
// entry whatever the text holds.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/ChunkedTextStream.h"
#include "target/orvanec/OrvaneCEmitter.h"

#include "dialect/velkir/AttrNames.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/SymbolTable.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringSet.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace attr = mlir::velkir::attr;

namespace {

/// The placeholder of name number `index`: `<prefix><index>Q`, so that a
/// scan reads the number back unambiguously.
constexpr llvm::StringLiteral kPlaceholderPrefix = "tolverndslNameSlot";

std::string getPlaceholder(unsigned index) {
  return (kPlaceholderPrefix + llvm::Twine(index) + "Q").str();
}

/// The names a module's functions give the text, each with a placeholder,
/// and the function to report a clash on.
struct NameSlots {
  SmallVector<std::string> names;
  SmallVector<func::FuncOp> owners;
  llvm::StringMap<unsigned> indices;

  unsigned add(StringRef name, func::FuncOp owner) {
    auto [it, inserted] = indices.try_emplace(name, names.size());
    if (inserted) {
      names.push_back(name.str());
      owners.push_back(owner);
    }
    return it->second;
  }
};

/// The name of `function` in the renamed copy. A member of a kernel group
/// keeps the last four characters after its group key (the mixed-kernel
/// form takes the key from its AIC member's name that way).
std::string getRenamedSymbol(NameSlots &slots, func::FuncOp function) {
  StringRef symbol = function.getSymName();
  if (auto group = function->getAttrOfType<StringAttr>(attr::kKernelGroup)) {
    StringRef key = group.getValue();
    if (symbol.size() == key.size() + 4 && symbol.starts_with(key))
      return getPlaceholder(slots.add(key, function)) +
             symbol.drop_front(key.size()).str();
  }
  return getPlaceholder(slots.add(symbol, function));
}

/// Calls `fn` on every identifier of C++ text `text`, outside comments and
/// string and character literals; numbers are skipped whole.
template <typename Fn> void forEachIdentifier(StringRef text, Fn fn) {
  size_t i = 0, size = text.size();
  auto isIdentChar = [](char c) { return llvm::isAlnum(c) || c == '_'; };
  while (i < size) {
    char c = text[i];
    if (c == '/' && i + 1 < size && text[i + 1] == '/') {
      size_t end = text.find('\n', i);
      i = end == StringRef::npos ? size : end;
      continue;
    }
    if (c == '/' && i + 1 < size && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      i = end == StringRef::npos ? size : end + 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      ++i;
      while (i < size && text[i] != c && text[i] != '\n')
        i += text[i] == '\\' ? 2 : 1;
      ++i;
      continue;
    }
    if (llvm::isDigit(c)) {
      while (i < size && (isIdentChar(text[i]) || text[i] == '.'))
        ++i;
      continue;
    }
    if (isIdentChar(c)) {
      size_t start = i;
      while (i < size && isIdentChar(text[i]))
        ++i;
      fn(text.slice(start, i));
      continue;
    }
    ++i;
  }
}

/// `identifier` with every placeholder replaced by its name; the owner of
/// the first placeholder in `owner`. None when it holds no placeholder.
std::optional<std::string> restoreNames(StringRef identifier,
                                        const NameSlots &slots,
                                        func::FuncOp &owner) {
  std::string restored;
  bool found = false;
  while (true) {
    size_t at = identifier.find(kPlaceholderPrefix);
    if (at == StringRef::npos)
      break;
    StringRef rest = identifier.drop_front(at + kPlaceholderPrefix.size());
    size_t digits = rest.find_if_not(llvm::isDigit);
    unsigned index = 0;
    if (digits == 0 || digits == StringRef::npos || rest[digits] != 'Q' ||
        rest.take_front(digits).getAsInteger(10, index) ||
        index >= slots.names.size())
      break;
    restored += identifier.take_front(at);
    restored += slots.names[index];
    if (!found)
      owner = slots.owners[index];
    found = true;
    identifier = rest.drop_front(digits + 1);
  }
  if (!found)
    return std::nullopt;
  restored += identifier;
  return restored;
}

} // namespace

bool orvanec::checkEmittedNameClashes(ModuleOp module) {
  NameSlots slots;
  for (func::FuncOp function : module.getOps<func::FuncOp>())
    if (function.getSymName().contains(kPlaceholderPrefix))
      return true; // Such a name cannot be told from a placeholder.

  // The placeholders, taken from the module's functions (each clash is
  // reported on one of them), then put on the copy's, which come in the
  // same order: the functions, the uses of their names and the group keys.
  MLIRContext *context = module.getContext();
  SmallVector<func::FuncOp> functions(module.getOps<func::FuncOp>());
  for (func::FuncOp function : functions)
    if (auto group = function->getAttrOfType<StringAttr>(attr::kKernelGroup))
      slots.add(group.getValue(), function);
  llvm::StringMap<std::string> renames;
  SmallVector<std::string> symbols;
  SmallVector<std::optional<std::string>> groupKeys;
  for (func::FuncOp function : functions) {
    symbols.push_back(getRenamedSymbol(slots, function));
    renames.try_emplace(function.getSymName(), symbols.back());
    groupKeys.emplace_back();
    if (auto group = function->getAttrOfType<StringAttr>(attr::kKernelGroup)) {
      groupKeys.back() = getPlaceholder(slots.indices.lookup(group.getValue()));
      renames.try_emplace(group.getValue(), *groupKeys.back());
    }
  }
  OwningOpRef<ModuleOp> copy(module.clone());
  for (const auto &rename : renames)
    if (failed(SymbolTable::replaceAllSymbolUses(
            StringAttr::get(context, rename.getKey()),
            StringAttr::get(context, rename.getValue()), *copy)))
      return true;
  for (auto [function, symbol, key] :
       llvm::zip(copy->getOps<func::FuncOp>(), symbols, groupKeys)) {
    SymbolTable::setSymbolName(function, symbol);
    if (key)
      function->setAttr(attr::kKernelGroup, StringAttr::get(context, *key));
  }

  // The copy translates as the module did; its diagnostics (there should be
  // none) would name placeholders, so they are dropped.
  std::string text;
  {
    ScopedDiagnosticHandler silence(context,
                                    [](Diagnostic &) { return success(); });
    ChunkedTextStream stream;
    if (!OrvaneCEmitter(stream).emitModule(*copy))
      return true;
    stream.appendTo(text);
  }

  // The derived names by their restored text: the placeholder form first
  // met, its function, and whether another placeholder form reads the same.
  struct DerivedName {
    std::string name;
    std::string placeholderForm;
    func::FuncOp owner;
    bool doubled = false;
  };
  llvm::StringSet<> ownNames;
  SmallVector<DerivedName> derived;
  llvm::StringMap<unsigned> derivedIndex;
  ownNames.insert("main");
  forEachIdentifier(text, [&](StringRef identifier) {
    func::FuncOp owner;
    std::optional<std::string> restored =
        restoreNames(identifier, slots, owner);
    if (!restored) {
      ownNames.insert(identifier);
      return;
    }
    auto [it, inserted] = derivedIndex.try_emplace(*restored, derived.size());
    if (inserted)
      derived.push_back({*restored, identifier.str(), owner});
    else if (derived[it->second].placeholderForm != identifier)
      derived[it->second].doubled = true;
  });

  // The first clash, on the function whose name makes it.
  for (DerivedName &entry : derived) {
    StringRef name = entry.name;
    if (!entry.doubled && !ownNames.contains(name))
      continue;
    InFlightDiagnostic diag = entry.owner.emitError()
                              << "OrvaneC codegen cannot use the function "
                                 "name '"
                              << entry.owner.getSymName() << "': the text ";
    if (name == entry.owner.getSymName())
      diag << "names it '" << name << "'";
    else
      diag << "derives the name '" << name << "' from it";
    if (name == "main")
      diag << ", the program's entry point in C++";
    else if (entry.doubled)
      diag << ", which it also derives from another function";
    else
      diag << ", which it already uses for something else";
    diag << "; rename the function";
    return false;
  }
  return true;
}

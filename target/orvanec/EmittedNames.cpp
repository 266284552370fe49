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
// names put back, must be none of the text's own names that it can meet in
// C++ scope, nor the name of another derived one, nor `main`, which C++
// reserves for the program's entry whatever the text holds.
//
// A derived name is declared at file scope, so it meets every own name
// there and every name a body uses without declaring it (a header's, the
// standard library's); a body's own locals, parameters and members it
// meets only where it is used with them in scope. Member names after `.`
// and `->` meet nothing.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/ChunkedTextStream.h"
#include "target/orvanec/OrvaneCEmitter.h"

#include "dialect/velkir/AttrNames.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/AttrTypeSubElements.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/SymbolTable.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringSwitch.h"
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

bool isIdentChar(char c) { return llvm::isAlnum(c) || c == '_'; }

/// The end of the comment that starts at `i` in C++ text `text`, or `i`
/// when none starts there.
size_t commentEnd(StringRef text, size_t i) {
  if (i + 1 >= text.size() || text[i] != '/')
    return i;
  if (text[i + 1] == '/') {
    size_t end = text.find('\n', i);
    return end == StringRef::npos ? text.size() : end;
  }
  if (text[i + 1] == '*') {
    size_t end = text.find("*/", i + 2);
    return end == StringRef::npos ? text.size() : end + 2;
  }
  return i;
}

/// The end of the string or character literal whose quote is at `i`, at
/// most the end of its line.
size_t literalEnd(StringRef text, size_t i) {
  char quote = text[i++];
  while (i < text.size() && text[i] != quote && text[i] != '\n')
    i += text[i] == '\\' ? 2 : 1;
  return std::min(i + 1, text.size());
}

/// Calls `fn` on every identifier of C++ text `text`, outside comments and
/// string and character literals; numbers are skipped whole.
template <typename Fn> void forEachIdentifier(StringRef text, Fn fn) {
  size_t i = 0, size = text.size();
  while (i < size) {
    char c = text[i];
    if (size_t end = commentEnd(text, i); end != i) {
      i = end;
      continue;
    }
    if (c == '"' || c == '\'') {
      i = literalEnd(text, i);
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

/// How an identifier of the text can meet a name the text derives from a
/// function, which is declared at file scope.
enum class NameUse {
  /// At file scope (namespace and `extern "C"` bodies, initializers and
  /// enumerators included), in a directive, or used in a body without a
  /// declaration there: a file-scope or header name it would clash with.
  Shared,
  /// A local, parameter or member of a top-level body, or a macro's
  /// parameter: it meets a derived name only inside that body.
  Local,
  /// A member named after `.` or `->`, or an `offsetof` designator: looked
  /// up in its class only.
  Member,
};

/// Reads the identifiers of the text with the C++ scopes they sit in, as
/// far as the emitter's text needs: top-level function and class bodies,
/// the blocks in them, and the declarations that open a statement (`T x`,
/// `const T* x = ...`, `T x(...)`, a parameter, a `for` header's). Anything
/// it does not recognise counts as shared, so that it can only refuse more.
class ScopedNameScan {
public:
  explicit ScopedNameScan(StringRef text) { tokenize(text); }

  /// Calls `fn(identifier, use, meetsLocal)` on every identifier, where
  /// `meetsLocal(name)` tells whether a local or member called `name` is in
  /// scope there. False when the text's structure is not the one expected
  /// (unbalanced brackets, alternative branches of a conditional), having
  /// called nothing.
  template <typename Fn> bool run(Fn fn) {
    if (!structured || !matchBrackets() || !findBodies())
      return false;
    auto never = [](StringRef) { return false; };
    for (StringRef name : directiveNames)
      fn(name, NameUse::Shared, llvm::function_ref<bool(StringRef)>(never));
    for (size_t i = 0, e = tokens.size(); i < e;) {
      auto body = bodies.find(i);
      if (body != bodies.end()) {
        scanBody(body->second, fn);
        i = body->second.end + 1;
        continue;
      }
      const Token &token = tokens[i++];
      if (token.kind == Token::Identifier && !token.macroParam)
        fn(token.text, token.member ? NameUse::Member : NameUse::Shared,
           llvm::function_ref<bool(StringRef)>(never));
    }
    return true;
  }

private:
  struct Token {
    enum Kind { Identifier, Punct, Literal } kind;
    StringRef text;
    bool macroParam = false;
    bool member = false;
    /// The `#define` whose body holds it (numbered from 1), or 0.
    unsigned define = 0;
  };
  /// A top-level body: a function's (its parameter list from `begin`, its
  /// block from `brace`) or a class's (`begin == brace`), to `end`.
  struct Body {
    size_t begin, brace, end;
    bool isClass;
  };

  SmallVector<Token> tokens;
  SmallVector<StringRef> directiveNames;
  SmallVector<size_t> match;
  llvm::DenseMap<size_t, Body> bodies;
  bool structured = true;

  bool isPunct(size_t i, StringRef text) const {
    return i < tokens.size() && tokens[i].kind == Token::Punct &&
           tokens[i].text == text;
  }
  bool isWord(size_t i, StringRef text) const {
    return i < tokens.size() && tokens[i].kind == Token::Identifier &&
           tokens[i].text == text;
  }

  void tokenize(StringRef text) {
    size_t i = 0, size = text.size();
    bool lineStart = true;
    // Inside a directive: its end, and for `#define` the macro's
    // parameters, whose uses in its body are no names of the text.
    size_t directiveEnd = StringRef::npos;
    bool defineBody = false;
    unsigned defines = 0;
    llvm::StringSet<> macroParams;
    auto lineEnd = [&](size_t from) {
      while (true) {
        size_t end = text.find('\n', from);
        if (end == StringRef::npos)
          return size;
        if (end > 0 && text[end - 1] == '\\') {
          from = end + 1;
          continue;
        }
        return end;
      }
    };
    while (i < size) {
      if (directiveEnd != StringRef::npos && i >= directiveEnd) {
        directiveEnd = StringRef::npos;
        defineBody = false;
        macroParams.clear();
      }
      char c = text[i];
      if (c == '\n') {
        lineStart = true;
        ++i;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\\') {
        ++i;
        continue;
      }
      if (size_t end = commentEnd(text, i); end != i) {
        i = end;
        continue;
      }
      if (c == '#' && lineStart && directiveEnd == StringRef::npos) {
        lineStart = false;
        directiveEnd = lineEnd(i);
        size_t at = i + 1;
        while (at < directiveEnd && (text[at] == ' ' || text[at] == '\t'))
          ++at;
        size_t wordEnd = at;
        while (wordEnd < directiveEnd && isIdentChar(text[wordEnd]))
          ++wordEnd;
        StringRef directive = text.slice(at, wordEnd);
        if (directive == "include") {
          i = directiveEnd;
          continue;
        }
        if (directive == "else" || directive == "elif" ||
            directive == "elifdef" || directive == "elifndef")
          structured = false;
        if (directive != "define") {
          // Its names are shared; it takes no part in the structure.
          forEachIdentifier(text.slice(wordEnd, directiveEnd),
                            [&](StringRef name) {
                              directiveNames.push_back(name);
                            });
          i = directiveEnd;
          continue;
        }
        // `#define NAME` or `#define NAME(params)`; the body is read as
        // text, where the macro expands.
        size_t nameAt = wordEnd;
        while (nameAt < directiveEnd &&
               (text[nameAt] == ' ' || text[nameAt] == '\t'))
          ++nameAt;
        size_t nameEnd = nameAt;
        while (nameEnd < directiveEnd && isIdentChar(text[nameEnd]))
          ++nameEnd;
        directiveNames.push_back(text.slice(nameAt, nameEnd));
        i = nameEnd;
        if (i < directiveEnd && text[i] == '(') {
          size_t close = text.find(')', i);
          if (close == StringRef::npos || close > directiveEnd) {
            structured = false;
            i = directiveEnd;
            continue;
          }
          forEachIdentifier(text.slice(i + 1, close), [&](StringRef name) {
            macroParams.insert(name);
          });
          i = close + 1;
        }
        defineBody = true;
        ++defines;
        continue;
      }
      lineStart = false;
      if (c == '"' || c == '\'') {
        size_t start = i;
        i = literalEnd(text, i);
        tokens.push_back({Token::Literal, text.slice(start, i)});
        tokens.back().define = defineBody ? defines : 0;
        continue;
      }
      if (llvm::isDigit(c)) {
        size_t start = i;
        while (i < size && (isIdentChar(text[i]) || text[i] == '.'))
          ++i;
        tokens.push_back({Token::Literal, text.slice(start, i)});
        tokens.back().define = defineBody ? defines : 0;
        continue;
      }
      if (isIdentChar(c)) {
        size_t start = i;
        while (i < size && isIdentChar(text[i]))
          ++i;
        Token token{Token::Identifier, text.slice(start, i)};
        token.macroParam = defineBody && macroParams.contains(token.text);
        token.define = defineBody ? defines : 0;
        tokens.push_back(token);
        continue;
      }
      StringRef punct = text.substr(i, 1);
      if (text.substr(i, 2) == "::" || text.substr(i, 2) == "->" ||
          text.substr(i, 2) == "&&")
        punct = text.substr(i, 2);
      tokens.push_back({Token::Punct, punct});
      tokens.back().define = defineBody ? defines : 0;
      i += punct.size();
    }
  }

  /// The partner of every bracket, and the member names (after `.` and
  /// `->`, and `offsetof`'s designator).
  bool matchBrackets() {
    match.assign(tokens.size(), 0);
    SmallVector<size_t> open;
    for (size_t i = 0, e = tokens.size(); i < e; ++i) {
      const Token &token = tokens[i];
      if (token.kind == Token::Identifier && i > 0 &&
          (isPunct(i - 1, ".") || isPunct(i - 1, "->")))
        tokens[i].member = true;
      if (token.kind != Token::Punct)
        continue;
      StringRef text = token.text;
      if (text == "(" || text == "[" || text == "{") {
        open.push_back(i);
        continue;
      }
      if (text != ")" && text != "]" && text != "}")
        continue;
      char expected = text == ")" ? '(' : text == "]" ? '[' : '{';
      // A bracket closes in the macro body (or the text) it opens in.
      if (open.empty() || tokens[open.back()].text[0] != expected ||
          tokens[open.back()].define != token.define)
        return false;
      match[open.back()] = i;
      match[i] = open.pop_back_val();
    }
    if (!open.empty())
      return false;
    for (size_t i = 0, e = tokens.size(); i + 1 < e; ++i) {
      if (!isWord(i, "offsetof") || !isPunct(i + 1, "("))
        continue;
      for (size_t at = i + 2, close = match[i + 1]; at < close; ++at) {
        if (isPunct(at, "(") || isPunct(at, "[") || isPunct(at, "{")) {
          at = match[at];
          continue;
        }
        if (isPunct(at, ",")) {
          if (tokens[at + 1].kind == Token::Identifier)
            tokens[at + 1].member = true;
          break;
        }
      }
    }
    return true;
  }

  /// The top-level bodies: braces met at file scope that open a function's
  /// block (after its parameter list and words such as `noexcept`) or a
  /// class's. Other braces there (namespaces, `extern "C"`, initializers,
  /// enums) leave their contents at file scope.
  bool findBodies() {
    for (size_t i = 0, e = tokens.size(); i < e; ++i) {
      if (!isPunct(i, "{"))
        continue;
      size_t at = i;
      bool sawClassKey = false, sawOther = false;
      // A body's head is in the macro body (or the text) its brace is in.
      unsigned define = tokens[i].define;
      while (at > 0 && tokens[at - 1].kind == Token::Identifier &&
             tokens[at - 1].define == define) {
        StringRef word = tokens[--at].text;
        sawClassKey |= word == "struct" || word == "class" || word == "union";
        sawOther |= word == "enum" || word == "namespace";
      }
      if (sawOther)
        continue;
      if (!sawClassKey && at > 0 && isPunct(at - 1, ")") &&
          tokens[at - 1].define == define) {
        bodies[match[at - 1]] = {match[at - 1], i, match[i], false};
        i = match[i];
        continue;
      }
      // A class head: `struct N {`, `struct N : B {`, `class N final {`.
      bool isClass = sawClassKey;
      for (size_t back = at; !isClass && back > 0; --back) {
        const Token &token = tokens[back - 1];
        if (token.define != define)
          break;
        if (token.kind == Token::Punct &&
            (token.text == ";" || token.text == "{" || token.text == "}" ||
             token.text == "=" || token.text == "(" || token.text == ")"))
          break;
        if (token.kind == Token::Identifier &&
            (token.text == "enum" || token.text == "namespace"))
          break;
        isClass = token.kind == Token::Identifier &&
                  (token.text == "struct" || token.text == "class" ||
                   token.text == "union");
      }
      if (isClass) {
        bodies[i] = {i, i, match[i], true};
        i = match[i];
      }
    }
    return true;
  }

  /// Words that open a statement which declares nothing, or that cannot
  /// be a declared name.
  static bool isNonDeclaringWord(StringRef word) {
    return llvm::StringSwitch<bool>(word)
        .Cases("return", "goto", "case", "default", "delete", "throw",
               "break", "continue", true)
        .Cases("using", "namespace", "if", "for", "while", "switch", "do",
               "else", true)
        .Cases("new", "sizeof", "alignof", "static_assert", "operator",
               "template", "this", "true", true)
        .Cases("false", "nullptr", "asm", "co_return", "co_yield",
               "co_await", "decltype", "noexcept", true)
        .Cases("static_cast", "reinterpret_cast", "const_cast",
               "dynamic_cast", "typeid", "public", "private", "protected",
               true)
        .Default(isSpecifierWord(word));
  }
  /// Words that may stand in a declaration's specifiers but not be its
  /// name.
  static bool isSpecifierWord(StringRef word) {
    return llvm::StringSwitch<bool>(word)
        .Cases("const", "volatile", "auto", "static", "inline", "constexpr",
               "unsigned", "signed", true)
        .Cases("int", "long", "short", "char", "bool", "float", "double",
               "void", true)
        .Cases("struct", "class", "union", "enum", "typename", "typedef",
               "extern", "register", true)
        .Default(false);
  }

  /// The name a declaration declares when one starts at token `at`
  /// (`T x`, `const ns::T<U>* x`, followed by `;`, `=`, `,`, `)`, `[`,
  /// `{`, `(` or `:`), or none.
  std::optional<size_t> getDeclaredName(size_t at, size_t limit,
                                        bool inClass) const {
    size_t words = 0;
    std::optional<size_t> last;
    bool lastQualified = false;
    size_t i = at;
    for (; i < limit; ++i) {
      const Token &token = tokens[i];
      if (token.kind == Token::Identifier) {
        if (isNonDeclaringWord(token.text) && !isSpecifierWord(token.text))
          return std::nullopt;
        ++words;
        last = i;
        lastQualified = i > at && isPunct(i - 1, "::");
        continue;
      }
      if (token.kind != Token::Punct || i == at)
        break;
      StringRef text = token.text;
      if (text == "::" || text == "*" || text == "&" || text == "&&")
        continue;
      // A class's pointer to function: `R (*name)(...)`.
      if (inClass && text == "(" && words > 0 && i + 4 < limit &&
          isPunct(i + 1, "*") && tokens[i + 2].kind == Token::Identifier &&
          isPunct(i + 3, ")") && isPunct(i + 4, "(") &&
          !isNonDeclaringWord(tokens[i + 2].text))
        return i + 2;
      if (text == "<" && tokens[i - 1].kind == Token::Identifier) {
        // Template arguments: words, numbers, `::`, `,`, `*`, `&`, nested.
        unsigned depth = 0;
        size_t j = i;
        for (; j < limit; ++j) {
          const Token &arg = tokens[j];
          if (arg.kind != Token::Punct)
            continue;
          if (arg.text == "<")
            ++depth;
          else if (arg.text == ">") {
            if (--depth == 0)
              break;
          } else if (arg.text != "::" && arg.text != "," && arg.text != "*" &&
                     arg.text != "&") {
            return std::nullopt;
          }
        }
        if (j >= limit)
          return std::nullopt;
        i = j;
        continue;
      }
      break;
    }
    if (words < 2 || !last || *last + 1 != i || lastQualified || i >= limit)
      return std::nullopt;
    if (isNonDeclaringWord(tokens[*last].text))
      return std::nullopt;
    StringRef next = tokens[i].kind == Token::Punct ? tokens[i].text : "";
    if (next == ";" || next == "=" || next == "," || next == ")" ||
        next == "[" || next == "{" || next == "(" || next == ":")
      return last;
    return std::nullopt;
  }

  template <typename Fn> void scanBody(const Body &body, Fn fn) {
    // The locals and parameters in scope, each with its count, and the
    // declarations in the order made; a block's mark is where its own
    // start. A class's members are all in scope in the whole class.
    llvm::StringMap<unsigned> visible;
    SmallVector<StringRef> declared;
    SmallVector<size_t> marks;
    llvm::StringSet<> classNames;
    if (body.isClass)
      for (size_t i = body.brace + 1; i < body.end; ++i)
        if (tokens[i].kind == Token::Identifier && !tokens[i].member &&
            !tokens[i].macroParam)
          classNames.insert(tokens[i].text);
    auto meetsLocal = [&](StringRef name) {
      return visible.lookup(name) > 0 || classNames.contains(name);
    };
    llvm::function_ref<bool(StringRef)> query(meetsLocal);
    auto popTo = [&](size_t mark) {
      while (declared.size() > mark)
        --visible[declared.pop_back_val()];
    };
    // The open parentheses and brackets; of them the parameter lists (the
    // function's, and in a class those of a declarator, whose names end
    // with the list) and the `for` headers, whose declarations last to
    // the end of the loop's block.
    SmallVector<size_t> parens, parameterLists, forHeaders;
    std::optional<size_t> declaredAt;
    bool statementStart = true;
    for (size_t i = body.begin; i <= body.end; ++i) {
      const Token &token = tokens[i];
      if (token.kind == Token::Punct) {
        StringRef text = token.text;
        if (text == "(" || text == "[") {
          parens.push_back(i);
          statementStart = false;
          bool isFor = text == "(" && isWord(i - 1, "for");
          bool isParameters =
              text == "(" &&
              (i == body.begin || (body.isClass && isPunct(i - 1, ")")));
          if (isFor || isParameters) {
            if (i != body.begin)
              marks.push_back(declared.size());
            (isFor ? forHeaders : parameterLists).push_back(i);
            statementStart = true;
          }
          continue;
        }
        if (text == ")" || text == "]") {
          size_t open = parens.pop_back_val();
          statementStart = open == body.begin;
          if (!parameterLists.empty() && parameterLists.back() == open) {
            parameterLists.pop_back();
            if (open != body.begin)
              popTo(marks.pop_back_val());
          }
          if (!forHeaders.empty() && forHeaders.back() == open) {
            forHeaders.pop_back();
            statementStart = true;
            if (isPunct(i + 1, "{"))
              ++i; // The loop's block keeps the header's mark.
            else
              popTo(marks.pop_back_val());
          }
          continue;
        }
        if (text == "{")
          marks.push_back(declared.size());
        else if (text == "}" && !marks.empty())
          popTo(marks.pop_back_val());
        statementStart =
            text == "{" || text == "}" || text == ";" ||
            (text == "," && !parens.empty() && !parameterLists.empty() &&
             parens.back() == parameterLists.back()) ||
            (text == ":" && i > 0 &&
             (isWord(i - 1, "public") || isWord(i - 1, "private") ||
              isWord(i - 1, "protected")));
        continue;
      }
      if (token.kind != Token::Identifier) {
        statementStart = false;
        continue;
      }
      if (statementStart && (token.text == "else" || token.text == "do"))
        continue;
      if (statementStart)
        declaredAt = getDeclaredName(i, body.end, body.isClass);
      statementStart = false;
      if (token.macroParam)
        continue;
      NameUse use = NameUse::Shared;
      if (token.member) {
        use = NameUse::Member;
      } else if (declaredAt && *declaredAt == i) {
        declared.push_back(token.text);
        ++visible[token.text];
        use = NameUse::Local;
      } else if (visible.lookup(token.text) > 0) {
        use = NameUse::Local;
      }
      fn(token.text, use, query);
    }
  }
};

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
  // Every use of a renamed symbol in one walk of the copy (a walk per name
  // would grow with the square of the number of functions).
  OwningOpRef<ModuleOp> copy(module.clone());
  AttrTypeReplacer replacer;
  replacer.addReplacement(
      [&](SymbolRefAttr ref) -> std::optional<Attribute> {
        auto it = renames.find(ref.getRootReference().getValue());
        if (it == renames.end())
          return std::nullopt;
        return SymbolRefAttr::get(StringAttr::get(context, it->getValue()),
                                  ref.getNestedReferences());
      });
  replacer.recursivelyReplaceElementsIn(*copy, /*replaceAttrs=*/true,
                                        /*replaceLocs=*/false,
                                        /*replaceTypes=*/false);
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
  // met, its function, whether another placeholder form reads the same, and
  // whether a local or member of that name is in scope where it is used.
  struct DerivedName {
    std::string name;
    std::string placeholderForm;
    func::FuncOp owner;
    bool doubled = false;
    bool meetsLocal = false;
  };
  llvm::StringSet<> ownNames;
  SmallVector<DerivedName> derived;
  llvm::StringMap<unsigned> derivedIndex;
  ownNames.insert("main");
  auto note = [&](StringRef identifier, NameUse use,
                  llvm::function_ref<bool(StringRef)> meetsLocal) {
    func::FuncOp owner;
    std::optional<std::string> restored =
        restoreNames(identifier, slots, owner);
    if (!restored) {
      if (use == NameUse::Shared)
        ownNames.insert(identifier);
      return;
    }
    auto [it, inserted] = derivedIndex.try_emplace(*restored, derived.size());
    if (inserted)
      derived.push_back({*restored, identifier.str(), owner});
    else if (derived[it->second].placeholderForm != identifier)
      derived[it->second].doubled = true;
    if (meetsLocal(*restored))
      derived[it->second].meetsLocal = true;
  };
  // Text whose scopes the scan cannot follow is read flat: every
  // identifier anywhere counts.
  if (!ScopedNameScan(text).run(note)) {
    ownNames.clear();
    derived.clear();
    derivedIndex.clear();
    ownNames.insert("main");
    auto never = [](StringRef) { return false; };
    forEachIdentifier(text, [&](StringRef identifier) {
      note(identifier, NameUse::Shared, never);
    });
  }

  // The first clash, on the function whose name makes it.
  for (DerivedName &entry : derived) {
    StringRef name = entry.name;
    if (!entry.doubled && !entry.meetsLocal && !ownNames.contains(name))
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

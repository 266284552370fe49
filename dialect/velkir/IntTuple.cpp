//===- IntTuple.cpp - nested integer tuples -------------------------------===//

#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/TypeParamParse.h"
#include "dialect/velkir/VelkirTypes.h"

#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace mlir::velkir;

// Reduces the four tuple classes to one pair of parameters, so that the flattening, nesting
// comparison and printing below are written once over IntTupleNode. The null test comes first
// because TypeSwitch applies casts to the type, and those need a non-null one.
std::optional<IntTupleNode> mlir::velkir::getIntTupleNode(Type type) {
  if (!type)
    return std::nullopt;
  return llvm::TypeSwitch<Type, std::optional<IntTupleNode>>(type)
      .Case<ShapeType, StrideType, CoordType, TileType>([](auto t) {
        return IntTupleNode{t.getElements(), t.getValue()};
      })
      .Default([](Type) { return std::nullopt; });
}

Type mlir::velkir::getIntTupleChild(Attribute entry) {
  // A null entry is tolerated and gives a null type, which getIntTupleNode in turn answers with no
  // node, so the walks below need no null test of their own.
  if (auto typeAttr = dyn_cast_or_null<TypeAttr>(entry))
    return typeAttr.getValue();
  return {};
}

static Type childType(Attribute entry) { return getIntTupleChild(entry); }

void mlir::velkir::getFlattenedLeaves(const IntTupleNode &node,
                                      SmallVectorImpl<int64_t> &leaves) {
  if (node.isLeaf()) {
    leaves.push_back(node.value);
    return;
  }
  // childType returns a Type, so this picks the overload below, which skips a child that is no
  // tuple node. The two overloads recurse through each other: (2, (3, -1)) appends 2, 3, -1.
  for (Attribute entry : node.elements)
    getFlattenedLeaves(childType(entry), leaves);
}

void mlir::velkir::getFlattenedLeaves(Type type,
                                      SmallVectorImpl<int64_t> &leaves) {
  if (std::optional<IntTupleNode> node = getIntTupleNode(type))
    getFlattenedLeaves(*node, leaves);
}

SmallVector<int64_t> mlir::velkir::getFlattenedLeaves(Type type) {
  SmallVector<int64_t> leaves;
  getFlattenedLeaves(type, leaves);
  return leaves;
}

bool mlir::velkir::haveSameNesting(Type lhs, Type rhs) {
  std::optional<IntTupleNode> l = getIntTupleNode(lhs);
  std::optional<IntTupleNode> r = getIntTupleNode(rhs);
  // Two types that are no tuple nodes do not count as equally nested, even when they are
  // identical.
  if (!l || !r)
    return false;
  // A leaf matches only a leaf: 4 against (4) is false although both flatten to one value.
  if (l->isLeaf() || r->isLeaf())
    return l->isLeaf() && r->isLeaf();
  // Has to precede the loop, since zip_equal requires equal lengths. Leaf values are not compared,
  // so (2, 3) and (7, -1) have the same nesting.
  if (l->elements.size() != r->elements.size())
    return false;
  for (auto [a, b] : llvm::zip_equal(l->elements, r->elements))
    if (!haveSameNesting(childType(a), childType(b)))
      return false;
  return true;
}

bool mlir::velkir::isStaticIntTuple(Type type) {
  // A null or non-tuple type has no leaves and therefore counts as static; callers that need a
  // tuple must test for that separately.
  return llvm::none_of(getFlattenedLeaves(type), isDynamicLeaf);
}

//===----------------------------------------------------------------------===//
// Text form
//===----------------------------------------------------------------------===//

namespace {
/// Recursive-descent parser of tuple bodies. The grammar itself stays silent
/// where no node stands at all; `reported` tells the outermost call whether
/// a diagnostic has been emitted so it can add one instead of failing
/// silently.
class IntTupleParser {
public:
  IntTupleParser(AsmParser &parser, IntTupleBuilder build)
      : parser(parser), build(build) {}

  FailureOr<Type> parseNode(unsigned depth = 0);
  bool hasReported() const { return reported; }

private:
  FailureOr<Type> parseUnbracketed(unsigned depth);
  FailureOr<Type> report(SMLoc loc, const Twine &message) {
    parser.emitError(loc, message);
    reported = true;
    return failure();
  }

  AsmParser &parser;
  // A function_ref does not own its callable, so the builder passed in must outlive this parser
  // object.
  IntTupleBuilder build;
  bool reported = false;
};
} // namespace

FailureOr<Type> IntTupleParser::parseNode(unsigned depth) {
  // Tested before any token is consumed or any further recursion happens. Only parentheses add to
  // the depth: the root is at 0 and a node at depth 513 is refused.
  if (depth > kMaxIntTupleDepth)
    return report(parser.getCurrentLocation(), "nested tuple is too deep");
  // Children come through here as well, so brackets are accepted at every level: (<2>, 3) reads as
  // (2, 3).
  bool bracketed = succeeded(parser.parseOptionalLess());
  FailureOr<Type> node = parseUnbracketed(depth);
  // After a reported error one message is enough; a silent failure (no node
  // at all) is reported by the closing bracket check, as is a missing '>'.
  if (failed(node) && reported)
    return failure();
  if (bracketed && failed(parser.parseGreater())) {
    reported = true;
    return failure();
  }
  // The node can still be a failed one here. For `<>` the closing bracket is found but no node, so
  // the failure goes up silently and parseIntTupleBody adds the message.
  return node;
}

FailureOr<Type> IntTupleParser::parseUnbracketed(unsigned depth) {
  MLIRContext *ctx = parser.getContext();
  if (succeeded(parser.parseOptionalLParen())) {
    SmallVector<Attribute> children;
    do {
      FailureOr<Type> child = parseNode(depth + 1);
      // `reported` is left as the child set it. A missing child, as in `()`, sets nothing, so an
      // enclosing `<` or parseIntTupleBody has to produce the message.
      if (failed(child))
        return failure();
      children.push_back(TypeAttr::get(*child));
    } while (succeeded(parser.parseOptionalComma()));
    if (failed(parser.parseRParen())) {
      reported = true;
      return failure();
    }
    // At least one child was parsed, so this node cannot be taken for a leaf; the 0 only fills the
    // value parameter.
    return build(ArrayAttr::get(ctx, children), 0);
  }

  int64_t value = 0;
  OptionalParseResult result = parseOptionalInt64(parser, value);
  // No value means that no integer stands here, which stays silent; a value that holds a failure
  // counts as already reported.
  if (!result.has_value())
    return failure();
  if (failed(*result)) {
    reported = true;
    return failure();
  }
  return build(ArrayAttr::get(ctx, {}), value);
}

Type mlir::velkir::parseIntTupleBody(AsmParser &parser, IntTupleBuilder build) {
  // Taken before parsing, so that the fallback message points at the start of the body and not at
  // the token where parsing stopped.
  SMLoc loc = parser.getCurrentLocation();
  IntTupleParser tupleParser(parser, build);
  FailureOr<Type> node = tupleParser.parseNode();
  if (succeeded(node))
    return *node;
  if (!tupleParser.hasReported())
    parser.emitError(loc, "expected an integer or a parenthesized tuple");
  return {};
}

void mlir::velkir::printIntTupleNode(raw_ostream &os, Type type) {
  std::optional<IntTupleNode> node = getIntTupleNode(type);
  if (!node) {
    // Only unchecked `get` can put a non-tuple child into a tree.
    if (type)
      os << type;
    else
      os << "<<null>>";
    return;
  }
  if (node->isLeaf()) {
    os << node->value;
    return;
  }
  os << '(';
  llvm::interleaveComma(node->elements, os, [&](Attribute entry) {
    printIntTupleNode(os, childType(entry));
  });
  os << ')';
}

//===----------------------------------------------------------------------===//
// Shape, stride and coordinate types
//===----------------------------------------------------------------------===//

template <typename TupleT>
static Type parseTuple(AsmParser &parser) {
  MLIRContext *ctx = parser.getContext();
  // The lambda is a temporary that lives until the call returns, which is long enough for the
  // non-owning function_ref that receives it.
  return parseIntTupleBody(parser, [ctx](ArrayAttr elements, int64_t value) {
    return TupleT::get(ctx, elements, value);
  });
}

static void printTuple(AsmPrinter &printer, Type type) {
  // The outer brackets are printed for the root only; nested nodes go through printIntTupleNode
  // and get none.
  printer << '<';
  printIntTupleNode(printer.getStream(), type);
  printer << '>';
}

Type ShapeType::parse(AsmParser &parser) { return parseTuple<ShapeType>(parser); }
void ShapeType::print(AsmPrinter &printer) const { printTuple(printer, *this); }
Type StrideType::parse(AsmParser &parser) {
  return parseTuple<StrideType>(parser);
}
void StrideType::print(AsmPrinter &printer) const { printTuple(printer, *this); }
Type CoordType::parse(AsmParser &parser) { return parseTuple<CoordType>(parser); }
void CoordType::print(AsmPrinter &printer) const { printTuple(printer, *this); }

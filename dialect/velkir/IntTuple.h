//===- IntTuple.h - nested integer tuples -----------------------*- C++ -*-===//
//
// Shapes, strides, coordinates (and tiles) are trees whose nodes are either
// a leaf holding a signed 64-bit value or a list of children. A leaf is
// dynamic when it holds INT64_MIN (the builtin dynamic-size sentinel) or -1.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_INTTUPLE_H
#define TOLVERNDSL_DIALECT_VELKIR_INTTUPLE_H

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/OpImplementation.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace mlir {
namespace velkir {

/// The builtin dynamic-size sentinel; -1 is dynamic too.
constexpr int64_t kDynamicLeaf = std::numeric_limits<int64_t>::min();

/// True when a leaf value is only known at run time.
inline bool isDynamicLeaf(int64_t value) {
  return value == kDynamicLeaf || value == -1;
}

/// The two parameters of a tuple node of any tuple class.
struct IntTupleNode {
  ArrayAttr elements;
  int64_t value = 0;
  bool isLeaf() const { return !elements || elements.empty(); }
};

/// The node parameters of a shape, stride, coordinate or tile type; nothing
/// for any other type, including a null one.
std::optional<IntTupleNode> getIntTupleNode(Type type);

/// True when `type` is a tuple node (shape, stride, coordinate or tile).
inline bool isIntTupleType(Type type) {
  return getIntTupleNode(type).has_value();
}

/// The child node held by one entry of a node's `elements`; null when the
/// entry is not a type attribute (only unchecked `get` builds such trees).
Type getIntTupleChild(Attribute entry);

/// Appends the leaf values of `type` depth-first, children left to right. A
/// child that is not a tuple node contributes nothing.
void getFlattenedLeaves(Type type, SmallVectorImpl<int64_t> &leaves);
/// The same for a node given by its parameters (a node with no or empty
/// `elements` is a leaf holding `value`).
void getFlattenedLeaves(const IntTupleNode &node,
                        SmallVectorImpl<int64_t> &leaves);
SmallVector<int64_t> getFlattenedLeaves(Type type);

/// True when both are leaves, or both are lists of as many children that
/// pairwise have the same nesting. The classes of the two may differ.
bool haveSameNesting(Type lhs, Type rhs);

/// True when no leaf of `type` is dynamic.
bool isStaticIntTuple(Type type);

/// The deepest node a tuple tree may have, the root being at depth 0: deeper
/// trees are rejected, from text and from bytecode, rather than risking the
/// stack.
constexpr unsigned kMaxIntTupleDepth = 512;

/// Builds a node of some tuple class from its children and value.
using IntTupleBuilder = function_ref<Type(ArrayAttr elements, int64_t value)>;

/// Parses one node body: an optional `<`, then either a parenthesised list of
/// one or more nodes or a signed 64-bit integer, then `>` when `<` opened.
/// Every child is built with `build`. INT64_MIN parses back, so every
/// printed tree reads back as the same type. Fails with a diagnostic.
Type parseIntTupleBody(AsmParser &parser, IntTupleBuilder build);

/// Prints a node (leaf value, or "(" children ", " ")"), without brackets.
void printIntTupleNode(raw_ostream &os, Type type);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_INTTUPLE_H

//===- IndexExprMaterializer.cpp - view expressions as arith ops ----------===//

#include "conversion/velkir_to_orv/IndexExprMaterializer.h"

#include "dialect/velkir/InferredResult.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

using namespace mlir;
using namespace mlir::velkir;

// Converts an index or integer value to `index`. A null input or a type such as a float gives a
// null value, so callers can pass on the result of a failed step unchecked; buildIndex does so
// with extractLayoutLeaf.
Value mlir::velkir::castToIndex(Value value, Location loc, OpBuilder &builder) {
  if (!value)
    return Value();
  Type type = value.getType();
  if (type.isIndex())
    return value;
  if (!isa<IntegerType>(type))
    return Value();
  return builder.create<arith::IndexCastOp>(loc, builder.getIndexType(), value);
}

// Returns the value stored for `expr` in `cache`, or runs `build` once and stores its result.
// Failures are stored as well: a node whose build gave null answers null from then on without
// creating more ops. A hit returns an op created earlier, so the builder's insertion point has to
// stay where those earlier ops dominate it.
Value IndexExprMaterializer::materializeCached(
    llvm::DenseMap<const ViewExpr *, Value> &cache, const ViewExprRef &expr,
    Value (IndexExprMaterializer::*build)(const ViewExpr &)) {
  if (!expr)
    return Value();
  auto cached = cache.find(expr.get());
  if (cached != cache.end())
    return cached->second;
  // With the operands already in the caches, the recursive calls inside `build` end at a lookup,
  // so a deep expression does not become deep native recursion. Which evaluation is wanted follows
  // from the identity of the cache passed in.
  materializeOperandsFirst(expr, &cache == &wideCache);
  // The build recurses into this cache: look the slot up again afterwards.
  Value result = (this->*build)(*expr);
  cache[expr.get()] = result;
  // The cache keys are raw node pointers; keeping the handle beside them stops a freed node's
  // address from being matched by a later node.
  cachedNodes.push_back(expr);
  return result;
}

// Post-order walk on an explicit stack that builds everything below `expr` but not `expr` itself.
// For Add(a, Mul(b, c)) the right side comes first: c, b, Mul, a are built, then the caller builds
// Add. This operand list has to match what buildSharedArithmetic, buildIndex and buildWide
// evaluate; an operand left out would still be built, but by native recursion.
void IndexExprMaterializer::materializeOperandsFirst(const ViewExprRef &expr,
                                                     bool wide) {
  // The operands a build evaluates, in its order, each with the evaluation
  // (index or wide) it uses.
  auto operandsOf = [](const ViewExpr &node, bool nodeWide) {
    SmallVector<std::pair<const ViewExprRef *, bool>, 3> operands;
    ViewExprKind kind = node.getKind();
    bool shared = kind == ViewExprKind::Add || kind == ViewExprKind::Sub ||
                  kind == ViewExprKind::Mul || kind == ViewExprKind::DivU ||
                  kind == ViewExprKind::RemU || kind == ViewExprKind::MinU ||
                  kind == ViewExprKind::And ||
                  kind == ViewExprKind::CmpUgt ||
                  kind == ViewExprKind::CmpUle || kind == ViewExprKind::CmpEq ||
                  kind == ViewExprKind::Select;
    if (!shared && kind != ViewExprKind::StrideMul)
      return operands;
    // A stride product's operands are wide in both evaluations, a
    // conjunction's are index ones in both.
    bool operandsWide = kind == ViewExprKind::StrideMul ||
                        (nodeWide && kind != ViewExprKind::And);
    operands.push_back({&node.getRhs(), operandsWide});
    operands.push_back({&node.getLhs(), operandsWide});
    // The condition is evaluated as an index expression even below a wide selection, matching the
    // lookup in buildSharedArithmetic.
    if (kind == ViewExprKind::Select)
      operands.push_back({&node.getCondition(), false});
    return operands;
  };
  // Null operands count as done, so the walk never dereferences them; the build reports them by
  // returning null. The test is on the presence of an entry, not its value, so a failed operand is
  // not tried again.
  auto isCached = [&](const ViewExprRef &node, bool nodeWide) {
    return !node || (nodeWide ? wideCache : indexCache).count(node.get());
  };
  struct Frame {
    const ViewExprRef *node;
    bool wide;
    SmallVector<std::pair<const ViewExprRef *, bool>, 3> operands;
    unsigned next = 0;
  };
  SmallVector<Frame, 16> stack;
  stack.push_back({&expr, wide, operandsOf(*expr, wide)});
  while (!stack.empty()) {
    Frame &top = stack.back();
    if (top.next < top.operands.size()) {
      // Copied out of the frame, because the push below may reallocate the stack and leave `top`
      // dangling.
      auto [operand, operandWide] = top.operands[top.next++];
      if (!isCached(*operand, operandWide))
        stack.push_back(
            {operand, operandWide, operandsOf(**operand, operandWide)});
      continue;
    }
    // Refers to the handle inside the parent node, not to the frame, so it remains valid after the
    // pop.
    const ViewExprRef &done = *top.node;
    bool doneWide = top.wide;
    stack.pop_back();
    // `expr` itself is built by the caller; an operand met twice is built
    // once.
    if (!stack.empty() && !isCached(done, doneWide))
      doneWide ? materializeIndexExprNode(done) : materializeIndexExpr(done);
  }
}

Value IndexExprMaterializer::materializeIndexExpr(const ViewExprRef &expr) {
  return materializeCached(indexCache, expr,
                           &IndexExprMaterializer::buildIndex);
}

Value IndexExprMaterializer::materializeIndexExprNode(const ViewExprRef &expr) {
  return materializeCached(wideCache, expr, &IndexExprMaterializer::buildWide);
}

// Builds the kinds that both evaluations treat alike, with `evaluate` choosing index or wide
// operands. The two empty results differ: nullopt means the kind is not handled here and the
// caller must go on to its own switch, while a null Value inside the optional means the kind was
// handled but an operand failed. `kind` is separate from `node` so that buildWide can present a
// stride product as a plain one.
std::optional<Value> IndexExprMaterializer::buildSharedArithmetic(
    ViewExprKind kind, const ViewExpr &node,
    Value (IndexExprMaterializer::*evaluate)(const ViewExprRef &)) {
  // The second operand is built before the first (a selection: false
  // branch, true branch, then its condition).
  auto both = [&](Value &lhs, Value &rhs) {
    rhs = (this->*evaluate)(node.getRhs());
    lhs = (this->*evaluate)(node.getLhs());
    // Arith ops need operands of one type; a mix such as i1 with index yields null instead of an
    // invalid op.
    return lhs && rhs && lhs.getType() == rhs.getType();
  };
  auto cmp = [&](arith::CmpIPredicate predicate) -> Value {
    Value lhs, rhs;
    if (!both(lhs, rhs))
      return Value();
    return builder->create<arith::CmpIOp>(loc, predicate, lhs, rhs);
  };
  // The default-constructed op passed as `tag` only carries the type to create.
  auto binary = [&](auto tag) -> Value {
    using OpT = decltype(tag);
    Value lhs, rhs;
    if (!both(lhs, rhs))
      return Value();
    return builder->create<OpT>(loc, lhs, rhs);
  };
  switch (kind) {
  case ViewExprKind::Add:
    return binary(arith::AddIOp());
  case ViewExprKind::Sub:
    return binary(arith::SubIOp());
  case ViewExprKind::Mul:
    return binary(arith::MulIOp());
  // Division, remainder, minimum and the ordered comparisons are unsigned, so a negative operand
  // acts as a huge number: MinU of -1 and 8 gives 8.
  case ViewExprKind::DivU:
    return binary(arith::DivUIOp());
  case ViewExprKind::RemU:
    return binary(arith::RemUIOp());
  case ViewExprKind::MinU:
    return binary(arith::MinUIOp());
  case ViewExprKind::And:
    return binary(arith::AndIOp());
  case ViewExprKind::CmpUgt:
    return cmp(arith::CmpIPredicate::ugt);
  case ViewExprKind::CmpUle:
    return cmp(arith::CmpIPredicate::ule);
  case ViewExprKind::CmpEq:
    return cmp(arith::CmpIPredicate::eq);
  case ViewExprKind::Select: {
    // The condition is i1 in both evaluations.
    Value whenFalse = (this->*evaluate)(node.getRhs());
    Value whenTrue = (this->*evaluate)(node.getLhs());
    Value condition = materializeIndexExpr(node.getCondition());
    if (!whenFalse || !whenTrue || !condition ||
        !condition.getType().isInteger(1) ||
        whenTrue.getType() != whenFalse.getType())
      return Value();
    return builder->create<arith::SelectOp>(loc, condition, whenTrue,
                                            whenFalse);
  }
  default:
    return std::nullopt;
  }
}

Value IndexExprMaterializer::buildIndex(const ViewExpr &node) {
  if (std::optional<Value> built =
          buildSharedArithmetic(node.getKind(), node,
                                &IndexExprMaterializer::materializeIndexExpr))
    return *built;
  switch (node.getKind()) {
  case ViewExprKind::Constant:
    return builder->create<arith::ConstantIndexOp>(loc, node.getConstant());
  case ViewExprKind::Value: {
    Value value = node.getValue();
    // An i1 value stays i1, since selections and conjunctions use it as a condition; a cast to
    // index would fail the i1 check on a selection's condition.
    if (value && value.getType().isInteger(1))
      return value;
    return castToIndex(value, loc, *builder);
  }
  case ViewExprKind::StrideMul: {
    // The product is taken on 64-bit integers and cast back.
    Value rhs = materializeIndexExprNode(node.getRhs());
    Value lhs = materializeIndexExprNode(node.getLhs());
    // Rejects operands that are not i64 even in the wide evaluation, such as the i1 result of a
    // comparison.
    if (!lhs || !rhs || !lhs.getType().isInteger(64) ||
        !rhs.getType().isInteger(64))
      return Value();
    Value product = builder->create<arith::MulIOp>(loc, lhs, rhs);
    return builder->create<arith::IndexCastOp>(loc, builder->getIndexType(),
                                               product);
  }
  case ViewExprKind::RootExtent:
  case ViewExprKind::RootStride:
    return castToIndex(
        extractLayoutLeaf(node.getValue(), node.getAxis(),
                          node.getKind() == ViewExprKind::RootStride),
        loc, *builder);
  default:
    // Built by buildSharedArithmetic above.
    break;
  }
  return Value();
}

// The 64-bit counterpart of buildIndex: numbers come out as i64, comparisons as i1. The same node
// may be built once in each form, since the two caches are separate.
Value IndexExprMaterializer::buildWide(const ViewExpr &node) {
  Type i64 = builder->getI64Type();
  // A stride product is a plain product here, and conditions are i1 in both
  // evaluations: a conjunction's operands come from the index one.
  ViewExprKind kind = node.getKind();
  if (std::optional<Value> built = buildSharedArithmetic(
          kind == ViewExprKind::StrideMul ? ViewExprKind::Mul : kind, node,
          kind == ViewExprKind::And
              ? &IndexExprMaterializer::materializeIndexExpr
              : &IndexExprMaterializer::materializeIndexExprNode))
    return *built;
  switch (kind) {
  case ViewExprKind::Constant:
    return builder->create<arith::ConstantOp>(
        loc, i64, builder->getI64IntegerAttr(node.getConstant()));
  case ViewExprKind::Value: {
    Value value = node.getValue();
    if (!value)
      return Value();
    Type type = value.getType();
    if (type.isIndex())
      return builder->create<arith::IndexCastOp>(loc, i64, value);
    auto integer = dyn_cast<IntegerType>(type);
    if (!integer)
      return Value();
    // Narrow integers are zero-extended, so an i1 true becomes 1; wider ones keep their low 64
    // bits.
    if (integer.getWidth() < 64)
      return builder->create<arith::ExtUIOp>(loc, i64, value);
    if (integer.getWidth() > 64)
      return builder->create<arith::TruncIOp>(loc, i64, value);
    return value;
  }
  case ViewExprKind::RootExtent:
  case ViewExprKind::RootStride:
    return extractLayoutLeaf(node.getValue(), node.getAxis(),
                             node.getKind() == ViewExprKind::RootStride);
  default:
    // Built by buildSharedArithmetic above.
    break;
  }
  return Value();
}

// Reads one entry of a tensor's shape or stride list as i64. The layout and each list are
// extracted once per tensor and shared by later axes, while the final dimension op is created on
// each call; repeats of the same node are caught by materializeCached. A failed extraction is not
// stored here.
Value IndexExprMaterializer::extractLayoutLeaf(Value tensor, int64_t leaf,
                                               bool stride) {
  if (!tensor || leaf < 0)
    return Value();
  Value layout = layoutCache.lookup(tensor);
  if (!layout) {
    FailureOr<ExtractLayoutOp> op =
        createWithInferredResult<ExtractLayoutOp>(*builder, loc, tensor);
    if (failed(op))
      return Value();
    layout = op->getResult();
    layoutCache[tensor] = layout;
  }
  llvm::DenseMap<Value, Value> &cache = stride ? strideCache : shapeCache;
  Value list = cache.lookup(tensor);
  if (!list) {
    if (stride) {
      FailureOr<ExtractStrideOp> op =
          createWithInferredResult<ExtractStrideOp>(*builder, loc, layout);
      if (failed(op))
        return Value();
      list = op->getResult();
    } else {
      FailureOr<ExtractShapeOp> op =
          createWithInferredResult<ExtractShapeOp>(*builder, loc, layout);
      if (failed(op))
        return Value();
      list = op->getResult();
    }
    cache[tensor] = list;
  }
  return builder->create<ExtractDimOp>(loc, builder->getI64Type(), list,
                                       builder->getI64IntegerAttr(leaf));
}

/// The divisibility walk; `memo` answers a shared subtree once, so the
/// walk is linear in the number of distinct nodes.
static bool isMultipleOf(const ViewExpr *expr, int64_t k,
                         llvm::DenseMap<const ViewExpr *, bool> &memo) {
  // The answer is conservative: false means not proven. With k = 8, Add(3, 5) gives false although
  // the sum is 8, and Mul(4, 6) gives false although 24 is a multiple.
  if (!expr)
    return false;
  auto known = memo.find(expr);
  if (known != memo.end())
    return known->second;
  bool result = false;
  switch (expr->getKind()) {
  case ViewExprKind::Constant:
    result = expr->getConstant() % k == 0;
    break;
  case ViewExprKind::Add:
  case ViewExprKind::Sub:
  case ViewExprKind::Select:
    // A selection needs both branches to be multiples because either may be taken; its condition
    // does not matter.
    result = isMultipleOf(expr->getLhs().get(), k, memo) &&
             isMultipleOf(expr->getRhs().get(), k, memo);
    break;
  case ViewExprKind::Mul:
  case ViewExprKind::StrideMul:
    result = isMultipleOf(expr->getLhs().get(), k, memo) ||
             isMultipleOf(expr->getRhs().get(), k, memo);
    break;
  // Runtime values, layout leaves, quotients, remainders and minimums are not analysed and stay
  // false.
  default:
    break;
  }
  memo[expr] = result;
  return result;
}

// A non-positive `k` is refused first, which also keeps zero out of the remainder in the walk. For
// k = 1 the answer is true even for nodes the walk cannot analyse. The memo lives for one call
// because its answers hold for a single `k`.
bool mlir::velkir::isViewExprMultipleOf(const ViewExprRef &expr, int64_t k) {
  if (k <= 0 || !expr)
    return false;
  if (k == 1)
    return true;
  llvm::DenseMap<const ViewExpr *, bool> memo;
  return isMultipleOf(expr.get(), k, memo);
}

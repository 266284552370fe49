//===- TensorGeometry.cpp - tensor geometry, positivity, index math -------===//

#include "conversion/velkir_to_orv/TensorGeometry.h"

#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Matchers.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Layout predicates
//===----------------------------------------------------------------------===//

static velkir::TensorType getTensorOrElement(Value value) {
  // A null value yields a null tensor type, so the callers below need only test the type they get
  // back. A value that is not itself a tensor still answers when `getUnderlyingTensorType` finds
  // one behind its type.
  return value ? getUnderlyingTensorType(value.getType())
               : velkir::TensorType();
}

// Appends to `shape` and, when asked, to `stride`. Without a logical layout both stay as they
// were, so callers starting from empty vectors see a tensor with no leaves.
static void logicalLeaves(velkir::TensorType tensor,
                          SmallVectorImpl<int64_t> &shape,
                          SmallVectorImpl<int64_t> *stride = nullptr) {
  LayoutType layout = tensor.getLogicalLayout();
  if (!layout)
    return;
  collectShapeLeaves(layout.getShape(), shape);
  if (stride)
    collectStrideLeaves(layout.getStride(), *stride);
}

// Zero means either that there is no tensor or that the tensor has no logical layout; the two
// cases are not told apart.
unsigned mlir::velkir::getLogicalLeafCount(Value value) {
  velkir::TensorType tensor = getTensorOrElement(value);
  if (!tensor)
    return 0;
  SmallVector<int64_t, 6> shape;
  logicalLeaves(tensor, shape);
  return shape.size();
}

// A tensor without a logical layout answers false here, because `isPackedRowMajor` rejects an
// empty shape.
bool mlir::velkir::hasPackedLogicalLayout(Value value) {
  velkir::TensorType tensor = getTensorOrElement(value);
  if (!tensor)
    return false;
  SmallVector<int64_t, 6> shape, stride;
  logicalLeaves(tensor, shape, &stride);
  return isPackedRowMajor(shape, stride);
}

// Walks from the innermost leaf outwards with `expected` holding the product of the extents
// already passed. Shape (2, 3, 4) with stride (12, 4, 1) is compared against 1, then 4, then 12
// and is packed; stride (16, 4, 1) fails at the outermost leaf.
bool mlir::velkir::isPackedRowMajor(ArrayRef<int64_t> shape,
                                    ArrayRef<int64_t> stride) {
  if (shape.empty() || shape.size() != stride.size())
    return false;
  int64_t expected = 1;
  for (size_t i = shape.size(); i-- > 0;) {
    // A unit extent is never stepped over, so its stride is ignored and `expected` does not
    // change: shape (1, 8) is packed with stride (99, 1).
    if (shape[i] == 1)
      continue;
    if (isDynamicLeaf(stride[i]) || stride[i] != expected)
      return false;
    // Past an unknown extent the next expected stride cannot be computed, so only unit extents may
    // lie further out: (1, ?, 4) can pass, (2, ?, 4) cannot. The dynamic leaf's own stride was
    // already checked above.
    if (isDynamicLeaf(shape[i])) {
      // A dynamic extent only in the outermost non-unit position.
      for (size_t j = 0; j < i; ++j)
        if (shape[j] != 1)
          return false;
      return true;
    }
    // `MulOverflow` stores the product into `expected` and returns true on overflow, so a shape
    // too large for 64 bits counts as not packed.
    if (llvm::MulOverflow(expected, shape[i], expected))
      return false;
  }
  // Also reached when all extents are 1, whatever their strides are.
  return true;
}

// Recognizes rows that are contiguous inside but further apart than their length: shape (4, 10)
// with stride (16, 1) qualifies, while stride (10, 1) has no padding and does not. The row count
// `shape[0]` is not examined.
bool mlir::velkir::hasPaddedRowLayout(Value value) {
  velkir::TensorType tensor = getTensorOrElement(value);
  if (!tensor || tensor.getLayoutMapKind() != LayoutMapKind::identity)
    return false;
  SmallVector<int64_t, 6> shape, stride;
  logicalLeaves(tensor, shape, &stride);
  return shape.size() == 2 && stride.size() == 2 && shape[1] > 0 &&
         stride[1] == 1 && !isDynamicLeaf(stride[0]) && stride[0] > shape[1];
}

// Accepts the four-leaf form (n1, m1, 16, c0) with strides (s0, 16 * c0, c0, 1) and returns the
// distance s0 between columns, in elements. With c0 = 16, shape (3, 2, 16, 16) and stride (512,
// 256, 16, 1) give 512.
std::optional<int64_t>
mlir::velkir::getCanonicalNzColumnStride(LayoutType layout, int64_t c0) {
  if (!layout || c0 <= 0)
    return std::nullopt;
  SmallVector<int64_t, 4> shape, stride;
  collectShapeLeaves(layout.getShape(), shape);
  collectStrideLeaves(layout.getStride(), stride);
  if (shape.size() != 4 || stride.size() != 4 || shape[2] != 16 ||
      shape[3] != c0 || stride[2] != c0 || stride[3] != 1)
    return std::nullopt;
  int64_t n1 = shape[0], m1 = shape[1];
  // The stride of m1 matters only when there is more than one block to step over, so it is not
  // compared for m1 == 1. Both outer extents must be static and positive.
  if (isDynamicLeaf(n1) || isDynamicLeaf(m1) || n1 <= 0 || m1 <= 0 ||
      (m1 != 1 && stride[1] != 16 * c0))
    return std::nullopt;
  int64_t s0 = stride[0];
  // A static stride must be a positive multiple of c0 to be returned; otherwise only the
  // single-column case below can still answer.
  if (!isDynamicLeaf(s0) && s0 > 0 && s0 % c0 == 0)
    return s0;
  // A single column is never stepped over: it reads as packed.
  int64_t packed = 0;
  // With m1 = 2 and c0 = 16 the result is 2 * 256 = 512. With n1 > 1 the stride is really used, so
  // an unusable one cannot be replaced by the packed value.
  if (n1 != 1 || llvm::MulOverflow(m1, 16 * c0, packed))
    return std::nullopt;
  return packed;
}

bool mlir::velkir::isCanonicalNzStorage(LayoutType layout, int64_t c0) {
  return getCanonicalNzColumnStride(layout, c0).has_value();
}

// A non-null tensor with no shape leaves passes, since `all_of` over an empty range is true; only
// a null tensor is rejected up front.
bool mlir::velkir::hasStaticPositiveShape(velkir::TensorType tensor) {
  if (!tensor)
    return false;
  SmallVector<int64_t, 6> shape;
  logicalLeaves(tensor, shape);
  return llvm::all_of(shape, [](int64_t leaf) { return leaf >= 1; });
}

// Looks only at a value whose own type is a tensor. Unlike `getLogicalLeafCount` and the layout
// predicates, it does not go through `getUnderlyingTensorType`.
bool mlir::velkir::hasStaticPositiveShape(Value value) {
  return hasStaticPositiveShape(
      value ? dyn_cast<velkir::TensorType>(value.getType())
            : velkir::TensorType());
}

// Bit `memLoc` of the mask is the answer: 0xbbc has bits 2, 3, 4, 5, 7, 8, 9 and 11 set, so those
// locations answer true and 0, 1, 6 and 10 answer false. The bound is tested first, which also
// keeps the shift below the width of the 32-bit mask.
bool mlir::velkir::requiresStaticShape(uint32_t memLoc) {
  return memLoc <= 11 && ((0xbbcu >> memLoc) & 1u);
}

namespace {
/// Memoized recursive query over a use-def graph: `compute` may ask again
/// through the query, and a value met again on the current evaluation path
/// answers false. Answers that did not depend on such a cut are memoized, so
/// chains shared between selections stay linear.
template <typename Compute>
bool answerMemoized(Value value, llvm::DenseMap<Value, bool> &memo,
                    SmallPtrSetImpl<Value> &path, bool &hitPath,
                    Compute compute) {
  auto memoized = memo.find(value);
  if (memoized != memo.end())
    return memoized->second;
  // Failing to insert means the value is already being evaluated further up, so the use-def chain
  // has looped. Answering false ends the recursion, and the flag tells the callers that this
  // answer depends on where the walk began.
  if (!path.insert(value).second) {
    hitPath = true;
    return false;
  }
  // The flag is cleared so that after `compute` it speaks only for this value's own subgraph. A
  // cut met earlier by a sibling must not keep this result out of the memo.
  bool outerHit = hitPath;
  hitPath = false;
  bool result = compute();
  path.erase(value);
  // The entry is looked up afresh because `compute` may have inserted into the map, which
  // invalidates `memoized`. A result that rests on a cut is left out, since the same value asked
  // from another starting point may answer differently.
  if (!hitPath)
    memo[value] = result;
  // Both flags are merged so that an enclosing value sees a cut made here as well as one made
  // before this call.
  hitPath |= outerHit;
  return result;
}

/// One static-size query; answers not depending on the evaluation path are
/// memoized so that selections sharing chains stay linear.
struct StaticSizeQuery {
  llvm::DenseMap<Value, bool> memo;
  llvm::SmallPtrSet<Value, 8> path;
  bool hitPath = false;

  bool answer(Value value);
  bool compute(Value value);
};
} // namespace

// The shape in the type is tried before the use-def chain, so a tensor with static positive leaves
// needs neither a memo entry nor a look at its defining operation.
bool StaticSizeQuery::answer(Value value) {
  if (!value || !isa<velkir::TensorType>(value.getType()))
    return false;
  if (hasStaticPositiveShape(value))
    return true;
  return answerMemoized(value, memo, path, hitPath,
                        [&] { return compute(value); });
}

// Follows views back to the `MakeMemRefOp` that gives the storage size. Block arguments have no
// defining operation and end as false, as does any operation not listed here.
bool StaticSizeQuery::compute(Value value) {
  bool result = false;
  Operation *def = value.getDefiningOp();
  if (auto makeMemRef = dyn_cast_or_null<MakeMemRefOp>(def)) {
    std::optional<uint64_t> bytes = makeMemRef.getStorageSizeBytes();
    // A missing size and a size of zero bytes are both treated as not statically sized.
    result = bytes && *bytes != 0;
  } else if (isa_and_nonnull<MakeBufOp, TileSliceOp, PermuteViewOp, DTypeViewOp,
                             StorageCastOp>(def)) {
    result = def->getNumOperands() > 0 && answer(def->getOperand(0));
  } else if (isa_and_nonnull<LocalSliceOp, ReshapeViewOp, MemRefSliceOp>(def)) {
    // The source is the first operand of the first operand group.
    result = def->getNumOperands() > 0 && answer(def->getOperand(0));
  } else if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
    // Operand group 0 is skipped and every candidate in group 1 must be sized, because the result
    // may be any of them.
    result = llvm::all_of(select.getODSOperands(1),
                          [&](Value candidate) { return answer(candidate); });
  } else if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    // Which side is taken is not examined, even for a constant condition, so both must be sized.
    result = answer(select.getTrueValue()) && answer(select.getFalseValue());
  }
  return result;
}

// Each call starts with an empty memo, so no answer outlives a change to the IR between two calls.
bool mlir::velkir::isStaticallySizedTensor(Value value) {
  StaticSizeQuery query;
  return query.answer(value);
}

// Static leaves come from the type, and dynamic ones take the operands of the `MakeTileOp` in
// order: leaves (8, ?, 4) with the constant operand 32 resolve to (8, 32, 4). Any leaf that is
// unknown or below 1 makes the whole result empty.
std::optional<SmallVector<int64_t, 6>>
mlir::velkir::resolveStaticTileExtents(Value tile) {
  auto type = tile ? dyn_cast<TileType>(tile.getType()) : TileType();
  if (!type)
    return std::nullopt;
  SmallVector<int64_t, 6> leaves;
  collectTileLeaves(type, leaves);
  // A tile from any other source gets an empty operand range, so it resolves only if its type has
  // no dynamic leaf.
  OperandRange dynamic =
      tile.getDefiningOp<MakeTileOp>()
          ? tile.getDefiningOp<MakeTileOp>().getODSOperands(0)
          : OperandRange(nullptr, 0);
  size_t next = 0;
  for (int64_t &leaf : leaves) {
    if (isDynamicLeaf(leaf)) {
      if (next >= dynamic.size())
        return std::nullopt;
      APInt constant;
      Value operand = dynamic[next++];
      // Only a direct `arith.constant` is accepted; nothing is folded through casts or arithmetic.
      // The width test must come before `getSExtValue`, which requires the value to fit in 64
      // bits.
      if (!operand.getDefiningOp<arith::ConstantOp>() ||
          !matchPattern(operand, m_ConstantInt(&constant)) ||
          constant.getSignificantBits() > 64 || constant.getSExtValue() < 1)
        return std::nullopt;
      leaf = constant.getSExtValue();
      continue;
    }
    if (leaf < 1)
      return std::nullopt;
  }
  return leaves;
}

// Only a scalar integer or index `arith.constant` qualifies. A float zero, a splat of zeros or a
// cast of a zero answers false.
bool mlir::velkir::isConstantZero(Value value) {
  auto constant =
      value ? value.getDefiningOp<arith::ConstantOp>() : arith::ConstantOp();
  if (!constant)
    return false;
  auto integer = dyn_cast<IntegerAttr>(constant.getValue());
  return integer && integer.getValue().isZero();
}

// For a value that is not a tensor the constructor returns early, leaving everything but `value`
// at its initial state.
TensorGeometry::TensorGeometry(Value tensorValue) : value(tensorValue) {
  auto tensor = tensorValue
                    ? dyn_cast<velkir::TensorType>(tensorValue.getType())
                    : velkir::TensorType();
  if (!tensor)
    return;
  if (PointerType pointer = tensor.getPointer())
    elementType = pointer.getDtype();
  // The leaves describe the physical layout under an identity map and the logical layout under any
  // other map, so shape and stride always come from the same one of the two.
  LayoutType layout = tensor.getLayoutMapKind() == LayoutMapKind::identity
                          ? tensor.getPhysicalLayout()
                          : tensor.getLogicalLayout();
  if (layout) {
    collectShapeLeaves(layout.getShape(), shapeLeaves);
    collectStrideLeaves(layout.getStride(), strideLeaves);
  }
  if (!shapeLeaves.empty())
    extent0 = shapeLeaves[0];
  if (shapeLeaves.size() >= 2)
    extent1 = shapeLeaves[1];
  // Without stride leaves the second extent serves as the row distance, as in a packed
  // two-dimensional tensor: shape (8, 32) gives 32.
  leadingStride = strideLeaves.empty() ? extent1 : strideLeaves[0];
  // Plain 64-bit multiplication (wrapping, as unsigned arithmetic).
  uint64_t count = 1;
  // A dynamic leaf enters the product as its marker value, so the count is meaningful only when
  // all leaves are static. With no leaves the count is 1.
  for (int64_t leaf : shapeLeaves)
    count *= static_cast<uint64_t>(leaf);
  elementCount = static_cast<int64_t>(count);
}

//===----------------------------------------------------------------------===//
// Index arithmetic builders
//===----------------------------------------------------------------------===//

Value mlir::velkir::createI32Constant(Location loc, OpBuilder &builder,
                                      int32_t value) {
  return builder.create<arith::ConstantIntOp>(loc, value, 32);
}

// The `index_cast` keeps only the low 32 bits of a wider index, so the value must fit in an i32.
Value mlir::velkir::castToI32(Value value, Location loc, OpBuilder &builder) {
  return builder.create<arith::IndexCastOp>(loc, builder.getI32Type(), value);
}

// Builds (value + n - 1) / n * n: for n = 64, 65 becomes 128 / 64 * 64 = 128, and 64 stays 127 /
// 64 * 64 = 64. The division is unsigned, so the value must not be negative. For n <= 1 no
// operation is created.
Value mlir::velkir::createRoundUp(Value value, int64_t n, Location loc,
                                  OpBuilder &builder) {
  if (n <= 1)
    return value;
  Value minusOne = builder.create<arith::ConstantIndexOp>(loc, n - 1);
  Value step = builder.create<arith::ConstantIndexOp>(loc, n);
  Value sum = builder.create<arith::AddIOp>(loc, value, minusOne);
  Value quotient = builder.create<arith::DivUIOp>(loc, sum, step);
  return builder.create<arith::MulIOp>(loc, quotient, step);
}

// The division is unsigned and rounds down, so `c` must not be zero and a negative value would be
// read as a very large one.
Value mlir::velkir::createDivByConstant(Value value, int64_t c, Location loc,
                                        OpBuilder &builder) {
  Value divisor = builder.create<arith::ConstantIndexOp>(loc, c);
  return builder.create<arith::DivUIOp>(loc, value, divisor);
}

// A factor of 1 returns the incoming value itself, so callers cannot count on a new operation.
Value mlir::velkir::createMulByConstant(Value value, int64_t c, Location loc,
                                        OpBuilder &builder) {
  if (c == 1)
    return value;
  Value factor = builder.create<arith::ConstantIndexOp>(loc, c);
  return builder.create<arith::MulIOp>(loc, value, factor);
}

// Appends one index value per coordinate leaf: leaves (0, -1, 3) with one operand give the
// constant 0, that operand cast to index, and the constant 3. On a false return, the values for
// the leaves before the failing one are already in `out` and their operations already exist.
bool mlir::velkir::materializeCoordIndices(SmallVectorImpl<Value> &out,
                                           CoordType type, Value coord,
                                           Location loc, OpBuilder &builder) {
  if (!type)
    return false;
  SmallVector<int64_t, 6> leaves;
  collectCoordLeaves(type, leaves);
  auto makeCoord = coord ? coord.getDefiningOp<MakeCoordOp>() : MakeCoordOp();
  OperandRange dynamic =
      makeCoord ? makeCoord.getODSOperands(0) : OperandRange(nullptr, 0);
  size_t next = 0;
  for (int64_t leaf : leaves) {
    if (leaf == -1) {
      // A dynamic coordinate leaf needs its `velkir.make_coord` operand.
      if (next >= dynamic.size())
        return false;
      out.push_back(builder.create<arith::IndexCastOp>(
          loc, builder.getIndexType(), dynamic[next++]));
      continue;
    }
    out.push_back(builder.create<arith::ConstantIndexOp>(loc, leaf));
  }
  return true;
}

Type mlir::velkir::getVRegType(MLIRContext *context, Type elementType) {
  return orvvec::VRegType::get(context, elementType);
}

/// `foldStaticIndexValue` below `depth` steps of arithmetic.
static std::optional<int64_t> foldStaticIndex(Value value, unsigned depth) {
  // There is no memo here, so the depth limit is what bounds a long chain and ends the walk if the
  // use-def graph loops.
  if (!value || depth > 32)
    return std::nullopt;
  APInt constant;
  if (matchPattern(value, m_ConstantInt(&constant)))
    return constant.getSignificantBits() <= 64
               ? std::optional<int64_t>(constant.getSExtValue())
               : std::nullopt;
  Operation *def = value.getDefiningOp();
  if (!def)
    return std::nullopt;
  auto operand = [&](unsigned i) {
    return foldStaticIndex(def->getOperand(i), depth + 1);
  };
  if (isa<arith::IndexCastOp, arith::IndexCastUIOp, arith::ExtSIOp,
          arith::ExtUIOp, arith::TruncIOp>(def))
    return operand(0);
  if (auto select = dyn_cast<arith::SelectOp>(def)) {
    std::optional<int64_t> condition = foldStaticIndex(select.getCondition(),
                                                       depth + 1);
    if (!condition)
      return std::nullopt;
    // An i1 true is sign-extended to -1 when folded, so the condition is tested for being nonzero
    // rather than equal to 1. Only the chosen side has to fold.
    return *condition ? operand(1) : operand(2);
  }
  if (def->getNumOperands() != 2 ||
      !isa<arith::AddIOp, arith::SubIOp, arith::MulIOp, arith::DivUIOp,
           arith::CeilDivUIOp, arith::MinUIOp, arith::MaxUIOp>(def))
    return std::nullopt;
  // The second operand is not looked at once the first is dynamic: a value
  // shared by both sides of each step is then walked once per step, not
  // once per path.
  std::optional<int64_t> a = operand(0);
  if (!a)
    return std::nullopt;
  std::optional<int64_t> b = operand(1);
  if (!b)
    return std::nullopt;
  int64_t result = 0;
  // Overflow is checked in signed 64-bit arithmetic, and a result that does not fit is reported as
  // not static instead of wrapping.
  if (isa<arith::AddIOp>(def))
    return llvm::AddOverflow(*a, *b, result) ? std::nullopt
                                             : std::optional<int64_t>(result);
  if (isa<arith::SubIOp>(def))
    return llvm::SubOverflow(*a, *b, result) ? std::nullopt
                                             : std::optional<int64_t>(result);
  if (isa<arith::MulIOp>(def))
    return llvm::MulOverflow(*a, *b, result) ? std::nullopt
                                             : std::optional<int64_t>(result);
  // The unsigned operations on values read as unsigned.
  if (*a < 0 || *b < 0)
    return std::nullopt;
  if (isa<arith::MinUIOp>(def))
    return std::min(*a, *b);
  if (isa<arith::MaxUIOp>(def))
    return std::max(*a, *b);
  // Tested only after minimum and maximum, for which a zero second operand is valid; the two
  // divisions left below need a nonzero divisor.
  if (*b == 0)
    return std::nullopt;
  if (isa<arith::DivUIOp>(def))
    return *a / *b;
  // Adds the rounding step after dividing, so no sum can overflow: 65 by 64 gives 1 + 1 = 2, and
  // 64 by 64 gives 1 + 0 = 1.
  return *a / *b + (*a % *b != 0 ? 1 : 0);
}

std::optional<int64_t> mlir::velkir::foldStaticIndexValue(Value value) {
  return foldStaticIndex(value, 0);
}

//===----------------------------------------------------------------------===//
// Positivity
//===----------------------------------------------------------------------===//

/// 2 for a positive, 1 for a zero, 0 for a negative static value.
static uint8_t signRule(int64_t value) {
  return value > 0 ? 2 : value == 0 ? 1 : 0;
}

/// Both operands' results combined as for a minimum or a selection.
static uint8_t bothPositive(uint8_t a, uint8_t b) {
  // The result is the weaker of the two answers: 2 and 1 give 1, and anything with 0 gives 0.
  if (a == 2 && b == 2)
    return 2;
  return (a >= 1 && b >= 1) ? 1 : 0;
}

// Answers on the scale of `signRule`, where 0 also stands for "not proven". A value that reaches
// itself gets 0, the weakest answer, so cutting a loop can only weaken a result, never make it
// claim too much.
uint8_t PositivityProver::proveCached(Value value) {
  auto cached = cache.find(value);
  if (cached != cache.end())
    return cached->second;
  if (!underEvaluation.insert(value).second)
    return 0;
  uint8_t result = prove(value);
  underEvaluation.erase(value);
  // Indexes the map again because `prove` recurses through this method and may have grown the
  // cache, which invalidates `cached`.
  cache[value] = result;
  return result;
}

/// The dynamic-leaf number of leaf `leaf` among `leaves`.
static size_t dynamicOrdinal(ArrayRef<int64_t> leaves, int64_t leaf) {
  // Turns a leaf position into an operand position: in (?, 4, ?) leaf 2 has one dynamic leaf
  // before it, so its value is operand 1.
  size_t count = 0;
  for (int64_t i = 0; i < leaf; ++i)
    if (isDynamicLeaf(leaves[i]))
      ++count;
  return count;
}

// Expects `leaf` to be a dynamic leaf of `shape`; the callers answer static ones from the type. It
// and `proveTensorExtent` call each other, passing `depth` along to bound the chain.
uint8_t PositivityProver::proveDynamicShapeLeaf(Value shape, int64_t leaf,
                                                unsigned depth) {
  if (depth > 64)
    return 0;
  SmallVector<int64_t, 6> leaves;
  collectShapeLeaves(cast<ShapeType>(shape.getType()), leaves);
  if (auto makeShape = shape.getDefiningOp<MakeShapeOp>()) {
    size_t ordinal = dynamicOrdinal(leaves, leaf);
    OperandRange operands = makeShape.getODSOperands(0);
    return ordinal < operands.size() ? proveCached(operands[ordinal]) : 0;
  }
  if (auto extract = shape.getDefiningOp<ExtractShapeOp>()) {
    Value layout = extract.getLayout();
    if (auto makeLayout = layout.getDefiningOp<MakeLayoutOp>()) {
      Value inner = makeLayout.getShape();
      SmallVector<int64_t, 6> innerLeaves;
      collectShapeLeaves(cast<ShapeType>(inner.getType()), innerLeaves);
      if (leaf < 0 || leaf >= static_cast<int64_t>(innerLeaves.size()))
        return 0;
      // The shape the layout was made from can have a static leaf where the extracted shape has a
      // dynamic one, so its own leaf is read before going deeper.
      if (!isDynamicLeaf(innerLeaves[leaf]))
        return signRule(innerLeaves[leaf]);
      return proveDynamicShapeLeaf(inner, leaf, depth + 1);
    }
    if (auto extractLayout = layout.getDefiningOp<ExtractLayoutOp>())
      return proveTensorExtent(extractLayout.getSource(), leaf, depth + 1);
  }
  return 0;
}

// Entry point for a shape leaf: an index outside the shape gives 0, a static leaf is settled by
// its sign, and only a dynamic one is traced through its defining operations.
uint8_t PositivityProver::proveShapeLeafPositive(Value shape, int64_t leaf) {
  auto type = shape ? dyn_cast<ShapeType>(shape.getType()) : ShapeType();
  if (!type)
    return 0;
  SmallVector<int64_t, 6> leaves;
  collectShapeLeaves(type, leaves);
  if (leaf < 0 || leaf >= static_cast<int64_t>(leaves.size()))
    return 0;
  if (!isDynamicLeaf(leaves[leaf]))
    return signRule(leaves[leaf]);
  return proveDynamicShapeLeaf(shape, leaf, 0);
}

uint8_t PositivityProver::proveTensorExtentPositive(Value tensor,
                                                    int64_t leaf) {
  return proveTensorExtent(tensor, leaf, 0);
}

uint8_t PositivityProver::proveTensorExtent(Value tensor, int64_t leaf,
                                            unsigned depth) {
  auto type = tensor ? dyn_cast<velkir::TensorType>(tensor.getType())
                     : velkir::TensorType();
  if (!type || depth > 64)
    return 0;
  SmallVector<int64_t, 6> leaves;
  logicalLeaves(type, leaves);
  if (leaf < 0 || leaf >= static_cast<int64_t>(leaves.size()))
    return 0;
  if (!isDynamicLeaf(leaves[leaf]))
    return signRule(leaves[leaf]);
  Operation *def = tensor.getDefiningOp();
  // Leaf i of the permuted view is leaf `dims[i]` of the source: with dims (1, 0), asking for leaf
  // 0 continues with source leaf 1.
  if (auto permute = dyn_cast_or_null<PermuteViewOp>(def)) {
    ArrayRef<int64_t> dims = permute.getDims();
    if (leaf >= static_cast<int64_t>(dims.size()))
      return 0;
    return proveTensorExtent(permute->getOperand(0), dims[leaf], depth + 1);
  }
  if (auto slice = dyn_cast_or_null<MemRefSliceOp>(def)) {
    Value source = slice.getMemref();
    auto sourceType = dyn_cast<velkir::TensorType>(source.getType());
    SmallVector<int64_t, 6> markers;
    if (!sourceType || !sourceType.getLogicalLayout() ||
        !collectSliceCoordMarkers(sourceType.getLogicalLayout().getShape(),
                                  slice.getCoord().getType(), markers) ||
        leaf >= static_cast<int64_t>(markers.size()))
      return 0;
    // A leaf the slice coordinate keeps whole has the extent of the source, so the question moves
    // there.
    if (markers[leaf] == kKeepCoord)
      return proveTensorExtent(source, leaf, depth + 1);
    if (!slice.hasSizes())
      return 2;
    return proveShapeLeafPositive(slice.getSizes(), leaf);
  }
  if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
    OperandRange candidates = select.getODSOperands(1);
    if (candidates.empty())
      return 0;
    // Only a full 2 from every candidate counts. A candidate that is merely non-negative drops the
    // answer to 0, unlike `bothPositive`, which would keep a 1.
    for (Value candidate : candidates)
      if (proveTensorExtent(candidate, leaf, depth + 1) != 2)
        return 0;
    return 2;
  }
  if (auto select = dyn_cast_or_null<arith::SelectOp>(def))
    return (proveTensorExtent(select.getTrueValue(), leaf, depth + 1) == 2 &&
            proveTensorExtent(select.getFalseValue(), leaf, depth + 1) == 2)
               ? 2
               : 0;
  return 0;
}

/// The integer value of a constant-like operation's folded attribute
/// (integer or splat of integers), for integer, index, vector and ranked
/// tensor results.
static std::optional<APInt> getConstantLikeInt(Value value) {
  Operation *def = value.getDefiningOp();
  // The trait is required before calling `fold`, because folding another kind of operation could
  // update it in place. A constant-like operation just returns its attribute.
  if (!def || !def->hasTrait<OpTrait::ConstantLike>())
    return std::nullopt;
  Type type = value.getType();
  if (!isa<IntegerType, IndexType, VectorType, RankedTensorType>(type))
    return std::nullopt;
  SmallVector<OpFoldResult, 1> folded;
  if (failed(def->fold(folded)) || folded.size() != 1)
    return std::nullopt;
  Attribute attr = dyn_cast_if_present<Attribute>(folded.front());
  if (auto integer = dyn_cast_or_null<IntegerAttr>(attr))
    return integer.getValue();
  if (auto splat = dyn_cast_or_null<SplatElementsAttr>(attr))
    if (isa<IntegerType, IndexType>(splat.getElementType()))
      return splat.getSplatValue<APInt>();
  return std::nullopt;
}

uint8_t PositivityProver::prove(Value value) {
  // Recorded assumptions come first, so they hold even for block arguments and for operations that
  // no rule below understands.
  if (state.assumedPositive.contains(value))
    return 2;
  if (std::optional<APInt> constant = getConstantLikeInt(value))
    return constant->isNegative() ? 0 : constant->isZero() ? 1 : 2;
  Operation *def = value.getDefiningOp();
  if (!def)
    return 0;
  if (auto extract = dyn_cast<ExtractDimOp>(def)) {
    Value source = extract.getSource();
    if (!isa<ShapeType>(source.getType()))
      return 0;
    return proveShapeLeafPositive(source,
                                  static_cast<int64_t>(extract.getIndex()));
  }
  if (isa<AssumePositiveOp>(def))
    return 2;
  if (isa<arith::IndexCastOp, arith::IndexCastUIOp, arith::ExtSIOp,
          arith::ExtUIOp, arith::TruncIOp>(def))
    return proveCached(def->getOperand(0));
  if (isa<arith::AddIOp>(def)) {
    uint8_t a = proveCached(def->getOperand(0));
    uint8_t b = proveCached(def->getOperand(1));
    if (a == 0 || b == 0)
      return 0;
    // Once both operands are known to be non-negative, one positive operand makes the sum
    // positive.
    return (a == 2 || b == 2) ? 2 : 1;
  }
  if (isa<arith::MulIOp>(def)) {
    uint8_t a = proveCached(def->getOperand(0));
    uint8_t b = proveCached(def->getOperand(1));
    if (a == 0 || b == 0)
      return 0;
    // A product needs both factors positive, since a factor that may be zero can make it zero; the
    // answer is then 1.
    return (a == 2 && b == 2) ? 2 : 1;
  }
  if (auto select = dyn_cast<arith::SelectOp>(def))
    return bothPositive(proveCached(select.getTrueValue()),
                        proveCached(select.getFalseValue()));
  if (isa<arith::MinUIOp, arith::MinSIOp>(def))
    return bothPositive(proveCached(def->getOperand(0)),
                        proveCached(def->getOperand(1)));
  if (isa<arith::CeilDivUIOp, arith::CeilDivSIOp>(def)) {
    uint8_t a = proveCached(def->getOperand(0));
    uint8_t b = proveCached(def->getOperand(1));
    // Rounding up keeps a positive quotient at 1 or more, as in 1 by 64, which gives 1. `DivUIOp`
    // below rounds down and needs further proof.
    if (a == 2 && b == 2)
      return 2;
    return (a >= 1 && b == 2) ? 1 : 0;
  }
  if (isa<arith::DivUIOp>(def)) {
    Value dividend = def->getOperand(0);
    Value divisor = def->getOperand(1);
    if (proveCached(divisor) != 2)
      return 0;
    uint8_t a = proveCached(dividend);
    // A dividend that is only non-negative, or not proven at all, passes its own answer on. A
    // positive one may still be divided down to zero, as 3 by 4 is, so 1 is the default from here
    // on.
    if (a != 2)
      return a;
    std::optional<APInt> c = getConstantLikeInt(divisor);
    if (!c || c->getSignificantBits() > 64)
      return 1;
    int64_t d = c->getSExtValue();
    if (d < 1)
      return 1;
    if (d == 1)
      return 2;
    // Recognizes the round-up idiom (x + d - 1) / d with the addends in either order. For x >= 1
    // the sum is at least d, so the quotient is at least 1: x = 1 and d = 64 give 64 / 64 = 1.
    if (auto add = dividend.getDefiningOp<arith::AddIOp>()) {
      for (unsigned i = 0; i < 2; ++i) {
        std::optional<APInt> addend = getConstantLikeInt(add->getOperand(i));
        if (addend && addend->getSignificantBits() <= 64 &&
            addend->getSExtValue() == d - 1 &&
            proveCached(add->getOperand(1 - i)) == 2)
          return 2;
      }
    }
    // A positive multiple of d is at least d, so its quotient is at least 1. The path set is a
    // fresh one because divisibility is a separate question from the positivity walk in progress.
    llvm::SmallPtrSet<Value, 8> underDivision;
    return isDivisibleBy(dividend, d, underDivision) ? 2 : 1;
  }
  return 0;
}

// Only the answer 2 counts; a value known just to be non-negative returns false.
bool mlir::velkir::isProvablyPositive(Value value, KernelLoweringState &state) {
  PositivityProver prover(state);
  return prover.proveCached(value) == 2;
}

//===----------------------------------------------------------------------===//
// Divisibility
//===----------------------------------------------------------------------===//

namespace {
/// One divisibility query; answers not depending on the evaluation path are
/// memoized.
struct DivisibilityQuery {
  DivisibilityQuery(int64_t divisor, SmallPtrSetImpl<Value> &path)
      : divisor(divisor), path(path) {}

  int64_t divisor;
  // Refers to the caller's set, so values already in it are treated as being under evaluation.
  SmallPtrSetImpl<Value> &path;
  // The answers hold for this query's `divisor` only.
  llvm::DenseMap<Value, bool> memo;
  bool hitPath = false;

  bool answer(Value value);
  bool compute(Value value);
};
} // namespace

bool DivisibilityQuery::compute(Value value) {
  APInt constant;
  if (matchPattern(value, m_ConstantInt(&constant))) {
    if (constant.getSignificantBits() > 64)
      return false;
    // Zero is a multiple of every divisor, and negative multiples also leave remainder 0.
    return constant.getSExtValue() % divisor == 0;
  }
  Operation *def = value.getDefiningOp();
  if (!def)
    return false;
  if (isa<AssumePositiveOp, arith::IndexCastOp, arith::IndexCastUIOp,
          arith::ExtSIOp, arith::ExtUIOp, arith::TruncIOp>(def))
    return def->getNumOperands() > 0 && answer(def->getOperand(0));
  // Both terms must be multiples on their own. This is sufficient but not necessary: 3 + 5 is not
  // recognized as a multiple of 8 when built from two constants.
  if (isa<arith::AddIOp, arith::SubIOp>(def))
    return answer(def->getOperand(0)) && answer(def->getOperand(1));
  // One factor that is a multiple is enough. Divisors are not split across factors, so 4 * 4 is
  // not recognized as a multiple of 16.
  if (isa<arith::MulIOp>(def))
    return answer(def->getOperand(0)) || answer(def->getOperand(1));
  if (auto select = dyn_cast<arith::SelectOp>(def))
    return answer(select.getTrueValue()) && answer(select.getFalseValue());
  return false;
}

bool DivisibilityQuery::answer(Value value) {
  return answerMemoized(value, memo, path, hitPath,
                        [&] { return compute(value); });
}

// False means "not proven", not "not divisible". Rejecting c <= 0 here also keeps the remainder in
// `compute` from dividing by zero. `underEvaluation` is left as it was passed in, since each value
// added is erased again.
bool mlir::velkir::isDivisibleBy(Value value, int64_t c,
                                 SmallPtrSetImpl<Value> &underEvaluation) {
  if (!value || c <= 0)
    return false;
  DivisibilityQuery query(c, underEvaluation);
  return query.answer(value);
}

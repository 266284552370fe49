//===- UbCopyExpansion.cpp - UB copies as raw-register loop nests --------===//
//
// The loop nest walks a copy in vector registers of VL elements: an outer
// `scf.for` over rows (one iteration for a flat run) holding an inner
// `scf.for` over the elements of the row with step VL, which carries the
// count of elements still to copy and derives each iteration's tail mask
// from it with `orvvec.update_mask`. Offsets are element offsets: the inner
// position plus, in the row case, each outer index times its stride.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/UbCopyExpansion.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Appends every operation the builder inserts while the recorder lives.
/// Nested recorders hand the builder back to the one before them.
class GeneratedOpRecorder : public OpBuilder::Listener {
public:
  // The old listener is saved by the initialiser list before the body replaces it. Recorders on
  // one builder must therefore end in reverse order of creation. The replaced listener is not
  // notified meanwhile, so an operation enters only the innermost recorder's list.
  GeneratedOpRecorder(OpBuilder &builder,
                      SmallVectorImpl<Operation *> &generated)
      : builder(builder), generated(generated),
        previous(builder.getListener()) {
    builder.setListener(this);
  }
  ~GeneratedOpRecorder() override { builder.setListener(previous); }

  void notifyOperationInserted(Operation *op,
                               OpBuilder::InsertPoint) override {
    generated.push_back(op);
  }

private:
  // Held by reference: the builder and the list must both outlive the recorder.
  OpBuilder &builder;
  SmallVectorImpl<Operation *> &generated;
  OpBuilder::Listener *previous;
};

/// The extents and strides of a tensor's flat logical layout; false for a
/// non-tensor or a nested layout.
bool getFlatLogicalLayout(Value tensor, LeafVector &extents,
                          LeafVector &strides) {
  auto type = dyn_cast<velkir::TensorType>(tensor.getType());
  return type && collectFlatLayoutLeaves(type.getLogicalLayout(), extents,
                                         strides);
}

Value indexConstant(OpBuilder &builder, Location loc, int64_t value) {
  return builder.create<arith::ConstantIndexOp>(loc, value);
}

Value toIndex(OpBuilder &builder, Location loc, Value value) {
  return builder.create<arith::IndexCastOp>(loc, builder.getIndexType(),
                                            value);
}

} // namespace

// An empty result means either no flat layout or a layout without dimensions. A negative entry is
// not known statically; `materializeLayoutDim` reads such entries at run time.
LeafVector mlir::velkir::getStaticLogicalShape(Value tensor) {
  LeafVector extents, strides;
  if (!getFlatLogicalLayout(tensor, extents, strides))
    return {};
  return extents;
}

LeafVector mlir::velkir::getStaticLogicalStrides(Value tensor) {
  LeafVector extents, strides;
  if (!getFlatLogicalLayout(tensor, extents, strides))
    return {};
  return strides;
}

// Returns the dimensions from fastest to slowest if the elements fill one gapless run. Shape {4,
// 8} with strides {8, 1} gives [1, 0]: the expected stride goes 1, 8, 32. Strides {16, 1} fail,
// because 16 is found where 8 is expected. An order that is present but empty is still packed: all
// extents are 1.
std::optional<SmallVector<unsigned, 6>>
mlir::velkir::getPackedDimOrder(ArrayRef<int64_t> shape,
                                ArrayRef<int64_t> strides) {
  if (shape.empty() || shape.size() != strides.size())
    return std::nullopt;
  SmallVector<unsigned, 6> order;
  for (auto [dim, extent] : llvm::enumerate(shape)) {
    // The index of such a dimension can only be 0, so its stride never matters and it is left out
    // of the order.
    if (extent == 1)
      continue;
    if (extent < 0 || strides[dim] < 0)
      return std::nullopt;
    order.push_back(dim);
  }
  std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
    return strides[a] < strides[b];
  });
  int64_t expected = 1;
  for (unsigned dim : order) {
    if (strides[dim] != expected)
      return std::nullopt;
    if (llvm::MulOverflow(expected, shape[dim], expected))
      return std::nullopt;
  }
  return order;
}

// Yields the entry as an i64: a constant when it is known statically, otherwise a chain of
// extractions from the tensor's layout. The failure returns come before the recorder starts, so a
// failing call builds nothing.
FailureOr<Value>
mlir::velkir::materializeLayoutDim(OpBuilder &builder, Location loc,
                                   SmallVectorImpl<Operation *> &generated,
                                   Value tensor, unsigned dim, bool extent) {
  LeafVector extents, strides;
  if (!getFlatLogicalLayout(tensor, extents, strides))
    return failure();
  ArrayRef<int64_t> entries = extent ? extents : strides;
  if (dim >= entries.size())
    return failure();
  GeneratedOpRecorder recorder(builder, generated);
  if (entries[dim] >= 0)
    return Value(builder.create<arith::ConstantIntOp>(loc, entries[dim], 64));
  LayoutType layoutType =
      cast<velkir::TensorType>(tensor.getType()).getLogicalLayout();
  Value layout = builder.create<ExtractLayoutOp>(loc, layoutType, tensor);
  Value list =
      extent ? Value(builder.create<ExtractShapeOp>(loc, layoutType.getShape(),
                                                    layout))
             : Value(builder.create<ExtractStrideOp>(
                   loc, layoutType.getStride(), layout));
  return Value(builder.create<ExtractDimOp>(loc, builder.getI64Type(), list,
                                            builder.getI64IntegerAttr(dim)));
}

// Builds the loops and leaves the builder inside the inner body, so the caller must move it out
// when done. For shape {4, 100} and VL 64, a packed copy is one run of 400 elements in 7 steps; a
// row-wise copy makes 4 outer iterations of 2 steps each. On a late failure, operations already
// built stay in `generated` for the caller to erase.
std::optional<ElementwiseLoopNest> mlir::velkir::expandElementwiseUbCopy(
    OpBuilder &builder, Location loc, SmallVectorImpl<Operation *> &generated,
    Value reference, unsigned vectorLength, ArrayRef<Value> operands,
    unsigned elementBits) {
  // A tail mask covers whole 8-, 16-, 32- or 64-bit lanes; narrower
  // elements would be stored past the tensor.
  if (elementBits < 8) {
    mlir::emitError(loc)
        << "UB copy lowering requires an element width of at least 8 bits";
    return std::nullopt;
  }
  if (elementBits != 8 && elementBits != 16 && elementBits != 32 &&
      elementBits != 64) {
    mlir::emitError(loc)
        << "UB copy lowering requires an element width of 8, 16, 32 or 64 "
           "bits";
    return std::nullopt;
  }
  // Only flat layouts are walked: their dimensions are their leaves.
  SmallVector<Value, 3> tensors{reference};
  llvm::append_range(tensors, operands);
  for (Value operand : tensors) {
    LeafVector extents, strides;
    if (!getFlatLogicalLayout(operand, extents, strides))
      return std::nullopt;
  }
  LeafVector shape = getStaticLogicalShape(reference);
  if (shape.empty())
    return std::nullopt;
  for (Value operand : operands) {
    // The static entries are compared, so a known extent against an unknown one counts as a
    // mismatch.
    if (getStaticLogicalShape(operand) != shape) {
      mlir::emitError(loc)
          << "vector elementwise operands require matching logical shapes";
      return std::nullopt;
    }
  }

  ElementwiseLoopNest nest;
  nest.shape = shape;
  unsigned rank = shape.size();
  std::optional<SmallVector<unsigned, 6>> order =
      getPackedDimOrder(shape, getStaticLogicalStrides(reference));
  // Being packed is not enough; the orders must agree so that one flat position means the same
  // element everywhere. Shape {4, 8} with strides {8, 1} and {1, 4} is packed both times, but the
  // orders are [1, 0] and [0, 1].
  nest.packed = order.has_value() && llvm::all_of(operands, [&](Value op) {
                  return getPackedDimOrder(getStaticLogicalShape(op),
                                           getStaticLogicalStrides(op)) ==
                         order;
                });
  if (nest.packed) {
    nest.packedOrder = *order;
    nest.axis = rank - 1;
  } else {
    std::optional<unsigned> axis;
    // Takes the lowest dimension along which every operand is contiguous, since one register
    // covers VL consecutive elements.
    for (unsigned dim = 0; dim < rank && !axis; ++dim) {
      if (llvm::all_of(operands, [&](Value op) {
            return getStaticLogicalStrides(op)[dim] == 1;
          }))
        axis = dim;
    }
    if (!axis) {
      mlir::emitError(loc)
          << "vector elementwise operands require a common unit-stride axis";
      return std::nullopt;
    }
    nest.axis = *axis;
  }
  for (unsigned dim = 0; dim < rank; ++dim)
    if (dim != nest.axis)
      nest.outerDims.push_back(dim);

  SmallVector<Value, 6> extents;
  for (unsigned dim = 0; dim < rank; ++dim) {
    FailureOr<Value> extent =
        materializeLayoutDim(builder, loc, generated, reference, dim, true);
    if (failed(extent))
      return std::nullopt;
    GeneratedOpRecorder recorder(builder, generated);
    extents.push_back(toIndex(builder, loc, *extent));
  }

  GeneratedOpRecorder recorder(builder, generated);
  // A bound of one makes a flat run a single outer iteration, and it is also the starting value of
  // the row product.
  Value one = indexConstant(builder, loc, 1);
  Value innerCount, outerBound = one;
  if (nest.packed) {
    innerCount = extents.front();
    for (Value extent : ArrayRef<Value>(extents).drop_front())
      innerCount = builder.create<arith::MulIOp>(loc, innerCount, extent);
  } else {
    innerCount = extents[nest.axis];
    for (unsigned dim : nest.outerDims)
      outerBound = builder.create<arith::MulIOp>(loc, outerBound, extents[dim]);
  }
  Value lower = indexConstant(builder, loc, 0);
  Value step = indexConstant(builder, loc, 1);
  Value vectorStep = indexConstant(builder, loc, vectorLength);
  Value count = builder.create<arith::IndexCastOp>(loc, builder.getI32Type(),
                                                   innerCount);

  auto outer = builder.create<scf::ForOp>(loc, lower, outerBound, step);
  nest.outerLoop = outer;
  builder.setInsertionPointToStart(outer.getBody());
  // The carried count starts from the full `innerCount` in each outer iteration. With 100 elements
  // and VL 64, the steps at 0 and 64 see 100 and then 36 elements left.
  auto inner = builder.create<scf::ForOp>(loc, lower, innerCount, vectorStep,
                                          ValueRange{count});
  builder.setInsertionPointToStart(inner.getBody());
  auto update = builder.create<orvvec::UpdateMaskOp>(
      loc, orvvec::MaskType::get(builder.getContext()), builder.getI32Type(),
      inner.getRegionIterArgs().front(),
      builder.getI32IntegerAttr(elementBits));
  auto yield =
      builder.create<scf::YieldOp>(loc, ValueRange{update.getRemainingOut()});
  // Whatever the caller adds next lands after the mask and before the terminator.
  builder.setInsertionPoint(yield);
  nest.innerIndex = inner.getInductionVar();
  nest.mask = update.getMask();

  if (!nest.packed) {
    nest.indices.assign(rank, Value());
    nest.indices[nest.axis] = nest.innerIndex;
    Value row = outer.getInductionVar();
    // Splits the row number into outer indices, the last dimension varying fastest. With outer
    // extents {2, 3}, row 5 gives 5 % 3 = 2, then 5 / 3 = 1 and 1 % 2 = 1, so the indices are (1,
    // 2).
    for (unsigned dim : llvm::reverse(nest.outerDims)) {
      nest.indices[dim] =
          builder.create<arith::RemUIOp>(loc, row, extents[dim]);
      row = builder.create<arith::DivUIOp>(loc, row, extents[dim]);
    }
  }
  return nest;
}

FailureOr<Value> mlir::velkir::expandAlignedUbAccess(
    OpBuilder &builder, Location loc, SmallVectorImpl<Operation *> &generated,
    ElementwiseLoopNest &nest, Value tensor) {
  // The cached offset was built in the inner loop body, so it can be reused only at later points
  // of that body.
  if (Value cached = nest.offsetCache.lookup(tensor))
    return cached;
  LeafVector shape = getStaticLogicalShape(tensor);
  LeafVector strides = getStaticLogicalStrides(tensor);
  if (shape != nest.shape || strides.empty() ||
      strides.size() != shape.size())
    return failure();

  Value offset = nest.innerIndex;
  // With the same packed order, the inner position already is the element offset.
  if (nest.packed) {
    if (getPackedDimOrder(shape, strides) != nest.packedOrder)
      return failure();
  } else {
    if (strides[nest.axis] != 1) {
      mlir::emitError(loc)
          << "vector aligned access requires unit innermost stride";
      return failure();
    }
    Type elementType = getTensorElementType(tensor);
    int64_t elementBytes =
        elementType ? getElementBitWidth(elementType) / 8 : 0;
    for (unsigned dim : llvm::reverse(nest.outerDims)) {
      // The index here is 0, so the stride adds nothing and need not be aligned.
      if (shape[dim] == 1)
        continue;
      int64_t stride = strides[dim], bytes = 0;
      // Each row must start on a 32-byte boundary: with 4-byte elements, stride 8 gives 32 bytes
      // and passes, while stride 12 gives 48 and fails. Only strides known to be positive are
      // tested.
      if (stride > 0 && (llvm::MulOverflow(stride, elementBytes, bytes) ||
                         bytes % 32 != 0)) {
        mlir::emitError(loc)
            << "vector row start requires a 32-byte-aligned stride";
        return failure();
      }
      FailureOr<Value> strideValue =
          materializeLayoutDim(builder, loc, generated, tensor, dim, false);
      if (failed(strideValue))
        return failure();
      GeneratedOpRecorder recorder(builder, generated);
      // At inner position 64 of row 2 with stride 128, the offset is 64 + 2 * 128 = 320.
      Value term = builder.create<arith::MulIOp>(
          loc, nest.indices[dim], toIndex(builder, loc, *strideValue));
      offset = builder.create<arith::AddIOp>(loc, offset, term);
    }
  }
  nest.offsetCache[tensor] = offset;
  return offset;
}

// Every listed operation must still exist, because its parents are read here. A builder left
// inside an erased loop must be repositioned before its next use.
void mlir::velkir::eraseGeneratedOps(SmallVectorImpl<Operation *> &generated) {
  llvm::SetVector<Operation *> unique(generated.begin(), generated.end());
  // Decide before erasing anything: an operation inside a listed one goes
  // with that ancestor.
  SmallVector<Operation *> roots;
  for (Operation *op : unique) {
    bool nested = false;
    for (Operation *parent = op->getParentOp(); parent && !nested;
         parent = parent->getParentOp())
      nested = unique.contains(parent);
    if (!nested)
      roots.push_back(op);
  }
  // An operation may not be erased while its results have uses, so all uses go first, and the
  // roots can then be erased in any order.
  for (Operation *op : unique)
    op->dropAllUses();
  // Erasing a root also destroys the operations in its regions; erasing those separately would
  // free them twice.
  for (Operation *op : roots)
    op->erase();
  // The pointers now dangle, so the list is emptied for reuse.
  generated.clear();
}

//===- ConvertVELKIRHostOpsPass.cpp - plain metadata in host functions ---===//
//
// Host code cannot evaluate tensor views, so inside host functions (those
// marked `velkir.host`) every `velkir.permute_view`, `velkir.reshape_view`
// and `velkir.dtype_view` becomes explicit metadata: the extents and
// strides it needs (read from the source's layout, or computed with `arith`)
// go into `velkir.make_shape`/`make_stride`/`make_layout`, and the view is
// replaced by a `velkir.make_memref` over the source's pointer. Memrefs that
// merely rebuild a function argument are folded back onto that argument,
// and metadata left without uses is erased. A kernel launch whose constant
// block count the launch cannot carry (negative or above 32 bits) fails the
// pass. Device functions are not touched.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/sync/verify/TargetSync.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Builders.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_CONVERTVELKIRHOSTOPSPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// The leaves of a tensor's logical layout, depth first.
struct LayoutLeaves {
  LeafVector shape, stride;
};

LayoutLeaves flattenLayout(LayoutType layout) {
  LayoutLeaves leaves;
  collectShapeLeaves(layout.getShape(), leaves.shape);
  collectStrideLeaves(layout.getStride(), leaves.stride);
  return leaves;
}

bool anyDynamic(ArrayRef<int64_t> leaves) {
  return llvm::any_of(leaves, isDynamicLeaf);
}

Value i64Constant(OpBuilder &builder, Location loc, int64_t value) {
  return builder.create<arith::ConstantIntOp>(loc, value, 64);
}

/// The shape and stride lists of `source`'s layout that the dynamic leaves
/// are read from; each built only when some leaf of its kind is dynamic.
struct SourceMetadata {
  Value shape, stride;
};

SourceMetadata extractSourceMetadata(OpBuilder &builder, Location loc,
                                     Value source, bool shapeNeeded,
                                     bool strideNeeded) {
  SourceMetadata metadata;
  if (!shapeNeeded && !strideNeeded)
    return metadata;
  LayoutType layoutType =
      cast<velkir::TensorType>(source.getType()).getLogicalLayout();
  Value layout = builder.create<ExtractLayoutOp>(loc, layoutType, source);
  if (shapeNeeded)
    metadata.shape =
        builder.create<ExtractShapeOp>(loc, layoutType.getShape(), layout);
  if (strideNeeded)
    metadata.stride =
        builder.create<ExtractStrideOp>(loc, layoutType.getStride(), layout);
  return metadata;
}

Value extractLeaf(OpBuilder &builder, Location loc, Value list,
                  int64_t index) {
  return builder.create<ExtractDimOp>(loc, builder.getI64Type(), list,
                                      builder.getI64IntegerAttr(index));
}

/// Builds the metadata of `result` from the dynamic values and replaces the
/// view with it; `dtype` re-types the source's pointer.
void replaceWithMetadata(OpBuilder &builder, Operation *view,
                         velkir::TensorType result, ValueRange shapeValues,
                         ValueRange strideValues, Type dtype = Type()) {
  Location loc = view->getLoc();
  LayoutType layoutType = result.getLogicalLayout();
  Value shape = builder.create<MakeShapeOp>(loc, layoutType.getShape(),
                                            shapeValues);
  Value stride = builder.create<MakeStrideOp>(loc, layoutType.getStride(),
                                              strideValues);
  Value layout = builder.create<MakeLayoutOp>(loc, layoutType, shape, stride);
  Value source = view->getOperand(0);
  auto sourceType = cast<velkir::TensorType>(source.getType());
  PointerType pointerType =
      dtype ? PointerType::get(builder.getContext(),
                               sourceType.getPointer().getMemloc(), dtype)
            : sourceType.getPointer();
  Value pointer = builder.create<ExtractPointerOp>(
      loc, pointerType, source, dtype ? TypeAttr::get(dtype) : TypeAttr());
  Value memref = builder.create<MakeMemRefOp>(loc, result, pointer, layout,
                                              IntegerAttr());
  view->getResult(0).replaceAllUsesWith(memref);
  view->erase();
}

LogicalResult lowerHostPermuteView(PermuteViewOp view) {
  auto result = cast<velkir::TensorType>(view.getType());
  LayoutLeaves leaves = flattenLayout(result.getLogicalLayout());
  ArrayRef<int64_t> dims = view.getDims();
  if (!dims.empty() && (leaves.shape.size() != dims.size() ||
                        leaves.stride.size() != dims.size()))
    return view.emitOpError(
        "host metadata lowering requires a flat result matching dims rank");

  OpBuilder builder(view);
  Location loc = view.getLoc();
  SourceMetadata source = extractSourceMetadata(
      builder, loc, view.getSource(), anyDynamic(leaves.shape),
      anyDynamic(leaves.stride));
  SmallVector<Value> shapeValues, strideValues;
  for (auto [position, dim] : llvm::enumerate(dims)) {
    if (isDynamicLeaf(leaves.shape[position]))
      shapeValues.push_back(extractLeaf(builder, loc, source.shape, dim));
    if (isDynamicLeaf(leaves.stride[position]))
      strideValues.push_back(extractLeaf(builder, loc, source.stride, dim));
  }
  replaceWithMetadata(builder, view, result, shapeValues, strideValues);
  return success();
}

LogicalResult lowerHostReshapeView(ReshapeViewOp view) {
  auto result = cast<velkir::TensorType>(view.getType());
  LayoutLeaves leaves = flattenLayout(result.getLogicalLayout());
  ValueRange dynamicValues = view.getDynamicValues();
  ArrayRef<int64_t> newShape = view.getNewShape();
  auto countDynamic = [](ArrayRef<int64_t> values) {
    return static_cast<size_t>(llvm::count_if(values, isDynamicLeaf));
  };
  if (countDynamic(leaves.shape) != dynamicValues.size() ||
      countDynamic(newShape) != dynamicValues.size())
    return view.emitOpError("reshaped shape has a different number of "
                            "dynamic leaves than the supplied dynamic values");

  OpBuilder builder(view);
  Location loc = view.getLoc();
  SmallVector<Value> extents;
  auto nextDynamic = dynamicValues.begin();
  for (int64_t extent : newShape) {
    if (isDynamicLeaf(extent))
      extents.push_back(*nextDynamic++);
    else
      extents.push_back(i64Constant(builder, loc, extent));
  }
  // Row-major over the new extents: stride k is the product of the extents
  // after k.
  SmallVector<Value> strideValues;
  for (auto [leaf, stride] : llvm::enumerate(leaves.stride)) {
    if (!isDynamicLeaf(stride))
      continue;
    if (leaf + 1 >= extents.size()) {
      strideValues.push_back(i64Constant(builder, loc, 1));
      continue;
    }
    Value product = extents[leaf + 1];
    for (Value extent : ArrayRef<Value>(extents).drop_front(leaf + 2))
      product = builder.create<arith::MulIOp>(loc, product, extent);
    strideValues.push_back(product);
  }
  replaceWithMetadata(builder, view, result, dynamicValues, strideValues);
  return success();
}

LogicalResult lowerHostDtypeView(DTypeViewOp view) {
  auto result = cast<velkir::TensorType>(view.getType());
  LayoutLeaves leaves = flattenLayout(result.getLogicalLayout());
  if (leaves.shape.empty() || leaves.shape.size() != leaves.stride.size())
    return view.emitOpError(
        "host metadata lowering requires a non-empty flat result layout");
  auto sourceType = cast<velkir::TensorType>(view.getSource().getType());
  Type dtype = result.getPointer().getDtype();
  unsigned sourceBits = getElementBitWidth(sourceType.getPointer().getDtype());
  unsigned resultBits = getElementBitWidth(dtype);
  if (sourceBits == 0 || resultBits == 0)
    return view.emitOpError("host metadata lowering found an invalid dtype");

  OpBuilder builder(view);
  Location loc = view.getLoc();
  // A narrower element has more of them per byte: extents grow and element
  // strides with them, by the ratio of the widths.
  auto scale = [&](Value value) -> Value {
    if (resultBits < sourceBits)
      return builder.create<arith::MulIOp>(
          loc, value, i64Constant(builder, loc, sourceBits / resultBits));
    if (resultBits > sourceBits)
      return builder.create<arith::DivUIOp>(
          loc, value, i64Constant(builder, loc, resultBits / sourceBits));
    return value;
  };
  SourceMetadata source = extractSourceMetadata(
      builder, loc, view.getSource(), anyDynamic(leaves.shape),
      anyDynamic(leaves.stride));
  SmallVector<Value> shapeValues, strideValues;
  size_t last = leaves.shape.size() - 1;
  for (size_t leaf = 0; leaf <= last; ++leaf) {
    if (isDynamicLeaf(leaves.shape[leaf])) {
      Value extent = extractLeaf(builder, loc, source.shape, leaf);
      shapeValues.push_back(leaf == last ? scale(extent) : extent);
    }
    if (isDynamicLeaf(leaves.stride[leaf])) {
      Value stride = extractLeaf(builder, loc, source.stride, leaf);
      strideValues.push_back(leaf == last ? stride : scale(stride));
    }
  }
  replaceWithMetadata(builder, view, result, shapeValues, strideValues, dtype);
  return success();
}

/// The function argument a memref rebuilds, if any: the entry-block
/// argument at the root of its pointer chain, of the memref's own type,
/// launched nowhere, and laid out like the memref (its layout is read from
/// that argument, or the type leaves nothing to run time).
BlockArgument findRebuiltArgument(MakeMemRefOp memref, Block &entry) {
  Value pointer = memref.getPointer();
  // Each step moves to an operation defined earlier, so the walk ends; the
  // bound only keeps a malformed chain cheap.
  for (unsigned step = 0; step < 1024; ++step) {
    auto extract = pointer.getDefiningOp<ExtractPointerOp>();
    if (!extract)
      return {};
    Value source = extract.getSource();
    if (auto inner = source.getDefiningOp<MakeMemRefOp>()) {
      pointer = inner.getPointer();
      continue;
    }
    auto argument = dyn_cast<BlockArgument>(source);
    if (!argument || argument.getOwner() != &entry ||
        argument.getType() != memref.getType())
      return {};
    bool launched = llvm::any_of(argument.getUsers(), [](Operation *user) {
      return isa<KernelLaunchOp>(user);
    });
    if (launched)
      return {};
    auto layoutOf = memref.getLayout().getDefiningOp<ExtractLayoutOp>();
    bool sameLayout = layoutOf && layoutOf.getSource() == argument;
    LayoutLeaves leaves = flattenLayout(
        cast<velkir::TensorType>(memref.getType()).getLogicalLayout());
    if (!sameLayout && (anyDynamic(leaves.shape) || anyDynamic(leaves.stride)))
      return {};
    return argument;
  }
  return {};
}

/// Erases the unused operations of the kinds `OpTs`; true when it erased
/// one.
template <typename... OpTs>
bool eraseDeadMetadata(func::FuncOp func) {
  SmallVector<Operation *> dead;
  func.walk<WalkOrder::PostOrder>([&](Operation *op) {
    if (isa<OpTs...>(op) && op->use_empty())
      dead.push_back(op);
  });
  for (Operation *op : llvm::reverse(dead))
    op->erase();
  return !dead.empty();
}

/// Lowers the views of a host function and drops its unused metadata;
/// `changed` is set when the function changed.
LogicalResult simplifyHostFunction(func::FuncOp func, bool &changed) {
  WalkResult counts = func.walk([](KernelLaunchOp launch) {
    return failed(launch.checkConstantBlockCount()) ? WalkResult::interrupt()
                                                    : WalkResult::advance();
  });
  if (counts.wasInterrupted())
    return failure();

  SmallVector<MakeMemRefOp> memrefs;
  SmallVector<PermuteViewOp> permutes;
  SmallVector<ReshapeViewOp> reshapes;
  SmallVector<DTypeViewOp> dtypeViews;
  func.walk<WalkOrder::PostOrder>([&](Operation *op) {
    if (auto memref = dyn_cast<MakeMemRefOp>(op))
      memrefs.push_back(memref);
    else if (auto view = dyn_cast<PermuteViewOp>(op))
      permutes.push_back(view);
    else if (auto view = dyn_cast<ReshapeViewOp>(op))
      reshapes.push_back(view);
    else if (auto view = dyn_cast<DTypeViewOp>(op))
      dtypeViews.push_back(view);
  });
  changed |= !permutes.empty() || !reshapes.empty() || !dtypeViews.empty();
  for (PermuteViewOp view : permutes)
    if (failed(lowerHostPermuteView(view)))
      return failure();
  for (ReshapeViewOp view : reshapes)
    if (failed(lowerHostReshapeView(view)))
      return failure();
  for (DTypeViewOp view : dtypeViews)
    if (failed(lowerHostDtypeView(view)))
      return failure();

  if (!func.getBody().empty()) {
    Block &entry = func.getBody().front();
    for (MakeMemRefOp memref : memrefs)
      if (BlockArgument argument = findRebuiltArgument(memref, entry)) {
        changed |= !memref.getResult().use_empty();
        memref.getResult().replaceAllUsesWith(argument);
      }
  }

  changed |= eraseDeadMetadata<MakeMemRefOp, MakeLayoutOp, MakeShapeOp,
                               MakeStrideOp, MakePointerOp>(func);
  changed |= eraseDeadMetadata<MakeMemRefOp, MakeLayoutOp, MakeShapeOp,
                               MakeStrideOp, MakePointerOp, arith::ConstantOp>(
      func);
  return success();
}

struct ConvertVELKIRHostOpsPass
    : public velkir::impl::ConvertVELKIRHostOpsPassBase<
          ConvertVELKIRHostOpsPass> {
  using ConvertVELKIRHostOpsPassBase::ConvertVELKIRHostOpsPassBase;

  void runOnOperation() override {
    bool changed = false;
    for (auto func : getOperation().getOps<func::FuncOp>()) {
      if (!func->getAttr(attr::kHost))
        continue;
      if (failed(simplifyHostFunction(func, changed)))
        return signalPassFailure();
    }
    if (!changed)
      return markAllAnalysesPreserved();
    markAnalysesPreserved<TargetBufferSyncVerification>();
  }
};
} // namespace

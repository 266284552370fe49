//===- LowerKernel.cpp - the per-kernel lowering driver -------------------===//

#include "conversion/velkir_to_orv/LowerKernel.h"

#include "conversion/velkir_to_orv/cube/CubeOperandFormats.h"
#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/cube/MxProducerPairing.h"
#include "conversion/velkir_to_orv/Patterns.h"
#include "conversion/velkir_to_orv/SyncPreservationListener.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Rewrite/FrozenRewritePatternSet.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"

using namespace mlir;
using namespace mlir::velkir;

// Lowering here runs in gated stages over one function, joined by a KernelLoweringState that the
// early stages fill and the rewrite patterns read. Set-up first builds typed addresses and tests
// shapes, so that a kernel with an unsupported shape stops before any pattern runs. Cube formats
// and producer pairing are recorded next, the pad value is set if a copy needs it, and one greedy
// run applies the patterns. Checks after the run turn missing convergence, a reported error, a
// rejected final order or a surviving matmul into a failed pass.
static constexpr llvm::StringLiteral kStaticVectorShapeMessage =
    "VELKIR to OrvVec lowering requires statically shaped tensors; dynamic "
    "dimensions are not supported";
static constexpr llvm::StringLiteral kStaticCubeShapeMessage =
    "VELKIR to OrvCube lowering requires statically shaped on-chip tensors; "
    "dynamic dimensions are not supported";

// Both conditions must hold: a function marked as host that launches nothing is still lowered as a
// kernel. The walk stops at the first launch it meets.
bool mlir::velkir::isLaunchingHostFunction(func::FuncOp function) {
  if (!function->hasAttr(attr::kHost))
    return false;
  return function.walk([](KernelLaunchOp) { return WalkResult::interrupt(); })
      .wasInterrupted();
}

// A tensor type without a pointer attribute counts as GM, so it takes the GM branch for arguments
// and is never tested as UB.
static MemLoc memLocOf(velkir::TensorType tensor) {
  PointerType pointer = tensor.getPointer();
  return pointer ? pointer.getMemloc() : MemLoc::gm;
}

namespace {
/// What the driver materializes before rewriting.
struct KernelSetUp {
  KernelLoweringState &state;
  OpBuilder &builder;
  // Kept apart from the state's own failure flag. The set-up steps set it and carry on, so one run
  // reports each badly shaped tensor they meet instead of only the first.
  bool staticShapeFailed = false;

  void materializeArguments(func::FuncOp function);
  void materializeUbTensors(func::FuncOp function);
  void testCubeOperand(Value value, Location loc);
  void testCubeOperands(func::FuncOp function);
};
} // namespace

void KernelSetUp::materializeArguments(func::FuncOp function) {
  Location loc = function.getLoc();
  for (BlockArgument argument : function.getArguments()) {
    auto tensor = dyn_cast<velkir::TensorType>(argument.getType());
    if (!tensor)
      continue;
    MemLoc memloc = memLocOf(tensor);
    // Only UB arguments are held to a static shape here; a GM argument with dynamic dimensions
    // goes on to get its address.
    if (memloc == MemLoc::ub && !hasStaticPositiveShape(tensor)) {
      emitError(loc) << kStaticVectorShapeMessage;
      staticShapeFailed = true;
      continue;
    }
    materializeTypedAddress(argument, loc, builder, state);
    if (memloc != MemLoc::gm)
      continue;
    // The placeholder of a GM argument names the argument it stands for.
    Value address = state.typedAddressCache.lookup(argument);
    // The cached address may be null or come from another kind of operation, and only an
    // allocation is tagged. The number counts all arguments, not just tensors: for (index, GM
    // tensor) the tensor's placeholder gets 1.
    if (auto alloc = address ? address.getDefiningOp<memref::AllocOp>()
                             : memref::AllocOp())
      alloc->setAttr(attr::kArgIndex,
                     builder.getI64IntegerAttr(argument.getArgNumber()));
  }
}

void KernelSetUp::materializeUbTensors(func::FuncOp function) {
  function.walk([&](MakeMemRefOp makeMemRef) {
    // This test comes before the shape test, so a buffer-carried tensor with dynamic dimensions
    // raises no error here and gets no address at this stage.
    if (makeMemRef->hasAttr(attr::kBufferCarriedTensor))
      return;
    auto tensor =
        dyn_cast<velkir::TensorType>(makeMemRef.getResult().getType());
    if (!tensor || memLocOf(tensor) != MemLoc::ub)
      return;
    if (!hasStaticPositiveShape(tensor)) {
      emitError(makeMemRef.getLoc()) << kStaticVectorShapeMessage;
      staticShapeFailed = true;
      return;
    }
    materializeTypedAddress(makeMemRef.getResult(), makeMemRef.getLoc(),
                            builder, state);
  });
}

void KernelSetUp::testCubeOperand(Value value, Location loc) {
  auto tensor = value ? dyn_cast<velkir::TensorType>(value.getType())
                      : velkir::TensorType();
  if (!tensor || !requiresStaticShape(static_cast<uint32_t>(memLocOf(tensor))))
    return;
  // The shape is tested on the root but the address is built for the value itself, so a view with
  // a dynamic extent passes as long as its root is statically sized.
  Value root = findTypedAddressRoot(value);
  if (auto makeMemRef =
          root ? root.getDefiningOp<MakeMemRefOp>() : MakeMemRefOp())
    if (makeMemRef->hasAttr(attr::kBufferCarriedTensor))
      return;
  if (!isStaticallySizedTensor(root)) {
    emitError(loc) << kStaticCubeShapeMessage;
    staticShapeFailed = true;
    return;
  }
  materializeTypedAddress(value, loc, builder, state);
}

/// The first value of operand group `group` of `op`, or null.
template <typename OpT> static Value groupValue(OpT op, unsigned group) {
  // An absent optional operand is an empty group; it yields null, which testCubeOperand skips.
  auto values = op.getODSOperands(group);
  return values.empty() ? Value() : Value(values.front());
}

static Value operandValue(Operation *op, unsigned index) {
  return index < op->getNumOperands() ? op->getOperand(index) : Value();
}

void KernelSetUp::testCubeOperands(func::FuncOp function) {
  // The tag is an empty operation handle passed only for its type and never dereferenced. Each
  // call walks the whole function once, so operands are handled by operation kind first and by
  // position in the function second.
  auto groups = [&](auto tag, std::initializer_list<unsigned> order) {
    using OpT = decltype(tag);
    function.walk([&](OpT op) {
      for (unsigned group : order)
        testCubeOperand(groupValue(op, group), op.getLoc());
    });
  };
  // Unlike the helper above, this one takes positions in the flat operand list rather than operand
  // group numbers; a position past the end yields null and is skipped.
  auto operands = [&](auto tag, std::initializer_list<unsigned> order) {
    using OpT = decltype(tag);
    function.walk([&](OpT op) {
      for (unsigned index : order)
        testCubeOperand(operandValue(op, index), op.getLoc());
    });
  };
  // The lists give the visiting order, which is also the order of diagnostics and of address
  // creation: with {1, 0}, operand 1 is handled before operand 0.
  groups(DmaGM2L1Op(), {1, 0});
  groups(CubeLoadAOp(), {1, 0});
  groups(CubeLoadBOp(), {1, 0});
  operands(CubeLoadBiasOp(), {1, 0});
  operands(RawL1ToL0AOp(), {1, 0});
  operands(RawL1ToL0BOp(), {1, 0});
  operands(RawL1ToL0AMxOp(), {1, 0});
  operands(RawL1ToL0BMxOp(), {1, 0});
  operands(RawL1ToL0BTransOp(), {1, 0});
  operands(RawGM2L1Op(), {1, 0});
  operands(RawGM2L1HighDimOp(), {1, 0});
  operands(RawL12FBOp(), {1, 0});
  operands(RawL12FBSizeOp(), {1, 0});
  operands(RawL12UBOp(), {1});
  operands(RawL12BTSizeOp(), {1, 0});
  operands(RawFillL1Op(), {0});
  groups(CubeStoreGMOp(), {1, 0});
  groups(CubeStoreUBOp(), {1, 0});
  groups(CubeStoreL1Op(), {1, 0});
  groups(MatMulOp(), {0, 1, 2, 3});
  // A selection between tensors is tested through its result, so the chosen tensor has its own
  // address whether or not a listed operation uses it directly.
  function.walk([&](arith::SelectOp select) {
    if (isa<velkir::TensorType>(select.getType()))
      testCubeOperand(select.getResult(), select.getLoc());
  });
}

/// A copy whose (first) destination lies in UB needs the pad value set.
static bool needsCopyPadValue(func::FuncOp function) {
  auto inUb = [](Value value) {
    velkir::TensorType tensor =
        value ? getUnderlyingTensorType(value.getType()) : velkir::TensorType();
    return tensor && memLocOf(tensor) == MemLoc::ub;
  };
  return function
      .walk([&](Operation *op) {
        // This operation counts without a look at its destination, while the two copy operations
        // below count only when the first value of group 0 is in UB.
        if (isa<DmaGM2UBOp>(op))
          return WalkResult::interrupt();
        if (auto copy = dyn_cast<MultiSrcCopyOp>(op))
          if (inUb(groupValue(copy, 0)))
            return WalkResult::interrupt();
        if (auto copy = dyn_cast<MultiDstCopyOp>(op))
          if (inUb(groupValue(copy, 0)))
            return WalkResult::interrupt();
        return WalkResult::advance();
      })
      .wasInterrupted();
}

/// A `velkir.matmul` on L0C, L0A and L0B operands, which the cube patterns
/// were expected to lower.
static bool isAutomaticMatmul(MatMulOp matmul) {
  // A missing or non-tensor operand gives an empty optional, which compares unequal to every
  // memory, so such a matmul is not taken for an automatic one.
  auto memloc = [&](unsigned group) {
    Value value = groupValue(matmul, group);
    auto tensor = value ? dyn_cast<velkir::TensorType>(value.getType())
                        : velkir::TensorType();
    return tensor ? std::optional<MemLoc>(memLocOf(tensor)) : std::nullopt;
  };
  return memloc(0) == MemLoc::l0c && memloc(1) == MemLoc::l0a &&
         memloc(2) == MemLoc::l0b;
}

void mlir::velkir::lowerKernelToOrv(bool &passFailed, MLIRContext *context,
                                    func::FuncOp function,
                                    ExtraKernelPatterns extraPatterns) {
  if (passFailed || isLaunchingHostFunction(function))
    return;
  // A declaration has no body to lower.
  if (function.isExternal())
    return;

  KernelLoweringState state;
  // Collected before the patterns are built, since they share this state and may rewrite the
  // operations that carry the assertions.
  function.walk([&](AssumePositiveOp assume) {
    state.assumedPositive.insert(assume->getOperand(0));
  });

  Block &entry = function.getBody().front();
  OpBuilder builder(context);
  builder.setInsertionPointToStart(&entry);

  KernelSetUp setUp{state, builder};
  setUp.materializeArguments(function);
  setUp.materializeUbTensors(function);
  setUp.testCubeOperands(function);
  // Tested only after all three steps, so argument, UB and cube shape errors are reported
  // together.
  if (setUp.staticShapeFailed) {
    passFailed = true;
    return;
  }

  inferCubeOperandFormatsInFunction(function, state);
  pairMxProducers(function, state);

  if (needsCopyPadValue(function)) {
    OpBuilder padBuilder(context);
    // A fresh builder is set to the current start of the block, which puts the constant and the
    // pad operation ahead of everything in it, including what set-up inserted there.
    padBuilder.setInsertionPointToStart(&entry);
    Value zero =
        padBuilder.create<arith::ConstantIntOp>(function.getLoc(), 0, 32);
    padBuilder.create<orvvec::SetCopyPadValOp>(function.getLoc(), zero);
  }

  RewritePatternSet patterns(context);
  // The patterns are handed the state by reference, so it is declared before them and outlives
  // both the set and the frozen copy.
  populateVfPatterns(patterns, state);
  populateDmaPatterns(patterns, state);
  populateMultiSrcCopyPatterns(patterns, state);
  populateMultiDstCopyPatterns(patterns, state);
  populateScalarControlPatterns(patterns, state);
  populateCubePatterns(patterns, state);
  if (extraPatterns)
    extraPatterns(patterns, state);

  // Created after set-up, so the listener starts from the function with its typed addresses and
  // pad value in place and is not notified of their creation.
  SyncPreservationListener listener(function, state);
  FrozenRewritePatternSet frozen(std::move(patterns));
  GreedyRewriteConfig config;
  config.listener = &listener;
  bool converged = true;
  for (Region &region : function->getRegions())
    if (failed(applyPatternsAndFoldGreedily(region, frozen, config)))
      converged = false;

  // A pattern that refused an operation has said why; the rewrites still
  // pending around the refused operation keep the driver from converging,
  // which is no second fault to report.
  if (!converged && !state.failed) {
    function.emitError("lowering patterns did not converge within ")
        << config.maxIterations << " sweeps";
    passFailed = true;
    return;
  }
  // The final order is verified only when no error was reported, because the left operand
  // short-circuits.
  if (state.failed || !listener.verifyFinalOrder()) {
    passFailed = true;
    return;
  }
  bool survivingMatmul = false;
  // A refusal leaves the failure flag unset, so a refused matmul can reach this point and is
  // caught here. The walk is not interrupted, so each survivor gets its own error; a matmul on
  // other memories is passed over.
  function.walk([&](MatMulOp matmul) {
    if (!isAutomaticMatmul(matmul))
      return;
    matmul.emitOpError("automatic matmul lowering did not produce "
                       "orvcube.mmad; check the operand view extents, "
                       "layouts, and buffer provenance");
    survivingMatmul = true;
  });
  if (survivingMatmul)
    passFailed = true;
}

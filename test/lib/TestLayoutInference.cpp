//===- TestLayoutInference.cpp - layout inference rules as remarks --------===//
//
// --test-velkir-layout-inference runs the rules of the layout inference on
// every `func.func` of the module, each function with a fresh state. First
// the VF groups are recorded (pre-order), every operation with an integer
// `test.seed` seeds the M axis of its result 0 and every one with the unit
// attribute `test.mark` puts its result 0 among the channel-style roots.
// Then the function
// units named by the function's unit attributes run:
//
//   test.cube_tails  SmallC0 on every `velkir.mem_copy` (post-order), then,
//                    unless that failed, the view type refresh (post-order)
//                    and the L1 to BIAS tails
//   test.roots       channel-style marking, root collection and ordering,
//                    with one remark on the function:
//                    roots [<v>, ...]; marked [<v>, ...]; order [<v>, ...]
//   test.m_axis      `lhs_m_axis` inference on every `velkir.matmul`
//
// Then every operation carrying one of the keys below gets one remark, its
// parts joined by "; " in this order (anything built goes right after it):
//
//   test.actual        actual <s>   (result 0)
//   test.read          read <s>     (result 0)
//   test.vf            vf <b>; group <n|none>
//   test.effects = N   reads <b>, writes <b>   (operand N)
//   test.copy          partitioned <b>; split l0c <b>; tail <b|none>;
//                      ub store <b>; transposed <b>
//   test.rule = "<r>"  rule <s> | rule failed: the copy rule <r>
//                      (gm_to_l1_padding, nddma_padding, stack_m,
//                      packed_k_groups, mx_scale_k, l0c_to_ub_split) applied
//                      to the actual shape of the copy's source
//   test.tile_access   tile access <s>  (parent: the slice source's shape)
//   test.m_scan        scan <a|none>; views <a|none>  (the left operand)
//
// A shape <s> prints as [<leaf>, ...] or none; a static leaf as its extent,
// a dynamic one as its value (the producer's `test.name`, else arg<N>, else
// the producer's name) or ? without one. The pass never fails; the rules'
// own diagnostics appear as they are reported.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestNames.h"
#include "test/lib/TestPasses.h"

#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/CopyShapeRules.h"
#include "transforms/layout/CubeBufferTails.h"
#include "transforms/layout/MatmulMAxis.h"
#include "transforms/layout/TypedRootScans.h"

#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

std::string valueName(Value value) { return test::getTestName(value); }

void printShape(llvm::raw_ostream &os, const ActualShape *shape) {
  if (!shape) {
    os << "none";
    return;
  }
  os << "[";
  llvm::interleaveComma(*shape, os, [&](const ShapeLeaf &leaf) {
    if (!isDynamicLeaf(leaf.extent))
      os << leaf.extent;
    else if (leaf.value)
      os << valueName(leaf.value);
    else
      os << "?";
  });
  os << "]";
}

void printBool(llvm::raw_ostream &os, bool value) {
  os << (value ? "true" : "false");
}

void printNames(llvm::raw_ostream &os, ArrayRef<std::string> names) {
  os << "[";
  llvm::interleaveComma(names, os);
  os << "]";
}

/// Applies the copy rule named `rule` to `shape`.
LogicalResult applyRule(LayoutInferenceState &state, StringRef rule,
                        Operation *copy, OpBuilder &builder,
                        ActualShape &shape) {
  Location loc = copy->getLoc();
  if (rule == "gm_to_l1_padding")
    return applyGmToL1AlignmentPadding(state, copy, builder, loc, shape);
  if (rule == "nddma_padding")
    return applyNddmaPadding(state, copy, builder, loc, shape);
  if (rule == "stack_m")
    return applyStackMArrangement(state, copy, builder, loc, shape);
  if (rule == "packed_k_groups") {
    auto memCopy = dyn_cast<MemCopyOp>(copy);
    if (!memCopy)
      return failure();
    return applyPackedKGroups(state, copy, memCopy.getResolvedFormat(),
                              builder, loc, shape);
  }
  if (rule == "mx_scale_k") {
    alignMxScaleK(copy, shape);
    return success();
  }
  if (rule == "l0c_to_ub_split") {
    auto memCopy = dyn_cast<MemCopyOp>(copy);
    LeafVector slot;
    if (!memCopy || !getLogicalShapeLeaves(memCopy.getDst(), slot))
      return failure();
    return applyPartitionedL0CToUBSplit(state, copy, slot, builder, loc,
                                        shape);
  }
  copy->emitError() << "unknown test rule '" << rule << "'";
  return failure();
}

struct TestLayoutInferencePass
    : PassWrapper<TestLayoutInferencePass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestLayoutInferencePass)

  StringRef getArgument() const final {
    return "test-velkir-layout-inference";
  }
  StringRef getDescription() const final {
    return "Run the layout inference rules on marked operations and report "
           "their answers as remarks";
  }

  void getDependentDialects(DialectRegistry &registry) const override {
    registry.insert<arith::ArithDialect, VelkirDialect>();
  }

  void runOnOperation() override {
    getOperation()->walk(
        [&](func::FuncOp function) { runOnFunction(function); });
  }

  void runOnFunction(func::FuncOp function) {
    LayoutInferenceState state;
    function->walk<WalkOrder::PreOrder>(
        [&](Operation *op) { recordVfGroup(state, op); });
    function->walk([&](Operation *op) {
      if (auto seed = op->getAttrOfType<IntegerAttr>("test.seed"))
        if (op->getNumResults() > 0)
          state.lhsMAxisSeeds[op->getResult(0)] = seed.getInt();
      if (op->hasAttr("test.mark") && op->getNumResults() > 0)
        state.channelStyleRoots.insert(op->getResult(0));
    });
    MatmulMAxisScanner scanner;

    if (function->hasAttr("test.cube_tails")) {
      function->walk([&](MemCopyOp copy) { applySmallC0(state, copy); });
      if (!state.failed) {
        function->walk([](Operation *op) { refreshViewType(op); });
        rewriteL1ToBiasTails(state, function);
      }
    }
    if (function->hasAttr("test.roots"))
      reportRoots(state, function);
    if (function->hasAttr("test.m_axis"))
      function->walk([&](MatMulOp matmul) {
        inferMatmulLhsMAxis(state, scanner, matmul);
      });

    SmallVector<Operation *> marked;
    function->walk<WalkOrder::PreOrder>([&](Operation *op) {
      static constexpr StringRef keys[] = {
          "test.actual", "test.read",   "test.vf",          "test.effects",
          "test.copy",   "test.rule",   "test.tile_access", "test.m_scan"};
      if (llvm::any_of(keys, [&](StringRef key) { return op->hasAttr(key); }))
        marked.push_back(op);
    });
    for (Operation *op : marked)
      report(state, scanner, op);
  }

  void reportRoots(LayoutInferenceState &state, func::FuncOp function) {
    markChannelStyleRoots(state, function);
    function->walk(
        [&](Operation *op) { collectTypedRoot(state, op, function); });
    RootScanIndex index = buildRootScanIndex(state, function);
    SmallVector<Operation *> order = orderRoots(state, index);
    SmallVector<std::string> roots, markedRoots, ordered;
    for (Operation *op : state.typedRootOps)
      roots.push_back(valueName(op->getResult(0)));
    for (Value value : state.channelStyleRoots)
      markedRoots.push_back(valueName(value));
    llvm::sort(markedRoots);
    for (Operation *op : order)
      ordered.push_back(valueName(op->getResult(0)));
    std::string text;
    llvm::raw_string_ostream os(text);
    os << "roots ";
    printNames(os, roots);
    os << "; marked ";
    printNames(os, markedRoots);
    os << "; order ";
    printNames(os, ordered);
    function->emitRemark() << os.str();
  }

  void report(LayoutInferenceState &state, MatmulMAxisScanner &scanner,
              Operation *op) {
    OpBuilder builder(op->getContext());
    builder.setInsertionPointAfter(op);
    Location loc = op->getLoc();
    SmallVector<std::string> parts;
    auto part = [&](llvm::function_ref<void(llvm::raw_ostream &)> fn) {
      std::string text;
      llvm::raw_string_ostream os(text);
      fn(os);
      parts.push_back(os.str());
    };
    Value result = op->getNumResults() ? op->getResult(0) : Value();

    if (op->hasAttr("test.actual"))
      part([&](llvm::raw_ostream &os) {
        ActualShape shape;
        bool ok = result && succeeded(actualExtents(builder, loc, result, shape));
        os << "actual ";
        printShape(os, ok ? &shape : nullptr);
      });
    if (op->hasAttr("test.read"))
      part([&](llvm::raw_ostream &os) {
        std::optional<ActualShape> shape;
        if (result)
          shape = readExtents(state, builder, loc, result);
        os << "read ";
        printShape(os, shape ? &*shape : nullptr);
      });
    if (op->hasAttr("test.vf"))
      part([&](llvm::raw_ostream &os) {
        os << "vf ";
        printBool(os, isInVf(state, op));
        os << "; group ";
        if (std::optional<int64_t> group = vfGroupOf(state, op))
          os << *group;
        else
          os << "none";
      });
    if (auto index = op->getAttrOfType<IntegerAttr>("test.effects"))
      part([&](llvm::raw_ostream &os) {
        AccessEffects effects;
        uint64_t n = index.getInt();
        if (n < op->getNumOperands())
          effects = accessEffects(op, op->getOperand(n));
        os << "reads ";
        printBool(os, effects.reads);
        os << ", writes ";
        printBool(os, effects.writes);
      });
    if (op->hasAttr("test.copy"))
      part([&](llvm::raw_ostream &os) {
        Value destination =
            op->getNumOperands() ? op->getOperand(0) : Value();
        os << "partitioned ";
        printBool(os, isPartitionedCopyInto(op, destination));
        os << "; split l0c ";
        printBool(os, isSplitL0CToUBCopy(op));
        os << "; tail ";
        if (std::optional<bool> tail = identityGmToUbTailPolicy(op))
          printBool(os, *tail);
        else
          os << "none";
        os << "; ub store ";
        printBool(os, isUbStoreCopy(op));
        os << "; transposed ";
        printBool(os, readsTransposed(op));
      });
    if (auto rule = op->getAttrOfType<StringAttr>("test.rule"))
      part([&](llvm::raw_ostream &os) {
        ActualShape shape;
        Value source = copySource(op);
        bool ok = source &&
                  succeeded(actualExtents(builder, loc, source, shape)) &&
                  succeeded(
                      applyRule(state, rule.getValue(), op, builder, shape));
        if (!ok) {
          os << "rule failed";
          return;
        }
        os << "rule ";
        printShape(os, &shape);
      });
    if (op->hasAttr("test.tile_access"))
      part([&](llvm::raw_ostream &os) {
        ActualShape parent, shape;
        auto slice = dyn_cast<TileSliceOp>(op);
        bool ok = slice &&
                  succeeded(actualExtents(builder, loc, slice.getSource(),
                                          parent)) &&
                  succeeded(tileSliceAccessShape(state, builder, loc, result,
                                                 parent, shape));
        os << "tile access ";
        printShape(os, ok ? &shape : nullptr);
      });
    if (op->hasAttr("test.m_scan"))
      part([&](llvm::raw_ostream &os) {
        auto matmul = dyn_cast<MatMulOp>(op);
        MAxisScan scan;
        std::optional<int64_t> views;
        if (matmul) {
          scan = scanner.scan(matmul.getLhs(), op);
          views = lhsMAxisThroughViews(state, matmul.getLhs());
        }
        os << "scan ";
        if (scan.found)
          os << scan.axis;
        else
          os << "none";
        os << "; views ";
        if (views)
          os << *views;
        else
          os << "none";
      });

    std::string text;
    llvm::raw_string_ostream os(text);
    llvm::interleave(parts, os, "; ");
    op->emitRemark() << os.str();
  }
};

} // namespace

void mlir::velkir::test::registerTestLayoutInferencePass() {
  PassRegistration<TestLayoutInferencePass>();
}

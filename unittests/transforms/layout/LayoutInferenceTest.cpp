//===- LayoutInferenceTest.cpp - layout inference helpers -----------------===//
//
// The helpers of the layout inference that no lit table reaches: the access
// view of a read (kept operand, view before the read, one view per VF
// group), the failure report of a tail view, the slot-aware shape lookups,
// the retargeting of layout reads and the MX K alignment of a transposing
// copy. Fixtures are parsed without verification where a case needs IR the
// verifiers would reject.
//
//===----------------------------------------------------------------------===//

#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/CopyShapeRules.h"
#include "transforms/layout/CubeBufferTails.h"
#include "transforms/layout/TypedRootScans.h"

#include "unittests/transforms/TransformTestHelpers.h"

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr const char *kUb =
    "!velkir.tensor<<ub, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, "
    "1)>>, identity>";

class LayoutInferenceTest : public ::testing::Test {
protected:
  LayoutInferenceTest() {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect>();
    ctx.allowUnregisteredDialects();
  }

  /// Parses `text` without verifying it.
  void parse(const std::string &text) {
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    module = parseSourceString<ModuleOp>(text, config);
    ASSERT_TRUE(module);
    func = cast<func::FuncOp>(module->getBody()->front());
  }

  Operation *op(StringRef id) { return findOpByTestId(*module, id); }

  unsigned count(StringRef name) {
    unsigned n = 0;
    func.walk([&](Operation *o) { n += o->getName().getStringRef() == name; });
    return n;
  }

  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
  func::FuncOp func;
  LayoutInferenceState state;
};

TEST_F(LayoutInferenceTest, AccessViewKeepsAFullReadAndSharesOnePerGroup) {
  parse(std::string("func.func @f(%u: ") + kUb + R"(, %x: i64) {
  %a = arith.addi %x, %x {test.id = "plain"} : i64
  velkir.vf_scope_begin {group = 4 : i64, mode = "simd"}
  %first = arith.addi %x, %x {test.id = "first"} : i64
  %b = arith.addi %x, %x {test.id = "second"} : i64
  %c = arith.addi %x, %x {test.id = "third"} : i64
  velkir.vf_scope_end {group = 4 : i64}
  return
})");
  func->walk<WalkOrder::PreOrder>(
      [&](Operation *o) { recordVfGroup(state, o); });
  Value source = func.getArgument(0);
  llvm::DenseMap<int64_t, Value> cache;
  ActualShape full = staticLeaves({8, 64});
  ActualShape part = staticLeaves({8, 40});
  SmallVector<int64_t> nominal = {8, 64};

  // A read of the whole capacity keeps its operand and builds nothing.
  EXPECT_EQ(viewForAccess(state, op("plain"), source, full, cache, nominal,
                          /*keepStride=*/false),
            source);
  EXPECT_EQ(count("velkir.local_slice"), 0u);

  // Outside a group: a new view right before the read.
  Value view = viewForAccess(state, op("plain"), source, part, cache, nominal,
                             /*keepStride=*/false);
  ASSERT_TRUE(view);
  EXPECT_EQ(view.getDefiningOp()->getNextNode(), op("plain"));

  // Inside a group: one view, before the group's first operation (the
  // scope's opening, which belongs to it), shared by the group's reads.
  Value grouped = viewForAccess(state, op("third"), source, part, cache,
                                nominal, /*keepStride=*/false);
  ASSERT_TRUE(grouped);
  EXPECT_TRUE(isa<VfScopeBeginOp>(grouped.getDefiningOp()->getNextNode()));
  EXPECT_EQ(viewForAccess(state, op("second"), source, full, cache, nominal,
                          /*keepStride=*/false),
            grouped);
  EXPECT_EQ(count("velkir.local_slice"), 2u);
  EXPECT_FALSE(state.failed);
}

TEST_F(LayoutInferenceTest, TailViewWithoutExtentValueIsReported) {
  parse(std::string("func.func @f(%u: ") + kUb + R"() {
  return
})");
  OpBuilder builder(func.getBody().front().getTerminator());
  ActualShape shape = {{8, Value()}, {-1, Value()}};
  Value view;
  std::vector<std::string> errors = collectErrors(ctx, [&] {
    view = createActualShapeView(state, builder, func.getLoc(),
                                 func.getArgument(0), shape,
                                 /*keepStride=*/true);
  });
  EXPECT_FALSE(view);
  EXPECT_TRUE(state.failed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("cannot materialize inferred actual-shape view "
                            "for ",
                            0),
            0u);
}

TEST_F(LayoutInferenceTest, SlotAccessShapeProjectsTheRecordedSlotShape) {
  parse(std::string("func.func @f(%u: ") + kUb + R"(, %n: i64) {
  %t = velkir.make_tile() : <(8, 64)>
  %slot = velkir.local_slice %u, %t {velkir.declared_slot_layout, test.id = "slot"} : )" +
        kUb + R"(, <(8, 64)>
  %t16 = velkir.make_tile() : <(8, 16)>
  %c = velkir.make_coord() : <(0, 2)>
  %v = velkir.tile_slice %slot, %t16, %c {test.id = "view"} : !velkir.tensor<<ub, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>, <(8, 16)>, <(0, 2)>
  return
})");
  Value slot = op("slot")->getResult(0);
  Value view = op("view")->getResult(0);
  ValueShapeMap slotShapes;
  // The slot was written with 40 of its 64 columns: the third 16-column
  // tile holds 8 of them.
  slotShapes[slot] = staticLeaves({8, 40});
  OpBuilder builder(func.getBody().front().getTerminator());
  ActualShape shape;
  ASSERT_TRUE(succeeded(slotAccessShape(state, slotShapes, builder,
                                        func.getLoc(), view, shape)));
  ASSERT_EQ(shape.size(), 2u);
  EXPECT_EQ(shape[0].extent, 8);
  EXPECT_EQ(shape[1].extent, 8);

  // A read shape recorded for the slot comes first.
  ValueShapeMap viewShapes;
  viewShapes[view] = staticLeaves({4, 4});
  ActualShape read;
  readAccessShape(state, viewShapes, slotShapes, builder, func.getLoc(), view,
                  read);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].extent, 4);
}

TEST_F(LayoutInferenceTest, RetargetingALayoutReadNeedsOnlyDimReads) {
  constexpr const char *kWide =
      "!velkir.tensor<<ub, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, "
      "1)>>, identity>";
  parse(std::string("func.func @f(%u: ") + kWide +
        ", %w: !velkir.tensor<<ub, f16>, <<(8, 32)>, <(32, 1)>>, <<(8, 32)>, "
        "<(32, 1)>>, identity>" + R"() {
  %l = velkir.extract_layout %u {test.id = "dims"} : )" +
        kWide + R"(
  %s = velkir.extract_shape %l : <<(8, 64)>, <(64, 1)>> -> <(8, 64)>
  %d = velkir.extract_dim %s[1] : !velkir.shape<(8, 64)>
  %l2 = velkir.extract_layout %u {test.id = "other"} : )" +
        kWide + R"(
  %s2 = velkir.extract_shape %l2 : <<(8, 64)>, <(64, 1)>> -> <(8, 64)>
  "test.use"(%s2) : (!velkir.shape<(8, 64)>) -> ()
  return
})");
  Value target = func.getArgument(1);
  EXPECT_TRUE(succeeded(retargetExtractOp(op("dims"), target)));
  EXPECT_EQ(op("dims")->getOperand(0), target);
  auto tensor = cast<velkir::TensorType>(target.getType());
  Value layout = op("dims")->getResult(0);
  EXPECT_EQ(layout.getType(), tensor.getLogicalLayout());
  EXPECT_EQ((*layout.getUsers().begin())->getResult(0).getType(),
            tensor.getLogicalLayout().getShape());

  // A shape read used by anything but extract_dim would change type under
  // its user: nothing changes.
  EXPECT_TRUE(failed(retargetExtractOp(op("other"), target)));
  EXPECT_EQ(op("other")->getOperand(0), func.getArgument(0));
  // Not a layout read.
  EXPECT_TRUE(failed(retargetExtractOp(func.getBody().front().getTerminator(),
                                       target)));
}

TEST_F(LayoutInferenceTest, MxScaleKKeepsATransposingCopy) {
  parse(R"(func.func @f(%d: !velkir.tensor<<l1, f16>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>, %s: !velkir.tensor<<gm, f16>, <<(16, 40)>, <(40, 1)>>, <<(16, 40)>, <(40, 1)>>, identity>) {
  %z = arith.constant 0 : i32
  %e = velkir.make_copy_engine : !velkir.copy_engine<transpose>
  velkir.mem_copy %d, %s using %e : !velkir.copy_engine<transpose> l2_cache_ctl %z unit_flag %z {test.id = "t"} : !velkir.tensor<<l1, f16>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 40)>, <(40, 1)>>, <<(16, 40)>, <(40, 1)>>, identity>
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z {test.id = "plain"} : !velkir.tensor<<l1, f16>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 40)>, <(40, 1)>>, <<(16, 40)>, <(40, 1)>>, identity>
  return
})");
  ActualShape transposed = staticLeaves({16, 40});
  alignMxScaleK(op("t"), transposed);
  EXPECT_EQ(transposed[1].extent, 40);
  EXPECT_TRUE(readsTransposed(op("t")));
  ActualShape plain = staticLeaves({16, 40});
  alignMxScaleK(op("plain"), plain);
  EXPECT_EQ(plain[1].extent, 48);
}

} // namespace

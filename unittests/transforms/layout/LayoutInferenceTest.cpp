//===- LayoutInferenceTest.cpp - layout inference helpers -----------------===//
//
// The helpers of the layout inference that no lit table reaches: the access
// view of a read (kept operand, view before the read, one view per VF
// group), the failure report of a tail view, the slot-aware shape lookups,
// the retargeting of layout reads, the MX K alignment of a transposing
// copy, the copy split plan a marked copy gets from its reaching shape (and
// its errors), the copies of L0C extent computations in front of a
// reader, and the rule table's answer for direction-specific copies into a
// tile chosen at run time (the rules of their `velkir.mem_copy`) and for a
// writer without a rule. Fixtures are parsed without verification where a
// case needs IR the verifiers would reject.
//
//===----------------------------------------------------------------------===//

#include "transforms/layout/AccessShapeRules.h"
#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/CopyShapeRules.h"
#include "transforms/layout/CopySplitActual.h"
#include "transforms/layout/CubeBufferTails.h"
#include "transforms/layout/MatmulMAxis.h"
#include "transforms/layout/TypedRootScans.h"

#include "unittests/transforms/TransformTestHelpers.h"

#include "dialect/velkir/AttrNames.h"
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

constexpr const char *kSplitTypes = R"(
!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!pt = !velkir.partition_tiler<[16, 16], axis = 0, parts = 2, alignment = 16>
)";

constexpr const char *kSplitCopy = R"(
func.func @f(%u: !ub, %c: !l0c, %part: !pt, %z: i32) {
  %v = "test.load"() : () -> i64
  velkir.mem_copy %u, %c partition(%part : !pt) l2_cache_ctl %z unit_flag %z {test.id = "copy", velkir.copy_split_infer_actual} : !ub, !l0c
  %w = "test.load"() {test.id = "late"} : () -> i64
  return
})";

TEST_F(LayoutInferenceTest, StaticReachingShapeBecomesThePartitionPlan) {
  parse(std::string(kSplitTypes) + kSplitCopy);
  auto copy = cast<MemCopyOp>(op("copy"));
  DominanceInfo dominance(func);
  ActualShape reaching = staticLeaves({10, 16});
  ASSERT_TRUE(succeeded(
      inferCopySplitActual(dominance, reaching, /*hasWrite=*/true, copy)));
  EXPECT_FALSE(copy->hasAttr(attr::kCopySplitInferActual));
  auto tiler = copy.getPartition().getDefiningOp<MakePartitionTilerOp>();
  ASSERT_TRUE(tiler);
  EXPECT_EQ(tiler.getType(), func.getArgument(2).getType());
  auto shape = tiler.getActualShape().getDefiningOp<MakeShapeOp>();
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->getNumOperands(), 0u);
  std::string text;
  llvm::raw_string_ostream os(text);
  os << shape.getType();
  EXPECT_EQ(os.str(), "!velkir.shape<(10, 16)>");
  EXPECT_EQ(tiler->getNextNode(), copy.getOperation());
}

TEST_F(LayoutInferenceTest, WithoutWriteOrPartitionOnlyTheMarkerGoes) {
  parse(std::string(kSplitTypes) + kSplitCopy);
  auto copy = cast<MemCopyOp>(op("copy"));
  DominanceInfo dominance(func);
  ActualShape reaching = staticLeaves({10, 16});
  ASSERT_TRUE(succeeded(
      inferCopySplitActual(dominance, reaching, /*hasWrite=*/false, copy)));
  EXPECT_FALSE(copy->hasAttr(attr::kCopySplitInferActual));
  EXPECT_EQ(copy.getPartition(), func.getArgument(2));
  EXPECT_EQ(count("velkir.make_shape"), 0u);
}

TEST_F(LayoutInferenceTest, ReportsWhatThePlanCannotUse) {
  // The first leaf: static 10, the value of the operation with the test
  // identifier, or dynamic without a value (empty identifier).
  struct Case {
    const char *name;
    unsigned rank;
    const char *firstLeaf;
    const char *error;
  };
  const Case cases[] = {
      {"rank", 3, "static",
       "'velkir.mem_copy' op copy split could not infer the split actual "
       "shape: the reaching shape rank does not match the partition plan"},
      // A leaf read from memory after the copy cannot be copied in front of
      // it.
      {"memory read", 2, "late",
       "'velkir.mem_copy' op copy split could not infer the split actual "
       "shape near this copy; pass the actual explicitly via a "
       "reinterpret(..., shape=...) operand"},
      {"no value", 2, "",
       "'velkir.mem_copy' op copy split could not infer the split actual "
       "shape: a dynamic reaching leaf carries no SSA value"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    parse(std::string(kSplitTypes) + kSplitCopy);
    auto copy = cast<MemCopyOp>(op("copy"));
    DominanceInfo dominance(func);
    ActualShape reaching = staticLeaves({10, 16, 1});
    reaching.resize(c.rank);
    if (StringRef(c.firstLeaf) != "static")
      reaching[0] = {-1, *c.firstLeaf ? op(c.firstLeaf)->getResult(0)
                                      : Value()};
    LogicalResult result = success();
    std::vector<std::string> errors = collectErrors(ctx, [&] {
      result = inferCopySplitActual(dominance, reaching, true, copy);
    });
    EXPECT_TRUE(failed(result));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.error);
    EXPECT_EQ(copy.getPartition(), func.getArgument(2));
  }
}

TEST_F(LayoutInferenceTest, L0CExtentsAreCopiedBeforeTheReader) {
  parse(std::string(kSplitTypes) + R"(
func.func @f(%c: !l0c, %i: i64) {
  "test.reader"() {test.id = "reader"} : () -> ()
  %j = arith.addi %i, %i : i64
  %coord = velkir.make_coord(%i, %j) : <(-1, -1)>
  %tile = velkir.make_tile() : <(8, 16)>
  %t = velkir.tile_slice %c, %tile, %coord : !l0c, <(8, 16)>, <(-1, -1)>
  %l = velkir.extract_layout %t : !velkir.tensor<<l0c, f32>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
  %s = velkir.extract_shape %l : <<(8, 16)>, <(16, 1)>> -> <(8, 16)>
  %d = velkir.extract_dim %s[0] {test.id = "dim"} : !velkir.shape<(8, 16)>
  return
})");
  Operation *reader = op("reader");
  DominanceInfo dominance(func);
  ActualShape shape = {{-1, op("dim")->getResult(0)}, {16, Value()}};
  ASSERT_TRUE(copyL0CExtentsBefore(dominance, func.getArgument(0), reader,
                                   shape));
  // The extent now comes from a copy in front of the reader, made with the
  // slice it reads; the coordinate the extent does not depend on (and that
  // is not available there) becomes zero.
  Operation *dim = shape[0].value.getDefiningOp();
  ASSERT_TRUE(isa_and_nonnull<ExtractDimOp>(dim));
  EXPECT_NE(dim, op("dim"));
  EXPECT_EQ(dim->getNextNode(), reader);
  EXPECT_EQ(count("velkir.tile_slice"), 2u);
  EXPECT_EQ(count("velkir.extract_dim"), 2u);
  MakeCoordOp coord;
  for (Operation *before = reader->getPrevNode(); before && !coord;
       before = before->getPrevNode())
    coord = dyn_cast<MakeCoordOp>(before);
  ASSERT_TRUE(coord);
  EXPECT_EQ(coord->getOperand(0), func.getArgument(1));
  auto zero = coord->getOperand(1).getDefiningOp<arith::ConstantOp>();
  ASSERT_TRUE(zero);
  EXPECT_EQ(cast<IntegerAttr>(zero.getValue()).getInt(), 0);

  // Outside L0C nothing is copied.
  parse(std::string(kSplitTypes) + R"(
func.func @g(%u: !ub) {
  "test.reader"() {test.id = "reader"} : () -> ()
  %v = "test.value"() {test.id = "v"} : () -> i64
  return
})");
  DominanceInfo again(func);
  ActualShape ub = {{-1, op("v")->getResult(0)}, {16, Value()}};
  EXPECT_FALSE(copyL0CExtentsBefore(again, func.getArgument(0), op("reader"),
                                    ub));
  EXPECT_EQ(ub[0].value, op("v")->getResult(0));
}

} // namespace

namespace {

constexpr const char *kRuleTypes = R"(
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!u10 = !velkir.tensor<<ub, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
)";

/// One writer into `%t`, a `velkir.tensor_select` of two tiles of type
/// `tile`; `%g` (GM), `%v` (UB) and `%k` (L1) are sources.
std::string ruleKernel(StringRef tile, StringRef writer) {
  auto [operands, types] = writer.rsplit(" : ");
  return std::string(kRuleTypes) +
         "func.func @f(%g: !g10, %v: !u10, %k: !l1, %x: " + tile.str() +
         ", %y: " + tile.str() + R"(, %s: i64) {
  %z = arith.constant 0 : i32
  %t = velkir.tensor_select %s, %x, %y : )" +
         tile.str() + "\n  " + operands.str() + R"( {test.id = "writer"} : )" +
         types.str() + R"(
  return
})";
}

} // namespace

/// The rule table over the parsed kernel: whether it succeeded, the errors
/// and notes it reported, and the shape it recorded for the writer.
struct RuleTableRun {
  bool ok = false;
  std::vector<std::string> diagnostics;
  SmallVector<int64_t> extents;
};

static RuleTableRun runRuleTable(MLIRContext &ctx, const std::string &text) {
  RuleTableRun run;
  ParserConfig config(&ctx, /*verifyAfterParse=*/false);
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(text, config);
  if (!module)
    return run;
  auto function = cast<func::FuncOp>(module->getBody()->front());
  LayoutInferenceState state;
  function->walk([&](Operation *o) { collectTypedRoot(state, o, function); });
  MatmulMAxisScanner scanner;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diagnostic) {
    run.diagnostics.push_back(diagnostic.str());
    for (Diagnostic &note : diagnostic.getNotes())
      if (!StringRef(note.str()).starts_with("see current operation"))
        run.diagnostics.push_back("note: " + note.str());
    return success();
  });
  run.ok = succeeded(applyAccessShapeRules(state, scanner, function)) &&
           !state.failed;
  Operation *writer = findOpByTestId(*module, "writer");
  auto shape = state.writerAccessShapes.find(writer);
  if (shape != state.writerAccessShapes.end())
    for (const ShapeLeaf &leaf : shape->second)
      run.extents.push_back(leaf.extent);
  return run;
}

TEST_F(LayoutInferenceTest, DirectionCopiesIntoAChoiceTakeTheirMemCopyRules) {
  // Each direction-specific copy writes what the `velkir.mem_copy` it
  // decomposes from writes, through the same rules: a copy out of GM or UB
  // the extents of its source, a copy out of L1 the extents it reads.
  struct Row {
    const char *tile;
    const char *direct;
    const char *twin;
    SmallVector<int64_t> extents;
  } rows[] = {
      {"!ub",
       "velkir.dma_gm2ub %t, %g l2_cache_ctl %z : !ub, !g10",
       "velkir.mem_copy %t, %g l2_cache_ctl %z unit_flag %z : !ub, !g10",
       {10, 16}},
      {"!ub",
       "velkir.ub_copy %t, %v : !ub, !u10",
       "velkir.mem_copy %t, %v l2_cache_ctl %z unit_flag %z : !ub, !u10",
       {10, 16}},
      {"!l1",
       "velkir.dma_gm2l1 %t, %g l2_cache_ctl %z : !l1, !g10",
       "velkir.mem_copy %t, %g l2_cache_ctl %z unit_flag %z : !l1, !g10",
       {10, 16}},
      {"!l1",
       "velkir.dma_ub2l1 %t, %v : !l1, !u10",
       "velkir.mem_copy %t, %v l2_cache_ctl %z unit_flag %z : !l1, !u10",
       {10, 16}},
      {"!l0a",
       "velkir.cube_load_a %t, %k : !l0a, !l1",
       "velkir.mem_copy %t, %k l2_cache_ctl %z unit_flag %z : !l0a, !l1",
       {16, 16}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.direct);
    RuleTableRun direct = runRuleTable(ctx, ruleKernel(row.tile, row.direct));
    RuleTableRun twin = runRuleTable(ctx, ruleKernel(row.tile, row.twin));
    EXPECT_TRUE(direct.ok);
    EXPECT_TRUE(direct.diagnostics.empty());
    EXPECT_TRUE(twin.ok);
    EXPECT_EQ(direct.extents, row.extents);
    EXPECT_EQ(direct.extents, twin.extents);
  }
}

TEST_F(LayoutInferenceTest, WriterWithoutARuleNamesTheChoiceAndTheWayOut) {
  RuleTableRun run = runRuleTable(
      ctx, ruleKernel("!ub", "velkir.multi_dst_copy[%t], %g l2_cache_ctl %z "
                             ": !ub, !g10"));
  EXPECT_FALSE(run.ok);
  ASSERT_EQ(run.diagnostics.size(), 2u);
  EXPECT_EQ(run.diagnostics[0],
            "'velkir.multi_dst_copy' has no access-shape rule for a write "
            "into a tile chosen at run time by 'velkir.tensor_select'; write "
            "the copy as 'velkir.mem_copy', or write through a "
            "'velkir.local_slice' or 'velkir.tile_slice' view of the choice");
  EXPECT_EQ(run.diagnostics[1], "note: the tile is chosen here");
  EXPECT_TRUE(run.extents.empty());
}

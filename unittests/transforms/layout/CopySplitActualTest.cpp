//===- CopySplitActualTest.cpp - copy split plans, L0C extent copies ------===//
//
// The copy split plan a marked copy gets from the shape reaching it, its
// errors, and the copies of L0C extent computations in front of a reader.
// Fixtures are parsed without verification: they only need the operations
// the routines look at.
//
//===----------------------------------------------------------------------===//

#include "transforms/layout/CopySplitActual.h"

#include "transforms/layout/ActualShapes.h"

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

// Type aliases that parse() puts in front of each body, since an alias has to be defined before
// the function that uses it. The tiler `!pt` splits a 16x16 shape on axis 0, so a reaching shape
// needs two leaves to fit it.
constexpr const char *kTypes = R"(
!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!pt = !velkir.partition_tiler<[16, 16], axis = 0, parts = 2, alignment = 16>
)";

// Holds one parsed module at a time; op() searches that module and count() its first function. The
// members are public because the shape lambdas in ReportsWhatThePlanCannotUse reach op() through a
// plain reference to this class, which protected access would not allow.
class CopySplitActualTest : public ::testing::Test {
public:
  CopySplitActualTest() {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect>();
    // The `test.*` operations in the fixtures belong to no loaded dialect and would not parse
    // without this.
    ctx.allowUnregisteredDialects();
  }

  // Replaces the previous module, so operations, values and dominance information taken from an
  // earlier parse must not be used afterwards. The function under test has to be the first
  // operation in the body.
  void parse(const std::string &body) {
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    module = parseSourceString<ModuleOp>(std::string(kTypes) + body, config);
    ASSERT_TRUE(module);
    func = cast<func::FuncOp>(module->getBody()->front());
  }

  Operation *op(StringRef id) { return findOpByTestId(*module, id); }

  unsigned count(StringRef name) {
    unsigned n = 0;
    func.walk([&](Operation *o) { n += o->getName().getStringRef() == name; });
    return n;
  }

  // Declared before the module so that it is destroyed after it: the module's types and attributes
  // live in the context.
  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
  func::FuncOp func;
};

// The partition is argument 2, which the tests compare against to see whether the copy was
// rewritten. The load marked "late" follows the copy, so its result does not dominate it.
constexpr const char *kSplitCopy = R"(
func.func @f(%u: !ub, %c: !l0c, %part: !pt, %z: i32) {
  %v = "test.load"() : () -> i64
  velkir.mem_copy %u, %c partition(%part : !pt) l2_cache_ctl %z unit_flag %z {test.id = "copy", velkir.copy_split_infer_actual} : !ub, !l0c
  %w = "test.load"() {test.id = "late"} : () -> i64
  return
})";

TEST_F(CopySplitActualTest, StaticReachingShapeBecomesThePartitionPlan) {
  parse(kSplitCopy);
  auto copy = cast<MemCopyOp>(op("copy"));
  DominanceInfo dominance(func);
  ActualShape reaching = staticLeaves({10, 16});
  ASSERT_TRUE(succeeded(
      inferCopySplitActual(dominance, reaching, /*hasWrite=*/true, copy)));
  EXPECT_FALSE(copy->hasAttr(attr::kCopySplitInferActual));
  auto tiler = copy.getPartition().getDefiningOp<MakePartitionTilerOp>();
  ASSERT_TRUE(tiler);
  // The new tiler keeps the type of the operand it replaces; only the actual shape attached to it
  // differs.
  EXPECT_EQ(tiler.getType(), func.getArgument(2).getType());
  auto shape = tiler.getActualShape().getDefiningOp<MakeShapeOp>();
  ASSERT_TRUE(shape);
  // Both extents are static and are carried by the result type, here (10, 16), so the shape
  // operation takes no operands.
  EXPECT_EQ(shape->getNumOperands(), 0u);
  std::string text;
  llvm::raw_string_ostream os(text);
  os << shape.getType();
  EXPECT_EQ(os.str(), "!velkir.shape<(10, 16)>");
  // The tiler has to come before the copy that uses it, and it is expected directly in front.
  EXPECT_EQ(tiler->getNextNode(), copy.getOperation());
}

// The reaching shape is the same usable {10, 16} as in the test above, so hasWrite alone decides
// that no plan is built. The call still succeeds and removes the marker.
TEST_F(CopySplitActualTest, WithoutWriteOrPartitionOnlyTheMarkerGoes) {
  parse(kSplitCopy);
  auto copy = cast<MemCopyOp>(op("copy"));
  DominanceInfo dominance(func);
  ActualShape reaching = staticLeaves({10, 16});
  ASSERT_TRUE(succeeded(
      inferCopySplitActual(dominance, reaching, /*hasWrite=*/false, copy)));
  EXPECT_FALSE(copy->hasAttr(attr::kCopySplitInferActual));
  EXPECT_EQ(copy.getPartition(), func.getArgument(2));
  EXPECT_EQ(count("velkir.make_shape"), 0u);
}

TEST_F(CopySplitActualTest, ReportsWhatThePlanCannotUse) {
  struct Case {
    const char *name;
    // A function rather than a ready shape, because a leaf may refer to a value that exists only
    // once parse() has built the module for its row.
    ActualShape (*shape)(CopySplitActualTest &);
    const char *error;
  };
  const Case cases[] = {
      {"rank",
       [](CopySplitActualTest &) { return staticLeaves({10, 16, 1}); },
       "'velkir.mem_copy' op copy split could not infer the split actual "
       "shape: the reaching shape rank does not match the partition plan"},
      // A leaf read from memory after the copy cannot be copied in front of
      // it.
      {"memory read",
       [](CopySplitActualTest &t) {
         // An extent of -1 marks a dynamic leaf, whose size comes from the value beside it; a
         // static leaf such as 16 leaves that value null.
         return ActualShape{{-1, t.op("late")->getResult(0)}, {16, Value()}};
       },
       "'velkir.mem_copy' op copy split could not infer the split actual "
       "shape near this copy; pass the actual explicitly via a "
       "reinterpret(..., shape=...) operand"},
      {"no value",
       [](CopySplitActualTest &) {
         return ActualShape{{-1, Value()}, {16, Value()}};
       },
       "'velkir.mem_copy' op copy split could not infer the split actual "
       "shape: a dynamic reaching leaf carries no SSA value"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    parse(kSplitCopy);
    auto copy = cast<MemCopyOp>(op("copy"));
    DominanceInfo dominance(func);
    ActualShape reaching = c.shape(*this);
    // Starts as success so that the failure expected below can only come from the call itself.
    LogicalResult result = success();
    std::vector<std::string> errors = collectErrors(ctx, [&] {
      result = inferCopySplitActual(dominance, reaching, true, copy);
    });
    EXPECT_TRUE(failed(result));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.error);
    // A refused plan leaves the copy with its original partition operand.
    EXPECT_EQ(copy.getPartition(), func.getArgument(2));
  }
}

TEST_F(CopySplitActualTest, L0CExtentsAreCopiedBeforeTheReader) {
  parse(R"(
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
  // The shape is updated in place: on success its dynamic leaf refers to the copied extent instead
  // of the original one, which is defined after the reader.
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
  // Searches backwards from the reader for the nearest coordinate. The original one stands after
  // the reader, so whatever is found here is the copy.
  for (Operation *before = reader->getPrevNode(); before && !coord;
       before = before->getPrevNode())
    coord = dyn_cast<MakeCoordOp>(before);
  ASSERT_TRUE(coord);
  // `%i` is a function argument and available at the reader, so it is kept. `%j` is computed after
  // the reader and only affects axis 1, while the extent read is that of axis 0.
  EXPECT_EQ(coord->getOperand(0), func.getArgument(1));
  auto zero = coord->getOperand(1).getDefiningOp<arith::ConstantOp>();
  ASSERT_TRUE(zero);
  EXPECT_EQ(cast<IntegerAttr>(zero.getValue()).getInt(), 0);

  // Outside L0C nothing is copied.
  parse(std::string(R"(
func.func @g(%u: !ub) {
  "test.reader"() {test.id = "reader"} : () -> ()
  %v = "test.value"() {test.id = "v"} : () -> i64
  return
})"));
  // The second parse replaced the function, so the dominance information has to be built again for
  // the new one.
  DominanceInfo again(func);
  ActualShape ub = {{-1, op("v")->getResult(0)}, {16, Value()}};
  EXPECT_FALSE(copyL0CExtentsBefore(again, func.getArgument(0), op("reader"),
                                    ub));
  // When the call returns false, the leaf still holds the value it came with.
  EXPECT_EQ(ub[0].value, op("v")->getResult(0));
}

} // namespace

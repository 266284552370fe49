//===- LoweringCoreTest.cpp - the lowering's shared state and helpers -----===//
//
// Physical formats, cube operand formats and the L0C matrix geometry, the
// tensor geometry and positivity queries, the MX producer pairing, and the
// lowering convention under MLIR's greedy driver. Fixtures are small
// functions parsed without verification; values are found by the `test.id`
// attribute of their defining operation or as entry arguments.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/Cleanups.h"
#include "conversion/velkir_to_orv/cube/CubeOperandFormats.h"
#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/cube/MxProducerPairing.h"
#include "conversion/velkir_to_orv/SyncPreservationListener.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Rewrite/FrozenRewritePatternSet.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Checks the helpers that lowering patterns share through KernelLoweringState: physical formats,
// typed addresses, positivity facts, producer pairs and the record of reported errors. Most tests
// parse a small function, find values by argument position or by `test.id`, run one helper on a
// fresh state, and then inspect the state or the rewritten IR. The later tests put a rewriter or
// the greedy driver on top, with a listener that keeps the state's tables in step as operations
// are replaced or erased. Several cases are long shared chains that finish in reasonable time only
// if the helper visits each value once.
constexpr uint32_t kNd = 0, kNz = 2, kZn = 4;

// Holds the context and the module under test. Each test makes its own KernelLoweringState, so
// nothing recorded by one query leaks into another.
class LoweringCoreTest : public ::testing::Test {
protected:
  LoweringCoreTest() {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect,
                    memref::MemRefDialect, orvscalar::OrvScalarDialect,
                    scf::SCFDialect, orvvec::OrvVecDialect>();
    ctx.allowUnregisteredDialects();
  }

  /// Parses `body` (type aliases first, then functions) without verifying.
  func::FuncOp parse(const std::string &text) {
    // Some fixtures break verifier rules on purpose, such as a use before its definition or a
    // window past its allocation, so verification must stay off.
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    module = parseSourceString<ModuleOp>(text, config);
    // A fatal assertion cannot be used in a function that returns a value, so a parse failure is
    // recorded here and a null function is returned for the caller to assert on.
    EXPECT_TRUE(module) << text;
    if (!module)
      return func::FuncOp();
    return *module->getOps<func::FuncOp>().begin();
  }

  /// The first result of the operation with `test.id = <id>`.
  Value byId(StringRef id) {
    Value found;
    module->walk([&](Operation *op) {
      auto attr = op->getAttrOfType<StringAttr>("test.id");
      if (attr && attr.getValue() == id && op->getNumResults())
        found = op->getResult(0);
    });
    EXPECT_TRUE(found) << id.str();
    return found;
  }
  // Unlike byId, this also finds operations that produce nothing, such as copies, loads and test
  // users.
  Operation *opById(StringRef id) {
    Operation *found = nullptr;
    module->walk([&](Operation *op) {
      auto attr = op->getAttrOfType<StringAttr>("test.id");
      if (attr && attr.getValue() == id)
        found = op;
    });
    EXPECT_TRUE(found) << id.str();
    return found;
  }

  MLIRContext ctx;
  // Each parse replaces the module and frees the previous one, so values taken before a second
  // parse must not be used after it.
  OwningOpRef<ModuleOp> module;
};

// Aliases shared by the format tests. Those with a four-dimensional physical layout are fractal,
// made of 16 x 16 blocks, and the identity ones repeat their logical layout. !l1s is the type of a
// 16 x 16 slice that keeps the row stride of 32 from its source.
const char *kTypes = R"(
!ubnz = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l0adn = !velkir.tensor<<l0a, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!l0aid = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1nz = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1t = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1s = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(32, 1)>>, <<(16, 16)>, <(32, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(30, 40)>, <(40, 1)>>, <<(3, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l0c2 = !velkir.tensor<<l0c, f32>, <<(30, 40)>, <(40, 1)>>, <<(30, 40)>, <(40, 1)>>, identity>
!l0c1 = !velkir.tensor<<l0c, f32>, <<(20)>, <(1)>>, <<(20)>, <(1)>>, identity>
)";

//===----------------------------------------------------------------------===//
// Physical formats
//===----------------------------------------------------------------------===//

TEST_F(LoweringCoreTest, PhysicalFormatTable) {
  func::FuncOp f = parse(std::string(kTypes) + R"(
func.func @k(%u: !ubnz, %a: !l0adn, %n: i32, %t: !velkir.tile<(16, 16)>, %c: !velkir.coord<(0, 0)>) {
  %v = velkir.tile_slice %a, %t, %c {test.id = "view"} : !l0adn, <(16, 16)>, <(0, 0)>
  return
})");
  ASSERT_TRUE(f);
  KernelLoweringState state;
  // An i32 is no Tensor and has no layout, so it reads as nd.
  EXPECT_EQ(getPhysicalFormat(state, f.getArgument(2)), kNd);
  EXPECT_EQ(getPhysicalFormat(state, f.getArgument(0)), kNz);
  EXPECT_EQ(getPhysicalFormat(state, f.getArgument(1)), kZn);
  // An identity-mapped view in L0A reads its root's format.
  Value view = byId("view");
  // The slice's text gives no result type, so this confirms that the inferred one is a Tensor
  // before its format is read.
  ASSERT_TRUE(isa<velkir::TensorType>(view.getType()));
  EXPECT_EQ(getPhysicalFormat(state, view), kZn);
  // Kinds outside the enumeration read as nd.
  EXPECT_EQ(getLayoutImpliedPhysicalFormat(1), kNz);
  EXPECT_EQ(getLayoutImpliedPhysicalFormat(2), kZn);
  EXPECT_EQ(getLayoutImpliedPhysicalFormat(5), kNd);
  EXPECT_EQ(getLayoutImpliedPhysicalFormat(0xffffffffu), kNd);
  // Pairs of code and expected transpose: nz and zn swap, and every other code listed maps to
  // itself.
  const uint32_t transposed[][2] = {{2, 4}, {4, 2}, {0, 0}, {3, 3}, {1, 1}};
  for (auto [code, expected] : transposed)
    EXPECT_EQ(transposePhysicalFormat(code), expected) << code;
}

TEST_F(LoweringCoreTest, AssignedFormatsFollowAliases) {
  func::FuncOp f = parse(std::string(kTypes) + R"(
func.func @k(%l: !l1, %t: !velkir.tile<(16, 16)>, %c: !velkir.coord<(0, 0)>, %s: i64) {
  %v = velkir.tile_slice %l, %t, %c {test.id = "slice"} : !l1, <(16, 16)>, <(0, 0)>
  %w = velkir.tile_slice %v, %t, %c {test.id = "inner"} : !l1s, <(16, 16)>, <(0, 0)>
  %cast = velkir.storage_cast %l {dtype = f16, test.id = "cast"} : !l1 -> !l1
  %sel = velkir.tensor_select %s, %v, %w {test.id = "sel"} : !l1s
  return
})");
  ASSERT_TRUE(f);
  KernelLoweringState state;
  // A format given to a slice lands on the slice, its source and the root.
  assignPhysicalFormat(state, byId("inner"), kNz);
  EXPECT_EQ(state.physicalFormats.lookup(byId("slice")), kNz);
  EXPECT_EQ(state.physicalFormats.lookup(f.getArgument(0)), kNz);
  // A storage cast is a barrier.
  KernelLoweringState casted;
  assignPhysicalFormat(casted, byId("cast"), kZn);
  // A size of 1 shows that the source of the cast was not touched; only the cast itself carries
  // the new format.
  EXPECT_EQ(casted.physicalFormats.size(), 1u);
  EXPECT_TRUE(casted.physicalFormats.count(byId("cast")));
  // Candidates recorded nz and zn share no format: the select falls back to
  // its own layout map kind.
  KernelLoweringState mixed;
  // The formats are written straight into the map, because assigning through the helper would
  // spread each one along the shared alias chain.
  mixed.physicalFormats[byId("slice")] = kNz;
  mixed.physicalFormats[byId("inner")] = kZn;
  llvm::SmallPtrSet<Value, 8> path;
  EXPECT_FALSE(findPhysicalFormat(mixed, byId("sel"), path).has_value());
  // The map kind of !l1s is identity, which stands for nd.
  EXPECT_EQ(getAliasedPhysicalFormat(mixed, byId("sel")), kNd);
}

TEST_F(LoweringCoreTest, CubeOperandFormatsAndL0CGeometry) {
  func::FuncOp f = parse(std::string(kTypes) + R"(
func.func @k(%a: !l0aid, %b: !l0aid, %l: !l1nz, %c: !l0c, %c2: !l0c2, %c1: !l0c1) {
  "velkir.cube_load_a"(%a, %l) <{operandSegmentSizes = array<i32: 1, 1, 0, 0>}> : (!l0aid, !l1nz) -> ()
  "velkir.cube_load_a"(%b, %l) <{operandSegmentSizes = array<i32: 1, 1, 0, 0>, transpose = true}> : (!l0aid, !l1nz) -> ()
  return
})");
  ASSERT_TRUE(f);
  KernelLoweringState state;
  // Both L0A arguments are identity-mapped, so their own type says nothing about nz or zn. The
  // format has to come from the loads that write them: the plain load gives nz, the transposed one
  // zn.
  inferCubeOperandFormatsInFunction(f, state);
  EXPECT_EQ(getPhysicalFormat(state, f.getArgument(0)), kNz);
  EXPECT_EQ(getPhysicalFormat(state, f.getArgument(1)), kZn);

  // Padding goes up to whole blocks of 16. For the 30 x 40 matrix, nz pads 30 to 32, while zn
  // gives 48, which is 40 rounded up. A rank-1 Tensor of 20 counts as 20 rows by 1 column and pads
  // to 32.
  struct Case {
    unsigned arg;
    uint32_t code;
    int64_t rows, cols, padded;
  } cases[] = {{3, kNz, 30, 40, 32},
               {3, kZn, 30, 40, 48},
               {4, kNz, 30, 40, 32},
               {5, kNz, 20, 1, 32}};
  for (const Case &c : cases) {
    L0CMatrixGeometry g = getL0CMatrixGeometry(f.getArgument(c.arg), c.code);
    EXPECT_EQ(g.rows, c.rows) << c.arg << " " << c.code;
    EXPECT_EQ(g.cols, c.cols) << c.arg << " " << c.code;
    EXPECT_EQ(g.paddedRows, c.padded) << c.arg << " " << c.code;
  }
}

TEST_F(LoweringCoreTest, TypedWindowPastItsAllocation) {
  // A candidate 8 bytes into an allocation of 4 (the verifiers refuse such
  // IR; the lowering must still refuse it rather than address past it).
  func::FuncOp f = parse(R"(
!h16 = !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!h4 = !velkir.tensor<<ub, f16>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
!b8 = !velkir.tensor<<ub, i8>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
func.func @k(%l: !velkir.layout<<(16)>, <(1)>>, %t: !velkir.tile<(4)>) {
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <ub, f16>
  %m = velkir.make_memref %p, %l {storage_size_bytes = 4} : <ub, f16>, <<(16)>, <(1)>> -> <<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  %k = velkir.make_coord() : !velkir.coord<(1)>
  %s = velkir.tile_slice %m, %t, %k : !h16, <(4)>, <(1)>
  %c = "velkir.storage_cast"(%s) <{dtype = i8, offset_bytes = 0 : i64}> {test.id = "cast"} : (!h4) -> !b8
  return
})");
  ASSERT_TRUE(f);
  std::string message;
  // The message is kept and marked as handled, so the expected error does not reach the test
  // output.
  ScopedDiagnosticHandler capture(&ctx, [&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  KernelLoweringState state;
  OpBuilder builder(&ctx);
  builder.setInsertionPointToStart(&f.getBody().front());
  Value cast = byId("cast");
  // The slice is at coordinate 1 with a tile of 4 elements, so its origin is element 4. With f16
  // that is 4 x 2 = 8 bytes, past the 4 bytes of storage.
  EXPECT_FALSE(materializeTypedAddress(cast, f.getLoc(), builder, state));
  EXPECT_EQ(message, "'velkir.storage_cast' op typed window origin exceeds "
                     "its allocation capacity");
  // A refusal leaves three traces: the kernel is marked failed, the operation is recorded as
  // reported, and the cache gets no entry, so no later lookup can return an address for the cast.
  EXPECT_TRUE(state.failed);
  EXPECT_TRUE(state.reportedOps.contains(cast.getDefiningOp()));
  EXPECT_FALSE(state.typedAddressCache.contains(cast));
}

//===----------------------------------------------------------------------===//
// Tensor geometry, positivity and index arithmetic
//===----------------------------------------------------------------------===//

TEST_F(LoweringCoreTest, LayoutPredicates) {
  // Packed means that each stride equals the product of the extents inside it. (4, 8) needs
  // strides (8, 1), so 16 leaves gaps. The stride of an extent of 1 is never stepped over, so 99
  // does no harm. A dynamic outer extent affects no stride, but a dynamic inner one leaves the
  // outer stride unknown.
  struct Case {
    const char *layout;
    bool packed;
  } cases[] = {{"<<(4, 8)>, <(8, 1)>>", true},
               {"<<(4, 8)>, <(16, 1)>>", false},
               {"<<(1, 8)>, <(99, 1)>>", true},
               {"<<(-1, 8)>, <(8, 1)>>", true},
               {"<<(2, -1)>, <(-1, 1)>>", false}};
  for (const Case &c : cases) {
    // The same text serves as the logical and the physical layout, as an identity map requires.
    func::FuncOp f =
        parse(std::string("func.func @k(%t: !velkir.tensor<<gm, f16>, ") +
              c.layout + ", " + c.layout + ", identity>) { return }");
    ASSERT_TRUE(f) << c.layout;
    EXPECT_EQ(hasPackedLogicalLayout(f.getArgument(0)), c.packed) << c.layout;
  }
  func::FuncOp f =
      parse("func.func @k(%t: !velkir.tensor<<gm, f16>, <<(128)>, <(1)>>, "
            "<<(128)>, <(1)>>, identity>) { return }");
  // A rank-1 Tensor is treated as 128 rows of one element, so the missing second extent reads as
  // 1.
  TensorGeometry geometry(f.getArgument(0));
  EXPECT_EQ(geometry.extent0, 128);
  EXPECT_EQ(geometry.extent1, 1);
  EXPECT_EQ(geometry.leadingStride, 1);
  EXPECT_EQ(geometry.elementCount, 128);
  EXPECT_FALSE(requiresStaticShape(static_cast<uint32_t>(MemLoc::ub)));
  EXPECT_TRUE(requiresStaticShape(static_cast<uint32_t>(MemLoc::l0c)));
  EXPECT_FALSE(requiresStaticShape(static_cast<uint32_t>(MemLoc::ssbuf)));
  EXPECT_TRUE(requiresStaticShape(static_cast<uint32_t>(MemLoc::fbuf)));
  EXPECT_FALSE(requiresStaticShape(12));
}

TEST_F(LoweringCoreTest, Positivity) {
  func::FuncOp f = parse(R"(
func.func @k(%y: index, %x16: index, %s: index, %cond: i1) {
  %c0 = arith.constant {test.id = "zero"} 0 : index
  %c1 = arith.constant 1 : index
  %c5 = arith.constant 5 : index
  %c7 = arith.constant {test.id = "seven"} 7 : index
  %c15 = arith.constant 15 : index
  %c16 = arith.constant 16 : index
  %yp = velkir.assume_positive %y : index
  %a = arith.addi %c0, %c1 {test.id = "add"} : index
  %m = arith.muli %c0, %c5 {test.id = "mul"} : index
  %sum = arith.addi %yp, %c15 : index
  %d = arith.divui %sum, %c16 {test.id = "roundup"} : index
  %xp = velkir.assume_positive %x16 : index
  %x = arith.muli %xp, %c16 : index
  %e = arith.divui %x, %c16 {test.id = "multiple"} : index
  %g = arith.divui %c7, %c16 {test.id = "small"} : index
  %loop = arith.select %cond, %s, %s {test.id = "cycle"} : index
  return
})");
  ASSERT_TRUE(f);
  KernelLoweringState state;
  // The prover does not see the assume operations by itself here; their operands are entered as
  // known positive before the first query.
  f.walk([&](AssumePositiveOp assume) {
    state.assumedPositive.insert(assume->getOperand(0));
  });
  PositivityProver prover(state);
  // The verdict is 1 for the constant 0 and again below for 7 / 16, which truncates to 0.
  EXPECT_EQ(prover.proveCached(byId("zero")), 1);
  EXPECT_TRUE(isProvablyPositive(byId("add"), state));
  // 0 x 5 is zero, so one positive factor is not enough for a product.
  EXPECT_FALSE(isProvablyPositive(byId("mul"), state));
  // With y at least 1, y + 15 is at least 16, so the quotient is at least 1. Without the
  // assumption on y, the sum could be 15 and the quotient 0.
  EXPECT_TRUE(isProvablyPositive(byId("roundup"), state));
  // Dividing a positive multiple of 16 by 16 cannot truncate to zero.
  EXPECT_TRUE(isProvablyPositive(byId("multiple"), state));
  EXPECT_EQ(prover.proveCached(byId("small")), 1);
  // Both arms are the same unknown argument, so nothing can be proved about the selection.
  EXPECT_FALSE(isProvablyPositive(byId("cycle"), state));

  OpBuilder builder(&ctx);
  builder.setInsertionPoint(f.getBody().front().getTerminator());
  Value y = f.getArgument(0);
  // Rounding to a multiple of 1 hands back the value itself and builds nothing.
  EXPECT_EQ(createRoundUp(y, 1, f.getLoc(), builder), y);
  size_t before = f.getBody().front().getOperations().size();
  Value rounded = createRoundUp(y, 32, f.getLoc(), builder);
  EXPECT_TRUE(rounded.getDefiningOp<arith::MulIOp>());
  // The exact growth is pinned so that extra operations are noticed; the last step is the
  // multiplication back up to a multiple of 32.
  EXPECT_EQ(f.getBody().front().getOperations().size(), before + 5);
}

TEST_F(LoweringCoreTest, DivisibilityStaysLinearOnSharedChains) {
  // Forty selects, each using the previous one in both arms: without
  // memoization the query would take 2^40 steps.
  std::string text =
      "func.func @k(%c: i1) {\n  %v0 = arith.constant 64 : index\n";
  // Only the last select gets a `test.id`, because the query starts there and walks back to the
  // constant.
  for (int i = 1; i <= 40; ++i)
    text += "  %v" + std::to_string(i) + " = arith.select %c, %v" +
            std::to_string(i - 1) + ", %v" + std::to_string(i - 1) +
            (i == 40 ? " {test.id = \"last\"}" : "") + " : index\n";
  text += "  return\n}";
  ASSERT_TRUE(parse(text));
  llvm::SmallPtrSet<Value, 8> path;
  // A select is divisible only if both of its arms are, which comes down to the constant: 64 is a
  // multiple of 16 but not of 128.
  EXPECT_TRUE(isDivisibleBy(byId("last"), 16, path));
  EXPECT_FALSE(isDivisibleBy(byId("last"), 128, path));
}

//===----------------------------------------------------------------------===//
// MX producer pairing
//===----------------------------------------------------------------------===//

const char *kMxTypes = R"(
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
)";

// The bodies are plain text and refer to these argument names, so renaming one here means changing
// each fragment that uses it.
std::string mxKernel(const std::string &body) {
  return std::string(kMxTypes) +
         "func.func @k(%l1: !l1, %g: !gm, %a: !l0a, %b: !l0a, %s: !l1, "
         "%acc: !l0c, %z: i32, %n: index) {\n" +
         body + "  return\n}";
}

// Written in the generic form, so the operand groups must be spelled out: destination, source and
// one i32 are present, and the other four groups are empty.
const char *kCopy =
    "  \"velkir.dma_gm2l1\"(%l1, %g, %z) <{operandSegmentSizes = array<i32: "
    "1, 1, 1, 0, 0, 0, 0>}> {test.id = \"copy\"} : (!l1, !gm, i32) -> ()\n";
// The fourth operand group holds the MX scale %s. Together with `transpose` it decides whether the
// load can be paired with the copy.
const char *kTransposedLoad =
    "  \"velkir.cube_load_a\"(%a, %l1, %s) <{operandSegmentSizes = "
    "array<i32: 1, 1, 0, 1>, transpose = true}> {test.id = \"load\"} : "
    "(!l0a, !l1, !l1) -> ()\n";
// Reads the same root and scale as the transposed load, but without transposing and into %b, so
// that the two loads disagree.
const char *kPlainLoad =
    "  \"velkir.cube_load_a\"(%b, %l1, %s) <{operandSegmentSizes = "
    "array<i32: 1, 1, 0, 1>}> {test.id = \"plain\"} : (!l0a, !l1, !l1) -> "
    "()\n";

TEST_F(LoweringCoreTest, MxPairingInOneBlock) {
  func::FuncOp f = parse(mxKernel(std::string(kCopy) + kTransposedLoad));
  ASSERT_TRUE(f);
  KernelLoweringState state;
  pairMxProducers(f, state);
  // The size is checked first, because looking up an absent operation would also return 0, the
  // number expected for this pair.
  ASSERT_EQ(state.cubeLoadProducers.size(), 2u);
  EXPECT_EQ(state.cubeLoadProducers.lookup(opById("copy")), 0u);
  EXPECT_EQ(state.cubeLoadProducers.lookup(opById("load")), 0u);
}

TEST_F(LoweringCoreTest, MxPairingInAnAncestorBlock) {
  // The load sits in a loop body and the first copy precedes the loop in the enclosing block. The
  // second copy comes after the loop, so it cannot be the load's producer.
  func::FuncOp f = parse(
      mxKernel(std::string(kCopy) + "  scf.for %i = %n to %n step %n {\n" +
               kTransposedLoad + "  }\n" +
               "  \"velkir.dma_gm2l1\"(%l1, %g, %z) <{operandSegmentSizes = "
               "array<i32: 1, 1, 1, 0, 0, 0, 0>}> : (!l1, !gm, i32) -> ()\n"));
  ASSERT_TRUE(f);
  KernelLoweringState state;
  pairMxProducers(f, state);
  EXPECT_EQ(state.cubeLoadProducers.size(), 2u);
  // Two entries, one of them the first copy, leave the copy after the loop unpaired.
  EXPECT_TRUE(state.cubeLoadProducers.count(opById("copy")));
}

TEST_F(LoweringCoreTest, MxPairingRefusals) {
  // Each body breaks one condition: the copy must be the only writer of the L1 root, the loads
  // must agree on their orientation, and the load must have an MX scale.
  struct Case {
    const char *name;
    std::string body;
  } cases[] = {
      {"another L1 writer of the root",
       std::string(kCopy) + kTransposedLoad +
           "  \"velkir.cube_store_l1\"(%l1, %acc, %z) <{operandSegmentSizes "
           "= array<i32: 1, 1, 1, 0, 0>}> : (!l1, !l0c, i32) -> ()\n"},
      {"loads disagreeing on the orientation",
       std::string(kCopy) + kTransposedLoad + kPlainLoad},
      {"no MX scale",
       std::string(kCopy) +
           "  \"velkir.cube_load_a\"(%a, %l1) <{operandSegmentSizes = "
           "array<i32: 1, 1, 0, 0>, transpose = true}> : (!l0a, !l1) -> ()\n"},
  };
  for (const Case &c : cases) {
    func::FuncOp f = parse(mxKernel(c.body));
    ASSERT_TRUE(f) << c.name;
    KernelLoweringState state;
    pairMxProducers(f, state);
    // A refusal has to leave no entry at all; a copy recorded without its load would be half a
    // pair.
    EXPECT_TRUE(state.cubeLoadProducers.empty()) << c.name;
  }
}

//===----------------------------------------------------------------------===//
// The lowering convention under MLIR 19's greedy driver
//===----------------------------------------------------------------------===//

/// Builds an `arith.constant` before deciding that it cannot lower its
/// root, as a pattern that needs IR for a check does.
struct BuildThenFail : public RewritePattern {
  // Matches by operation name, so the root may belong to an unregistered dialect.
  BuildThenFail(MLIRContext *ctx, KernelLoweringState &state, bool rollBack)
      : RewritePattern("test.lower_me", 1, ctx), state(state),
        rollBack(rollBack) {}

  LogicalResult matchAndRewrite(Operation *op,
                                PatternRewriter &rewriter) const override {
    // The driver may offer the same root again. Declining before anything is built means a later
    // visit changes nothing, which lets the driver settle.
    if (rollBack && isLoweringReported(state, op))
      return failure();
    if (rollBack) {
      // The scope must be opened before the constant is built. Leaving it on the failing return
      // takes the constant away again.
      LoweringScratch scratch(rewriter);
      rewriter.create<arith::ConstantIndexOp>(op->getLoc(), 7);
      // Reporting through the state records the operation, and the early exit above relies on that
      // record.
      reportLoweringError(state, op, "cannot lower",
                          LoweringErrorStyle::OpError);
      return failure();
    }
    // This branch leaves the constant behind and records nothing, so each visit changes the IR and
    // emits the error again.
    rewriter.create<arith::ConstantIndexOp>(op->getLoc(), 7);
    op->emitOpError("cannot lower");
    return failure();
  }

  // Held by reference because matchAndRewrite is const but still has to record the failure.
  KernelLoweringState &state;
  bool rollBack;
};

std::string printOp(Operation *op) {
  std::string text;
  llvm::raw_string_ostream os(text);
  op->print(os);
  return text;
}

TEST_F(LoweringCoreTest, ScratchRollbackConverges) {
  for (bool rollBack : {true, false}) {
    // Parsed afresh for each mode, so the second run does not start from IR the first one has
    // touched. The driver does not remove the unregistered operation as dead, because its effects
    // are unknown.
    func::FuncOp f = parse(R"(
func.func @k() {
  "test.lower_me"() : () -> ()
  return
})");
    ASSERT_TRUE(f);
    std::string before = printOp(*module);
    unsigned errors = 0;
    ScopedDiagnosticHandler count(&ctx, [&](Diagnostic &diag) {
      // Only errors are counted; other diagnostics are absorbed too, since the handler accepts all
      // of them.
      if (diag.getSeverity() == DiagnosticSeverity::Error)
        ++errors;
      return success();
    });
    KernelLoweringState state;
    RewritePatternSet patterns(&ctx);
    patterns.add<BuildThenFail>(&ctx, state, rollBack);
    FrozenRewritePatternSet frozen(std::move(patterns));
    SyncPreservationListener listener(f, state);
    GreedyRewriteConfig config;
    // Without this the state would not hear about operations that the driver erases or replaces.
    config.listener = &listener;
    LogicalResult converged =
        applyPatternsAndFoldGreedily(f.getBody(), frozen, config);
    if (rollBack) {
      EXPECT_TRUE(succeeded(converged));
      EXPECT_EQ(errors, 1u);
      EXPECT_TRUE(state.failed);
      // Comparing the printed module shows that the failed attempt left no trace, including the
      // scratch constant.
      EXPECT_EQ(printOp(*module), before);
    } else {
      // Without the rollback the driver erases the dead constant, sweeps
      // again and never converges, repeating the error each sweep.
      EXPECT_TRUE(failed(converged));
      EXPECT_EQ(errors, config.maxIterations);
    }
  }
}

TEST_F(LoweringCoreTest, ListenerKeepsCachesInStep) {
  func::FuncOp f = parse(std::string(kTypes) + R"(
func.func @k(%a: !l1, %m: memref<4xf16>, %n: index) {
  %x = "test.make"() {test.id = "x"} : () -> !l1
  %y = "test.make"() {test.id = "y"} : () -> !l1
  %i = "test.index"() {test.id = "i"} : () -> index
  return
})");
  ASSERT_TRUE(f);
  KernelLoweringState state;
  Value x = byId("x"), y = byId("y"), i = byId("i");
  Value a = f.getArgument(0), m = f.getArgument(1), n = f.getArgument(2);
  // Any value can stand for an address here, as the cache only relates values to each other; the
  // memref argument is used for both x and y.
  state.typedAddressCache.set(x, m);
  state.physicalFormats[x] = kNz;
  state.assumedPositive.insert(i);
  Operation *yOp = y.getDefiningOp();
  // The producer and reported tables are keyed by operation rather than by value, so they need
  // their own clean-up when the operation goes away.
  state.cubeLoadProducers[yOp] = 1;
  state.reportedOps.insert(yOp);
  state.typedAddressCache.set(y, m);
  SyncPreservationListener listener(f, state);
  // Changes have to go through a rewriter that carries the listener; erasing an operation directly
  // would notify nobody and leave stale keys.
  IRRewriter rewriter(&ctx, &listener);
  // A replaced Tensor hands its address, format and positivity on.
  rewriter.replaceOp(x.getDefiningOp(), a);
  EXPECT_EQ(state.typedAddressCache.lookup(a), m);
  // The old key must be gone as well as copied. A freed value's address can be reused, and a stale
  // entry would then describe an unrelated value.
  EXPECT_FALSE(state.typedAddressCache.contains(x));
  EXPECT_EQ(state.physicalFormats.lookup(a), kNz);
  EXPECT_FALSE(state.physicalFormats.count(x));
  rewriter.replaceOp(i.getDefiningOp(), n);
  EXPECT_TRUE(state.assumedPositive.contains(n));
  EXPECT_FALSE(state.assumedPositive.contains(i));
  // An erased operation leaves every table.
  rewriter.eraseOp(yOp);
  EXPECT_TRUE(state.cubeLoadProducers.empty());
  EXPECT_TRUE(state.reportedOps.empty());
  EXPECT_FALSE(state.typedAddressCache.contains(y));
  // Erasing y removes only its own entry, although a maps to the same address.
  EXPECT_EQ(state.typedAddressCache.lookup(a), m);
}

TEST_F(LoweringCoreTest, OpenVfRegionsAreClosed) {
  // An open vector function captures the outer values its body uses as
  // operands; a closed one is left as it is.
  func::FuncOp f = parse(R"(
func.func @k(%ub: memref<64xf32, 1>, %i: index) {
  orvvec.vf {
    %r = orvvec.loadalign %ub[%i] : memref<64xf32, 1>, index -> <f32>
    orvvec.vf_yield
  } {test.id = "open"}
  orvvec.vf(%ub, %i : memref<64xf32, 1>, index) {
  ^bb0(%b: memref<64xf32, 1>, %j: index):
    %r = orvvec.loadalign %b[%j] : memref<64xf32, 1>, index -> <f32>
    orvvec.vf_yield
  } {test.id = "closed"}
  return
})");
  ASSERT_TRUE(f);
  Operation *open = opById("open");
  // The operation is changed in place, which is why `open` can still be used below.
  EXPECT_TRUE(succeeded(closeVfRegion(open)));
  ASSERT_EQ(open->getNumOperands(), 2u);
  // Captures become operands in the order the body uses them, first the memref and then the index.
  EXPECT_EQ(open->getOperand(0), f.getArgument(0));
  EXPECT_EQ(open->getOperand(1), f.getArgument(1));
  // The function was parsed without verification, so this is the first check that the rebuilt
  // operands and block arguments fit together.
  EXPECT_TRUE(succeeded(mlir::verify(open)));
  Operation *closed = opById("closed");
  // Closing twice must be harmless: the region captures nothing from outside, so no operand or
  // argument may be added.
  EXPECT_TRUE(succeeded(closeVfRegion(closed)));
  EXPECT_EQ(closed->getNumOperands(), 2u);
  EXPECT_EQ(closed->getRegion(0).front().getNumArguments(), 2u);
}

TEST_F(LoweringCoreTest, RebuiltArgumentPlaceholderKeepsItsPosition) {
  // The pattern driver erases placeholders nothing uses yet; the one built
  // again later for the same GM argument still names the argument.
  func::FuncOp f = parse(std::string(kTypes) + R"(
func.func @k(%n: i32, %g: !gm) {
  return
})");
  ASSERT_TRUE(f);
  KernelLoweringState state;
  OpBuilder builder(&ctx);
  builder.setInsertionPointToStart(&f.getBody().front());
  Value g = f.getArgument(1);
  // Building the address of a GM argument creates a placeholder operation and caches its result
  // under the argument.
  Value first = materializeTypedAddress(g, f.getLoc(), builder, state);
  ASSERT_TRUE(first);
  SyncPreservationListener listener(f, state);
  IRRewriter rewriter(&ctx, &listener);
  // Erased through the listening rewriter, so the cache entry goes too; otherwise the next request
  // would return a value whose operation is gone.
  rewriter.eraseOp(first.getDefiningOp());
  EXPECT_FALSE(state.typedAddressCache.contains(g));
  Value again = materializeTypedAddress(g, f.getLoc(), builder, state);
  ASSERT_TRUE(again);
  auto index =
      again.getDefiningOp()->getAttrOfType<IntegerAttr>("velkir.arg_index");
  ASSERT_TRUE(index);
  // The index is the argument's position in the function signature. %g follows the i32 %n, so it
  // is 1 even though it is the only Tensor.
  EXPECT_EQ(index.getInt(), 1);
}

TEST_F(LoweringCoreTest, FormatAndSizeQueriesStayLinearOnSharedChains) {
  // Forty selections, each of the previous one in both arms.
  std::string text =
      "!dyn = !velkir.tensor<<l1, f16>, <<(-1, 16)>, <(16, 1)>>, "
      "<<(-1, 16)>, <(16, 1)>>, identity>\n"
      "func.func @k(%c: i1, %v0: !dyn) {\n";
  // The chain ends in the argument %v0, whose leading extent is dynamic; a walk that revisited
  // both arms would take about 2^40 steps.
  for (int i = 1; i <= 40; ++i)
    text += "  %v" + std::to_string(i) + " = arith.select %c, %v" +
            std::to_string(i - 1) + ", %v" + std::to_string(i - 1) +
            (i == 40 ? " {test.id = \"last\"}" : "") + " : !dyn\n";
  text += "  return\n}";
  ASSERT_TRUE(parse(text));
  KernelLoweringState state;
  llvm::SmallPtrSet<Value, 8> path;
  // Nothing is recorded in the state, so the answer comes from the identity map of the type.
  EXPECT_EQ(findPhysicalFormat(state, byId("last"), path), kNd);
  // One dynamic extent at the root is enough to make the whole chain not statically sized.
  EXPECT_FALSE(isStaticallySizedTensor(byId("last")));
}

TEST_F(LoweringCoreTest, BufferIdsAndIdenticalSelectsAreForwarded) {
  // %b2 uses %e0 before its definition, which only the unverified parse accepts. The identifier
  // behind %e is therefore itself an extraction that still has to be forwarded when the walk meets
  // it.
  func::FuncOp f = parse(std::string(kTypes) + R"(
func.func @k(%x: !l1, %id: i64, %c: i1) {
  %b = "velkir.make_buf"(%x, %id) : (!l1, i64) -> !l1
  %b2 = "velkir.make_buf"(%x, %e0) : (!l1, i64) -> !l1
  %e0 = "velkir.extract_buf_id"(%b) : (!l1) -> i64
  %e = "velkir.extract_buf_id"(%b2) : (!l1) -> i64
  "test.use"(%e) {test.id = "id_user"} : (i64) -> ()
  %used = arith.select %c, %x, %x : !l1
  "test.use"(%used) {test.id = "select_user"} : (!l1) -> ()
  %unused = arith.select %c, %x, %x : !l1
  return
})");
  ASSERT_TRUE(f);
  EXPECT_TRUE(forwardExtractedBufferIds(f));
  // Through the identifier that is itself extracted, to the first one.
  EXPECT_EQ(opById("id_user")->getOperand(0), f.getArgument(1));
  unsigned extracts = 0;
  f.walk([&](ExtractBufIdOp) { ++extracts; });
  EXPECT_EQ(extracts, 0u); // %e0 is forwarded as well
  foldIdenticalArmTensorSelects(f);
  // With the same value in both arms the condition does not matter, so users take the arm
  // directly.
  EXPECT_EQ(opById("select_user")->getOperand(0), f.getArgument(0));
  unsigned selects = 0;
  f.walk([&](arith::SelectOp) { ++selects; });
  EXPECT_EQ(selects, 1u); // the select without uses stays
}

// Needs no fixture: four arguments of a plain function are enough to act as keys and values.
TEST(ValueCacheTest, ReplaceAndForget) {
  MLIRContext ctx;
  ctx.loadDialect<arith::ArithDialect, func::FuncDialect>();
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(
      "func.func @k(%a: i32, %b: i32, %c: i32, %d: i32) { return }", &ctx);
  ASSERT_TRUE(module);
  auto f = *module->getOps<func::FuncOp>().begin();
  Value a = f.getArgument(0), b = f.getArgument(1), c = f.getArgument(2),
        d = f.getArgument(3);
  ValueCache cache;
  cache.set(a, b);
  cache.set(c, b);
  cache.set(b, d);
  // Traced from a->b, c->b and b->d: values equal to b become c, giving a->c and c->c. Then the
  // key b becomes c and its d overwrites that self-entry, leaving a->c and c->d.
  cache.replaceValue(b, c);
  // Entries that mapped to b map to c; b's own entry moved to c (replacing
  // c's entry).
  EXPECT_EQ(cache.lookup(a), c);
  EXPECT_EQ(cache.lookup(c), d);
  EXPECT_FALSE(cache.contains(b));
  // Forgetting c drops the entry keyed by c and also the entry of a, which maps to c, so nothing
  // refers to a forgotten value.
  cache.forget(c);
  EXPECT_FALSE(cache.contains(a));
  EXPECT_FALSE(cache.contains(c));
  EXPECT_EQ(cache.size(), 0u);
}

} // namespace

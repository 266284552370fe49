//===- VfLoweringTest.cpp - vector-function lowering ----------------------===//
//
// Region closing on open vector functions (which text cannot express: the
// parser refuses outer uses in an isolated region), the base-offset rule of
// the raw-register translation, the SIMT loads and stores, and the thread
// count check the `velkir.vf` verifier would reject first.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/Cleanups.h"
#include "conversion/velkir_to_orv/vf/VfPatterns.h"

#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/VelkirDialect.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Each test parses a small function into the fixture's module, edits it or hands it to the
// lowering code, and then inspects the resulting IR. The region tests build an open vector
// function by hand, fill it with placeholder users and call closeVfRegion; the offset test calls
// applyBaseOffset directly; the SIMT tests run single patterns through the greedy driver. parse
// must come first, because the other helpers read the module and function it sets. openVf leaves
// the builder inside the new body, which is where use then inserts.
class VfLoweringTest : public ::testing::Test {
protected:
  VfLoweringTest() : builder(&ctx) {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect,
                    scf::SCFDialect, memref::MemRefDialect,
                    orvvec::OrvVecDialect, orvsimt::OrvSimtDialect,
                    orvscalar::OrvScalarDialect>();
  }

  void parse(const std::string &text) {
    // Verification is off so that a test can hold IR the verifier would reject, such as the zero
    // thread count in SimtVfRequiresPositiveThreads.
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    module = parseSourceString<ModuleOp>(text, config);
    ASSERT_TRUE(module) << text;
    function = *module->getOps<func::FuncOp>().begin();
  }

  /// The first operation named `name`.
  Operation *first(StringRef name) {
    Operation *found = nullptr;
    // The walk is post-order, so an operation nested in a region is met before the one that holds
    // it. The callback cannot stop the walk; the test on `found` keeps the earliest match. The
    // result stays null when nothing matches, which a test may use to check absence.
    module->walk([&](Operation *op) {
      if (!found && op->getName().getStringRef() == name)
        found = op;
    });
    return found;
  }

  /// An open `orvvec.vf` before the function's terminator, builder at the
  /// start of its body.
  orvvec::VfOp openVf() {
    builder.setInsertionPoint(function.getBody().front().getTerminator());
    auto vf = builder.create<orvvec::VfOp>(builder.getUnknownLoc(),
                                           TypeRange(), ValueRange(), 1);
    Block *block = builder.createBlock(&vf.getBody());
    builder.setInsertionPointToStart(block);
    builder.create<orvvec::VfYieldOp>(builder.getUnknownLoc());
    // Creating the yield leaves the insertion point behind it. Resetting to the start puts it
    // before the yield, so later use calls land ahead of the terminator in the order they are
    // made.
    builder.setInsertionPointToStart(block);
    return vf;
  }

  /// An operation using `operands` inside the body.
  Operation *use(ValueRange operands) {
    // The name belongs to no loaded dialect, so a test must call allowUnregisteredDialects before
    // it gets here.
    OperationState state(builder.getUnknownLoc(), "test.use");
    state.addOperands(operands);
    return builder.create(state);
  }

  // Members are destroyed in reverse order, so the context must stay first: the module's IR lives
  // in it, and the builder is constructed from its address.
  MLIRContext ctx;
  OpBuilder builder;
  OwningOpRef<ModuleOp> module;
  // A plain handle into `module`, valid only while that module is alive.
  func::FuncOp function;
};

TEST_F(VfLoweringTest, CloseClonesConstantsAndCapturesOuterValues) {
  ctx.allowUnregisteredDialects();
  parse(R"(func.func @f(%m: memref<64xf32, 1>) {
    %c = arith.constant 7 : index
    %v = arith.constant dense<1.0> : vector<4xf32>
    return
  })");
  Value memrefArg = function.getArgument(0);
  Value constant = first("arith.constant")->getResult(0);
  // Relies on the dense constant directly following the index constant in the parsed text.
  Value dense = first("arith.constant")->getNextNode()->getResult(0);
  orvvec::VfOp vf = openVf();
  // The users mix the operand order: the constant and the memref swap places between u0 and u1, so
  // replacement has to work at either position.
  Operation *u0 = use({constant, memrefArg});
  Operation *u1 = use({memrefArg, constant});
  Operation *u2 = use({memrefArg, dense});
  ASSERT_TRUE(succeeded(closeVfRegion(vf)));

  Block &body = vf.getBody().front();
  // One clone of the constant, first in the body.
  auto clone = dyn_cast<arith::ConstantOp>(body.front());
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone.getValue(), IntegerAttr::get(builder.getIndexType(), 7));
  EXPECT_EQ(u0->getOperand(0), clone.getResult());
  EXPECT_EQ(u1->getOperand(1), clone.getResult());
  // The memref (three uses) and the dense vector become operands 0 and 1.
  ASSERT_EQ(vf->getNumOperands(), 2u);
  // Captures are numbered by first use: the memref is met in u0 and the dense vector not until u2.
  EXPECT_EQ(vf->getOperand(0), memrefArg);
  EXPECT_EQ(vf->getOperand(1), dense);
  ASSERT_EQ(body.getNumArguments(), 2u);
  EXPECT_EQ(body.getArgument(0).getType(), memrefArg.getType());
  for (Operation *user : {u0, u1, u2})
    for (Value operand : user->getOperands())
      EXPECT_NE(operand, memrefArg);
  EXPECT_EQ(u2->getOperand(1), body.getArgument(1));
  // A count of one shows that both uses of the index constant share a clone, and that the dense
  // constant was captured and not cloned.
  unsigned constants = 0;
  for (Operation &op : body)
    constants += isa<arith::ConstantOp>(op);
  EXPECT_EQ(constants, 1u);
}

TEST_F(VfLoweringTest, CloseSinksConstantOperandsOnlyWhenArgumentsMatch) {
  ctx.allowUnregisteredDialects();
  parse(R"(func.func @f(%x: i32, %m: memref<64xf32, 1>) {
    %c = arith.constant 3 : i32
    return
  })");
  Value constant = first("arith.constant")->getResult(0);
  Value memrefArg = function.getArgument(1);
  // Operands and arguments agree: the constant operand is sunk.
  {
    orvvec::VfOp vf = openVf();
    Block &body = vf.getBody().front();
    // The body from openVf has no arguments, so operands and arguments are paired by hand here: a0
    // stands for the memref and a1 for the constant.
    vf->setOperands({memrefArg, constant});
    BlockArgument a0 = body.addArgument(memrefArg.getType(), vf.getLoc());
    BlockArgument a1 = body.addArgument(constant.getType(), vf.getLoc());
    Operation *user = use({a0, a1});
    ASSERT_TRUE(succeeded(closeVfRegion(vf)));
    // Sinking removes operand 1 together with its argument, going from two pairs to one, and the
    // user's second operand now comes from a constant inside the body.
    ASSERT_EQ(vf->getNumOperands(), 1u);
    EXPECT_EQ(body.getNumArguments(), 1u);
    EXPECT_EQ(user->getOperand(0), body.getArgument(0));
    EXPECT_TRUE(user->getOperand(1).getDefiningOp<arith::ConstantOp>());
  }
  // One operand without an argument: nothing is sunk, capture still runs.
  {
    orvvec::VfOp vf = openVf();
    vf->setOperands({constant});
    Operation *user = use({function.getArgument(0)});
    ASSERT_TRUE(succeeded(closeVfRegion(vf)));
    ASSERT_EQ(vf->getNumOperands(), 2u);
    EXPECT_EQ(vf->getOperand(0), constant);
    EXPECT_EQ(vf->getOperand(1), function.getArgument(0));
    // The captured value is operand 1 but argument 0, since the operand that was already there
    // never had an argument.
    EXPECT_EQ(user->getOperand(0), vf.getBody().front().getArgument(0));
  }
}

TEST_F(VfLoweringTest, ApplyBaseOffset) {
  parse(R"(func.func @f(%m: memref<64xf32, 1>, %o: i32, %b: index, %i: index,
                        %r: !orvvec.addr_reg) {
    %z = arith.constant 0 : index
    return
  })");
  builder.setInsertionPoint(function.getBody().front().getTerminator());
  Location loc = builder.getUnknownLoc();
  Value base = function.getArgument(0);
  Value i32Offset = function.getArgument(1);
  Value baseOffset = function.getArgument(2);
  Value index = function.getArgument(3);
  Value addrReg = function.getArgument(4);
  Value zero = first("arith.constant")->getResult(0);
  using velkir::detail::applyBaseOffset;

  // With no entry for the memref the offset comes back as it is, so an i32 stays an i32 and no
  // cast is made.
  velkir::detail::StorageBaseOffsets none;
  EXPECT_EQ(applyBaseOffset(base, i32Offset, none, loc, builder), i32Offset);

  // A zero base adds nothing, yet the entry still makes an i32 offset be cast to index. An address
  // register passes through unchanged.
  velkir::detail::StorageBaseOffsets zeroBase{{base, zero}};
  Value cast = applyBaseOffset(base, i32Offset, zeroBase, loc, builder);
  ASSERT_TRUE(cast.getDefiningOp<arith::IndexCastOp>());
  EXPECT_EQ(cast.getDefiningOp()->getOperand(0), i32Offset);
  EXPECT_EQ(applyBaseOffset(base, addrReg, zeroBase, loc, builder), addrReg);

  velkir::detail::StorageBaseOffsets valueBase{{base, baseOffset}};
  // A constant zero offset folds away: the result is the base value itself and not an addition.
  EXPECT_EQ(applyBaseOffset(base, zero, valueBase, loc, builder), baseOffset);
  auto sum = applyBaseOffset(base, index, valueBase, loc, builder)
                 .getDefiningOp<arith::AddIOp>();
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum.getLhs(), baseOffset);
  EXPECT_EQ(sum.getRhs(), index);
}

TEST_F(VfLoweringTest, SimtLoadsAndStores) {
  // Each loaded value is stored again. A load without users would be erased as dead by the greedy
  // driver, and the counts below would change.
  parse(R"(func.func @f(%m: memref<64xf32>, %n: memref<8x8xf32>, %i: index,
                        %x: f32) {
    %out = memref.load %m[%i] : memref<64xf32>
    orvscalar.memref_store %out, %m[%i] : f32, memref<64xf32>
    orvsimt.vf {
      %a = memref.load %m[%i] : memref<64xf32>
      %b = memref.load %n[%i, %i] : memref<8x8xf32>
      scf.for %k = %i to %i step %i {
        %c = memref.load %m[%k] : memref<64xf32>
        orvscalar.memref_store %c, %m[%k] core aiv : f32, memref<64xf32>
      }
      orvscalar.memref_store %a, %m[%i] : f32, memref<64xf32>
      orvscalar.memref_store %b, %m[%i] : f32, memref<64xf32>
    } {threads = 32 : i64}
    return
  })");
  RewritePatternSet patterns(&ctx);
  patterns.add<velkir::detail::LowerSimtLoad, velkir::detail::LowerSimtStore>(&ctx);
  ASSERT_TRUE(succeeded(
      applyPatternsAndFoldGreedily(module->getOperation(), std::move(patterns))));
  unsigned loads = 0, stores = 0, memrefLoads = 0;
  module->walk([&](Operation *op) {
    if (isa<orvsimt::LoadOp>(op))
      ++loads;
    if (auto store = dyn_cast<orvsimt::StoreOp>(op)) {
      ++stores;
      // One store in the source, the one in the loop, is written with `core aiv`; the lowered
      // store must not carry that attribute over.
      EXPECT_FALSE(store->hasAttr("core"));
    }
    if (isa<memref::LoadOp>(op))
      ++memrefLoads;
  });
  // The one-index loads inside the region (also in the loop) lower; the
  // two-index load and the load outside the region stay.
  EXPECT_EQ(loads, 2u);
  EXPECT_EQ(memrefLoads, 2u);
  // All three stores in the region lower, including the one whose value comes from the two-index
  // load that stays. The store ahead of the region is not counted.
  EXPECT_EQ(stores, 3u);
}

TEST_F(VfLoweringTest, SimtVfRequiresPositiveThreads) {
  parse(R"(func.func @f() {
    "velkir.vf"() ({
      "velkir.vf_yield"() : () -> ()
    }) {velkir.vf_mode = "simt", velkir.vf_threads = 0 : i64} : () -> ()
    return
  })");
  std::string message;
  // Returning success marks the diagnostic as handled, so it is not passed on. Each new diagnostic
  // overwrites `message`, so the check below sees the last one.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  RewritePatternSet patterns(&ctx);
  patterns.add<velkir::detail::LowerSimtVf>(&ctx);
  (void)applyPatternsAndFoldGreedily(module->getOperation(),
                                     std::move(patterns));
  EXPECT_EQ(message, "'velkir.vf' op SIMT VF requires positive thread count");
  // The pattern must refuse before changing anything: the source operation is still there and no
  // SIMT region was created.
  EXPECT_TRUE(first("velkir.vf"));
  EXPECT_FALSE(first("orvsimt.vf"));
}

} // namespace

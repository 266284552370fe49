//===- CubeStoreLoweringTest.cpp - the L0C store address arithmetic -------===//
//
// The element offset and M pitch the L0C stores compute, evaluated by
// folding what they build from constant views, and the alignment refusals
// of views the verifier does not let through (L0C and L1 slices are always
// fractal aligned in verified IR), run on unverified IR.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/cube/CubeStorePatterns.h"
#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/Patterns.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/velkir/VelkirDialect.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Two kinds of test share this fixture. The arithmetic tests fill a CopyOperandView by hand with
// constants, let the helpers build the offset and pitch, and fold the result to plain numbers that
// can be compared with a worked sum. The others parse a kernel, run the whole cube pattern set
// over it, and check the diagnostics, the failed flag or the attributes of the copies that result.
// Each of those runs uses a fresh KernelLoweringState, so nothing carries over between cases.
class CubeStoreLoweringTest : public ::testing::Test {
protected:
  CubeStoreLoweringTest() {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect,
                    memref::MemRefDialect, scf::SCFDialect,
                    orvcube::OrvCubeDialect, orvscalar::OrvScalarDialect>();
    // Needed for the test.use operation that fold() creates.
    ctx.allowUnregisteredDialects();
    module = ModuleOp::create(loc);
    builder.setInsertionPointToEnd(module->getBody());
    func =
        builder.create<func::FuncOp>(loc, "f", builder.getFunctionType({}, {}));
    builder.setInsertionPointToEnd(func.addEntryBlock());
    builder.setInsertionPoint(builder.create<func::ReturnOp>(loc));
  }

  Value index(int64_t value) {
    return builder.create<arith::ConstantIndexOp>(loc, value);
  }

  /// The constants `values` fold to, in order; -1 for one that does not.
  /// Folding erases what became unused: build everything first.
  std::vector<int64_t> fold(ArrayRef<Value> values) {
    // The greedy driver erases pure operations without users. This operation is unregistered, so
    // its effects are unknown and it stays, keeping its operands alive through the fold.
    OperationState state(loc, "test.use");
    state.addOperands(values);
    Operation *use = builder.create(state);
    (void)applyPatternsAndFoldGreedily(func, FrozenRewritePatternSet());
    std::vector<int64_t> results;
    // Read from the operation and not from `values`: folding replaces the operands in place and
    // may have erased the operations that `values` still points to.
    for (Value operand : use->getOperands()) {
      APInt constant;
      results.push_back(matchPattern(operand, m_ConstantInt(&constant))
                            ? constant.getSExtValue()
                            : -1);
    }
    // Removes the last user, so the constants of this case are dead and a later fold can drop
    // them.
    use->erase();
    return results;
  }

  MLIRContext ctx;
  Location loc = UnknownLoc::get(&ctx);
  OpBuilder builder{&ctx};
  OwningOpRef<ModuleOp> module;
  func::FuncOp func;
};

// One view with its expected results. Offsets are in elements and the pitch is in rows.
struct OffsetCase {
  const char *name;
  int64_t m, n, residual;
  // Packed storage: the producer's N origin and M extent; -1 for plain.
  int64_t producerOrigin, producerExtent;
  bool fullSlot;
  // Elements from one column stripe to the next, and columns per stripe. For plain storage the
  // pitch is their quotient: 512 / 16 = 32 rows.
  int64_t s0, c0;
  int64_t offset, pitch;
};

// An offset is the residual, plus m rows of c0 elements, plus the whole stripes before column n.
// In packed storage the stripes from the producer's origin on use the producer's row count rounded
// up to 16 instead of the slot's pitch: 20 rows become 32 and 33 become 48. For "packed wide" that
// is 256 + 1 * 16 + ((64 - 16) / 16) * (32 * 16) + (16 / 16) * 1024 = 2832. With the full slot
// set, the same view gives 256 + 16 + (64 / 16) * 1024 = 4368.
TEST_F(CubeStoreLoweringTest, NzOffsetAndMPitch) {
  const OffsetCase cases[] = {
      // 3 * 16 + (32 / 16) * 512.
      {"plain", 3, 32, 0, -1, -1, false, 512, 16, 1072, 32},
      // An 8-column accumulator: 256 + 2 * 8 + (8 / 8) * 128.
      {"c0 8", 2, 8, 256, -1, -1, false, 128, 8, 400, 16},
      // Columns from the producer on use its 32-row pitch:
      // ((48 - 16) / 16) * (32 * 16) + (16 / 16) * 512.
      {"packed", 0, 48, 0, 16, 20, false, 512, 16, 1536, 32},
      {"packed wide", 1, 64, 256, 16, 20, false, 1024, 16, 2832, 32},
      // A full-slot stride slot is addressed as plain storage.
      {"full slot", 1, 64, 256, 16, 20, true, 1024, 16, 4368, 64},
      {"packed 33 rows", 0, 32, 0, 0, 33, false, 512, 16, 1536, 48},
  };
  for (const OffsetCase &c : cases) {
    CopyOperandView view;
    view.origins[0] = index(c.m);
    view.origins[1] = index(c.n);
    view.residualOffset = index(c.residual);
    // A producer origin of -1 leaves the view in its default, unpacked form. Zero is a real
    // origin, as in the 33-row case.
    if (c.producerOrigin >= 0) {
      view.compact = true;
      view.fullSlotSourceStride = c.fullSlot;
      // Only the N origin and the M extent of the producer are filled in; the arithmetic needs no
      // other producer item.
      view.compactProducerOrigins[1] = index(c.producerOrigin);
      view.compactProducerExtents[0] = index(c.producerExtent);
    }
    Value offset = computeL0CNzOffset(view, c.s0, c.c0, loc, builder);
    Value pitch = computeL0CMPitch(view, c.s0, c.c0, loc, builder);
    ASSERT_TRUE(offset && pitch) << c.name;
    // Both values go into one fold call. Folding the offset alone would erase the pitch
    // operations, which have no user yet.
    EXPECT_EQ(fold({offset, pitch}), (std::vector<int64_t>{c.offset, c.pitch}))
        << c.name;
  }
}

// A view that lacks an item yields a null value instead of a partial sum. The plain view has no N
// origin; the packed one has both origins but neither the producer's origin nor its extent, so its
// pitch can not be computed either.
TEST_F(CubeStoreLoweringTest, MissingViewItemsGiveNoOffset) {
  CopyOperandView plain;
  plain.origins[0] = index(0);
  plain.residualOffset = index(0);
  EXPECT_FALSE(computeL0CNzOffset(plain, 512, 16, loc, builder));
  CopyOperandView packed;
  packed.origins[0] = index(0);
  packed.origins[1] = index(0);
  packed.residualOffset = index(0);
  packed.compact = true;
  EXPECT_FALSE(computeL0CNzOffset(packed, 512, 16, loc, builder));
  EXPECT_FALSE(computeL0CMPitch(packed, 512, 16, loc, builder));
}

// Slices of L0C start on whole 1024-byte fractals and slices of L1 on
// 32-byte rows once verified; the stores still refuse misaligned ones.
TEST_F(CubeStoreLoweringTest, MisalignedSlicesAreRefused) {
  struct Case {
    const char *body;
    const char *message;
  };
  // An L0C fractal here is 16 * 16 f32 elements, or 1024 bytes, so the 512-byte offset in the
  // first case starts halfway into one. An L1 row is 32 i8 elements, or 32 bytes, and the 16-byte
  // offset in the second case splits it. That case takes an aligned L0C slice as its source, so
  // the complaint can only concern the destination.
  const std::string types = R"mlir(
!c = !velkir.tensor<<l0c, f32>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!w = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, i8>, <<(32, 64)>, <(64, 1)>>, <<(2, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!d = !velkir.tensor<<l1, i8>, <<(16, 32)>, <(32, 1)>>, <<(1, 1, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
)mlir";
  const Case cases[] = {
      {R"mlir(
  %w = "velkir.local_slice"(%c, %t) <{offset_bytes = 512 : i64}> : (!c, !velkir.tile<(16, 16)>) -> !w
  velkir.cube_store_ub %ub, %w unit_flag %u : !ub, !w)mlir",
       "'velkir.cube_store_ub' op L0C->UB source N origin and residual "
       "offset must be L0C-fractal aligned"},
      {R"mlir(
  %t2 = velkir.make_tile() : <(16, 32)>
  %d = "velkir.local_slice"(%l1, %t2) <{offset_bytes = 16 : i64}> : (!l1, !velkir.tile<(16, 32)>) -> !d
  %w = velkir.local_slice %c, %t : !c, <(16, 16)>
  velkir.cube_store_l1 %d, %w unit_flag %u : !d, !w)mlir",
       "'velkir.cube_store_l1' op L0C->L1 destination N origin and residual "
       "offset must be 32-byte aligned"},
  };
  for (const Case &c : cases) {
    // The tile %t is defined before the body is pasted in, because both bodies use it for their
    // L0C slice.
    std::string text = types +
                       "func.func @k(%ub: !ub, %c: !c, %l1: !l1, %u: i32) "
                       "attributes {velkir.device} {\n"
                       "  %t = velkir.make_tile() : <(16, 16)>" +
                       std::string(c.body) + "\n  return\n}\n";
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    OwningOpRef<ModuleOp> parsed = parseSourceString<ModuleOp>(text, config);
    ASSERT_TRUE(parsed) << c.message;
    std::vector<std::string> messages;
    ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
      messages.push_back(diag.str());
      return success();
    });
    KernelLoweringState state;
    RewritePatternSet patterns(&ctx);
    populateCubePatterns(patterns, state);
    (void)applyPatternsAndFoldGreedily(*parsed, std::move(patterns));
    // Comparing the whole list also rules out a second message, whether from the slice or from the
    // store being tried again.
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(state.failed) << c.message;
  }
}

// The NZ-to-ND conversion follows the source's recorded format, and a copy
// engine that converts NZ to ND switches it on for any source.
TEST_F(CubeStoreLoweringTest, NzToNdFromFormatOrEngine) {
  // Each store appears once without an engine and once with an nz2nd engine, first to GM and then
  // to UB. The expected flags further down follow this order.
  const std::string text = R"mlir(
!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!g = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!e = !velkir.copy_engine<nz2nd>
func.func @k(%g: !g, %ub: !ub, %c: !c, %e: !e, %u: i32) attributes {velkir.device} {
  velkir.cube_store_gm %g, %c l2_cache_ctl %u unit_flag %u : !g, !c
  velkir.cube_store_gm %g, %c using %e : !e l2_cache_ctl %u unit_flag %u : !g, !c
  velkir.cube_store_ub %ub, %c unit_flag %u : !ub, !c
  velkir.cube_store_ub %ub, %c using %e : !e unit_flag %u : !ub, !c
  return
}
)mlir";
  for (uint32_t format : {0u, 2u}) {
    // Parsed anew for each format, since the run before has already rewritten its stores.
    OwningOpRef<ModuleOp> parsed = parseSourceString<ModuleOp>(text, &ctx);
    ASSERT_TRUE(parsed);
    auto kernel = cast<func::FuncOp>(parsed->getBody()->front());
    KernelLoweringState state;
    // The format is looked up by the source value itself, here the L0C argument %c, and has to be
    // recorded before the patterns run.
    state.physicalFormats[kernel.getArgument(2)] = format;
    RewritePatternSet patterns(&ctx);
    populateCubePatterns(patterns, state);
    ASSERT_TRUE(
        succeeded(applyPatternsAndFoldGreedily(*parsed, std::move(patterns))));
    std::vector<bool> flags;
    // Collects in program order. A store that did not lower, or that produced two copies, changes
    // the length of the list and fails the comparison.
    parsed->walk([&](Operation *op) {
      if (auto gm = dyn_cast<orvcube::CopyL0C2GMOp>(op))
        flags.push_back(gm.getNz2ndEn());
      if (auto ub = dyn_cast<orvcube::CopyL0C2UBOp>(op))
        flags.push_back(ub.getNz2ndEn());
    });
    // Format 0 leaves the conversion off and 2 turns it on, but only for the stores without an
    // engine. With an engine the flag is set for either format.
    bool recorded = format != 0;
    EXPECT_EQ(flags, (std::vector<bool>{recorded, true, recorded, true}))
        << "format " << format;
  }
}

} // namespace

//===- DefaultValuedPropertyTest.cpp - emptied defaulted properties -------===//
//
// Every dialect declares its defaulted properties with
// Tolvern_DefaultValuedAttr. An inherent-attribute store of the wrong class
// empties such a slot after creation and verification does not object; the
// value getters of the operation and of its adaptor must then answer the
// default, and the operation must still verify, and print and write
// bytecode that read back.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <functional>

using namespace mlir;

namespace {

struct DefaultedCase {
  const char *name;
  /// A module whose operations produce the operands (unregistered `test.v`)
  /// and, last, the operation under test.
  const char *source;
  const char *property;
  /// True when the getters of `op` (operation and adaptor) answer the
  /// property's default.
  std::function<bool(Operation *op)> readsDefault;
};

template <typename OpT>
std::function<bool(Operation *)>
expect(std::function<bool(OpT, typename OpT::Adaptor)> check) {
  return [check](Operation *op) {
    auto typed = dyn_cast<OpT>(op);
    return typed && check(typed, typename OpT::Adaptor(typed));
  };
}

/// The block-sync `mode` of both hardware dialects that have it defaults to 2.
template <typename OpT>
std::function<bool(Operation *)> modeReadsTwo() {
  return expect<OpT>([](OpT op, typename OpT::Adaptor adaptor) {
    return op.getMode() == 2 && adaptor.getMode() == 2;
  });
}

/// Both defaulted properties of the busy wait away from their defaults.
const char *const kBusyWait = R"(
  %flag = "test.v"() : () -> memref<8xi32>
  %i = "test.v"() : () -> index
  %v = "test.v"() : () -> i32
  orvscalar.cube_busy_wait %flag[%i], %v {cmp = 1 : i32, pause_nops = 7 : i64}
    : memref<8xi32>, i32)";

const DefaultedCase kCases[] = {
    {"VelkirVfUnroll", "velkir.vf {\n}", "unroll",
     expect<velkir::VfOp>([](velkir::VfOp op, velkir::VfOp::Adaptor adaptor) {
       return op.getUnroll() == 1 && adaptor.getUnroll() == 1;
     })},
    {"VelkirResourceBoundaryResetSyncId", "velkir.resource_boundary",
     "reset_sync_id",
     expect<velkir::ResourceBoundaryOp>(
         [](velkir::ResourceBoundaryOp op,
            velkir::ResourceBoundaryOp::Adaptor adaptor) {
           return op.getResetSyncId() && adaptor.getResetSyncId();
         })},
    {"OrvCubeMmadMxMode",
     R"(%c = "test.v"() : () -> memref<16384xf32, 5>
        %a = "test.v"() : () -> memref<16384xf16, 3>
        %b = "test.v"() : () -> memref<16384xf16, 4>
        %i = "test.v"() : () -> index
        %m = "test.v"() : () -> i32
        orvcube.mmad %c[%i], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true}
          : memref<16384xf32, 5>, memref<16384xf16, 3>, memref<16384xf16, 4>)",
     "mx_mode",
     expect<orvcube::MmadOp>(
         [](orvcube::MmadOp op, orvcube::MmadOp::Adaptor adaptor) {
           return !op.getMxMode() && !adaptor.getMxMode() &&
                  op.getDisableGemv();
         })},
    {"OrvCubeSyncBlockArriveMode",
     R"(%id = "test.v"() : () -> i64
        orvcube.sync_block_arrive mte2, %id {mode = 1 : i32})",
     "mode",
     modeReadsTwo<orvcube::SyncBlockArriveOp>()},
    {"OrvScalarBusyWaitCmp", kBusyWait, "cmp",
     expect<orvscalar::CubeBusyWaitOp>(
         [](orvscalar::CubeBusyWaitOp op,
            orvscalar::CubeBusyWaitOp::Adaptor adaptor) {
           return op.getCmp() == orvenum::CmpOp::v1 &&
                  adaptor.getCmp() == orvenum::CmpOp::v1;
         })},
    {"OrvScalarBusyWaitPauseNops", kBusyWait, "pause_nops",
     expect<orvscalar::CubeBusyWaitOp>(
         [](orvscalar::CubeBusyWaitOp op,
            orvscalar::CubeBusyWaitOp::Adaptor adaptor) {
           return op.getPauseNops() == 50 && adaptor.getPauseNops() == 50;
         })},
    {"OrvSimtCastSaturate",
     R"(%f = "test.v"() : () -> f32
        %r = "orvsimt.cast"(%f) <{rounding = 4 : i32, saturate = true}>
          : (f32) -> i16)",
     "saturate",
     expect<orvsimt::CastOp>(
         [](orvsimt::CastOp op, orvsimt::CastOp::Adaptor adaptor) {
           return !op.getSaturate() && !adaptor.getSaturate();
         })},
    {"OrvVecSyncBlockArriveMode",
     R"(%id = "test.v"() : () -> i64
        orvvec.sync_block_arrive aic_mte1, %id {mode = 1 : i32})",
     "mode",
     modeReadsTwo<orvvec::SyncBlockArriveOp>()},
};

class DefaultValuedPropertyTest
    : public ::testing::TestWithParam<DefaultedCase> {
protected:
  DefaultValuedPropertyTest() {
    context.allowUnregisteredDialects();
    context.loadDialect<velkir::VelkirDialect, orvcube::OrvCubeDialect,
                        orvscalar::OrvScalarDialect, orvsimt::OrvSimtDialect,
                        orvvec::OrvVecDialect>();
  }

  OwningOpRef<ModuleOp> parse(StringRef text) {
    return parseSourceString<ModuleOp>(text, ParserConfig(&context));
  }

  /// The operation under test: the last one of the module.
  static Operation *subject(ModuleOp module) {
    return &module.getBody()->back();
  }

  MLIRContext context;
};

TEST_P(DefaultValuedPropertyTest, EmptiedSlotReadsAsDefault) {
  const DefaultedCase &c = GetParam();
  OwningOpRef<ModuleOp> module = parse(c.source);
  ASSERT_TRUE(module) << c.source;
  Operation *op = subject(*module);
  ASSERT_TRUE(op->getInherentAttr(c.property));

  op->setInherentAttr(StringAttr::get(&context, c.property),
                     StringAttr::get(&context, "wrong class"));
  std::optional<Attribute> slot = op->getInherentAttr(c.property);
  ASSERT_TRUE(slot.has_value());
  EXPECT_FALSE(*slot) << "the slot was not emptied";
  EXPECT_TRUE(c.readsDefault(op));
  EXPECT_TRUE(succeeded(verify(*module)));

  // The custom form and the bytecode read back, holding the default.
  std::string text, bytecode;
  llvm::raw_string_ostream os(text), bytes(bytecode);
  module->print(os);
  ASSERT_TRUE(succeeded(writeBytecodeToFile(*module, bytes)));
  for (StringRef form : {StringRef(text), StringRef(bytecode)}) {
    OwningOpRef<ModuleOp> reparsed = parse(form);
    ASSERT_TRUE(reparsed) << text;
    EXPECT_TRUE(succeeded(verify(*reparsed)));
    EXPECT_TRUE(c.readsDefault(subject(*reparsed))) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryDialect, DefaultValuedPropertyTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<DefaultedCase> &info) {
      return std::string(info.param.name);
    });

} // namespace

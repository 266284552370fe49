//===- CubeKernelOpsTest.cpp - cube compute and kernel operation models ---===//
//
// Registration, builders, property defaults, setters and pipe answers of
// the cube compute and the kernel, host and system operations: what the
// copy decomposition and the other passes build through C++.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Builds the cube compute, kernel and system operations directly in C++ and checks their
// registration, defaults, operand grouping and pipe answers. The fixture keeps a module that
// receives what the builder creates, and a separate scratch block whose arguments serve as
// operands. Operations made with `Operation::create` stay outside the module, so the tests destroy
// them by hand. Most builder tests read the operand segment sizes, which tell which optional
// operands are present.
class CubeKernelOpsTest : public ::testing::Test {
protected:
  CubeKernelOpsTest() : builder(&ctx) {
    ctx.loadDialect<VelkirDialect>();
    module = ModuleOp::create(UnknownLoc::get(&ctx));
    builder.setInsertionPointToEnd(module.getBody());
    // A detached region holds the block whose arguments stand for operands.
    block = &scratch.emplaceBlock();
  }
  // The body of a destructor runs before the members are destroyed, so the module's operations
  // drop their uses while the scratch block still exists. A block argument that still has uses
  // when it is destroyed trips an assertion.
  ~CubeKernelOpsTest() override {
    // The operations use the scratch block's arguments: erase them first.
    module->erase();
  }

  /// A block argument of the given type (the values the builders take).
  Value value(StringRef typeText) {
    // Parsing returns a null type on bad text. The expectation below reports the text but does not
    // stop the helper.
    Type type = parseType(typeText, &ctx);
    EXPECT_TRUE(type) << typeText.str();
    return block->addArgument(type, loc());
  }
  Value tensor(StringRef memloc) {
    return value(("!velkir.tensor<<" + memloc +
                  ", f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, "
                  "identity>")
                     .str());
  }
  Location loc() { return UnknownLoc::get(&ctx); }
  // Returns one count per operand group, in declaration order: 1 for a present single operand and
  // 0 for an absent optional one. The casts require an operation whose properties include
  // `operandSegmentSizes`.
  static std::vector<int32_t> segments(Operation *op) {
    auto sizes = op->getPropertiesAsAttribute();
    auto dict = cast<DictionaryAttr>(sizes);
    auto array = cast<DenseI32ArrayAttr>(dict.get("operandSegmentSizes"));
    return std::vector<int32_t>(array.asArrayRef().begin(),
                                array.asArrayRef().end());
  }

  // Members are destroyed in reverse order, so the context must stay first: the builder, module
  // and scratch region all refer to it.
  MLIRContext ctx;
  OpBuilder builder;
  ModuleOp module;
  Region scratch;
  Block *block = nullptr;
};

TEST_F(CubeKernelOpsTest, ClassesAndPipes) {
  // A `pipe` of -1 means that the operation must not implement the pipe interface. Other values
  // are the expected answer of `getPipe`.
  struct Row {
    const char *name;
    TypeID id;
    int32_t pipe;
  } rows[] = {
      {"velkir.matmul", TypeID::get<MatMulOp>(), 3},
      {"velkir.cube_load_a", TypeID::get<CubeLoadAOp>(), 4},
      {"velkir.cube_load_b", TypeID::get<CubeLoadBOp>(), 4},
      {"velkir.cube_load_bias", TypeID::get<CubeLoadBiasOp>(), 4},
      {"velkir.cube_store_gm", TypeID::get<CubeStoreGMOp>(), 11},
      {"velkir.cube_store_l1", TypeID::get<CubeStoreL1Op>(), 11},
      {"velkir.cube_store_ub", TypeID::get<CubeStoreUBOp>(), 11},
      {"velkir.cube_enable_fp8", TypeID::get<CubeEnableFp8Op>(), 1},
      {"velkir.cube_enable_zf32", TypeID::get<CubeEnableZf32Op>(), 1},
      {"velkir.cube_enable_zuf8", TypeID::get<CubeEnableZuf8Op>(), 1},
      {"velkir.cube_set_fp32_mode", TypeID::get<CubeSetFp32ModeOp>(), 1},
      {"velkir.cube_set_zf32_round_mode",
       TypeID::get<CubeSetZf32RoundModeOp>(), 1},
      {"velkir.cube_set_mmad_direction",
       TypeID::get<CubeSetMmadDirectionOp>(), 1},
      {"velkir.get_block_idx", TypeID::get<GetBlockIdxOp>(), -1},
      {"velkir.get_block_num", TypeID::get<GetBlockNumOp>(), -1},
      {"velkir.get_core_id", TypeID::get<GetCoreIdOp>(), -1},
      {"velkir.get_subblock_dim", TypeID::get<GetSubBlockDimOp>(), -1},
      {"velkir.get_subblock_id", TypeID::get<GetSubBlockIdOp>(), -1},
      {"velkir.get_system_cycle", TypeID::get<GetSystemCycleOp>(), -1},
      {"velkir.get_status", TypeID::get<GetStatusOp>(), -1},
      {"velkir.get_squeeze_status", TypeID::get<GetSqueezeStatusOp>(), -1},
      {"velkir.is_aic", TypeID::get<IsAicOp>(), -1},
      {"velkir.is_aiv", TypeID::get<IsAivOp>(), -1},
      {"velkir.kernel_launch", TypeID::get<KernelLaunchOp>(), -1},
      {"velkir.read_nbi", TypeID::get<ReadNbiOp>(), -1},
      {"velkir.write_nbi", TypeID::get<WriteNbiOp>(), -1},
      {"velkir.xcomm_drain", TypeID::get<XcommDrainOp>(), -1},
      {"velkir.xcomm_init", TypeID::get<XcommInitOp>(), 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<RegisteredOperationName> info =
        RegisteredOperationName::lookup(row.name, &ctx);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->getTypeID(), row.id);
    EXPECT_EQ(info->hasInterface<VelkirOrvPipeOpInterface>(), row.pipe >= 0);
    // `velkir.xcomm_init` has the interface but is left out of the loop below, because its core
    // unit follows its `core` property. Created bare it would answer 0, not the 1 expected of the
    // others.
    if (row.pipe < 0 || StringRef(row.name) == "velkir.xcomm_init")
      continue;
    // Created bare: the answers are constants, whatever the operands.
    Operation *op = Operation::create(OperationState(loc(), row.name));
    auto pipe = cast<VelkirOrvPipeOpInterface>(op);
    EXPECT_EQ(pipe.getCoreUnit(), 1);
    EXPECT_EQ(pipe.getPipe(), row.pipe);
    // The operation was never inserted in a block, so nothing else frees it.
    op->destroy();
  }
}

TEST_F(CubeKernelOpsTest, MatMulDefaults) {
  // Created without attributes: the three defaults, nothing else.
  Operation *bare = Operation::create(OperationState(loc(), "velkir.matmul"));
  auto op = cast<MatMulOp>(bare);
  EXPECT_TRUE(op.getInit());
  EXPECT_TRUE(op.getDisableGemv());
  EXPECT_EQ(op.getUnitFlag(), 0u);
  // The accessor yields a plain number, so the width of the stored attribute needs its own check.
  EXPECT_EQ(op.getUnitFlagAttr().getType(), builder.getI32Type());
  EXPECT_FALSE(op.getMxMode().has_value());
  EXPECT_FALSE(op.getLhsMAxis().has_value());
  EXPECT_FALSE(op.getZf32Mode().has_value());
  // A stated false differs from the absent value.
  op.setMxMode(false);
  ASSERT_TRUE(op.getMxMode().has_value());
  EXPECT_FALSE(*op.getMxMode());
  bare->destroy();

  Value c = tensor("l0c"), a = tensor("l0a"), b = tensor("l0b");
  // Null values stand for the three optional operands and add nothing to the operand list, so
  // three operands are spread over six segments.
  auto plain = builder.create<MatMulOp>(
      loc(), c, a, b, Value(), Value(), Value(), /*init=*/true,
      /*unit_flag=*/0, nullptr, /*disable_gemv=*/true, nullptr, nullptr,
      nullptr, nullptr, nullptr);
  EXPECT_EQ(segments(plain), (std::vector<int32_t>{1, 1, 1, 0, 0, 0}));
  EXPECT_FALSE(plain.getBias());
  EXPECT_FALSE(plain.getInitValue());

  Value bias = value("!velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, "
                     "<(1)>>, identity>");
  Value flag = value("i32");
  auto withBias = builder.create<MatMulOp>(
      loc(), c, a, b, bias, Value(), flag, /*init=*/true, /*unit_flag=*/0,
      nullptr, /*disable_gemv=*/true, nullptr, nullptr, nullptr, nullptr,
      nullptr);
  // Five operands fill six segments: the fifth is absent, and the i32 value lands in the sixth.
  EXPECT_EQ(segments(withBias), (std::vector<int32_t>{1, 1, 1, 1, 0, 1}));
  EXPECT_EQ(withBias.getBias(), bias);
  // Erasing the bias through its mutable range keeps the segments in step.
  withBias.getBiasMutable().clear();
  // Four operands remain. Had the fourth size stayed at 1 after the removal, the i32 value would
  // be read as the bias.
  EXPECT_EQ(segments(withBias), (std::vector<int32_t>{1, 1, 1, 0, 0, 1}));
}

TEST_F(CubeKernelOpsTest, LoadAndStoreBuilders) {
  Value l0a = tensor("l0a"), l1 = tensor("l1"), l0c = tensor("l0c");
  Value gm = tensor("gm"), ub = tensor("ub");
  Value i32 = value("i32"), i1 = value("i1"), f32 = value("f32");
  Value part = value("!velkir.partition_tiler<[64, 128], axis = 0, parts = "
                     "2, alignment = 16>");

  auto load = builder.create<CubeLoadAOp>(loc(), l0a, l1, Value(), Value(),
                                          /*transpose=*/false);
  EXPECT_EQ(segments(load), (std::vector<int32_t>{1, 1, 0, 0}));
  EXPECT_FALSE(load.getTranspose());
  // Building does not run the verifier, so the l0a tensor can serve as first operand here, and l1
  // can fill the fourth slot as well. The segments show the gap at the third.
  auto loadB = builder.create<CubeLoadBOp>(loc(), l0a, l1, Value(), l1,
                                           /*transpose=*/true);
  EXPECT_EQ(segments(loadB), (std::vector<int32_t>{1, 1, 0, 1}));
  EXPECT_TRUE(loadB.getTranspose());
  builder.create<CubeLoadBiasOp>(loc(), l0a, l1);

  auto toGM = builder.create<CubeStoreGMOp>(loc(), gm, l0c, i32, i32, Value(),
                                            f32, i1, /*atomic_add=*/false,
                                            /*relu=*/false);
  // Six operands over seven segments: the zero at the fifth place keeps the f32 and i1 values in
  // the sixth and seventh groups.
  EXPECT_EQ(segments(toGM), (std::vector<int32_t>{1, 1, 1, 1, 0, 1, 1}));
  EXPECT_FALSE(toGM.getAtomicAdd());
  // Both flags start false and are turned on here; the L1 store below goes the other way, from
  // true to false.
  toGM.setAtomicAdd(true);
  toGM.setRelu(true);
  EXPECT_TRUE(toGM.getAtomicAdd());
  EXPECT_TRUE(toGM.getRelu());

  auto toL1 = builder.create<CubeStoreL1Op>(loc(), l1, l0c, i32, Value(),
                                            Value(), /*relu=*/true);
  EXPECT_EQ(segments(toL1), (std::vector<int32_t>{1, 1, 1, 0, 0}));
  toL1.setRelu(false);
  EXPECT_FALSE(toL1.getRelu());

  auto toUB = builder.create<CubeStoreUBOp>(loc(), ub, l0c, i32, i32, Value(),
                                            Value(), part, /*relu=*/false);
  EXPECT_EQ(segments(toUB), (std::vector<int32_t>{1, 1, 1, 1, 0, 0, 1}));
  // The partition is found by adding up the sizes before it: 1 + 1 + 1 + 1 + 0 + 0 puts it at
  // operand 4, although its group is the seventh.
  EXPECT_EQ(toUB.getPartition(), part);
}

TEST_F(CubeKernelOpsTest, KernelAndSystemBuilders) {
  // The explicit result type builder of the sub-block queries.
  auto id = builder.create<GetSubBlockIdOp>(loc(), builder.getI64Type());
  EXPECT_EQ(id.getType(), builder.getI64Type());
  // No result type is passed here, so the builder has to supply i64 itself.
  auto dim = builder.create<GetSubBlockDimOp>(loc());
  EXPECT_EQ(dim.getType(), builder.getI64Type());
  EXPECT_EQ(builder.create<IsAivOp>(loc()).getType(), builder.getI1Type());

  // Created without them, a launch holds the three defaults.
  Operation *bare =
      Operation::create(OperationState(loc(), "velkir.kernel_launch"));
  auto launch = cast<KernelLaunchOp>(bare);
  EXPECT_EQ(launch.getThreadDim(), 0u);
  EXPECT_EQ(launch.getDynUbBuf(), 0u);
  EXPECT_FALSE(launch.getSimtKernel());
  EXPECT_EQ(launch.getThreadDimAttr().getType(), builder.getI64Type());
  // The callee has no default: a bare launch simply lacks it.
  EXPECT_FALSE(launch.getCalleeAttr());
  bare->destroy();
  Value n = value("i64");
  // One value may have several uses, so `n` serves both as the single operand and as the content
  // of the range.
  EXPECT_EQ(builder.create<KernelLaunchOp>(loc(), n, ValueRange{n}, "k")
                .getCallee(),
            "k");

  Value t = tensor("gm"), option = value("i32");
  auto init = builder.create<XcommInitOp>(loc(), t, option, CoreRole::aiv);
  EXPECT_EQ(init.getType(), builder.getI64Type());
  // The interface object is a view of the same operation, not a copy, so the changes to `core`
  // below show through it without a new cast.
  auto pipe = cast<VelkirOrvPipeOpInterface>(init.getOperation());
  EXPECT_EQ(pipe.getCoreUnit(), 0);
  EXPECT_EQ(pipe.getPipe(), 1);
  init.setCore(CoreRole::aic);
  EXPECT_EQ(pipe.getCoreUnit(), 1);
  // Without `core` (unverified IR) the answer is the vector core.
  init.getProperties().core = nullptr;
  EXPECT_EQ(pipe.getCoreUnit(), 0);
}

} // namespace

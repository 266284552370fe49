//===- VfChannelDebugOpsTest.cpp - VF, channel and debug operations -------===//
//
// What no textual IR reaches: the VF builder and the forwarding of its
// operands, result-type inference on operand lists without a slot or a
// channel, the builders that other passes call, the inherent attribute
// names of each operation and its traits.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "unittests/OpsTestSupport.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// The base class provides the context, the builder, `loc()` and `infer`. The arith and scf
// dialects are loaded for the loop that the forwarding test puts into a VF body.
class VfChannelDebugOpsTest
    : public ::tolvern::test::OpsTest<VelkirDialect, arith::ArithDialect,
                                    scf::SCFDialect> {
protected:
  // Needed by `value`, whose "test.value" operation belongs to no loaded dialect.
  VfChannelDebugOpsTest() { ctx.allowUnregisteredDialects(); }

  // This member hides the free function of the same name, hence the qualified call.
  Type parseType(StringRef text) { return mlir::parseType(text, &ctx); }
  velkir::TensorType ubTensor() {
    // The `cast` asserts if the text stops parsing, so a change of the tensor syntax ends the test
    // here and not in a later check.
    return cast<velkir::TensorType>(
        parseType("!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, "
                  "<<(16, 32)>, <(32, 1)>>, identity>"));
  }
  /// A value of `type` (an unregistered producer).
  Value value(Type type) {
    // The state carries a name and a result type and nothing else, so a value of whatever type a
    // test needs can be made without a real producer.
    OperationState state(loc(), "test.value");
    state.addTypes(type);
    return builder.create(state)->getResult(0);
  }
};

TEST_F(VfChannelDebugOpsTest, InherentAttributeNames) {
  struct Row {
    const char *name;
    // The names are compared as an ordered list, so a row must give them in the order in which
    // `attributeNames` returns them.
    std::vector<StringRef> attributes;
  };
  const Row rows[] = {
      {"velkir.vf", {"unroll"}},
      {"velkir.vf_yield", {}},
      {"velkir.vf_scope_begin", {"group", "mode", "threads"}},
      {"velkir.vf_scope_end", {"group"}},
      {"velkir.get_vf_len", {}},
      {"velkir.debug_print", {"max_bytes", "mode", "printer_id"}},
      {"velkir.debug_print_scalar", {"max_bytes", "mode", "printer_id"}},
      {"velkir.dump_tensor", {"dump_dtype", "shape"}},
      {"velkir.make_channel", {}},
      {"velkir.channel_produce", {}},
      {"velkir.channel_consume", {}},
      {"velkir.channel_resource", {}},
      {"velkir.channel_slot", {"slot"}},
      {"velkir.buffer_resource", {"cross_core"}},
      {"velkir.buffer_read_completion", {}},
      {"velkir.sync_resource", {}},
      {"velkir.sync_mutex_resource", {}},
      {"velkir.resource_boundary", {"reset_sync_id"}},
      {"velkir.cube_busy_wait", {"cmp", "pause_nops"}},
      {"velkir.vec_busy_wait", {"cmp", "pause_nops"}},
      {"velkir.try_wait", {"cmp"}},
  };
  for (const Row &row : rows) {
    // Names the row in a failure message, since all rows share the same assertions.
    SCOPED_TRACE(row.name);
    std::optional<RegisteredOperationName> info =
        RegisteredOperationName::lookup(row.name, &ctx);
    // The lookup result is dereferenced below, so a missing operation ends the test and the rows
    // after it are not checked.
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(::tolvern::test::attributeNames(*info),
              std::vector<std::string>(row.attributes.begin(),
                                       row.attributes.end()));
    // An operation has the bytecode interface exactly when its row lists an attribute: `velkir.vf`
    // with `unroll` has it, `velkir.make_channel` with none does not.
    EXPECT_EQ(info->hasInterface<BytecodeOpInterface>(),
              !row.attributes.empty());
  }
}

TEST_F(VfChannelDebugOpsTest, VfTraits) {
  std::optional<RegisteredOperationName> vf =
      RegisteredOperationName::lookup("velkir.vf", &ctx);
  ASSERT_TRUE(vf.has_value());
  EXPECT_TRUE(vf->hasTrait<OpTrait::OneRegion>());
  EXPECT_FALSE(vf->hasTrait<OpTrait::ZeroRegions>());
  // The body of an isolated operation cannot use values from outside, so operands have to reach it
  // through the entry block's arguments.
  EXPECT_TRUE(vf->hasTrait<OpTrait::IsIsolatedFromAbove>());
  // The effects of a VF are those of the operations in its body, so it has no effect interface of
  // its own.
  EXPECT_TRUE(vf->hasTrait<OpTrait::HasRecursiveMemoryEffects>());
  EXPECT_FALSE(vf->hasInterface<MemoryEffectOpInterface>());
  EXPECT_TRUE(vf->hasInterface<RegionArgumentForwardingOpInterface>());

  std::optional<RegisteredOperationName> yield =
      RegisteredOperationName::lookup("velkir.vf_yield", &ctx);
  ASSERT_TRUE(yield.has_value());
  EXPECT_TRUE(yield->hasTrait<OpTrait::IsTerminator>());
  // Generic MLIR queries treat an operation with neither this interface nor the recursive trait as
  // having unknown effects.
  EXPECT_FALSE(yield->hasInterface<MemoryEffectOpInterface>());
}

// The builder the region formation calls: operands, `unroll`, one empty
// region; without `unroll` it holds 1.
TEST_F(VfChannelDebugOpsTest, VfBuild) {
  Value a = value(ubTensor());
  Value n = value(builder.getIndexType());
  auto vf = builder.create<VfOp>(loc(), TypeRange{}, ValueRange{a, n},
                                 uint64_t(4));
  EXPECT_EQ(vf.getUnroll(), 4u);
  EXPECT_EQ(vf.getUnrollAttr(), builder.getI64IntegerAttr(4));
  EXPECT_EQ(vf->getNumRegions(), 1u);
  // The builder adds the region but no block. A caller has to create the entry block and its
  // arguments itself, as the forwarding test does.
  EXPECT_TRUE(vf.getBody().empty());
  EXPECT_EQ(vf->getNumOperands(), 2u);
  EXPECT_EQ(vf->getNumResults(), 0u);

  // Creation does not verify, so a state holding just the name, without a region, is accepted and
  // shows the default of `unroll`.
  auto generic = builder.create(
      OperationState(loc(), VfOp::getOperationName()));
  EXPECT_EQ(cast<VfOp>(generic).getUnroll(), 1u);

  auto pipe = cast<VelkirOrvPipeOpInterface>(vf.getOperation());
  EXPECT_EQ(pipe.getCoreUnit(), 0);
  EXPECT_EQ(pipe.getPipe(), 2);
}

// Entry argument i receives operand i; an argument beyond the operands and
// an argument of a nested block receive nothing.
TEST_F(VfChannelDebugOpsTest, ForwardedOperands) {
  Value a = value(builder.getIndexType());
  Value b = value(builder.getI64Type());
  auto vf = builder.create<VfOp>(loc(), TypeRange{}, ValueRange{a, b},
                                 uint64_t(1));
  // The entry arguments repeat the operand types in operand order, because forwarding pairs the
  // two by number.
  Block &entry = vf.getBody().emplaceBlock();
  entry.addArgument(a.getType(), loc());
  entry.addArgument(b.getType(), loc());
  {
    // Restores the insertion point when the scope closes, so that nothing built later lands after
    // the yield.
    OpBuilder::InsertionGuard guard(builder);
    builder.setInsertionPointToStart(&entry);
    Value c0 = builder.create<arith::ConstantIndexOp>(loc(), 0);
    Value c1 = builder.create<arith::ConstantIndexOp>(loc(), 1);
    // The loop's induction variable is argument 0 of its own block and has index type, just like
    // entry argument 0. A lookup by number or type alone would wrongly return operand 0 for it.
    builder.create<scf::ForOp>(loc(), c0, entry.getArgument(0), c1);
    builder.create<VfYieldOp>(loc());
  }
  auto forwarding = cast<RegionArgumentForwardingOpInterface>(
      vf.getOperation());
  for (unsigned i = 0; i < 2; ++i)
    EXPECT_EQ(forwarding.getForwardedOperand(entry.getArgument(i)),
              vf->getOperand(i));

  scf::ForOp loop;
  vf.walk([&](scf::ForOp op) { loop = op; });
  ASSERT_TRUE(loop);
  // Verified before the extra argument is added, while two arguments still face two operands.
  EXPECT_TRUE(succeeded(verify(vf)));
  EXPECT_FALSE(forwarding.getForwardedOperand(
      cast<BlockArgument>(loop.getInductionVar())));

  BlockArgument extra = entry.addArgument(builder.getI32Type(), loc());
  // The new argument has number 2 and there are two operands, so the lookup must return a null
  // value and not read past the operand list.
  EXPECT_FALSE(forwarding.getForwardedOperand(extra));
  EXPECT_FALSE(forwarding.getForwardedOperand(BlockArgument()));
}

// The inference of make_channel fails without reading an operand that is not
// there, or that is not a tensor; the kind comes from the dictionary.
TEST_F(VfChannelDebugOpsTest, MakeChannelInference) {
  SmallVector<Type> types;
  EXPECT_TRUE(failed(infer<MakeChannelOp>(ValueRange{}, types)));
  EXPECT_TRUE(types.empty());
  Value i = value(builder.getIndexType());
  // An operand is present this time, but its index type is not a tensor.
  EXPECT_TRUE(failed(infer<MakeChannelOp>(ValueRange{i}, types)));

  velkir::TensorType tensor = ubTensor();
  Value t = value(tensor);
  // The depth of the channel is the number of operands, here 4; the same value may fill several
  // slots.
  SmallVector<Value> slots(4, t);
  // The vector is shared by all calls, so it is emptied before each result is examined.
  types.clear();
  ASSERT_TRUE(succeeded(infer<MakeChannelOp>(slots, types)));
  ASSERT_EQ(types.size(), 1u);
  // Without an attribute dictionary the kind is `same_core`.
  EXPECT_EQ(types[0],
            ChannelType::get(&ctx, tensor, 4, ChannelKind::same_core));

  types.clear();
  auto crossCore = builder.getDictionaryAttr(builder.getNamedAttr(
      "velkir.channel.kind",
      ChannelKindAttr::get(&ctx, ChannelKind::cross_core)));
  ASSERT_TRUE(succeeded(infer<MakeChannelOp>(slots, types, crossCore)));
  EXPECT_EQ(types[0],
            ChannelType::get(&ctx, tensor, 4, ChannelKind::cross_core));

  types.clear();
  // A string spelled like the kind is refused and does not fall back to `same_core`.
  auto notAKind = builder.getDictionaryAttr(builder.getNamedAttr(
      "velkir.channel.kind", builder.getStringAttr("cross_core")));
  EXPECT_TRUE(failed(infer<MakeChannelOp>(slots, types, notAKind)));
}

// The selections and channel_slot fail on an empty list or a wrong operand.
TEST_F(VfChannelDebugOpsTest, SelectionAndSlotInference) {
  SmallVector<Type> types;
  EXPECT_TRUE(failed(infer<ChannelProduceOp>(ValueRange{}, types)));
  EXPECT_TRUE(failed(infer<ChannelConsumeOp>(ValueRange{}, types)));
  EXPECT_TRUE(failed(infer<ChannelSlotOp>(ValueRange{}, types)));
  velkir::TensorType tensor = ubTensor();
  Value t = value(tensor);
  // A tensor is not a channel, even though it has the type that a consume would return.
  EXPECT_TRUE(failed(infer<ChannelConsumeOp>(ValueRange{t}, types)));
  EXPECT_TRUE(types.empty());

  Value ch = value(ChannelType::get(&ctx, tensor, 2, ChannelKind::same_core));
  // Producing yields the channel's element tensor; the depth 2 plays no part in the result type.
  ASSERT_TRUE(succeeded(infer<ChannelProduceOp>(ValueRange{ch}, types)));
  EXPECT_EQ(types, SmallVector<Type>{tensor});
  types.clear();
  Value none = value(builder.getNoneType());
  // The result type is copied from the first operand. The second one, of none type, stands for the
  // resource.
  ASSERT_TRUE(succeeded(infer<ChannelSlotOp>(ValueRange{t, none}, types)));
  EXPECT_EQ(types, SmallVector<Type>{tensor});
}

// Builders that other passes call, and the defaults they leave.
TEST_F(VfChannelDebugOpsTest, Builders) {
  velkir::TensorType tensor = ubTensor();
  Value t = value(tensor);

  // A null `UnitAttr` means that the flag is absent, which reads back as false.
  auto plain = builder.create<BufferResourceOp>(loc(), builder.getI64Type(),
                                                t, UnitAttr());
  EXPECT_FALSE(plain.getCrossCore());
  auto crossCore = builder.create<BufferResourceOp>(
      loc(), builder.getI64Type(), t, builder.getUnitAttr());
  EXPECT_TRUE(crossCore.getCrossCore());
  builder.create<BufferReadCompletionOp>(loc(), crossCore.getResult());

  // A null `BoolAttr` leaves the default, which is true, so a caller that wants no reset must pass
  // false explicitly.
  auto boundary = builder.create<ResourceBoundaryOp>(loc(), BoolAttr());
  EXPECT_TRUE(boundary.getResetSyncId());
  auto noReset =
      builder.create<ResourceBoundaryOp>(loc(), builder.getBoolAttr(false));
  EXPECT_FALSE(noReset.getResetSyncId());

  // try_wait infers i1 whatever its operands are.
  Value any = value(builder.getF32Type());
  // Three f32 values are accepted because creating an operation does not verify it.
  auto wait = builder.create<TryWaitOp>(loc(), any, any, any);
  EXPECT_EQ(wait.getResult().getType(), builder.getI1Type());
  EXPECT_EQ(wait.getCmp(), orvenum::CmpOp::v1);

  // Built from the bare name, so both values read below are defaults.
  auto busy = builder.create(
      OperationState(loc(), CubeBusyWaitOp::getOperationName()));
  EXPECT_EQ(cast<CubeBusyWaitOp>(busy).getCmp(), orvenum::CmpOp::v1);
  EXPECT_EQ(cast<CubeBusyWaitOp>(busy).getPauseNops(), 50u);

  // No result type is passed; it is inferred from `t`, while the slot number 2 is stored as an
  // attribute.
  auto slot = builder.create<ChannelSlotOp>(
      loc(), t, value(builder.getNoneType()), uint64_t(2));
  EXPECT_EQ(slot.getRes().getType(), tensor);
  EXPECT_EQ(slot.getSlot(), 2u);

  // This builder takes its result type from the caller, whereas `GetVfLenOp` below is given none
  // and infers i64.
  auto sync = builder.create<SyncMutexResourceOp>(loc(), builder.getI64Type());
  EXPECT_EQ(sync.getResult().getType(), builder.getI64Type());
  auto len = builder.create<GetVfLenOp>(loc());
  EXPECT_EQ(len.getResult().getType(), builder.getI64Type());
}

} // namespace

//===- OrvScalarOpsTest.cpp - orvscalar registry, builders, effects -------===//
//
// What IR text cannot reach: the registered set, the effect lists, the
// builders with null attributes and their accessors, the scalar pointer type
// API, and printing of operations whose required properties are unset with
// verification skipped.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvscalar/OrvScalarTypes.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Interfaces/InferTypeOpInterface.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::orvscalar;

namespace {

/// A block whose arguments are the operands the builders need; the
/// operations are built into it.
class OrvScalarOpsTest : public ::testing::Test {
protected:
  OrvScalarOpsTest() : builder(&context) {
    context.loadDialect<OrvScalarDialect>();
    // The order is a contract with the accessors below, which index `args` by position. The last
    // entry, the i64 at `args[6]`, has no accessor and is used by index in the dump test.
    Type types[] = {
        ScalarPtrType::get(&context, builder.getI32Type(), orvenum::MemLoc::gm),
        builder.getI32Type(),
        MemRefType::get({8}, builder.getI32Type()),
        builder.getIndexType(),
        builder.getF32Type(),
        MemRefType::get({16}, builder.getI8Type()),
        builder.getI64Type()};
    for (Type type : types)
      args.push_back(body.addArgument(type, loc));
    // The block belongs to no operation, so the tests work without a module; operations built into
    // it are destroyed with it.
    builder.setInsertionPointToEnd(&body);
  }

  Value ptr() { return args[0]; }
  Value value() { return args[1]; }
  Value buffer() { return args[2]; }
  Value index() { return args[3]; }
  Value floatValue() { return args[4]; }
  Value raw() { return args[5]; }

  /// The custom form of `op` with verification skipped.
  static std::string printAssumingVerified(Operation *op) {
    // The flag keeps the printer from verifying first, which would turn an operation with an unset
    // required property into generic form and bypass the custom printer under test.
    std::string text;
    llvm::raw_string_ostream os(text);
    op->print(os, OpPrintingFlags().assumeVerified());
    return text;
  }

  // Declared first and so destroyed last: `builder`, `loc` and the operations in `body` all refer
  // to it, and `loc` is initialised from it.
  MLIRContext context;
  OpBuilder builder;
  Location loc = UnknownLoc::get(&context);
  Block body;
  SmallVector<Value> args;
};

using Effects = SmallVector<MemoryEffects::EffectInstance>;

// `cast` asserts when the interface is not there, so call this for operations that declare
// effects; for the others the tests query the interface with `isa`.
Effects effectsOf(Operation *op) {
  Effects effects;
  cast<MemoryEffectOpInterface>(op).getEffects(effects);
  return effects;
}

// Strict on purpose: besides the kind and the resource, it requires that no value or symbol is
// named and that the stage is 0, so a later narrowing of the effect to an operand makes the tests
// fail.
bool isReadOnDefault(const MemoryEffects::EffectInstance &e) {
  return isa<MemoryEffects::Read>(e.getEffect()) &&
         e.getResource() == SideEffects::DefaultResource::get() &&
         !e.getValue() && !e.getSymbolRef() && e.getStage() == 0;
}

bool isWriteOnDefault(const MemoryEffects::EffectInstance &e) {
  return isa<MemoryEffects::Write>(e.getEffect()) &&
         e.getResource() == SideEffects::DefaultResource::get() &&
         !e.getValue() && !e.getSymbolRef() && e.getStage() == 0;
}

TEST_F(OrvScalarOpsTest, RegistersExactlyTheFiftyOneOperations) {
  unsigned count = 0;
  // Loading orvscalar may bring in other dialects, and builtin is there in any case, so the count
  // is filtered by namespace.
  for (RegisteredOperationName name : context.getRegisteredOperations())
    if (name.getDialectNamespace() == "orvscalar")
      ++count;
  EXPECT_EQ(count, 51u);
  EXPECT_TRUE(
      RegisteredOperationName::lookup("orvscalar.zero_bits_cnt", &context));
  // The counterpart of the lookup above: a name outside the registered set has to give an empty
  // optional.
  EXPECT_FALSE(
      RegisteredOperationName::lookup("orvscalar.atomic_nand", &context));
}

TEST_F(OrvScalarOpsTest, AtomicsReadThenWriteTheDefaultResource) {
  Operation *add =
      builder.create<AtomicAddOp>(loc, builder.getI32Type(), ptr(), value());
  Operation *cas = builder.create<AtomicCasOp>(loc, builder.getI32Type(), ptr(),
                                               value(), value());
  for (Operation *op : {add, cas}) {
    // The order is part of the check: index 0 has to be the read and index 1 the write, as an
    // atomic update reads the old value before storing the new one.
    Effects effects = effectsOf(op);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_TRUE(isReadOnDefault(effects[0]));
    EXPECT_TRUE(isWriteOnDefault(effects[1]));
    // An operation that writes memory must not be hoisted to a place where it might not have run,
    // so it offers no speculation interface.
    EXPECT_FALSE(isa<ConditionallySpeculatable>(op));
  }
}

TEST_F(OrvScalarOpsTest, TypedAccessEffects) {
  Operation *load = builder.create<LoadDevOp>(loc, builder.getI32Type(), ptr());
  Effects loadEffects = effectsOf(load);
  ASSERT_EQ(loadEffects.size(), 1u);
  EXPECT_TRUE(isReadOnDefault(loadEffects[0]));

  Operation *store =
      builder.create<StoreDevOp>(loc, ptr(), value(), velkir::CoreRole::aiv);
  Effects storeEffects = effectsOf(store);
  ASSERT_EQ(storeEffects.size(), 1u);
  EXPECT_TRUE(isWriteOnDefault(storeEffects[0]));

  // Appending keeps what the list already held.
  Effects both = effectsOf(load);
  // `both` starts with the one effect of the load, so appending the store's single write gives 2;
  // replacing the contents would give 1.
  cast<MemoryEffectOpInterface>(store).getEffects(both);
  EXPECT_EQ(both.size(), 2u);
}

TEST_F(OrvScalarOpsTest, PureAndUndeclaredQueries) {
  Operation *blockIdx =
      builder.create<GetBlockIdxOp>(loc, builder.getI64Type());
  // `isPure` needs both halves: the operation can be speculated and it is free of memory effects.
  // The empty list below covers the second half by itself.
  EXPECT_TRUE(isPure(blockIdx));
  EXPECT_TRUE(effectsOf(blockIdx).empty());

  Operation *status = builder.create<GetStatusOp>(loc, builder.getI64Type());
  // No effect interface means unknown effects, not none. Passes must therefore neither erase nor
  // merge two status queries, which could give different answers at different times.
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(status));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(status));
  EXPECT_FALSE(status->hasTrait<OpTrait::AlwaysSpeculatableImplTrait>());
  EXPECT_TRUE(status->hasTrait<OpTrait::OneTypedResult<IntegerType>::Impl>());

  Operation *tryWait = builder.create<TryWaitOp>(
      loc, builder.getI1Type(), buffer(), index(), value(), nullptr);
  // The bytecode interface goes with having properties, here `cmp`, and is independent of effects,
  // which stay undeclared.
  EXPECT_TRUE(isa<BytecodeOpInterface>(tryWait));
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(tryWait));
}

TEST_F(OrvScalarOpsTest, WaitDefaultsFillNullAttributes) {
  // The two null arguments are `cmp` and `pause_nops`; the builder replaces them with v1 and an
  // i64 50.
  auto wait = builder.create<CubeBusyWaitOp>(loc, buffer(), index(), value(),
                                             nullptr, nullptr);
  EXPECT_EQ(wait.getCmp(), orvenum::CmpOp::v1);
  EXPECT_EQ(wait.getPauseNops(), 50u);
  EXPECT_EQ(wait.getPauseNopsAttr().getType(), builder.getI64Type());

  // Each default is filled on its own: the given v3 is kept while the null `pause_nops` beside it
  // still becomes 50.
  auto given = builder.create<VecBusyWaitOp>(
      loc, buffer(), index(), value(),
      orvenum::CmpOpAttr::get(&context, orvenum::CmpOp::v3), nullptr);
  EXPECT_EQ(given.getCmp(), orvenum::CmpOp::v3);
  EXPECT_EQ(given.getPauseNops(), 50u);

  auto tryWait = builder.create<TryWaitOp>(loc, builder.getI1Type(), buffer(),
                                           index(), value(), nullptr);
  EXPECT_EQ(tryWait.getCmp(), orvenum::CmpOp::v1);
}

TEST_F(OrvScalarOpsTest, OptionalCoreAndNullableBuilderArguments) {
  auto store =
      builder.create<MemRefStoreOp>(loc, buffer(), index(), value(), nullptr);
  // `core` is optional here, so null stays null and the getter answers an empty optional, not a
  // default role.
  EXPECT_FALSE(store.getCore().has_value());
  // With no property set there is nothing to put into a dictionary, so the attribute form of the
  // properties is null, not an empty dictionary.
  EXPECT_FALSE(store->getPropertiesAsAttribute());
  auto debug = builder.create<DebugStoreScalarOp>(
      loc, buffer(), index(), value(),
      velkir::CoreRoleAttr::get(&context, velkir::CoreRole::aic));
  EXPECT_EQ(debug.getCore(), velkir::CoreRole::aic);

  // `raw` is a buffer of 16 i8 elements viewed as f32. The arguments after it are `byte_offset`
  // (8) and `allocation_bytes` (null); the latter has no default and the operation verifies
  // without it.
  auto view = builder.create<BitcastMemRefOp>(
      loc, MemRefType::get({4}, builder.getF32Type()), raw(),
      builder.getI64IntegerAttr(8), nullptr);
  EXPECT_FALSE(view.getAllocationBytesAttr());
  EXPECT_EQ(view.getByteOffset(), 8u);
  EXPECT_TRUE(succeeded(verify(view)));
}

TEST_F(OrvScalarOpsTest, DumpTensorAccessors) {
  // `args[6]` is the i64 block argument, passed for both i64 operands.
  auto dump =
      builder.create<DumpTensorOp>(loc, buffer(), index(), args[6], args[6],
                                   builder.getDenseI64ArrayAttr({16, 16}),
                                   TypeAttr::get(builder.getF16Type()));
  EXPECT_EQ(dump.getShape(), ArrayRef<int64_t>({16, 16}));
  EXPECT_EQ(dump.getDumpDtype(), builder.getF16Type());
  Effects effects = effectsOf(dump);
  // The dump counts as a read followed by a write; the write keeps an operation whose only purpose
  // is output from being removed as dead.
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_TRUE(isReadOnDefault(effects[0]));
  EXPECT_TRUE(isWriteOnDefault(effects[1]));
}

// Printing with verification skipped (as the C API and Python allow) must not
// dereference an unset required property.
TEST_F(OrvScalarOpsTest, PrintsUnsetRequiredPropertiesWithoutCrashing) {
  // The builder accepts a null attribute for a required property and does not complain; the
  // verifier would. The three operations after this one are left incomplete in the same way.
  auto store =
      builder.create<StoreDevOp>(loc, ptr(), value(), velkir::CoreRoleAttr());
  auto init = builder.create<XcommInitOp>(loc, builder.getI64Type(), buffer(),
                                          value(), velkir::CoreRoleAttr());
  auto convert = builder.create<Float2Int32Op>(
      loc, builder.getI32Type(), floatValue(), orvenum::RoundingModeAttr());
  auto view = builder.create<BitcastMemRefOp>(
      loc, MemRefType::get({4}, builder.getF32Type()), raw(), IntegerAttr(),
      IntegerAttr());

  // An unset enumeration prints as an empty string in the place of its keyword, so the text around
  // it keeps its shape.
  EXPECT_NE(printAssumingVerified(store).find("core \"\" :"),
            std::string::npos);
  EXPECT_NE(printAssumingVerified(init).find("core \"\" :"), std::string::npos);
  EXPECT_NE(printAssumingVerified(convert).find(", \"\" :"), std::string::npos);
  // `byte_offset` is a plain integer attribute, not an enumeration, and goes through MLIR's own
  // attribute printer, which writes this marker for null.
  EXPECT_NE(
      printAssumingVerified(view).find("byte_offset = <<NULL ATTRIBUTE>>"),
      std::string::npos);
}

TEST_F(OrvScalarOpsTest, TraitQueries) {
  Operation *blockIdx =
      builder.create<GetBlockIdxOp>(loc, builder.getI64Type());
  EXPECT_TRUE(blockIdx->hasTrait<OpTrait::ZeroOperands>());
  EXPECT_FALSE(blockIdx->hasTrait<OpTrait::OneOperand>());
  EXPECT_FALSE(blockIdx->hasTrait<OpTrait::IsTerminator>());
  // `get_block_idx` has no properties, so there is nothing for a bytecode interface to read or
  // write.
  EXPECT_FALSE(isa<BytecodeOpInterface>(blockIdx));

  Operation *view = builder.create<BitcastMemRefOp>(
      loc, MemRefType::get({4}, builder.getF32Type()), raw(),
      builder.getI64IntegerAttr(0), nullptr);
  // Interfaces are attached as traits, so they can also be queried through `hasTrait`; the result
  // has to agree with the `isa` style used in the other tests.
  EXPECT_TRUE(view->hasTrait<BytecodeOpInterface::Trait>());
  EXPECT_TRUE(view->hasTrait<ConditionallySpeculatable::Trait>());
  EXPECT_TRUE(view->hasTrait<OpTrait::OneTypedResult<MemRefType>::Impl>());
  EXPECT_TRUE(view->hasTrait<OpTrait::OneOperand>());
}

TEST_F(OrvScalarOpsTest, PropertiesCompareAndHashHandleByHandle) {
  auto first = builder.create<VecBusyWaitOp>(loc, buffer(), index(), value(),
                                             nullptr, nullptr);
  auto second = builder.create<VecBusyWaitOp>(loc, buffer(), index(), value(),
                                              nullptr, nullptr);
  OperationName name = first->getName();
  // Attributes are uniqued in the context, so the two default-filled operations hold identical
  // handles and comparing pointers is enough. That is also why their hashes agree.
  EXPECT_TRUE(name.compareOpProperties(first->getPropertiesStorage(),
                                       second->getPropertiesStorage()));
  EXPECT_EQ(first->hashProperties(), second->hashProperties());
  // One changed handle, 10 in place of the default 50, has to be enough to make the properties
  // differ.
  second.setPauseNopsAttr(builder.getI64IntegerAttr(10));
  EXPECT_FALSE(name.compareOpProperties(first->getPropertiesStorage(),
                                        second->getPropertiesStorage()));
}

TEST_F(OrvScalarOpsTest, InherentAttributesByName) {
  auto store =
      builder.create<StoreDevOp>(loc, ptr(), value(), velkir::CoreRole::aic);
  // A value of the wrong class clears the property; verification then
  // reports the missing attribute.
  store->setInherentAttr(builder.getStringAttr("core"),
                         builder.getStringAttr("aic"));
  EXPECT_FALSE(store.getCoreAttr());
  // For an operation with properties, an empty optional means that the name is not one of its
  // attributes. A known but unset one gives an optional that holds a null attribute.
  EXPECT_FALSE(store->getInherentAttr("rounding").has_value());

  // `popc` has no attributes of its own, yet the lookup answers with an optional that holds null.
  // So `has_value()` alone does not prove that an operation knows the name; test the attribute
  // inside as well.
  auto popc = builder.create<PopcOp>(loc, builder.getI32Type(), value());
  std::optional<Attribute> absent = popc->getInherentAttr("core");
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(*absent);
}

/// How an operation answers effect queries.
enum class Model { Declared, Pure, Unknown };

TEST(OrvScalarRegistryTest, InterfacesOfEveryOperation) {
  MLIRContext context;
  context.loadDialect<OrvScalarDialect>();
  // `model` sets the expected effect and speculation interfaces; `bytecode` is true for the
  // operations that have attributes.
  struct Row {
    const char *name;
    Model model;
    bool bytecode;
  };
  const Row rows[] = {
      {"atomic_add", Model::Declared, false},
      {"atomic_and", Model::Declared, false},
      {"atomic_cas", Model::Declared, false},
      {"atomic_dec", Model::Declared, false},
      {"atomic_exch", Model::Declared, false},
      {"atomic_inc", Model::Declared, false},
      {"atomic_max", Model::Declared, false},
      {"atomic_min", Model::Declared, false},
      {"atomic_or", Model::Declared, false},
      {"atomic_sub", Model::Declared, false},
      {"atomic_xor", Model::Declared, false},
      {"bind_gm_ptr", Model::Pure, false},
      {"bind_local_ptr", Model::Pure, false},
      {"bitcast_memref", Model::Pure, true},
      {"clear_nthbit", Model::Pure, false},
      {"clz", Model::Pure, false},
      {"cube_busy_wait", Model::Unknown, true},
      {"dcci_entire_atomic", Model::Unknown, false},
      {"dcci_entire_out", Model::Unknown, false},
      {"dcci_single", Model::Unknown, false},
      {"dci", Model::Unknown, false},
      {"debug_store_scalar", Model::Declared, true},
      {"dump_tensor", Model::Declared, true},
      {"ffs", Model::Pure, false},
      {"ffz", Model::Pure, false},
      {"float2int32", Model::Pure, true},
      {"get_block_idx", Model::Pure, false},
      {"get_block_num", Model::Pure, false},
      {"get_core_id", Model::Pure, false},
      {"get_squeeze_status", Model::Unknown, false},
      {"get_status", Model::Unknown, false},
      {"get_subblock_dim", Model::Pure, false},
      {"get_subblock_id", Model::Pure, false},
      {"get_system_cycle", Model::Unknown, false},
      {"get_vf_len", Model::Pure, false},
      {"xcomm_drain", Model::Declared, true},
      {"xcomm_init", Model::Declared, true},
      {"is_aic", Model::Pure, false},
      {"is_aiv", Model::Pure, false},
      {"load_dev", Model::Declared, false},
      {"memref_store", Model::Declared, true},
      {"popc", Model::Pure, false},
      {"read_nbi", Model::Declared, true},
      {"scalar_ptr", Model::Pure, false},
      {"set_nthbit", Model::Pure, false},
      {"sflbits", Model::Pure, false},
      {"store_dev", Model::Declared, true},
      {"try_wait", Model::Unknown, true},
      {"vec_busy_wait", Model::Unknown, true},
      {"write_nbi", Model::Declared, true},
      {"zero_bits_cnt", Model::Pure, false},
  };
  // The names in the table are distinct and each is looked up below, so with the registry count of
  // 51 tested above, no operation can be left out. A new operation needs a row here and a change
  // to both counts.
  EXPECT_EQ(std::size(rows), 51u);
  for (const Row &row : rows) {
    std::string name = std::string("orvscalar.") + row.name;
    std::optional<RegisteredOperationName> op =
        RegisteredOperationName::lookup(name, &context);
    // Fatal, because `op` is dereferenced in the checks that follow.
    ASSERT_TRUE(op) << name;
    // Together with the next two checks this decodes `Model`: `load_dev` (Declared) has the effect
    // interface alone, `popc` (Pure) has it and is also speculatable, and `get_status` (Unknown)
    // has none of the three.
    EXPECT_EQ(op->hasInterface<MemoryEffectOpInterface>(),
              row.model != Model::Unknown)
        << name;
    EXPECT_EQ(op->hasInterface<ConditionallySpeculatable>(),
              row.model == Model::Pure)
        << name;
    EXPECT_EQ(op->hasTrait<OpTrait::AlwaysSpeculatableImplTrait>(),
              row.model == Model::Pure)
        << name;
    EXPECT_EQ(op->hasInterface<BytecodeOpInterface>(), row.bytecode) << name;
    // The same column is checked twice, because the bytecode interface and a non-empty attribute
    // list have to occur together.
    EXPECT_EQ(!op->getAttributeNames().empty(), row.bytecode) << name;
    // No operation infers its result type, which is why the builder calls in the tests above pass
    // result types explicitly.
    EXPECT_FALSE(op->hasInterface<InferTypeOpInterface>()) << name;
  }
}

TEST(ScalarPtrTypeTest, UniquingAccessorsAndReplacement) {
  MLIRContext context;
  context.loadDialect<OrvScalarDialect>();
  Builder b(&context);
  auto gm = ScalarPtrType::get(&context, b.getF32Type(), orvenum::MemLoc::gm);
  // Types are uniqued, so equality compares handles: the same element type and location give the
  // same type, and changing either one gives another.
  EXPECT_EQ(gm,
            ScalarPtrType::get(&context, b.getF32Type(), orvenum::MemLoc::gm));
  EXPECT_NE(gm,
            ScalarPtrType::get(&context, b.getF32Type(), orvenum::MemLoc::ub));
  EXPECT_NE(gm,
            ScalarPtrType::get(&context, b.getF16Type(), orvenum::MemLoc::gm));
  EXPECT_EQ(gm.getDtype(), b.getF32Type());
  EXPECT_EQ(gm.getMemloc(), orvenum::MemLoc::gm);

  auto ub = ScalarPtrType::get(&context, b.getI8Type(), orvenum::MemLoc::ub);
  // The first list is for attributes and the second for types. The location is a plain enum
  // parameter and not a sub-element, so only the i8 is replaced and `ub` is carried over.
  Type replaced = ub.replaceImmediateSubElements({}, {b.getF16Type()});
  EXPECT_EQ(replaced,
            ScalarPtrType::get(&context, b.getF16Type(), orvenum::MemLoc::ub));

  std::string text;
  // The temporary stream is destroyed at the end of this statement, so whatever it buffered is in
  // `text` before the comparison.
  llvm::raw_string_ostream(text) << ub;
  // The text puts the location before the element type, the reverse of the argument order of
  // `get`.
  EXPECT_EQ(text, "!orvscalar.scalar_ptr<ub, i8>");
}

} // namespace

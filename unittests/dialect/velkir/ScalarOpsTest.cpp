//===- ScalarOpsTest.cpp - scalar memory and bit operation models ---------===//
//
// Registration, traits and interfaces of the 28 scalar global-memory and
// scalar bit operations, their inference on operand lists that no textual IR
// reaches (missing or wrongly typed operands), and the `core` and `rounding`
// properties.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "unittests/OpsTestSupport.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// How an operation meets the effect machinery.
enum class Model { Pure, Effects, None };

// One row of expected facts about a registered operation, compared field by field in
// RegistrationTraitsAndInterfaces. `model` settles three checks at once: Pure expects the
// memory-effect interface and both speculation checks to hold, Effects expects the memory-effect
// interface alone, and None expects none of the three.
struct OpRow {
  const char *name;
  TypeID id;
  Model model;
  // Independent of numResults: the bit operations have one result but do not infer its type, so
  // their builders must be given it, as CoreAndRoundingProperties does with i32 for
  // ScalarFloat2Int32Op.
  bool infers;
  unsigned numResults;
  const char *attribute; // the inherent attribute, or null
};

// The rows add up as 3 pointer, load and store operations, 11 atomics, 4 cache operations and 10
// bit operations, 28 in all. A new operation needs a row here and a higher count in the test that
// walks the table.
std::vector<OpRow> scalarOps() {
  // The atomics differ only in name and class: each has effects, infers its single result and
  // carries no attribute.
  auto atomic = [](const char *name, TypeID id) {
    return OpRow{name, id, Model::Effects, true, 1, nullptr};
  };
  // `attr` stays null for all bit operations but the float conversion, whose rounding mode is a
  // property.
  auto bit = [](const char *name, TypeID id, const char *attr = nullptr) {
    return OpRow{name, id, Model::Pure, false, 1, attr};
  };
  return {
      {"velkir.scalar_ptr", TypeID::get<ScalarPtrOp>(), Model::Pure, true, 1,
       nullptr},
      {"velkir.scalar_load_dev", TypeID::get<ScalarLoadDevOp>(),
       Model::Effects, true, 1, nullptr},
      {"velkir.scalar_store_dev", TypeID::get<ScalarStoreDevOp>(),
       Model::Effects, false, 0, "core"},
      atomic("velkir.scalar_atomic_add", TypeID::get<ScalarAtomicAddOp>()),
      atomic("velkir.scalar_atomic_and", TypeID::get<ScalarAtomicAndOp>()),
      atomic("velkir.scalar_atomic_cas", TypeID::get<ScalarAtomicCasOp>()),
      atomic("velkir.scalar_atomic_dec", TypeID::get<ScalarAtomicDecOp>()),
      atomic("velkir.scalar_atomic_exch", TypeID::get<ScalarAtomicExchOp>()),
      atomic("velkir.scalar_atomic_inc", TypeID::get<ScalarAtomicIncOp>()),
      atomic("velkir.scalar_atomic_max", TypeID::get<ScalarAtomicMaxOp>()),
      atomic("velkir.scalar_atomic_min", TypeID::get<ScalarAtomicMinOp>()),
      atomic("velkir.scalar_atomic_or", TypeID::get<ScalarAtomicOrOp>()),
      atomic("velkir.scalar_atomic_sub", TypeID::get<ScalarAtomicSubOp>()),
      atomic("velkir.scalar_atomic_xor", TypeID::get<ScalarAtomicXorOp>()),
      {"velkir.dcci_single", TypeID::get<DcciSingleOp>(), Model::Effects,
       false, 0, nullptr},
      {"velkir.dcci_entire_atomic", TypeID::get<DcciEntireAtomicOp>(),
       Model::None, false, 0, nullptr},
      {"velkir.dcci_entire_out", TypeID::get<DcciEntireOutOp>(), Model::None,
       false, 0, nullptr},
      {"velkir.dci", TypeID::get<DciOp>(), Model::None, false, 0, nullptr},
      bit("velkir.scalar_clz", TypeID::get<ScalarClzOp>()),
      bit("velkir.scalar_ffs", TypeID::get<ScalarFfsOp>()),
      bit("velkir.scalar_ffz", TypeID::get<ScalarFfzOp>()),
      bit("velkir.scalar_popc", TypeID::get<ScalarPopcOp>()),
      bit("velkir.scalar_zero_bits_cnt", TypeID::get<ScalarZeroBitsCntOp>()),
      bit("velkir.scalar_sflbits", TypeID::get<ScalarSflbitsOp>()),
      bit("velkir.scalar_set_nthbit", TypeID::get<ScalarSetNthbitOp>()),
      bit("velkir.scalar_clear_nthbit", TypeID::get<ScalarClearNthbitOp>()),
      bit("velkir.scalar_storage_cast", TypeID::get<ScalarStorageCastOp>()),
      bit("velkir.scalar_float2int32", TypeID::get<ScalarFloat2Int32Op>(),
          "rounding"),
  };
}

// The context and the builder come from the base fixture. Declaring `value` here hides any base
// overload of that name, so these tests describe types by their text.
class ScalarOpsTest : public ::tolvern::test::OpsTest<VelkirDialect> {
protected:
  /// A value of the type written in `text`.
  Value value(StringRef text) {
    // The text must parse: parseType returns a null type otherwise. Velkir types also need their
    // dialect to be loaded in `ctx`.
    Type type = parseType(text, &ctx);
    // A cast without inputs can produce a value of any type, so no real producer has to be built
    // and verified.
    return builder.create<UnrealizedConversionCastOp>(loc(), type, ValueRange{})
        .getResult(0);
  }
};

TEST_F(ScalarOpsTest, RegistrationTraitsAndInterfaces) {
  std::vector<OpRow> rows = scalarOps();
  // The loop checks just the rows it is given, so the count is what notices a row dropped from the
  // table.
  EXPECT_EQ(rows.size(), 28u);
  for (const OpRow &row : rows) {
    // Adds the operation name to each failure of this iteration, including those raised inside
    // expectLeafOp.
    SCOPED_TRACE(row.name);
    std::optional<RegisteredOperationName> info =
        RegisteredOperationName::lookup(row.name, &ctx);
    // Must be fatal, since `info` is dereferenced from here on. It ends the whole test, so later
    // rows are not checked after an unregistered name.
    ASSERT_TRUE(info.has_value());
    ::tolvern::test::expectLeafOp(*info, row.id, row.numResults);

    bool pure = row.model == Model::Pure;
    // MLIR treats an operation without this interface as having unknown effects, which is the
    // conservative reading wanted for the None rows.
    EXPECT_EQ(info->hasInterface<MemoryEffectOpInterface>(),
              row.model != Model::None);
    // The interface and the trait are expected together: an operation that touches memory must not
    // be hoisted past the condition that guards it.
    EXPECT_EQ(info->hasInterface<ConditionallySpeculatable>(), pure);
    EXPECT_EQ(info->hasTrait<OpTrait::AlwaysSpeculatableImplTrait>(), pure);
    EXPECT_EQ(info->hasInterface<InferTypeOpInterface>(), row.infers);
    EXPECT_FALSE(info->hasInterface<VelkirOrvPipeOpInterface>());

    // Bytecode support goes with having a property to serialize, so just the two rows that name an
    // attribute expect it.
    EXPECT_EQ(info->hasInterface<BytecodeOpInterface>(), row.attribute != nullptr);
    if (row.attribute) {
      ASSERT_EQ(info->getAttributeNames().size(), 1u);
      EXPECT_EQ(info->getAttributeNames()[0].getValue(), row.attribute);
    } else {
      EXPECT_TRUE(info->getAttributeNames().empty());
    }
    EXPECT_FALSE(info->hasTrait<OpTrait::FormattedGMDataConsumer>());
    EXPECT_FALSE(info->hasTrait<OpTrait::FormattedGMMetadataConsumer>());
  }
  // The table holds result counts, not static result types. These checks ask the C++ classes
  // directly: a pointer result is typed as PointerType, while the others accept any Type.
  EXPECT_TRUE(
      ScalarAtomicCasOp::hasTrait<OpTrait::OneTypedResult<Type>::Impl>());
  EXPECT_TRUE(ScalarPopcOp::hasTrait<OpTrait::OneTypedResult<Type>::Impl>());
  EXPECT_TRUE(
      ScalarPtrOp::hasTrait<OpTrait::OneTypedResult<PointerType>::Impl>());
  EXPECT_TRUE(ScalarAtomicCasOp::hasTrait<OpTrait::NOperands<3>::Impl>());
  EXPECT_TRUE(DciOp::hasTrait<OpTrait::ZeroOperands>());
}

// Inference reads only the operands that are there, and fails quietly when
// they are missing or of another class.
TEST_F(ScalarOpsTest, InferenceOnIncompleteOperands) {
  bool reported = false;
  // Returning success marks the diagnostic as handled, so it goes no further and leaves the flag
  // as its only trace.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &) {
    reported = true;
    return success();
  });
  Value pointer = value("!velkir.ptr<gm, ui64>");
  Value scalar = value("ui64");
  Value tensor = value("!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, "
                       "<<(16, 32)>, <(32, 1)>>, identity>");
  Value coord = value("!velkir.coord<(1, 2)>");
  Value shape = value("!velkir.shape<(1, 2)>");

  SmallVector<Type> types;
  EXPECT_TRUE(failed(infer<ScalarAtomicAddOp>({}, types)));
  EXPECT_TRUE(failed(infer<ScalarAtomicCasOp>({scalar}, types)));
  EXPECT_TRUE(failed(infer<ScalarLoadDevOp>({tensor}, types)));
  EXPECT_TRUE(types.empty());
  // Inference appends to `types`. The failures above left it empty, so these two calls must leave
  // exactly two entries, both ui64. The load has no scalar operand, so its ui64 can come only from
  // the pointee type.
  EXPECT_TRUE(succeeded(infer<ScalarAtomicIncOp>({pointer, scalar}, types)));
  EXPECT_TRUE(succeeded(infer<ScalarLoadDevOp>({pointer}, types)));
  EXPECT_EQ(types, SmallVector<Type>(2, scalar.getType()));

  // Starts afresh, because the pointer inference below must leave exactly one entry.
  types.clear();
  EXPECT_TRUE(failed(infer<ScalarPtrOp>({}, types)));
  EXPECT_TRUE(failed(infer<ScalarPtrOp>({tensor}, types)));
  // A shape is no substitute for a coordinate even with the same numbers, and in the next call a
  // pointer is none for a tensor.
  EXPECT_TRUE(failed(infer<ScalarPtrOp>({tensor, shape}, types)));
  EXPECT_TRUE(failed(infer<ScalarPtrOp>({pointer, coord}, types)));
  EXPECT_TRUE(types.empty());
  EXPECT_TRUE(succeeded(infer<ScalarPtrOp>({tensor, coord}, types)));
  // Memory space and element type both come from the tensor: ub and f16 give a ub pointer to f16.
  EXPECT_EQ(types, SmallVector<Type>{PointerType::get(
                       &ctx, MemLoc::ub, builder.getF16Type())});
  // Read after all the inference calls, so it covers the failing and the succeeding ones alike.
  EXPECT_FALSE(reported);

  // The generated inferring builders use the same rules.
  auto ptr = builder.create<ScalarPtrOp>(loc(), tensor, coord);
  // No result type is passed here. `types[0]` still holds the pointer type inferred above and
  // serves as the expected value.
  auto load = builder.create<ScalarLoadDevOp>(loc(), pointer);
  EXPECT_EQ(ptr.getType(), types[0]);
  EXPECT_EQ(load.getType(), scalar.getType());
}

TEST_F(ScalarOpsTest, CoreAndRoundingProperties) {
  Value pointer = value("!velkir.ptr<gm, i32>");
  Value word = value("i32");
  auto store = builder.create<ScalarStoreDevOp>(loc(), word, pointer,
                                                CoreRole::aiv);
  EXPECT_EQ(store.getCore(), CoreRole::aiv);
  // Comparing whole attributes pins the width as well as the value: aiv is stored as an i32 of 1.
  // The optional tells an unknown name apart from a known one.
  EXPECT_EQ(store->getInherentAttr("core"),
            std::optional<Attribute>(builder.getI32IntegerAttr(1)));
  EXPECT_TRUE(succeeded(verify(store)));

  Value f = value("f32");
  auto convert = builder.create<ScalarFloat2Int32Op>(
      loc(), builder.getI32Type(), f, RoundingMode::rna);
  EXPECT_EQ(convert.getRounding(), RoundingMode::rna);
  EXPECT_EQ(convert->getPropertiesAsAttribute(),
            builder.getDictionaryAttr(builder.getNamedAttr(
                "rounding", builder.getI32IntegerAttr(1))));

  // Only an attribute of the enumeration is stored: a value out of range or
  // of another width unsets the property.
  convert->setInherentAttr(builder.getStringAttr("rounding"),
                           builder.getI32IntegerAttr(8));
  // The attribute getter can show an empty slot, as it returns the stored attribute or null.
  EXPECT_FALSE(convert.getRoundingAttr());
  // The value 1 is valid for `core`, as the check above shows, so the i64 width alone causes the
  // refusal.
  store->setInherentAttr(builder.getStringAttr("core"),
                         builder.getI64IntegerAttr(1));
  EXPECT_FALSE(store.getCoreAttr());
  std::string message;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  // The hook itself returns nothing to its caller, so the emptied slot comes to light here, where
  // verification finds the required attribute gone.
  EXPECT_TRUE(failed(verify(store)));
  EXPECT_EQ(message, "'velkir.scalar_store_dev' op requires attribute 'core'");
}

} // namespace

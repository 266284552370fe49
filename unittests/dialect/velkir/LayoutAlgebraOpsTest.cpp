//===- LayoutAlgebraOpsTest.cpp - layout-algebra operation models ---------===//
//
// Registration, trait and interface answers, property hooks and builders of
// the layout-algebra operations: the parts of their models that textual IR
// cannot reach.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"
#include "unittests/OpsTestSupport.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/PatternMatch.h"
#include "mlir/IR/Verifier.h"
#include "mlir/AsmParser/AsmParser.h"
#include "llvm/Support/raw_ostream.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Compares what MLIR's registry, traits and generated hooks report about the layout-algebra
// operations with fixed expectations. A table of rows gives the name, the class identity and the
// two answers that vary within the family, and the registration test walks it. The other tests
// build a few operations through the fixture's builder, mostly starting from a `make_shape` value,
// and then query them through the typed class or the raw Operation. Tests that expect an error
// install their own diagnostic handler and compare the captured text.
struct OpRow {
  const char *name;
  // Identity of the C++ class that the registered name must resolve to.
  TypeID id;
  // True when the result type follows from the operands. It is false for the six `make_*`
  // operations, whose result type the caller has to supply.
  bool infers;
  // True for `extract_layout` and `extract_physical_layout`, the two rows that carry the
  // FormattedGMMetadataConsumer trait.
  bool metadataConsumer;
};

// The 21 layout-algebra operations.
std::vector<OpRow> layoutAlgebraOps() {
  return {
      {"velkir.assume_positive", TypeID::get<AssumePositiveOp>(), true, false},
      {"velkir.ceil_div", TypeID::get<CeilDivOp>(), true, false},
      {"velkir.crd2idx", TypeID::get<Crd2IdxOp>(), true, false},
      {"velkir.extract_dim", TypeID::get<ExtractDimOp>(), true, false},
      {"velkir.extract_layout", TypeID::get<ExtractLayoutOp>(), true, true},
      {"velkir.extract_physical_layout",
       TypeID::get<ExtractPhysicalLayoutOp>(), true, true},
      {"velkir.extract_physical_shape", TypeID::get<ExtractPhysicalShapeOp>(),
       true, false},
      {"velkir.extract_physical_stride",
       TypeID::get<ExtractPhysicalStrideOp>(), true, false},
      {"velkir.extract_shape", TypeID::get<ExtractShapeOp>(), true, false},
      {"velkir.extract_stride", TypeID::get<ExtractStrideOp>(), true, false},
      {"velkir.idx2crd", TypeID::get<Idx2CrdOp>(), true, false},
      {"velkir.int_select", TypeID::get<IntSelectOp>(), true, false},
      {"velkir.make_coord", TypeID::get<MakeCoordOp>(), false, false},
      {"velkir.make_layout", TypeID::get<MakeLayoutOp>(), false, false},
      {"velkir.make_partition_tiler", TypeID::get<MakePartitionTilerOp>(),
       false, false},
      {"velkir.make_shape", TypeID::get<MakeShapeOp>(), false, false},
      {"velkir.make_stride", TypeID::get<MakeStrideOp>(), false, false},
      {"velkir.make_tile", TypeID::get<MakeTileOp>(), false, false},
      {"velkir.partition_span", TypeID::get<PartitionSpanOp>(), true, false},
      {"velkir.partition_valid", TypeID::get<PartitionValidOp>(), true, false},
      {"velkir.size", TypeID::get<SizeOp>(), true, false},
  };
}

class LayoutAlgebraOpsTest : public ::tolvern::test::OpsTest<VelkirDialect> {
protected:

  // Finds names of registered operations only, so a misspelled row or an operation left out of the
  // dialect shows up as a failure that quotes the name.
  RegisteredOperationName lookup(StringRef name) {
    std::optional<RegisteredOperationName> info =
        RegisteredOperationName::lookup(name, &ctx);
    EXPECT_TRUE(info.has_value()) << name.str();
    return *info;
  }
  // Builds a shape without operands, so the text should have static leaves: a -1 leaf takes its
  // value from an operand. The cast asserts if the text names another type.
  Value makeShape(StringRef text) {
    auto type = cast<ShapeType>(parseType(text, &ctx));
    return builder.create<MakeShapeOp>(loc(), type, ValueRange{});
  }
};

TEST_F(LayoutAlgebraOpsTest, RegistrationTraitsAndInterfaces) {
  int inferring = 0;
  for (const OpRow &row : layoutAlgebraOps()) {
    SCOPED_TRACE(row.name);
    RegisteredOperationName info = lookup(row.name);
    EXPECT_EQ(&info.getDialect(), ctx.getLoadedDialect<VelkirDialect>());

    // Structure shared by the family.
    ::tolvern::test::expectLeafOp(info, row.id, 1);

    // Pure: always speculatable, an effect interface without effects.
    EXPECT_TRUE(info.hasTrait<ConditionallySpeculatable::Trait>());
    // `hasTrait` asks the trait list of the operation class, while `hasInterface` asks the map of
    // interface models. Both are queried because one could be present without the other.
    EXPECT_TRUE(info.hasTrait<OpTrait::AlwaysSpeculatableImplTrait>());
    EXPECT_TRUE(info.hasTrait<MemoryEffectOpInterface::Trait>());
    EXPECT_TRUE(info.hasInterface<MemoryEffectOpInterface>());

    // Every interface trait comes with its model, and only then.
    EXPECT_EQ(info.hasTrait<InferTypeOpInterface::Trait>(), row.infers);
    EXPECT_EQ(info.hasInterface<InferTypeOpInterface>(), row.infers);
    inferring += row.infers;

    // `extract_dim` is the one operation here with an inherent attribute. That gives it property
    // storage of nonzero size and the bytecode interface that serializes it; the others must have
    // neither.
    bool hasProperties = StringRef(row.name) == "velkir.extract_dim";
    EXPECT_EQ(info.hasInterface<BytecodeOpInterface>(), hasProperties);
    EXPECT_EQ(info.getOpPropertyByteSize() != 0, hasProperties);
    if (hasProperties) {
      // Fatal on a mismatch, because the next check indexes the list.
      ASSERT_EQ(info.getAttributeNames().size(), 1u);
      EXPECT_EQ(info.getAttributeNames()[0].getValue(), "index");
    } else {
      EXPECT_TRUE(info.getAttributeNames().empty());
    }

    // None runs on a hardware pipe.
    EXPECT_FALSE(info.hasInterface<VelkirOrvPipeOpInterface>());
    EXPECT_FALSE(info.hasTrait<VelkirOrvPipeOpInterface::Trait>());
    EXPECT_FALSE(info.hasInterface<TypedAddressBoundaryOpInterface>());
    EXPECT_FALSE(info.hasInterface<RegionArgumentForwardingOpInterface>());

    EXPECT_EQ(info.hasTrait<OpTrait::FormattedGMMetadataConsumer>(),
              row.metadataConsumer);
    EXPECT_FALSE(info.hasTrait<OpTrait::FormattedGMDataConsumer>());
    EXPECT_FALSE(info.hasTrait<OpTrait::ConstantLike>());
    EXPECT_FALSE(info.hasTrait<OpTrait::IsTerminator>());

    // No operation contributes canonicalization patterns.
    RewritePatternSet patterns(&ctx);
    // This asks the operation's own hook; the dialect-wide hook is a separate source of patterns
    // and is checked after the loop.
    info.getCanonicalizationPatterns(patterns, &ctx);
    EXPECT_TRUE(patterns.getNativePatterns().empty());
  }
  // 21 rows less the six `make_*` ones. The count guards the table itself, since a row with a
  // wrong flag could otherwise go unnoticed only if the operation were wrong in the same way.
  EXPECT_EQ(inferring, 15);
  RewritePatternSet patterns(&ctx);
  ctx.getLoadedDialect<VelkirDialect>()->getCanonicalizationPatterns(patterns);
  EXPECT_TRUE(patterns.getNativePatterns().empty());
}

TEST_F(LayoutAlgebraOpsTest, TypedResultTraits) {
  // The trait's type parameter decides what the typed `getType` returns. Each parameter makes a
  // different trait, so having the IntegerType one does not imply the one for plain Type.
  EXPECT_TRUE(SizeOp::hasTrait<OpTrait::OneTypedResult<IntegerType>::Impl>());
  EXPECT_FALSE(SizeOp::hasTrait<OpTrait::OneTypedResult<Type>::Impl>());
  EXPECT_TRUE(
      AssumePositiveOp::hasTrait<OpTrait::OneTypedResult<Type>::Impl>());
  EXPECT_TRUE(MakeShapeOp::hasTrait<OpTrait::OneTypedResult<ShapeType>::Impl>());
  // The one required operand is the selector; the candidates after it are variadic. The next trait
  // makes selector, candidates and result share one type.
  EXPECT_TRUE(IntSelectOp::hasTrait<OpTrait::AtLeastNOperands<1>::Impl>());
  EXPECT_TRUE(IntSelectOp::hasTrait<OpTrait::SameOperandsAndResultType>());
  EXPECT_TRUE(MakeShapeOp::hasTrait<OpTrait::VariadicOperands>());
  EXPECT_TRUE(Crd2IdxOp::hasTrait<OpTrait::NOperands<2>::Impl>());
  EXPECT_TRUE(ExtractDimOp::hasTrait<OpTrait::OneOperand>());
}

TEST_F(LayoutAlgebraOpsTest, ExtractDimProperties) {
  Value shape = makeShape("!velkir.shape<(4, 8)>");
  auto op = builder.create<ExtractDimOp>(loc(), builder.getI64Type(), shape,
                                         builder.getI64IntegerAttr(1));
  EXPECT_FALSE(dyn_cast<VelkirOrvPipeOpInterface>(op.getOperation()));
  EXPECT_FALSE(dyn_cast<VelkirOrvPipeOpInterface>(shape.getDefiningOp()));
  // `getIndex` gives the unsigned number and `getIndexAttr` the stored attribute; both read the
  // same property.
  EXPECT_EQ(op.getIndex(), 1u);
  EXPECT_EQ(op.getIndexAttr(), builder.getI64IntegerAttr(1));
  EXPECT_TRUE(succeeded(verify(op)));

  Operation *raw = op.getOperation();
  Attribute dict = raw->getPropertiesAsAttribute();
  // The dictionary form has one entry per property, here just `index`.
  EXPECT_EQ(dict, builder.getDictionaryAttr(builder.getNamedAttr(
                      "index", builder.getI64IntegerAttr(1))));
  EXPECT_EQ(raw->getInherentAttr("index"),
            std::optional<Attribute>(builder.getI64IntegerAttr(1)));
  // An unknown name gives an empty optional, which differs from a known name whose attribute is
  // unset.
  EXPECT_FALSE(raw->getInherentAttr("other").has_value());

  // A clone has equal properties and an equal property hash.
  Operation *clone = raw->clone();
  // A fresh clone belongs to no block; inserting it gives it an owner that will destroy it.
  builder.insert(clone);
  RegisteredOperationName info = lookup("velkir.extract_dim");
  EXPECT_TRUE(info.compareOpProperties(raw->getPropertiesStorage(),
                                       clone->getPropertiesStorage()));
  EXPECT_EQ(info.hashOpProperties(raw->getPropertiesStorage()),
            info.hashOpProperties(clone->getPropertiesStorage()));
  // Only the clone changes, to 0, while the original keeps 1. The comparison below therefore also
  // shows that the two have separate storage.
  clone->setInherentAttr(builder.getStringAttr("index"),
                         builder.getI64IntegerAttr(0));
  EXPECT_FALSE(info.compareOpProperties(raw->getPropertiesStorage(),
                                        clone->getPropertiesStorage()));

  // A value of the wrong kind unsets the attribute; verification then
  // reports it missing.
  std::string message;
  // Returning success consumes the diagnostic, so it is not passed on to other handlers. `message`
  // holds the latest text, and later errors in this test overwrite it.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  // The setter reports nothing itself; the effect appears in the null attribute and then in the
  // verifier.
  clone->setInherentAttr(builder.getStringAttr("index"),
                         builder.getStringAttr("x"));
  EXPECT_FALSE(cast<ExtractDimOp>(clone).getIndexAttr());
  EXPECT_TRUE(failed(verify(clone)));
  EXPECT_EQ(message, "'velkir.extract_dim' op requires attribute 'index'");

  // Setting properties from something that is not a dictionary fails.
  EXPECT_TRUE(failed(clone->setPropertiesFromAttribute(
      builder.getI64IntegerAttr(1), [&]() { return emitError(loc()); })));
  EXPECT_EQ(message, "expected DictionaryAttr to set properties");
}

TEST_F(LayoutAlgebraOpsTest, OperationsWithoutProperties) {
  Value shape = makeShape("!velkir.shape<4>");
  Operation *op = shape.getDefiningOp();
  std::string message;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  // Even an empty dictionary is refused: the failure comes from having no properties at all, not
  // from the contents.
  EXPECT_TRUE(failed(op->setPropertiesFromAttribute(
      builder.getDictionaryAttr({}), [&]() { return emitError(loc()); })));
  EXPECT_EQ(message, "this operation does not support properties");
  EXPECT_FALSE(op->getPropertiesAsAttribute());
  RegisteredOperationName info = lookup("velkir.make_shape");
  // With nothing to hash, the hook returns a constant, so this operation's properties add no
  // distinction between instances.
  EXPECT_EQ(info.hashOpProperties(op->getPropertiesStorage()),
            llvm::hash_code(0));
}

TEST_F(LayoutAlgebraOpsTest, NothingFolds) {
  Value selector = builder.create<ExtractDimOp>(
      loc(), makeShape("!velkir.shape<4>"), builder.getI64IntegerAttr(0));
  auto select = builder.create<IntSelectOp>(loc(), selector,
                                            ValueRange{selector, selector});
  // Even with every operand constant, the fold hook fails and leaves
  // everything as it was.
  SmallVector<OpFoldResult> results;
  // One constant for the selector and one for each of the two candidates, so a folder would know
  // everything it needs to pick candidate 0.
  SmallVector<Attribute> operands(3, builder.getI64IntegerAttr(0));
  EXPECT_TRUE(failed(select->fold(operands, results)));
  // An in-place fold would leave `results` empty too, which is why the failure and the operand
  // count are checked as well.
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(select->getNumOperands(), 3u);
}

TEST_F(LayoutAlgebraOpsTest, InferringBuilders) {
  Value shape = makeShape("!velkir.shape<(4, 8)>");
  // Generated i64 inference.
  auto dim = builder.create<ExtractDimOp>(loc(), shape,
                                          builder.getI64IntegerAttr(0));
  EXPECT_EQ(dim.getType(), builder.getI64Type());
  // The type of operand 0.
  auto positive = builder.create<AssumePositiveOp>(loc(), dim.getResult());
  EXPECT_EQ(positive.getType(), builder.getI64Type());
  auto select =
      builder.create<IntSelectOp>(loc(), dim.getResult(), ValueRange{dim});
  EXPECT_EQ(select.getType(), builder.getI64Type());
  EXPECT_TRUE(succeeded(verify(module)));

  // Declared and inferred lists of different lengths are incompatible.
  Type i64 = builder.getI64Type();
  // The lengths have to be compared before the elements; the one declared type here does match the
  // first inferred one.
  EXPECT_FALSE(SizeOp::isCompatibleReturnTypes(TypeRange{i64},
                                               TypeRange{i64, i64}));
  // Refinement without a location reports nothing.
  bool reported = false;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &) {
    reported = true;
    return success();
  });
  // Inference gives i64, so a declared i32 makes the refinement fail.
  SmallVector<Type> declared{builder.getI32Type()};
  EXPECT_TRUE(failed(ExtractDimOp::refineReturnTypes(
      &ctx, std::nullopt, ValueRange{shape}, builder.getDictionaryAttr({}),
      dim->getPropertiesStorage(), RegionRange{}, declared)));
  // Errors are emitted only when a location is passed. The caller's list must also survive the
  // failure unchanged.
  EXPECT_FALSE(reported);
  EXPECT_EQ(declared[0], builder.getI32Type());
}

TEST_F(LayoutAlgebraOpsTest, IntSelectWithoutCandidatePrints) {
  Value selector = builder.create<ExtractDimOp>(
      loc(), makeShape("!velkir.shape<4>"), builder.getI64IntegerAttr(0));
  // The result type is passed explicitly and the candidate list is empty.
  auto select = builder.create<IntSelectOp>(loc(), builder.getI64Type(),
                                            selector, ValueRange{});
  (void)select;
  std::string text;
  llvm::raw_string_ostream os(text);
  // Without `assumeVerified` the printer verifies first and falls back to the generic form for IR
  // that fails, so the custom printer would not be reached for an invalid operation.
  module->print(os, OpPrintingFlags().assumeVerified());
  // `make_shape` is %0 and `extract_dim` is %1. The comma after the selector is printed
  // regardless, so an empty candidate list leaves two spaces before the colon.
  EXPECT_NE(os.str().find("%2 = velkir.int_select %1,  : i64\n"),
            std::string::npos)
      << os.str();
}

// The shared unsigned index check (catalogue helper for gathers/scatters).
TEST_F(LayoutAlgebraOpsTest, UnsignedIndexCheck) {
  // Serves only as the place to report errors, which is why the messages name `make_shape`
  // although they speak of gathers and scatters.
  Operation *op = makeShape("!velkir.shape<4>").getDefiningOp();
  std::string message;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  Type ui32 = IntegerType::get(&ctx, 32, IntegerType::Unsigned);
  Type ui16 = IntegerType::get(&ctx, 16, IntegerType::Unsigned);
  // The type has to match in width and in signedness: ui16 fails on width, and the signless i32
  // fails although it has 32 bits.
  EXPECT_TRUE(succeeded(verifyIndexFitsUnsigned(op, ui32, 32, "gather")));
  EXPECT_TRUE(message.empty());
  EXPECT_TRUE(failed(verifyIndexFitsUnsigned(op, ui16, 32, "gather")));
  EXPECT_EQ(message,
            "'velkir.make_shape' op gather index must be ui32, got 'ui16'");
  EXPECT_TRUE(failed(verifyIndexFitsUnsigned(op, builder.getI32Type(), 32,
                                             "scatter")));
  EXPECT_EQ(message,
            "'velkir.make_shape' op scatter index must be ui32, got 'i32'");
}

} // namespace

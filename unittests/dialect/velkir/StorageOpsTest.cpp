//===- StorageOpsTest.cpp - pointer, tensor and storage operation models --===//
//
// Result-type inference, builders and property hooks of the pointer and
// tensor construction and the allocation and storage-access operations
// where textual IR cannot reach them: the precedence of the attribute
// dictionary over the properties, failures without a diagnostic, and
// producers that have not been verified.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// The inferences read two things back from this type, the space ub and the element f16. A pointer
// extracted from it is therefore a ub pointer to f16, unless a dtype replaces the element.
constexpr const char *kUbTensor =
    "!velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>";
// Differs from kUbTensor in the memory space alone, so a different outcome can be put down to the
// space.
constexpr const char *kGmTensor =
    "!velkir.tensor<<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>";
// Names and types pair up by position: "scale" is the second field and so has the second type,
// f64.
constexpr const char *kParamsRef =
    "!velkir.datastruct_ref<gm, readwrite, <\"Params\", [\"n\", \"scale\"], "
    "[i32, f64], [0, 8], 16, 8>>";

// Holds a context, a module and an error log that are fresh for each test. Operations built by a
// test go into the module, and errors reported through the context collect in `errors` until
// something clears them.
class StorageOpsTest : public ::testing::Test {
protected:
  StorageOpsTest() : builder(&ctx), loc(UnknownLoc::get(&ctx)) {
    // Both dialects must be loaded before a test parses a velkir type or builds an arith constant.
    ctx.loadDialect<VelkirDialect, arith::ArithDialect>();
    module = ModuleOp::create(loc);
    // New operations land in the module body, which owns them, so tests need not free what they
    // build.
    builder.setInsertionPointToEnd(module.getBody());
    // Every error reported while a test runs is counted here.
    handler.emplace(&ctx, [this](Diagnostic &diag) {
      // Warnings, remarks and notes are swallowed without being logged, so an empty `errors`
      // speaks of errors alone.
      if (diag.getSeverity() == DiagnosticSeverity::Error)
        errors.push_back(diag.str());
      return success();
    });
  }
  // ModuleOp is a handle that owns nothing, so the module has to be erased by hand. The destructor
  // body runs before the members are destroyed, while the context is still alive.
  ~StorageOpsTest() override { module->erase(); }

  Type type(StringRef text) {
    Type parsed = parseType(text, &ctx);
    // Names the text that failed to parse and carries on with a null type. The fatal ASSERT form
    // cannot be used in a function that returns a value.
    EXPECT_TRUE(parsed) << text.str();
    return parsed;
  }

  /// A value of `text`'s type with no producer worth reading.
  Value value(StringRef text) {
    return builder
        .create<UnrealizedConversionCastOp>(loc, TypeRange{type(text)},
                                            ValueRange{})
        .getResult(0);
  }

  // Declared first, so that it is built before the builder and location that use it and destroyed
  // after the handler registered on it.
  MLIRContext ctx;
  OpBuilder builder;
  Location loc;
  ModuleOp module;
  std::optional<ScopedDiagnosticHandler> handler;
  std::vector<std::string> errors;
};

// The element type is looked up in the dictionary, then in the properties, then in the tensor. The
// three sources hold i8, f32 and f16, so the inferred pointer shows which one was used.
TEST_F(StorageOpsTest, ExtractPointerReadsDictionaryBeforeProperties) {
  Value tensor = value(kUbTensor);
  ExtractPointerOp::Properties props;
  props.dtype = TypeAttr::get(builder.getF32Type());
  auto dictionary = builder.getDictionaryAttr(
      builder.getNamedAttr("dtype", TypeAttr::get(builder.getI8Type())));

  struct Case {
    const char *name;
    DictionaryAttr attributes;
    // Null stands for a call without properties. Otherwise it points at `props`, which outlives
    // the loop.
    ExtractPointerOp::Properties *properties;
    Type expectedDtype;
  };
  Case cases[] = {
      {"dictionary wins", dictionary, &props, builder.getI8Type()},
      {"properties alone", DictionaryAttr(), &props, builder.getF32Type()},
      {"neither", DictionaryAttr(), nullptr, builder.getF16Type()},
  };
  for (const Case &c : cases) {
    SmallVector<Type> inferred;
    ASSERT_TRUE(succeeded(ExtractPointerOp::inferReturnTypes(
        &ctx, loc, ValueRange{tensor}, c.attributes,
        OpaqueProperties(c.properties), RegionRange(), inferred)))
        << c.name;
    // Fatal, because the next check reads the first element.
    ASSERT_EQ(inferred.size(), 1u) << c.name;
    EXPECT_EQ(inferred[0], PointerType::get(&ctx, MemLoc::ub, c.expectedDtype))
        << c.name;
  }
}

TEST_F(StorageOpsTest, InferencesFailSilentlyOnWrongOperands) {
  Value gm = value(kGmTensor);
  Value notTensor = value("i64");
  SmallVector<Type> inferred;
  // Takes the function as `auto` because each call passes the static inference of another class.
  // The dictionary and the properties are empty, so the operands alone decide.
  auto infer = [&](auto inferFn, ValueRange operands) {
    inferred.clear();
    return succeeded(inferFn(&ctx, loc, operands, DictionaryAttr(),
                             OpaqueProperties(nullptr), RegionRange(),
                             inferred));
  };
  // The space is what fails here: BuildersForCheckedOperands makes a valid MakeBufOp from a ub
  // tensor and an i64.
  EXPECT_FALSE(infer(MakeBufOp::inferReturnTypes, ValueRange{gm, notTensor}));
  EXPECT_FALSE(infer(MakeBufOp::inferReturnTypes, ValueRange{}));
  EXPECT_FALSE(infer(ExtractPointerOp::inferReturnTypes, ValueRange{}));
  EXPECT_FALSE(infer(ExtractPointerOp::inferReturnTypes, notTensor));
  EXPECT_FALSE(infer(ArrayLoadOp::inferReturnTypes, notTensor));
  // The tensor is there but its coordinate is missing.
  EXPECT_FALSE(infer(MemRefLoadOp::inferReturnTypes, ValueRange{gm}));
  EXPECT_FALSE(infer(DataStructGetOp::inferReturnTypes, notTensor));
  EXPECT_TRUE(inferred.empty());
  // `errors` is not cleared between the calls, so this one check covers all seven.
  EXPECT_TRUE(errors.empty());
}

// The load accepts a channel in place of a tensor and yields the element type of the tensor inside
// it, f16, not that tensor type.
TEST_F(StorageOpsTest, MemRefLoadLooksThroughChannels) {
  Value channel =
      value(std::string("!velkir.channel<") + kUbTensor + ", 2, same_core>");
  Value coord = value("!velkir.coord<(1)>");
  SmallVector<Type> inferred;
  ASSERT_TRUE(succeeded(MemRefLoadOp::inferReturnTypes(
      &ctx, loc, ValueRange{channel, coord}, DictionaryAttr(),
      OpaqueProperties(nullptr), RegionRange(), inferred)));
  EXPECT_EQ(inferred, SmallVector<Type>{builder.getF16Type()});
}

TEST_F(StorageOpsTest, DataStructRefLoadReportsUnresolvedPaths) {
  Value ref = value(kParamsRef);
  // Builds a path of one step. It reaches the inference through the dictionary, since the
  // properties passed below are null.
  auto path = [&](StringRef field) {
    return builder.getDictionaryAttr(builder.getNamedAttr(
        "field_path", builder.getArrayAttr({builder.getStringAttr(field)})));
  };
  SmallVector<Type> inferred;
  ASSERT_TRUE(succeeded(DataStructRefLoadOp::inferReturnTypes(
      &ctx, loc, ValueRange{ref}, path("scale"), OpaqueProperties(nullptr),
      RegionRange(), inferred)));
  // "scale" is looked up by name and gives the type at its position, f64.
  EXPECT_EQ(inferred, SmallVector<Type>{builder.getF64Type()});
  EXPECT_TRUE(errors.empty());

  // Without a location the error goes to the unknown location.
  inferred.clear();
  // Unlike the inferences that fail silently above, an unresolved field path is reported, and just
  // once.
  EXPECT_FALSE(succeeded(DataStructRefLoadOp::inferReturnTypes(
      &ctx, std::nullopt, ValueRange{ref}, path("x"), OpaqueProperties(nullptr),
      RegionRange(), inferred)));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "unknown field 'x' in \"Params\"");
}

TEST_F(StorageOpsTest, BuildersForCheckedOperands) {
  Value tensor = value(kUbTensor);
  auto pointer = builder.create<ExtractPointerOp>(
      loc, tensor, TypeAttr::get(builder.getI8Type()));
  EXPECT_EQ(pointer.getType(),
            PointerType::get(&ctx, MemLoc::ub, builder.getI8Type()));
  // The dtype is optional: it is set here because the builder was given one, and the result type
  // follows it rather than the f16 of the tensor.
  EXPECT_EQ(pointer.getDtype(), std::optional<Type>(builder.getI8Type()));

  // With neither a dtype nor attributes the pointer falls back to the element type of the tensor.
  auto own = builder.create<ExtractPointerOp>(loc, ValueRange{tensor},
                                              ArrayRef<NamedAttribute>{});
  EXPECT_EQ(own.getType(),
            PointerType::get(&ctx, MemLoc::ub, builder.getF16Type()));

  Value id = value("i64");
  auto buffer = builder.create<MakeBufOp>(loc, tensor.getType(), tensor, id);
  EXPECT_TRUE(succeeded(mlir::verify(buffer)));
  EXPECT_TRUE(errors.empty());
}

TEST_F(StorageOpsTest, OptionalPropertiesStayEmpty) {
  Value tensor = value(kUbTensor);
  // The qualifier is needed: mlir also has a TensorType, and with both namespaces in use the bare
  // name would be ambiguous.
  auto tensorType = cast<velkir::TensorType>(tensor.getType());
  Value pointer = value("!velkir.ptr<ub, f16>");
  Value layout = value("!velkir.layout<<(8)>, <(1)>>");

  auto bare = builder.create<MakeMemRefOp>(loc, tensorType, pointer, layout,
                                           /*storage_size_bytes=*/nullptr);
  EXPECT_FALSE(bare.getStorageSizeBytes().has_value());
  // With its only optional argument left out the operation has no dictionary at all, rather than
  // an empty one.
  EXPECT_FALSE(bare->getPropertiesAsAttribute());

  auto sized = builder.create<MakeMemRefOp>(loc, tensorType, pointer, layout,
                                            builder.getI64IntegerAttr(16));
  EXPECT_EQ(sized.getStorageSizeBytes(), std::optional<uint64_t>(16));

  auto rewind = builder.create<OnChipRewindOp>(loc);
  // Built without arguments, so the true value comes from the default.
  EXPECT_TRUE(rewind.getResetSyncId());
}

TEST_F(StorageOpsTest, ConstantReaderSurvivesUnverifiedProducers) {
  // An arith.constant without its value, as malformed IR can hold when it
  // is read before it is verified.
  OperationState state(loc, arith::ConstantOp::getOperationName());
  // The result type is given by hand, since there is no value attribute to infer it from. Creating
  // the operation does not verify it, which lets the malformed constant exist.
  state.addTypes(builder.getI64Type());
  Operation *hollow = builder.create(state);
  // The reader must return nothing here instead of reading the absent value.
  EXPECT_FALSE(getConstantIntValue(hollow->getResult(0)).has_value());

  Value seven = builder.create<arith::ConstantIndexOp>(loc, 7);
  std::optional<APInt> read = getConstantIntValue(seven);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->getSExtValue(), 7);

  // A producer that is not a constant and a null value both give an empty result, so callers need
  // not test for either first.
  EXPECT_FALSE(getConstantIntValue(value("i64")).has_value());
  EXPECT_FALSE(getConstantIntValue(Value()).has_value());
}

// Where a ub memref_store is accepted. The VF operations are matched by
// name; here they are unregistered stand-ins, since a registered VF verifies
// the operations of its body before any of them is verified.
class MemRefStoreScopeTest : public StorageOpsTest {
protected:
  // The base constructor has already built `ctx`. Without this call the context would refuse the
  // unregistered names that the helpers below create.
  MemRefStoreScopeTest() { ctx.allowUnregisteredDialects(); }

  /// An operation `name` with one block, into which the builder moves.
  Operation *open(StringRef name, NamedAttrList attrs = {}) {
    OperationState state(loc, name);
    state.addAttributes(attrs);
    state.addRegion()->push_back(new Block);
    Operation *op = builder.create(state);
    // The insertion point is never moved back, so successive calls nest: the second operation
    // lands inside the first.
    builder.setInsertionPointToEnd(&op->getRegion(0).front());
    return op;
  }

  // Has no region and leaves the builder right behind it, so what follows is a sibling in the same
  // block.
  Operation *marker(StringRef name, NamedAttrList attrs = {}) {
    OperationState state(loc, name);
    state.addAttributes(attrs);
    return builder.create(state);
  }

  // The attribute name is a parameter because velkir.vf carries "velkir.vf_mode" while the scope
  // markers carry "mode".
  NamedAttrList mode(StringRef attrName, StringRef value) {
    NamedAttrList attrs;
    attrs.append(attrName, builder.getStringAttr(value));
    return attrs;
  }

  /// Verifies a ub store made at the builder's position.
  bool storeVerifies() {
    Value stored = value("f16");
    Value tensor = value(kUbTensor);
    Value coord = value("!velkir.coord<(1)>");
    auto store = builder.create<MemRefStoreOp>(loc, stored, tensor, coord);
    // Drops earlier errors, so that afterwards `errors` holds just those of this store and a test
    // can count them.
    errors.clear();
    // Verifies the store alone; its acceptance depends on the operations around it and before it.
    return succeeded(mlir::verify(store));
  }
};

TEST_F(MemRefStoreScopeTest, OrvSimtVfAccepts) {
  open("orvsimt.vf");
  // The wrapper between the store and the VF shows that the search goes on past an unrelated
  // parent. This VF needs no mode attribute.
  open("test.wrap");
  EXPECT_TRUE(storeVerifies());
}

TEST_F(MemRefStoreScopeTest, NearestVelkirVfDecides) {
  open("velkir.vf", mode("velkir.vf_mode", "simt"));
  EXPECT_TRUE(storeVerifies());
  // The builder still stands in the simt body, so the simd VF is nested in it. The inner one
  // decides, and the store is rejected although a simt VF encloses both.
  open("velkir.vf", mode("velkir.vf_mode", "simd"));
  EXPECT_FALSE(storeVerifies());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "'velkir.memref_store' op supports only GM memrefs or "
                       "UB memrefs inside SIMT VF, got ub");
}

TEST_F(MemRefStoreScopeTest, VelkirVfWithoutModeRejects) {
  // A velkir.vf must state its mode to admit a ub store, unlike orvsimt.vf.
  open("velkir.vf");
  EXPECT_FALSE(storeVerifies());
}

TEST_F(MemRefStoreScopeTest, OpenScopeMarkerDecides) {
  open("test.wrap");
  // All three stores share one block, and each is judged by the markers before it: an open simt
  // scope accepts, a closed scope rejects, and an open simd scope rejects.
  marker("velkir.vf_scope_begin", mode("mode", "simt"));
  EXPECT_TRUE(storeVerifies());
  marker("velkir.vf_scope_end");
  EXPECT_FALSE(storeVerifies());
  marker("velkir.vf_scope_begin", mode("mode", "simd"));
  EXPECT_FALSE(storeVerifies());
}

TEST_F(MemRefStoreScopeTest, ScopeOfAnEnclosingOperationDecides) {
  // The marker stands before the wrapper in the outer block, so the store has no marker in its own
  // block. The search must also look at what precedes each enclosing operation.
  marker("velkir.vf_scope_begin", mode("mode", "simt"));
  open("test.wrap");
  EXPECT_TRUE(storeVerifies());
}

} // namespace

//===- TypeSubElementsTest.cpp - walking and replacing type parameters ----===//
//
// Every velkir type exposes its attribute and type parameters, in
// declaration order, as immediate sub-elements; replacing them rebuilds the
// type with plain `get` (no checks) and keeps the scalar parameters.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Each test gets a fresh context. Types built with `get` and types parsed from text are uniqued in
// it, so `==` compares them by identity.
class TypeSubElementsTest : public ::testing::Test {
protected:
  // Loading registers the type storage in the context; without it the direct `get` calls in the
  // tests would have nothing to build on.
  TypeSubElementsTest() { ctx.loadDialect<VelkirDialect>(); }
  // A text that does not parse is recorded as a failure, but the null type is still returned, so a
  // `cast` around the call then asserts.
  Type parse(StringRef text) {
    Type type = parseType(text, &ctx);
    EXPECT_TRUE(type) << text.str();
    return type;
  }
  /// The immediate sub-elements of `type`, attributes and types in one
  /// list, in walk order.
  struct SubElements {
    // Attributes and types arrive through two callbacks and land in two lists, so the tests check
    // the order within each kind, not between the kinds.
    SmallVector<Attribute> attrs;
    SmallVector<Type> types;
  };
  SubElements immediate(Type type) {
    SubElements result;
    // The walk goes one level deep: for a tensor it reports the pointer type but not the f16
    // inside that pointer.
    type.walkImmediateSubElements(
        [&](Attribute attr) { result.attrs.push_back(attr); },
        [&](Type sub) { result.types.push_back(sub); });
    return result;
  }
  MLIRContext ctx;
};

TEST_F(TypeSubElementsTest, WalkOrder) {
  const char *tensorText =
      "!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, "
      "<<(16, 32)>, <(32, 1)>>, identity>";
  auto tensor = cast<velkir::TensorType>(parse(tensorText));
  SubElements sub = immediate(tensor);
  EXPECT_TRUE(sub.attrs.empty());
  // This order is also the order in which `replaceImmediateSubElements` takes its type list, as
  // the layout swap in the next test relies on.
  EXPECT_EQ(sub.types,
            (SmallVector<Type>{tensor.getPointer(), tensor.getLogicalLayout(),
                               tensor.getPhysicalLayout()}));

  auto layout = tensor.getLogicalLayout();
  EXPECT_EQ(immediate(layout).types,
            (SmallVector<Type>{layout.getShape(), layout.getStride()}));
  EXPECT_EQ(immediate(tensor.getPointer()).types,
            (SmallVector<Type>{tensor.getPointer().getDtype()}));

  auto tile = cast<TileType>(parse("!velkir.tile<(4, 8), align = [4, 8]>"));
  // The alignment values are plain integers, so [4, 8] shows up in neither list.
  EXPECT_EQ(immediate(tile).attrs, (SmallVector<Attribute>{tile.getElements()}));
  EXPECT_TRUE(immediate(tile).types.empty());

  auto ds = cast<DataStructType>(parse(
      "!velkir.datastruct<\"P\", [\"n\", \"s\"], [i32, f64], [0, 8], 16, 8>"));
  // The field types i32 and f64 are held inside an attribute and so come through the attribute
  // callback. The size 16 and the alignment 8 are scalars and are not reported.
  EXPECT_EQ(immediate(ds).attrs,
            (SmallVector<Attribute>{ds.getCName(), ds.getFieldNames(),
                                    ds.getFieldTypes(), ds.getFieldOffsets()}));
  auto ref = DataStructRefType::get(&ctx, MemLoc::gm,
                                    DataStructRefAccess::readwrite, ds);
  EXPECT_EQ(immediate(ref).types, (SmallVector<Type>{ds}));

  // The depth 2 and the kind are scalars; the tensor is the one sub-element.
  auto channel = ChannelType::get(&ctx, tensor, 2, ChannelKind::cross_core);
  EXPECT_EQ(immediate(channel).types, (SmallVector<Type>{tensor}));
  auto array = cast<ArrayType>(parse("!velkir.array<8xi32>"));
  EXPECT_EQ(immediate(array).types,
            (SmallVector<Type>{IntegerType::get(&ctx, 32)}));

  // Types without attribute or type parameters have no sub-elements and
  // replace to themselves.
  for (const char *text :
       {"!velkir.copy_engine<nd2nz, split_axis = 0, block_mapping = [1, 2]>",
        "!velkir.partition_tiler<[64, 64], axis = 0, parts = 2, "
        "alignment = 16>",
        "!velkir.simt_vector<\"float4\">", "!velkir.int4x2"}) {
    Type type = parse(text);
    SubElements none = immediate(type);
    EXPECT_TRUE(none.attrs.empty() && none.types.empty()) << text;
    // Rebuilding with nothing to replace must return the same uniqued type, which a lost or
    // altered scalar parameter would prevent.
    EXPECT_EQ(type.replaceImmediateSubElements({}, {}), type) << text;
  }
}

// Replacement keeps the scalar parameters and does not apply the checks
// that `getChecked` and the parsers apply.
TEST_F(TypeSubElementsTest, ReplaceKeepsScalarsAndDoesNotCheck) {
  unsigned diagnostics = 0;
  // The handler returns success, so a diagnostic is consumed here and only counted. It stays
  // installed until the test ends and also covers the parses.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &) {
    ++diagnostics;
    return success();
  });
  Builder b(&ctx);
  Type i32 = b.getI32Type();

  auto tensor = cast<velkir::TensorType>(
      parse("!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, "
            "<<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>"));
  // Swap the layouts: an nd2nz tensor no check would accept.
  auto swapped = cast<velkir::TensorType>(tensor.replaceImmediateSubElements(
      {}, {tensor.getPointer(), tensor.getPhysicalLayout(),
           tensor.getLogicalLayout()}));
  // Replacement goes by position: the second type in the list becomes the logical layout. Here
  // (16, 32) gives way to (2, 1, 16, 16), while the layout map kind stays nd2nz.
  EXPECT_EQ(swapped.getLogicalLayout(), tensor.getPhysicalLayout());
  EXPECT_EQ(swapped.getLayoutMapKind(), LayoutMapKind::nd2nz);

  auto channel = ChannelType::get(&ctx, tensor, 3, ChannelKind::cross_core);
  // The i32 takes the place of the tensor as element type, although a channel built by inference
  // takes its element from a tensor operand.
  auto badChannel =
      cast<ChannelType>(channel.replaceImmediateSubElements({}, {i32}));
  EXPECT_EQ(badChannel.getElement(), i32);
  EXPECT_EQ(badChannel.getDepth(), 3);
  EXPECT_EQ(badChannel.getKind(), ChannelKind::cross_core);

  auto ds = cast<DataStructType>(
      parse("!velkir.datastruct<\"P\", [\"n\"], [i32], [0], 4, 4>"));
  // All four attributes are passed although just the name changes, because the list is matched by
  // position. The new name is a C++ keyword and is stored as it stands.
  auto renamed = cast<DataStructType>(ds.replaceImmediateSubElements(
      {b.getStringAttr("int"), ds.getFieldNames(), ds.getFieldTypes(),
       ds.getFieldOffsets()},
      {}));
  EXPECT_EQ(renamed.getCName().getValue(), "int");
  EXPECT_EQ(renamed.getSize(), 4);
  EXPECT_EQ(renamed.getAlignment(), 4);

  auto pointer = PointerType::get(&ctx, MemLoc::l1, b.getF16Type());
  auto repointed =
      cast<PointerType>(pointer.replaceImmediateSubElements({}, {i32}));
  EXPECT_EQ(repointed, PointerType::get(&ctx, MemLoc::l1, i32));

  auto array = ArrayType::get(&ctx, 8, i32);
  EXPECT_EQ(array.replaceImmediateSubElements({}, {b.getF32Type()}),
            Type(ArrayType::get(&ctx, 8, b.getF32Type())));

  auto tile = cast<TileType>(parse("!velkir.tile<(4, 8), align = [4, 8]>"));
  // The new element array has a single entry, a nested tile whose own element array is empty.
  auto oneLeaf = b.getArrayAttr({TypeAttr::get(
      TileType::get(&ctx, b.getArrayAttr({}), 6, {}))});
  auto retiled =
      cast<TileType>(tile.replaceImmediateSubElements({oneLeaf}, {}));
  // The alignment list no longer matches the leaves; nothing complains.
  EXPECT_EQ(retiled.getAlignment(), ArrayRef<int64_t>({4, 8}));
  EXPECT_EQ(retiled.getElements(), oneLeaf);

  // Checked last, so the count covers each parse and each replacement above.
  EXPECT_EQ(diagnostics, 0u);
}

} // namespace

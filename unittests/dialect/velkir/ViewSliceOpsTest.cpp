//===- ViewSliceOpsTest.cpp - view and slice operations -------------------===//
//
// The checked creation path of the views that infer their result, the traits
// and interfaces of the nine view and slice operations, and the window and
// dtype computations on values no textual test isolates.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/InferredResult.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewSemantics.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Builds view and slice operations straight into a block that belongs to no function and checks
// the types, traits, diagnostics and extents that come out. Types are parsed from text, turned
// into block arguments or operand-free tile and coordinate operations, and then passed to checked
// creation, to a static inference function or to a ViewQuery. The context, builder and block are
// shared by the helpers of one test, and whatever the builder creates is appended to that block.
// No test calls the verifier, so operations it would reject can still be built and examined.
class ViewSliceOpsTest : public ::testing::Test {
protected:
  ViewSliceOpsTest() : builder(&ctx) {
    ctx.loadDialect<VelkirDialect>();
    builder.setInsertionPointToEnd(&block);
  }
  // Operations in the block use each other's results, and erasing one whose results still have
  // uses is an error in MLIR. Dropping all operand references first makes the order of the
  // erasures below irrelevant.
  ~ViewSliceOpsTest() override {
    for (Operation &op : block)
      op.dropAllReferences();
    while (!block.empty())
      block.back().erase();
  }
  // The body is the text between the outer angle brackets. parseType returns a null type for text
  // it cannot parse and cast does not accept null, so a body has to be well formed even where a
  // test expects a later failure.
  velkir::TensorType tensor(StringRef body) {
    return cast<velkir::TensorType>(
        parseType(("!velkir.tensor<" + body + ">").str(), &ctx));
  }
  // Every call appends a new block argument, so two calls with the same type give two distinct
  // values.
  Value arg(Type type) { return block.addArgument(type, loc()); }
  Location loc() { return builder.getUnknownLoc(); }
  // The extents are all in the type's text, so the operation takes no operands. It is still
  // appended to the block, which matters to a test that counts operations.
  Value tile(StringRef body) {
    auto type =
        cast<TileType>(parseType(("!velkir.tile<" + body + ">").str(), &ctx));
    return builder.create<MakeTileOp>(loc(), type, ValueRange()).getResult();
  }

  // The order of these members matters: they are destroyed in reverse, so the block goes before
  // the context that owns the types and attributes its contents refer to.
  MLIRContext ctx;
  OpBuilder builder;
  Block block;
};

TEST_F(ViewSliceOpsTest, CheckedCreationReportsAndCreatesNothing) {
  Value gm = arg(tensor("<gm, f16>, <<(32, 32)>, <(32, 1)>>, "
                        "<<(32, 32)>, <(32, 1)>>, identity"));
  Value t = tile("(16, 16)");
  // Counted after the tile is created, so a later difference could come from nothing but the
  // creations under test.
  size_t before = block.getOperations().size();
  std::string message;
  // Returning success marks the diagnostic as handled and keeps it from being printed. Each
  // diagnostic overwrites the previous text, so message holds the latest one.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  // The 16 by 16 tile fits in the 32 by 32 source, so the refusal is about the source's gm
  // location and not about its size.
  FailureOr<LocalSliceOp> slice = createWithInferredResult<LocalSliceOp>(
      builder, loc(), gm, t, /*offset_bytes=*/uint64_t(0), Value(), ArrayAttr(),
      IntegerAttr());
  EXPECT_TRUE(failed(slice));
  EXPECT_EQ(message, "an explicit-shape access window requires an on-chip "
                     "tensor; reshape a GM view with Tensor.view or interval "
                     "slicing instead");
  EXPECT_EQ(block.getOperations().size(), before);

  // An inference without a message of its own is reported generically.
  message.clear();
  // {1, 1} names axis 1 twice and axis 0 not at all, so it is no permutation of the two axes. The
  // message was cleared before this call; otherwise the text of the first failure could be
  // mistaken for a new one.
  FailureOr<PermuteViewOp> permuted = createWithInferredResult<PermuteViewOp>(
      builder, loc(), gm, ArrayRef<int64_t>{1, 1});
  EXPECT_TRUE(failed(permuted));
  EXPECT_TRUE(StringRef(message).starts_with(
      "cannot infer the result type from operand type(s) "))
      << message;
  EXPECT_EQ(block.getOperations().size(), before);
}

TEST_F(ViewSliceOpsTest, CheckedCreationInfers) {
  Value ub = arg(tensor("<ub, f16>, <<(32, 32)>, <(32, 1)>>, "
                        "<<(32, 32)>, <(32, 1)>>, identity"));
  Value gm = arg(tensor("<gm, f32>, <<(4, 8)>, <(8, 1)>>, "
                        "<<(4, 8)>, <(8, 1)>>, identity"));
  // The extent 10 is kept in the first layout of the result, while the second layout rounds it up
  // to 16. The row stride is 16 in both, so a row of 10 elements is followed by 6 that are
  // skipped.
  FailureOr<LocalSliceOp> slice = createWithInferredResult<LocalSliceOp>(
      builder, loc(), ub, tile("(16, 10)"), uint64_t(0), Value(), ArrayAttr(),
      IntegerAttr());
  ASSERT_TRUE(succeeded(slice));
  EXPECT_EQ(slice->getResult().getType(),
            tensor("<ub, f16>, <<(16, 10)>, <(16, 1)>>, "
                   "<<(16, 16)>, <(16, 1)>>, identity"));
  EXPECT_EQ(slice->getOffsetBytes(), 0u);
  // Swapping the axes moves each stride along with its extent: (4, 8) with strides (8, 1) becomes
  // (8, 4) with strides (1, 8), which addresses the same elements.
  FailureOr<PermuteViewOp> permuted = createWithInferredResult<PermuteViewOp>(
      builder, loc(), gm, ArrayRef<int64_t>{1, 0});
  ASSERT_TRUE(succeeded(permuted));
  EXPECT_EQ(permuted->getResult().getType(),
            tensor("<gm, f32>, <<(8, 4)>, <(1, 8)>>, "
                   "<<(8, 4)>, <(1, 8)>>, identity"));
  auto coord = cast<CoordType>(parseType("!velkir.coord<(1, -2)>", &ctx));
  Value c = builder.create<MakeCoordOp>(loc(), coord, ValueRange());
  // A null Value stands for the absent optional sizes operand. Both ways of asking, hasSizes and
  // the getter, have to report it as absent. The coordinate's negative second component does not
  // stop the inference.
  FailureOr<MemRefSliceOp> sliced =
      createWithInferredResult<MemRefSliceOp>(builder, loc(), gm, c, Value());
  ASSERT_TRUE(succeeded(sliced));
  EXPECT_FALSE(sliced->hasSizes());
  EXPECT_FALSE(sliced->getSizes());
  FailureOr<TileSliceOp> tiled = createWithInferredResult<TileSliceOp>(
      builder, loc(), gm, tile("(2, 4)"),
      builder.create<MakeCoordOp>(
          loc(), cast<CoordType>(parseType("!velkir.coord<(1, 1)>", &ctx)),
          ValueRange()));
  ASSERT_TRUE(succeeded(tiled));
}

// Builders may meet a channel of tensors before the operand constraints are
// checked: windows and tile slices of one are channels of the same depth
// and kind; a dtype-changing reinterpretation is a plain tensor.
TEST_F(ViewSliceOpsTest, ChannelSources) {
  velkir::TensorType slot = tensor("<ub, f16>, <<(32, 32)>, <(32, 1)>>, "
                                   "<<(32, 32)>, <(32, 1)>>, identity");
  Value channel = arg(ChannelType::get(&ctx, slot, 2, ChannelKind::same_core));
  Value t = tile("(16, 16)");
  // The op parameter is a null handle passed for its type alone; no operation is created.
  // Properties are allocated in the OperationState because inference receives them as an untyped
  // pointer, and a failed inference is turned into a null type.
  auto infer = [&](auto op, ValueRange operands) -> Type {
    using OpT = decltype(op);
    OperationState state(loc(), OpT::getOperationName());
    state.addOperands(operands);
    auto &props = state.getOrAddProperties<typename OpT::Properties>();
    // i8 differs from the f16 of the channel's slots, which makes this the dtype-changing case.
    // The other properties keep their default values.
    if constexpr (std::is_same_v<OpT, ReinterpretViewOp>)
      props.dtype = TypeAttr::get(builder.getI8Type());
    SmallVector<Type> inferred;
    if (failed(OpT::inferReturnTypes(&ctx, loc(), state.operands,
                                     state.attributes.getDictionary(&ctx),
                                     state.getRawProperties(), {}, inferred)))
      return {};
    return inferred.front();
  };
  // The null-tolerant cast lets a failed inference reach the assertion below as a test failure
  // instead of stopping inside the cast.
  auto window = dyn_cast_or_null<ChannelType>(
      infer(LocalSliceOp(), ValueRange{channel, t}));
  ASSERT_TRUE(window);
  EXPECT_EQ(window.getDepth(), 2);
  EXPECT_EQ(window.getKind(), ChannelKind::same_core);
  // The window applies to the slot type: 32 by 32 with row stride 32 becomes 16 by 16 with row
  // stride 16, while depth and kind carry over.
  EXPECT_EQ(window.getElement(), tensor("<ub, f16>, <<(16, 16)>, <(16, 1)>>, "
                                        "<<(16, 16)>, <(16, 1)>>, identity"));
  Value c = builder.create<MakeCoordOp>(
      loc(), cast<CoordType>(parseType("!velkir.coord<(1, 1)>", &ctx)),
      ValueRange());
  // Called directly with null properties and no attributes, so the result has to come from the
  // three operands: source, tile and coordinate.
  SmallVector<Type> inferred;
  ASSERT_TRUE(succeeded(TileSliceOp::inferReturnTypes(
      &ctx, loc(), ValueRange{channel, t, c}, DictionaryAttr(),
      OpaqueProperties(nullptr), {}, inferred)));
  EXPECT_TRUE(isa<ChannelType>(inferred.front()));
  Type retyped = infer(ReinterpretViewOp(), ValueRange{channel, t});
  EXPECT_TRUE(isa_and_nonnull<velkir::TensorType>(retyped));
}

TEST_F(ViewSliceOpsTest, TraitsAndInterfaces) {
  struct Row {
    StringRef name;
    bool metadataConsumer, boundary, bytecode, infers;
  };
  // The two rows with infers false are operations whose result type the caller has to supply, as
  // the TensorSelectOp creations further down do.
  const Row rows[] = {
      {"velkir.dtype_view", false, true, true, true},
      {"velkir.local_slice", false, false, true, true},
      {"velkir.memref_slice", true, false, false, true},
      {"velkir.permute_view", false, false, true, true},
      {"velkir.reinterpret_view", false, false, true, true},
      {"velkir.reshape_view", false, false, true, true},
      {"velkir.storage_cast", false, true, true, false},
      {"velkir.tensor_select", false, false, false, false},
      {"velkir.tile_slice", true, false, false, true},
  };
  for (const Row &row : rows) {
    // The lookup finds registered names only, so it depends on the fixture having loaded the
    // dialect. It is asserted because the checks below dereference it.
    std::optional<RegisteredOperationName> name =
        RegisteredOperationName::lookup(row.name, &ctx);
    ASSERT_TRUE(name) << row.name.str();
    EXPECT_EQ(name->hasTrait<OpTrait::FormattedGMMetadataConsumer>(),
              row.metadataConsumer)
        << row.name.str();
    EXPECT_EQ(name->hasInterface<TypedAddressBoundaryOpInterface>(),
              row.boundary)
        << row.name.str();
    EXPECT_EQ(name->hasInterface<BytecodeOpInterface>(), row.bytecode)
        << row.name.str();
    EXPECT_EQ(name->hasInterface<InferTypeOpInterface>(), row.infers)
        << row.name.str();
    // This has no column in the table because it must hold for all nine: such operations may be
    // executed speculatively, for instance when hoisted out of a loop.
    EXPECT_TRUE(name->hasTrait<OpTrait::AlwaysSpeculatableImplTrait>())
        << row.name.str();
  }
}

TEST_F(ViewSliceOpsTest, DTypeViewRescalesTheInnermostAxis) {
  struct Case {
    const char *source, *dtype, *expected; // null: no result
  };
  // The innermost extent and the outer stride scale by the ratio of the element widths, and the
  // innermost stride stays 1. Going from f32 to f16 turns 8 into 16; going from f16 to f32 turns 6
  // into 3 and stride 8 into 4. Five f16 elements are 10 bytes, no whole number of f32, so there
  // is no result. A dynamic -1 stays -1, and the source whose first axis is a nested pair is
  // refused although i8 would divide evenly.
  const Case cases[] = {
      {"<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity", "f16",
       "<gm, f16>, <<(4, 16)>, <(16, 1)>>, <<(4, 16)>, <(16, 1)>>, "
       "identity"},
      {"<gm, f16>, <<(4, 6)>, <(8, 1)>>, <<(4, 6)>, <(8, 1)>>, identity", "f32",
       "<gm, f32>, <<(4, 3)>, <(4, 1)>>, <<(4, 3)>, <(4, 1)>>, "
       "identity"},
      {"<gm, f16>, <<(4, 5)>, <(8, 1)>>, <<(4, 5)>, <(8, 1)>>, identity", "f32",
       nullptr},
      {"<gm, f16>, <<(4, -1)>, <(-1, 1)>>, <<(4, -1)>, <(-1, 1)>>, identity",
       "i8",
       "<gm, i8>, <<(4, -1)>, <(-1, 1)>>, <<(4, -1)>, <(-1, 1)>>, "
       "identity"},
      {"<gm, f16>, <<((2, 2), 8)>, <((16, 8), 1)>>, "
       "<<((2, 2), 8)>, <((16, 8), 1)>>, identity",
       "i8", nullptr},
  };
  for (const Case &c : cases) {
    Type dtype = parseType(c.dtype, &ctx);
    velkir::TensorType result =
        inferDTypeViewType(&ctx, tensor(c.source), dtype);
    if (!c.expected)
      EXPECT_FALSE(result) << c.source;
    else
      EXPECT_EQ(result, tensor(c.expected)) << c.source;
  }
  // The second argument multiplies and the third divides. Dynamic -1 passes through unscaled; 6 *
  // 1 / 4 is not whole, INT64_MAX * 2 overflows, and an extent of 0 is refused even at ratio 1.
  EXPECT_EQ(rescaleStaticExtent(-1, 2, 1), -1);
  EXPECT_EQ(rescaleStaticExtent(6, 1, 4), std::nullopt);
  EXPECT_EQ(rescaleStaticExtent(INT64_MAX, 2, 1), std::nullopt);
  EXPECT_EQ(rescaleStaticExtent(0, 1, 1), std::nullopt);
}

TEST_F(ViewSliceOpsTest, WindowExtentsAndBytes) {
  velkir::TensorType ub = tensor("<ub, f16>, <<(64, 64)>, <(64, 1)>>, "
                                 "<<(64, 64)>, <(64, 1)>>, identity");
  // The location and the element width in bits are passed separately from the tensor, and the
  // calls below pair this ub tensor with l1 and bias. Here the last extent goes from 10 to 16.
  EXPECT_EQ(alignLocalTileExtents(ub, MemLoc::ub, 16, {16, 10}),
            (LeafVector{16, 16}));
  // Elsewhere the first extent goes to 16 rows; 1 is never rounded.
  EXPECT_EQ(alignLocalTileExtents(ub, MemLoc::l1, 16, {3, 1}),
            (LeafVector{16, 1}));
  // With a single extent, the first is also the last: 10 becomes 16.
  EXPECT_EQ(alignLocalTileExtents(ub, MemLoc::bias, 32, {10}),
            (LeafVector{16}));
  // An f32 accumulator in L0C rounds its last two extents to 16.
  velkir::TensorType l0c =
      tensor("<l0c, f32>, <<(32, 32)>, <(32, 1)>>, "
             "<<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz");
  ASSERT_TRUE(l0c);
  // Confirms that the tensor meets the condition for the special rounding before relying on it: 20
  // goes to 32 and 3 to 16.
  EXPECT_TRUE(
      isL0CFloat32OrInt32Tensor(l0c.getPointer(), l0c.getLayoutMapKind()));
  EXPECT_EQ(alignLocalTileExtents(l0c, MemLoc::l0c, 32, {20, 3}),
            (LeafVector{32, 16}));

  // Sub-byte widths count whole bytes, rounded up.
  ByteRange range = elementRangeToByteRange(2, 4, 3, 8);
  // The arguments are a byte offset, the element width in bits, the window's element count and the
  // capacity in elements. Three 4-bit elements take 12 bits, so 2 bytes, and eight take 4 bytes.
  // From offset 2 the window ends at byte 4 and just fits; from offset 3 it ends at 5 and exceeds.
  EXPECT_TRUE(range.valid);
  EXPECT_EQ(range.windowBytes, 2);
  EXPECT_EQ(range.capacityBytes, 4);
  EXPECT_FALSE(range.exceeds);
  EXPECT_TRUE(elementRangeToByteRange(3, 4, 3, 8).exceeds);
  // Overflow makes the range invalid instead of wrapping, whether it arises from adding the offset
  // or from multiplying the element count by the width.
  EXPECT_FALSE(elementRangeToByteRange(INT64_MAX, 16, 1, 8).valid);
  EXPECT_FALSE(elementRangeToByteRange(0, 32, INT64_MAX / 2, 8).valid);

  // Strides are built from the right: 1, then 16, then 8 * 16 = 128. An unknown extent makes the
  // strides outside it unknown but leaves the inner ones intact, and a product that overflows,
  // such as INT64_MAX * 4, is also given as -1.
  EXPECT_EQ(computeCompactStrides({4, 8, 16}), (LeafVector{128, 16, 1}));
  EXPECT_EQ(computeCompactStrides({4, -1, 16}), (LeafVector{-1, 16, 1}));
  EXPECT_EQ(computeCompactStrides({2, INT64_MAX, 4}), (LeafVector{-1, 4, 1}));
}

TEST_F(ViewSliceOpsTest, DerivedViewsAndBufferSpans) {
  velkir::TensorType ubType = tensor("<ub, f16>, <<(32, 32)>, <(32, 1)>>, "
                                     "<<(32, 32)>, <(32, 1)>>, identity");
  velkir::TensorType smallType = tensor("<ub, f16>, <<(16, 32)>, <(32, 1)>>, "
                                        "<<(16, 32)>, <(32, 1)>>, identity");
  Value root = arg(ubType);
  Value small = arg(smallType);
  Value selector = arg(builder.getI64Type());
  Value id = arg(builder.getI64Type());
  Value buf = builder.create<MakeBufOp>(loc(), root, id);
  Value window =
      builder.create<LocalSliceOp>(loc(), root, tile("(16, 16)"), uint64_t(0),
                                   Value(), ArrayAttr(), IntegerAttr());
  // Same type, offset 0 and the full 32 by 32 extent: this reinterpretation covers exactly what
  // root covers, so it does not count as a derived view.
  Value same = builder.create<ReinterpretViewOp>(
      loc(), ubType, root, tile("(32, 32)"),
      TypeAttr::get(builder.getF16Type()), builder.getI64IntegerAttr(0),
      ArrayAttr(), UnitAttr());
  Value choice = builder.create<TensorSelectOp>(loc(), ubType, selector,
                                                ValueRange{root, buf});
  // One derived candidate is enough to make the whole selection derived; choice above has none.
  Value mixed = builder.create<TensorSelectOp>(loc(), ubType, selector,
                                               ValueRange{buf, window});

  ViewQuery query;
  EXPECT_FALSE(query.isDerivedView(root));
  EXPECT_FALSE(query.isDerivedView(buf));
  EXPECT_TRUE(query.isDerivedView(window));
  EXPECT_FALSE(query.isDerivedView(same));
  EXPECT_FALSE(query.isDerivedView(choice));
  EXPECT_TRUE(query.isDerivedView(mixed));

  LayoutType physical = ubType.getPhysicalLayout();
  // The span is counted in elements, not bytes: 32 * 32 = 1024, where f16 storage would take 2048
  // bytes.
  SpanResult span = query.staticBufferSpan(buf, physical);
  EXPECT_TRUE(span.hasValue);
  EXPECT_EQ(span.value, 1024);
  // A selection is as large as its smallest candidate.
  Value sized = builder.create<TensorSelectOp>(loc(), smallType, selector,
                                               ValueRange{small, small});
  // The second candidate is itself a selection, so the query has to look through it: min(1024,
  // min(512, 512)) = 512.
  Value both = builder.create<TensorSelectOp>(loc(), ubType, selector,
                                              ValueRange{root, sized});
  span = query.staticBufferSpan(both, physical);
  EXPECT_TRUE(span.hasValue);
  EXPECT_EQ(span.value, 512);
}

// A selection without candidates (rejected by its verifier) still prints the
// comma and blank after its selector.
TEST_F(ViewSliceOpsTest, SelectionWithoutCandidatesPrints) {
  velkir::TensorType ubType = tensor("<ub, f16>, <<(8)>, <(1)>>, "
                                     "<<(8)>, <(1)>>, identity");
  Value selector = arg(builder.getI64Type());
  // Creation through the builder does not run the verifier, which is what lets this invalid
  // operation exist long enough to be printed.
  auto select =
      builder.create<TensorSelectOp>(loc(), ubType, selector, ValueRange());
  std::string text;
  llvm::raw_string_ostream os(text);
  // Without assumeVerified the printer would verify the operation first and fall back to the
  // generic form when that fails, bypassing the custom printer tested here.
  select->print(os, OpPrintingFlags().assumeVerified());
  // The selector, ", ", no candidate, then " : " and the type.
  EXPECT_TRUE(StringRef(os.str()).ends_with(
      ",  : !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, "
      "identity>"))
      << text;
}

// A long chain of buffer handles is walked without growing the stack.
TEST_F(ViewSliceOpsTest, LongHandleChains) {
  velkir::TensorType ubType = tensor("<ub, f16>, <<(32, 32)>, <(32, 1)>>, "
                                     "<<(32, 32)>, <(32, 1)>>, identity");
  Value id = arg(builder.getI64Type());
  Value value = arg(ubType);
  // Each handle takes the previous one as its source, so the queries below start at the last of
  // 100000 results. A recursive walk would need a stack frame per link.
  for (int i = 0; i < 100000; ++i)
    value = builder.create<MakeBufOp>(loc(), value, id);
  ViewQuery query;
  EXPECT_FALSE(query.isDerivedView(value));
  SpanResult span = query.staticBufferSpan(value, ubType.getPhysicalLayout());
  EXPECT_TRUE(span.hasValue);
  EXPECT_EQ(span.value, 1024);
}

} // namespace

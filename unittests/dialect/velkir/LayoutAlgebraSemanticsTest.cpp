//===- LayoutAlgebraSemanticsTest.cpp - layout-algebra inference ----------===//
//
// Inference paths the verifier hides from textual IR (a verifier rule fails
// first) and the operand lookups behind the tiler checks.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <memory>
#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Calls the layout inference hooks and the operand walks directly, on IR that no verifier has
// seen. Operations go into one detached block, and arguments of further blocks stand in for
// operands whose defining operation does not matter. The inference tests need just operand types
// and go through `infer`. The capacity tests chain view operations by name and ask
// `getViewCapacity` for the bound of one flattened axis, which it finds by walking back through
// the operands. The last test covers predicates on types alone.
class LayoutAlgebraSemanticsTest : public ::testing::Test {
protected:
  LayoutAlgebraSemanticsTest() : builder(&ctx) {
    // `arith` is needed for the constants that the operand lookups are expected to see through.
    ctx.loadDialect<VelkirDialect, arith::ArithDialect>();
    block = std::make_unique<Block>();
    builder.setInsertionPointToEnd(block.get());
  }
  ~LayoutAlgebraSemanticsTest() override {
    // Operations go first: they use the arguments of the other blocks.
    block->clear();
  }
  // Records a failure with the offending text, but still returns the null type to the caller.
  Type parse(llvm::StringRef text) {
    Type type = parseType(text, &ctx);
    EXPECT_TRUE(type) << text.str();
    return type;
  }
  /// Block arguments of the given types, standing for operands.
  ValueRange values(ArrayRef<Type> types) {
    // Each call makes its own block and keeps it in `argBlocks`, so the returned range stays valid
    // for the rest of the test.
    Block *args = new Block();
    argBlocks.emplace_back(args);
    for (Type type : types)
      args->addArgument(type, builder.getUnknownLoc());
    return args->getArguments();
  }
  /// An operation by name only (the view operations are matched by name),
  /// appended to the fixture's block.
  Value view(StringRef name, ValueRange operands, Type result,
             ArrayRef<NamedAttribute> attrs = {}) {
    // A state built from a name needs no operation class, which lets tests build malformed
    // operations, such as an `assume_positive` without operands.
    OperationState state(builder.getUnknownLoc(), name);
    state.addOperands(operands);
    state.addTypes(result);
    state.addAttributes(attrs);
    Operation *op = Operation::create(state);
    // `Operation::create` leaves the operation without an owner; the block takes it over here.
    block->push_back(op);
    return op->getResult(0);
  }
  Value constant(int64_t value) {
    return builder.create<arith::ConstantOp>(builder.getUnknownLoc(),
                                             builder.getI64IntegerAttr(value));
  }
  template <typename OpT>
  std::optional<Type> infer(ArrayRef<Type> operandTypes) {
    SmallVector<Type> inferred;
    // Attributes and properties are null, so this suits operations that infer from operand types
    // alone. A failed inference becomes nullopt.
    if (failed(OpT::inferReturnTypes(&ctx, std::nullopt, values(operandTypes),
                                     DictionaryAttr(), OpaqueProperties(nullptr), RegionRange(), inferred)))
      return std::nullopt;
    EXPECT_EQ(inferred.size(), 1u);
    return inferred.front();
  }

  MLIRContext ctx;
  OpBuilder builder;
  std::unique_ptr<Block> block;
  // As the last member this is destroyed first, before `block`. The destructor therefore clears
  // the operations by hand while the arguments they use still exist.
  SmallVector<std::unique_ptr<Block>> argBlocks;
};

TEST_F(LayoutAlgebraSemanticsTest, CeilDivInference) {
  // The formula per leaf is (extent + tile - 1) / tile with truncation: 7 over 4 gives 10 / 4 = 2,
  // and -7 over 2 gives -6 / 2 = -3. A single tile leaf over a pair divides the second element and
  // keeps the first, so (10, 7) over 4 is (10, 2), and the inner (4, 9) over 2 is (4, 5). Both
  // dynamic markers come out as -1.
  struct Case {
    const char *shape, *tile;
    const char *result; // null when inference fails
  } cases[] = {
      {"!velkir.shape<(10, 7)>", "!velkir.tile<4>", "!velkir.shape<(10, 2)>"},
      {"!velkir.shape<(10, 7)>", "!velkir.tile<(3, 4)>", "!velkir.shape<(4, 2)>"},
      {"!velkir.shape<(5, -1)>", "!velkir.tile<4>", "!velkir.shape<(5, -1)>"},
      {"!velkir.shape<8>", "!velkir.tile<-1>", "!velkir.shape<-1>"},
      {"!velkir.shape<((4, 9), 7)>", "!velkir.tile<(2, 2)>",
       "!velkir.shape<((4, 5), 4)>"},
      // A dynamic extent over a zero tile leaf stays dynamic.
      {"!velkir.shape<(-1, 8)>", "!velkir.tile<(0, 4)>", "!velkir.shape<(-1, 2)>"},
      {"!velkir.shape<(-9223372036854775808, 8)>", "!velkir.tile<(0, 4)>",
       "!velkir.shape<(-1, 2)>"},
      {"!velkir.shape<(16, 8)>", "!velkir.tile<(0, 4)>", nullptr},
      {"!velkir.shape<(16, 8)>", "!velkir.tile<(1, 2, 4)>", nullptr},
      // Near INT64_MAX the quotient is exact instead of wrapping.
      {"!velkir.shape<9223372036854775807>", "!velkir.tile<2>",
       "!velkir.shape<4611686018427387904>"},
      // A negative static extent follows the truncating formula ...
      {"!velkir.shape<-7>", "!velkir.tile<2>", "!velkir.shape<-3>"},
      // ... and an intermediate sum that leaves int64 fails the inference.
      {"!velkir.shape<-9223372036854775807>", "!velkir.tile<-2>", nullptr},
      {"!velkir.shape<(16, 8)>", "!velkir.shape<4>", nullptr},
  };
  for (const Case &c : cases) {
    std::optional<Type> got =
        infer<CeilDivOp>({parse(c.shape), parse(c.tile)});
    // A null `result` marks cases that must fail: a static extent over a zero leaf, a tile with
    // more elements than the shape, an overflowing sum, or a second operand that is not a tile.
    if (!c.result) {
      EXPECT_FALSE(got.has_value()) << c.shape << " / " << c.tile;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.shape << " / " << c.tile;
    EXPECT_EQ(*got, parse(c.result)) << c.shape << " / " << c.tile;
  }
  // A missing tile operand has to fail the inference instead of being read.
  EXPECT_EQ(infer<CeilDivOp>({parse("!velkir.shape<8>")}), std::nullopt);
}

TEST_F(LayoutAlgebraSemanticsTest, ExtractAndIdx2CrdInference) {
  Type layout = parse("!velkir.layout<<(4, (2, 4))>, <(8, (4, 1))>>");
  // The extractors return the layout's component as it stands, nesting included.
  EXPECT_EQ(infer<ExtractShapeOp>({layout}),
            std::optional<Type>(parse("!velkir.shape<(4, (2, 4))>")));
  EXPECT_EQ(infer<ExtractPhysicalStrideOp>({layout}),
            std::optional<Type>(parse("!velkir.stride<(8, (4, 1))>")));
  // A wrong operand kind and an empty operand list both end in failure, since inference may run
  // before the verifier has checked either.
  EXPECT_EQ(infer<ExtractStrideOp>({parse("!velkir.shape<4>")}), std::nullopt);
  EXPECT_EQ(infer<ExtractShapeOp>({}), std::nullopt);

  Type i64 = builder.getI64Type();
  // The coordinate copies the nesting of the shape but not its numbers: each leaf becomes -1,
  // because the index is a runtime value.
  EXPECT_EQ(infer<Idx2CrdOp>({i64, parse("!velkir.shape<((2, 3), 4)>")}),
            std::optional<Type>(parse("!velkir.coord<((-1, -1), -1)>")));
  EXPECT_EQ(infer<Idx2CrdOp>({i64, parse("!velkir.coord<(2, 3)>")}),
            std::nullopt);
  EXPECT_EQ(infer<Idx2CrdOp>({i64}), std::nullopt);
}

TEST_F(LayoutAlgebraSemanticsTest, StaticOrConstantEntry) {
  Location loc = builder.getUnknownLoc();
  // One constant behind one and behind two `assume_positive` steps, to show how far the lookup
  // goes.
  Value c64 = builder.create<arith::ConstantOp>(loc, builder.getI64IntegerAttr(64));
  Value once = builder.create<AssumePositiveOp>(loc, c64);
  Value twice = builder.create<AssumePositiveOp>(loc, once);
  Value opaque = values({builder.getI64Type()})[0];

  // Operands pair up with the dynamic entries in order, and both markers count as dynamic. Entry 1
  // takes operand 0, entry 3 takes operand 1 and entry 4 takes operand 2; to find its operand, an
  // entry counts the dynamic ones before it.
  SmallVector<int64_t> entries = {8, -1, 16, kDynamicLeaf, -1};
  SmallVector<Value> operands = {once, opaque, twice};
  struct Case {
    size_t index;
    std::optional<int64_t> value;
  } cases[] = {
      {0, 8},
      {1, 64},           // assume_positive of a constant
      {2, 16},
      {3, std::nullopt}, // the operand is not a constant
      {4, std::nullopt}, // two assume_positive steps are not looked through
      {5, std::nullopt}, // past the end
  };
  for (const Case &c : cases)
    EXPECT_EQ(getStaticOrConstantEntry(entries, operands, c.index), c.value)
        << "entry " << c.index;
  // A dynamic entry without an operand has no value.
  EXPECT_EQ(getStaticOrConstantEntry(entries, ValueRange(operands).take_front(1), 3),
            std::nullopt);
  // Nor has one behind an (unverified) assume_positive without its operand.
  Value bare = view("velkir.assume_positive", {}, builder.getI64Type());
  // Entry 1 is the first dynamic entry, so it reaches `bare`, which has no operand to look
  // through.
  SmallVector<Value> broken = {bare};
  EXPECT_EQ(getStaticOrConstantEntry(entries, broken, 1), std::nullopt);
}

// Spells a tensor type whose logical and physical layouts are the same text, joined by the
// `identity` transformation. `layout` holds the shape and stride with their outer brackets, such
// as <<(8, 8)>, <(8, 1)>>.
static std::string tensor(const char *memloc, const char *dtype,
                          const char *layout) {
  return std::string("!velkir.tensor<<") + memloc + ", " + dtype + ">, " +
         layout + ", " + layout + ", identity>";
}

TEST_F(LayoutAlgebraSemanticsTest, ViewCapacity) {
  std::optional<int64_t> none;
  Type gm = parse(tensor("gm", "f16", "<<(64, 256)>, <(256, 1)>>"));
  // Used as the result type of the views. With no static extent in it, a bound that comes back
  // must have been found through the operands.
  Type anyUb = parse(tensor("ub", "f16", "<<(-1, -1)>, <(-1, 1)>>"));
  Value root = values({gm})[0];
  // A block argument has no operation to walk through, so its own type gives the bound. The type
  // has two axes, so axis 2 has none.
  EXPECT_EQ(getViewCapacity(root, 1), std::optional<int64_t>(256));
  EXPECT_EQ(getViewCapacity(root, 2), none);

  // tile_slice: the tile's leaves, with make_tile constants folded in.
  Value tile = builder.create<MakeTileOp>(builder.getUnknownLoc(),
                                          parse("!velkir.tile<(-1, 128)>"),
                                          ValueRange{constant(32)});
  Value coord = values({parse("!velkir.coord<(0, 0)>")})[0];
  Value slice = view("velkir.tile_slice", {root, tile, coord}, anyUb);
  // Leaf 0 of the tile is dynamic, and its `make_tile` operand is the constant 32. Leaf 1 is the
  // static 128.
  EXPECT_EQ(getViewCapacity(slice, 0), std::optional<int64_t>(32));
  EXPECT_EQ(getViewCapacity(slice, 1), std::optional<int64_t>(128));

  // permute_view follows its dims.
  Value permuted = view("velkir.permute_view", {slice}, anyUb,
                        {builder.getNamedAttr(
                            "dims", builder.getDenseI64ArrayAttr({1, 0}))});
  // Result axis `i` reads source axis `dims[i]`: axis 0 goes to axis 1 of the slice, hence 128.
  EXPECT_EQ(getViewCapacity(permuted, 0), std::optional<int64_t>(128));
  EXPECT_EQ(getViewCapacity(permuted, 1), std::optional<int64_t>(32));

  // local_slice: a dynamic tile leaf defers to the source, a static one wins.
  Value dynTile = values({parse("!velkir.tile<(-1, 16)>")})[0];
  Value local = view("velkir.local_slice", {slice, dynTile}, anyUb);
  // The tile is a block argument, so its dynamic leaf 0 has no constant behind it and the walk
  // goes on to the slice's 32. On axis 1 the tile's 16 replaces the slice's 128.
  EXPECT_EQ(getViewCapacity(local, 0), std::optional<int64_t>(32));
  EXPECT_EQ(getViewCapacity(local, 1), std::optional<int64_t>(16));

  // channel_slot and make_buf are transparent.
  Value slot = view("velkir.channel_slot", {local}, anyUb);
  Value buf = view("velkir.make_buf", {slot, constant(0)}, anyUb);
  // The walk passes `make_buf` and `channel_slot` and stops at the 16 from `local_slice`.
  EXPECT_EQ(getViewCapacity(buf, 1), std::optional<int64_t>(16));

  // A block argument with dynamic extents has no bound.
  EXPECT_EQ(getViewCapacity(values({anyUb})[0], 0), none);
  // A dynamic logical identity extent falls back to the physical one.
  Type padded = parse("!velkir.tensor<<ub, f16>, <<(16, -1)>, <(32, 1)>>, "
                      "<<(16, 512)>, <(32, 1)>>, identity>");
  EXPECT_EQ(getViewCapacity(values({padded})[0], 1),
            std::optional<int64_t>(512));
}

TEST_F(LayoutAlgebraSemanticsTest, ViewCapacityThroughDTypeView) {
  // Only the last axis is rescaled, by the ratio of element widths: 64 f32 are 64 * 32 / 16 = 128
  // f16, and 64 i8 are 16 i32. 30 i8 make 240 bits, which is no whole number of i32, so there is
  // no bound. `index` has no fixed width, which gives none either.
  struct Case {
    const char *from, *to;
    int64_t rows, cols;
    std::optional<int64_t> lastAxis;
  } cases[] = {
      {"f32", "f16", 8, 64, 128},
      {"f16", "f16", 8, 64, 64},
      {"i8", "i32", 8, 64, 16},
      {"i8", "i32", 8, 30, std::nullopt},
      {"index", "f16", 8, 64, std::nullopt},
  };
  for (const Case &c : cases) {
    // Row-major strides, so the text describes a dense block of `rows` by `cols`.
    std::string layout = "<<(" + std::to_string(c.rows) + ", " +
                         std::to_string(c.cols) + ")>, <(" +
                         std::to_string(c.cols) + ", 1)>>";
    Value source = values({parse(tensor("ub", c.from, layout.c_str()))})[0];
    Type result = parse(tensor("ub", c.to, "<<(-1, -1)>, <(-1, 1)>>"));
    Value cast = view("velkir.dtype_view", {source}, result);
    // The rows do not depend on the element type, so this bound holds even in the cases where the
    // last axis has none.
    EXPECT_EQ(getViewCapacity(cast, 0), std::optional<int64_t>(c.rows))
        << c.from << " -> " << c.to;
    EXPECT_EQ(getViewCapacity(cast, 1), c.lastAxis) << c.from << " -> " << c.to;
  }
}

TEST_F(LayoutAlgebraSemanticsTest, ViewCapacityThroughMemRefSlice) {
  std::optional<int64_t> none;
  // Axes are numbered over the flattened leaves: 0 is the 4, 1 is the 8 and 2 is the 16.
  Type src = parse(tensor("ub", "f16", "<<(4, (8, 16))>, <(128, (16, 1))>>"));
  Type any = parse(tensor("ub", "f16", "<<(-1, (-1, -1))>, <(128, (16, 1))>>"));
  Value source = values({src})[0];
  // The leaf 1 picks a point on axis 0, which leaves an extent of 1. The -2 stands over the whole
  // nested pair and keeps its extents 8 and 16.
  Value keep = values({parse("!velkir.coord<(1, -2)>")})[0];
  Value point = view("velkir.memref_slice", {source, keep}, any);
  EXPECT_EQ(getViewCapacity(point, 0), std::optional<int64_t>(1));
  EXPECT_EQ(getViewCapacity(point, 1), std::optional<int64_t>(8));
  EXPECT_EQ(getViewCapacity(point, 2), std::optional<int64_t>(16));

  // With sizes, a point axis takes the size (a constant operand included);
  // a size that stays unknown defers to the source.
  Value full = values({parse("!velkir.coord<(1, (2, 3))>")})[0];
  // The two dynamic leaves take the operands in order: the first is the constant 3, the second an
  // unknown value.
  Value sizes = builder.create<MakeShapeOp>(
      builder.getUnknownLoc(), parse("!velkir.shape<(-1, (4, -1))>"),
      ValueRange{constant(3), values({builder.getI64Type()})[0]});
  Value interval = view("velkir.memref_slice", {source, full, sizes}, any);
  // Axis 0 gets the constant 3, axis 1 the static 4, and axis 2, whose size is unknown, the
  // source's 16.
  EXPECT_EQ(getViewCapacity(interval, 0), std::optional<int64_t>(3));
  EXPECT_EQ(getViewCapacity(interval, 1), std::optional<int64_t>(4));
  EXPECT_EQ(getViewCapacity(interval, 2), std::optional<int64_t>(16));

  // A coordinate of another nesting gives no bound.
  Value flat = values({parse("!velkir.coord<(1, 2)>")})[0];
  // The 2 stands over the nested pair (8, 16) without matching it. The mismatch voids the bound
  // for axis 0 as well, although the leaf there lines up.
  Value bad = view("velkir.memref_slice", {source, flat}, any);
  EXPECT_EQ(getViewCapacity(bad, 0), none);
}

TEST_F(LayoutAlgebraSemanticsTest, ViewCapacityOnMalformedChains) {
  Type any = parse(tensor("ub", "f16", "<<(-1, -1)>, <(-1, 1)>>"));
  Value seed = values({any})[0];
  // Two views defining each other: only dominance (checked after the op
  // verifiers) rejects this.
  Value a = view("velkir.channel_slot", {seed}, any);
  Value b = view("velkir.make_buf", {a, constant(0)}, any);
  a.getDefiningOp()->setOperand(0, b);
  // The walk would go from `a` to `b` and back without end, so it has to give up by itself and
  // report no bound.
  EXPECT_EQ(getViewCapacity(a, 0), std::nullopt);
  // A view of itself.
  Value self = view("velkir.permute_view", {seed}, any,
                    {builder.getNamedAttr("dims",
                                          builder.getDenseI64ArrayAttr({0, 1}))});
  self.getDefiningOp()->setOperand(0, self);
  EXPECT_EQ(getViewCapacity(self, 1), std::nullopt);

  // A very long legitimate chain ends without a bound instead of recursing
  // without limit.
  Value top = values({parse(tensor("ub", "f16", "<<(8, 8)>, <(8, 1)>>"))})[0];
  // Shows that the tensor does have a bound of 8 on its own, so the nullopt at the end is due to
  // the length of the chain.
  EXPECT_EQ(getViewCapacity(top, 0), std::optional<int64_t>(8));
  // `channel_slot` passes the source's bound through, so without a limit on the walk the result
  // would still be 8 after 10000 steps.
  for (int i = 0; i < 10000; ++i)
    top = view("velkir.channel_slot", {top}, any);
  EXPECT_EQ(getViewCapacity(top, 0), std::nullopt);
}

TEST_F(LayoutAlgebraSemanticsTest, TensorHelpers) {
  Type t = parse(tensor("gm", "f16", "<<(16, 32)>, <(32, 1)>>"));
  // A tensor is its own underlying type, a channel gives its element, and a pointer gives null.
  EXPECT_EQ(Type(getUnderlyingTensorType(t)), t);
  EXPECT_FALSE(getUnderlyingTensorType(parse("!velkir.ptr<gm, f16>")));
  Type channel = ChannelType::get(&ctx, t, 2, ChannelKind::same_core);
  EXPECT_EQ(Type(getUnderlyingTensorType(channel)), t);
  // Only one level is looked through.
  EXPECT_FALSE(getUnderlyingTensorType(
      ChannelType::get(&ctx, channel, 2, ChannelKind::same_core)));

  // The 32 by 32 matrix is split into 2 by 2 blocks of 16 by 16. The strides follow from dense
  // packing: 1, then 16, then 16 * 16 = 256 per block, then 2 * 256 = 512.
  const char *nz = "!velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, "
                   "<<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>";
  // Differs from `nz` in one number, the inner stride 32 in place of 16; `inGm` differs in the
  // memory space alone.
  const char *badStride = "!velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, "
                          "<<(2, 2, 16, 16)>, <(512, 256, 32, 1)>>, nd2nz>";
  const char *inGm = "!velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, "
                     "<<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>";
  EXPECT_TRUE(isCanonicalL1NzTensor(cast<velkir::TensorType>(parse(nz))));
  EXPECT_FALSE(isCanonicalL1NzTensor(cast<velkir::TensorType>(parse(badStride))));
  EXPECT_FALSE(isCanonicalL1NzTensor(cast<velkir::TensorType>(parse(inGm))));
  EXPECT_FALSE(isCanonicalL1NzTensor(cast<velkir::TensorType>(t)));

  // Views may declare dynamic strides; tile slices must reproduce them.
  Type inferred = parse(tensor("ub", "f16", "<<(16, 32)>, <(32, 1)>>"));
  Type dynShape = parse(tensor("ub", "f16", "<<(16, -1)>, <(32, 1)>>"));
  Type dynStride = parse(tensor("ub", "f16", "<<(16, 32)>, <(-1, 1)>>"));
  Type otherPtr = parse(tensor("ub", "bf16", "<<(16, 32)>, <(32, 1)>>"));
  // The first list is inferred and the second declared. A declared type may be less precise, with
  // dynamic parts where the inferred one is static, but not the other way round.
  EXPECT_TRUE(isViewTypeCompatible({inferred}, {dynShape}));
  EXPECT_TRUE(isViewTypeCompatible({inferred}, {dynStride}));
  EXPECT_FALSE(isViewTypeCompatible({dynShape}, {inferred}));
  // The layouts are equal here; the element type alone makes the pair incompatible.
  EXPECT_FALSE(isViewTypeCompatible({inferred}, {otherPtr}));
  EXPECT_FALSE(isViewTypeCompatible({inferred}, {inferred, inferred}));
  EXPECT_TRUE(isTileSliceTypeCompatible({inferred}, {dynShape}));
  // This is where the two predicates part: a tile slice may declare a dynamic extent but has to
  // spell out the strides.
  EXPECT_FALSE(isTileSliceTypeCompatible({inferred}, {dynStride}));
  auto ring = [&](Type element, int64_t depth, ChannelKind kind) -> Type {
    return ChannelType::get(&ctx, element, depth, kind);
  };
  // For channels the element types are compared under the same rules, while depth and kind must be
  // equal.
  EXPECT_TRUE(isViewTypeCompatible({ring(inferred, 2, ChannelKind::cross_core)},
                                   {ring(dynShape, 2, ChannelKind::cross_core)}));
  EXPECT_FALSE(isViewTypeCompatible({ring(inferred, 2, ChannelKind::cross_core)},
                                    {ring(dynShape, 3, ChannelKind::cross_core)}));
  EXPECT_FALSE(isViewTypeCompatible({ring(inferred, 2, ChannelKind::cross_core)},
                                    {ring(dynShape, 2, ChannelKind::same_core)}));
  // The stricter stride rule reaches through the channel to its element.
  EXPECT_FALSE(isTileSliceTypeCompatible(
      {ring(inferred, 2, ChannelKind::same_core)},
      {ring(dynStride, 2, ChannelKind::same_core)}));
  // A channel and its bare element type are not interchangeable, even though
  // `getUnderlyingTensorType` maps both to the same tensor.
  EXPECT_FALSE(isViewTypeCompatible({ring(inferred, 2, ChannelKind::same_core)},
                                    {inferred}));
  // Types that are neither tensors nor channels have to be equal.
  EXPECT_TRUE(isTileSliceTypeCompatible({builder.getI64Type()},
                                        {builder.getI64Type()}));
  EXPECT_FALSE(isTileSliceTypeCompatible({builder.getI64Type()},
                                         {builder.getI32Type()}));
}

} // namespace

//===- HighLevelCopyOpsTest.cpp - high-level copies and copy rules --------===//
//
// Registration and interfaces of the high-level copies, their builders, the
// pipe models over empty groups, the copy capability table, the resolved
// format and engine kind of mem_copy and the physical element offset.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/CopyRules.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "unittests/OpsTestSupport.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <map>
#include <set>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Builds copy operations on values of chosen tensor types and checks what the operations and the
// free copy rules answer. The tensor() helper turns a memory location, shape and strides into type
// text, and value() from the base fixture supplies an operand of that type. The tests query the
// operations straight after building them, which lets them use operand combinations that a
// verifier would refuse. The capability and element width tests need no operations and stand
// outside the fixture.
class HighLevelCopyOpsTest : public ::tolvern::test::OpsTest<VelkirDialect> {
protected:
  /// A tensor of f16 in `memloc` with the given flat logical shape and
  /// strides (also its physical layout).
  Value tensor(StringRef memloc, StringRef shape = "16, 16",
               StringRef stride = "16, 1") {
    // The same text is inserted twice below, as logical and as physical layout, which is what the
    // identity map expects. With the defaults it reads <<(16, 16)>, <(16, 1)>>. The concatenation
    // builds a Twine that refers to its temporaries, so str() has to be called within the same
    // expression.
    std::string layout = ("<<(" + shape + ")>, <(" + stride + ")>>").str();
    return value(("!velkir.tensor<<" + memloc + ", f16>, " + layout + ", " +
                  layout + ", identity>")
                     .str());
  }
};

TEST_F(HighLevelCopyOpsTest, RegistrationAndInterfaces) {
  struct Row {
    const char *name;
    std::vector<const char *> attributes;
    // Whether the operation implements VelkirOrvPipeOpInterface; mem_copy is the one row without
    // it.
    bool pipe;
  };
  std::vector<const char *> segments = {"operandSegmentSizes"};
  std::vector<Row> rows = {
      {"velkir.mem_copy", {"atomic_add", "operandSegmentSizes"}, false},
      {"velkir.dma_gm2l1", segments, true},
      {"velkir.dma_gm2ub", segments, true},
      {"velkir.dma_ub2gm", {"atomic_add", "operandSegmentSizes"}, true},
      {"velkir.dma_ub2l1", {"layout_transform", "operandSegmentSizes"}, true},
      {"velkir.multi_dst_copy", segments, true},
      {"velkir.multi_src_copy", segments, true},
      {"velkir.ub_copy", {}, true},
  };
  // Totals over the eight rows. They show how many operations have an interface but not which one
  // lacks it, so a new row means updating the expected totals as well.
  int bytecode = 0, pipes = 0, effects = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<RegisteredOperationName> info =
        RegisteredOperationName::lookup(row.name, &ctx);
    // Stops the test for an unregistered name, as info is dereferenced from here on.
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->hasTrait<OpTrait::ZeroResults>());
    EXPECT_TRUE(info->hasTrait<OpTrait::ZeroRegions>());
    EXPECT_EQ(::tolvern::test::attributeNames(*info),
              std::vector<std::string>(row.attributes.begin(),
                                       row.attributes.end()));
    // Every non-empty attribute list above includes operandSegmentSizes, so having attributes and
    // having the segment trait coincide in this table. A row with attributes but no segments would
    // break this shortcut.
    EXPECT_EQ(info->hasTrait<OpTrait::AttrSizedOperandSegments>(),
              !row.attributes.empty());
    EXPECT_EQ(info->hasInterface<VelkirOrvPipeOpInterface>(), row.pipe);
    bytecode += info->hasInterface<BytecodeOpInterface>();
    pipes += info->hasInterface<VelkirOrvPipeOpInterface>();
    effects += info->hasInterface<MemoryEffectOpInterface>();
  }
  EXPECT_EQ(bytecode, 7);
  EXPECT_EQ(pipes, 7);
  EXPECT_EQ(effects, 8);
  auto info = RegisteredOperationName::lookup("velkir.mem_copy", &ctx);
  // Four is a lower bound and not an exact count, since optional and variadic operands may follow.
  EXPECT_TRUE(info->hasTrait<OpTrait::AtLeastNOperands<4>::Impl>());
  EXPECT_FALSE(info->hasTrait<OpTrait::NOperands<4>::Impl>());
  info = RegisteredOperationName::lookup("velkir.dma_gm2l1", &ctx);
  EXPECT_TRUE(info->hasTrait<OpTrait::FormattedGMDataConsumer>());
  EXPECT_FALSE(info->hasTrait<OpTrait::FormattedGMMetadataConsumer>());
  info = RegisteredOperationName::lookup("velkir.ub_copy", &ctx);
  EXPECT_TRUE(info->hasTrait<OpTrait::NOperands<2>::Impl>());
}

TEST_F(HighLevelCopyOpsTest, BuildersSkipAbsentOperands) {
  Value gm = tensor("gm"), ub = tensor("ub"), l1 = tensor("l1");
  Value i32 = value(builder.getI32Type());
  Value flag = value(builder.getI1Type());

  // A null Value adds no operand and records a segment of 0, while a range records its length. The
  // seven groups are therefore 1, 1, 1, 0, 0, 2 and 1, six operands in all.
  auto gm2l1 = builder.create<DmaGM2L1Op>(loc(), l1, gm, i32, Value(),
                                          Value(), ValueRange{i32, i32},
                                          ValueRange{i32});
  EXPECT_EQ(gm2l1.getProperties().operandSegmentSizes,
            (std::array<int32_t, 7>{1, 1, 1, 0, 0, 2, 1}));
  // The start of a group is the sum of the segments before it: 1 + 1 + 1 + 0 + 0 + 2 = 5 for the
  // last one, which holds one operand.
  EXPECT_EQ(gm2l1.getODSOperandIndexAndLength(6),
            (std::pair<unsigned, unsigned>(5, 1)));

  // false is stored explicitly and reads back like a default.
  auto ub2gm = builder.create<DmaUB2GMOp>(loc(), gm, ub, i32, Value(),
                                          Value(), flag, false);
  EXPECT_EQ(ub2gm.getAtomicAddAttr(), builder.getBoolAttr(false));
  EXPECT_FALSE(ub2gm.getAtomicAdd());
  ub2gm.setAtomicAdd(true);
  EXPECT_TRUE(ub2gm.getAtomicAdd());
  // The two absent operands leave zeros in the middle, and flag still lands in the last group.
  // Changing the atomic_add attribute does not touch the segments.
  EXPECT_EQ(ub2gm.getProperties().operandSegmentSizes,
            (std::array<int32_t, 6>{1, 1, 1, 0, 0, 1}));

  auto ub2l1 = builder.create<DmaUB2L1Op>(
      loc(), l1, ub, CopyLayoutTransform::nz_fold_n_to_m, Value(), Value());
  EXPECT_EQ(ub2l1.getLayoutTransform(), CopyLayoutTransform::nz_fold_n_to_m);

  auto ubCopy = builder.create<UBCopyOp>(loc(), ub, ub);
  EXPECT_EQ(ubCopy->getNumOperands(), 2u);

  // The variadic groups' mutable accessors keep the segment sizes.
  auto multi = builder.create<MultiDstCopyOp>(loc(), ValueRange{ub}, gm, i32,
                                              Value());
  // Appending two values must raise the first segment from 1 to 3. With a stale segment the
  // operand list would be cut in the wrong places, and the source would be read from index 1,
  // where a destination now sits.
  multi.getDstsMutable().append(ValueRange{ub, ub});
  EXPECT_EQ(multi.getProperties().operandSegmentSizes,
            (std::array<int32_t, 4>{3, 1, 1, 0}));
}

// The pipe models read only what the operation holds: with empty groups
// (which the verifiers reject) they still answer.
TEST_F(HighLevelCopyOpsTest, PipeModelsOverEmptyGroups) {
  Value gm = tensor("gm"), ub = tensor("ub"), l1 = tensor("l1");
  Value i32 = value(builder.getI32Type());

  // With no first destination to look at, the core unit falls back to 0; the l1 destination
  // further down gives 1. The pipe stays 5.
  auto noDsts =
      builder.create<MultiDstCopyOp>(loc(), ValueRange{}, gm, i32, Value());
  EXPECT_EQ(noDsts.getCoreUnit(), 0);
  EXPECT_EQ(noDsts.getPipe(), 5);
  auto toL1 =
      builder.create<MultiDstCopyOp>(loc(), ValueRange{l1}, gm, i32, Value());
  EXPECT_EQ(toL1.getCoreUnit(), 1);

  // The destination alone decides here: l1 gives core unit 1, and the pipe is 5.
  auto noSrcs =
      builder.create<MultiSrcCopyOp>(loc(), l1, i32, ValueRange{}, Value());
  EXPECT_EQ(noSrcs.getCoreUnit(), 1);
  EXPECT_EQ(noSrcs.getPipe(), 5);
  // Same destination as before, but a first source in ub takes over and changes the answer to core
  // unit 0 and pipe 6.
  auto fromUb =
      builder.create<MultiSrcCopyOp>(loc(), l1, i32, ValueRange{ub}, Value());
  EXPECT_EQ(fromUb.getCoreUnit(), 0);
  EXPECT_EQ(fromUb.getPipe(), 6);

  // A first source that is not a tensor is not a UB source.
  auto scalar =
      builder.create<MultiSrcCopyOp>(loc(), ub, i32, ValueRange{i32}, Value());
  // The i32 source must be tested for being a tensor before its memory location is asked for. The
  // pipe thus stays at 5, not the 6 of a ub source, and the ub destination gives core unit 0.
  EXPECT_EQ(scalar.getCoreUnit(), 0);
  EXPECT_EQ(scalar.getPipe(), 5);
}

TEST(CopyCapabilityTest, EveryTriple) {
  using F = CopyFormatTransform;
  using M = MemLoc;
  std::set<F> identity = {F::identity};
  std::set<F> gmToL1 = {F::identity,     F::nd2nz,        F::dn2nz,
                        F::mx_scale_a,   F::mx_scale_b,   F::mx_scale_bnd,
                        F::mx_scale_bdn, F::mx_scale_and, F::mx_scale_adn};
  std::set<F> orTranspose = {F::identity, F::transpose};
  std::set<F> orNz2nd = {F::identity, F::nz2nd};
  // Direction matters, and a pair that is not listed supports no transform at all, not even
  // identity. The rows are written out by hand so that they check the implementation
  // independently. Note that l0b_mx accepts a transpose from l1 while l0a_mx accepts only
  // identity.
  std::map<std::pair<M, M>, std::set<F>> table = {
      {{M::gm, M::ub}, identity},       {{M::gm, M::l1}, gmToL1},
      {{M::ub, M::gm}, identity},       {{M::ub, M::ub}, identity},
      {{M::ub, M::l1}, {F::identity, F::nd2nz}},
      {{M::l1, M::l0a}, orTranspose},   {{M::l1, M::l0b}, orTranspose},
      {{M::l1, M::l0b_mx}, orTranspose}, {{M::l1, M::ub}, identity},
      {{M::l1, M::l0a_mx}, identity},   {{M::l1, M::bias}, identity},
      {{M::l0c, M::gm}, orNz2nd},       {{M::l0c, M::ub}, orNz2nd},
      {{M::l0c, M::l1}, identity},
  };
  int supported = 0;
  // Tries all 12 * 12 * 12 = 1728 combinations, so an entry that is wrongly supported is found as
  // well as one that is missing.
  for (uint32_t s = 0; s <= 11; ++s)
    for (uint32_t d = 0; d <= 11; ++d)
      for (uint32_t t = 0; t <= 11; ++t) {
        M src = static_cast<M>(s), dst = static_cast<M>(d);
        F transform = static_cast<F>(t);
        auto row = table.find({src, dst});
        // The end check has to come first, because row is dereferenced only for a listed pair.
        bool expected =
            row != table.end() && row->second.count(transform) != 0;
        EXPECT_EQ(supportsCopyCapability(src, dst, transform), expected)
            << s << " -> " << d << " with " << t;
        supported += expected;
      }
  // Adds up the sizes of the table's rows: 14 for those from gm and ub, 9 from l1 and 5 from l0c.
  // It fails if the loop bounds stop covering a listed entry.
  EXPECT_EQ(supported, 28);
}

TEST_F(HighLevelCopyOpsTest, ResolvedFormatAndKind) {
  Value i32 = value(builder.getI32Type());
  // Passes the two tensors and two i32 values, leaves the other operands absent or empty and sets
  // atomic_add to false. No format or engine kind is given, so the operation has to derive both
  // from its operand types.
  auto copy = [&](Value dst, Value src) {
    return builder.create<MemCopyOp>(
        loc(), dst, src, i32, i32, Value(), Value(), Value(), Value(), Value(),
        Value(), Value(), Value(), ValueRange{}, ValueRange{}, false);
  };
  Value gm = tensor("gm");
  Value l1zn = value("!velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, "
                     "<<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>");
  // The source has an identity map, so dn2nz can only come from the map of the l1 destination.
  EXPECT_EQ(copy(l1zn, gm).getResolvedFormat(), CopyFormatTransform::dn2nz);
  EXPECT_EQ(copy(tensor("ub"), gm).getResolvedFormat(),
            CopyFormatTransform::identity);

  // A strided innermost axis needs the N-dimensional DMA; a contiguous one
  // or a unit extent does not.
  struct Case {
    // In "32, 2" the 16 inner elements lie two apart, so they are not contiguous. In "1, 4" the
    // inner stride is 4, but with an extent of 1 that step is never taken.
    const char *shape, *stride;
    CopyEngineKind kind;
  } cases[] = {{"8, 16", "32, 2", CopyEngineKind::nddma},
               {"8, 16", "16, 1", CopyEngineKind::Auto},
               {"8, 1", "1, 4", CopyEngineKind::Auto}};
  for (const Case &c : cases) {
    // Source and destination get the same layout, so these cases do not tell which of the two
    // sides asks for the N-dimensional DMA.
    MemCopyOp op = copy(tensor("ub", c.shape, c.stride),
                        tensor("gm", c.shape, c.stride));
    EXPECT_EQ(op.getResolvedCopyEngineKind(), c.kind) << c.stride;
    EXPECT_EQ(op.getResolvedCopyEngine().getKind(), c.kind);
    EXPECT_EQ(op.getResolvedCopyEngine().getFormatTransform(),
              CopyFormatTransform::identity);
  }
}

TEST_F(HighLevelCopyOpsTest, PhysicalElementOffset) {
  // The 64 x 32 tensor is cut into 16 x 16 blocks, with 2 block columns outermost and 4 block rows
  // inside them. Row 17 is block row 1, inner row 1, and column 3 is block column 0, inner column
  // 3. With the physical strides that makes 0 * 1024 + 1 * 256 + 1 * 16 + 3 = 275 elements.
  auto nz = cast<velkir::TensorType>(
      parseType("!velkir.tensor<<l1, f16>, <<(64, 32)>, <(32, 1)>>, "
                "<<(2, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>",
                &ctx));
  // Row 17, column 3: coordinates (0, 1, 1, 3).
  EXPECT_EQ(getPhysicalElementOffset(nz, 17, 3), std::optional<int64_t>(275));
  // A negative index has no offset; it must not be fed through the block division.
  EXPECT_EQ(getPhysicalElementOffset(nz, -1, 3), std::nullopt);
  auto nd = cast<velkir::TensorType>(
      parseType("!velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, "
                "<<(16, 16)>, <(16, 1)>>, identity>",
                &ctx));
  // With an identity map the strides apply directly: 2 * 16 + 3 = 35.
  EXPECT_EQ(getPhysicalElementOffset(nd, 2, 3), std::optional<int64_t>(35));
}

TEST(CopyElementBytesTest, Widths) {
  MLIRContext ctx;
  // FP8E8M0Type belongs to this dialect, so its type can be created only after the dialect is
  // loaded into the context.
  ctx.loadDialect<VelkirDialect>();
  Builder b(&ctx);
  EXPECT_EQ(getElementByteSize(b.getF16Type()), std::optional<uint64_t>(2));
  // A width below eight bits still takes a whole byte.
  EXPECT_EQ(getElementByteSize(b.getIntegerType(1)),
            std::optional<uint64_t>(1));
  // Copy widths are a wider notion than the datastruct layout: f16 and this type have a byte size
  // here, but naturalAbiSizeAlign gives neither a layout.
  EXPECT_EQ(getElementByteSize(FP8E8M0Type::get(&ctx)),
            std::optional<uint64_t>(1));
  // The index type has no fixed width of its own, so no size is returned.
  EXPECT_EQ(getElementByteSize(b.getIndexType()), std::nullopt);
}

} // namespace

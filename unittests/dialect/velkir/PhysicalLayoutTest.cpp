//===- PhysicalLayoutTest.cpp - physical layouts and footprints -----------===//

#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <limits>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Not the builtin mlir::TensorType.
using TensorType = mlir::velkir::TensorType;
using Leaves = SmallVector<int64_t>;
// Checks how a pointer type, a logical layout and a layout map kind become a physical layout, and
// how many elements and bytes such a layout covers. The fixture builds the input types in one
// context, and mostly table-driven tests pass them to the library functions and compare flattened
// shape and stride leaves. Expected values build on each other: fractal shapes come first, then
// the strides derived for them, then the footprint computed from shape and strides. Extents are
// listed outermost first, and a dynamic extent is written as -1 or as the lowest int64, which is
// MLIR's own dynamic marker.
constexpr int64_t kLowestInt64 = std::numeric_limits<int64_t>::min();

// The types used by a test are uniqued in the fixture's context, so comparing two types with
// EXPECT_EQ compares identity and not just structure.
class PhysicalLayoutTest : public ::testing::Test {
protected:
  // The dialect has to be loaded before a test parses or builds a velkir type, since both need its
  // types registered in the context.
  PhysicalLayoutTest() { ctx.loadDialect<VelkirDialect>(); }

  // Takes the dtype as text so that the tables can hold builtin and velkir element types alike as
  // plain strings.
  PointerType ptr(MemLoc memloc, llvm::StringRef dtype) {
    Type type = parseType(dtype, &ctx);
    // A dtype that does not parse is recorded as a failure with its text, but the pointer is still
    // built, with a null element type.
    EXPECT_TRUE(type) << dtype.str();
    return PointerType::get(&ctx, memloc, type);
  }
  /// A flat layout; without strides the compact row-major ones.
  LayoutType layout(ArrayRef<int64_t> shape, ArrayRef<int64_t> strides = {}) {
    // Starting from ones fixes the innermost stride at 1. For {2, 1, 16, 16} the loop then gives
    // {256, 256, 16, 1}.
    Leaves compact(shape.size(), 1);
    // The size is made signed before the subtraction, so ranks 0 and 1 start below zero and skip
    // the loop. The outermost extent is never multiplied in, which lets cases pass a dynamic or
    // near-maximum first extent without overflowing here.
    for (int64_t i = static_cast<int64_t>(shape.size()) - 2; i >= 0; --i)
      compact[i] = compact[i + 1] * shape[i + 1];
    // Empty strides mean compact ones, so a table row that leaves its strides out still gets a
    // layout with matching leaf counts.
    return LayoutType::get(&ctx, makeFlatShape(&ctx, shape),
                           makeFlatStride(&ctx, strides.empty() ? compact
                                                                : strides));
  }
  // Flattening lets a table row state its expectation as a plain list, whatever the nesting of the
  // shape tree.
  static Leaves shapeOf(LayoutType l) {
    return getFlattenedLeaves(l.getShape());
  }
  static Leaves strideOf(LayoutType l) {
    return getFlattenedLeaves(l.getStride());
  }

  MLIRContext ctx;
};

// The flat builders must produce the same uniqued type as the textual form, otherwise derived
// layouts would not compare equal to parsed ones.
TEST_F(PhysicalLayoutTest, FlatTrees) {
  // The conversion to Type gives both sides the static type that parseType returns.
  EXPECT_EQ(Type(makeFlatShape(&ctx, {2, 1, 16, 16})),
            parseType("!velkir.shape<(2, 1, 16, 16)>", &ctx));
  EXPECT_EQ(Type(makeFlatStride(&ctx, {3})),
            parseType("!velkir.stride<(3)>", &ctx));
  // Rank 0 is a valid empty tree, not a null type.
  EXPECT_EQ(makeFlatShape(&ctx, {}).getElements().size(), 0u);
}

// For nd2nz the leaves are {ceil(columns / C0), ceil(rows / 16), 16, C0}, and dn2nz swaps the
// roles of rows and columns. C0 is 256 bits divided by the element width unless a case says
// otherwise: 16 for f16, 32 for the 8-bit floats, 64 for int4x2. An f16 16x32 matrix thus becomes
// {2, 1, 16, 16} with nd2nz and {1, 2, 16, 16} with dn2nz.
TEST_F(PhysicalLayoutTest, FractalShapes) {
  struct Case {
    MemLoc memloc;
    const char *dtype;
    Leaves logical;
    LayoutMapKind kind;
    // All three are left unset in rows where no fractal shape exists. An mxScale that is set but
    // empty means that shapes exist without an MX-scale variant. The primary and unrounded shapes
    // differ when FP8 rounding adds a block: 20 columns round up to 64, so 64 / 32 gives 2 where
    // the unrounded count is 1. For the 64x8 MX scale, nd2nz gives {ceil(8 / 16), 64 / 2, 16, 2},
    // which is {1, 32, 16, 2}.
    std::optional<Leaves> primary, mxScale, unrounded;
  } cases[] = {
      {MemLoc::gm,
       "f16",
       {16, 32},
       LayoutMapKind::nd2nz,
       Leaves{2, 1, 16, 16},
       Leaves{},
       Leaves{2, 1, 16, 16}},
      {MemLoc::gm,
       "f16",
       {16, 32},
       LayoutMapKind::dn2nz,
       Leaves{1, 2, 16, 16},
       Leaves{},
       Leaves{1, 2, 16, 16}},
      // FP8 rounds the C0 side up to 64 elements.
      {MemLoc::gm,
       "f8E4M3FN",
       {16, 20},
       LayoutMapKind::nd2nz,
       Leaves{2, 1, 16, 32},
       Leaves{},
       Leaves{1, 1, 16, 32}},
      {MemLoc::gm,
       "f8E5M2",
       {20, 16},
       LayoutMapKind::dn2nz,
       Leaves{2, 1, 16, 32},
       Leaves{},
       Leaves{1, 1, 16, 32}},
      {MemLoc::gm,
       "!velkir.fp8_e8m0",
       {64, 8},
       LayoutMapKind::nd2nz,
       Leaves{1, 4, 16, 32},
       Leaves{1, 32, 16, 2},
       Leaves{1, 4, 16, 32}},
      {MemLoc::gm,
       "!velkir.fp8_e8m0",
       {64, 8},
       LayoutMapKind::dn2nz,
       Leaves{2, 1, 16, 32},
       Leaves{4, 4, 16, 2},
       Leaves{2, 1, 16, 32}},
      {MemLoc::gm,
       "!velkir.int4x2",
       {16, 100},
       LayoutMapKind::nd2nz,
       Leaves{2, 1, 16, 64},
       Leaves{},
       Leaves{2, 1, 16, 64}},
      // C0 16 only for nd2nz accumulators in L0C; unsigned stays at 8.
      {MemLoc::l0c,
       "i32",
       {16, 16},
       LayoutMapKind::nd2nz,
       Leaves{1, 1, 16, 16},
       Leaves{},
       Leaves{1, 1, 16, 16}},
      {MemLoc::l0c,
       "ui32",
       {16, 16},
       LayoutMapKind::nd2nz,
       Leaves{2, 1, 16, 8},
       Leaves{},
       Leaves{2, 1, 16, 8}},
      {MemLoc::gm,
       "f64",
       {16, 16},
       LayoutMapKind::nd2nz,
       Leaves{4, 1, 16, 4},
       Leaves{},
       Leaves{4, 1, 16, 4}},
      // Dynamic row or column extents give -1; the batch is copied.
      {MemLoc::gm,
       "f16",
       {kLowestInt64, 16, -1},
       LayoutMapKind::nd2nz,
       Leaves{kLowestInt64, -1, 1, 16, 16},
       Leaves{},
       Leaves{kLowestInt64, -1, 1, 16, 16}},
      {MemLoc::gm,
       "f8E4M3FN",
       {kLowestInt64, 16},
       LayoutMapKind::dn2nz,
       Leaves{-1, 1, 16, 32},
       Leaves{},
       Leaves{-1, 1, 16, 32}},
      // No fractal shapes.
      {MemLoc::gm, "f16", {16, 32}, LayoutMapKind::identity},
      {MemLoc::gm, "f16", {16, 32}, LayoutMapKind::nz2nd},
      {MemLoc::gm, "f16", {32}, LayoutMapKind::nd2nz},
      {MemLoc::gm, "f16", {2, 2, 16, 32}, LayoutMapKind::nd2nz},
      {MemLoc::gm, "index", {16, 32}, LayoutMapKind::nd2nz},
      {MemLoc::gm, "i0", {16, 32}, LayoutMapKind::nd2nz},
      {MemLoc::gm, "none", {16, 32}, LayoutMapKind::nd2nz},
  };
  for (const Case &c : cases) {
    // The logical layout gets compact strides here, and the expected shapes depend on its extents
    // alone.
    std::optional<FractalShapes> shapes = computeFractalPhysicalLayout(
        ptr(c.memloc, c.dtype), layout(c.logical), c.kind);
    // Several rows share a dtype, so the kind is added to tell their failures apart.
    std::string what = std::string(c.dtype) + " " +
                       stringifyLayoutMapKind(c.kind).str();
    // This has to be fatal: past it, shapes and the expected optionals are either both present or
    // both absent, so the dereferences below hold.
    ASSERT_EQ(shapes.has_value(), c.primary.has_value()) << what;
    if (!shapes)
      continue;
    EXPECT_EQ(shapes->primary, *c.primary) << what;
    EXPECT_EQ(shapes->mxScale, *c.mxScale) << what;
    EXPECT_EQ(shapes->unrounded, *c.unrounded) << what;
  }
  // Null inputs have no value.
  EXPECT_FALSE(computeFractalPhysicalLayout({}, layout({16, 32}),
                                            LayoutMapKind::nd2nz));
  EXPECT_FALSE(computeFractalPhysicalLayout(ptr(MemLoc::gm, "f16"), {},
                                            LayoutMapKind::nd2nz));
  // A non-null pointer with a null element type has no bit width, so no C0 can be computed from
  // it.
  EXPECT_FALSE(computeFractalPhysicalLayout(
      PointerType::get(&ctx, MemLoc::gm, Type()), layout({16, 32}),
      LayoutMapKind::nd2nz));
}

// Compact fractal strides are {M1 * 16 * C0, 16 * C0, C0, 1}, where M1 is the second fractal leaf.
// For f16 40x100, N1 is ceil(100 / 16) = 7 and M1 is ceil(40 / 16) = 3, which gives an outer
// stride of 3 * 256 = 768. A batch stride is N1 times that outer stride. The reverse kinds
// multiply blocks back: nz2nd turns {2, 3, 16, 16} into 3 * 16 = 48 rows and 2 * 16 = 32 columns,
// and zn2nd gives 32 by 48.
TEST_F(PhysicalLayoutTest, DerivePhysicalLayout) {
  // Separates a derived layout from the two fallbacks, which hand back the logical or the explicit
  // input unchanged, and from Null, where the request is rejected. In the rank 4 rows the explicit
  // layout wins over the logical one when both are given.
  enum class Expect { Layout, Null, Logical, Explicit };
  struct Case {
    const char *name;
    MemLoc memloc;
    const char *dtype;
    Leaves logical;
    LayoutMapKind kind;
    // The padding is added to the N1 stride in elements, so 768 becomes 800 with a padding of 32
    // and a batch of 7 blocks strides 7 * 800 = 5600. Negative values, dn2nz, MX scales, explicit
    // layouts and inputs without a fractal shape reject it with Null, while identity ignores it. A
    // dynamic column count still allows 256 + 8 = 264, but with dynamic rows the padded stride is
    // itself -1.
    int64_t n1Pad;
    Expect expect;
    // Compared in Expect::Layout rows and left empty in the others. The overflow row expects Null
    // because about 2^62 rows give 2^58 blocks, and 2^58 * 256 does not fit in an int64.
    Leaves shape, strides;
    // An explicit layout steers the choice of shape rather than being copied. In the small C0 row,
    // {1, 7, 4, 4} selects the small C0 form, but the result {1, 5, 4, 4} with strides {80, 16, 4,
    // 1} is computed from the logical 3x20. The same form with five rows yields Null instead of
    // falling back to the ordinary fractal shape.
    Leaves explicitShape = {}, explicitStrides = {};
  } cases[] = {
      {"nd2nz f16", MemLoc::gm, "f16", {16, 32}, LayoutMapKind::nd2nz, 0,
       Expect::Layout, {2, 1, 16, 16}, {256, 256, 16, 1}},
      {"dn2nz f16", MemLoc::gm, "f16", {16, 32}, LayoutMapKind::dn2nz, 0,
       Expect::Layout, {1, 2, 16, 16}, {512, 256, 16, 1}},
      {"nd2nz f16 40x100", MemLoc::gm, "f16", {40, 100}, LayoutMapKind::nd2nz,
       0, Expect::Layout, {7, 3, 16, 16}, {768, 256, 16, 1}},
      {"n1_pad 32", MemLoc::gm, "f16", {40, 100}, LayoutMapKind::nd2nz, 32,
       Expect::Layout, {7, 3, 16, 16}, {800, 256, 16, 1}},
      {"batched n1_pad 32", MemLoc::gm, "f16", {4, 40, 100},
       LayoutMapKind::nd2nz, 32, Expect::Layout, {4, 7, 3, 16, 16},
       {5600, 800, 256, 16, 1}},
      {"n1_pad -1", MemLoc::gm, "f16", {40, 100}, LayoutMapKind::nd2nz, -1,
       Expect::Null},
      {"dn2nz n1_pad", MemLoc::gm, "f16", {40, 100}, LayoutMapKind::dn2nz, 32,
       Expect::Null},
      {"identity n1_pad", MemLoc::gm, "f16", {40, 100},
       LayoutMapKind::identity, 32, Expect::Logical},
      {"n1_pad with explicit", MemLoc::gm, "f16", {16, 32},
       LayoutMapKind::nd2nz, 32, Expect::Null, {}, {}, {2, 1, 16, 16},
       {256, 256, 16, 1}},
      {"n1_pad on mx scale", MemLoc::gm, "!velkir.fp8_e8m0", {64, 8},
       LayoutMapKind::nd2nz, 32, Expect::Null},
      {"n1_pad without fractal", MemLoc::gm, "f16", {2, 2, 16, 32},
       LayoutMapKind::nd2nz, 32, Expect::Null},
      {"mx scale", MemLoc::gm, "!velkir.fp8_e8m0", {64, 8},
       LayoutMapKind::nd2nz, 0, Expect::Layout, {1, 32, 16, 2},
       {1024, 32, 2, 1}},
      // An explicit layout that is not MX-scale shaped selects the primary
      // shape, and lends its strides when they have the right length.
      {"mx scale explicit primary", MemLoc::gm, "!velkir.fp8_e8m0", {64, 8},
       LayoutMapKind::nd2nz, 0, Expect::Layout, {1, 4, 16, 32},
       {4096, 1024, 64, 1}, {9, 9, 9, 9}, {4096, 1024, 64, 1}},
      {"explicit strides of other length", MemLoc::gm, "f16", {16, 32},
       LayoutMapKind::nd2nz, 0, Expect::Layout, {2, 1, 16, 16},
       {256, 256, 16, 1}, {9, 9, 9, 9}, {1, 1}},
      {"nz2nd", MemLoc::l0c, "f32", {2, 3, 16, 16}, LayoutMapKind::nz2nd, 0,
       Expect::Layout, {48, 32}, {32, 1}},
      {"zn2nd", MemLoc::l0c, "f32", {2, 3, 16, 16}, LayoutMapKind::zn2nd, 0,
       Expect::Layout, {32, 48}, {48, 1}},
      {"nz2nd dynamic", MemLoc::l0c, "f32", {-1, 3, 16, 16},
       LayoutMapKind::nz2nd, 0, Expect::Layout, {48, -1}, {-1, 1}},
      {"nz2nd rank 2", MemLoc::l0c, "f32", {16, 16}, LayoutMapKind::nz2nd, 0,
       Expect::Logical},
      {"f32 in UB", MemLoc::ub, "f32", {16, 16}, LayoutMapKind::nd2nz, 0,
       Expect::Layout, {2, 1, 16, 8}, {128, 128, 8, 1}},
      {"f32 in L0C", MemLoc::l0c, "f32", {16, 16}, LayoutMapKind::nd2nz, 0,
       Expect::Layout, {1, 1, 16, 16}, {256, 256, 16, 1}},
      {"batched f16", MemLoc::l1, "f16", {4, 16, 32}, LayoutMapKind::nd2nz, 0,
       Expect::Layout, {4, 2, 1, 16, 16}, {512, 256, 256, 16, 1}},
      // A dynamic column extent: N1 is -1, the fractal strides stay static
      // and the batch stride, which multiplies by N1, becomes -1.
      {"dynamic columns", MemLoc::l1, "f16", {4, 16, -1},
       LayoutMapKind::nd2nz, 0, Expect::Layout, {4, -1, 1, 16, 16},
       {-1, 256, 256, 16, 1}},
      {"dynamic columns n1_pad", MemLoc::l1, "f16", {16, -1},
       LayoutMapKind::nd2nz, 8, Expect::Layout, {-1, 1, 16, 16},
       {264, 256, 16, 1}},
      {"dynamic rows n1_pad", MemLoc::l1, "f16", {4, -1, 32},
       LayoutMapKind::nd2nz, 8, Expect::Layout, {4, 2, -1, 16, 16},
       {-1, -1, 256, 16, 1}},
      {"small c0", MemLoc::l1, "f16", {3, 20}, LayoutMapKind::dn2nz, 0,
       Expect::Layout, {1, 5, 4, 4}, {80, 16, 4, 1}, {1, 7, 4, 4},
       {1, 1, 1, 1}},
      {"small c0 five rows", MemLoc::l1, "f16", {5, 20}, LayoutMapKind::dn2nz,
       0, Expect::Null, {}, {}, {1, 5, 4, 4}, {80, 16, 4, 1}},
      {"rank 4 nd2nz", MemLoc::gm, "f16", {2, 2, 16, 32},
       LayoutMapKind::nd2nz, 0, Expect::Logical},
      {"rank 4 nd2nz explicit", MemLoc::gm, "f16", {2, 2, 16, 32},
       LayoutMapKind::nd2nz, 0, Expect::Explicit, {}, {}, {1, 2, 3, 4, 5},
       {5, 4, 3, 2, 1}},
      {"index nd2nz", MemLoc::gm, "index", {16, 32}, LayoutMapKind::nd2nz, 0,
       Expect::Logical},
      {"i0 nd2nz", MemLoc::gm, "i0", {16, 32}, LayoutMapKind::nd2nz, 0,
       Expect::Logical},
      {"unknown kind", MemLoc::gm, "f16", {16, 32},
       static_cast<LayoutMapKind>(9), 0, Expect::Logical},
      {"overflowing strides", MemLoc::gm, "f16",
       {std::numeric_limits<int64_t>::max() / 2, 32},
       LayoutMapKind::nd2nz, 0, Expect::Null},
  };
  // Rows are independent, and the name identifies a failing one because many share dtype and kind.
  for (const Case &c : cases) {
    PointerType pointer = ptr(c.memloc, c.dtype);
    LayoutType logical = layout(c.logical);
    LayoutType explicitLayout;
    // An empty explicit shape leaves explicitLayout null, which is how a row says that no explicit
    // layout was given.
    if (!c.explicitShape.empty())
      explicitLayout = layout(c.explicitShape, c.explicitStrides);
    LayoutType derived = derivePhysicalLayout(&ctx, pointer, logical, c.kind,
                                              explicitLayout, c.n1Pad);
    switch (c.expect) {
    case Expect::Null:
      EXPECT_FALSE(derived) << c.name;
      break;
    case Expect::Logical:
      EXPECT_EQ(derived, logical) << c.name;
      break;
    case Expect::Explicit:
      EXPECT_EQ(derived, explicitLayout) << c.name;
      break;
    case Expect::Layout:
      // Fatal, since the leaf helpers below call into the derived layout and a null one has no
      // shape or stride.
      ASSERT_TRUE(derived) << c.name;
      EXPECT_EQ(shapeOf(derived), c.shape) << c.name;
      EXPECT_EQ(strideOf(derived), c.strides) << c.name;
      // The result is built from flat trees.
      EXPECT_EQ(derived.getShape(), makeFlatShape(&ctx, c.shape)) << c.name;
      break;
    }
  }

  // Missing inputs give no layout or fall back without crashing.
  EXPECT_FALSE(derivePhysicalLayout(&ctx, ptr(MemLoc::gm, "f16"), {},
                                    LayoutMapKind::nd2nz));
  // Without a pointer there is no element width, so the result falls back to the logical layout. A
  // missing logical layout or a null context gives a null result instead.
  LayoutType logical = layout({16, 32});
  EXPECT_EQ(derivePhysicalLayout(&ctx, {}, logical, LayoutMapKind::nd2nz),
            logical);
  EXPECT_FALSE(derivePhysicalLayout(nullptr, ptr(MemLoc::gm, "f16"), logical,
                                    LayoutMapKind::nd2nz));
}

// The small C0 form fixes the last leaf at 4 and sets the one before it so that 4 times that leaf
// times the element width is 256 bits: 4 for f16, 8 for an 8-bit type, 2 for f32.
TEST_F(PhysicalLayoutTest, SmallC0AndMxScale) {
  LayoutType small = computeSmallC0Layout(ptr(MemLoc::l1, "f16"),
                                          layout({3, 20}));
  ASSERT_TRUE(small);
  // Three rows fit in one block of 4, and 20 columns need ceil(20 / 4) = 5 blocks. The block
  // stride is 4 * 4 = 16 and the outer stride 5 * 16 = 80.
  EXPECT_EQ(shapeOf(small), (Leaves{1, 5, 4, 4}));
  EXPECT_EQ(strideOf(small), (Leaves{80, 16, 4, 1}));
  // What the compute function produces must be accepted by the recogniser, because
  // derivePhysicalLayout uses such a layout to select this form.
  EXPECT_TRUE(isSmallC0Layout(ptr(MemLoc::l1, "f16"), small));

  // Here 20 columns are split into groups of 8, which gives 3 blocks of 8 * 4 = 32 elements and an
  // outer stride of 96.
  LayoutType fp8 = computeSmallC0Layout(ptr(MemLoc::l1, "!velkir.fp8_e8m0"),
                                        layout({1, 20}));
  ASSERT_TRUE(fp8);
  EXPECT_EQ(shapeOf(fp8), (Leaves{1, 3, 8, 4}));
  EXPECT_EQ(strideOf(fp8), (Leaves{96, 32, 4, 1}));

  // Each row breaks one requirement: one to four rows, static positive columns, rank 2, the L1
  // location, or an element type for which the form exists. The 4-bit and 64-bit types fall
  // outside it, and index has no fixed width.
  struct Case {
    MemLoc memloc;
    const char *dtype;
    Leaves logical;
  } rejected[] = {
      {MemLoc::l1, "f16", {5, 20}},  {MemLoc::l1, "f16", {0, 20}},
      {MemLoc::l1, "f16", {3, 0}},   {MemLoc::l1, "f16", {3, -1}},
      {MemLoc::l1, "f16", {3, 4, 5}}, {MemLoc::ub, "f16", {3, 20}},
      {MemLoc::l1, "!velkir.int4x2", {3, 20}}, {MemLoc::l1, "f64", {3, 20}},
      {MemLoc::l1, "index", {3, 20}},
  };
  for (const Case &c : rejected)
    EXPECT_FALSE(computeSmallC0Layout(ptr(c.memloc, c.dtype),
                                      layout(c.logical)))
        << c.dtype;
  EXPECT_FALSE(computeSmallC0Layout({}, layout({3, 20})));

  // Only the extents of leaves 2 and 3 are looked at.
  EXPECT_TRUE(isSmallC0Layout(ptr(MemLoc::l1, "f32"),
                              layout({7, 7, 2, 4}, {0, 0, 0, 0})));
  // The f32 form needs 2 in leaf 2, so the 4 that suits f16 is refused.
  EXPECT_FALSE(isSmallC0Layout(ptr(MemLoc::l1, "f32"), layout({7, 7, 4, 4})));
  EXPECT_FALSE(isSmallC0Layout(ptr(MemLoc::gm, "f16"), layout({1, 5, 4, 4})));
  EXPECT_FALSE(isSmallC0Layout(ptr(MemLoc::l1, "f16"), {}));

  // An MX-scale layout needs the fp8_e8m0 element type, at least four leaves and a trailing {16,
  // 2}. Leading batch leaves are accepted, and i8 is refused although it has the same width.
  PointerType scale = ptr(MemLoc::gm, "!velkir.fp8_e8m0");
  EXPECT_TRUE(isMxScaleFractalLayout(scale, layout({1, 32, 16, 2})));
  EXPECT_TRUE(isMxScaleFractalLayout(scale, layout({4, 1, 32, 16, 2})));
  EXPECT_FALSE(isMxScaleFractalLayout(scale, layout({32, 16, 2})));
  EXPECT_FALSE(isMxScaleFractalLayout(scale, layout({1, 4, 16, 32})));
  EXPECT_FALSE(isMxScaleFractalLayout(ptr(MemLoc::gm, "i8"),
                                      layout({1, 32, 16, 2})));
  EXPECT_FALSE(isMxScaleFractalLayout(scale, {}));
}

// The element count is the larger of the span, which is the sum of (extent - 1) * stride plus 1,
// and the outer extent times the outer stride. For {16, 30} with strides {32, 1} the span is 15 *
// 32 + 29 + 1 = 510 and the outer product is 512. For {2, 8} with strides {1, 2} the span is 1 +
// 14 + 1 = 16 and the outer product just 2.
TEST_F(PhysicalLayoutTest, StaticFootprint) {
  struct Case {
    const char *dtype;
    Leaves shape, strides;
    // Bytes are rounded up from bits, so three 4-bit elements take 12 bits and 2 bytes. Both
    // values are unset together for dynamic, zero or overflowing inputs, for rank 0, for leaf
    // counts that differ and for dtypes without a usable width.
    std::optional<int64_t> elements, bytes;
  } cases[] = {
      {"f16", {2, 1, 16, 16}, {256, 256, 16, 1}, 512, 1024},
      // Span 510, outer extent 512.
      {"f16", {16, 30}, {32, 1}, 512, 1024},
      {"!velkir.int4x2", {3}, {1}, 3, 2},
      {"!velkir.fp4x2_e1m2", {4}, {1}, 4, 2},
      {"!velkir.fp8_e8m0", {1, 32, 16, 2}, {1024, 32, 2, 1}, 1024, 1024},
      // An i1 takes a byte of its own, as the generated code addresses it.
      {"i1", {10}, {1}, 10, 10},
      {"f32", {4, 8}, {8, 1}, 32, 128},
      // An inner stride larger than the outer one: the span wins.
      {"f16", {2, 8}, {1, 2}, 16, 32},
      {"f16", {16, -1}, {32, 1}, std::nullopt, std::nullopt},
      {"f16", {16, 32}, {kLowestInt64, 1}, std::nullopt, std::nullopt},
      {"f16", {16, 32}, {0, 1}, std::nullopt, std::nullopt},
      {"f16", {0, 32}, {32, 1}, std::nullopt, std::nullopt},
      {"f16", {16, 32}, {32}, std::nullopt, std::nullopt},
      {"f16", {}, {}, std::nullopt, std::nullopt},
      {"index", {16, 32}, {32, 1}, std::nullopt, std::nullopt},
      {"i0", {16, 32}, {32, 1}, std::nullopt, std::nullopt},
      {"f16",
       {std::numeric_limits<int64_t>::max(), 2},
       {2, 1},
       std::nullopt,
       std::nullopt},
      // Fits in elements but not in bits.
      {"f64",
       {std::numeric_limits<int64_t>::max() / 4},
       {1},
       std::nullopt,
       std::nullopt},
  };
  for (const Case &c : cases) {
    PointerType pointer = ptr(MemLoc::gm, c.dtype);
    // The row's layout serves as both logical and physical layout, so the tensor type needs no
    // mapping between them.
    LayoutType physical = layout(c.shape, c.strides);
    auto tensor = TensorType::get(&ctx, pointer, physical, physical,
                                  LayoutMapKind::identity);
    std::optional<StaticFootprint> footprint =
        computeStaticTensorFootprint(tensor);
    // Checking elements is enough to guard both dereferences below, as the rows set elements and
    // bytes together.
    ASSERT_EQ(footprint.has_value(), c.elements.has_value()) << c.dtype;
    if (!footprint)
      continue;
    EXPECT_EQ(footprint->elements, *c.elements) << c.dtype;
    EXPECT_EQ(footprint->bytes, *c.bytes) << c.dtype;
  }
  // A nested physical layout counts its flattened leaves.
  auto nested = llvm::cast<LayoutType>(
      parseType("!velkir.layout<<((2, 1), (16, 16))>, <((256, 256), (16, 1))>>",
                &ctx));
  auto tensor = TensorType::get(&ctx, ptr(MemLoc::ub, "f16"), nested, nested,
                                LayoutMapKind::identity);
  ASSERT_TRUE(computeStaticTensorFootprint(tensor));
  EXPECT_EQ(computeStaticTensorFootprint(tensor)->bytes, 1024);
  EXPECT_FALSE(computeStaticTensorFootprint({}));
  // The logical layout is present but the physical one is null, which shows that the footprint
  // does not fall back to the logical layout.
  EXPECT_FALSE(computeStaticTensorFootprint(TensorType::get(
      &ctx, ptr(MemLoc::ub, "f16"), nested, {}, LayoutMapKind::identity)));
}

// getChecked runs the type verifier and returns null with a diagnostic on failure, whereas get
// builds the type without that check.
TEST_F(PhysicalLayoutTest, CheckedTensors) {
  std::vector<std::string> messages;
  // Returning success marks a diagnostic as handled, so expected errors are collected here and are
  // not printed.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    messages.push_back(diag.str());
    return success();
  });
  // getChecked takes a callable, so the diagnostic is created when a check fails and not on the
  // successful path.
  auto emitError = [&] { return mlir::emitError(UnknownLoc::get(&ctx)); };

  // A pointer memory location reads from a keyword or a string.
  EXPECT_EQ(parseType("!velkir.ptr<\"ub\", f16>", &ctx),
            Type(ptr(MemLoc::ub, "f16")));

  // The derived layout always verifies.
  PointerType pointer = ptr(MemLoc::gm, "f16");
  LayoutType logical = layout({40, 100});
  LayoutType physical =
      derivePhysicalLayout(&ctx, pointer, logical, LayoutMapKind::nd2nz);
  TensorType tensor = TensorType::getChecked(emitError, &ctx, pointer, logical,
                                             physical, LayoutMapKind::nd2nz);
  ASSERT_TRUE(tensor);
  // Both entry points must lead to the same uniqued type when the parameters are valid.
  EXPECT_EQ(tensor, TensorType::get(&ctx, pointer, logical, physical,
                                    LayoutMapKind::nd2nz));

  EXPECT_FALSE(TensorType::getChecked(emitError, &ctx, {}, logical, physical,
                                      LayoutMapKind::nd2nz));
  EXPECT_FALSE(TensorType::getChecked(emitError, &ctx, pointer, {}, physical,
                                      LayoutMapKind::nd2nz));
  EXPECT_FALSE(TensorType::getChecked(emitError, &ctx, pointer, logical, {},
                                      LayoutMapKind::nd2nz));
  // The value 7 is outside the known kinds, and the message has to print the number because no
  // name exists for it.
  EXPECT_FALSE(TensorType::getChecked(emitError, &ctx, pointer, logical,
                                      physical, static_cast<LayoutMapKind>(7)));
  EXPECT_FALSE(TensorType::getChecked(emitError, &ctx,
                                      PointerType::get(&ctx, MemLoc::gm, {}),
                                      logical, physical, LayoutMapKind::dn2nz));
  // The whole list is compared, so the order of the calls above matters, and the earlier
  // successful getChecked must not have reported anything.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "pointer is null", "logical_layout is null",
                          "physical_layout is null",
                          "unknown layout map kind 7",
                          "cannot verify dn2nz without a static int/float "
                          "dtype width"}));
  // Plain get checks nothing.
  EXPECT_TRUE(TensorType::get(&ctx, pointer, logical, physical,
                              LayoutMapKind::dn2nz));
}

} // namespace

//===- PlanOnChipMemoryTest.cpp - on-chip planning beyond verified IR -----===//
//
// The memory space table, the placement arithmetic at the edges of 64 bits,
// the live-range set, the layout span and injectivity checks of bindings,
// and the diagnostics of the planning pass that verified input cannot reach
// (the operation verifiers reject such IR first): these run over IR parsed
// without verification.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/ManualSpaceRoots.h"
#include "transforms/kernel/OnChipPlacement.h"
#include "transforms/kernel/Passes.h"

#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/PassManager.h"
#include "gtest/gtest.h"

#include <limits>
#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Largest 64-bit value; subtracting a few bytes from it puts a footprint, a cursor or a fixed
// address just below the point where unsigned arithmetic wraps.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

//===----------------------------------------------------------------------===//
// Memory space table
//===----------------------------------------------------------------------===//

TEST(OnChipSpaceTableTest, RowByRow) {
  // One expected table entry. A capacity of 0 marks a space in which nothing can be planned, and
  // an alignment of 1 leaves addresses unchanged.
  struct Row {
    uint32_t memloc;
    const char *name;
    uint64_t capacity, pitch, fixedAddr, origin;
  };
  // Memlocs 0, 6, 7, 8, 12 and the largest 32-bit value stand for the unassigned numbers: they
  // must give the name "unknown", capacity 0 and neutral alignments instead of failing. UB is the
  // one row whose pitch alignment (32) differs from its fixed address and origin alignment (1), so
  // swapping those fields shows up here.
  const Row rows[] = {
      {0, "unknown", 0, 1, 1, 1},      {1, "UB", 262144, 32, 1, 1},
      {2, "L1", 524288, 1, 1, 1},      {3, "L0A", 65536, 1, 1, 1},
      {4, "L0B", 65536, 1, 1, 1},      {5, "L0C", 262144, 1, 1, 1},
      {6, "unknown", 0, 1, 1, 1},      {7, "unknown", 0, 1, 1, 1},
      {8, "unknown", 0, 1, 1, 1},      {9, "BIAS", 4096, 128, 128, 128},
      {10, "SSBUF", 3072, 32, 32, 32}, {11, "FBUF", 4096, 128, 128, 128},
      {12, "unknown", 0, 1, 1, 1},     {~0u, "unknown", 0, 1, 1, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.memloc);
    OnChipSpaceInfo info = getOnChipSpaceInfo(row.memloc);
    EXPECT_EQ(getOnChipSpaceName(row.memloc), row.name);
    EXPECT_EQ(info.capacity, row.capacity);
    // Plannability has no column of its own because it must follow from a non-zero capacity.
    EXPECT_EQ(info.isPlannable(), row.capacity != 0);
    EXPECT_EQ(info.pitchAlignment, row.pitch);
    EXPECT_EQ(info.fixedAddrAlignment, row.fixedAddr);
    EXPECT_EQ(info.bindingOriginAlignment, row.origin);
    // Only UB gives up the dump reserve.
    EXPECT_EQ(getOnChipPlacementCapacity(row.memloc, false), row.capacity);
    // With the reserve requested, UB shrinks from 262144 to 253952 bytes, a difference of 8192.
    // The other rows must return the same capacity for both flag values.
    EXPECT_EQ(getOnChipPlacementCapacity(row.memloc, true),
              row.memloc == 1 ? 253952u : row.capacity);
  }
}

//===----------------------------------------------------------------------===//
// Slot arithmetic
//===----------------------------------------------------------------------===//

TEST(OnChipSlotRangeTest, PlacementsAndFailures) {
  // Inputs of one placement followed by the expected result. An empty `error` means the placement
  // succeeds. For the overflow and alignment failures the base, pitch and end columns are not
  // compared.
  struct Case {
    const char *what;
    uint32_t memloc;
    uint64_t footprint, slots;
    std::optional<uint64_t> fixedAddr;
    uint64_t cursor, capacity;
    uint64_t base, pitch, end;
    const char *error;
  };
  // The end leaves out the padding of the last slot: 100 bytes round up to a pitch of 128, the
  // third slot starts at 256, and the end is 256 + 100 = 356, not 384. The next row starts from
  // that cursor and rounds 356 up to 384. The overflow rows follow the order of the sums: 4 * 2^62
  // wraps while stepping to the last slot, kMax - 4 + 8 wraps when the base is added to that step,
  // and 2^63 + 2^63 wraps only when the footprint is added.
  const Case cases[] = {
      {"ub slots a pitch apart", 1, 100, 3, std::nullopt, 0, 262144, 0, 128,
       356, ""},
      {"cursor rounded up", 1, 64, 1, std::nullopt, 356, 262144, 384, 64, 448,
       ""},
      {"l1 needs no rounding", 2, 3, 2, std::nullopt, 7, 524288, 7, 3, 13, ""},
      {"fixed below the cursor", 1, 64, 1, 96, 4096, 262144, 96, 64, 160, ""},
      {"end equal to the capacity", 3, 65536, 1, std::nullopt, 0, 65536, 0,
       65536, 65536, ""},
      {"one byte past", 3, 65537, 1, std::nullopt, 0, 65536, 0, 65537, 65537,
       "L0A allocation exceeds the 65536-byte capacity (end=65537)"},
      {"bias fixed misaligned", 9, 64, 1, 64, 0, 4096, 0, 128, 0,
       "BIAS fixed_addr must be 128-byte aligned"},
      {"fbuf fixed misaligned", 11, 64, 1, 130, 0, 4096, 0, 128, 0,
       "FBUF fixed_addr must be 128-byte aligned"},
      {"pitch overflow", 1, kMax - 3, 1, std::nullopt, 0, 262144, 0, 0, 0,
       "slot pitch calculation overflowed"},
      {"base overflow", 1, 32, 1, std::nullopt, kMax - 3, 262144, 0, 32, 0,
       "base address calculation overflowed"},
      {"size overflow", 2, uint64_t(1) << 62, 5, std::nullopt, 0, 524288, 0,
       uint64_t(1) << 62, 0, "allocation size calculation overflowed"},
      {"size overflow by the base", 2, 8, 2, kMax - 4, 0, 524288, kMax - 4, 8,
       0, "allocation size calculation overflowed"},
      {"end overflow", 2, uint64_t(1) << 63, 1, uint64_t(1) << 63, 0, 524288,
       uint64_t(1) << 63, uint64_t(1) << 63, 0,
       "allocation end calculation overflowed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fixed address replaces the cursor altogether: the row with address 96 and cursor 4096 must
    // land at 96 and end at 160, without being pushed up to the cursor.
    OnChipSlotRange range = computeOnChipSlotRange(
        c.memloc, c.footprint, c.slots, c.fixedAddr, c.cursor, c.capacity);
    EXPECT_EQ(range.error, c.error);
    // A capacity failure is found only after base, pitch and end are computed, so these must still
    // be correct: 65537 bytes in L0A report end 65537. The other failures stop partway through the
    // arithmetic, and their numbers are left unchecked.
    if (range.error.empty() || StringRef(c.error).contains("capacity")) {
      EXPECT_EQ(range.base, c.base);
      EXPECT_EQ(range.pitch, c.pitch);
      EXPECT_EQ(range.end, c.end);
    }
  }
}

//===----------------------------------------------------------------------===//
// Live ranges
//===----------------------------------------------------------------------===//

TEST(OnChipRangeSetTest, OverlapsMergesAndTouches) {
  OnChipRangeSet set;
  // An empty set has nothing to overlap, so the lookup yields no range.
  EXPECT_FALSE(set.findOverlap(0, 10));
  set.insert(100, 200);
  set.insert(300, 400);
  // Touching is not overlapping; empty ranges meet nothing.
  EXPECT_FALSE(set.findOverlap(200, 300));
  // Ranges are half-open: [0, 100) stops at byte 99 and [100, 200) begins at byte 100, so they
  // share nothing.
  EXPECT_FALSE(set.findOverlap(0, 100));
  // This query lies inside [100, 200) but has zero length, so it covers no byte and must not be
  // reported.
  EXPECT_FALSE(set.findOverlap(150, 150));
  // Only byte 199 is shared, yet the answer is the whole stored range and not the intersection,
  // which lets a caller name the conflicting allocation.
  EXPECT_EQ(set.findOverlap(199, 201),
            std::make_pair(uint64_t(100), uint64_t(200)));
  // Both stored ranges overlap this query, and the one with the higher addresses is reported. Code
  // that relies on which conflict is returned depends on this choice.
  EXPECT_EQ(set.findOverlap(0, 1000),
            std::make_pair(uint64_t(300), uint64_t(400)));
  // Overlapping ranges (branches that shared bytes) merge into one.
  OnChipRangeSet other;
  // [150, 350) overlaps the tail of [100, 200) and the head of [300, 400), so uniting it has to
  // join three ranges, not just extend one.
  other.insert(150, 350);
  set.unite(other);
  // The query touches only the last byte, so an answer starting at 100 proves that the whole
  // stretch has become a single range.
  EXPECT_EQ(set.findOverlap(399, 400),
            std::make_pair(uint64_t(100), uint64_t(400)));
  // Touching ranges stay apart.
  set.insert(400, 500);
  // The set now holds [100, 400) and [400, 500). Had the touching ranges been joined, this lookup
  // would report a start of 100.
  EXPECT_EQ(set.findOverlap(450, 460),
            std::make_pair(uint64_t(400), uint64_t(500)));
  set.clear();
  EXPECT_TRUE(set.empty());
}

// Cursors and live ranges are indexed by memory space. Merging two alternative paths must assume
// the worst of both: each next cursor becomes the larger of the two, and the live ranges are
// united.
TEST(OnChipRangeSetTest, MergeOfAlternatives) {
  OnChipSpaceCursors left, right;
  left.next[1] = 640;
  left.live[1].insert(0, 640);
  right.next[1] = 128;
  right.live[1].insert(64, 128);
  right.next[2] = 7;
  OnChipSpaceCursors merged = OnChipSpaceCursors::merge({left, right});
  EXPECT_EQ(merged.next[1], 640u);
  // `left` never moved its cursor in space 2, so the 7 from `right` wins. A merge that only looked
  // at spaces used on both sides would lose it.
  EXPECT_EQ(merged.next[2], 7u);
  // [64, 128) lies inside [0, 640) and disappears into it. The query runs past 640 but still meets
  // bytes 600 to 639.
  EXPECT_EQ(merged.live[1].findOverlap(600, 700),
            std::make_pair(uint64_t(0), uint64_t(640)));
  merged.reset();
  EXPECT_EQ(merged.next[1], 0u);
  EXPECT_TRUE(merged.live[1].empty());
}

//===----------------------------------------------------------------------===//
// Binding layouts
//===----------------------------------------------------------------------===//

TEST(BindingLayoutTest, SpanAndInjectivity) {
  // `span` and `injective` are expectations for rows without an error; rows that expect an error
  // fill them with values that are not compared.
  struct Case {
    const char *what;
    std::vector<int64_t> shape, strides;
    uint64_t capacity;
    uint64_t span;
    const char *error;
    bool injective;
  };
  // The span is 1 plus the sum of (extent - 1) * stride. For the padded rows that is 1 + 3 * 8 + 2
  // * 1 = 27. The collision row has span 1 + 2 + 2 = 5 for six elements: its rows cover offsets 0,
  // 1, 2 and 2, 3, 4, so offset 2 is hit twice. An extent of one contributes 0 whatever its
  // stride. In the last row 64 * 64 = 4096 elements exceed 1024, which is refused with the layout
  // message and not the footprint one.
  const Case cases[] = {
      {"row major", {4, 4}, {4, 1}, 1024, 16, "", true},
      {"column major", {4, 4}, {1, 4}, 1024, 16, "", true},
      {"padded rows", {4, 3}, {8, 1}, 1024, 27, "", true},
      {"repeated offsets", {4, 4}, {1, 1}, 1024, 7, "", false},
      {"extent one ignores its stride", {1, 8}, {1000000, 1}, 8, 8, "", true},
      {"interleaved", {2, 2}, {1, 2}, 1024, 4, "", true},
      {"collision", {2, 3}, {2, 1}, 1024, 5, "", false},
      {"span equal to capacity", {16}, {1}, 16, 16, "", true},
      {"span past capacity",
       {2},
       {16},
       16,
       0,
       "UB resource footprint exceeds the UB root",
       true},
      {"zero extent",
       {0, 4},
       {4, 1},
       1024,
       0,
       "binding requires a positive static, non-overlapping layout",
       true},
      {"zero stride",
       {4, 4},
       {0, 1},
       1024,
       0,
       "binding requires a positive static, non-overlapping layout",
       true},
      {"more elements than capacity",
       {64, 64},
       {1, 64},
       1024,
       0,
       "binding requires a positive static, non-overlapping layout",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BindingSpan span = computeBindingSpan(c.shape, c.strides, c.capacity, "UB");
    EXPECT_EQ(span.error, c.error);
    // Injectivity is checked against the computed span, which has no meaning after an error, so
    // such rows end here.
    if (!span.error.empty())
      continue;
    EXPECT_EQ(span.span, c.span);
    EXPECT_EQ(checkBindingLayoutInjective(c.shape, c.strides, span.span),
              c.injective);
  }
  // Malformed input is refused rather than read out of bounds.
  EXPECT_FALSE(checkBindingLayoutInjective({4}, {1, 1}, 16));
  // Extent 4 with stride 2 reaches offset 6 and needs a span of 7. The caller claims only 4, so
  // the check must answer false instead of marking offsets outside the span.
  EXPECT_FALSE(checkBindingLayoutInjective({4}, {2}, 4));
  // One extent with two strides is a rank mismatch, and the span computation must return an error
  // for it.
  EXPECT_FALSE(computeBindingSpan({4}, {1, 1}, 16, "UB").error.empty());
}

//===----------------------------------------------------------------------===//
// The pass over unverified IR
//===----------------------------------------------------------------------===//

class PlanOnChipMemoryPassTest : public ::testing::Test {
protected:
  // A fresh context knows only the builtin dialect, so every dialect named in the IR texts has to
  // be loaded before the first parse.
  PlanOnChipMemoryPassTest() {
    ctx.loadDialect<VelkirDialect, orvvec::OrvVecDialect, arith::ArithDialect,
                    func::FuncDialect, scf::SCFDialect>();
  }

  /// Runs the pass over `text`, parsed without verification, and returns
  /// whether it succeeded; the error messages land in `errors`.
  bool run(StringRef text) {
    // Tests call this helper repeatedly on one fixture, so errors of an earlier run must not be
    // counted in the next.
    errors.clear();
    // Returning success marks each diagnostic as handled, so warnings and notes are swallowed here
    // too and nothing is printed. The handler also covers parsing, so parse errors land in the
    // same list.
    ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
      if (diag.getSeverity() == DiagnosticSeverity::Error)
        errors.push_back(diag.str());
      return success();
    });
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    module = parseSourceString<ModuleOp>(text, config);
    // A parse failure also returns false, which `expectError` could take for the pass failing.
    // Recording a test failure here keeps a typo in the IR text from looking like a rejected
    // input.
    if (!module) {
      ADD_FAILURE() << "the input does not parse";
      return false;
    }
    PassManager pm(&ctx);
    // By default the pass manager verifies the IR after a pass, which would bring back the
    // verifier errors that parsing without verification avoids.
    pm.enableVerifier(false);
    pm.addNestedPass<func::FuncOp>(createPlanOnChipMemoryPass());
    return succeeded(pm.run(*module));
  }

  /// Runs the pass over `text` and expects it to fail with `error` alone.
  void expectError(StringRef text, StringRef error) {
    EXPECT_FALSE(run(text));
    // `front` needs a non-empty list. The assertion returns from this helper only, so a loop over
    // cases in the calling test carries on with its next case.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front(), error.str());
  }

  MLIRContext ctx;
  // Declared after the context so that it is destroyed first, since the IR must not outlive the
  // context that owns its types and attributes. It keeps the IR of the latest run for tests that
  // inspect it afterwards.
  OwningOpRef<ModuleOp> module;
  std::vector<std::string> errors;
};

constexpr StringLiteral kUnsupported =
    "'velkir.onchip_alloc' op cannot plan unsupported or dynamic on-chip "
    "storage";

TEST_F(PlanOnChipMemoryPassTest, AllocationsTheVerifierRejects) {
  struct Case {
    const char *what;
    const char *text;
    StringRef error;
  };
  // The quoted generic form bypasses the custom parser of the operation, so operands and results
  // can be missing or of the wrong kind. 36893488147419103232 is 2^65: it fits the i128 attribute
  // but not a 64-bit address, and must be reported as an overflow, not truncated to 0. An
  // allocation without results gets a different message once it carries the root marker, so the
  // marker decides which checks apply.
  const Case cases[] = {
      {"global memory",
       R"mlir(func.func @f(%l: !velkir.layout<<(16)>, <(1)>>) {
         %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<gm, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
         return
       })mlir",
       kUnsupported},
      {"register memory",
       R"mlir(func.func @f(%l: !velkir.layout<<(16)>, <(1)>>) {
         %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<l0a_mx, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
         return
       })mlir",
       kUnsupported},
      {"dynamic layout",
       R"mlir(func.func @f(%l: !velkir.layout<<(-1)>, <(1)>>) {
         %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(-1)>, <(1)>>) -> !velkir.tensor<<ub, f16>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>
         return
       })mlir",
       kUnsupported},
      {"storage type of another class",
       R"mlir(func.func @f(%l: !velkir.layout<<(16)>, <(1)>>) {
         %a = "velkir.onchip_alloc"(%l) <{storage_type = f32}> : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
         return
       })mlir",
       kUnsupported},
      {"no slots",
       R"mlir(func.func @f(%l: !velkir.layout<<(16)>, <(1)>>) {
         "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16)>, <(1)>>) -> ()
         return
       })mlir",
       kUnsupported},
      {"no layout operand",
       R"mlir(func.func @f() {
         %a = "velkir.onchip_alloc"() : () -> !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
         return
       })mlir",
       kUnsupported},
      {"a slot that is no tensor",
       R"mlir(func.func @f(%l: !velkir.layout<<(16)>, <(1)>>) {
         %a:2 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16)>, <(1)>>) -> (!velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, i64)
         return
       })mlir",
       kUnsupported},
      {"negative fixed address",
       R"mlir(func.func @f(%l: !velkir.layout<<(16)>, <(1)>>) {
         %a = "velkir.onchip_alloc"(%l) <{fixed_addr = -1 : i64}> : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
         return
       })mlir",
       "'velkir.onchip_alloc' op fixed_addr must be non-negative"},
      {"fixed address beyond 64 bits",
       R"mlir(func.func @f(%l: !velkir.layout<<(16)>, <(1)>>) {
         %a = "velkir.onchip_alloc"(%l) <{fixed_addr = 36893488147419103232 : i128}> : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
         return
       })mlir",
       "'velkir.onchip_alloc' op base address calculation overflowed"},
      {"root in global memory",
       R"mlir(func.func @f(%l: !velkir.layout<<(16)>, <(1)>>) {
         %a = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<gm, ui8>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
         return
       })mlir",
       "'velkir.onchip_alloc' op unsupported manual memory space"},
      {"root without a slot",
       R"mlir(func.func @f(%l: !velkir.layout<<(16)>, <(1)>>) {
         "velkir.onchip_alloc"(%l) {velkir.onchip_space_root} : (!velkir.layout<<(16)>, <(1)>>) -> ()
         return
       })mlir",
       "'velkir.onchip_alloc' op unsupported manual memory space"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    expectError(c.text, c.error);
  }
}

/// A function holding a UB root and a binding of `view` made by `ops`.
static std::string bindingKernel(StringRef view, StringRef ops) {
  // `ops` must define %v from %r, because the binding consumes it, and may use the aliases !root
  // and !view. The root covers all 262144 bytes of UB from address 0. The Twine refers to
  // temporaries, so it has to be turned into a string within this same expression.
  return (Twine(R"mlir(
!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>
!view = )mlir") +
          view + R"mlir(
func.func @f(%l: !lroot, %id: i64) {
  %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
)mlir" + ops +
          R"mlir(
  %b = velkir.make_buf %v, %id {velkir.buffer.explicit_binding} : !view
  return
})mlir")
      .str();
}

TEST_F(PlanOnChipMemoryPassTest, BindingsTheViewVerifiersReject) {
  struct Case {
    const char *what;
    const char *view;
    const char *ops;
    StringRef error;
  };
  constexpr StringLiteral kDtype = "'velkir.make_buf' op UB binding requires "
                                   "a storage dtype and dtype-aligned origin";
  // Offset 6 is no multiple of the 4 bytes of f32. The i1 and index rows start at an aligned
  // origin, so the element type alone causes their error. Offset -8 is a multiple of the 2 bytes
  // of f16, so alignment is not at fault there and the bounds message is expected.
  const Case cases[] = {
      {"f32 at origin 6",
       "!velkir.tensor<<ub, f32>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>",
       "%v = velkir.storage_cast %r {dtype = f32, offset_bytes = 6} : !root "
       "-> !view",
       kDtype},
      {"sub-byte elements",
       "!velkir.tensor<<ub, i1>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>",
       "%v = velkir.storage_cast %r {dtype = i1} : !root -> !view", kDtype},
      {"index elements",
       "!velkir.tensor<<ub, index>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, "
       "identity>",
       "%v = velkir.storage_cast %r {dtype = index} : !root -> !view", kDtype},
      {"a zero stride",
       "!velkir.tensor<<ub, f16>, <<(4, 4)>, <(0, 1)>>, <<(4, 4)>, <(0, "
       "1)>>, identity>",
       "%v = velkir.storage_cast %r {dtype = f16} : !root -> !view",
       "'velkir.make_buf' op binding requires positive static logical and "
       "physical layouts"},
      {"a negative origin",
       "!velkir.tensor<<ub, f16>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>",
       "%v = velkir.storage_cast %r {dtype = f16, offset_bytes = -8} : "
       "!root -> !view",
       "'velkir.make_buf' op UB binding requires a static, in-bounds view "
       "of its space root"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    expectError(bindingKernel(c.view, c.ops), c.error);
  }

  // The same rules pass a well-formed binding over the same IR path.
  EXPECT_TRUE(run(bindingKernel(
      "!velkir.tensor<<ub, f32>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>",
      "%v = velkir.storage_cast %r {dtype = f32, offset_bytes = 8} : !root "
      "-> !view")));
  // Success alone would not show an error that was emitted without failing the pass.
  EXPECT_TRUE(errors.empty());
}

TEST_F(PlanOnChipMemoryPassTest, FailureLeavesTheFunctionUnplanned) {
  // The second allocation fails: the first is not materialized either.
  EXPECT_FALSE(run(R"mlir(
func.func @f(%l: !velkir.layout<<(16)>, <(1)>>) {
  %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  velkir.onchip_rewind
  %b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<gm, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  return
})mlir"));
  // The expected counts are those of the input text: two allocations, one rewind and no memrefs. A
  // pass that rewrote the first allocation before reaching the unsupported second one would change
  // them.
  unsigned allocs = 0, rewinds = 0, memrefs = 0;
  module->walk([&](Operation *op) {
    allocs += isa<OnChipAllocOp>(op);
    rewinds += isa<OnChipRewindOp>(op);
    memrefs += isa<MakeMemRefOp>(op);
  });
  EXPECT_EQ(allocs, 2u);
  EXPECT_EQ(rewinds, 1u);
  EXPECT_EQ(memrefs, 0u);
}

TEST_F(PlanOnChipMemoryPassTest, PassDeclaration) {
  // The argument is the name used in textual pass pipelines, and the operation name is the anchor
  // that `addNestedPass<func::FuncOp>` relies on, so changing either one breaks users of the pass.
  std::unique_ptr<Pass> pass = createPlanOnChipMemoryPass();
  EXPECT_EQ(pass->getArgument(), "velkir-plan-onchip-memory");
  EXPECT_EQ(pass->getName(), "PlanOnChipMemoryPass");
  EXPECT_EQ(pass->getOpName(), std::optional<StringRef>("func.func"));
}

} // namespace

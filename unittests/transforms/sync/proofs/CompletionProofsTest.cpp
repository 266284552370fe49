//===- CompletionProofsTest.cpp - separate roots, completion states, memos ===//
//
// The parts of the completion proofs that IR remarks cannot show: which
// resource roots may overlap, the meet of completion states, and the memos
// that keep the pairwise questions linear.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/CompletionWalk.h"
#include "transforms/sync/proofs/LockScopes.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"
#include "transforms/sync/proofs/ResourceRoots.h"
#include "transforms/sync/proofs/ReuseCutCompletion.h"
#include "transforms/sync/proofs/SyncProofContext.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Checks the helpers beneath the completion proofs directly: byte ranges and overlap of resource
// roots, grouping of roots that share bytes, the meet of two completion states, and the memo
// tables. Most tests parse a function, look its values up by `test.id`, and put the same values to
// several helpers, so that range, pairwise separation, grouping and distinctness must agree with
// each other. The memo tests count entries or plant a wrong answer, which tells a remembered
// result from one that was proved again.
constexpr llvm::StringLiteral kCompletionProofTypes = R"mlir(
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!l1 = !velkir.tensor<<l1, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!root = !velkir.tensor<<ub, ui8>, <<(4096)>, <(1)>>, <<(4096)>, <(1)>>, identity>
!lroot = !velkir.layout<<(4096)>, <(1)>>
)mlir";

class CompletionProofsTest : public SyncProofTestFixture {
protected:
  // The sizes in these aliases fix the numbers expected below: !ub and !l1 hold 64 f32 elements,
  // so 256 bytes, and !root holds 4096 bytes of ui8.
  CompletionProofsTest() : SyncProofTestFixture(kCompletionProofTypes) {}
};

//===----------------------------------------------------------------------===//
// Separate resource roots
//===----------------------------------------------------------------------===//

TEST_F(CompletionProofsTest, PlacedRootsOverlap) {
  // Addresses come from constants except for %pdyn, a function argument, so `mdyn` has a known
  // size but no known begin. %r0 and %r1 are two handles taken of the same argument %t.
  parse(R"mlir(
    func.func @f(%l: !velkir.layout<<(64)>, <(1)>>, %x: i64, %y: i64, %pdyn: !velkir.ptr<ub, f32>, %t: !ub) {
      %a0 = arith.constant 0 : i64
      %a128 = arith.constant 128 : i64
      %a256 = arith.constant 256 : i64
      %p0 = velkir.make_pointer %a0 : <ub, f32>
      %p128 = velkir.make_pointer %a128 : <ub, f32>
      %p256 = velkir.make_pointer %a256 : <ub, f32>
      %pl1 = velkir.make_pointer %a0 : <l1, f32>
      %m0 = velkir.make_memref %p0, %l {test.id = "m0"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %m128 = velkir.make_memref %p128, %l {test.id = "m128"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %m256 = velkir.make_memref %p256, %l {test.id = "m256"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %ml1 = velkir.make_memref %pl1, %l {test.id = "ml1"} : <l1, f32>, <<(64)>, <(1)>> -> !l1
      %mdyn = velkir.make_memref %pdyn, %l {test.id = "mdyn"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %r0 = velkir.buffer_resource %t {test.id = "r0"} : !ub
      %r1 = velkir.buffer_resource %t {test.id = "r1"} : !ub
      %sum = arith.addi %x, %y {test.id = "sum"} : i64
      return
    }
  )mlir");
  // Each memref spans 256 bytes.
  std::optional<PlacedByteRange> range = getPlacedByteRange(value("m256"));
  ASSERT_TRUE(range);
  // Ranges are half open: 64 elements of 4 bytes at address 256 give [256, 512).
  EXPECT_EQ(range->begin, 256);
  EXPECT_EQ(range->size, 256);
  // Without a constant address there is no range at all, rather than a range with a guessed begin.
  // The same holds for a handle of a plain function argument.
  EXPECT_FALSE(getPlacedByteRange(value("mdyn")));
  EXPECT_FALSE(getPlacedByteRange(value("r0")));

  func::FuncOp f = function("f");
  // Arguments 1 and 2 are the plain integers %x and %y, used as resource IDs. Two different
  // integer values may be equal at run time, so being different SSA values does not make them
  // separate.
  Value x = f.getArgument(1), y = f.getArgument(2);
  // `separate` is true only where overlap is excluded. m0 covers [0, 256) and m128 covers [128,
  // 384), so they share 128 bytes, while m256 begins exactly where m0 ends. ml1 has the same
  // address as m0 but lies in another memory space. mdyn could lie anywhere in the same space as
  // m0, so the answer has to be false.
  struct Case {
    Value a, b;
    bool separate;
    const char *what;
  } cases[] = {
      {value("m0"), value("m0"), false, "one root"},
      {value("m0"), value("m128"), false, "overlapping bytes"},
      {value("m0"), value("m256"), true, "adjacent bytes"},
      {value("m0"), value("ml1"), true, "other memory space"},
      {value("m0"), value("mdyn"), false, "unknown address"},
      {value("r0"), value("r1"), true, "resource handles"},
      {x, y, false, "integer arguments"},
      {x, value("sum"), false, "integer argument and another value"},
  };
  // Each pair is asked in both orders, because separation must not depend on which root comes
  // first.
  for (const Case &c : cases) {
    EXPECT_EQ(areSeparateResourceRoots(c.a, c.b), c.separate) << c.what;
    EXPECT_EQ(areSeparateResourceRoots(c.b, c.a), c.separate) << c.what;
  }

  // The distinctness proofs follow: overlapping memrefs are not proved
  // distinct, neither by the negated relation nor by their declarations.
  SyncProofContext context;
  // A false result here means "not proved", which is the answer needed for the 128 shared bytes of
  // m0 and m128.
  EXPECT_FALSE(proveDistinctResources(context, value("m0"), value("m128")));
  EXPECT_TRUE(proveDistinctResources(context, value("m0"), value("m256")));
  // Nothing excludes x == y at run time, so no proof of distinctness may be found.
  EXPECT_FALSE(proveDistinctResources(context, x, y));
  EXPECT_TRUE(proveDistinctResources(context, value("r0"), value("r1")));
}

TEST_F(CompletionProofsTest, ExplicitBindingsOfOneRoot) {
  // In @f the three explicit bindings view one allocation at byte origins 0, 128 and 256, each 256
  // bytes long. In @placed the root has the constant address 1024, so a binding in it has an
  // absolute address as well.
  parse(R"mlir(
    func.func @f(%l: !lroot, %i: i64, %j: i64) {
      %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
      %v0 = velkir.storage_cast %r {dtype = f32} : !root -> !ub
      %v128 = velkir.storage_cast %r {dtype = f32, offset_bytes = 128} : !root -> !ub
      %v256 = velkir.storage_cast %r {dtype = f32, offset_bytes = 256} : !root -> !ub
      %b0 = velkir.make_buf %v0, %i {velkir.buffer.explicit_binding, velkir.buffer.declaration = 1 : i64, test.id = "b0"} : !ub
      %b128 = velkir.make_buf %v128, %i {velkir.buffer.explicit_binding, velkir.buffer.declaration = 2 : i64, test.id = "b128"} : !ub
      %b256 = velkir.make_buf %v256, %i {velkir.buffer.explicit_binding, velkir.buffer.declaration = 3 : i64, test.id = "b256"} : !ub
      %d = velkir.make_buf %v0, %i {velkir.buffer.declaration = 4 : i64, test.id = "plain"} : !ub
      return
    }

    func.func @placed(%l: !velkir.layout<<(4096)>, <(1)>>, %i: i64) {
      %a = arith.constant 1024 : i64
      %p = velkir.make_pointer %a : <ub, ui8>
      %r = velkir.make_memref %p, %l {test.id = "root"} : <ub, ui8>, <<(4096)>, <(1)>> -> !root
      %v = velkir.storage_cast %r {dtype = f32, offset_bytes = 128} : !root -> !ub
      %b = velkir.make_buf %v, %i {velkir.buffer.explicit_binding, velkir.buffer.declaration = 1 : i64, test.id = "placed"} : !ub
      return
    }
  )mlir");
  // An unplaced manual root: bindings compare their origins in it.
  EXPECT_FALSE(getPlacedByteRange(value("b0")));
  // Within the root, b0 covers [0, 256), b128 covers [128, 384) and b256 covers [256, 512). The
  // middle one overlaps both neighbours, while the outer two only touch.
  EXPECT_FALSE(areSeparateResourceRoots(value("b0"), value("b128")));
  EXPECT_TRUE(areSeparateResourceRoots(value("b0"), value("b256")));
  EXPECT_FALSE(areSeparateResourceRoots(value("b128"), value("b256")));
  // Bindings are not proved distinct Buffers when they overlap, even with
  // different declarations.
  SyncProofContext context;
  EXPECT_FALSE(proveDistinctResources(context, value("b0"), value("b128")));
  // Here the disjoint origins carry the proof; b0 and b128 also have different declaration numbers
  // and are still refused.
  EXPECT_TRUE(proveDistinctResources(context, value("b0"), value("b256")));

  // A placed root: the binding lies at the root's address plus its origin,
  // and overlaps its own root.
  std::optional<PlacedByteRange> range = getPlacedByteRange(value("placed"));
  ASSERT_TRUE(range);
  // The root's address plus the byte offset of the storage_cast, so the binding begins at 1152.
  EXPECT_EQ(range->begin, 1024 + 128);
  // The size is that of the 64 x f32 view, not the 4096 bytes of the root beneath it.
  EXPECT_EQ(range->size, 256);
  // The root covers [1024, 5120) and the binding [1152, 1408), so the binding lies wholly inside
  // it.
  EXPECT_FALSE(areSeparateResourceRoots(value("placed"), value("root")));
}

TEST_F(CompletionProofsTest, GroupsOfRootsSharingBytes) {
  // Byte ranges in UB used by the table below: m0 and m0b [0, 256), m128 [128, 384), m256 [256,
  // 512), m320 [320, 576), m512 [512, 768), m768 [768, 1024), wide [0, 1024), root [1024, 5120)
  // and binding [1152, 1408). ml1 starts at 0 too, but in L1.
  parse(R"mlir(
    func.func @f(%l: !velkir.layout<<(64)>, <(1)>>, %lw: !velkir.layout<<(256)>, <(1)>>, %pdyn: !velkir.ptr<ub, f32>, %i: i64, %lr: !lroot) {
      %a0 = arith.constant 0 : i64
      %a128 = arith.constant 128 : i64
      %a256 = arith.constant 256 : i64
      %a320 = arith.constant 320 : i64
      %a512 = arith.constant 512 : i64
      %a768 = arith.constant 768 : i64
      %a1024 = arith.constant 1024 : i64
      %p0 = velkir.make_pointer %a0 : <ub, f32>
      %p128 = velkir.make_pointer %a128 : <ub, f32>
      %p256 = velkir.make_pointer %a256 : <ub, f32>
      %p320 = velkir.make_pointer %a320 : <ub, f32>
      %p512 = velkir.make_pointer %a512 : <ub, f32>
      %p768 = velkir.make_pointer %a768 : <ub, f32>
      %pl1 = velkir.make_pointer %a0 : <l1, f32>
      %pr = velkir.make_pointer %a1024 : <ub, ui8>
      %m0 = velkir.make_memref %p0, %l {test.id = "m0"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %m0b = velkir.make_memref %p0, %l {test.id = "m0b"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %m128 = velkir.make_memref %p128, %l {test.id = "m128"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %m256 = velkir.make_memref %p256, %l {test.id = "m256"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %m320 = velkir.make_memref %p320, %l {test.id = "m320"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %m512 = velkir.make_memref %p512, %l {test.id = "m512"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %m768 = velkir.make_memref %p768, %l {test.id = "m768"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %wide = velkir.make_memref %p0, %lw {test.id = "wide"} : <ub, f32>, <<(256)>, <(1)>> -> !velkir.tensor<<ub, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
      %ml1 = velkir.make_memref %pl1, %l {test.id = "ml1"} : <l1, f32>, <<(64)>, <(1)>> -> !l1
      %mdyn = velkir.make_memref %pdyn, %l {test.id = "mdyn"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %r = velkir.make_memref %pr, %lr {test.id = "root"} : <ub, ui8>, <<(4096)>, <(1)>> -> !root
      %v = velkir.storage_cast %r {dtype = f32, offset_bytes = 128} : !root -> !ub
      %b = velkir.make_buf %v, %i {velkir.buffer.explicit_binding, velkir.buffer.declaration = 1 : i64, test.id = "binding"} : !ub
      %id0 = velkir.buffer_resource %m0 {test.id = "id0"} : !ub
      %id128 = velkir.buffer_resource %m128 {test.id = "id128"} : !ub
      // Storage larger than the type: a placed root of 256 bytes over 512,
      // and a window into its upper half, past the type.
      %mbig = velkir.make_memref %p0, %l {storage_size_bytes = 512 : i64, test.id = "mstore"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
      %hi = velkir.storage_cast %mbig {dtype = f32, offset_bytes = 256} : !ub -> !ub
      %idhi = velkir.buffer_resource %hi {test.id = "idhi"} : !ub
      // An identity over a tile of a placed root (UB 256..511 of `wide`).
      %t = velkir.make_tile() : <(64)>
      %c1 = velkir.make_coord() : <(1)>
      %tile = velkir.tile_slice %wide, %t, %c1 : !velkir.tensor<<ub, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>, <(64)>, <(1)>
      %idtile = velkir.buffer_resource %tile {test.id = "idtile"} : !ub
      // An identity over a view the walk cannot follow.
      %sel = velkir.tensor_select %i, %m0, %m128 : !ub
      %idsel = velkir.buffer_resource %sel {test.id = "idsel"} : !ub
      // Buffer declarations, as the verifier sees them once IDs are
      // allocated: of a placed root, and of a window past a type.
      %d128 = velkir.make_buf %m128, %i {velkir.buffer.declaration = 7 : i64, test.id = "decl128"} : !ub
      %dhi = velkir.make_buf %hi, %i {velkir.buffer.declaration = 8 : i64, test.id = "declhi"} : !ub
      // Windows of an unplaced allocation whose storage type is larger than
      // its type: their origins are compared in it.
      %a = "velkir.onchip_alloc"(%l) <{storage_type = !velkir.tensor<<ub, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>}> : (!velkir.layout<<(64)>, <(1)>>) -> !ub
      %alo = velkir.storage_cast %a {dtype = f32} : !ub -> !ub
      %amid = velkir.storage_cast %a {dtype = f32, offset_bytes = 128} : !ub -> !ub
      %ahi = velkir.storage_cast %a {dtype = f32, offset_bytes = 256} : !ub -> !ub
      %idalo = velkir.buffer_resource %alo {test.id = "idalo"} : !ub
      %idamid = velkir.buffer_resource %amid {test.id = "idamid"} : !ub
      %idahi = velkir.buffer_resource %ahi {test.id = "idahi"} : !ub
      return
    }
  )mlir");
  // Each case: the roots, and per root the position of the first root of
  // its expected group.
  struct Case {
    // The order matters: expected groups are positions in this list, so reordering the names
    // changes the numbers too.
    std::vector<const char *> roots;
    // A root that joins no earlier one carries its own position. For m320, m0, m768, m128 the
    // result is {0, 0, 2, 0}: m320 and m0 do not meet, but m128 at the end overlaps both and
    // merges them into group 0, while m768 stays alone at position 2.
    std::vector<unsigned> groups;
    const char *what;
  } cases[] = {
      {{"m0", "m512"}, {0, 1}, "disjoint"},
      {{"m0", "m256"}, {0, 1}, "touching (end = begin)"},
      {{"m0", "m128"}, {0, 0}, "partial overlap"},
      {{"m0", "m0b"}, {0, 0}, "identical ranges"},
      {{"m256", "wide"}, {0, 0}, "one range inside another"},
      {{"root", "binding"}, {0, 0}, "explicit binding inside its root"},
      {{"binding", "m0", "root"}, {0, 1, 0}, "binding, root and a root below"},
      {{"m0", "m320", "m128"}, {0, 0, 0}, "three roots chained by overlap"},
      {{"m320", "m0", "m768", "m128"}, {0, 0, 2, 0}, "chain and a loner"},
      {{"m0", "ml1"}, {0, 1}, "other memory space"},
      {{"m0", "m512", "mdyn"}, {0, 0, 0}, "unknown address joins its space"},
      {{"id0", "id128", "m512"}, {0, 0, 2}, "identities of placed roots"},
      {{"mstore", "m256"}, {0, 0}, "storage larger than the type"},
      {{"mstore", "m512"}, {0, 1}, "storage ending where a root begins"},
      {{"idhi", "m256", "m0"}, {0, 0, 2}, "identity of a window past the type"},
      {{"m0", "idtile", "m512", "m256"}, {0, 1, 2, 1}, "identity of a tile"},
      {{"idsel", "m768"}, {0, 0}, "identity the view walk cannot follow"},
      {{"m0", "decl128", "m512"}, {0, 0, 2}, "Buffer declaration"},
      {{"declhi", "m256", "m0"}, {0, 0, 2}, "declaration of a window"},
      {{"idalo", "idahi"}, {0, 1}, "disjoint windows of a storage type"},
      {{"idalo", "idamid", "idahi"}, {0, 0, 0}, "windows of a storage type"},
  };
  // Where an address is unknown, grouping has to assume the worst: mdyn pulls m0 and m512 together
  // although they are disjoint, and idsel joins m768. Where a view can be followed, its window
  // counts: idhi is [256, 512) and so groups with m256 but not with m0. The 512-byte storage of
  // mstore reaches m256 and stops just before m512.
  for (const Case &c : cases) {
    llvm::SmallVector<Value> roots;
    for (const char *name : c.roots)
      roots.push_back(value(name));
    // The result is parallel to `roots`, one entry per root in the same order. Sharing a group is
    // weaker than overlapping, so the loop below checks one direction only: overlap implies an
    // equal group, but an equal group does not imply overlap.
    llvm::SmallVector<unsigned> groups = groupOverlappingRoots(roots);
    EXPECT_EQ(std::vector<unsigned>(groups.begin(), groups.end()), c.groups)
        << c.what;
    // The groups agree with the pairwise answer wherever two roots overlap
    // directly.
    for (size_t i = 0; i < roots.size(); ++i)
      for (size_t j = 0; j < roots.size(); ++j)
        if (!areSeparateResourceRoots(roots[i], roots[j]) && i != j)
          EXPECT_EQ(groups[i], groups[j]) << c.what;
  }

  // Groups chain, the pairwise answer does not: the ends of a chain share
  // no byte (a write through one does not initialize the other).
  EXPECT_TRUE(areSeparateResourceRoots(value("m0"), value("m320")));
  // In the 512-byte storage of %a, idalo is [0, 256) and idahi is [256, 512). Measured by the
  // 256-byte type alone, idahi would lie outside the allocation.
  EXPECT_TRUE(areSeparateResourceRoots(value("idalo"), value("idahi")));
  // idamid is [128, 384) and shares 128 bytes with idalo, and as many with idahi, which is what
  // chains all three into one group in the table.
  EXPECT_FALSE(areSeparateResourceRoots(value("idalo"), value("idamid")));
  // Measured by its storage, a placed root spans its storage.
  std::optional<PlacedByteRange> range = getPlacedByteRange(value("mstore"));
  ASSERT_TRUE(range);
  // `storage_size_bytes` gives 512, twice the 256 bytes that the memref's own type would give.
  EXPECT_EQ(range->size, 512);
  range = getPlacedByteRange(value("idtile"));
  ASSERT_TRUE(range);
  // The tile at coordinate 1 of 64-element tiles starts at element 64 of `wide`, which is byte 64
  // * 4 = 256.
  EXPECT_EQ(range->begin, 256);
  EXPECT_EQ(range->size, 256);
}

//===----------------------------------------------------------------------===//
// Completion states
//===----------------------------------------------------------------------===//

TEST_F(CompletionProofsTest, MeetCompletionStates) {
  // The function only supplies two distinct Values to stand in the release lists; its body plays
  // no part.
  parse(R"mlir(
    func.func @f(%a: i64, %b: i64) { return }
  )mlir");
  Value a = function("f").getArgument(0), b = function("f").getArgument(1);
  // mte2 and cubeMte2 have the same pipe number on different cores, so a comparison by pipe alone
  // would confuse them in the lists below.
  CoreEndpoint mte2(kVectorCore, 5), mte3(kVectorCore, 6),
      cubeMte2(kCubeCore, 5);

  CompletionState left;
  left.pendingPipes = {mte2, mte3, cubeMte2};
  left.handoffPipes = {mte3};
  left.handoffReleases = {a, b};
  left.ownReleases = {b};
  left.latestReleasePassed = true;
  CompletionState right;
  // The common endpoints stand here in the opposite order from the left side, so the expected
  // result shows whose order the meet keeps.
  right.pendingPipes = {cubeMte2, mte3};
  right.handoffPipes = {mte2};
  right.handoffReleases = {b};
  right.ownReleases = {b, a};
  right.latestReleasePassed = false;

  // Each list is intersected on its own. mte2 is pending only on the left and drops out of the
  // pending list, and the two hand-off lists have no endpoint in common. Of the releases only b is
  // in both sides, for hand-off as well as for own releases.
  CompletionState met = meetCompletionStates(left, right);
  // Neither side is completed, so the meet is not either.
  EXPECT_FALSE(met.completed);
  // The left side's order is kept.
  EXPECT_EQ(met.pendingPipes,
            (llvm::SmallVector<CoreEndpoint, 6>{mte3, cubeMte2}));
  EXPECT_TRUE(met.handoffPipes.empty());
  EXPECT_EQ(met.handoffReleases, (llvm::SmallVector<Value, 6>{b}));
  EXPECT_EQ(met.ownReleases, (llvm::SmallVector<Value, 6>{b}));
  // The flag holds only if it holds on both sides; here the right side lacks it.
  EXPECT_FALSE(met.latestReleasePassed);
  // With this change both sides have the flag. It stays set for the checks further down.
  right.latestReleasePassed = true;
  EXPECT_TRUE(meetCompletionStates(left, right).latestReleasePassed);

  // A completed side contributes nothing.
  CompletionState done;
  // The lists of `done` stay empty. A plain intersection with them would wipe out whatever the
  // other side holds, so the meet must treat a completed side specially.
  done.completed = true;
  // The completed state is tried on the left and then on the right, since list order is taken from
  // the left and the special case must work from either position.
  CompletionState fromLeft = meetCompletionStates(done, right);
  // One completed path is not enough: the other path still has to complete.
  EXPECT_FALSE(fromLeft.completed);
  EXPECT_EQ(fromLeft.pendingPipes, right.pendingPipes);
  EXPECT_EQ(fromLeft.ownReleases, right.ownReleases);
  CompletionState fromRight = meetCompletionStates(left, done);
  EXPECT_EQ(fromRight.pendingPipes, left.pendingPipes);
  // The flag is that of `left`, just like the lists.
  EXPECT_TRUE(fromRight.latestReleasePassed);
  // Only when both sides are completed is the result completed.
  EXPECT_TRUE(meetCompletionStates(done, done).completed);
}

//===----------------------------------------------------------------------===//
// Memos
//===----------------------------------------------------------------------===//

TEST_F(CompletionProofsTest, CachedAccessEqualityRemembersFactFreePairs) {
  // %a and %b are built from the same tensor and the same ID, so their equality can be proved
  // without any control fact.
  parse(R"mlir(
    func.func @f(%t: !ub, %u: !ub, %id: i64, %p: i1) {
      %a = velkir.make_buf %t, %id {test.id = "a"} : !ub
      %b = velkir.make_buf %t, %id {test.id = "b"} : !ub
      return
    }
  )mlir");
  SyncProofContext context;
  Value a = value("a"), b = value("b");
  // Argument 3 is %p, an i1 that neither buffer depends on.
  Value p = function("f").getArgument(3);
  IterationFacts none;
  // The `true` argument asks the shared form of the question, which has a memo table of its own.
  EXPECT_TRUE(
      proveResourceAccessEqualityCached(context, a, b, true, {}, none));
  ASSERT_EQ(context.sharedAccessEqualityMemo.size(), 1u);
  // The answer must not leak into the other table, because the shared and unshared questions may
  // have different answers for one pair.
  EXPECT_TRUE(context.unsharedAccessEqualityMemo.empty());
  // The second question is answered from the memo: a planted answer shows.
  context.sharedAccessEqualityMemo[{a, b}] = false;
  // The two buffers really are equal, so a fresh proof would return true; false can only come from
  // the table.
  EXPECT_FALSE(
      proveResourceAccessEqualityCached(context, a, b, true, {}, none));
  // Questions under facts are proved every time.
  ControlFacts facts{ControlFact{p, true}};
  // The planted false is still in the table, so a true result shows that a question with facts
  // does not read it.
  EXPECT_TRUE(
      proveResourceAccessEqualityCached(context, a, b, true, facts, none));
  // Nor is the new answer stored. The key {a, b} does not mention the facts, so an answer that
  // relied on them would later be returned where they do not hold.
  EXPECT_EQ(context.sharedAccessEqualityMemo.size(), 1u);

  // The search: empty sequences find nothing; a comparison memo remembers
  // each (value, target, shared) question.
  EXPECT_FALSE(findEqualResourceAccess(context, {}, a, true, {}, none));
  // This memo belongs to the caller. Its key has no place for the facts either, so reusing it
  // under other facts would return answers proved for the first ones.
  AccessComparisonMemo comparisons;
  // b comes first although the target is a itself, so that the first hit depends on a proof and
  // not on identity.
  llvm::SmallVector<Value> sequence{b, a};
  std::optional<size_t> found = findEqualResourceAccess(
      context, sequence, a, false, facts, none, &comparisons);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, 0u);
  // The search stops at the first equal element, so a at index 1 was never compared and left no
  // entry.
  EXPECT_EQ(comparisons.size(), 1u);
  // The last part of the key, 0u, is the `shared` argument of the search, which was false.
  comparisons[{b, a, 0u}] = false;
  found = findEqualResourceAccess(context, sequence, a, false, facts, none,
                                  &comparisons);
  ASSERT_TRUE(found);
  // The planted false makes the search pass over b and go on to index 1, where a matches itself.
  EXPECT_EQ(*found, 1u);
  // Comparing a with itself added the second entry; the one for b was read, not added.
  EXPECT_EQ(comparisons.size(), 2u);
}

TEST_F(CompletionProofsTest, LockModelRemembersPairs) {
  // A single handle %r is made before the loop, so every bracket below names the same resource
  // value.
  std::string body = R"mlir(
    func.func @f(%t: !ub) {
      %r = velkir.buffer_resource %t : !ub
  )mlir";
  // Each get_buf is released before the next one is taken, so the 200 brackets follow one another
  // and never nest.
  for (int i = 0; i < 200; ++i)
    body += "  orvvec.get_buf mte2, %r, 0\n  orvvec.release_buf mte2, %r, 0\n";
  body += "  return\n}\n";
  parse(body);
  SyncProofContext context;
  // This call must come before the checks: it fills the lock model and the two lookup maps for @f.
  initializeSyncProofContext(context, function("f"));
  EXPECT_TRUE(context.mutexBracketsValid);
  // The brackets stay 200 separate scopes even though they lock the same resource with the same
  // pipe.
  EXPECT_EQ(context.lockModel.lockScopes.size(), 200u);
  // One identity: one same-resource question, asked once.
  EXPECT_EQ(context.lockModel.sameResourceMemo.size(), 1u);
  // The maps have one entry per acquire and one per release, so either end of a bracket leads to
  // its scope. A lost or merged bracket would lower one of these counts.
  EXPECT_EQ(context.lockScopeByAcquire.size(), 200u);
  EXPECT_EQ(context.lockScopeByRelease.size(), 200u);
}

//===----------------------------------------------------------------------===//
// Reuse cuts outside a block
//===----------------------------------------------------------------------===//

TEST_F(CompletionProofsTest, DetachedAccessHasNoCommonScope) {
  parse(R"mlir(
    func.func @f(%c: i32) {
      %x = arith.addi %c, %c {test.id = "cut"} : i32
      return
    }
  )mlir");
  // The builder has no insertion point, so the operation it creates belongs to no block.
  OpBuilder builder(&ctx);
  // With no block to own the operation, this reference has to destroy it at the end of the test.
  OwningOpRef<Operation *> detached(
      builder.create<orvvec::SyncAllOp>(builder.getUnknownLoc()).getOperation());
  SyncProofContext context;
  // The context is set up for @f, which contains `cut` but not the detached operation.
  initializeSyncProofContext(context, function("f"));
  CompletionQuery query;
  // First the access is detached and the cut lies in the function; the second call swaps the two.
  // No block encloses both in either case, so the proof must give up with a reason instead of
  // following a missing parent.
  ProofResult result = proveReuseCutCompletion(
      context, detached.get(), CoreEndpoint(kVectorCore, 5), op("cut"), false,
      {}, query);
  EXPECT_FALSE(result.proved);
  EXPECT_EQ(result.reason, kReuseCutNoCommonScopeReason);
  result = proveReuseCutCompletion(context, op("cut"),
                                   CoreEndpoint(kVectorCore, 5),
                                   detached.get(), false, {}, query);
  EXPECT_EQ(result.reason, kReuseCutNoCommonScopeReason);
  // Unlike the two queries above, this one is expected to hold with a detached operation, and it
  // is called with a null last argument.
  EXPECT_TRUE(proveCompletionBeforeLoopReentry(context, {op("cut")},
                                               detached.get(), nullptr));
}

} // namespace

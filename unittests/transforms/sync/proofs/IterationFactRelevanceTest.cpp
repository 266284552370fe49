//===- IterationFactRelevanceTest.cpp - loops whose facts may matter ------===//
//
// Which loops' iteration facts a walk may leave out: a table of loops whose
// block arguments feed nothing, GM views and integers only, or a value a
// proof asks about (a Buffer view, a branch condition, a loop bound), also
// through a loop-carried value, through the results of a branch and into a
// VF body (to the argument that receives the value, not to the others).
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/proofs/IterationFactRelevance.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr llvm::StringLiteral kRelevanceTypes = R"mlir(
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
)mlir";

class IterationFactRelevanceTest : public SyncProofTestFixture {
protected:
  IterationFactRelevanceTest() : SyncProofTestFixture(kRelevanceTypes) {}
};

TEST_F(IterationFactRelevanceTest, LoopsWhoseFactsMayMatter) {
  parse(R"mlir(
    func.func @f(%gm: !gm, %ub: !ub, %n: index, %d: i1) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %t = velkir.make_tile() : <(16)>
      scf.for %i = %c0 to %n step %c1 {
      } {test.id = "unused"}
      scf.for %i = %c0 to %n step %c1 {
        %x = arith.index_cast %i : index to i64
        %o = arith.muli %x, %x : i64
        %c = velkir.make_coord(%o) : <(-1)>
        %s = velkir.tile_slice %gm, %t, %c : !gm, <(16)>, <(-1)>
      } {test.id = "gm_view"}
      %r = scf.for %i = %c0 to %n step %c1 iter_args(%a = %c0) -> index {
        %b = arith.addi %a, %i : index
        scf.yield %b : index
      } {test.id = "carried_integer"}
      scf.for %i = %c0 to %n step %c1 {
        %x = arith.index_cast %i : index to i64
        %c = velkir.make_coord(%x) : <(-1)>
        %s = velkir.tile_slice %ub, %t, %c : !ub, <(16)>, <(-1)>
      } {test.id = "buffer_view"}
      scf.for %i = %c0 to %n step %c1 {
        %e = arith.cmpi eq, %i, %c0 : index
        scf.if %e {
        }
      } {test.id = "condition"}
      scf.for %i = %c0 to %n step %c1 {
        scf.for %j = %c0 to %i step %c1 {
        }
      } {test.id = "bound"}
      %q = scf.for %i = %c0 to %n step %c1 iter_args(%a = %c0) -> index {
        %b = arith.addi %a, %c1 : index
        scf.yield %b : index
      } {test.id = "carried_condition"}
      %qe = arith.cmpi eq, %q, %c0 : index
      scf.if %qe {
      }
      scf.for %i = %c0 to %n step %c1 {
        %v = scf.if %d -> index {
          scf.yield %i : index
        } else {
          scf.yield %c0 : index
        }
        %e = arith.cmpi eq, %v, %c1 : index
        scf.if %e {
        }
      } {test.id = "through_branch"}
      scf.for %i = %c0 to %n step %c1 {
        velkir.vf(%ub, %i : !ub, index) {
        ^bb0(%u: !ub, %j: index):
          %z = arith.constant 0 : index
          %e = arith.cmpi eq, %j, %z : index
          scf.if %e {
          }
          velkir.vf_yield
        }
      } {test.id = "vf_condition"}
      scf.for %i = %c0 to %n step %c1 {
        velkir.vf(%ub, %i : !ub, index) {
        ^bb0(%u: !ub, %j: index):
          %k = arith.addi %j, %j : index
          velkir.vf_yield
        }
      } {test.id = "vf_integer"}
      return
    }
  )mlir");
  struct Case {
    const char *loop;
    bool mayMatter;
  } cases[] = {
      {"unused", false},           {"gm_view", false},
      {"carried_integer", false},  {"buffer_view", true},
      {"condition", true},         {"bound", true},
      {"carried_condition", true}, {"through_branch", true},
      {"vf_condition", true},      {"vf_integer", false},
  };
  IterationFactRelevance relevance;
  for (const Case &c : cases) {
    EXPECT_EQ(relevance.mayMatter(op(c.loop)), c.mayMatter) << c.loop;
    // The remembered answer is the same.
    EXPECT_EQ(relevance.mayMatter(op(c.loop)), c.mayMatter) << c.loop;
  }
}

} // namespace

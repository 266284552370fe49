//===- CompletionOrder.cpp - completion successor graph ------------------===//

#include "transforms/sync/CompletionOrder.h"

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/IntegerEquality.h"
#include "transforms/sync/IntegerRanges.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

void addEdge(CompletionGraph &graph, Operation *from, Operation *to) {
  graph.successors[from].push_back(to);
}

/// Builds the first block of `region` with `next` after it and answers
/// its first operation; null for an empty region or block.
Operation *buildRegion(CompletionGraph &graph, Region &region,
                       Operation *next) {
  if (region.empty())
    return nullptr;
  Block &block = region.front();
  buildSuccessorGraph(graph, block, next);
  return block.empty() ? nullptr : &block.front();
}

void addEntryEdge(CompletionGraph &graph, Operation *op, Operation *first) {
  if (first)
    addEdge(graph, op, first);
}

} // namespace

// Every region's terminator gets its edge to `next` like an ordinary operation. For `a; if { b;
// yield }; c` without an else, the edges are c to `next`, yield to c, b to yield, if to b, if to c
// and a to if.
void mlir::velkir::buildSuccessorGraph(CompletionGraph &graph, Block &block,
                                       Operation *next) {
  Operation *after = next;
  // Walking backwards means `after` already holds the following operation when an edge to it is
  // needed.
  for (Operation &op : llvm::reverse(block)) {
    if (auto ifOp = dyn_cast<scf::IfOp>(op)) {
      for (Region &region : ifOp->getRegions()) {
        // An absent else region is the path that skips the body, so the `scf.if` leads straight to
        // what follows.
        if (region.empty()) {
          if (after)
            addEdge(graph, &op, after);
          continue;
        }
        addEntryEdge(graph, &op, buildRegion(graph, region, after));
      }
    } else if (auto forOp = dyn_cast<scf::ForOp>(op)) {
      IntegerEqualityEngine engine(/*rangeCacheEnabled=*/false,
                                   graph.launchBounds);
      std::optional<int64_t> trips = getStaticTripCount(engine, forOp);
      if (!trips || *trips != 0) {
        // With 3 or an unknown number of trips the body's end leads back to the loop. With 1 trip
        // it leads to `after`, and with 0 the body is not built at all.
        Operation *bodyNext = trips && *trips == 1 ? after : &op;
        addEntryEdge(graph, &op,
                     buildRegion(graph, forOp.getRegion(), bodyNext));
      }
      if (after)
        addEdge(graph, &op, after);
    } else if (auto whileOp = dyn_cast<scf::WhileOp>(op)) {
      // The two regions refer to each other: the after region loops back to `beforeFirst`, so the
      // before region is built first, with no successor for its terminator. The edges of that
      // terminator are added below, once `afterFirst` is known.
      Operation *beforeFirst =
          buildRegion(graph, whileOp.getBefore(), /*next=*/nullptr);
      Operation *afterFirst =
          buildRegion(graph, whileOp.getAfter(), beforeFirst);
      Region &before = whileOp.getBefore();
      if (!before.empty() && before.front().mightHaveTerminator()) {
        Operation *condition = before.front().getTerminator();
        if (afterFirst)
          addEdge(graph, condition, afterFirst);
        if (after)
          addEdge(graph, condition, after);
      }
      // The before region runs at least once, so the loop has no direct edge to `after`; the exit
      // leaves from the condition.
      addEntryEdge(graph, &op, beforeFirst);
    } else if (auto switchOp = dyn_cast<scf::IndexSwitchOp>(op)) {
      for (Region &region : switchOp->getRegions())
        addEntryEdge(graph, &op, buildRegion(graph, region, after));
    } else if (isa<func::ReturnOp>(op)) {
      // The empty entry marks the return as reached, and `after` is ignored because nothing in the
      // function runs past it.
      graph.successors.try_emplace(&op);
    } else {
      if (op.getNumRegions() != 0 && !isa<VfOp>(op))
        graph.straightLineUsable = false;
      if (after)
        addEdge(graph, &op, after);
    }
    after = &op;
  }
}

//===- TestCrossCorePlan.cpp - cross-core groups, trees and builders ------===//
//
// --test-velkir-cross-core-plan: per function with a body, a proof context
// from `initializeSyncProofContext` and the accesses marked as
// CrossCoreTestAccesses.h describes; then
//   on the function  groups [<names>]; [...] | groups empty | groups none
//                    (after the grouping's error; the pass then fails)
//   per group a plan over all accesses, the function's body tree and the
//   peers from the entry state:
//     on accesses    peers <p>, ... | peers none, <p> one of entry, <name>,
//                    loop <name>
//     test.node      node <mask>, repeats <b> | node absent
//   in pre-order, on operations carrying
//     test.number    resource number <k> (result 0, walk-order numbering)
//     test.enclosing facts [<name> <b>, ...] (enclosing scf.if facts)
//     test.regions   executed <b>, ... (per region)
//     test.entry_value  (operand 0, the innermost scf.while around it)
//                    entry value <name> | entry value none
//     test.widen     widen <name>, <name> (towards the acquire, then the
//                    release)
//   builders last:
//     test.build_pair = [core, pipe]   a handoff dependency pair over
//                    operand 0 after the operation (before it with
//                    test.before)
//     test.build_endpoint = [core, pipe, mask] with test.role: a counter
//                    endpoint before the operation on operand 0, then with
//                    test.mirror a mirror on operand 1; remark
//                    slot <name> | slot empty
// Names follow TestNames.h; <b> is "true" or "false".
//
//===----------------------------------------------------------------------===//

#include "test/lib/CrossCoreTestAccesses.h"
#include "test/lib/TestNames.h"
#include "test/lib/TestPasses.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/CrossCorePlan.h"
#include "transforms/sync/crosscore/CrossCorePlanner.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/crosscore/HandoffBuilders.h"
#include "transforms/sync/proofs/LaunchBounds.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace mlir::velkir;
using mlir::velkir::test::getTestName;

namespace {

std::string peerName(const PeerPair &pair) {
  // The pair of two null pointers is the entry state that reportPlan seeds, so the null test has
  // to come first. Otherwise a set second member alone picks the loop form: {a, b} prints as "loop
  // a", while {a, null} prints as "a".
  if (!pair.first)
    return "entry";
  if (pair.second)
    return "loop " + getTestName(pair.first);
  return getTestName(pair.first);
}

// Holds no fields: the proof context, accesses, groups, numbering and plans are locals rebuilt for
// each function, so one function's results cannot leak into the next. Control runs from
// runOnOperation through reportFunction, which calls the three report methods and finally
// buildMarked, the one step that creates operations.
struct TestCrossCorePlanPass
    : PassWrapper<TestCrossCorePlanPass, OperationPass<ModuleOp>> {
  // A type in an anonymous namespace needs an explicit TypeID, because MLIR's fallback by type
  // name requires a name that is unique across the program.
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCrossCorePlanPass)

  StringRef getArgument() const final { return "test-velkir-cross-core-plan"; }
  StringRef getDescription() const final {
    return "Report cross-core resource groups, access trees, peers and "
           "context queries as remarks, and build marked handoff operations";
  }
  // MLIR has to load dialects before the pipeline runs, so those whose operations or attributes a
  // pass may create are declared here.
  void getDependentDialects(DialectRegistry &registry) const override {
    registry.insert<orvvec::OrvVecDialect, orvcube::OrvCubeDialect>();
  }

  void runOnOperation() override {
    // The table is an analysis of the whole module, obtained once and passed by reference; each
    // function's proof context keeps only a pointer to it.
    const LaunchBoundsTable &table = getAnalysis<LaunchBoundsTable>();
    if (!test::forEachFunctionWithBody(getOperation(), [&](func::FuncOp f) {
          return reportFunction(f, table);
        }))
      signalPassFailure();
  }

  // Returns false only when the grouping gives no result. In that case the plans are left out, but
  // the queries and the builders still run. Errors emitted for malformed markers do not change the
  // returned value.
  bool reportFunction(func::FuncOp function, const LaunchBoundsTable &table) {
    SyncProofContext context(&table);
    initializeSyncProofContext(context, function);
    SmallVector<BufferAccess> accesses =
        test::readCrossCoreTestAccesses(function);
    std::optional<SmallVector<ResourceGroup, 1>> groups =
        partitionCrossCoreResources(accesses);
    reportGroups(function, groups);
    // Filled once before the walk, so every test.number query in the function reads the same
    // numbering.
    BufferResourceNumbering numbering;
    numberBufferResources(function, numbering);
    if (groups)
      for (const ResourceGroup &group : *groups)
        reportPlan(function, group, accesses, context);
    function->walk<WalkOrder::PreOrder>(
        [&](Operation *op) { reportQueries(op, numbering, context); });
    // Comes last because it inserts operations: the accesses, numbering and trees above describe
    // the function as it was before that.
    buildMarked(function);
    return groups.has_value();
  }

  // Keeps two outcomes apart: no value means the grouping failed, an empty list means it succeeded
  // without finding a group. For groups {a, b} and {c} the remark reads "groups [a, b]; [c]".
  void reportGroups(func::FuncOp function,
                    const std::optional<SmallVector<ResourceGroup, 1>> &groups) {
    if (!groups) {
      function->emitRemark() << "groups none";
      return;
    }
    if (groups->empty()) {
      function->emitRemark() << "groups empty";
      return;
    }
    std::string text;
    llvm::raw_string_ostream os(text);
    llvm::interleave(
        *groups, os,
        [&](const ResourceGroup &group) {
          os << "[";
          llvm::interleaveComma(group, os,
                                [&](Value v) { os << getTestName(v); });
          os << "]";
        },
        "; ");
    function->emitRemark() << "groups " << os.str();
  }

  void reportPlan(func::FuncOp function, const ResourceGroup &group,
                  ArrayRef<BufferAccess> accesses, SyncProofContext &context) {
    // A new plan for each group keeps one group's tree and peer lists out of the next. Resources,
    // accesses and proof context are set before groupCrossCoreAccesses, which receives nothing but
    // the plan.
    CrossCoreHandoffPlan plan(function);
    plan.resources = group;
    plan.accesses = accesses;
    plan.proofContext = &context;
    groupCrossCoreAccesses(plan);
    // front() on a region without blocks is invalid, so this test must precede the tree
    // construction.
    if (function.getBody().empty())
      return;
    uint32_t root = plan.buildAccessTree(function.getBody().front());
    // `test.inert_peers` on the function: the lists as the ownership
    // analysis builds them, without the peers no reader can tell apart.
    bool pruned = function->hasAttr("test.inert_peers");
    // Runs after the tree exists, since it needs the root index, and before the propagation, so
    // that the inert set is known when the peer lists are built.
    if (pruned)
      plan.findInertPeers(root);
    // Both cores start with the null pair as their only peer, which is what lets a list name the
    // entry state.
    PeerState entry;
    entry.cube.push_back({nullptr, nullptr});
    entry.vector.push_back({nullptr, nullptr});
    plan.propagatePeerPredecessors(root, entry);
    // This walk happens once per group. In a function with two groups an operation marked
    // test.node gets two node remarks, one from each group's tree, and in a function without
    // groups it gets none.
    function->walk<WalkOrder::PreOrder>([&](Operation *op) {
      if (plan.accessesByOperation.count(op)) {
        std::string text;
        llvm::raw_string_ostream os(text);
        // An operation missing from the map and one with an empty list are both reported as "peers
        // none".
        auto found = plan.predecessors.find(op);
        if (found == plan.predecessors.end() || found->second.peers.empty())
          os << "none";
        else
          llvm::interleaveComma(found->second.peers, os,
                                [&](const PeerPair &p) { os << peerName(p); });
        op->emitRemark() << "peers " << os.str();
        if (pruned && plan.inertPeers.contains(op))
          op->emitRemark() << "inert";
      }
      if (op->hasAttr("test.node")) {
        auto found = plan.structure.nodeIndex.find(op);
        if (found == plan.structure.nodeIndex.end()) {
          op->emitRemark() << "node absent";
        } else {
          const AccessTreeNode &node = plan.structure.nodes[found->second];
          op->emitRemark() << "node " << node.coreMask << ", repeats "
                           << test::toText(node.repeats);
        }
      }
    });
  }

  // The markers are tested independently, so an operation carrying several gets its remarks in the
  // order of the tests below. A test.number without a result, or a test.entry_value without an
  // operand, is passed over silently.
  void reportQueries(Operation *op, const BufferResourceNumbering &numbering,
                     SyncProofContext &context) {
    if (op->hasAttr("test.number") && op->getNumResults() >= 1) {
      auto found = numbering.find(op->getResult(0));
      if (found == numbering.end())
        op->emitRemark() << "resource number none";
      else
        op->emitRemark() << "resource number " << found->second;
    }
    if (op->hasAttr("test.enclosing")) {
      std::string text;
      llvm::raw_string_ostream os(text);
      // Facts print in the order collected, as condition name and polarity: c holding and d not
      // holding give "facts [c true, d false]".
      llvm::interleaveComma(collectEnclosingControlFacts(op), os,
                            [&](const ControlFact &fact) {
                              os << getTestName(fact.condition) << " "
                                 << test::toText(fact.polarity);
                            });
      op->emitRemark() << "facts [" << os.str() << "]";
    }
    if (op->hasAttr("test.regions")) {
      std::string text;
      llvm::raw_string_ostream os(text);
      // One value per region in region order, so an operation with two regions prints two values.
      llvm::interleaveComma(op->getRegions(), os, [&](Region &region) {
        os << test::toText(isRegionPossiblyExecuted(region));
      });
      op->emitRemark() << "executed " << os.str();
    }
    if (op->hasAttr("test.entry_value") && op->getNumOperands() >= 1) {
      // The search starts at the parent, so a marked scf.while is resolved to the loop around it
      // and not to itself.
      auto whileOp = op->getParentOfType<scf::WhileOp>();
      if (!whileOp) {
        op->emitError() << "test.entry_value needs an enclosing scf.while";
      } else {
        Value entry = getLoopEntryValue(whileOp, op->getOperand(0));
        op->emitRemark() << "entry value "
                         << (entry ? getTestName(entry) : "none");
      }
    }
    if (op->hasAttr("test.widen")) {
      // The flag picks the direction: true widens towards the acquire, false towards the release.
      Operation *acquire = context.widenToLockScope(op, true);
      Operation *release = context.widenToLockScope(op, false);
      op->emitRemark() << "widen " << getTestName(acquire) << ", "
                       << getTestName(release);
    }
  }

  // Gives a value only if the attribute is an array of exactly `size` integers. With size 2, [1,
  // 4] yields {1, 4}, while [1, 4, 0], [1, "x"] and a missing attribute all yield nullopt.
  static std::optional<SmallVector<int64_t, 3>> readInts(Operation *op,
                                                        StringRef name,
                                                        size_t size) {
    auto array = op->getAttrOfType<ArrayAttr>(name);
    if (!array || array.size() != size)
      return std::nullopt;
    SmallVector<int64_t, 3> values;
    for (Attribute entry : array) {
      auto integer = dyn_cast<IntegerAttr>(entry);
      if (!integer)
        return std::nullopt;
      values.push_back(integer.getInt());
    }
    return values;
  }

  // Collects the marked operations first and builds afterwards, so the walk never runs over a
  // block that is being changed. All pairs are built before the first endpoint, and an operation
  // with both markers is handled in both loops.
  void buildMarked(func::FuncOp function) {
    SmallVector<Operation *> pairs, endpoints;
    function->walk<WalkOrder::PreOrder>([&](Operation *op) {
      if (op->hasAttr("test.build_pair"))
        pairs.push_back(op);
      if (op->hasAttr("test.build_endpoint"))
        endpoints.push_back(op);
    });
    for (Operation *op : pairs) {
      std::optional<SmallVector<int64_t, 3>> values =
          readInts(op, "test.build_pair", 2);
      // A malformed marker is reported and skipped; the remaining ones are still built.
      if (!values || op->getNumOperands() < 1) {
        op->emitError() << "test.build_pair needs [core, pipe] and operand 0";
        continue;
      }
      buildHandoffDependencyPair(op, op->hasAttr("test.before"),
                                 CoreEndpoint((*values)[0], (*values)[1]),
                                 op->getOperand(0));
    }
    for (Operation *op : endpoints) {
      std::optional<SmallVector<int64_t, 3>> values =
          readInts(op, "test.build_endpoint", 3);
      auto role = op->getAttrOfType<StringAttr>("test.role");
      bool mirror = op->hasAttr("test.mirror");
      // The mirror is built on operand 1, so test.mirror raises the required operand count from
      // one to two.
      if (!values || !role || op->getNumOperands() < (mirror ? 2u : 1u)) {
        op->emitError() << "test.build_endpoint needs [core, pipe, mask], "
                           "test.role and its counter operands";
        continue;
      }
      // The insertion point is just before the marked operation and both calls share this builder,
      // so the mirror follows the first endpoint.
      OpBuilder builder(op);
      CounterEndpointRequest request(builder, op->getLoc());
      request.core = (*values)[0];
      // Only the prefix of the role decides the direction: any role starting with "wait" makes a
      // wait, and every other string does not.
      request.waits = role.getValue().starts_with("wait");
      request.pipe = orvenum::PipeAttr::get(op->getContext(),
                                         orvenum::Pipe((*values)[1]));
      request.role = role.getValue();
      request.aivMask = (*values)[2];
      // Receives the builder's result through request.slot, so it must outlive both calls. It is
      // read after the last of them, and if it is still null the remark says "slot empty".
      Operation *slot = nullptr;
      request.slot = &slot;
      buildCounterEndpoint(request, op->getOperand(0), /*mirror=*/false);
      if (mirror)
        buildCounterEndpoint(request, op->getOperand(1), /*mirror=*/true);
      op->emitRemark() << "slot " << (slot ? getTestName(slot) : "empty");
    }
  }
};

} // namespace

void mlir::velkir::test::registerTestCrossCorePlanPass() {
  // Constructing the temporary is what registers the pass under its getArgument() name, so this
  // has to run before the command line is parsed.
  PassRegistration<TestCrossCorePlanPass>();
}

//===- TestCrossCoreProofs.cpp - cross-core proofs and versions -----------===//
//
// --test-velkir-cross-core-proofs: per function with a body, one proof
// context from `initializeSyncProofContext` and the accesses marked as
// CrossCoreTestAccesses.h describes; then remarks
//   test.disjoint        (operands 0 and 1, the enclosing scf.if facts,
//                        shared unless the attribute is "unshared")
//                        disjoint <b>: <reason>
//   test.lock_scopes     (on the function) mutex brackets <valid|invalid>,
//                        lock scopes <n>, by release <m>
//   test.identity        identity <id>#<k> | none, ... per operand (<id>
//                        the test.name of the scf.for, k its iteration
//                        argument)
//   per cross-core plan p, after the ownership analysis, at each version's
//   acquire operation
//                        plan <p> version <i>: core <aic|aiv>, sites <n>,
//                        mergeable <b>, continues [...], continued by [...],
//                        publication <always|never|conditional|none: why>
//   and on each loop entered before an owner
//                        plan <p> loop entered before owner
// A failed analysis fails the pass.
//
//===----------------------------------------------------------------------===//

#include "test/lib/CrossCoreTestAccesses.h"
#include "test/lib/TestNames.h"
#include "test/lib/TestPasses.h"

#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/CrossCorePlanner.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/crosscore/LoopCarriedIdentity.h"
#include "transforms/sync/crosscore/PublicationSearch.h"
#include "transforms/sync/proofs/LaunchBounds.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace mlir::velkir;
using mlir::velkir::test::getTestName;

namespace {

// Reports cross-core proofs and ownership versions as remarks, going from single queries to whole
// plans. One proof context per function serves the disjointness proofs and the creation of the
// plans, while the identity report fills a separate plan of its own. The function's plans are
// created together, then analysed and reported one at a time, because the report reads results
// that the ownership analysis of that plan must have produced. The first failure ends the
// function, and remarks already given stand.
std::string listText(llvm::ArrayRef<unsigned> values) {
  std::string text;
  llvm::raw_string_ostream os(text);
  // The values 0 and 2 print as "[0, 2]" and an empty list as "[]", so a version without
  // neighbours still shows both brackets.
  os << "[";
  llvm::interleaveComma(values, os);
  os << "]";
  return text;
}

// The pass has no data members, so functions share only the launch bounds table that
// runOnOperation passes down.
struct TestCrossCoreProofsPass
    : PassWrapper<TestCrossCoreProofsPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCrossCoreProofsPass)

  StringRef getArgument() const final {
    return "test-velkir-cross-core-proofs";
  }
  StringRef getDescription() const final {
    return "Report cross-core disjointness, lock scopes, loop-carried "
           "identities and ownership versions as remarks";
  }

  void runOnOperation() override {
    const LaunchBoundsTable &table = getAnalysis<LaunchBoundsTable>();
    if (!test::forEachFunctionWithBody(getOperation(), [&](func::FuncOp f) {
          return reportFunction(f, table);
        }))
      signalPassFailure();
  }

  bool reportFunction(func::FuncOp function, const LaunchBoundsTable &table) {
    SyncProofContext context(&table);
    // Comes first because the lock scope remark reads the context directly, and the proofs and
    // plans below take it as input. Invalid mutex brackets are only reported here and do not stop
    // the function.
    initializeSyncProofContext(context, function);
    if (function->hasAttr("test.lock_scopes"))
      function->emitRemark()
          << "mutex brackets "
          << (context.mutexBracketsValid ? "valid" : "invalid")
          << ", lock scopes " << context.lockModel.lockScopes.size()
          << ", by release " << context.lockScopeByRelease.size();
    // These two reports need no accesses, so their remarks appear even if the plans cannot be
    // created.
    reportDisjoint(function, context);
    reportIdentity(function);

    SmallVector<BufferAccess> accesses =
        test::readCrossCoreTestAccesses(function);
    DenseMap<Value, Value> slotDeclarations =
        test::readCrossCoreSlotDeclarations(accesses);
    // The declarations and the records are passed by address. Declaring them before the plans
    // means that they are destroyed after the plans.
    SmallVector<HandoffRecord, 1> records;
    CrossCorePlans plans;
    if (!createCrossCorePlans(function, accesses, &slotDeclarations, &records,
                              context, plans))
      return false;
    for (auto [p, plan] : llvm::enumerate(plans.plans)) {
      // Must precede reportPlan, which reads the versions, their boundary lists and the loops
      // entered early. If plan 1 fails, the remarks of plan 0 remain and plan 2 is not analysed.
      if (!plan->analyzeOwnershipBoundaries())
        return false;
      reportPlan(function, p, *plan);
    }
    return true;
  }

  void reportDisjoint(func::FuncOp function, SyncProofContext &context) {
    function->walk([&](Operation *op) {
      Attribute mode = op->getAttr("test.disjoint");
      if (!mode)
        return;
      if (op->getNumOperands() < 2) {
        op->emitError() << "test.disjoint needs two operands";
        return;
      }
      auto text = dyn_cast<StringAttr>(mode);
      // Only the exact string "unshared" turns sharing off. A unit attribute or any other string
      // counts as shared.
      bool shared = !text || text.getValue() != "unshared";
      ControlFacts facts = collectEnclosingControlFacts(op);
      // The iteration facts are left empty, so of the facts about control flow only those of the
      // enclosing scf.if operations are supplied.
      ProofResult result = proveDisjointResourceSelections(
          context, op->getOperand(0), op->getOperand(1), facts, shared,
          IterationFacts(), {});
      op->emitRemark() << "disjoint " << test::toText(result.proved) << ": "
                       << result.reason;
    });
  }

  void reportIdentity(func::FuncOp function) {
    // A separate plan that is given no accesses or resources. Seeding comes before linking, and
    // findTensorIdentity is asked only after both have run on it.
    CrossCoreHandoffPlan plan(function);
    seedLoopCarriedTensors(function, plan);
    linkLoopInits(function, plan);
    function->walk([&](Operation *op) {
      if (!op->hasAttr("test.identity"))
        return;
      std::string text;
      llvm::raw_string_ostream os(text);
      llvm::interleaveComma(op->getOperands(), os, [&](Value operand) {
        Value identity = findTensorIdentity(plan, operand);
        auto arg = dyn_cast_or_null<BlockArgument>(identity);
        // Argument 0 of an scf.for body is the induction variable, so iteration arguments start at
        // 1 and argument 2 prints as "#1". A null identity, or one that is not a block argument,
        // prints "none" and keeps its place in the list, as in "none, loop#0".
        if (!arg || arg.getArgNumber() < 1) {
          os << "none";
          return;
        }
        os << getTestName(arg.getOwner()->getParentOp()) << "#"
           << arg.getArgNumber() - 1;
      });
      op->emitRemark() << "identity " << os.str();
    });
  }

  void reportPlan(func::FuncOp function, size_t p,
                  CrossCoreHandoffPlan &plan) {
    for (auto [i, version] : llvm::enumerate(plan.versions)) {
      // False is the neutral start of the disjunction: sites with predicates p and q give "p or
      // q", and a version without sites stays false.
      PredicateId any = kFalsePredicate;
      for (const OwnershipAccessSite &site : version.sites)
        any = plan.predicates.disjoin(any, plan.accessPredicateOf(site));
      // The search takes a list of readers, so the version is copied into a list of one.
      SmallVector<OwnershipVersion, 1> reader{version};
      // Only versions before this one are offered as publishers: version 2 is searched against 0
      // and 1, and version 0 against an empty list.
      std::optional<PredicateId> publication = findPrecedingPublication(
          plan, ArrayRef<OwnershipVersion>(plan.versions).take_front(i),
          reader, version.acquireOperation, any);
      // An absent result differs from a false one. Absent means that the search gave no predicate,
      // and the reason is then read from the plan; false is an answer and prints "never". Any
      // predicate other than the two constants is "conditional".
      std::string published;
      if (!publication)
        published = ("none: " + plan.boundaryReason).str();
      else if (*publication == kTruePredicate)
        published = "always";
      else if (*publication == kFalsePredicate)
        published = "never";
      else
        published = "conditional";
      // Core 1 prints as "aic" and every other value as "aiv". The two boundary lists are indexed
      // by version, so they must have an entry for each one.
      version.acquireOperation->emitRemark()
          << "plan " << p << " version " << i << ": core "
          << (version.core == 1 ? "aic" : "aiv") << ", sites "
          << version.sites.size() << ", mergeable "
          << test::toText(version.mergeable) << ", continues "
          << listText(plan.presetAcquireBoundaries[i]) << ", continued by "
          << listText(plan.presetReleaseBoundaries[i]) << ", publication "
          << published;
    }
    // Walking the function, instead of iterating over the set, gives the remarks in program order.
    function->walk<WalkOrder::PreOrder>([&](Operation *op) {
      if (plan.loopsEnteredBeforeOwner.contains(op))
        op->emitRemark() << "plan " << p << " loop entered before owner";
    });
  }
};

} // namespace

void mlir::velkir::test::registerTestCrossCoreProofsPass() {
  PassRegistration<TestCrossCoreProofsPass>();
}

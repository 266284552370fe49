//===- TestControlPredicates.cpp - control predicates as remarks ----------===//
//
// --test-velkir-control-predicates (never fails on the input; option
// `node-limit`, the bound of each algebra's node table): per function with
// a body, one predicate algebra; in pre-order, on operations carrying
//   test.condition   (i1 operand 0) predicate <P>, atoms <n>
//   test.algebra     (i1 operands f, g) and <P>; or <P>; implies <b>;
//                    restrict <P> (f implies g; f restricted to g)
//   test.activation  activation <P>
//   test.while_entry (an scf.while) entry <P> | entry none
//   test.project     (the innermost scf.for around it; p the predicate of
//                    i1 operand 0, else true) projection <P> | projection
//                    none, then ", single <b>"
//   test.available   (result 0, at the function's first operation carrying
//                    test.at) available <b>; a Tensor adds ", resource <b>"
//                    with its declarations as the plan's resources
//   test.lanes       (i1 result 0) lanes (<l0>, <l1>) | lanes undecided
//   test.aiv         aiv mask <m>, with ", undecided" when a condition
//                    was undecided
// <P> is "true", "false", "(a<k> ? <P> : <P>)" (atom k) or "exhausted" once
// the algebra ran out of nodes; <b> is "true" or "false".
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestNames.h"
#include "test/lib/TestPasses.h"

#include "transforms/sync/crosscore/AivParticipation.h"
#include "transforms/sync/crosscore/CrossCorePlan.h"
#include "transforms/sync/crosscore/ValueAvailability.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/ControlPredicates.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

void printPredicate(llvm::raw_ostream &os, ControlPredicateAlgebra &algebra,
                    PredicateId p) {
  if (algebra.exhausted()) {
    os << "exhausted";
    return;
  }
  if (p == kFalsePredicate) {
    os << "false";
    return;
  }
  if (p == kTruePredicate) {
    os << "true";
    return;
  }
  const PredicateNode &node = algebra.getNode(p);
  os << "(a" << node.atom << " ? ";
  printPredicate(os, algebra, node.whenTrue);
  os << " : ";
  printPredicate(os, algebra, node.whenFalse);
  os << ")";
}

struct TestControlPredicatesPass
    : PassWrapper<TestControlPredicatesPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestControlPredicatesPass)

  TestControlPredicatesPass() = default;
  TestControlPredicatesPass(const TestControlPredicatesPass &other)
      : PassWrapper(other) {}

  StringRef getArgument() const final {
    return "test-velkir-control-predicates";
  }
  StringRef getDescription() const final {
    return "Report control predicates, activation, projection, value "
           "availability and AIV participation of marked operations as "
           "remarks";
  }

  Option<unsigned> nodeLimit{
      *this, "node-limit",
      llvm::cl::desc("The bound of each algebra's node table"),
      llvm::cl::init(kDefaultPredicateNodeLimit)};

  void runOnOperation() override {
    SmallVector<func::FuncOp> functions;
    getOperation()->walk([&](func::FuncOp function) {
      if (!function.isExternal())
        functions.push_back(function);
    });
    for (func::FuncOp function : functions)
      reportFunction(function);
    markAllAnalysesPreserved();
  }

  void reportFunction(func::FuncOp function) {
    ControlPredicateAlgebra algebra(function, nodeLimit);
    Operation *at = nullptr;
    function->walk<WalkOrder::PreOrder>([&](Operation *op) {
      if (!at && op->hasAttr("test.at"))
        at = op;
    });
    function->walk<WalkOrder::PreOrder>(
        [&](Operation *op) { report(algebra, op, at); });
  }

  void report(ControlPredicateAlgebra &algebra, Operation *op, Operation *at) {
    auto print = [&](PredicateId p) {
      std::string text;
      llvm::raw_string_ostream os(text);
      printPredicate(os, algebra, p);
      return text;
    };
    if (op->hasAttr("test.condition") && op->getNumOperands() >= 1) {
      PredicateId p = algebra.conditionOf(op->getOperand(0));
      op->emitRemark() << "predicate " << print(p) << ", atoms "
                       << algebra.getNumAtoms();
    }
    if (op->hasAttr("test.algebra") && op->getNumOperands() >= 2) {
      PredicateId f = algebra.conditionOf(op->getOperand(0));
      PredicateId g = algebra.conditionOf(op->getOperand(1));
      PredicateId both = algebra.conjoin(f, g);
      PredicateId either = algebra.disjoin(f, g);
      bool implied = algebra.implies(f, g);
      PredicateId restricted = algebra.restrict(f, g);
      op->emitRemark() << "and " << print(both) << "; or " << print(either)
                       << "; implies " << test::toText(implied) << "; restrict "
                       << print(restricted);
    }
    if (op->hasAttr("test.activation"))
      op->emitRemark() << "activation "
                       << print(algebra.activationPredicateOf(op));
    if (op->hasAttr("test.while_entry")) {
      if (auto whileOp = dyn_cast<scf::WhileOp>(op)) {
        std::optional<PredicateId> entry = algebra.whileEntryPredicate(whileOp);
        op->emitRemark() << "entry " << (entry ? print(*entry) : "none");
      } else {
        op->emitError() << "test.while_entry needs an scf.while";
      }
    }
    if (op->hasAttr("test.project")) {
      auto forOp = op->getParentOfType<scf::ForOp>();
      if (!forOp) {
        op->emitError() << "test.project needs an enclosing scf.for";
      } else {
        PredicateId p = op->getNumOperands() >= 1 &&
                                op->getOperand(0).getType().isInteger(1)
                            ? algebra.conditionOf(op->getOperand(0))
                            : kTruePredicate;
        std::optional<PredicateId> projected = algebra.projectOntoLoop(p, forOp);
        std::string projection = projected ? print(*projected) : "none";
        bool single = algebra.selectsSingleIteration(p, forOp);
        op->emitRemark() << "projection " << projection << ", single "
                         << test::toText(single);
      }
    }
    if (op->hasAttr("test.available") && op->getNumResults() >= 1) {
      if (!at) {
        op->emitError() << "test.available needs an operation marked test.at";
      } else {
        Value value = op->getResult(0);
        AvailabilityMemo memo;
        bool available =
            isValueAvailableAt(algebra.getDominance(), value, at, memo);
        std::string text;
        llvm::raw_string_ostream os(text);
        os << "available " << test::toText(available);
        if (isVelkirTensor(value)) {
          SmallVector<Value> keys;
          collectBufferDeclarations(value, keys);
          CrossCoreHandoffPlan plan(op->getParentOfType<func::FuncOp>());
          plan.resources = keys;
          os << ", resource "
             << test::toText(plan.isResourceValueAvailableAt(value, at));
        }
        op->emitRemark() << os.str();
      }
    }
    if (op->hasAttr("test.lanes") && op->getNumResults() >= 1) {
      SubblockQueryMemo memo;
      std::optional<SubblockLanes> lanes =
          evaluatePerSubblock(op->getResult(0), 0, memo);
      if (lanes)
        op->emitRemark() << "lanes (" << lanes->lane0() << ", "
                         << lanes->lane1() << ")";
      else
        op->emitRemark() << "lanes undecided";
    }
    if (op->hasAttr("test.aiv")) {
      Value undecided;
      uint32_t mask = computeAivParticipation(op, &undecided);
      op->emitRemark() << "aiv mask " << mask
                       << (undecided ? ", undecided" : "");
    }
  }
};

} // namespace

void mlir::velkir::test::registerTestControlPredicatesPass() {
  PassRegistration<TestControlPredicatesPass>();
}

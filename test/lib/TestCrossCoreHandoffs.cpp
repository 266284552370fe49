//===- TestCrossCoreHandoffs.cpp - cross-core handoffs and their IR -------===//
//
// --test-velkir-cross-core-handoffs: per function with a body, the accesses
// and slot declarations marked as CrossCoreTestAccesses.h describes. First,
// on a plan of the function without resources, the markers
//   test.slot_selector  (operand 0) the slot selector built before the
//                       marked operation (or before its parent, with
//                       = "parent") and "test.slot"(%v) : (i64) -> () there,
//                       or the remark `slot selector unavailable` on the
//                       marked operation
//   test.predicate      the activation predicate of the marked operation
//                       built before it, then "test.predicate"(%p) :
//                       (i1) -> ()
// A malformed marker fails the pass. Then the function's cross-core
// handoffs are planned and built over the marked accesses, without the slot
// declarations of resource keys whose defining operation carries
// `test.undeclared`, and with the Tensor slots declared by
// "test.declare_slot"(%tensor, %slot) operations; a failed plan fails the
// pass after its diagnostics,
// and a successful one gives, per handoff record in list order, at its
// first selection's operation
//   handoff <k>: selections <n>, acquire endpoints <a>, release endpoints <r>
//
//===----------------------------------------------------------------------===//

#include "test/lib/CrossCoreTestAccesses.h"
#include "test/lib/TestPasses.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "transforms/sync/crosscore/CrossCorePlan.h"
#include "transforms/sync/crosscore/CrossCorePlanner.h"
#include "transforms/sync/crosscore/PredicateMaterialization.h"
#include "transforms/sync/crosscore/SlotSelectors.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/IRMapping.h"
#include "mlir/Pass/Pass.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Builds the unregistered operation `name` with the single operand `v`
/// at the builder's insertion point.
void buildMarkerUse(OpBuilder &builder, Location loc, StringRef name, Value v) {
  OperationState state(loc, name);
  state.addOperands(v);
  builder.create(state);
}

struct TestCrossCoreHandoffsPass
    : PassWrapper<TestCrossCoreHandoffsPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCrossCoreHandoffsPass)

  StringRef getArgument() const final {
    return "test-velkir-cross-core-handoffs";
  }
  StringRef getDescription() const final {
    return "Rebuild marked slot selectors and activation predicates and "
           "plan the cross-core handoffs of every function";
  }
  void getDependentDialects(DialectRegistry &registry) const override {
    registry
        .insert<VelkirDialect, orvvec::OrvVecDialect, orvcube::OrvCubeDialect,
                arith::ArithDialect, scf::SCFDialect>();
  }

  void runOnOperation() override {
    if (!test::forEachFunctionWithBody(
            getOperation(), [&](func::FuncOp f) { return runOnFunction(f); }))
      signalPassFailure();
  }

  bool runOnFunction(func::FuncOp function) {
    SmallVector<BufferAccess> accesses =
        test::readCrossCoreTestAccesses(function);
    DenseMap<Value, Value> slotDeclarations =
        test::readCrossCoreSlotDeclarations(accesses);
    if (!materializeMarkers(function, slotDeclarations))
      return false;
    return planHandoffs(function, accesses, slotDeclarations);
  }

  //===--------------------------------------------------------------------===//
  // Handoff planning
  //===--------------------------------------------------------------------===//

  bool planHandoffs(func::FuncOp function, ArrayRef<BufferAccess> accesses,
                    const DenseMap<Value, Value> &slotDeclarations) {
    DenseMap<Value, Value> declared = slotDeclarations;
    for (const BufferAccess &access : accesses)
      if (Operation *def = access.resource ? access.resource.getDefiningOp()
                                           : nullptr)
        if (def->hasAttr("test.undeclared"))
          declared.erase(access.resource);
    function->walk([&](Operation *op) {
      if (op->getName().getStringRef() == "test.declare_slot" &&
          op->getNumOperands() == 2)
        declared[op->getOperand(0)] = op->getOperand(1);
    });
    SmallVector<HandoffRecord, 1> records;
    if (!planCrossCoreHandoffs(function, accesses.data(), accesses.size(),
                               declared, records))
      return false;
    for (auto [k, record] : llvm::enumerate(records)) {
      if (record.selections.empty())
        continue;
      record.selections.front().operation->emitRemark()
          << "handoff " << k << ": selections " << record.selections.size()
          << ", acquire endpoints " << record.acquireEndpoints.size()
          << ", release endpoints " << record.releaseEndpoints.size();
    }
    return true;
  }

  //===--------------------------------------------------------------------===//
  // Slot selector and predicate markers
  //===--------------------------------------------------------------------===//

  bool materializeMarkers(func::FuncOp function,
                          const DenseMap<Value, Value> &slotDeclarations) {
    SmallVector<Operation *> marked;
    function->walk<WalkOrder::PreOrder>([&](Operation *op) {
      if (op->hasAttr("test.slot_selector") || op->hasAttr("test.predicate"))
        marked.push_back(op);
    });
    if (marked.empty())
      return true;
    CrossCoreHandoffPlan plan(function);
    plan.slotDeclarations = &slotDeclarations;
    bool ok = true;
    for (Operation *op : marked) {
      if (op->hasAttr("test.slot_selector"))
        ok &= materializeSlotSelectorMarker(plan, op);
      if (op->hasAttr("test.predicate"))
        ok &= materializePredicateMarker(plan, op);
    }
    return ok;
  }

  bool materializeSlotSelectorMarker(CrossCoreHandoffPlan &plan,
                                     Operation *op) {
    if (op->getNumOperands() == 0) {
      op->emitError() << "test.slot_selector needs an operand";
      return false;
    }
    Operation *anchor = op;
    auto mode = op->getAttrOfType<StringAttr>("test.slot_selector");
    if (mode && mode.getValue() == "parent") {
      anchor = op->getParentOp();
      if (anchor == plan.function) {
        op->emitError() << "test.slot_selector = \"parent\" needs an "
                           "enclosing operation inside the function";
        return false;
      }
    }
    OpBuilder builder(anchor);
    IRMapping mapping;
    Value slot = materializeSlotSelector(plan, builder, op->getOperand(0),
                                         anchor, mapping);
    if (!slot) {
      op->emitRemark() << "slot selector unavailable";
      return true;
    }
    buildMarkerUse(builder, anchor->getLoc(), "test.slot", slot);
    return true;
  }

  bool materializePredicateMarker(CrossCoreHandoffPlan &plan, Operation *op) {
    PredicateId p = plan.predicates.activationPredicateOf(op);
    if (plan.predicates.exhausted()) {
      op->emitError() << "test.predicate exceeds the decision-diagram node "
                         "limit";
      return false;
    }
    OpBuilder builder(op);
    IRMapping mapping;
    Value value = materializePredicateAt(plan, builder, p, op, mapping);
    if (!value) {
      op->emitRemark() << "predicate unavailable";
      return true;
    }
    buildMarkerUse(builder, op->getLoc(), "test.predicate", value);
    return true;
  }
};

} // namespace

void mlir::velkir::test::registerTestCrossCoreHandoffsPass() {
  PassRegistration<TestCrossCoreHandoffsPass>();
}

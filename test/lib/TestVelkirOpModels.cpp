//===- TestVelkirOpModels.cpp - print the models of velkir operations -----===//
//
// Test-only pass `test-velkir-op-models`: attaches to every velkir operation
// a remark that spells out the answers of its operation model, so that lit
// tests can check them as text:
//
//   effects=[<Kind> <target>, ...] | effects=unknown | effects=recursive
//   then " speculatable" when the operation is always speculatable,
//   " infer" when it implements InferTypeOpInterface and
//   " pipe=<core unit>/<pipe>" when it implements VelkirOrvPipeOpInterface.
//
// An effect target is "#<i>" for an effect on operand i, followed by
// " on <resource>" when the resource is not the default one, or the resource
// name alone for an effect tied to no value.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "dialect/velkir/VelkirInterfaces.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/Interfaces/InferTypeOpInterface.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "mlir/Pass/Pass.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;

namespace {

StringRef effectKindName(MemoryEffects::Effect *effect) {
  if (isa<MemoryEffects::Read>(effect))
    return "Read";
  if (isa<MemoryEffects::Write>(effect))
    return "Write";
  if (isa<MemoryEffects::Allocate>(effect))
    return "Allocate";
  if (isa<MemoryEffects::Free>(effect))
    return "Free";
  return "?";
}

void printEffects(Operation *op, raw_ostream &os) {
  auto iface = dyn_cast<MemoryEffectOpInterface>(op);
  if (!iface) {
    os << (op->hasTrait<OpTrait::HasRecursiveMemoryEffects>()
               ? "effects=recursive"
               : "effects=unknown");
    return;
  }
  SmallVector<MemoryEffects::EffectInstance> effects;
  iface.getEffects(effects);
  os << "effects=[";
  llvm::interleaveComma(effects, os, [&](const MemoryEffects::EffectInstance &e) {
    os << effectKindName(e.getEffect()) << ' ';
    bool defaultResource =
        isa<SideEffects::DefaultResource>(e.getResource());
    if (OpOperand *operand = e.getEffectValue<OpOperand *>()) {
      os << '#' << operand->getOperandNumber();
      if (!defaultResource)
        os << " on " << e.getResource()->getName();
    } else {
      os << e.getResource()->getName();
    }
  });
  os << ']';
}

struct TestVelkirOpModelsPass
    : PassWrapper<TestVelkirOpModelsPass, OperationPass<>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestVelkirOpModelsPass)

  StringRef getArgument() const final { return "test-velkir-op-models"; }
  StringRef getDescription() const final {
    return "Report the model answers of every velkir operation as remarks";
  }

  void runOnOperation() override {
    getOperation()->walk([](Operation *op) {
      if (op->getName().getDialectNamespace() != "velkir")
        return;
      std::string text;
      llvm::raw_string_ostream os(text);
      printEffects(op, os);
      if (auto spec = dyn_cast<ConditionallySpeculatable>(op))
        if (spec.getSpeculatability() == Speculation::Speculatable)
          os << " speculatable";
      if (isa<InferTypeOpInterface>(op))
        os << " infer";
      if (auto pipe = dyn_cast<velkir::VelkirOrvPipeOpInterface>(op))
        os << " pipe=" << pipe.getCoreUnit() << '/' << pipe.getPipe();
      op->emitRemark() << os.str();
    });
  }
};

} // namespace

void mlir::velkir::test::registerTestVelkirOpModelsPass() {
  PassRegistration<TestVelkirOpModelsPass>();
}

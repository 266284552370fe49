//===- CrossCoreTestAccesses.cpp - Buffer accesses marked in tests --------===//

#include "test/lib/CrossCoreTestAccesses.h"

#include "transforms/sync/proofs/BufferDeclarations.h"

#include "mlir/IR/BuiltinAttributes.h"

using namespace mlir;
using namespace mlir::velkir;

// Turns `test.*` attributes on operations into buffer accesses, so a test can state them directly
// in its IR. The walk over functions finishes before `report` first runs, so a callback may change
// a function's body without disturbing it. The accesses read from one function then supply the
// resources for the slot map.
bool mlir::velkir::test::forEachFunctionWithBody(
    Operation *root, llvm::function_ref<bool(func::FuncOp)> report) {
  SmallVector<func::FuncOp> functions;
  root->walk([&](func::FuncOp function) {
    if (!function.isExternal())
      functions.push_back(function);
  });
  bool ok = true;
  // `&=` does not short-circuit, so functions after a failing one are still reported.
  for (func::FuncOp function : functions)
    ok &= report(function);
  return ok;
}

SmallVector<BufferAccess>
mlir::velkir::test::readCrossCoreTestAccesses(Operation *function) {
  SmallVector<BufferAccess> accesses;
  function->walk<WalkOrder::PreOrder>([&](Operation *op) {
    auto mode = op->getAttrOfType<StringAttr>("test.access");
    auto endpoint = op->getAttrOfType<ArrayAttr>("test.endpoint");
    if (!mode || !endpoint || endpoint.size() != 2)
      return;
    auto core = dyn_cast<IntegerAttr>(endpoint[0]);
    auto pipe = dyn_cast<IntegerAttr>(endpoint[1]);
    if (!core || !pipe)
      return;
    SmallVector<Value> operands;
    // A present list replaces the tensor filter: an empty one yields no access, and entries that
    // are not integers or are out of range are dropped.
    if (auto listed = op->getAttrOfType<ArrayAttr>("test.operand")) {
      for (Attribute entry : listed)
        if (auto index = dyn_cast<IntegerAttr>(entry))
          if (index.getInt() >= 0 && index.getInt() < op->getNumOperands())
            operands.push_back(op->getOperand(index.getInt()));
    } else {
      for (Value operand : op->getOperands())
        if (isVelkirTensor(operand))
          operands.push_back(operand);
    }
    for (Value operand : operands) {
      BufferAccess access;
      access.op = op;
      access.tensor = operand;
      access.core = core.getInt();
      access.pipe = pipe.getInt();
      access.reads = mode.getValue().contains('r');
      access.writes = mode.getValue().contains('w');
      SmallVector<Value> declarations;
      // Without known declarations the access is still kept, once, with `resource` unset.
      if (!collectBufferDeclarations(operand, declarations)) {
        accesses.push_back(access);
        continue;
      }
      // One access per declaration: an "rw" operand with two declarations gives two entries, both
      // reading and writing, differing only in `resource`.
      for (Value declaration : declarations) {
        access.resource = declaration;
        accesses.push_back(access);
      }
    }
  });
  return accesses;
}

// Maps each declaration to itself, once however many accesses share it; accesses without a
// resource add nothing.
DenseMap<Value, Value> mlir::velkir::test::readCrossCoreSlotDeclarations(
    ArrayRef<BufferAccess> accesses) {
  DenseMap<Value, Value> slotDeclarations;
  for (const BufferAccess &access : accesses)
    if (access.resource)
      slotDeclarations.try_emplace(access.resource, access.resource);
  return slotDeclarations;
}

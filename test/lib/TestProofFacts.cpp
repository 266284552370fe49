//===- TestProofFacts.cpp - facts of marked operations in test passes -----===//

#include "test/lib/TestProofFacts.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinAttributes.h"

using namespace mlir;
using namespace mlir::velkir;

// Pairs the entries of `test.iterations` with the enclosing loops by walking the parents outwards
// until either runs out. A missing attribute gives empty facts.
IterationFacts mlir::velkir::test::collectIterationFacts(Operation *op) {
  IterationFacts facts;
  auto entries = op->getAttrOfType<ArrayAttr>("test.iterations");
  if (!entries)
    return facts;
  size_t index = 0;
  for (Operation *parent = op->getParentOp(); parent && index < entries.size();
       parent = parent->getParentOp()) {
    if (!isa<scf::ForOp, scf::WhileOp>(parent))
      continue;
    if (auto entry = dyn_cast<IntegerAttr>(entries[index]))
      if (entry.getInt() >= 0)
        facts[parent] = entry.getInt();
    // Skipped entries still use up their loop: `[-1, 3]` leaves the innermost loop without a fact
    // and gives the next one 3.
    ++index;
  }
  return facts;
}

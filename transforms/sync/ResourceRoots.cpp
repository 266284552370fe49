//===- ResourceRoots.cpp - Buffer resource roots and selections -----------===//

#include "transforms/sync/ResourceRoots.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

// Classifies values as Buffer resource roots, unpacks ring selections and finds the
// `velkir.make_buf` that represents a declaration. The queries only read the IR, and null inputs
// give a null, false or empty answer. Both the root test and the search read declarations through
// the same attribute lookup.
Attribute mlir::velkir::getBufferDeclarationAttr(Operation *op) {
  if (!op)
    return {};
  return op->getAttr(attr::kBufferDeclaration);
}

bool mlir::velkir::isBufferResourceRoot(bool declarationMode, Value value) {
  if (!value)
    return false;
  if (Operation *def = value.getDefiningOp()) {
    // Outside declaration mode, or without a declaration, a `velkir.make_buf` result is still
    // judged by the address trace below.
    if (declarationMode && isa<MakeBufOp>(def) &&
        getBufferDeclarationAttr(def))
      return true;
    if (isa<BufferResourceOp, SyncMutexResourceOp>(def))
      return true;
  }
  // Block arguments have no defining operation and come straight here.
  return traceTypedAddressRoot(value).first == AddressStepKind::Root;
}

std::optional<ResourceSelection> mlir::velkir::matchSelection(Value value) {
  if (!value)
    return std::nullopt;
  Operation *def = value.getDefiningOp();
  // The null-tolerant cast lets block arguments fall through to the empty result.
  if (auto select = dyn_cast_or_null<TensorSelectOp>(def))
    return ResourceSelection(select.getSelector(), select.getCandidates());
  if (auto select = dyn_cast_or_null<IntSelectOp>(def))
    return ResourceSelection(select.getSelector(), select.getCandidates());
  return std::nullopt;
}

Value mlir::velkir::findFirstMakeBufWithDeclaration(Operation *op,
                                                    Attribute declaration) {
  if (!op || !declaration)
    return {};
  Value found;
  op->walk([&](MakeBufOp makeBuf) {
    // Attributes are uniqued in their context, so this comparison is a pointer test.
    if (getBufferDeclarationAttr(makeBuf) != declaration)
      return WalkResult::advance();
    found = makeBuf.getResult();
    // Stopping at the first match makes the walk order decide among several `velkir.make_buf` with
    // one declaration.
    return WalkResult::interrupt();
  });
  return found;
}

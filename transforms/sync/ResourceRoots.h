//===- ResourceRoots.h - Buffer resource roots and selections ---*- C++ -*-===//
//
// The smallest questions about the names of Buffer resources: is a value a
// resource root (a declared Buffer, a resource handle or an allocation
// root), which candidates does a ring selection choose among, and which
// `velkir.make_buf` is the canonical one of a Buffer declaration. The
// resource proofs, the Buffer declaration queries and the identifier
// allocation passes share them.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_RESOURCEROOTS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_RESOURCEROOTS_H

#include "mlir/IR/Attributes.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "mlir/IR/ValueRange.h"

#include <optional>
#include <utility>

namespace mlir {
namespace velkir {

/// The `velkir.buffer.declaration` of `op` (inherent first, then
/// discardable), of any kind; null when absent.
Attribute getBufferDeclarationAttr(Operation *op);

/// Whether `value` names a Buffer resource by itself: a `velkir.make_buf`
/// result carrying `velkir.buffer.declaration` (only in declaration mode),
/// a `velkir.buffer_resource` or `velkir.sync_mutex_resource` result, or a
/// value whose address provenance step is `Root`.
bool isBufferResourceRoot(bool declarationMode, Value value);

/// A ring selection: the selector and the candidates in operand order.
using ResourceSelection = std::pair<Value, OperandRange>;

/// The selector and candidates of a `velkir.tensor_select` or
/// `velkir.int_select` result; none for any other value.
std::optional<ResourceSelection> matchSelection(Value value);

/// The result of the first `velkir.make_buf` under `op` (post-order, `op`
/// included) whose `velkir.buffer.declaration` is `declaration`; null when
/// none is.
Value findFirstMakeBufWithDeclaration(Operation *op, Attribute declaration);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_RESOURCEROOTS_H

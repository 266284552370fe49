//===- ResourceRoots.h - Buffer resource roots and selections ---*- C++ -*-===//
//
// The smallest questions about the names of Buffer resources: is a value a
// resource root (a declared Buffer, a resource handle or an allocation
// root), which candidates does a ring selection choose among, and which
// `velkir.make_buf` is the canonical one of a Buffer declaration. The
// resource proofs, the Buffer declaration queries and the identifier
// allocation passes share them.
//
// Two different roots are not always two different resources: integer
// identities passed in by the caller may be equal, and roots placed at
// fixed bytes of one memory space may overlap. `areSeparateResourceRoots`
// is the one place that decides it for a pair; `groupOverlappingRoots`
// makes the same decision for all the roots of a kernel at once, so that
// the roots sharing bytes share one synchronization identity.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_RESOURCEROOTS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_RESOURCEROOTS_H

#include "mlir/IR/Attributes.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "mlir/IR/ValueRange.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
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

/// `findFirstMakeBufWithDeclaration` for every declaration under one root at
/// once: the first `velkir.make_buf` of each declaration, found by a single
/// post-order walk when first asked for. The answers describe the root as
/// it was at that walk: the index is only valid while the IR under the root
/// does not change.
class FirstMakeBufIndex {
public:
  explicit FirstMakeBufIndex(Operation *root) : root(root) {}

  Operation *getRoot() const { return root; }

  /// `findFirstMakeBufWithDeclaration(getRoot(), declaration)`.
  Value lookup(Attribute declaration);

private:
  Operation *root;
  bool built = false;
  llvm::DenseMap<Attribute, Value> first;
};

/// The bytes a placed root occupies in its memory space: [begin, begin +
/// size).
struct PlacedByteRange {
  int64_t begin = 0;
  int64_t size = 0;
};

/// The absolute byte range of a root placed at a fixed address, measured
/// by its storage: a `velkir.make_memref` over a `velkir.make_pointer` of a
/// constant address (read through casts) spanning the larger of its type's
/// static footprint and the capacity of its storage (`storage_size_bytes`);
/// or a name of a view of such a root, at the root's address plus the
/// view's byte origin, spanning the view's footprint. A name is an explicit
/// binding (`velkir.make_buf` or `velkir.channel_slot` carrying
/// `velkir.buffer.explicit_binding`), a `velkir.buffer_resource` or a Buffer
/// declaration (`velkir.make_buf` carrying `velkir.buffer.declaration`),
/// followed through the view walk to its allocation root. None when any
/// part is not static.
std::optional<PlacedByteRange> getPlacedByteRange(Value root);

/// Whether the two resource roots `a` and `b` can never denote one
/// resource. False for one root, when either is an integer-typed function
/// argument (the caller may pass equal identities), and for two placed roots
/// (`velkir.make_memref` roots and names of their views, as for
/// `getPlacedByteRange`) of one memory space unless their byte ranges are
/// known and disjoint; names of views of one unplaced root compare their
/// origins in it, and a name whose view walk fails may overlap anything in
/// its memory space. True otherwise (an identity or a declaration of an
/// unplaced root names a resource of its own).
bool areSeparateResourceRoots(Value a, Value b);

/// Partitions `roots` into groups of roots that may share bytes. Two roots
/// are in one group when their placement keeps `areSeparateResourceRoots`
/// from calling them separate (placed roots of one memory space whose byte
/// ranges, measured by their storage, overlap or are not known; names of
/// views of one root whose origins overlap; a binding and its own root),
/// and groups chain: roots A and C are in one group when both overlap B.
/// Returns, for every position of `roots`, the position of the first root
/// of its group. The ranges of each memory space are sorted once, so the
/// cost is n log n.
llvm::SmallVector<unsigned> groupOverlappingRoots(llvm::ArrayRef<Value> roots);

/// For every root of `roots`, the roots of `roots` that may share bytes with
/// it (itself included): the members of its `groupOverlappingRoots` group
/// that `areSeparateResourceRoots` does not call separate from it. Each
/// root's placement is matched once; the pairs compared are those within a
/// group.
llvm::DenseMap<Value, llvm::SmallVector<Value, 2>>
mapRootsSharingBytes(llvm::ArrayRef<Value> roots);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_RESOURCEROOTS_H

//===- AddressProvenance.h - where velkir addresses point -------*- C++ -*-===//
//
// Pure queries over the IR that answer, for a tensor, pointer, channel or
// buffer value, which allocation it is carved out of (its allocation root),
// how far from the root's start it begins (its byte origin), how many bytes
// the root holds, and every root it may address through selections,
// structured control flow and channels. Verifiers, the layout and
// synchronization passes and the lowering share them; the rewrite of
// dtype-changing pointer pairs and the typed-window rule live here as well.
//
// The queries never change IR and never emit a diagnostic: a question
// without a static answer gives no result (null, an empty optional, false or
// the step kind `Opaque`) and the caller words the failure. They may be
// asked during verification, before dominance is checked and before the
// producers they meet are verified: every walk guards against definition
// cycles, reads operands only after counting them and bounds its work.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_ADDRESSPROVENANCE_H
#define TOLVERNDSL_DIALECT_VELKIR_ADDRESSPROVENANCE_H

#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace mlir {
namespace velkir {

class MakeMemRefOp;
class MemRefSliceOp;
class TileSliceOp;

//===----------------------------------------------------------------------===//
// One step of an address chain and the allocation root
//===----------------------------------------------------------------------===//

/// What one step from a value learns (the numeric values are fixed).
enum class AddressStepKind : uint32_t {
  /// The value is an allocation root; no next value.
  Root = 0,
  /// The value is derived from the next value without re-typing it.
  Forward = 1,
  /// The value re-types the storage of the next value.
  Boundary = 2,
  /// The value's provenance is not statically known; no next value.
  Opaque = 3,
};

/// A step: its kind and, for `Forward` and `Boundary`, the next value.
using AddressStep = std::pair<AddressStepKind, Value>;

/// One step of the address chain of `value` (null gives `Opaque`).
AddressStep traceTypedAddressRoot(Value value);

/// The allocation root at the end of the chain of `value`: an on-chip
/// allocation, a `func.func` entry argument, or a `velkir.make_memref` over
/// a root pointer. Null on an `Opaque` step or a cycle.
Value findAddressRoot(Value value);

/// The first value of the chain of `value` (itself included) that a
/// `velkir.make_buf` or `velkir.channel_slot` produces, else its root.
Value findBufferOrAddressRoot(Value value);

/// The byte capacity of the storage behind the root of `value`.
std::optional<int64_t> getAddressRootByteSize(Value value);

/// The static byte size of the value's own tensor type, when positive.
std::optional<int64_t> getStaticTensorByteSize(Value value);

/// Whether `pointer` is a root pointer: a `velkir.make_pointer` result or a
/// `func.func` entry argument, directly or through region arguments of
/// forwarding operations. `path` holds the pointers on the current
/// recursion path (a cycle answers false); it is left as it was given.
bool traceForwardedRegionArgument(Value pointer,
                                  llvm::SmallPtrSetImpl<Value> &path);

/// `velkir.make_memref(velkir.extract_pointer(t))` whose result element type
/// differs from `t`'s. Whenever the pointer comes from an
/// `velkir.extract_pointer`, `source` receives its operand (`t`).
bool isDtypeChangingPointerPair(MakeMemRefOp op, Value &source);

/// Appends the values that flow into `value` through `scf.for`,
/// `scf.while` or `scf.if` (as a region argument or a result) and returns
/// true when `value` is such a merge point. A merge whose structure is
/// incomplete (unverified IR) is a merge point with no known value: nothing
/// is appended.
bool collectScfIncomingValues(Value value, SmallVectorImpl<Value> &out);

/// A tensor value that merges several candidates: a selection or an `scf`
/// merge point.
bool isMergedTensorValue(Value value);

//===----------------------------------------------------------------------===//
// Byte offsets of single views
//===----------------------------------------------------------------------===//

/// The leaves of a coordinate (tile) value with every dynamic leaf replaced
/// by the constant operand of its `velkir.make_coord` (`velkir.make_tile`);
/// none when a dynamic leaf has no constant or operands are left over.
std::optional<SmallVector<int64_t, 6>> resolveCoordLeaves(Value coord);
std::optional<SmallVector<int64_t, 6>> resolveTileLeaves(Value tile);

/// Bytes of one element of `type` where whole bytes are needed: 1 for the
/// 8-bit storage floats, width / 8 for a builtin integer or float of a
/// whole number of bytes; none for the packed 4-bit types and anything else.
std::optional<int64_t> getStorageScalarByteWidth(Type type);

/// The byte offset of a tile slice's result from the start of its source.
std::optional<int64_t> computeTileSliceByteOffset(TileSliceOp op);
/// The byte offset of a memref slice's result from the start of its memref.
std::optional<int64_t> computeMemRefSliceByteOffset(MemRefSliceOp op);

/// The byte offset the operation defining `value` adds to its source:
/// `offset_bytes` as written for local slices, storage casts and
/// reinterpretations, the computed offset of tile and memref slices, 0 for
/// any other value whose step is not `Opaque`.
std::optional<int64_t> getDefiningViewByteOffset(Value value);

/// Whether the static offsets along the chain of `value` include a negative
/// one, or their sum with `offset` overflows. The walk ends (false) at the
/// root, at a step whose offset is unknown, and on a cycle.
bool hasInvalidStaticProvenanceOffset(Value value, int64_t offset);

//===----------------------------------------------------------------------===//
// Byte origins and root ranges
//===----------------------------------------------------------------------===//

/// The byte origin of `value` inside its single allocation root.
std::optional<int64_t> computeAddressByteOffset(Value value);

/// One allocation root a value may address.
struct AddressRootRange {
  /// The root (its step is `Root`).
  Value root;
  /// The byte origin of the asked value in the root; never negative.
  int64_t offset = 0;
  /// The root's storage capacity in bytes.
  int64_t size = 0;
};
using AddressRootRanges = SmallVector<AddressRootRange, 2>;

/// Every allocation root `value` may address, in the order a depth-first
/// walk reaches them (a root reached along several paths appears once per
/// path). None when some path ends at an unknown value or an unsized root,
/// an offset is unknown or negative, a loop comes back at another offset,
/// no root is reached, or the walk grows beyond a fixed amount of work.
std::optional<AddressRootRanges> collectAddressRootRanges(Value value);

//===----------------------------------------------------------------------===//
// Typed windows and dtype-changing pointer pairs
//===----------------------------------------------------------------------===//

/// The constant address of a `velkir.make_memref` over a
/// `velkir.make_pointer` of a non-negative integer constant.
std::optional<int64_t> getFixedAddressOfMemRef(Value value);

/// The rules of a typed window of type `resultType` reading the storage of
/// `source` as `dtype` from `offset` bytes on: on-chip, layouts the window
/// may use, and for every root the source may address an aligned window
/// that fits. With `op`, the first failing rule is reported on it; without,
/// it fails silently.
LogicalResult verifyDTypeReinterpretation(Operation *op, Value source,
                                          Type resultType, Type dtype,
                                          int64_t offset);

/// Appends, in post-order, every `velkir.make_memref` nested in `root`
/// (itself included) that forms a dtype-changing pointer pair.
void collectDtypeChangingPointerPairs(Operation *root,
                                      SmallVectorImpl<MakeMemRefOp> &pairs);

/// Replaces each dtype-changing pointer pair under `root` by a
/// `velkir.dtype_view` (global memory) or a `velkir.storage_cast` at offset
/// 0 (on-chip) of the extracted tensor, when the replacement satisfies its
/// own rules; other pairs stay. A `velkir.extract_pointer` left without
/// uses is erased.
void rewriteDtypeChangingPointerPairs(Operation *root);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_ADDRESSPROVENANCE_H

//===- TypedAddress.h - typed addresses of Tensors --------------*- C++ -*-===//
//
// The hardware dialects address memory through memrefs; the velkir program
// through Tensors built from pointers, views, slices, selections and storage
// casts. `materializeTypedAddress` gives a Tensor the memref that stands for
// its storage (memref<N x E, S>: the pointer's element type, a static
// element count, the memory space of its `MemLoc`), built once per kernel
// and cached in the `KernelLoweringState`. Allocations become `memref.alloc`
// placeholders carrying their planned placement; GM and carried buffers
// bind their pointers; typed views become `orvscalar.bitcast_memref` once
// `checkTypedWindow` has proved that the window fits its allocation.
//
// Every function that moves the builder's insertion point restores it.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_TYPEDADDRESS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_TYPEDADDRESS_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/PatternMatch.h"
#include "llvm/ADT/SetVector.h"

namespace mlir {
namespace velkir {

/// The typed address of a Tensor value, or null (also for a Tensor whose
/// provenance is unknown: an unknown producer or an untraced region
/// argument has no allocation to stand for; a null result is not cached).
Value materializeTypedAddress(Value value, Location loc, OpBuilder &builder,
                              KernelLoweringState &state);

/// Builds, from the last candidate to the first, `arith.constant i` (of the
/// selector's type), `arith.cmpi eq (selector, i)` and `arith.select` of
/// candidate i over the chain so far: selector k picks candidate k, every
/// value past the others the last one. Null when a candidate is null, the
/// candidates' types differ or the selector is not a signless integer or
/// index.
Value buildSelectionChain(Value selector, ArrayRef<Value> candidates,
                          Location loc, OpBuilder &builder);

/// The typed address of the result `result` of a `velkir.dtype_view`, a
/// `velkir.storage_cast` or a dtype-changing `velkir.make_memref` over
/// `source`; null after reporting an error (which sets `state.failed`).
Value checkTypedWindow(Value result, Value source, Location loc,
                       OpBuilder &builder, KernelLoweringState &state);

/// The buffer `buffer` (a typed address) re-typed into memory space `space`
/// as memref<1 x i8, space>, by rebuilding its definition chain; cached.
/// Null when the chain has no concrete byte offset.
Value retypeBufferToMemorySpace(Value buffer, int64_t space, Location loc,
                                OpBuilder &builder, KernelLoweringState &state);

/// The entry point of the raw cube copies: a freshly built address for an
/// operand over a selected allocation, else the cached one.
Value resolveRawCopyOperand(Value value, Location loc, RewriterBase &rewriter,
                            KernelLoweringState &state);

/// The last value reached by repeated forwarding and boundary steps.
Value findTypedAddressRoot(Value value);

/// The `velkir.make_pointer` a pointer value comes from, or null.
Operation *findSourceMakePointer(Value pointer);

/// Adds the allocation roots `value` may address (through selections) to
/// `roots`; false when some path cannot be followed to a root.
bool collectAllocationRoots(Value value, llvm::SmallSetVector<Value, 4> &roots);

/// The first value that is not a local slice, tile slice, permute view or
/// reshape view, following their sources.
Value stripTensorViews(Value value);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_TYPEDADDRESS_H

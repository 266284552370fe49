//===- ManualSpaceRoots.h - hand-managed on-chip memory spaces --*- C++ -*-===//
//
// A kernel may manage an on-chip memory space by hand: it declares a manual
// space root (a `velkir.onchip_alloc` marked `velkir.onchip_space_root` whose
// single byte slot covers the whole space at address 0), carves views out of
// it and binds each view explicitly with `velkir.make_buf` or
// `velkir.channel_slot` marked `velkir.buffer.explicit_binding`. Only bound
// views may be computed on.
//
// `checkManualSpaceRootUses` enforces these rules on one operation for one
// root, and records the manual storage end: the first byte after every
// explicit binding of the space.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_MANUALSPACEROOTS_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_MANUALSPACEROOTS_H

#include "dialect/velkir/VelkirOps.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mlir {
namespace velkir {

/// The state of the check of one manual space root.
struct ManualSpaceRootContext {
  /// Set on the first violation; the check then does nothing more.
  bool failed = false;
  /// The `MemLoc` value of the root's space.
  uint32_t memloc = 0;
  /// The root allocation; its first slot is the root value.
  OnChipAllocOp root;
  /// The space name used in diagnostics.
  llvm::StringRef spaceName;
  /// The bytes the bindings may use: the space capacity, less the dump
  /// reserve for UB in a function holding a SIMD dump.
  uint64_t usableCapacity = 0;
  /// The largest end (origin plus footprint) of an explicit binding.
  uint64_t manualStorageEnd = 0;

  Value getRootValue() { return root->getResult(0); }
};

/// Checks `op` against the rules of the root of `context`; on a violation
/// emits the error on `op` and sets the failure flag. Does nothing once the
/// flag is set.
void checkManualSpaceRootUses(ManualSpaceRootContext &context, Operation *op);

/// Checks that the physical layout of `shape` and `strides` (leaf lists of
/// equal length, every leaf positive, spanning `span` elements) visits no
/// element offset twice. The work is bounded by the element count and the
/// bit set by `span`.
bool checkBindingLayoutInjective(llvm::ArrayRef<int64_t> shape,
                                 llvm::ArrayRef<int64_t> strides,
                                 uint64_t span);

/// The span check of a binding's physical layout against a capacity of
/// `capacityElements` elements: on success the number of elements from the
/// first to the last element of the layout, both included; on failure the
/// diagnostic text (`spaceName` names the space).
struct BindingSpan {
  uint64_t span = 0;
  std::string error;
};
BindingSpan computeBindingSpan(llvm::ArrayRef<int64_t> shape,
                               llvm::ArrayRef<int64_t> strides,
                               uint64_t capacityElements,
                               llvm::StringRef spaceName);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_MANUALSPACEROOTS_H

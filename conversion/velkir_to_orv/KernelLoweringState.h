//===- KernelLoweringState.h - per-kernel state of the lowering -*- C++ -*-===//
//
// `convert-velkir-to-orv` lowers one kernel at a time. Everything the
// lowering patterns of one kernel share lives in `KernelLoweringState`: the
// materialized typed addresses, the re-typed buffers, the physical data
// format recorded per Tensor, the values asserted positive, the MX producer
// pairing, the failure flag and the roots that already reported an error.
// The physical-format bookkeeping built on the state is here as well.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_KERNELLOWERINGSTATE_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_KERNELLOWERINGSTATE_H

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// A map from a value to a value that also knows, for every mapped value,
/// the keys that map to it, so that replacing or forgetting a value costs
/// one lookup instead of a scan of the whole map.
class ValueCache {
public:
  /// The value cached under `key`; null when there is none.
  Value lookup(Value key) const { return forward.lookup(key); }
  bool contains(Value key) const { return forward.count(key); }
  size_t size() const { return forward.size(); }
  /// Every (key, value) entry, in no particular order.
  const llvm::DenseMap<Value, Value> &entries() const { return forward; }

  /// Caches `value` under `key` (replacing an earlier entry). A null value
  /// is not cached: the entry of `key` is removed instead.
  void set(Value key, Value value);
  /// Removes the entry keyed by `key`.
  void erase(Value key);
  /// Every entry that maps to `from` now maps to `to`; then the entry keyed
  /// by `from` moves to the key `to`, overwriting one already there.
  void replaceValue(Value from, Value to);
  /// Removes every entry keyed by `value` or mapping to it.
  void forget(Value value);

private:
  void dropReverse(Value key, Value value);

  llvm::DenseMap<Value, Value> forward;
  llvm::DenseMap<Value, SmallVector<Value, 1>> reverse;
};

/// The per-kernel record shared by every lowering pattern of one kernel and
/// by the rewrite listener. It owns only its tables; keys and values are IR
/// owned by the context.
struct KernelLoweringState {
  /// Tensor -> its materialized typed address (a memref value).
  ValueCache typedAddressCache;
  /// Buffer -> the same buffer re-typed into memory space 6.
  ValueCache retypeCacheSpace6;
  /// Buffer -> the same buffer re-typed into any other memory space.
  ValueCache retypeCacheOther;
  /// Tensor -> its recorded `PhysicalFormat` code.
  llvm::DenseMap<Value, uint32_t> physicalFormats;
  /// Values the front end asserted to be positive.
  llvm::DenseSet<Value> assumedPositive;
  /// Paired GM-to-L1 producers and MX cube loads -> their orientation flag.
  llvm::DenseMap<Operation *, uint64_t> cubeLoadProducers;
  /// Set by whoever reported a lowering error; never cleared.
  bool failed = false;
  /// Root operations that already reported (an error or a refusal); a
  /// pattern fails at once on them, building nothing.
  llvm::DenseSet<Operation *> reportedOps;
};

//===----------------------------------------------------------------------===//
// Physical formats
//===----------------------------------------------------------------------===//

/// The `PhysicalFormat` code a layout map kind implies: nz (2) for nd2nz, zn
/// (4) for dn2nz, nd (0) for every other kind, including values outside the
/// enumeration.
uint32_t getLayoutImpliedPhysicalFormat(uint32_t layoutMapKind);

/// Records `code` for `value` and for every value it aliases: through
/// forwarding and boundary provenance steps up to the allocation root and
/// through every candidate of a selection; a storage cast is a barrier.
void assignPhysicalFormat(KernelLoweringState &state, Value value,
                          uint32_t code);

/// The recursive worker of `assignPhysicalFormat`.
void propagatePhysicalFormat(KernelLoweringState &state, Value value,
                             uint32_t code,
                             llvm::SmallPtrSetImpl<Value> &visited);

/// The format of a value for lowering decisions: 0 for a non-Tensor, the
/// recorded code, the layout-implied one outside the L0 memories, else the
/// aliased format.
uint32_t getPhysicalFormat(KernelLoweringState &state, Value value);

/// The format found through aliases, else the layout-implied one, else 0.
uint32_t getAliasedPhysicalFormat(KernelLoweringState &state, Value value);

/// The recorded or derived format of `value`; `path` holds the values on the
/// current search path (a value met again yields nothing).
std::optional<uint32_t> findPhysicalFormat(KernelLoweringState &state,
                                           Value value,
                                           llvm::SmallPtrSetImpl<Value> &path);

/// The one format shared by all `values`, or nothing.
std::optional<uint32_t>
getCommonPhysicalFormat(KernelLoweringState &state, ArrayRef<Value> values,
                        llvm::SmallPtrSetImpl<Value> &path);

/// Exchanges nz (2) and zn (4); every other code is returned unchanged.
uint32_t transposePhysicalFormat(uint32_t code);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_KERNELLOWERINGSTATE_H

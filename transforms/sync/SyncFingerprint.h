//===- SyncFingerprint.h - staleness check of synchronization --*- C++ -*-===//
//
// Buffer synchronization is proved once, on the IR the automatic
// synchronization produced; later passes rely on that proof, and any later
// change to a synchronized function invalidates it. The fingerprint detects
// such changes: the SHA-256 digest of the function printed alone (local
// scope, default flags), followed by its launch bounds, as 64 upper-case
// hexadecimal digits. It is stored on the function as the string attribute
// `velkir.buffer.sync_snapshot` when the proof is made and recomputed and
// compared by every later pass that relies on the proof.
//
// The fingerprint the synchronization chain stamps and checks
// (`stampSyncSnapshot`, `isSyncSnapshotCurrent`) carries no launch bounds:
// every proof a function pass makes uses none (a function pass may not read
// its siblings to find them), so bounds would only make the fingerprint
// depend on whether a module pass happened to cache the module's table.
// Without them it is the same from every pass anchor, with threading on or
// off, and a function pass never needs the table. `computeSyncSnapshot`
// with a table gives the digest followed by that table's bounds, which the
// test pass reports.
//
// Printing follows the process-wide `--mlir-print-*` options once a tool
// registers them; the library registers none.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_SYNCFINGERPRINT_H
#define TOLVERNDSL_TRANSFORMS_SYNC_SYNCFINGERPRINT_H

#include "mlir/IR/Operation.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>

namespace mlir {
namespace velkir {

class LaunchBoundsTable;

/// The refusal of the passes that rely on verified synchronization when the
/// fingerprint is missing, stale, or cannot be computed.
inline constexpr llvm::StringLiteral kStaleSyncCoverageMessage =
    "Buffer synchronization coverage is missing or stale after an IR change; "
    "rerun analysis from pre-synchronization IR before target lowering";

/// The fingerprint of `function` with the launch bounds `launchBounds`
/// records for it: 64 characters of 0-9 and A-F. Ignores the function's own
/// `velkir.buffer.sync_snapshot` and leaves the function as it found it.
/// Never fails. Without bounds in the table it equals
/// `computeSyncSnapshot(function)`.
std::string computeSyncSnapshot(Operation *function,
                                const LaunchBoundsTable &launchBounds);

/// The fingerprint of the synchronization chain: that of `function` without
/// launch bounds.
std::string computeSyncSnapshot(Operation *function);

/// When `function` carries `velkir.buffer.auto_sync` (any value), sets
/// `velkir.buffer.sync_snapshot` to its chain fingerprint; otherwise does
/// nothing (an existing fingerprint is neither refreshed nor removed).
/// Fails with `kUnprintableSyncSnapshotMessage` on `function`, leaving it
/// unstamped, when it is not `isSyncSnapshotPrintable`.
LogicalResult stampSyncSnapshot(Operation *function);

/// Whether `function` carries a `velkir.buffer.sync_snapshot` string equal
/// to its fresh chain fingerprint. False, without printing, when the
/// function is not `isSyncSnapshotPrintable`.
bool isSyncSnapshotCurrent(Operation *function);

/// Success when `isSyncSnapshotCurrent(function)`; otherwise the error
/// `kStaleSyncCoverageMessage` on `function` and failure.
LogicalResult checkSyncSnapshotCurrent(Operation *function);

/// The entry gate of a pass that rewrites verified synchronization: success
/// when `function` carries a current fingerprint and its coverage still
/// verifies; otherwise failure, the diagnostics emitted.
LogicalResult checkFreshSyncCoverage(Operation *function);

/// The most type and attribute nodes the printed form of a function may
/// expand to for its fingerprint to be computed. Printing without aliases
/// repeats a nested type at every use, so a type nested a few tens of
/// levels deep, each level holding the previous one twice, would print
/// exponentially long text.
inline constexpr uint64_t kSyncSnapshotExpansionLimit = uint64_t(1) << 22;

/// Whether the printed form of `function` stays within
/// `kSyncSnapshotExpansionLimit` nodes; counted without printing, in time
/// linear in the distinct types and attributes.
bool isSyncSnapshotPrintable(Operation *function);

/// The error of a pass that cannot fingerprint a function.
inline constexpr llvm::StringLiteral kUnprintableSyncSnapshotMessage =
    "Buffer synchronization fingerprint cannot be computed: the function's "
    "printed form is too large";

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_SYNCFINGERPRINT_H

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
// The launch bounds come from the module's `LaunchBoundsTable`, which the
// caller passes: a fingerprint is always computed with the module's table,
// never with an empty one, so that it does not depend on the pass anchor or
// on threading. A function pass that finds no cached table refuses to
// fingerprint (`kStaleSyncCoverageMessage`).
//
// Printing follows the process-wide `--mlir-print-*` options once a tool
// registers them; the library registers none.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_SYNCFINGERPRINT_H
#define TOLVERNDSL_TRANSFORMS_SYNC_SYNCFINGERPRINT_H

#include "mlir/IR/Operation.h"
#include "llvm/ADT/StringRef.h"

#include <string>

namespace mlir {
namespace velkir {

class LaunchBoundsTable;

/// The refusal of the passes that rely on verified synchronization when the
/// fingerprint is missing, stale, or cannot be computed.
inline constexpr llvm::StringLiteral kStaleSyncCoverageMessage =
    "Buffer synchronization coverage is missing or stale after an IR change; "
    "rerun analysis from pre-synchronization IR before target lowering";

/// The fingerprint of `function`: 64 characters of 0-9 and A-F. Ignores the
/// function's own `velkir.buffer.sync_snapshot` and leaves the function as
/// it found it. Never fails.
std::string computeSyncSnapshot(Operation *function,
                                const LaunchBoundsTable &launchBounds);

/// When `function` carries `velkir.buffer.auto_sync` (any value), sets
/// `velkir.buffer.sync_snapshot` to its fingerprint; otherwise does nothing
/// (an existing fingerprint is neither refreshed nor removed).
void stampSyncSnapshot(Operation *function,
                       const LaunchBoundsTable &launchBounds);

/// Whether `function` carries a `velkir.buffer.sync_snapshot` string equal
/// to its fresh fingerprint. False without a table: no fingerprint is
/// computed without the module's launch bounds.
bool isSyncSnapshotCurrent(Operation *function,
                           const LaunchBoundsTable *launchBounds);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_SYNCFINGERPRINT_H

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
// Printing a large function is costly, so the passes of the chain keep the
// fingerprint they computed in the pass manager's analysis cache
// (`SyncSnapshotAnalysis`) and the next pass compares the stored one with
// it instead of printing again. The cache drops an analysis after every pass
// that does not preserve it, so a cached fingerprint always belongs to the
// function as it is: a pass preserves `SyncSnapshotAnalysis` only when it
// left the function unchanged or recorded a fresh fingerprint after its last
// change. The overloads that take an `AnalysisManager` are the passes'
// entry points; the others always print (C API, Python, tests).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_SYNCFINGERPRINT_H
#define TOLVERNDSL_TRANSFORMS_SYNC_SYNCFINGERPRINT_H

#include "mlir/IR/Operation.h"
#include "mlir/Pass/AnalysisManager.h"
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

/// The chain fingerprint a pass computed for one function, held by the pass
/// manager's analysis cache while no pass changes the function. Requested
/// empty; filled by the functions below and by the coverage gates of
/// verify/CoverageAnalysis.h.
struct SyncSnapshotAnalysis {
  explicit SyncSnapshotAnalysis(Operation *) {}

  /// The chain fingerprint of the function; empty when not computed.
  std::string snapshot;
  /// Whether `verifyBufferSyncCoverage` proved the function as it is.
  bool coverageProven = false;
};

/// The analysis `analyses` caches for its function when it holds a
/// fingerprint, else null.
SyncSnapshotAnalysis *getCachedSyncSnapshot(AnalysisManager analyses);

/// `isSyncSnapshotCurrent(function)`, comparing with the fingerprint cached
/// in `analyses` (the analysis manager of `function`) when there is one;
/// otherwise the fresh fingerprint is computed and cached. Only for a pass
/// that has not changed `function` yet.
bool isSyncSnapshotCurrent(Operation *function, AnalysisManager analyses);

/// `checkSyncSnapshotCurrent(function)` through the cache of `analyses`.
LogicalResult checkSyncSnapshotCurrent(Operation *function,
                                       AnalysisManager analyses);

/// `stampSyncSnapshot(function)`, recording the fingerprint in `analyses`
/// together with `coverageProven` (the caller proved the coverage of the
/// function as it is now; the proven fingerprint is then recorded with
/// `recordProvenSyncSnapshot` too). The caller preserves `SyncSnapshotAnalysis`
/// for the next pass to use it.
LogicalResult stampSyncSnapshot(Operation *function, AnalysisManager analyses,
                                bool coverageProven);

/// `stampSyncSnapshot(function, analyses, /*coverageProven=*/true)` for a
/// function marked `velkir.buffer.auto_sync` whose chain fingerprint,
/// computed from it as it is, is `snapshot`.
void stampProvenSyncSnapshot(Operation *function, AnalysisManager analyses,
                             std::string snapshot);

/// For a pass that did not change `function`: stamps it like
/// `stampSyncSnapshot(function)`, the fingerprint taken from the cache of
/// `analyses` when there is one, and sets `stamped` to whether the stored
/// fingerprint changed (when it did not, the function is as it was).
LogicalResult refreshSyncSnapshot(Operation *function, AnalysisManager analyses,
                                  bool coverageProven, bool &stamped);

/// Proofs behind the fingerprint outlive the analysis cache: a pass adaptor
/// drops the analyses of the functions it ran on when it finishes, so a
/// module pass after a function pipeline (or the function pipeline after a
/// module pass) would prove again a function no pass changed. The proven
/// fingerprints are therefore also kept per function in a process-wide
/// table, safe with threading on: the chain fingerprint each function last
/// had when its coverage was proven. A pass looks a fingerprint up only
/// after computing it from the function as it is (never from the stored
/// attribute), so an entry answers for exactly the IR it was proven on. A
/// function is identified by its operation and context; the table forgets
/// everything once it holds `kProvenSyncSnapshotCapacity` functions, which
/// only costs a later pass a proof.
inline constexpr unsigned kProvenSyncSnapshotCapacity = 4096;

/// Records that the coverage of `function`, whose chain fingerprint is
/// `snapshot` (computed from the function as it is), is proven.
void recordProvenSyncSnapshot(Operation *function, llvm::StringRef snapshot);

/// Whether `recordProvenSyncSnapshot(function, snapshot)` is the last record
/// of `function`; `snapshot` must be computed from the function as it is.
bool isProvenSyncSnapshot(Operation *function, llvm::StringRef snapshot);

/// The most type and attribute nodes that the uses of large types and
/// attributes may print to for the fingerprint of a function to be computed.
/// Printing without aliases repeats a nested type at every use, so a type
/// nested a few tens of levels deep, each level holding the previous one
/// twice, would print exponentially long text.
inline constexpr uint64_t kSyncSnapshotExpansionLimit = uint64_t(1) << 22;

/// A type or attribute (an operation's attribute dictionary counts as one)
/// is large when its printed form expands to more nodes than this. Only the
/// uses of large ones count against `kSyncSnapshotExpansionLimit`: every
/// type of an ordinary kernel is small, so the length of a function, the
/// number of its operations and uses, is not limited.
inline constexpr uint64_t kSyncSnapshotLargeElementNodes = 1024;

/// Whether the uses of large types and attributes in the printed form of
/// `function` stay within `kSyncSnapshotExpansionLimit` nodes and every
/// nested data structure is written out (none is elided,
/// DataStructPrinting.h); counted without printing, in time linear in the
/// operations and the distinct types and attributes.
bool isSyncSnapshotPrintable(Operation *function);

/// The error of a pass that cannot fingerprint a function.
inline constexpr llvm::StringLiteral kUnprintableSyncSnapshotMessage =
    "Buffer synchronization fingerprint cannot be computed: the function's "
    "printed form is too large";

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_SYNCFINGERPRINT_H

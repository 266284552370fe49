//===- SyncFingerprint.cpp - staleness check of synchronization ----------===//
//
// The fingerprint text is the function printed alone (default flags with
// local scope: its attribute dictionary, its body, SSA names numbered from
// the function, no locations, no aliases; the generic form when it does not
// verify) followed by "launch:<min>:<max>" when it is given launch bounds
// (the chain's fingerprint never is). The
// function's own fingerprint attribute is removed while printing and put
// back afterwards, so neither its presence nor its value changes the digest.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/proofs/SyncFingerprint.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/DataStructPrinting.h"
#include "transforms/sync/proofs/LaunchBounds.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/OperationSupport.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/Mutex.h"
#include "llvm/Support/SHA256.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// A stream that hashes what is written to it instead of keeping it, so a
/// large function is fingerprinted without holding its printed text.
class SHA256Stream : public llvm::raw_ostream {
public:
  // Collects the printer's many small writes into 16384-byte blocks before they reach the hasher.
  SHA256Stream() { SetBufferSize(kBufferSize); }
  // The flush has to happen in this destructor: once the base destructor runs, write_impl of this
  // class can no longer be called, and raw_ostream asserts that its buffer is empty.
  ~SHA256Stream() override { flush(); }

  // Bytes still in the buffer must reach the hasher first, or the end of the text would be missing
  // from the digest. final() pads the hash state, so call this once, after the last write.
  std::array<uint8_t, 32> digest() {
    flush();
    return hasher.final();
  }

private:
  static constexpr size_t kBufferSize = 1 << 14;

  void write_impl(const char *data, size_t size) override {
    hasher.update(llvm::ArrayRef<uint8_t>(
        reinterpret_cast<const uint8_t *>(data), size));
    written += size;
  }
  // raw_ostream adds the bytes still buffered to this position itself, so `written` counts only
  // those handed to write_impl.
  uint64_t current_pos() const override { return written; }

  llvm::SHA256 hasher;
  uint64_t written = 0;
};

std::string digestFunction(Operation *function,
                           std::optional<LaunchBounds> bounds) {
  // If the old digest stayed in the text, stamping would alter the very text just hashed and the
  // next comparison would fail. Removing it edits the IR for a moment, so nothing else may read or
  // change `function` during the call.
  Attribute removed = function->removeAttr(attr::kBufferSyncSnapshot);

  std::array<uint8_t, 32> digest;
  {
    SHA256Stream os;
    OpPrintingFlags flags;
    // Without local scope the printer would start from the enclosing top-level operation, and a
    // change to a sibling function could alter the numbering or aliases in this text.
    flags.useLocalScope();
    function->print(os, flags);
    // Bounds of 1 and 8 append `launch:1:8`. Without bounds nothing is appended, which makes the
    // digest equal to the chain's.
    if (bounds)
      os << "launch:" << bounds->minimum << ":" << bounds->maximum;
    digest = os.digest();
  }

  // Attribute dictionaries are kept sorted by name, so setting the attribute again restores the
  // same dictionary.
  if (removed)
    function->setAttr(attr::kBufferSyncSnapshot, removed);
  // The 32 bytes become 64 digits. Stored and fresh fingerprints are compared as text, so the
  // letter case has to stay the same everywhere.
  return llvm::toHex(digest, /*LowerCase=*/false);
}
} // namespace

std::string
mlir::velkir::computeSyncSnapshot(Operation *function,
                                  const LaunchBoundsTable &launchBounds) {
  return digestFunction(function,
                        getKernelLaunchBounds(function, &launchBounds));
}

std::string mlir::velkir::computeSyncSnapshot(Operation *function) {
  return digestFunction(function, std::nullopt);
}

LogicalResult mlir::velkir::stampSyncSnapshot(Operation *function) {
  if (!function->getAttr(attr::kBufferAutoSync))
    return success();
  // This has to precede the printing: it counts nodes without producing text, while printing an
  // oversized function would already cost the time the limit is there to avoid.
  if (!isSyncSnapshotPrintable(function))
    return function->emitError(kUnprintableSyncSnapshotMessage);
  std::string snapshot = computeSyncSnapshot(function);
  function->setAttr(attr::kBufferSyncSnapshot,
                    StringAttr::get(function->getContext(), snapshot));
  return success();
}

bool mlir::velkir::isSyncSnapshotCurrent(Operation *function) {
  if (!function)
    return false;
  // An attribute of another kind under this name counts as missing.
  auto stored = dyn_cast_or_null<StringAttr>(
      function->getAttr(attr::kBufferSyncSnapshot));
  if (!stored || !isSyncSnapshotPrintable(function))
    return false;
  return stored.getValue() == computeSyncSnapshot(function);
}

LogicalResult mlir::velkir::checkSyncSnapshotCurrent(Operation *function) {
  if (isSyncSnapshotCurrent(function))
    return success();
  // A null function still fails, but there is no operation to attach the message to.
  if (function)
    function->emitError(kStaleSyncCoverageMessage);
  return failure();
}

namespace {

/// The proven fingerprint of a function, with the context it belongs to (an
/// operation freed with its context may be allocated again in another).
struct ProvenSnapshot {
  MLIRContext *context = nullptr;
  std::string snapshot;
};

/// The process-wide table of `recordProvenSyncSnapshot`.
struct ProvenSnapshotTable {
  llvm::sys::SmartMutex<true> mutex;
  llvm::DenseMap<Operation *, ProvenSnapshot> entries;
};

ProvenSnapshotTable &getProvenSnapshotTable() {
  static ProvenSnapshotTable table;
  return table;
}

} // namespace

void mlir::velkir::recordProvenSyncSnapshot(Operation *function,
                                            llvm::StringRef snapshot) {
  if (!function || snapshot.empty())
    return;
  ProvenSnapshotTable &table = getProvenSnapshotTable();
  llvm::sys::SmartScopedLock<true> lock(table.mutex);
  if (table.entries.size() >= kProvenSyncSnapshotCapacity &&
      !table.entries.count(function))
    table.entries.clear();
  ProvenSnapshot &entry = table.entries[function];
  entry.context = function->getContext();
  entry.snapshot = snapshot.str();
}

bool mlir::velkir::isProvenSyncSnapshot(Operation *function,
                                        llvm::StringRef snapshot) {
  if (!function || snapshot.empty())
    return false;
  ProvenSnapshotTable &table = getProvenSnapshotTable();
  llvm::sys::SmartScopedLock<true> lock(table.mutex);
  auto found = table.entries.find(function);
  return found != table.entries.end() &&
         found->second.context == function->getContext() &&
         found->second.snapshot == snapshot;
}

namespace {

/// Caches `snapshot` as the fingerprint of the function of `analyses`.
SyncSnapshotAnalysis &recordSnapshot(AnalysisManager analyses,
                                     std::string snapshot,
                                     bool coverageProven) {
  // getAnalysis creates an empty record when none is cached, and the assignments below replace
  // whatever was there. That includes the proof flag, so passing false clears an earlier true. The
  // returned reference points into the cache and lasts only as long as the cached entry.
  auto &record = analyses.getAnalysis<SyncSnapshotAnalysis>();
  record.snapshot = std::move(snapshot);
  record.coverageProven = coverageProven;
  return record;
}

/// The stored fingerprint of `function`, or null.
StringAttr getStoredSnapshot(Operation *function) {
  return dyn_cast_or_null<StringAttr>(
      function->getAttr(attr::kBufferSyncSnapshot));
}

} // namespace

SyncSnapshotAnalysis *
mlir::velkir::getCachedSyncSnapshot(AnalysisManager analyses) {
  // This lookup does not create a record. One whose snapshot is still empty was requested but not
  // filled, so it is treated like a missing one.
  auto cached = analyses.getCachedAnalysis<SyncSnapshotAnalysis>();
  if (!cached || cached->get().snapshot.empty())
    return nullptr;
  return &cached->get();
}

bool mlir::velkir::isSyncSnapshotCurrent(Operation *function,
                                         AnalysisManager analyses) {
  if (!function)
    return false;
  StringAttr stored = getStoredSnapshot(function);
  // A cached fingerprint answers without counting or printing. That is correct only while the
  // function is as it was when the fingerprint was recorded, hence the rule that the pass has not
  // changed it yet.
  if (SyncSnapshotAnalysis *cached = getCachedSyncSnapshot(analyses))
    return stored && stored.getValue() == cached->snapshot;
  if (!stored || !isSyncSnapshotPrintable(function))
    return false;
  // The fresh fingerprint is cached even if it turns out not to match. Equality with the stored
  // text is not a coverage proof, so the flag is false; no earlier proof is lost, because this
  // point is reached only without a cached fingerprint.
  const SyncSnapshotAnalysis &record = recordSnapshot(
      analyses, computeSyncSnapshot(function), /*coverageProven=*/false);
  return stored.getValue() == record.snapshot;
}

LogicalResult mlir::velkir::checkSyncSnapshotCurrent(Operation *function,
                                                     AnalysisManager analyses) {
  if (isSyncSnapshotCurrent(function, analyses))
    return success();
  if (function)
    function->emitError(kStaleSyncCoverageMessage);
  return failure();
}

LogicalResult mlir::velkir::stampSyncSnapshot(Operation *function,
                                              AnalysisManager analyses,
                                              bool coverageProven) {
  if (!function->getAttr(attr::kBufferAutoSync))
    return success();
  if (!isSyncSnapshotPrintable(function))
    return function->emitError(kUnprintableSyncSnapshotMessage);
  const SyncSnapshotAnalysis &record =
      recordSnapshot(analyses, computeSyncSnapshot(function), coverageProven);
  if (coverageProven)
    recordProvenSyncSnapshot(function, record.snapshot);
  function->setAttr(attr::kBufferSyncSnapshot,
                    StringAttr::get(function->getContext(), record.snapshot));
  return success();
}

void mlir::velkir::stampProvenSyncSnapshot(Operation *function,
                                           AnalysisManager analyses,
                                           std::string snapshot) {
  const SyncSnapshotAnalysis &record =
      recordSnapshot(analyses, std::move(snapshot), /*coverageProven=*/true);
  recordProvenSyncSnapshot(function, record.snapshot);
  function->setAttr(attr::kBufferSyncSnapshot,
                    StringAttr::get(function->getContext(), record.snapshot));
}

LogicalResult mlir::velkir::refreshSyncSnapshot(Operation *function,
                                                AnalysisManager analyses,
                                                bool coverageProven,
                                                bool &stamped) {
  stamped = false;
  if (!function->getAttr(attr::kBufferAutoSync))
    return success();
  SyncSnapshotAnalysis *record = getCachedSyncSnapshot(analyses);
  if (!record) {
    if (!isSyncSnapshotPrintable(function))
      return function->emitError(kUnprintableSyncSnapshotMessage);
    record = &recordSnapshot(analyses, computeSyncSnapshot(function),
                             coverageProven);
  }
  record->coverageProven |= coverageProven;
  if (coverageProven)
    recordProvenSyncSnapshot(function, record->snapshot);
  StringAttr stored = getStoredSnapshot(function);
  if (stored && stored.getValue() == record->snapshot)
    return success();
  function->setAttr(attr::kBufferSyncSnapshot,
                    StringAttr::get(function->getContext(), record->snapshot));
  stamped = true;
  return success();
}

namespace {

/// Counts the nodes the printed form of types and attributes expands to
/// (every use of a nested element printed in full), saturating at the
/// limit; remembered per distinct element.
class ExpansionCounter {
public:
  // MLIR uniques types and attributes, so the opaque pointer identifies the element and one memo
  // serves both kinds. Each distinct element is walked once, but its full count is added at every
  // use. If a leaf counts 1 and each level holds the previous one twice, the counts run 1, 3, 7,
  // and so on: level 21 gives 4194303, just within the limit of 4194304, and level 22 exceeds it.
  uint64_t count(const void *key, llvm::function_ref<void(
                                      llvm::function_ref<void(Attribute)>,
                                      llvm::function_ref<void(Type)>)>
                                      walkChildren) {
    if (auto it = memo.find(key); it != memo.end())
      return it->second;
    uint64_t total = 1;
    walkChildren([&](Attribute a) { total = add(total, of(a)); },
                 [&](Type t) { total = add(total, of(t)); });
    // The entry is looked up again instead of being held across the walk, because the nested calls
    // insert into the same map and may move its storage.
    memo[key] = total;
    return total;
  }
  uint64_t of(Attribute attr) {
    // An operation without properties can hand in a null attribute, which adds nothing to the
    // text.
    if (!attr)
      return 0;
    return count(attr.getAsOpaquePointer(), [&](auto onAttr, auto onType) {
      attr.walkImmediateSubElements(onAttr, onType);
    });
  }
  uint64_t of(Type type) {
    if (!type)
      return 0;
    // Such a structure prints a field elided: the text would not hold the
    // whole function, so it counts as too large.
    if (auto dataStruct = dyn_cast<DataStructType>(type);
        dataStruct && dataStructs.elidesField(dataStruct))
      return kSyncSnapshotExpansionLimit + 1;
    return count(type.getAsOpaquePointer(), [&](auto onAttr, auto onType) {
      type.walkImmediateSubElements(onAttr, onType);
    });
  }
  // Both inputs are at most the limit plus one, so the sum cannot overflow. Once over the limit, a
  // total stays over it however much is added.
  static uint64_t add(uint64_t a, uint64_t b) {
    return std::min(a + b, kSyncSnapshotExpansionLimit + 1);
  }

private:
  llvm::DenseMap<const void *, uint64_t> memo;
  DataStructTextSize dataStructs;
};

} // namespace

bool mlir::velkir::isSyncSnapshotPrintable(Operation *function) {
  if (!function)
    return false;
  ExpansionCounter counter;
  uint64_t total = 0;
  // A use of a small element prints in bounded text, so only the large ones
  // add up.
  auto countUse = [&](uint64_t nodes) {
    if (nodes > kSyncSnapshotLargeElementNodes)
      total = ExpansionCounter::add(total, nodes);
  };
  WalkResult walked = function->walk([&](Operation *op) {
    countUse(counter.of(op->getAttrDictionary()));
    countUse(counter.of(op->getPropertiesAsAttribute()));
    for (Type type : op->getOperandTypes())
      countUse(counter.of(type));
    for (Type type : op->getResultTypes())
      countUse(counter.of(type));
    for (Region &region : op->getRegions())
      for (Block &block : region)
        for (BlockArgument argument : block.getArguments())
          countUse(counter.of(argument.getType()));
    return total > kSyncSnapshotExpansionLimit ? WalkResult::interrupt()
                                               : WalkResult::advance();
  });
  return !walked.wasInterrupted();
}

//===- ReadSharing.cpp - shared readonly UB accesses ----------------------===//

#include "transforms/sync/insert/ReadSharing.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/CopyViewDiagnostics.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/BufferAccessModel.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/ResourceRoots.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Builders.h"
#include "mlir/Interfaces/ControlFlowInterfaces.h"
#include "mlir/Interfaces/LoopLikeInterface.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Relaxes the generated locks of VFs that only read a UB Buffer which a UB-to-GM copy is also
// reading. lowerPendingReads first gathers the UB identities and rules out those whose storage or
// accesses are unclear, then tries each copy outside a VF. For a copy, analyze looks back for the
// VF that wrote the Buffer, forward for the readers, and walks on to the next writer. The readers'
// lock pairs are then either erased or kept, marked as pending reads and closed by a
// BufferReadCompletionOp. The exclusions must come first, because tryCandidate relies on
// ineligibleResources; effect summaries and the visit budget are shared by all candidates.
constexpr uint32_t kReadBit = 1;
constexpr uint32_t kWriteBit = 2;
/// The longest address chain followed from a VF body write to its argument.
constexpr unsigned kMaxProvenanceSteps = 32;

bool isMemLocTensor(Value value, MemLoc memloc) {
  auto tensor = llvm::dyn_cast<velkir::TensorType>(value.getType());
  return tensor && getMemLoc(tensor) == memloc;
}

bool isUbTensor(Value value) { return isMemLocTensor(value, MemLoc::ub); }

bool hasGeneratedMark(Operation *op) {
  return op->hasAttr(attr::kBufferGeneratedSync);
}

/// The argument effect masks of a VF when the array covers every operand.
std::optional<llvm::SmallVector<uint32_t, 8>> getCompleteArgEffects(Operation *vf) {
  auto array = llvm::dyn_cast_or_null<ArrayAttr>(vf->getAttr(attr::kVfArgEffects));
  // Masks are matched to operands by index, so an array of another length is useless as a whole.
  if (!array || array.size() != vf->getNumOperands())
    return std::nullopt;
  llvm::SmallVector<uint32_t, 8> masks;
  for (Attribute element : array) {
    auto mask = llvm::dyn_cast<IntegerAttr>(element);
    // A non-integer element claims no effect; a body write that reaches that argument then makes
    // the VF incomplete.
    masks.push_back(mask ? uint32_t(mask.getInt()) : 0);
  }
  return masks;
}

/// Whether the UB value `value` written inside `vf` reaches an entry
/// argument of its body that the argument effects mark written.
bool reachesWrittenArgument(Operation *vf, Value value,
                            llvm::ArrayRef<uint32_t> masks) {
  Block *entry = &vf->getRegion(0).front();
  // The bound is inclusive: the value itself and up to 32 values behind it are looked at, 33 in
  // all, which also ends a cyclic chain.
  for (unsigned step = 0; step <= kMaxProvenanceSteps && value; ++step) {
    if (auto argument = llvm::dyn_cast<BlockArgument>(value))
      if (argument.getOwner() == entry) {
        unsigned index = argument.getArgNumber();
        // Mask 3 (read and write) passes because 3 & 2 is nonzero, mask 1 does not, and an
        // argument beyond the masks counts as unwritten.
        return index < masks.size() && (masks[index] & kWriteBit);
      }
    AddressStep next = traceTypedAddressRoot(value);
    if (next.first == AddressStepKind::Root ||
        next.first == AddressStepKind::Opaque)
      return false;
    value = next.second;
  }
  return false;
}

/// Whether every write in the body of `vf` is a known write of a marked
/// argument.
bool hasCompleteVfBody(Operation *vf, llvm::ArrayRef<uint32_t> masks) {
  // With no body to contradict them, the argument effects stand alone.
  if (vf->getNumRegions() == 0 || vf->getRegion(0).empty())
    return true;
  WalkResult walk = vf->walk([&](Operation *nested) {
    if (nested == vf ||
        isa<VfOp, VfYieldOp, orvvec::MemBarOp, orvvec::UpdateMaskOp,
            RawRegMemBarOp>(nested))
      return WalkResult::advance();
    auto effecting = llvm::dyn_cast<MemoryEffectOpInterface>(nested);
    // An operation without the interface passes if it is effect-free or if its effects are those
    // of its nested operations, which this same walk visits. Anything else might write unseen, so
    // the body is incomplete.
    if (!effecting) {
      if (isMemoryEffectFree(nested) ||
          nested->hasTrait<OpTrait::HasRecursiveMemoryEffects>())
        return WalkResult::advance();
      return WalkResult::interrupt();
    }
    llvm::SmallVector<MemoryEffects::EffectInstance> effects;
    effecting.getEffects(effects);
    for (const MemoryEffects::EffectInstance &effect : effects) {
      if (!isa<MemoryEffects::Write>(effect.getEffect()))
        continue;
      Value target = effect.getValue();
      // A write with no target, or one that is no Tensor, cannot be tied to an argument. Writes to
      // Tensors outside UB pass.
      if (!target || !llvm::isa<velkir::TensorType>(target.getType()))
        return WalkResult::interrupt();
      if (isUbTensor(target) && !reachesWrittenArgument(vf, target, masks))
        return WalkResult::interrupt();
    }
    return WalkResult::advance();
  });
  return !walk.wasInterrupted();
}

} // namespace

UbEffectSummary mlir::velkir::summarizeUbEffects(Operation *op) {
  UbEffectSummary summary;
  if (isa<VfOp>(op)) {
    std::optional<llvm::SmallVector<uint32_t, 8>> masks =
        getCompleteArgEffects(op);
    summary.complete = masks && hasCompleteVfBody(op, *masks);
  }
  for (Value operand : op->getOperands()) {
    if (!isUbTensor(operand))
      continue;
    TensorOperandEffects effects = getTensorOperandEffects(op, operand);
    // Once the summary is incomplete, an operand without known effects is still entered with bits
    // 0, so callers can see that the Buffer is touched.
    if (!effects.reads && !effects.writes && summary.complete)
      continue;
    llvm::SmallVector<Value, 4> declarations;
    // Effects can be charged to a Buffer only when the operand denotes exactly one; otherwise the
    // operation as a whole becomes incomplete.
    if (!collectBufferDeclarations(operand, declarations) ||
        declarations.size() != 1) {
      summary.complete = false;
      continue;
    }
    // The bits are joined because one Buffer may arrive through several operands: read by one (1)
    // and written by another (2) gives 3.
    summary.bits[declarations.front()] |=
        (effects.writes ? kWriteBit : 0) | (effects.reads ? kReadBit : 0);
  }
  return summary;
}

// Decides what may stand on the path between producer, copy and readers. Tests run from specific
// to general, and whatever is not recognized is refused.
bool mlir::velkir::isPendingReadCompatible(Operation *op) {
  if (isa<ResourceBoundaryOp>(op))
    return false;
  if (isa<VfOp>(op))
    return summarizeUbEffects(op).complete;
  if (op->getNumRegions() != 0)
    return false;
  // Only locks carrying the generated mark pass; other locks may order things this rewrite knows
  // nothing about.
  if (isa<orvvec::GetBufOp, orvvec::ReleaseBufOp>(op))
    return hasGeneratedMark(op);
  if (isa<BufferReadCompletionOp>(op) || isMemoryEffectFree(op))
    return true;
  std::optional<CoreEndpoint> endpoint = getOpCoreAndPipe(op);
  // Of the remaining operations without a PIPE, only a memref load from GM is accepted.
  if (!endpoint)
    return isa<MemRefLoadOp>(op) && op->getNumOperands() != 0 &&
           isMemLocTensor(op->getOperand(0), MemLoc::gm);
  if (endpoint->getCore() == kVectorCore &&
      (endpoint->getPipe() == kPipeMte2 || endpoint->getPipe() == kPipeMte3))
    return summarizeUbEffects(op).complete;
  return false;
}

/// Whether `op` is a generated mode-0 `orvvec` lock of kind `LockOp`.
template <typename LockOp>
static LockOp asGeneratedLock(Operation *op) {
  auto lock = llvm::dyn_cast_or_null<LockOp>(op);
  if (!lock || !hasGeneratedMark(op) || lock.getMode() != 0)
    return nullptr;
  return lock;
}

std::pair<Operation *, Operation *>
mlir::velkir::findGeneratedLockPair(Operation *op, Value identity,
                                    uint32_t pipe) {
  Operation *acquire = nullptr, *release = nullptr;
  // The scan covers the unbroken run of generated locks next to op and does not stop at a match,
  // so the outermost matching acquire is kept. Either result may be null, and callers test both.
  for (Operation *prev = op->getPrevNode(); prev; prev = prev->getPrevNode()) {
    auto lock = asGeneratedLock<orvvec::GetBufOp>(prev);
    if (!lock)
      break;
    if (lock.getBufId() == identity && uint32_t(lock.getPipe()) == pipe)
      acquire = prev;
  }
  for (Operation *next = op->getNextNode(); next; next = next->getNextNode()) {
    auto lock = asGeneratedLock<orvvec::ReleaseBufOp>(next);
    if (!lock)
      break;
    if (lock.getBufId() == identity && uint32_t(lock.getPipe()) == pipe)
      release = next;
  }
  return {acquire, release};
}

namespace {

/// The state of one `lowerPendingReads` call.
struct ReadSharing {
  explicit ReadSharing(Operation *function) : function(function) {
    function->walk([&](Operation *) { ++operationCount; });
    // The budget grows with the function and is spent by all candidates together: 100 operations
    // allow 800 visits. This bounds the cost when many copies each start a walk.
    visitBudget = 8 * operationCount;
  }

  Operation *function;
  uint64_t operationCount = 0;
  /// The reachability walks' visits left for this call.
  uint64_t visitBudget = 0;
  // Insertion order matters: excludeOverlaps pairs these values with their storages by index.
  llvm::SetVector<Value> ubIdentities;
  llvm::DenseSet<Value> ineligibleResources;
  // A resource enters after its first successful rewrite, so later copies of it are left alone.
  llvm::DenseSet<Value> sharedResources;
  llvm::DenseMap<Operation *, UbEffectSummary> summaries;

  const UbEffectSummary &summary(Operation *op) {
    auto found = summaries.find(op);
    if (found != summaries.end())
      return found->second;
    // The returned reference holds only until the next summary is inserted, since the map may move
    // its entries.
    return summaries.try_emplace(op, summarizeUbEffects(op)).first->second;
  }
  // A Buffer missing from the summary yields 0, the same as one entered without known effects; use
  // bits.count to tell them apart.
  uint32_t bitsOf(Operation *op, Value resource) {
    return summary(op).bits.lookup(resource);
  }
  bool hasVLockPair(Operation *op, Value resource) {
    auto [acquire, release] = findGeneratedLockPair(op, resource, kPipeV);
    return acquire && release;
  }
  /// A `velkir.vf` writing `resource` under its own V lock pair.
  bool isProperWriter(Operation *op, Value resource) {
    return isa<VfOp>(op) && (bitsOf(op, resource) & kWriteBit) &&
           hasVLockPair(op, resource);
  }

  void collectIdentities();
  void excludeOverlaps();
  bool isCandidatePlacement(Operation *dma);
  void tryCandidate(Operation *dma);
  /// 0: no result; 1: keep the readers' locks as pending reads; 2: the
  /// readers' locks can be dropped.
  struct Analysis {
    // The release of the copy's own lock, which receives the guard mark when the readers' locks
    // are kept.
    Operation *dmaRelease = nullptr;
    // Acquire and release of each reader in block order; the last one fixes where the walk starts.
    llvm::SmallVector<std::pair<Operation *, Operation *>, 2> readers;
    bool succeeded = false;
    bool droppable = false;
  };
  Analysis analyze(Operation *dma, Value resource);
  /// The reachability walk after the last reader: whether no path is
  /// spoiled and one meets a proper next writer; none when the budget ran
  /// out.
  std::optional<bool> walkAfterReaders(Operation *start, Value resource);
};

} // namespace

void ReadSharing::collectIdentities() {
  function->walk([&](BufferResourceOp resource) {
    if (!isUbTensor(resource->getOperand(0)))
      return;
    ubIdentities.insert(resource.getResult());
    if (resource.getCrossCore())
      ineligibleResources.insert(resource.getResult());
    // An identity that several roots sharing bytes take keeps its plain
    // locks: the ranges below describe its own root only.
    if (llvm::any_of(resource->getUsers(), [&](Operation *user) {
          auto wrapper = dyn_cast<MakeBufOp>(user);
          return wrapper && wrapper.getBufId() == resource.getResult() &&
                 wrapper.getSource() != resource->getOperand(0);
        }))
      ineligibleResources.insert(resource.getResult());
  });
  function->walk([&](Operation *op) {
    // The VF itself stands for the operations in its body.
    if (op->getParentOfType<VfOp>() || !getOpCoreAndPipe(op))
      return;
    const UbEffectSummary &opSummary = summary(op);
    // These may include declarations that are no BufferResourceOp. They cannot be shared
    // themselves, but their storage still counts in excludeOverlaps.
    for (auto &entry : opSummary.bits)
      ubIdentities.insert(entry.first);
    bool vector = getOpCoreAndPipe(op)->getCore() == kVectorCore;
    for (Value operand : op->getOperands()) {
      if (!isUbTensor(operand))
        continue;
      llvm::SmallVector<Value, 4> declarations;
      if (!collectBufferDeclarations(operand, declarations))
        continue;
      // A Buffer stays eligible only through complete, unambiguous accesses on the vector core. An
      // operand that may denote A or B rules out both.
      if (opSummary.complete && declarations.size() == 1 && vector)
        continue;
      ineligibleResources.insert(declarations.begin(), declarations.end());
    }
  });
}

namespace {
/// Where a UB value's storage lies.
struct UbStorage {
  Value root;
  // The range is half-open, in bytes from the root, and is meaningful only when this flag is set.
  bool hasRange = false;
  uint64_t begin = 0;
  uint64_t end = 0;
  /// The absolute range when the root is placed at a fixed address.
  bool placed = false;
  uint64_t placedBegin = 0;
  uint64_t placedEnd = 0;
};

UbStorage describeStorage(Value value) {
  UbStorage storage;
  Value tensor = value;
  // Identities and plain Tensors are both accepted; an identity is described through the Tensor it
  // was created for.
  if (auto resource = value.getDefiningOp<BufferResourceOp>())
    tensor = resource->getOperand(0);
  storage.root = findAddressRoot(tensor);
  if (!storage.root)
    return storage;
  std::optional<int64_t> offset = computeAddressByteOffset(tensor);
  std::optional<int64_t> size = getStaticTensorByteSize(tensor);
  // An unknown offset or size leaves the root without a range, which excludeOverlaps treats as
  // overlapping anything on that root.
  if (!offset || *offset < 0 || !size || *size <= 0)
    return storage;
  uint64_t begin = uint64_t(*offset), extent = uint64_t(*size);
  // A root may own more storage than its type shows: a 256-byte Tensor in 512 bytes of storage is
  // described as 512.
  if (tensor == storage.root)
    if (auto memref = tensor.getDefiningOp<MakeMemRefOp>())
      if (std::optional<uint64_t> bytes = memref.getStorageSizeBytes()) {
        if (*bytes == 0)
          return storage;
        extent = std::max(extent, *bytes);
      }
  // Without this test the end could wrap past zero and the range would seem to miss its
  // neighbours.
  if (begin > UINT64_MAX - extent)
    return storage;
  storage.hasRange = true;
  storage.begin = begin;
  storage.end = begin + extent;
  // A root placed at 1024 turns the range [64, 128) into [1088, 1152).
  if (std::optional<PlacedByteRange> placed = getPlacedByteRange(storage.root))
    if (placed->begin >= 0 &&
        storage.end <= UINT64_MAX - uint64_t(placed->begin)) {
      storage.placed = true;
      storage.placedBegin = uint64_t(placed->begin) + storage.begin;
      storage.placedEnd = uint64_t(placed->begin) + storage.end;
    }
  return storage;
}

bool intersects(uint64_t aBegin, uint64_t aEnd, uint64_t bBegin,
                uint64_t bEnd) {
  // Touching ranges do not intersect: for [0, 64) and [64, 128) the second comparison, 64 < 64, is
  // false.
  return aBegin < bEnd && bBegin < aEnd;
}

/// Whether the roots of two values are placed at fixed addresses (then
/// their absolute ranges decide, whatever the roots).
bool hasPlacedRoot(Value root) {
  return root && getPlacedByteRange(root).has_value();
}
} // namespace

void ReadSharing::excludeOverlaps() {
  llvm::SmallVector<UbStorage> storages;
  for (Value value : ubIdentities)
    storages.push_back(describeStorage(value));
  // Storage without a root could lie anywhere, so a single such value disqualifies every identity
  // when there is more than one.
  bool anyRootless = llvm::any_of(
      storages, [](const UbStorage &storage) { return !storage.root; });
  for (size_t i = 0; i < storages.size(); ++i) {
    const UbStorage &a = storages[i];
    if (!a.root || (anyRootless && storages.size() > 1)) {
      ineligibleResources.insert(ubIdentities[i]);
      continue;
    }
    for (size_t j = 0; j < storages.size(); ++j) {
      if (i == j)
        continue;
      const UbStorage &b = storages[j];
      bool conflict = false;
      // On one root the relative ranges decide, and a missing range counts as a conflict. Two
      // different roots are compared only when both are placed; otherwise they are taken as
      // separate storage.
      if (a.root == b.root)
        conflict = !a.hasRange || !b.hasRange ||
                   intersects(a.begin, a.end, b.begin, b.end);
      else if (hasPlacedRoot(a.root) && hasPlacedRoot(b.root))
        // Placed Buffers of UB share one address space.
        conflict = !a.placed || !b.placed ||
                   intersects(a.placedBegin, a.placedEnd, b.placedBegin,
                              b.placedEnd);
      if (conflict) {
        ineligibleResources.insert(ubIdentities[i]);
        ineligibleResources.insert(ubIdentities[j]);
      }
    }
  }
}

bool ReadSharing::isCandidatePlacement(Operation *dma) {
  for (Operation *op = dma; op != function; op = op->getParentOp()) {
    // Each level up to the function must be a single block whose terminator has no successors, so
    // that block order is execution order and walkAfterReaders can follow control through the scf
    // operations alone.
    Block *block = op->getBlock();
    if (!block || !block->getParent()->hasOneBlock() ||
        block->empty() || !block->back().hasTrait<OpTrait::IsTerminator>() ||
        block->back().getNumSuccessors() != 0)
      return false;
    Operation *parent = op->getParentOp();
    if (!parent)
      return false;
    if (parent == function)
      break;
    if (parent->getName().getDialectNamespace() != "scf" ||
        !isa<RegionBranchOpInterface>(parent) ||
        parent->hasTrait<OpTrait::HasParallelRegion>())
      return false;
  }
  return true;
}

std::optional<bool> ReadSharing::walkAfterReaders(Operation *start,
                                                  Value resource) {
  bool device = function->hasAttr(attr::kDevice);
  bool spoiled = false, metWriter = false;
  llvm::DenseSet<Operation *> visited;
  llvm::SmallVector<Operation *> worklist;
  // Enters a region: it must be one non-empty block.
  auto enter = [&](Region &region) {
    if (!region.hasOneBlock() || region.front().empty()) {
      spoiled = true;
      return;
    }
    worklist.push_back(&region.front().front());
  };
  auto after = [&](Operation *op) {
    if (Operation *next = op->getNextNode())
      worklist.push_back(next);
    else
      spoiled = true;
  };
  worklist.push_back(start);
  while (!worklist.empty() && !spoiled) {
    Operation *op = worklist.pop_back_val();
    // Expanding each operation once is what ends the walk on loops; repeated visits cost no
    // budget.
    if (!op || !visited.insert(op).second)
      continue;
    // Running out is not a negative answer: analyze then gives up the candidate and leaves its
    // locks unchanged.
    if (visitBudget == 0)
      return std::nullopt;
    --visitBudget;
    // The path ends here, because this writer takes the V lock itself.
    if (isProperWriter(op, resource)) {
      metWriter = true;
      continue;
    }
    if (isa<BufferResourceOp>(op)) {
      after(op);
      continue;
    }
    if (isa<func::ReturnOp>(op)) {
      // Leaving is accepted only from the body of a device function that returns nothing. Such a
      // path is unspoiled but does not count as meeting a writer.
      if (op->getParentOp() != function || !device || op->getNumOperands())
        spoiled = true;
      continue;
    }
    // The loop may run zero times, so both its body and what follows it are queued.
    if (auto forOp = dyn_cast<scf::ForOp>(op)) {
      enter(forOp.getRegion());
      after(op);
      continue;
    }
    if (auto whileOp = dyn_cast<scf::WhileOp>(op)) {
      enter(whileOp.getBefore());
      continue;
    }
    // The exit of an scf.while is decided here, so this is where the path splits into the after
    // region and the code behind the loop.
    if (auto condition = dyn_cast<scf::ConditionOp>(op)) {
      auto whileOp = dyn_cast<scf::WhileOp>(op->getParentOp());
      if (!whileOp) {
        spoiled = true;
        continue;
      }
      enter(whileOp.getAfter());
      after(whileOp);
      continue;
    }
    // Without an else region the condition may skip straight to the next operation; with one, both
    // branches reach it through their yields.
    if (auto ifOp = dyn_cast<scf::IfOp>(op)) {
      enter(ifOp.getThenRegion());
      if (ifOp.getElseRegion().empty())
        after(op);
      else
        enter(ifOp.getElseRegion());
      continue;
    }
    if (auto switchOp = dyn_cast<scf::IndexSwitchOp>(op)) {
      for (Region &region : switchOp->getRegions())
        enter(region);
      continue;
    }
    if (isa<scf::YieldOp>(op)) {
      Operation *parent = op->getParentOp();
      if (isa<scf::ForOp>(parent))
        enter(parent->getRegion(0));
      else if (auto whileOp = dyn_cast<scf::WhileOp>(parent))
        enter(whileOp.getBefore());
      else if (isa<scf::IfOp, scf::IndexSwitchOp>(parent))
        after(parent);
      else
        spoiled = true;
      continue;
    }
    // A write to the resource that is not by a proper writer ends up here and spoils the walk.
    if (!isPendingReadCompatible(op) || !summary(op).complete ||
        (bitsOf(op, resource) & kWriteBit)) {
      spoiled = true;
      continue;
    }
    after(op);
  }
  // With no writer on any path the answer is false, and the readers' locks are kept as pending
  // reads.
  return !spoiled && metWriter;
}

ReadSharing::Analysis ReadSharing::analyze(Operation *dma, Value resource) {
  Analysis result;
  auto [acquire, release] = findGeneratedLockPair(dma, resource, kPipeMte3);
  if (!acquire || !release || !acquire->getPrevNode())
    return result;
  result.dmaRelease = release;

  // The VF producer: the nearest writer before the DMA's acquire.
  bool producerFound = false;
  for (Operation *op = acquire->getPrevNode(); op; op = op->getPrevNode()) {
    // The nearest writer settles the search: if it is not a VF under its own V lock pair, there is
    // no result, even if an earlier VF would fit.
    if (bitsOf(op, resource) & kWriteBit) {
      if (!isa<VfOp>(op) || !hasVLockPair(op, resource))
        return result;
      producerFound = true;
      break;
    }
    if (!isPendingReadCompatible(op))
      return result;
  }
  if (!producerFound)
    return result;

  // The readonly VF readers after the DMA.
  for (Operation *op = release->getNextNode(); op; op = op->getNextNode()) {
    // Readers found so far are kept; the run merely ends at the first incompatible operation.
    if (!isPendingReadCompatible(op))
      break;
    if (auto acquireLock = dyn_cast<orvvec::GetBufOp>(op)) {
      if (acquireLock.getBufId() != resource)
        break;
      Operation *next = op;
      // Skips the rest of the acquire run to see what it protects. The run of readers continues
      // only if that is a complete VF whose bits are exactly 1; a VF that also writes has 3 and
      // stops it.
      while (isa_and_nonnull<orvvec::GetBufOp>(next))
        next = next->getNextNode();
      if (!next || !isa<VfOp>(next) || !summary(next).complete ||
          bitsOf(next, resource) != kReadBit)
        break;
      continue;
    }
    if (isa<orvvec::ReleaseBufOp>(op))
      continue;
    uint32_t bits = bitsOf(op, resource);
    // Operations that do not touch the resource are passed over, while an entry with bits 0 falls
    // through and ends the run.
    if (!summary(op).bits.count(resource))
      continue;
    if (bits == kReadBit && isa<VfOp>(op)) {
      auto pair = findGeneratedLockPair(op, resource, kPipeV);
      if (pair.first && pair.second) {
        result.readers.push_back(pair);
        continue;
      }
    }
    break;
  }
  if (result.readers.empty())
    return result;

  Operation *start = result.readers.back().second->getNextNode();
  // With nothing after the last release there is no path to check, so the locks are kept as
  // pending reads.
  std::optional<bool> droppable =
      start ? walkAfterReaders(start, resource) : std::optional<bool>(false);
  if (!droppable)
    return result;
  result.succeeded = true;
  result.droppable = *droppable;
  return result;
}

void ReadSharing::tryCandidate(Operation *dma) {
  if (!isCandidatePlacement(dma))
    return;
  const UbEffectSummary &dmaSummary = summary(dma);
  // The copy must touch exactly one UB Buffer, because only one resource is analyzed and marked
  // per copy.
  if (!dmaSummary.complete || dmaSummary.bits.size() != 1)
    return;
  auto [resource, bits] = dmaSummary.bits.front();
  if (!resource.getDefiningOp<BufferResourceOp>() || bits != kReadBit ||
      ineligibleResources.contains(resource) ||
      sharedResources.contains(resource))
    return;
  Analysis result = analyze(dma, resource);
  if (!result.succeeded)
    return;
  if (result.droppable) {
    for (auto [acquire, release] : result.readers) {
      // Cached summaries are keyed by address, and a later operation could be allocated where an
      // erased one stood.
      summaries.erase(acquire);
      summaries.erase(release);
      acquire->erase();
      release->erase();
    }
  } else {
    Operation *last = result.readers.back().second;
    // Moves past the whole run of generated releases. A completion placed inside it would cut the
    // run short for findGeneratedLockPair: after releases of R and then S, it goes behind S.
    while (Operation *next = last->getNextNode()) {
      if (!asGeneratedLock<orvvec::ReleaseBufOp>(next))
        break;
      last = next;
    }
    OpBuilder builder(last->getContext());
    builder.setInsertionPointAfter(last);
    builder.create<BufferReadCompletionOp>(last->getLoc(), resource);
    UnitAttr unit = builder.getUnitAttr();
    result.dmaRelease->setAttr(attr::kBufferPendingReadGuard, unit);
    for (auto [acquire, release] : result.readers) {
      acquire->setAttr(attr::kBufferPendingRead, unit);
      release->setAttr(attr::kBufferPendingRead, unit);
    }
  }
  // Recorded for both outcomes, since the locks around this resource no longer have their plain
  // form.
  sharedResources.insert(resource);
}

void mlir::velkir::lowerPendingReads(Operation *function) {
  ReadSharing sharing(function);
  sharing.collectIdentities();
  sharing.excludeOverlaps();
  llvm::SmallVector<Operation *> candidates;
  // Candidates are listed before any rewrite, as erasing and inserting operations during the walk
  // could invalidate it.
  function->walk([&](DmaUB2GMOp dma) {
    if (!dma->getParentOfType<VfOp>())
      candidates.push_back(dma);
  });
  for (Operation *dma : candidates)
    sharing.tryCandidate(dma);
}

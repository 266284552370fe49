//===- ResourceRoots.cpp - Buffer resource roots and selections -----------===//

#include "transforms/sync/proofs/ResourceRoots.h"

#include "transforms/sync/proofs/IntegerRanges.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/CheckedArithmetic.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

using namespace mlir;
using namespace mlir::velkir;

Attribute mlir::velkir::getBufferDeclarationAttr(Operation *op) {
  if (!op)
    return {};
  return op->getAttr(attr::kBufferDeclaration);
}

bool mlir::velkir::isBufferResourceRoot(bool declarationMode, Value value) {
  if (!value)
    return false;
  if (Operation *def = value.getDefiningOp()) {
    if (declarationMode && isa<MakeBufOp>(def) &&
        getBufferDeclarationAttr(def))
      return true;
    if (isa<BufferResourceOp, SyncMutexResourceOp>(def))
      return true;
  }
  return traceTypedAddressRoot(value).first == AddressStepKind::Root;
}

std::optional<ResourceSelection> mlir::velkir::matchSelection(Value value) {
  if (!value)
    return std::nullopt;
  Operation *def = value.getDefiningOp();
  if (auto select = dyn_cast_or_null<TensorSelectOp>(def))
    return ResourceSelection(select.getSelector(), select.getCandidates());
  if (auto select = dyn_cast_or_null<IntSelectOp>(def))
    return ResourceSelection(select.getSelector(), select.getCandidates());
  return std::nullopt;
}

Value mlir::velkir::findFirstMakeBufWithDeclaration(Operation *op,
                                                    Attribute declaration) {
  if (!op || !declaration)
    return {};
  Value found;
  op->walk([&](MakeBufOp makeBuf) {
    if (getBufferDeclarationAttr(makeBuf) != declaration)
      return WalkResult::advance();
    found = makeBuf.getResult();
    return WalkResult::interrupt();
  });
  return found;
}

Value FirstMakeBufIndex::lookup(Attribute declaration) {
  if (!root || !declaration)
    return {};
  if (!built) {
    // The walk's order is that of `findFirstMakeBufWithDeclaration`: the
    // first entry of a declaration is the make_buf that search stops at.
    root->walk([&](MakeBufOp makeBuf) {
      if (Attribute attr = getBufferDeclarationAttr(makeBuf))
        first.try_emplace(attr, makeBuf.getResult());
    });
    built = true;
  }
  return first.lookup(declaration);
}

//===----------------------------------------------------------------------===//
// Placed roots
//===----------------------------------------------------------------------===//

namespace {

/// A root placed in a memory space: `base` is the `velkir.make_memref` that
/// fixes its address (the root itself, or the address root of an explicit
/// binding's view) and [offset, offset + size) its bytes from that base;
/// the offset and the size are none when not static.
struct PlacedRoot {
  MemLoc memloc = MemLoc::gm;
  Value base;
  std::optional<int64_t> offset;
  std::optional<int64_t> size;
};

std::optional<MemLoc> getTensorMemLoc(Value value) {
  auto tensor = value ? dyn_cast<velkir::TensorType>(value.getType())
                      : velkir::TensorType();
  if (!tensor || !tensor.getPointer())
    return std::nullopt;
  return tensor.getPointer().getMemloc();
}

bool isExplicitBinding(Operation *op) {
  return isa_and_nonnull<MakeBufOp, ChannelSlotOp>(op) &&
         op->hasAttr(attr::kBufferExplicitBinding);
}

/// The view whose bytes a name stands for: the Tensor of a
/// `velkir.buffer_resource`, the view an explicit binding (`velkir.make_buf`
/// or `velkir.channel_slot` carrying `velkir.buffer.explicit_binding`)
/// binds, or the Tensor of a Buffer declaration (`velkir.make_buf` carrying
/// `velkir.buffer.declaration`); null for any other value.
Value getNamedView(Value value) {
  Operation *def = value ? value.getDefiningOp() : nullptr;
  if (!def || def->getNumOperands() == 0)
    return {};
  if (isa<BufferResourceOp>(def) || isExplicitBinding(def) ||
      (isa<MakeBufOp>(def) && getBufferDeclarationAttr(def)))
    return def->getOperand(0);
  return {};
}

/// The bytes the storage behind the allocation root `root` holds: the
/// larger of its type's size and the capacity its storage declares (what
/// the window checks of the view operations measure against). A value that
/// re-types another root's storage spans its type.
std::optional<int64_t> getRootStorageBytes(Value root) {
  std::optional<int64_t> typeBytes = getStaticTensorByteSize(root);
  if (findAddressRoot(root) != root)
    return typeBytes;
  std::optional<int64_t> storageBytes = getAddressRootByteSize(root);
  if (!typeBytes || !storageBytes)
    return typeBytes ? typeBytes : storageBytes;
  return std::max(*typeBytes, *storageBytes);
}

std::optional<PlacedRoot> matchPlacedRoot(Value value) {
  if (!value)
    return std::nullopt;
  // A `velkir.make_memref` is placed by itself, over all of its storage.
  auto placeMemRef = [](Value memref) -> std::optional<PlacedRoot> {
    std::optional<MemLoc> memloc = getTensorMemLoc(memref);
    if (!memloc)
      return std::nullopt;
    return PlacedRoot{*memloc, memref, 0, getRootStorageBytes(memref)};
  };
  if (value.getDefiningOp<MakeMemRefOp>())
    return placeMemRef(value);
  // A name stands for the bytes of the view it names, followed through the
  // view walk to its allocation root.
  Value view = getNamedView(value);
  std::optional<MemLoc> memloc = getTensorMemLoc(view);
  if (!memloc)
    return std::nullopt;
  if (view.getDefiningOp<MakeMemRefOp>())
    return placeMemRef(view);
  Value base = findAddressRoot(view);
  // An identity or a declaration of an unplaced root (an on-chip allocation
  // or an argument) is a resource of its own, as that root is.
  if (base == view && !isExplicitBinding(value.getDefiningOp()))
    return std::nullopt;
  PlacedRoot placed{*memloc, base, std::nullopt,
                    getStaticTensorByteSize(view)};
  if (base)
    placed.offset = computeAddressByteOffset(view);
  return placed;
}

/// The constant address of the `velkir.make_pointer` under a
/// `velkir.make_memref`, read through casts.
std::optional<int64_t> getPlacedAddress(Value memref) {
  auto makeMemRef = memref ? memref.getDefiningOp<MakeMemRefOp>()
                           : MakeMemRefOp();
  if (!makeMemRef || makeMemRef->getNumOperands() == 0)
    return std::nullopt;
  auto pointer = makeMemRef->getOperand(0).getDefiningOp<MakePointerOp>();
  if (!pointer || pointer->getNumOperands() == 0)
    return std::nullopt;
  std::optional<int64_t> address =
      getConstantIntThroughCasts(pointer->getOperand(0));
  if (!address || *address < 0)
    return std::nullopt;
  return address;
}

std::optional<PlacedByteRange> getAbsoluteRange(const PlacedRoot &placed) {
  if (!placed.offset || !placed.size || *placed.offset < 0)
    return std::nullopt;
  std::optional<int64_t> address = getPlacedAddress(placed.base);
  std::optional<int64_t> begin =
      address ? llvm::checkedAdd(*address, *placed.offset) : std::nullopt;
  if (!begin || !llvm::checkedAdd(*begin, *placed.size))
    return std::nullopt;
  return PlacedByteRange{*begin, *placed.size};
}

bool areDisjoint(int64_t beginA, int64_t sizeA, int64_t beginB,
                 int64_t sizeB) {
  // The ends were checked not to overflow.
  return beginA + sizeA <= beginB || beginB + sizeB <= beginA;
}

bool isIntegerFunctionArgument(Value value) {
  auto argument = dyn_cast<BlockArgument>(value);
  if (!argument || !isa<IntegerType>(argument.getType()))
    return false;
  Block *block = argument.getOwner();
  return block && block->isEntryBlock() &&
         isa_and_nonnull<func::FuncOp>(block->getParentOp());
}

} // namespace

std::optional<PlacedByteRange> mlir::velkir::getPlacedByteRange(Value root) {
  std::optional<PlacedRoot> placed = matchPlacedRoot(root);
  if (!placed)
    return std::nullopt;
  return getAbsoluteRange(*placed);
}

namespace {

/// `areSeparateResourceRoots` for roots whose placement is already matched.
bool areSeparatePlacedRoots(Value a, const std::optional<PlacedRoot> &placedA,
                            Value b, const std::optional<PlacedRoot> &placedB) {
  if (!a || !b || a == b)
    return false;
  if (isIntegerFunctionArgument(a) || isIntegerFunctionArgument(b))
    return false;
  // A binding and the root it carves its view from share bytes.
  if ((placedA && placedA->base == b) || (placedB && placedB->base == a))
    return false;
  if (!placedA || !placedB || placedA->memloc != placedB->memloc)
    return true;
  if (placedA->base && placedA->base == placedB->base && placedA->offset &&
      placedA->size && placedB->offset && placedB->size &&
      llvm::checkedAdd(*placedA->offset, *placedA->size) &&
      llvm::checkedAdd(*placedB->offset, *placedB->size))
    return areDisjoint(*placedA->offset, *placedA->size, *placedB->offset,
                       *placedB->size);
  std::optional<PlacedByteRange> rangeA = getAbsoluteRange(*placedA);
  std::optional<PlacedByteRange> rangeB = getAbsoluteRange(*placedB);
  return rangeA && rangeB &&
         areDisjoint(rangeA->begin, rangeA->size, rangeB->begin,
                     rangeB->size);
}

} // namespace

bool mlir::velkir::areSeparateResourceRoots(Value a, Value b) {
  if (!a || !b || a == b)
    return false;
  return areSeparatePlacedRoots(a, matchPlacedRoot(a), b, matchPlacedRoot(b));
}

namespace {

/// The bytes of one placed root, in absolute addresses of its memory space
/// (`base` null) or relative to the unplaced root `base`; `known` is false
/// when neither is static.
struct PlacedInterval {
  unsigned position = 0;
  Value base;
  bool known = false;
  int64_t begin = 0;
  int64_t end = 0;
};

PlacedInterval makeInterval(unsigned position, const PlacedRoot &placed) {
  PlacedInterval interval;
  interval.position = position;
  if (std::optional<PlacedByteRange> range = getAbsoluteRange(placed)) {
    interval.known = true;
    interval.begin = range->begin;
    interval.end = range->begin + range->size;
    return interval;
  }
  if (!placed.base || !placed.offset || !placed.size || *placed.offset < 0)
    return interval;
  std::optional<int64_t> end = llvm::checkedAdd(*placed.offset, *placed.size);
  if (!end)
    return interval;
  interval.base = placed.base;
  interval.known = true;
  interval.begin = *placed.offset;
  interval.end = *end;
  return interval;
}

} // namespace

llvm::SmallVector<unsigned>
mlir::velkir::groupOverlappingRoots(llvm::ArrayRef<Value> roots) {
  llvm::SmallVector<unsigned> parent(roots.size());
  std::iota(parent.begin(), parent.end(), 0u);
  auto find = [&](unsigned x) {
    while (parent[x] != x) {
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  };
  // The smaller position stays the representative.
  auto unite = [&](unsigned a, unsigned b) {
    a = find(a);
    b = find(b);
    if (a != b)
      parent[std::max(a, b)] = std::min(a, b);
  };

  llvm::DenseMap<Value, unsigned> positionOf;
  for (auto [position, root] : llvm::enumerate(roots))
    positionOf.try_emplace(root, position);
  std::map<unsigned, llvm::SmallVector<PlacedInterval>> spaces;
  for (auto [position, root] : llvm::enumerate(roots)) {
    std::optional<PlacedRoot> placed = matchPlacedRoot(root);
    if (!placed)
      continue;
    // A binding and the root it carves its view from share bytes.
    if (placed->base)
      if (auto it = positionOf.find(placed->base); it != positionOf.end())
        unite(position, it->second);
    spaces[static_cast<unsigned>(placed->memloc)].push_back(
        makeInterval(position, *placed));
  }

  for (auto &space : spaces) {
    llvm::SmallVectorImpl<PlacedInterval> &intervals = space.second;
    // Intervals measured from different origins, or not known at all, may
    // overlap anything else in the space.
    bool comparable = llvm::all_of(intervals, [&](const PlacedInterval &i) {
      return i.known && i.base == intervals.front().base;
    });
    if (!comparable) {
      for (const PlacedInterval &interval : intervals)
        unite(intervals.front().position, interval.position);
      continue;
    }
    // Sorted by begin (empty ranges first), an interval overlaps an earlier
    // one exactly when it begins before the furthest end seen so far.
    llvm::sort(intervals, [](const PlacedInterval &a, const PlacedInterval &b) {
      return std::tie(a.begin, a.end, a.position) <
             std::tie(b.begin, b.end, b.position);
    });
    int64_t furthestEnd = intervals.front().end;
    unsigned furthest = intervals.front().position;
    for (const PlacedInterval &interval : llvm::drop_begin(intervals)) {
      if (interval.begin < furthestEnd)
        unite(furthest, interval.position);
      if (interval.end > furthestEnd) {
        furthestEnd = interval.end;
        furthest = interval.position;
      }
    }
  }

  llvm::SmallVector<unsigned> groups(roots.size());
  for (unsigned position = 0; position < roots.size(); ++position)
    groups[position] = find(position);
  return groups;
}

llvm::DenseMap<Value, llvm::SmallVector<Value, 2>>
mlir::velkir::mapRootsSharingBytes(llvm::ArrayRef<Value> roots) {
  llvm::SmallVector<unsigned> first = groupOverlappingRoots(roots);
  llvm::DenseMap<unsigned, llvm::SmallVector<unsigned, 2>> groups;
  for (auto [position, group] : llvm::enumerate(first))
    groups[group].push_back(position);
  llvm::SmallVector<std::optional<PlacedRoot>> placed;
  placed.reserve(roots.size());
  for (Value root : roots)
    placed.push_back(matchPlacedRoot(root));
  // Only members of one group may share bytes; within a group, a chain
  // through a neighbour is not a shared byte, so each pair is decided.
  llvm::DenseMap<Value, llvm::SmallVector<Value, 2>> sharing;
  for (auto &[group, members] : groups) {
    (void)group;
    for (unsigned a : members)
      for (unsigned b : members)
        if (roots[a] == roots[b] ||
            !areSeparatePlacedRoots(roots[a], placed[a], roots[b], placed[b]))
          sharing[roots[a]].push_back(roots[b]);
  }
  return sharing;
}

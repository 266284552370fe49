//===- KernelLoweringState.cpp - per-kernel state and physical formats ----===//

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/PhysicalFormat.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// ValueCache
//===----------------------------------------------------------------------===//

void ValueCache::dropReverse(Value key, Value value) {
  // The reverse map lists, for a value, the keys that currently map to it, and must describe the
  // same pairs as the forward map. A list that becomes empty is removed with its entry.
  auto it = reverse.find(value);
  if (it == reverse.end())
    return;
  llvm::erase(it->second, key);
  if (it->second.empty())
    reverse.erase(it);
}

void ValueCache::set(Value key, Value value) {
  // Storing null amounts to erasing, so the forward map does not keep keys with null values.
  if (!value) {
    erase(key);
    return;
  }
  auto [it, inserted] = forward.try_emplace(key, value);
  if (!inserted) {
    // Setting the same pair again must stop here, or the key would be listed twice under its
    // value.
    if (it->second == value)
      return;
    // The key leaves the old value's list before the overwrite; otherwise a later replacement or
    // forget of the old value would wrongly change this key.
    dropReverse(key, it->second);
    it->second = value;
  }
  reverse[value].push_back(key);
}

void ValueCache::erase(Value key) {
  auto it = forward.find(key);
  if (it == forward.end())
    return;
  // Copied out first, because erasing the entry invalidates the iterator.
  Value value = it->second;
  forward.erase(it);
  dropReverse(key, value);
}

// Handles `from` in both roles, first as a cached value and then as a key: the pairs a -> from and
// from -> b become a -> to and to -> b. With a null `to`, both pairs are dropped.
void ValueCache::replaceValue(Value from, Value to) {
  if (from == to)
    return;
  auto rit = reverse.find(from);
  if (rit != reverse.end()) {
    // The list is moved out and its entry erased before `reverse[to]` is touched, since that
    // access may insert and invalidate the iterator.
    SmallVector<Value, 1> keys = std::move(rit->second);
    reverse.erase(rit);
    for (Value key : keys)
      forward[key] = to;
    if (to) {
      SmallVector<Value, 1> &toKeys = reverse[to];
      // Keys already listed under `to` are kept. No duplicates arise, because a key maps to one
      // value and so stands in one list.
      toKeys.append(keys.begin(), keys.end());
    } else {
      for (Value key : keys)
        forward.erase(key);
    }
  }
  // Looked up only after the first step, so a pair from -> from, by then from -> to, ends as to ->
  // to.
  auto fit = forward.find(from);
  if (fit == forward.end())
    return;
  Value value = fit->second;
  erase(from);
  // This overwrites a mapping `to` may already have had as a key.
  if (to)
    set(to, value);
}

void ValueCache::forget(Value value) {
  // Dropping the value as a key comes first and also unlinks it from its own list if it mapped to
  // itself; the rest removes the keys that map to it.
  erase(value);
  auto rit = reverse.find(value);
  if (rit == reverse.end())
    return;
  SmallVector<Value, 1> keys = std::move(rit->second);
  reverse.erase(rit);
  for (Value key : keys)
    forward.erase(key);
}

//===----------------------------------------------------------------------===//
// Physical formats
//===----------------------------------------------------------------------===//

uint32_t mlir::velkir::getLayoutImpliedPhysicalFormat(uint32_t layoutMapKind) {
  // Kinds outside the enumeration (a malformed type) read as nd.
  if (layoutMapKind > static_cast<uint32_t>(LayoutMapKind::zn2nd))
    return static_cast<uint32_t>(PhysicalFormat::nd);
  return static_cast<uint32_t>(
      velkir::getPhysicalFormat(static_cast<LayoutMapKind>(layoutMapKind)));
}

static velkir::TensorType getTensor(Value value) {
  return value ? dyn_cast<velkir::TensorType>(value.getType())
               : velkir::TensorType();
}

static uint32_t layoutImpliedFormat(velkir::TensorType tensor) {
  return getLayoutImpliedPhysicalFormat(
      static_cast<uint32_t>(tensor.getLayoutMapKind()));
}

/// The selection candidates of a Tensor value defined by a
/// `velkir.tensor_select` or a Tensor `arith.select`; false otherwise.
static bool getSelectionCandidates(Value value,
                                   SmallVectorImpl<Value> &candidates) {
  Operation *def = value.getDefiningOp();
  if (!def)
    return false;
  if (auto select = dyn_cast<TensorSelectOp>(def)) {
    llvm::append_range(candidates, select.getODSOperands(1));
    return true;
  }
  if (auto select = dyn_cast<arith::SelectOp>(def)) {
    // An `arith.select` may also choose between scalars, which have no physical format.
    if (!getTensor(select.getResult()))
      return false;
    candidates.push_back(select.getTrueValue());
    candidates.push_back(select.getFalseValue());
    return true;
  }
  return false;
}

// Records `code` on the value and on the tensors it is traced back to, through address steps and
// every candidate of a selection, overwriting earlier records. Values already in `visited` are
// skipped and not walked through, which also ends cycles.
void mlir::velkir::propagatePhysicalFormat(KernelLoweringState &state,
                                           Value value, uint32_t code,
                                           SmallPtrSetImpl<Value> &visited) {
  // An explicit worklist: alias chains may be long.
  SmallVector<Value, 8> worklist{value};
  while (!worklist.empty()) {
    Value current = worklist.pop_back_val();
    if (!getTensor(current) || !visited.insert(current).second)
      continue;
    state.physicalFormats[current] = code;
    // The result of a storage cast gets the code, but its source may be laid out differently, so
    // the walk does not cross the cast.
    if (current.getDefiningOp<StorageCastOp>())
      continue;
    AddressStep step = traceTypedAddressRoot(current);
    if ((step.first == AddressStepKind::Forward ||
         step.first == AddressStepKind::Boundary) &&
        step.second) {
      worklist.push_back(step.second);
      continue;
    }
    SmallVector<Value, 4> candidates;
    // The worklist is popped from the back, so pushing in reverse visits the first candidate
    // first.
    if (getSelectionCandidates(current, candidates))
      for (Value candidate : llvm::reverse(candidates))
        worklist.push_back(candidate);
  }
}

void mlir::velkir::assignPhysicalFormat(KernelLoweringState &state, Value value,
                                        uint32_t code) {
  SmallPtrSet<Value, 8> visited;
  propagatePhysicalFormat(state, value, code, visited);
}

namespace {
/// One format query. Answers that did not depend on the search path (no
/// value was met again) are memoized, so chains shared by several
/// selections are searched once.
struct FormatSearch {
  FormatSearch(KernelLoweringState &state, SmallPtrSetImpl<Value> &path)
      : state(state), path(path) {}

  KernelLoweringState &state;
  // Values whose search is still in progress. The set is the caller's, so entries it already holds
  // count as met again.
  SmallPtrSetImpl<Value> &path;
  llvm::DenseMap<Value, std::optional<uint32_t>> memo;
  // Set when a search runs into a value on the path; the empty answer given then holds only for
  // that path.
  bool hitPath = false;

  std::optional<uint32_t> find(Value value);
  std::optional<uint32_t> common(ArrayRef<Value> values);
};
} // namespace

std::optional<uint32_t> FormatSearch::find(Value value) {
  velkir::TensorType tensor = getTensor(value);
  if (!tensor)
    return std::nullopt;
  // A recorded code wins over whatever the aliases or the type would say.
  auto recorded = state.physicalFormats.find(value);
  if (recorded != state.physicalFormats.end())
    return recorded->second;
  auto memoized = memo.find(value);
  if (memoized != memo.end())
    return memoized->second;
  if (!path.insert(value).second) {
    hitPath = true;
    return std::nullopt;
  }
  // The flag is cleared so that it reports on this value's subtree alone, and is merged back at
  // the end. Without this, a hit in an earlier sibling would keep independent answers out of the
  // memo.
  bool outerHit = hitPath;
  hitPath = false;
  std::optional<uint32_t> result;
  bool decided = false;
  // A storage cast is not traced; its own layout decides.
  if (!value.getDefiningOp<StorageCastOp>()) {
    AddressStep step = traceTypedAddressRoot(value);
    SmallVector<Value, 4> candidates;
    if ((step.first == AddressStepKind::Forward ||
         step.first == AddressStepKind::Boundary) &&
        step.second) {
      result = find(step.second);
      // `decided` is kept apart from `result` because a traced search may come back empty; that
      // empty answer must stand and not be replaced by the layout's format.
      decided = true;
    } else if (getSelectionCandidates(value, candidates)) {
      result = common(candidates);
      decided = true;
    }
  }
  if (!decided)
    result = layoutImpliedFormat(tensor);
  // The path holds only the current chain, so two candidates that alias the same tensor are not
  // mistaken for a cycle.
  path.erase(value);
  if (!hitPath)
    memo[value] = result;
  hitPath |= outerHit;
  return result;
}

// Gives a code only if every value has one and all agree: nz with nz gives nz, while nz with nd,
// an undecided value or an empty list gives none.
std::optional<uint32_t> FormatSearch::common(ArrayRef<Value> values) {
  if (values.empty())
    return std::nullopt;
  std::optional<uint32_t> shared;
  for (Value value : values) {
    std::optional<uint32_t> code = find(value);
    if (!code || (shared && *shared != *code))
      return std::nullopt;
    shared = code;
  }
  return shared;
}

std::optional<uint32_t>
mlir::velkir::findPhysicalFormat(KernelLoweringState &state, Value value,
                                 SmallPtrSetImpl<Value> &path) {
  // Each query starts with a fresh memo, so codes recorded between queries are seen.
  FormatSearch search(state, path);
  return search.find(value);
}

std::optional<uint32_t>
mlir::velkir::getCommonPhysicalFormat(KernelLoweringState &state,
                                      ArrayRef<Value> values,
                                      SmallPtrSetImpl<Value> &path) {
  FormatSearch search(state, path);
  return search.common(values);
}

uint32_t mlir::velkir::getAliasedPhysicalFormat(KernelLoweringState &state,
                                                Value value) {
  SmallPtrSet<Value, 8> path;
  if (std::optional<uint32_t> code = findPhysicalFormat(state, value, path))
    return *code;
  // Reached when the search was undecided, for example when candidates disagree; the tensor's own
  // layout then answers, and a non-tensor gives 0.
  if (velkir::TensorType tensor = getTensor(value))
    return layoutImpliedFormat(tensor);
  return 0;
}

static bool isL0MemLoc(MemLoc memloc) {
  switch (memloc) {
  case MemLoc::l0a:
  case MemLoc::l0b:
  case MemLoc::l0c:
  case MemLoc::l0a_mx:
  case MemLoc::l0b_mx:
    return true;
  default:
    return false;
  }
}

// A recorded code comes first. Outside the L0 memories a nonzero format implied by the layout is
// taken next; a zero one does not settle the matter, and the aliases are searched. For L0 tensors,
// or without a pointer type, the search comes before the tensor's own layout.
uint32_t mlir::velkir::getPhysicalFormat(KernelLoweringState &state,
                                         Value value) {
  velkir::TensorType tensor = getTensor(value);
  if (!tensor)
    return 0;
  auto recorded = state.physicalFormats.find(value);
  if (recorded != state.physicalFormats.end())
    return recorded->second;
  PointerType pointer = tensor.getPointer();
  if (pointer && !isL0MemLoc(pointer.getMemloc())) {
    uint32_t implied = layoutImpliedFormat(tensor);
    if (implied != 0)
      return implied;
  }
  return getAliasedPhysicalFormat(state, value);
}

// Swaps nz and zn and returns other codes unchanged, so applying it twice gives back the original
// code.
uint32_t mlir::velkir::transposePhysicalFormat(uint32_t code) {
  if (code == static_cast<uint32_t>(PhysicalFormat::nz))
    return static_cast<uint32_t>(PhysicalFormat::zn);
  if (code == static_cast<uint32_t>(PhysicalFormat::zn))
    return static_cast<uint32_t>(PhysicalFormat::nz);
  return code;
}

//===- MemoLookup.h - remembered answers of recursive queries --*- C++ -*-===//
//
// The recursive queries of the synchronization proofs remember their
// answers per key in a map. `findOrCompute` is their one lookup: the answer
// already remembered, or the computed one, remembered afterwards. The
// computation may recurse into the same map (iterators are not kept across
// it).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_MEMOLOOKUP_H
#define TOLVERNDSL_TRANSFORMS_SYNC_MEMOLOOKUP_H

namespace mlir {
namespace velkir {

/// The answer `memo` holds for `key`; otherwise `compute()`, stored under
/// `key` once it returns.
template <typename Map, typename Compute>
typename Map::mapped_type findOrCompute(Map &memo,
                                        const typename Map::key_type &key,
                                        Compute &&compute) {
  auto found = memo.find(key);
  if (found != memo.end())
    return found->second;
  typename Map::mapped_type result = compute();
  memo[key] = result;
  return result;
}

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_MEMOLOOKUP_H

//===- BufferIdAllocation.h - physical Buffer IDs of declarations -*- C++ -*-===//
//
// Every Buffer declaration of a kernel (the i64 result of a
// `velkir.buffer_resource` or `velkir.sync_mutex_resource`) is named by the
// hardware locks through a physical Buffer ID, 0 to 31, one set of 32 per
// unit (cube and vector). `BufferIdAllocation` gives each declaration its ID
// and then replaces the declarations by constants.
//
// Two declarations of a common unit share an ID only when their uses are
// shown not to overlap: by program order in the function's sequential
// structure (a declaration is released at a `velkir.resource_boundary`
// after its last use, two declarations are disjoint when one ends before
// the other starts or they lie in exclusive branches) or, in an
// automatically synchronized function, by the completion proofs of the
// proof library (the uses of the earlier declaration complete before the
// later one starts, and those of the later one before its loop re-enters).
// IDs rotate per unit, so that independent declarations rarely share one.
//
// The pairwise rules ask memoized completion questions, at most
// `kProofQuestionsPerDeclaration` per declaration in one run; past that
// budget every rule answers "not released" or "not disjoint", which costs
// reuse (or ends in the exhaustion error), never a shared ID that was not
// proven.
//
// Only `assignIds` reports: a lock whose operand does not trace to
// declarations, and a declaration for which no ID is free (with the
// conflicting declarations and the unproven completions as notes). The IR is
// changed by `rewriteDeclarations` alone.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_BUFFERIDALLOCATION_H
#define TOLVERNDSL_TRANSFORMS_SYNC_BUFFERIDALLOCATION_H

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace mlir {
namespace velkir {

struct SyncProofContext;

/// The units a declaration is used on, as a bit mask.
inline constexpr uint32_t kCubeUnitMask = 1;
inline constexpr uint32_t kVectorUnitMask = 2;

/// The number of Buffer IDs of one unit.
inline constexpr unsigned kBufferIdsPerUnit = 32;

/// The completion questions one run may ask per declaration.
inline constexpr uint64_t kProofQuestionsPerDeclaration = 4096;

/// The error of a lock whose operand names no declaration.
inline constexpr llvm::StringLiteral kUntracedBufferLockMessage =
    "Buffer ID allocation expects generated logical synchronization";

/// The exhaustion error follows "CUBE buf_id" or "VEC buf_id".
inline constexpr llvm::StringLiteral kBufferIdExhaustedMessage =
    " exhausted: overlapping Buffer uses or unproven control flow prevent "
    "safe reuse";

/// One Buffer declaration of the function.
struct BufferDeclInfo {
  /// The declaring `velkir.buffer_resource` or `velkir.sync_mutex_resource`.
  Operation *op = nullptr;
  /// `kCubeUnitMask` and/or `kVectorUnitMask`.
  uint32_t coreKinds = 0;
  /// Whether the declaration takes part in the allocation.
  bool needsId = false;
  /// The operations that access or lock the declaration, in walk order
  /// (repetitions possible).
  llvm::SmallVector<Operation *, 6> uses;
  /// The innermost block holding all uses in sequential position, and the
  /// earliest and latest of their ancestors in it; null otherwise.
  Block *scopeBlock = nullptr;
  Operation *firstInScope = nullptr;
  Operation *lastInScope = nullptr;
  /// The smallest pre-order number of a use; the largest u32 without use.
  uint32_t firstUseOrder = std::numeric_limits<uint32_t>::max();
};

/// The Buffer ID allocation of one function; used once, in the order
/// `collectDeclarations`, `assignIds`, `rewriteDeclarations`.
class BufferIdAllocation {
public:
  explicit BufferIdAllocation(func::FuncOp function);
  ~BufferIdAllocation();
  BufferIdAllocation(const BufferIdAllocation &) = delete;
  BufferIdAllocation &operator=(const BufferIdAllocation &) = delete;

  /// Collects the declarations in post-order with the units their locks
  /// use (a declaration no lock uses: vector for a UB Tensor's
  /// `velkir.buffer_resource`, cube otherwise) and whether
  /// `velkir.buffer.identity_required` asks for an ID. Returns whether there
  /// is any.
  bool collectDeclarations();

  /// Finds the uses of every declaration and assigns the IDs; `autoSync`
  /// selects the completion proofs. Failure (diagnostics emitted) leaves
  /// the IR unchanged.
  LogicalResult assignIds(bool autoSync);

  /// Gives every `velkir.make_buf` of a declaration its declaration index
  /// (`velkir.buffer.declaration`) and replaces each declaration by an i64
  /// `arith.constant` holding its ID (0 when it took no part).
  void rewriteDeclarations();

  llvm::ArrayRef<BufferDeclInfo> getDeclarations() const { return records; }
  llvm::ArrayRef<int64_t> getAssignedIds() const { return assignedIds; }

private:
  /// The declarations a value may denote, traced once per value.
  struct Trace {
    bool complete = false;
    llvm::SmallVector<Value, 4> declarations;
  };
  const Trace &trace(Value value);

  void collectUses(bool &failed);
  void computeScopes();
  bool chooseIds();
  void reportExhaustion(unsigned cur, llvm::ArrayRef<unsigned> conflicts);

  /// The rules: released at a boundary, disjoint, uses complete before.
  bool isReleasedAt(unsigned old, Operation *boundary, unsigned cur);
  bool areDisjoint(unsigned cur, unsigned old);
  bool usesCompleteBefore(llvm::ArrayRef<Operation *> uses, Operation *cut);
  bool completeBeforeLoopReentry(llvm::ArrayRef<Operation *> uses,
                                 Operation *anchor, Operation *stop);
  bool conflicts(unsigned cur, unsigned old);

  /// One memoized completion question; false beyond the budget.
  bool proveCut(Operation *use, Operation *cut, bool loopReentry);
  bool withinBudget() const;

  func::FuncOp function;
  bool autoSync = false;
  llvm::SmallVector<BufferDeclInfo> records;
  llvm::SmallVector<int64_t> assignedIds;
  llvm::DenseMap<Value, unsigned> indexOfDeclaration;
  llvm::DenseMap<Value, Value> declarationOfTensor;
  llvm::DenseMap<Value, Trace> traces;
  llvm::DenseMap<Operation *, uint32_t> order;
  llvm::SmallVector<Operation *> boundaries;
  llvm::SmallVector<unsigned> allocationList;
  std::unique_ptr<SyncProofContext> context;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_BUFFERIDALLOCATION_H

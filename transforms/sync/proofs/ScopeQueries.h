//===- ScopeQueries.h - scopes, loops and pipes of operations ---*- C++ -*-===//
//
// Stateless queries the synchronization analyses share: where two
// operations stand relative to each other (the block containing both, the
// earliest and latest of them in a common sequential block), whether a loop
// body runs at all, whether a guard holds on every iteration but the last,
// and which hardware queue (core and pipe) executes an operation. Every
// query answers "unknown" (null, none or false) instead of failing, and none
// emits a diagnostic.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_SCOPEQUERIES_H
#define TOLVERNDSL_TRANSFORMS_SYNC_SCOPEQUERIES_H

#include "dialect/velkir/VelkirInterfaces.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMapInfo.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// The hardware queue that executes an operation: the core kind (1 the cube
/// core, 0 the vector core, as `VelkirOrvPipeOpInterface::getCoreUnit`
/// numbers them) and the `orvenum` Pipe value (10 meaning all pipes), packed
/// in one 64-bit word with the core kind in the low half and compared as a
/// whole.
class CoreEndpoint {
public:
  CoreEndpoint() = default;
  CoreEndpoint(uint32_t core, uint32_t pipe)
      : word(uint64_t(core) | (uint64_t(pipe) << 32)) {}

  uint32_t getCore() const { return uint32_t(word); }
  uint32_t getPipe() const { return uint32_t(word >> 32); }
  uint64_t getPacked() const { return word; }
  static CoreEndpoint fromPacked(uint64_t packed) {
    CoreEndpoint endpoint;
    endpoint.word = packed;
    return endpoint;
  }

  bool operator==(const CoreEndpoint &other) const {
    return word == other.word;
  }
  bool operator!=(const CoreEndpoint &other) const {
    return word != other.word;
  }

private:
  uint64_t word = 0;
};

/// The core kinds.
inline constexpr uint32_t kVectorCore = 0;
inline constexpr uint32_t kCubeCore = 1;

/// The Pipe values of the scalar pipe, the vector pipe, the GM -> on-chip
/// and on-chip -> GM transfer pipes, the L0C store pipe and of all pipes.
inline constexpr uint32_t kPipeS = 1;
inline constexpr uint32_t kPipeV = 2;
inline constexpr uint32_t kPipeMte2 = 5;
inline constexpr uint32_t kPipeMte3 = 6;
inline constexpr uint32_t kPipeAll = 10;
inline constexpr uint32_t kPipeFixpipe = 11;

/// The block holding the given operations (or their ancestors) in sequence,
/// with the earliest and the latest of those ancestors; all null on failure.
struct SequentialScope {
  Block *common = nullptr;
  Operation *earliest = nullptr;
  Operation *latest = nullptr;
};

/// The innermost block that contains both `a` and `b` (a block contains
/// itself and every block nested in its operations); null when `a` is null
/// or there is none.
Block *findCommonAncestorBlock(Block *a, Block *b);

/// The common block below `scope` in which the given operations are ordered,
/// reached only through single-block regions of sequential `scf` region
/// operations; all null when any walk fails or never meets `scope`.
SequentialScope findCommonSequentialScope(Operation *scope,
                                          llvm::ArrayRef<Operation *> ops);

/// Whether the body of `loop` is known to execute at least once: a positive
/// constant step and bounds whose ranges at the loop are ordered, or an
/// enclosing then-branch guarded by lower bound < upper bound.
bool isLoopProvablyEntered(scf::ForOp loop);

/// Whether the i1 `value` is known to be true in every iteration of `loop`
/// after which another iteration follows. Callers pass depth 0.
bool holdsOnEveryNonFinalIteration(Value value, scf::ForOp loop,
                                   unsigned depth);

/// Whether `value` is the step of `loop` or the clamped chunk extent
/// min(step, upper bound - induction variable) of the current iteration.
bool isLoopChunkExtent(Value value, scf::ForOp loop);

/// Operand `index` of the `scf.yield` ending the first block of `region`;
/// null when the region is empty, does not end in `scf.yield`, or the index
/// is out of range.
Value getYieldOperand(Region &region, unsigned index);

/// Operand `index` of the `scf.yield` that ends the then region
/// (`thenBranch`) or the else region of `ifOp`; null when the region is
/// empty, does not end in `scf.yield`, or the index is out of range.
Value getIfYieldedValue(scf::IfOp ifOp, bool thenBranch, unsigned index);

/// The operation's pipe interface (registered operations through their
/// interface table, then the dialect's fallback; unregistered operations
/// through their dialect's fallback only), or null.
VelkirOrvPipeOpInterface getOrvPipeInterface(Operation *op);

/// The core and pipe that execute `op`: from the pipe interface, or for the
/// debug output and scalar load operations from the memory location of the
/// tensor they read; none otherwise.
std::optional<CoreEndpoint> getOpCoreAndPipe(Operation *op);

/// The core and pipe of a Buffer lock (`orvvec`/`orvcube` `get_buf` and
/// `release_buf`); none for any other operation.
std::optional<CoreEndpoint> getBufferLockPipe(Operation *op);

} // namespace velkir
} // namespace mlir

namespace llvm {
template <> struct DenseMapInfo<mlir::velkir::CoreEndpoint> {
  static mlir::velkir::CoreEndpoint getEmptyKey() {
    return mlir::velkir::CoreEndpoint::fromPacked(~uint64_t(0));
  }
  static mlir::velkir::CoreEndpoint getTombstoneKey() {
    return mlir::velkir::CoreEndpoint::fromPacked(~uint64_t(0) - 1);
  }
  static unsigned getHashValue(const mlir::velkir::CoreEndpoint &endpoint) {
    return DenseMapInfo<uint64_t>::getHashValue(endpoint.getPacked());
  }
  static bool isEqual(const mlir::velkir::CoreEndpoint &lhs,
                      const mlir::velkir::CoreEndpoint &rhs) {
    return lhs == rhs;
  }
};
} // namespace llvm

#endif // TOLVERNDSL_TRANSFORMS_SYNC_SCOPEQUERIES_H

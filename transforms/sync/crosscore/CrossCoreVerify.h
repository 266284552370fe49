//===- CrossCoreVerify.h - cross-core synchronization check ----*- C++ -*-===//
//
// `verifyCrossCoreSync` decides whether the Buffers one function hands
// between the cube core and the vector cores are protected by counter
// handoffs: a core takes a Buffer with a wait on a counter and gives it back
// with an arrival on the same counter.
//
// It builds one `CrossCoreSyncModel`, fills it with the ownership walk and
// then runs its checks in a fixed order, each only while every earlier one
// left the model's `ok` set: the walk, the retained reads, the coverage of
// every cross-core access, the ownership scopes, the wait order of each
// counter and the counter lifecycle. Every check reports its own errors;
// a false answer always follows at least one error.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREVERIFY_H
#define TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREVERIFY_H

#include "transforms/sync/proofs/BufferAccess.h"

#include "mlir/IR/Operation.h"
#include "llvm/ADT/ArrayRef.h"

namespace mlir {
namespace velkir {

class LaunchBoundsTable;

/// The errors of the coverage stage.
inline constexpr llvm::StringLiteral kUncoveredCrossCoreAccessMessage =
    "uncovered cross-core Buffer access: no completed wait/arrive scope on "
    "its execution PIPE";
inline constexpr llvm::StringLiteral kCounterSelectionMismatchMessage =
    "cross-core counter selection does not match the accessed Tensor "
    "identity";
inline constexpr llvm::StringLiteral kParticipantCounterMismatchMessage =
    "cross-core participants use different counters for the same Buffer "
    "identity";

/// Whether the cross-core synchronization of `function` (a `func.func`)
/// is proven for its Buffer accesses `accesses`. True at once when no
/// resource is cross-core (accessed on the cube core, on a vector core and
/// written); otherwise every failure is reported on the IR before false is
/// returned. `launchBounds`, when given, feeds the proofs the kernels'
/// launch bounds. With `proveBalance` the last stage proves the counters
/// balanced (CounterBalance.h); without it the stages before stand alone.
bool verifyCrossCoreSync(Operation *function,
                         llvm::ArrayRef<BufferAccess> accesses,
                         const LaunchBoundsTable *launchBounds = nullptr,
                         bool proveBalance = true);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREVERIFY_H

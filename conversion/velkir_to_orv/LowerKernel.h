//===- LowerKernel.h - the per-kernel lowering driver -----------*- C++ -*-===//
//
// `lowerKernelToOrv` lowers one function: it builds the kernel's
// `KernelLoweringState`, materializes the typed addresses of the entry
// arguments, of the UB Tensors built in the body and of the cube operands,
// rejects Tensors whose shape is not static where the hardware needs it,
// records the cube operand formats and the MX producer pairing, sets the
// copy pad value, and applies every lowering pattern set with the greedy
// driver under the kernel's rewrite listener.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_LOWERKERNEL_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_LOWERKERNEL_H

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/PatternMatch.h"
#include "llvm/ADT/STLFunctionalExtras.h"

namespace mlir {
namespace velkir {

struct KernelLoweringState;

/// Adds patterns of the caller's to a kernel's pattern set, after the
/// lowering's own.
using ExtraKernelPatterns =
    llvm::function_ref<void(RewritePatternSet &, KernelLoweringState &)>;

/// Lowers `function` unless `passFailed` is already set, with
/// `extraPatterns` (when given) added to the pattern set; on failure it has
/// reported its diagnostics and sets `passFailed`. An automatically
/// synchronized kernel is lowered under the same listener as any other,
/// which holds every rewrite to the synchronization proved before.
void lowerKernelToOrv(bool &passFailed, MLIRContext *context,
                      func::FuncOp function,
                      ExtraKernelPatterns extraPatterns = nullptr);

/// Whether `function` is a host function that launches kernels: such a
/// function is left to the host-operation pass.
bool isLaunchingHostFunction(func::FuncOp function);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_LOWERKERNEL_H

//===- KernelCommon.h - what both kernel writers share ----------*- C++ -*-===//
//
// The single-core kernel writer (DeviceKernel.cpp) and the mixed-kernel
// writer (MixedKernel.cpp) take their parameters from the same host launch,
// unpack their tensor arguments the same way, set the same control modes
// and hand the same operations of an entry block to the dispatcher. These
// are the pieces they share.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TARGET_ORVANEC_KERNELCOMMON_H
#define TOLVERNDSL_TARGET_ORVANEC_KERNELCOMMON_H

#include "target/orvanec/OrvaneCEmitter.h"

#include "dialect/velkir/VelkirTypes.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

namespace mlir {
namespace orvanec {

/// The threads per block a SIMT kernel is declared for
/// (`__launch_bounds__`), and so the most a SIMT launch may ask for.
inline constexpr uint64_t kSimtLaunchBounds = 2048;

/// One operand of the kernel-argument group of a kernel's launch.
struct KernelLaunchArgument {
  uint32_t position;
  Type type;
  bool isTensor;
};

/// The launch arguments of a kernel and the numbering of its tensors: the
/// k-th tensor operand of the launch has ordinal k.
struct KernelLaunchArguments {
  llvm::SmallVector<KernelLaunchArgument> records;
  /// Launch position to tensor ordinal.
  llvm::DenseMap<uint32_t, unsigned> tensorOrdinals;
  /// Tensor types by ordinal.
  llvm::SmallVector<velkir::TensorType> tensorTypes;
};

/// The arguments of the first launch of `callee` in the module's host
/// functions; empty when nothing launches it.
KernelLaunchArguments collectKernelLaunchArguments(OrvaneCEmitter &emitter,
                                                   llvm::StringRef callee);

/// The arguments a launch of `kernel` would pass: its parameters, for a
/// kernel that nothing in the module launches.
KernelLaunchArguments collectKernelParameterArguments(func::FuncOp kernel);

/// "__gm__ <type>* gm<k> = gm<k>_arg.ptr;" for every tensor ordinal.
void emitTensorUnpacking(OrvaneCEmitter &emitter,
                         llvm::ArrayRef<velkir::TensorType> tensorTypes,
                         llvm::ArrayRef<std::string> gmNames);

/// Whether a GM allocation is written by the dispatcher rather than standing
/// for a kernel argument: a 64-bit integer allocation without an argument
/// index or byte offset (a scalar scratch array).
bool isBodyAllocation(memref::AllocOp alloc);

/// Whether an operation of a kernel's entry block goes to the dispatcher:
/// not the return, and of the allocations only the body allocations in GM
/// (parameters and buffer declarations stand for the others).
bool isKernelBodyOperation(Operation &op);

/// Whether `root` holds an `orvsimt.vf`.
bool containsSimtVf(Operation *root);

/// The declarations of a kernel's on-chip buffers: pooled UB storage when
/// `pooled` (SIMT code), one declaration each otherwise, then a blank line.
bool emitKernelBufferDeclarations(OrvaneCEmitter &emitter,
                                  llvm::ArrayRef<memref::AllocOp> allocs,
                                  llvm::ArrayRef<std::string> names,
                                  bool pooled);

/// The control modes a kernel's operations need.
struct KernelControlModes {
  /// A saturating vector cast.
  bool fp8Saturation = false;
  /// A multiply-accumulate in MX mode.
  bool matrixLayout = false;
  /// A multiply-accumulate with a ZuFloat8 left matrix.
  bool zuFloat8 = false;
};

/// Whether `root` holds a saturating `orvvec.cast`.
bool hasSaturatingCast(Operation *root);

/// The matrix layout and ZuFloat8 modes of the multiply-accumulates in
/// `root`.
void scanMatrixControlModes(Operation *root, KernelControlModes &modes);

/// The FP8 saturation set-up (two lines and a blank line) and its restore.
void emitFp8SaturationSetup(OrvaneCEmitter &emitter);
void emitFp8SaturationRestore(OrvaneCEmitter &emitter);

/// The matrix layout and ZuFloat8 set-up lines (each followed by a blank
/// line), and their clears, in the order layout then ZuFloat8.
void emitMatrixControlSetup(OrvaneCEmitter &emitter,
                            const KernelControlModes &modes);
void emitMatrixControlClear(OrvaneCEmitter &emitter,
                            const KernelControlModes &modes);

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_KERNELCOMMON_H

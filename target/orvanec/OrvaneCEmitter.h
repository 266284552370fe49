//===- OrvaneCEmitter.h - the context of one OrvaneC translation -*- C++ -*-===//
//
// One `OrvaneCEmitter` exists per translation. It owns the output stream
// reference, the indentation depth, the one name counter behind every
// generated C name, the table from SSA values to the text that stands for
// them, the sticky failure flag, and the tables that several emitter steps
// and operation printers share. Every emitter function and every operation
// printer works on it; nothing survives the translation and no global state
// exists.
//
// Emitter steps report a failure as an error diagnostic (on the operation
// concerned, or on the module) and return false; every caller returns false
// at once. A value without a name is the exception: `getSsaName` writes
// "<?>", reports once per value, sets `failed`, and the translation goes on
// so that all missing names are reported in one run.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TARGET_ORVANEC_ORVANECEMITTER_H
#define TOLVERNDSL_TARGET_ORVANEC_ORVANECEMITTER_H

#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace mlir {
namespace orvanec {

/// SSA value (operation result or block argument) to the text that stands
/// for it in C: a C identifier or, for a value a printer folds, the C
/// expression text. Users paste either where the value is used.
using ValueNameTable = llvm::DenseMap<Value, std::string>;

/// Integer constants known at translation time. Invariant: when a value has
/// an entry, its text in the `ValueNameTable` is the decimal text of that
/// entry (optional "-", digits, no suffix) and no declaration of the value
/// is ever written. Floating-point values never enter the table; it is never
/// cleared during a translation.
using FoldedConstantTable = llvm::DenseMap<Value, int64_t>;

class OrvaneCEmitter {
public:
  explicit OrvaneCEmitter(llvm::raw_ostream &os) : os(os) {}
  OrvaneCEmitter(const OrvaneCEmitter &) = delete;
  OrvaneCEmitter &operator=(const OrvaneCEmitter &) = delete;

  //===--------------------------------------------------------------------===//
  // State, in declaration order
  //===--------------------------------------------------------------------===//

  /// Where all text goes; owned by the entry.
  llvm::raw_ostream &os;
  /// Current indentation depth: four spaces per level.
  uint32_t indentLevel = 0;
  /// The one counter behind every generated name of the translation.
  uint32_t nameCounter = 0;
  /// SSA value to the text that stands for it in C.
  ValueNameTable valueNames;
  /// Kernel C name to the pair of kernel-kind numbers passed to the
  /// profiling begin callback of a launch (cube 0/0, vector 2/0, mixed 4/2).
  std::map<std::string, std::pair<uint32_t, uint32_t>> KernelKindTable;
  /// The "_sua_" unaligned-store state variables of the current SIMD VF
  /// function.
  std::set<std::string> storeUnalignStateNames;
  /// The "_sqsts_" squeeze-status pointer variables of the current SIMD VF
  /// function.
  std::set<std::string> squeezeStatusPointerNames;
  /// Base pointer C name to (element C type, "_pu_" variable name) of the
  /// post-update pointers of the current SIMD VF function.
  std::map<std::string, std::pair<std::string, std::string>>
      postUpdatePointerDecls;
  /// Values for which the missing-name diagnostic was already given.
  llvm::DenseSet<Value> reportedUnnamedValues;
  /// Sticky: a name was missing, the translation fails at its end.
  bool failed = false;
  /// The absent-value diagnostic was already given (once per translation).
  bool reportedAbsentValue = false;
  /// Integer constants known at translation time (see the table's type).
  FoldedConstantTable foldedConstants;
  /// The module being translated, set after the first validation walk; the
  /// fallback location of diagnostics.
  ModuleOp module;
  /// The module is pure SIMT: no SIMD entry kernel.
  bool pureSimt = false;
  /// Kernel argument tensor structures already written.
  std::set<std::string> kernelArgTensorStructNames;
  /// The C name given to each data structure.
  std::map<std::string, velkir::DataStructType> datastructNames;
  /// Data structures in the order their declarations are written (nested
  /// structures before the structures that contain them).
  llvm::SmallVector<velkir::DataStructType, 6> datastructOrder;
  /// The core guard macro of the mixed-kernel branch being written; empty
  /// elsewhere.
  std::string currentCoreGuard;
  /// The C function name of each VF operation of the current kernel.
  llvm::DenseMap<Operation *, std::string> vfFunctionNames;

  //===--------------------------------------------------------------------===//
  // Naming
  //===--------------------------------------------------------------------===//

  /// The value's text when it has one (no number is consumed); otherwise
  /// binds and returns "<prefix><N>" with N the counter, which advances.
  std::string bindValueName(Value value, llvm::StringRef prefix);

  /// "<prefix><N>" with N the counter, which advances; binds nothing.
  std::string freshName(llvm::StringRef prefix);

  /// The text bound to `value`; "<?>" when there is none (reported once per
  /// value) or when `value` is null (reported once per translation). Never
  /// creates a name; either miss sets `failed`.
  std::string getSsaName(Value value);

  //===--------------------------------------------------------------------===//
  // Output helpers
  //===--------------------------------------------------------------------===//

  /// Writes the indentation of the current level and returns the stream.
  llvm::raw_ostream &indent();

  /// Reports that emitting `what` is not available in this build: an error
  /// on `op` naming it. Always returns false, so a caller returns its result
  /// directly.
  bool reportUnavailable(Operation *op, llvm::StringRef what);

  //===--------------------------------------------------------------------===//
  // Module driver (ModuleDriver.cpp)
  //===--------------------------------------------------------------------===//

  /// Validates `module`, scans its features and writes its whole text to
  /// `os` in the fixed output order. True when every step succeeded and no
  /// name was missing.
  bool emitModule(ModuleOp module);

  /// Writes the kernel argument structure of `type` unless one of that name
  /// was written already.
  void emitKernelArgTensorStruct(velkir::TensorType type);

  /// Writes the kernel argument structure of a data-structure reference
  /// argument ("KernelArgTensor_uint8_t_1d") unless it was written already.
  void emitDataStructRefArgStruct();

  /// Writes the declaration of one data structure with its layout
  /// assertions.
  void emitDataStructDeclaration(velkir::DataStructType type);

  //===--------------------------------------------------------------------===//
  // Kernels and host stubs
  //===--------------------------------------------------------------------===//

  /// A single-core device kernel.
  bool emitDeviceKernel(func::FuncOp kernel);
  /// A group of a cube half and a vector half written as one mixed kernel.
  bool emitMixKernel(func::FuncOp aicKernel, func::FuncOp aivKernel);
  /// The launch stub of one host function.
  bool emitHostStub(func::FuncOp hostFunction);
};

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_ORVANECEMITTER_H

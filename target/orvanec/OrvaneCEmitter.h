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

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdint>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace mlir {
namespace memref {
class AllocOp;
} // namespace memref
namespace scf {
class ForOp;
class IfOp;
class WhileOp;
} // namespace scf
namespace orvcube {
class CubeSyncNotifyOp;
class CubeSyncWaitOp;
class SyncPipeOp;
} // namespace orvcube
namespace orvsimt {
class VfOp;
} // namespace orvsimt
namespace orvvec {
class CreateMaskOp;
class SyncNotifyOp;
class SyncPipeOp;
class SyncWaitOp;
class VfOp;
} // namespace orvvec
namespace velkir {
struct ResolvedDataStructField;
} // namespace velkir

namespace orvanec {

struct KernelControlModes;

/// SSA value (operation result or block argument) to the text that stands
/// for it in C: a C identifier or, for a value a printer folds, the C
/// expression text. Users paste either where the value is used.
using ValueNameTable = llvm::DenseMap<Value, std::string>;

/// Integer constants known at translation time. Invariant: when a value has
/// an entry, its text in the `ValueNameTable` is the decimal text of that
/// entry (optional "-", digits, no suffix; the most negative 64-bit value,
/// which has no literal, is the expression
/// "(int64_t)(-9223372036854775807LL - 1)") and no declaration of the value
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
  /// The "_sua_" unaligned-store cursors declared in the current C scope:
  /// by the prologue of the SIMD VF function, or in line by a store
  /// sequence's begin.
  std::set<std::string> storeUnalignStateNames;
  /// The base C names whose "_sqsts_" squeeze-status pointers are declared
  /// in the current C scope.
  std::set<std::string> squeezeStatusPointerNames;
  /// The "_ul_" unaligned-load registers declared in the current C scope.
  std::set<std::string> unalignedLoadRegisters;
  /// Base pointer C name to (element C type, "_pu_" variable name) of the
  /// post-update pointers of the current SIMD VF function.
  std::map<std::string, std::pair<std::string, std::string>>
      postUpdatePointerDecls;
  /// Values for which the missing-name diagnostic was already given.
  llvm::DenseSet<Value> reportedUnnamedValues;
  /// (operation, type) pairs for which the missing-C-type diagnostic was
  /// already given.
  llvm::DenseSet<std::pair<Operation *, Type>> reportedTypelessOps;
  /// Sticky: a name was missing, the translation fails at its end.
  bool failed = false;
  /// The absent-value diagnostic was already given (once per translation).
  bool reportedAbsentValue = false;
  /// Integer constants known at translation time (see the table's type).
  FoldedConstantTable foldedConstants;
  /// Signless integer values the text declares with an unsigned C type (the
  /// SIMT thread geometry and lane queries): a signed operation reads them
  /// through the signed type of their width.
  llvm::DenseSet<Value> unsignedDeclarations;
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
  /// The first `velkir.kernel_launch` of each callee in the host functions
  /// (module order, post-order inside each), found by one walk on first use.
  llvm::StringMap<Operation *> firstKernelLaunches;
  bool kernelLaunchesScanned = false;
  /// Fixpipe quantization tables set up so far; numbers the table buffers of
  /// the L0C vector prequantization.
  uint32_t fbTableCounter = 0;
  /// Tensor views whose kernel argument structures host launches declared,
  /// in order; a host loop forgets those declared in its body's C scope.
  llvm::SmallVector<Value> hostLaunchViews;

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
  // State variables declared in line
  //===--------------------------------------------------------------------===//

  /// The tables of the state variables that printers declare where they are
  /// first needed: post-update pointers, unaligned-load registers,
  /// unaligned-store cursors and squeeze-status pointers. A C scope saves
  /// them when it opens and restores them when it closes, so that nothing
  /// declared inside it is taken as declared after it.
  struct InLineDeclarations {
    std::map<std::string, std::pair<std::string, std::string>> postUpdatePointers;
    std::set<std::string> loadRegisters;
    std::set<std::string> storeCursors;
    std::set<std::string> statusPointers;
  };
  InLineDeclarations saveInLineDeclarations() const;
  void restoreInLineDeclarations(InLineDeclarations saved);
  /// Forgets every in-line declaration (a new C function starts).
  void clearInLineDeclarations();

  //===--------------------------------------------------------------------===//
  // Output helpers
  //===--------------------------------------------------------------------===//

  /// Writes the indentation of the current level and returns the stream.
  llvm::raw_ostream &indent();

  /// The C type of `type` (`getOrvaneCTypeName`). A type without one is
  /// reported at `op` (at the module when `op` is null), once per operation
  /// and type, and sets `failed`: text written with the returned name is
  /// never handed out.
  std::string getCTypeName(Type type, Operation *op);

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
  /// Writes the kernel argument structure a value of type `type` is passed
  /// in, if any, once per structure.
  void emitKernelArgStructFor(Type type);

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
  /// The first launch of the kernel `callee` in the module's host functions,
  /// or null.
  Operation *findFirstKernelLaunch(llvm::StringRef callee);
  /// A group of a cube half and a vector half written as one mixed kernel.
  bool emitMixKernel(func::FuncOp aicKernel, func::FuncOp aivKernel);
  /// One branch of a mixed kernel: "if <guard> {", the entry block of
  /// `function` through the dispatcher, its debug counter stores and "}".
  /// With `matrixModes`, the branch sets those control modes first and
  /// clears them last. False when an operation failed (the branch is still
  /// closed).
  bool emitCoreBranch(llvm::StringRef guard, func::FuncOp function,
                      const llvm::DenseMap<uint32_t, unsigned> &tensorOrdinals,
                      llvm::ArrayRef<std::string> gmNames,
                      const KernelControlModes *matrixModes);
  /// The launch stub of one host function.
  bool emitHostStub(func::FuncOp hostFunction);

  /// The fixed control-register reset at the top of every non-SIMT kernel.
  void emitKernelPrologue();

  //===--------------------------------------------------------------------===//
  // Kernel buffers and debug counters (KernelBuffers.cpp)
  //===--------------------------------------------------------------------===//

  /// Checks that an on-chip allocation can be declared (static shape, an
  /// element type with a bit width); an error on it otherwise.
  bool checkOnChipAllocation(memref::AllocOp alloc);
  /// One declaration line of an on-chip allocation named `name`.
  bool emitBufferDeclaration(memref::AllocOp alloc, llvm::StringRef name);
  /// The declarations of a kernel's on-chip allocations with its placed UB
  /// buffers pooled in one storage array, then a blank line.
  bool emitOnChipBufferDeclarations(llvm::ArrayRef<memref::AllocOp> allocs,
                                    llvm::ArrayRef<std::string> names);
  /// The debug counter stores listed on the kernel; `tensorOrdinals` maps a
  /// launch position to its tensor ordinal, `gmNames` an ordinal to the C
  /// name of the tensor's data pointer.
  void emitDebugCounterStores(
      func::FuncOp kernel,
      const llvm::DenseMap<uint32_t, unsigned> &tensorOrdinals,
      llvm::ArrayRef<std::string> gmNames);

  //===--------------------------------------------------------------------===//
  // Device operations (DeviceDispatch.cpp)
  //===--------------------------------------------------------------------===//

  /// Writes one operation of device code through the form of its class.
  /// True when it was written or needs no text; false after an error.
  bool emitDeviceOp(Operation *op);

  //===--------------------------------------------------------------------===//
  // Scalar-unit, memory and storage forms (ScalarUnitForms.cpp)
  //===--------------------------------------------------------------------===//

  /// The forms of the scalar unit, the pointer and address aliases, the
  /// scalar storage cast, fixed-length arrays, device `memref` allocation,
  /// load and store, and SSBUF scalar access. False after an error on `op`.
  bool emitScalarUnitForm(Operation *op);
  /// The declaration of `orvscalar.bind_local_ptr`: an integer handle for
  /// the MX scale views and the bias table, a pointer otherwise.
  void emitLocalPointerBinding(MemRefType type, llvm::StringRef name,
                               llvm::StringRef address);
  /// The subscript of a device memref element, "[<i>]" for rank 1, row-major
  /// "[(<i0>) * <s0> + ... + (<ir-1>)]" above, "[0]" for rank 0. None after
  /// an error on `op` when a stride needs a dynamic extent.
  std::optional<std::string> getMemRefSubscript(Operation *op, Value memref,
                                                ValueRange indices);

  //===--------------------------------------------------------------------===//
  // Native debug dumps (NativeDump.cpp)
  //===--------------------------------------------------------------------===//

  /// The form of `orvscalar.dump_tensor`, `orvvec.dump_tensor` and
  /// `orvvec.dump_reg`; failure after an error on `op`.
  LogicalResult emitNativeDumpOp(Operation *op);
  /// One guarded dump of `count` elements of `buffer` from `offset`, shown
  /// as `dumpType`, with an optional display shape; from a SIMD VF when
  /// `isVectorFunction`.
  LogicalResult emitNativeTensorDump(Operation *op, Value buffer, Value offset,
                                     Value desc, Value count, Type dumpType,
                                     llvm::ArrayRef<int64_t> shape,
                                     bool isVectorFunction);
  LogicalResult emitNativeRegisterDump(Operation *op);
  /// Opens the run-time guard of a dump: a descriptor within 32 bits and a
  /// count between 0 and `capacity`. Raises the indentation.
  void emitDumpGuard(Value desc, Value count, uint64_t capacity);
  /// A dump call's descriptor or count: "<digits>U" for a non-negative
  /// integer constant, else "static_cast<uint32_t>(<name>)".
  std::string formatDumpIndex(Value value);

  //===--------------------------------------------------------------------===//
  // Structured control flow (ControlFlow.cpp)
  //===--------------------------------------------------------------------===//

  bool emitForOp(scf::ForOp loop);
  /// Each branch's operations through `emitBranchBody` (the device forms by
  /// default), the results through variables declared before the `if`.
  bool emitIfOp(scf::IfOp branch,
                llvm::function_ref<bool(Block &)> emitBranchBody = {});
  bool emitWhileOp(scf::WhileOp loop);
  /// At most one unroll pragma line for `loop`; false after reporting a
  /// malformed unroll attribute.
  bool emitLoopUnrollPragma(Operation *loop);
  /// Every operation of `block` but its terminator, through `emitDeviceOp`.
  bool emitRegionBody(Block &block);
  /// `emitRegionBody` in its own C scope: post-update pointers declared in
  /// line inside it are forgotten afterwards.
  bool emitScopedRegionBody(Block &block);

  //===--------------------------------------------------------------------===//
  // VF functions (VfFunctions.cpp)
  //===--------------------------------------------------------------------===//

  /// Names and writes every VF function of `kernel`, before the kernel.
  bool emitVfFunctions(func::FuncOp kernel, llvm::StringRef baseName);
  bool emitSimdVfFunction(orvvec::VfOp vf, llvm::StringRef name);
  bool emitSimtVfFunction(orvsimt::VfOp vf, llvm::StringRef name);
  /// The call of the SIMD VF function written for `vf`.
  bool emitVfCall(orvvec::VfOp vf);
  /// The launch of the SIMT VF function written for `vf`; in a pure-SIMT
  /// module the region's body in place.
  bool emitSimtVfCall(orvsimt::VfOp vf);

  /// Walk steps of the SIMD VF prologue: each appends the declarations (or
  /// names) that the operation needs and that are not declared yet.
  void collectPostUpdatePointers(Operation *op,
                                 llvm::SmallVectorImpl<std::string> &prologue);
  void collectUnalignedStoreCursors(Operation *op,
                                    llvm::SmallVectorImpl<std::string> &cursors);
  /// Appends (status pointer name, base name) pairs.
  void collectSqueezeStatusPointers(
      Operation *op,
      llvm::SmallVectorImpl<std::pair<std::string, std::string>> &pointers);

  //===--------------------------------------------------------------------===//
  // Cube and vector control forms (ControlForms.cpp)
  //===--------------------------------------------------------------------===//

  bool emitSyncNotifyCall(orvvec::SyncNotifyOp op, llvm::StringRef function);
  bool emitSyncWaitCall(orvvec::SyncWaitOp op, llvm::StringRef function);
  bool emitCubeSyncNotifyCall(orvcube::CubeSyncNotifyOp op,
                              llvm::StringRef function);
  bool emitCubeSyncWaitCall(orvcube::CubeSyncWaitOp op,
                            llvm::StringRef function);
  bool emitSyncPipe(orvvec::SyncPipeOp op);
  bool emitCubeSyncPipe(orvcube::SyncPipeOp op);
  bool emitCreateMask(orvvec::CreateMaskOp op);
  /// The one-line barrier, whole-core synchronization and cube mode setter
  /// forms; nothing for any other operation.
  std::optional<bool> emitControlForm(Operation *op);
  /// Declares the register of `orvvec.squeeze_store_reg`, which its one
  /// `orvvec.store_unalign` user fills.
  LogicalResult emitSqueezeStoreRegOp(Operation *op);

  //===--------------------------------------------------------------------===//
  // SIMT forms: the `orvsimt` operations of SIMT VF functions and pure-SIMT
  // kernels, written in place. Each writes complete lines, binds its results
  // and returns false after an operation error on `op`; the dispatcher
  // hands each one only the classes of its own file.
  //===--------------------------------------------------------------------===//

  /// Thread geometry, lane and warp queries, barriers and fences,
  /// collectives, loads and stores, cache access and atomics
  /// (SimtForms.cpp).
  bool emitSimtForm(Operation *op);
  /// Named and generic math (SimtMath.cpp).
  bool emitSimtMathForm(Operation *op);
  /// Casts, bit casts, short vectors and NaN (SimtConversions.cpp).
  bool emitSimtConversionForm(Operation *op);

  //===--------------------------------------------------------------------===//
  // Operation printers. Each writes complete lines at the current
  // indentation, binds the names of its results itself and returns failure
  // after an error on the operation. `emitDeviceOp` hands every operation
  // class to one of them; the printers are defined in their own files.
  //===--------------------------------------------------------------------===//

  // Scalar arithmetic and constant folding.
  std::string getUnsignedOperand(Value value, bool promote);
  std::string getSignedOperand(Value value);
  bool tryFoldIntegerOperation(Value result, Value lhs, Value rhs,
                               llvm::StringRef opText);
  void printOperandNames(ValueRange operands, llvm::raw_ostream &stream);
  LogicalResult emitMulIOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitAddIOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitSubIOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitMulFOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitAddFOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitSubFOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitDivFOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitRemSIOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitDivSIOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitAndIOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitOrIOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitXOrIOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitRemUIOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitDivUIOp(Operation *op, llvm::StringRef opText);
  LogicalResult emitNegFOp(Operation *op);

  // Scalar constants and casts.
  LogicalResult emitConstantOp(Operation *op);
  LogicalResult emitIndexCastOp(Operation *op);
  LogicalResult emitTruncIOp(Operation *op);
  LogicalResult emitExtSIOp(Operation *op);
  LogicalResult emitIndexCastUIOp(Operation *op);
  LogicalResult emitExtUIOp(Operation *op);
  LogicalResult emitUIToFPOp(Operation *op);
  LogicalResult emitExtFOp(Operation *op);
  LogicalResult emitTruncFOp(Operation *op);
  LogicalResult emitSIToFPOp(Operation *op);
  LogicalResult emitFPToSIOp(Operation *op);
  LogicalResult emitFPToUIOp(Operation *op);
  LogicalResult emitBitcastOp(Operation *op);

  // Scalar comparison, selection and floating-point math.
  LogicalResult emitCmpFOp(Operation *op);
  LogicalResult emitCmpIOp(Operation *op);
  LogicalResult emitSelectOp(Operation *op);
  LogicalResult emitMinUIOp(Operation *op, llvm::StringRef cmpText);
  LogicalResult emitMaxUIOp(Operation *op, llvm::StringRef cmpText);
  LogicalResult emitMinSIOp(Operation *op, llvm::StringRef cmpText);
  LogicalResult emitMaxSIOp(Operation *op, llvm::StringRef cmpText);
  LogicalResult emitMinNumFOp(Operation *op, bool device);
  LogicalResult emitMaxNumFOp(Operation *op, bool device);
  LogicalResult emitRemFOp(Operation *op, bool device);
  LogicalResult emitShiftOp(Operation *op);
  LogicalResult emitRoundedDivisionOp(Operation *op);
  LogicalResult emitMinimumMaximumFOp(Operation *op);

  // Data-struct field and reference access.
  LogicalResult emitDataStructGetOp(Operation *op);
  LogicalResult emitDataStructSetOp(Operation *op);
  LogicalResult emitDataStructRefLoadOp(Operation *op);
  LogicalResult emitDataStructRefStoreOp(Operation *op);
  std::string getDataStructRefAddress(Value ref, Value index,
                                      const velkir::ResolvedDataStructField &field);

  // Busy-wait loops and intra-block set-up.
  LogicalResult emitCubeBusyWaitOp(Operation *op);
  LogicalResult emitVecBusyWaitOp(Operation *op);
  void emitIntraBlockInitOp(Operation *op);

  // Vector memory addressing and post-update pointers.
  std::string loadAddressText(Value base, Value offset);
  std::string storeAddressText(Value base, Value offset, Type elementType);
  std::string usePostUpdatePointer(Value base, llvm::StringRef scalarType);
  void addPostUpdatePointerDecl(llvm::SmallVectorImpl<std::string> &prologue,
                                Value base, llvm::StringRef scalarType);
  LogicalResult emitAddrGenOp(Operation *op);

  // Aligned vector register loads.
  LogicalResult emitLoadAlignOp(Operation *op);
  LogicalResult emitLoadAlignUpsampleOp(Operation *op);
  LogicalResult emitLoadAlignDownsampleOp(Operation *op);
  LogicalResult emitLoadAlignBrcOp(Operation *op);
  LogicalResult emitLoadAlignDeintlvOp(Operation *op);
  LogicalResult emitLoadAlignUnpackOp(Operation *op);
  LogicalResult emitLoadAlignMaskOp(Operation *op);
  LogicalResult emitLoadAlignStridedOp(Operation *op);

  // Aligned vector register stores.
  LogicalResult emitStoreAlignOp(Operation *op);
  LogicalResult emitStoreAlignFirstOp(Operation *op);
  LogicalResult emitStoreAlignPackOp(Operation *op);
  LogicalResult emitStoreAlignInterleaveOp(Operation *op);
  LogicalResult emitStoreAlignMaskOp(Operation *op);
  LogicalResult emitStoreAlignStridedOp(Operation *op);

  // Unaligned loads and squeeze stores.
  LogicalResult emitLoadUnalignInitOp(Operation *op);
  LogicalResult emitLoadUnalignOp(Operation *op);
  LogicalResult emitStoreUnalignBeginOp(Operation *op);
  LogicalResult emitStoreUnalignOp(Operation *op);
  LogicalResult emitStoreUnalignPostOp(Operation *op);
  LogicalResult emitStoreAlignSqueezeStatusOp(Operation *op);

  // Mask update, gather and scatter.
  LogicalResult emitUpdateMaskOp(Operation *op);
  LogicalResult emitGatherOp(Operation *op);
  LogicalResult emitGatherRegOp(Operation *op);
  LogicalResult emitGatherDatablockOp(Operation *op);
  LogicalResult emitScatterOp(Operation *op);

  // Vector element-wise binary operations.
  LogicalResult emitVectorBinaryOp(Operation *op, llvm::StringRef intrinsic);
  LogicalResult emitVectorAndOp(Operation *op);
  LogicalResult emitVectorXorOp(Operation *op);
  LogicalResult emitVectorSelectOp(Operation *op);
  LogicalResult emitVectorOrOp(Operation *op);
  LogicalResult emitVShlOp(Operation *op);
  LogicalResult emitVShrOp(Operation *op);

  // Vector division and two-address multiply-accumulate.
  LogicalResult emitVDivPrecisionOp(Operation *op);
  LogicalResult emitMaddTwoAddressOp(Operation *op);
  LogicalResult emitMulaTwoAddressOp(Operation *op);

  // Vector compare and mask logic.
  LogicalResult emitVectorCompareOp(Operation *op, llvm::StringRef intrinsic);
  LogicalResult emitMaskAndOp(Operation *op);
  LogicalResult emitMaskOrOp(Operation *op);
  LogicalResult emitMaskXorOp(Operation *op);
  LogicalResult emitMaskNotOp(Operation *op);

  // Vector pack, unpack, carry and two-result multiply.
  LogicalResult emitVPackOp(Operation *op);
  LogicalResult emitVUnpackOp(Operation *op);
  LogicalResult emitUnsqueezeOp(Operation *op);
  LogicalResult emitAddcOp(Operation *op);
  LogicalResult emitSubcOp(Operation *op);
  LogicalResult emitMullOp(Operation *op);

  // Vector unary operations and reductions.
  LogicalResult emitVectorUnaryOp(Operation *op, llvm::StringRef intrinsic);

  // Vector duplicates.
  LogicalResult emitDuplicateOp(Operation *op);
  LogicalResult emitDuplicateScalarOp(Operation *op);
  LogicalResult emitDuplicateScalarNoMaskOp(Operation *op);

  // Vector operations with a scalar operand.
  LogicalResult emitVectorScalarOp(Operation *op, llvm::StringRef intrinsic);
  LogicalResult emitVectorCompareScalarOp(Operation *op, llvm::StringRef intrinsic);
  LogicalResult emitAxpyTwoAddressOp(Operation *op);

  // Vector data movement.
  /// The C element type a copy casts its addresses to: the scalar C type of
  /// `elementType` ("double" for f64), except "int8_t" for the scale and
  /// sub-byte storage types and, with `eightBitFloatsAsBytes`, for every
  /// 8-bit float type too. Failure after an error at `op` for an element
  /// type without a C type: offsets count elements, so a byte pointer never
  /// stands in for one.
  FailureOr<std::string> getCopyElementType(Operation *op, Type elementType,
                                            bool eightBitFloatsAsBytes);
  /// The call that switches on atomic accumulation into GM elements of
  /// `gmElementType` (f32, f16, bf16, signless i8, i16, i32); failure after
  /// an error at `op` for any other type. Shared with the cube copies.
  FailureOr<std::string> getAtomicAddSetter(Operation *op, Type gmElementType);
  LogicalResult emitCopyGM2UBOp(Operation *op);
  LogicalResult emitCopyGM2UBLoopOp(Operation *op);
  LogicalResult emitCopyGM2UBNDDMAOp(Operation *op);
  LogicalResult emitSetCopyPadValOp(Operation *op);
  LogicalResult emitCopyUB2GMOp(Operation *op);
  LogicalResult emitCopyUB2L1Op(Operation *op);
  LogicalResult emitCopyUB2L1StridedOp(Operation *op);

  // Vector cast and reinterpret.
  LogicalResult emitVCastOp(Operation *op);
  LogicalResult emitReinterpretOp(Operation *op);

  // Vector interleave, squeeze, arange and histograms.
  LogicalResult emitInterleaveOp(Operation *op);
  LogicalResult emitDeinterleaveOp(Operation *op);
  LogicalResult emitMaskInterleaveOp(Operation *op);
  LogicalResult emitMaskDeinterleaveOp(Operation *op);
  LogicalResult emitVArangeOp(Operation *op);
  LogicalResult emitVFrequencyHistogramOp(Operation *op);
  LogicalResult emitVCumulativeHistogramOp(Operation *op);

  // Vector synchronization and buffer locks.
  LogicalResult emitSyncIntraArriveOp(Operation *op, llvm::StringRef intrinsic);
  LogicalResult emitSyncIntraWaitOp(Operation *op, llvm::StringRef intrinsic);
  LogicalResult emitGetBufOp(Operation *op, llvm::StringRef intrinsic);
  LogicalResult emitReleaseBufOp(Operation *op, llvm::StringRef intrinsic);
  LogicalResult emitSyncBlockArriveOp(Operation *op);
  LogicalResult emitSyncBlockWaitOp(Operation *op);
  LogicalResult emitCubeSyncBlockArriveOp(Operation *op);
  LogicalResult emitCubeSyncBlockWaitOp(Operation *op);

  // Matrix multiply-accumulate.
  LogicalResult emitMmadOp(Operation *op);

  // L0C output copies.
  LogicalResult emitCopyL0C2GMOp(Operation *op);
  LogicalResult emitCopyL0C2UBOp(Operation *op);
  LogicalResult emitCopyL0C2L1Op(Operation *op);
  void emitL0cScalarPrequant(Value scale);
  void emitL0cVectorPrequant(Value table, int64_t tableBytes);
  /// The scale set-up of an L0C copy with a constant dequantization scale.
  void emitL0cCopyPrequant(double scale);
  /// The one `orv_copy_l0c2gm` call line, from the eight operand texts the
  /// copy printer prepared, the quantization mode name and three flags.
  void emitL0cCopyCall(llvm::ArrayRef<std::string> operandTexts,
                       llvm::StringRef quantMode, bool flagA, bool flagB,
                       bool flagC);

  // GM to L1 copies and L1 fills.
  LogicalResult emitCopyGM2L1Op(Operation *op);
  LogicalResult emitCopyGM2L1BurstOp(Operation *op);
  LogicalResult emitCopyGM2L1BurstLoopOp(Operation *op);
  LogicalResult emitCopyGM2L1HighDimOp(Operation *op);
  LogicalResult emitFillL1Op(Operation *op);

  // L1 outbound copies.
  LogicalResult emitCopyL12GMOp(Operation *op);
  LogicalResult emitCopyL12L0AOp(Operation *op);
  LogicalResult emitCopyL13DToL0AOp(Operation *op);
  LogicalResult emitCopyL12L0BOp(Operation *op);
  LogicalResult emitCopyL12L0BTransOp(Operation *op);
  LogicalResult emitCopyL12BTOp(Operation *op);
  LogicalResult emitCopyL12BTSizeOp(Operation *op);
  LogicalResult emitCopyL12FBOp(Operation *op);
  LogicalResult emitCopyL12FBSizeOp(Operation *op);
  LogicalResult emitCopyL12UBOp(Operation *op);

  // Cube configuration setters.
  LogicalResult emitCubeSetterCall(llvm::StringRef intrinsic, llvm::ArrayRef<Value> operands,
                                   llvm::ArrayRef<llvm::StringRef> castTypes);
  LogicalResult emitCubeScalarConfigSetter(llvm::StringRef intrinsic,
                                           llvm::StringRef stagingType, Value value);
  LogicalResult emitCubeStructConfigSetter(llvm::StringRef intrinsic,
                                           llvm::StringRef configType, Value value);

  // Cube intra-block synchronization and buffer locks.
  LogicalResult emitCubeSyncIntraArriveOp(Operation *op, llvm::StringRef intrinsic);
  LogicalResult emitCubeSyncIntraWaitOp(Operation *op, llvm::StringRef intrinsic);
  LogicalResult emitCubeGetBufOp(Operation *op, llvm::StringRef intrinsic);
  LogicalResult emitCubeReleaseBufOp(Operation *op, llvm::StringRef intrinsic);
};

/// "PIPE_" and the upper-cased pipe keyword; "PIPE_NULL" for p_null and
/// "PIPE_FIX" for the fixpipe.
std::string getPipeName(orvenum::Pipe pipe);

/// The pipe argument of the synchronization and lock intrinsics: the
/// upper-cased pipe keyword, "P_NULL" unchanged, "FIXPIPE" as "PIPE_FIX",
/// every other with the prefix "PIPE_".
std::string getPipeCName(llvm::StringRef keyword);
std::string getPipeCName(orvenum::Pipe pipe);

/// Whether a `memref.alloc` in device code writes no text: it carries an
/// argument index or a byte offset (the kernel writers declare it), or its
/// elements are not 64-bit integers.
bool skipsDeviceAllocDeclaration(memref::AllocOp alloc);

/// The C text of a floating-point constant of `type` (f16, bf16, f32 or
/// f64) that denotes exactly the bits of `value`: a finite number with the
/// digits that read back to it (bf16 through the f32 number it equals), an
/// infinity through the compiler's builtin, a NaN through its
/// bits (sign, payload and the signalling bit kept).
std::string getFloatConstantText(const llvm::APFloat &value, Type type);

/// The C text of an integer constant; the most negative 64-bit value is
/// written as an expression of `int64_t`, as no literal spells it.
std::string getIntegerConstantText(int64_t value);

/// The descriptor operations, whose values other operations fold into their
/// own text.
bool isDescriptorOp(Operation *op);
/// Whether every user of a pointer value is a descriptor operation (or it
/// has none).
bool isDescriptorOnlyPointer(Value value);

/// Whether `emitDeviceOp` has a form for the operation class `id`, and how
/// many classes it has forms for.
bool hasDeviceOpHandler(TypeID id);
size_t getDeviceOpHandlerCount();

/// A dispatch-table entry that runs the printer method `Printer`, which takes
/// the operation only.
template <LogicalResult (OrvaneCEmitter::*Printer)(Operation *)>
bool printWith(OrvaneCEmitter &emitter, Operation *op) {
  return succeeded((emitter.*Printer)(op));
}

/// After a translation of `module` succeeded: false, after an error on the
/// function, when a function's name or a name the text derives from it
/// (stub entry points, frame and schema names) is a name the text uses for
/// something else where the two meet in C++ scope, another derived name, or
/// `main` (EmittedNames.cpp).
bool checkEmittedNameClashes(ModuleOp module);

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_ORVANECEMITTER_H

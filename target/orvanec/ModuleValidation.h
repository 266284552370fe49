//===- ModuleValidation.h - checks and feature scan of a module -*- C++ -*-===//
//
// Before the module driver writes a single character it checks that the
// module can be expressed in OrvaneC and finds out which headers and fixed
// texts the module needs. Every check reports on the operation concerned and
// returns false; the scans never fail.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TARGET_ORVANEC_MODULEVALIDATION_H
#define TOLVERNDSL_TARGET_ORVANEC_MODULEVALIDATION_H

#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/IR/BuiltinOps.h"

namespace mlir {
namespace orvanec {

class OrvaneCEmitter;

/// What a module uses, as far as the output layout depends on it. All false
/// at the start of a translation; the scans only ever set fields.
struct OrvaneCFeatureSet {
  bool hasHostFunctions = false;
  bool nativeDumpRequiresBarAll = false;
  bool hasSimt = false;
  bool simtUsesFp16 = false;
  bool simtUsesBf16 = false;
  bool simtUsesFp8 = false;
  bool needsScalarCompute = false;
  bool needsKernelOperator = false;
  bool needsDump = false;
  bool needsVfDebug = false;
  bool needsAtomic = false;
  bool needsRegCompute = false;
  bool needsXcomm = false;
  bool needsB64 = false;
  bool needsCrossCoreFftsHelper = false;
  bool needsIntraBlock = false;
};

/// Every `velkir.assume_positive` of the module gets an error; false when
/// there was at least one.
bool rejectUneliminatedOps(ModuleOp module);

/// Pure SIMT kernels and SIMD entry kernels may not share a module; sets the
/// emitter's `pureSimt` when a non-host function is marked pure SIMT.
bool checkPureSimtRule(OrvaneCEmitter &emitter, ModuleOp module);

/// Per function, in module order: the symbol name must be a plain C
/// identifier, the signature must pass the C ABI check, and a device
/// function may hold no f64 value; every argument of a device kernel's
/// first host launch must have a C type.
bool checkFunctions(ModuleOp module);

/// The bytes a static allocation occupies from its offset: its elements, or
/// the storage the lowering recorded when that is larger, or the largest
/// 64-bit count for one whose bits do not fit 64 bits; none for a dynamic
/// shape or an element without a width.
std::optional<uint64_t> getAllocationBytes(memref::AllocOp alloc);

/// The C ABI check of the operand, result and block argument types of every
/// operation, post-order.
bool checkOperationTypes(ModuleOp module);

/// Names every data structure of the module (signatures first, then the
/// operand and result types of every operation) into the emitter's
/// `datastructNames` and `datastructOrder`, which are emptied first.
bool assignModuleDatastructNames(OrvaneCEmitter &emitter, ModuleOp module);

/// Registers the data structure `type` and those nested in it; a type that
/// is not a data structure is accepted and ignored. Rejections (reserved or
/// conflicting C name) are reported at `op`.
bool assignDatastructNames(OrvaneCEmitter &emitter, Type type, Operation *op);

/// The module-wide scan: dump operations, SIMT regions and the element
/// types used in SIMT code.
void scanModuleFeatures(OrvaneCFeatureSet &features, ModuleOp module);

/// The per-function scans, in module order, each skipped once its feature is
/// known; a module with SIMT code then also needs the kernel operator text.
void scanFunctionFeatures(OrvaneCFeatureSet &features, ModuleOp module);

/// Whether the module uses 64-bit vector elements or 64-bit masks.
bool scanNeedsB64(ModuleOp module);

/// Whether a device kernel holds an intra-block synchronization operation.
bool scanNeedsIntraBlock(ModuleOp module);

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_MODULEVALIDATION_H

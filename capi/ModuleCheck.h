//===- ModuleCheck.h - argument checks shared by the C API ------*- C++ -*-===//

#ifndef TOLVERNDSL_CAPI_MODULECHECK_H
#define TOLVERNDSL_CAPI_MODULECHECK_H

#include "mlir-c/IR.h"
#include "mlir/CAPI/IR.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Verifier.h"

namespace mlir {
namespace velkir {
namespace capi {

/// The module behind `handle`, or null when the handle is null or the
/// operation is not a registered builtin.module.
inline ModuleOp getModuleArgument(MlirOperation handle) {
  if (mlirOperationIsNull(handle))
    return {};
  Operation *op = unwrap(handle);
  std::optional<RegisteredOperationName> name = op->getRegisteredInfo();
  if (!name || name->getTypeID() != TypeID::get<ModuleOp>())
    return {};
  return llvm::cast<ModuleOp>(op);
}

/// Whether `op` (and all it holds) passes its verifiers, as a parsed module
/// does: the entry points read operations through their accessors, which
/// assume what the verifiers check, so a module built operation by operation
/// is verified before anything reads it. A failure has emitted the
/// verifier's diagnostics.
inline bool isVerified(Operation *op) { return succeeded(mlir::verify(op)); }

} // namespace capi
} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CAPI_MODULECHECK_H

//===- Translate.cpp - C API translation to OrvaneC -----------------------===//

#include "capi/ModuleCheck.h"
#include "capi/Velkir.h"

#include "mlir/IR/Diagnostics.h"

#include <string>

using namespace mlir;

bool velkirTranslateToOrvaneC(MlirOperation module, MlirStringCallback callback,
                              void *userData) {
  if (mlirOperationIsNull(module) || !callback)
    return false;
  ModuleOp moduleOp = velkir::capi::getModuleArgument(module);
  if (!moduleOp)
    return false;
  (void)userData;
  moduleOp.emitError("OrvaneC translation is not implemented");
  return false;
}

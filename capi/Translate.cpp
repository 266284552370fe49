//===- Translate.cpp - C API translation to OrvaneC -----------------------===//

#include "capi/ModuleCheck.h"
#include "capi/Velkir.h"

#include "target/orvanec/OrvaneCTranslation.h"

#include <string>

using namespace mlir;

bool velkirTranslateToOrvaneC(MlirOperation module, MlirStringCallback callback,
                              void *userData) {
  if (mlirOperationIsNull(module) || !callback)
    return false;
  ModuleOp moduleOp = velkir::capi::getModuleArgument(module);
  if (!moduleOp || !velkir::capi::isVerified(moduleOp))
    return false;
  // The text is handed out whole and only on success: a failed translation
  // has reported why, and its partial text is never seen.
  std::string text;
  if (!orvanec::translateModuleToOrvaneC(moduleOp, text))
    return false;
  callback(MlirStringRef{text.data(), text.size()}, userData);
  return true;
}

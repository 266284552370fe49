//===- Registration.cpp - C API registration of dialects and passes ------===//
//
// Nothing registers itself when the library is loaded: the dialect handle,
// the dialect list and the pass registration are explicit calls.
//
//===----------------------------------------------------------------------===//

#include "capi/Velkir.h"

#include "dialect/velkir/VelkirDialect.h"
#include "tools/registration/RegisterDialects.h"
#include "tools/registration/RegisterPasses.h"

#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Registration.h"
#include "mlir/Transforms/Passes.h"

#include <mutex>

MLIR_DEFINE_CAPI_DIALECT_REGISTRATION(Velkir, velkir,
                                      mlir::velkir::VelkirDialect)

void velkirRegisterDialects(MlirDialectRegistry registry) {
  mlir::tolvern::registerAllDialects(*unwrap(registry));
}

void velkirRegisterAllPasses(void) {
  // MLIR's registry treats another pass under a taken argument as fatal; the
  // flag keeps concurrent and repeated calls from registering anything twice.
  static std::once_flag registered;
  std::call_once(registered, [] {
    mlir::registerTransformsPasses();
    mlir::tolvern::registerSystemPasses();
  });
}

//===- RegisterPasses.h - every pass of the system --------------*- C++ -*-===//
//
// The one place where the generated registration of the system's passes is
// instantiated; velkir-opt (and later the C API) register through it, so no
// pass library links another just to register it.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TOOLS_REGISTRATION_REGISTERPASSES_H
#define TOLVERNDSL_TOOLS_REGISTRATION_REGISTERPASSES_H

#include "llvm/ADT/ArrayRef.h"

#include <string>

namespace mlir {
namespace tolvern {

/// Registers every pass of the velkir pass group, then of the orvvec pass
/// group, with the global registry, in class-name order within each group.
/// Only the first call registers; later calls do nothing.
void registerSystemPasses();

/// Registers the system's passes (as registerSystemPasses does) and returns
/// their command-line arguments in registration order: the system's own
/// passes only, whatever upstream passes the process registers besides.
llvm::ArrayRef<std::string> systemPassArguments();

} // namespace tolvern
} // namespace mlir

#endif // TOLVERNDSL_TOOLS_REGISTRATION_REGISTERPASSES_H

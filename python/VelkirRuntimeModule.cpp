//===- VelkirRuntimeModule.cpp - the _velkir_runtime extension module -----===//
//
// Makes the system's passes and dialects known to MLIR from Python.
// Importing the module registers every pass once per process (a later import
// or an earlier registration by another host changes nothing);
// `register_dialects` fills a dialect registry of the `tolverndsl._mlir`
// bindings with the system's ten dialects. The module owns no state.
//
//===----------------------------------------------------------------------===//

#include "mlir/Bindings/Python/PybindAdaptors.h"

#include "capi/Velkir.h"

namespace py = pybind11;

PYBIND11_MODULE(_velkir_runtime, m) {
  m.doc() = "TolvernDSL MLIR runtime initialization bridge";
  velkirRegisterAllPasses();
  m.def(
      "register_dialects",
      [](MlirDialectRegistry registry) { velkirRegisterDialects(registry); },
      py::arg("registry"));
}

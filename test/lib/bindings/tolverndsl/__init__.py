# Stand-in for the TolvernDSL package, for the tests and the main job (never
# shipped): it holds only the MLIR Python bindings package `_mlir` that the
# extension modules import.

# Test-only stand-in for the TolvernDSL package: it holds only the MLIR Python
# bindings package `_mlir` that the extension modules import.

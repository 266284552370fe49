# Test-only stand-in for the MLIR Python bindings: `ir` and `passmanager` over
# the MLIR C API of libTOLVERNDSLPythonCAPI (native part: `_native`).

# Stand-in for the MLIR Python bindings, for the tests and the main job:
# `ir` and `passmanager` over the MLIR C API of libTOLVERNDSLPythonCAPI
# (native part: `_native`).

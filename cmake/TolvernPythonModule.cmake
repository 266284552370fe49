# CPython 3.12 extension modules built with Debian's pybind11 against the
# interpreter of Python312.cmake. They reach MLIR only through the one shared
# library libTOLVERNDSLPythonCAPI (its C API and MLIR's), so a process that
# loads several of them holds one MLIR.

execute_process(
  COMMAND ${VELKIR_PYTHON} -c
    "import sysconfig; print(sysconfig.get_paths()['include']); print(sysconfig.get_config_var('EXT_SUFFIX'))"
  OUTPUT_VARIABLE _velkir_python_config
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _velkir_python_rc)
if(NOT _velkir_python_rc EQUAL 0)
  message(FATAL_ERROR "cannot read the configuration of ${VELKIR_PYTHON}")
endif()
string(REPLACE "\n" ";" _velkir_python_config "${_velkir_python_config}")
list(GET _velkir_python_config 0 VELKIR_PYTHON_INCLUDE_DIR)
list(GET _velkir_python_config 1 VELKIR_PYTHON_EXT_SUFFIX)

find_path(VELKIR_PYBIND11_INCLUDE_DIR pybind11/pybind11.h
  HINTS /usr/include
  DOC "pybind11 headers (Debian's pybind11-dev)")
if(NOT VELKIR_PYBIND11_INCLUDE_DIR)
  message(FATAL_ERROR "pybind11 not found: install pybind11-dev")
endif()

# tolvern_add_python_module(<target> MODULE_NAME <name> OUTPUT_DIRECTORY <dir>
#                           RPATH <run path> SOURCES <files>...)
#
# A pybind11 module <name> (file <name><EXT_SUFFIX>) in <dir>, compiled with
# RTTI and exceptions (the rest of the project has neither) and with the
# capsule names of the `tolverndsl._mlir` bindings and pybind11's detailed
# conversion errors, linked to
# libTOLVERNDSLPythonCAPI by file so that none of the MLIR archives behind
# that target reach the module. MLIR's Python adaptors are header code that
# calls two out-of-line LLVM helpers (llvm::Twine::str and SmallVector
# growth), which the library does not export; they come from LLVM's static
# Support archive and stay local to the module.
function(tolvern_add_python_module target)
  cmake_parse_arguments(ARG "" "MODULE_NAME;OUTPUT_DIRECTORY;RPATH" "SOURCES" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${ARG_MODULE_NAME}"
    SUFFIX "${VELKIR_PYTHON_EXT_SUFFIX}"
    LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${ARG_RPATH}")
  target_include_directories(${target} SYSTEM PRIVATE
    ${VELKIR_PYTHON_INCLUDE_DIR} ${VELKIR_PYBIND11_INCLUDE_DIR})
  # Conversion errors name the Python type and the C++ type they failed on.
  target_compile_definitions(${target} PRIVATE
    MLIR_PYTHON_PACKAGE_PREFIX=tolverndsl._mlir.
    PYBIND11_DETAILED_ERROR_MESSAGES)
  target_compile_options(${target} PRIVATE -frtti -fexceptions)
  target_link_libraries(${target} PRIVATE
    $<TARGET_LINKER_FILE:TOLVERNDSLPythonCAPI>
    $<TARGET_FILE:LLVMSupport>
    $<TARGET_FILE:LLVMDemangle>)
  target_link_options(${target} PRIVATE
    -Wl,--exclude-libs,ALL -Wl,--gc-sections -Wl,--as-needed)
  add_dependencies(${target} TOLVERNDSLPythonCAPI)
endfunction()

# Checks the exported interface of the shared library: the C API symbols
# under the symbol version TOLVERNDSL_2.0, nothing exported but velkir* and
# mlir*, and no run-time dependency on libMLIR or libLLVM.
# Usage: cmake -DLIBRARY=<path> -DOBJDUMP=<objdump> -P CheckLibrary.cmake
execute_process(COMMAND ${OBJDUMP} -T ${LIBRARY}
  OUTPUT_VARIABLE dynamicSymbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -T ${LIBRARY} failed")
endif()
foreach(symbol IN ITEMS velkirTranslateToOrvaneC velkirRegisterAllPasses
                        mlirGetDialectHandle__velkir__ velkirTensorTypeGet
                        mlirContextCreate velkirRegisterDialects
                        velkirInferKernelArgumentAccess
                        velkirCaptureTargetBufferSync mlirTypeParseGet
                        mlirPassManagerRunOnOp)
  if(NOT dynamicSymbols MATCHES "\\.text[^\n]*TOLVERNDSL_2\\.0[ \t]+${symbol}\n")
    message(FATAL_ERROR "${symbol} is not exported under TOLVERNDSL_2.0")
  endif()
endforeach()

string(REPLACE "\n" ";" lines "${dynamicSymbols}")
foreach(line IN LISTS lines)
  # Defined symbols only (undefined ones show *UND*).
  if(line MATCHES "^[0-9a-f]+ [^\n]*(\\.text|\\.data|\\.bss|\\.rodata)[^\n]*[ \t]([^ \t]+)$")
    set(name "${CMAKE_MATCH_2}")
    if(NOT name MATCHES "^(velkir|mlir)")
      message(FATAL_ERROR "unexpected exported symbol: ${line}")
    endif()
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
  OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(headers MATCHES "NEEDED[ \t]+lib(LLVM|MLIR)[^\n]*")
  message(FATAL_ERROR "the library needs ${CMAKE_MATCH_0}")
endif()

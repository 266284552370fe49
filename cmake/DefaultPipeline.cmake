# The default pass pipeline lives in one place, examples/compile_kernel.py,
# as the Python assignment
#
#   PIPELINE = (
#       "piece one"
#       "piece two"
#   )
#
# of adjacent string literals, one a line. This reads it at configure time
# into VELKIR_DEFAULT_PIPELINE (for the C++ tools' generated header and the
# lit configuration) and reconfigures when the file changes. Anything else
# between the parentheses is an error: the copies must never drift apart.
set(_velkir_pipeline_source "${PROJECT_SOURCE_DIR}/examples/compile_kernel.py")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY
  CMAKE_CONFIGURE_DEPENDS "${_velkir_pipeline_source}")
file(READ "${_velkir_pipeline_source}" _velkir_pipeline_text)
string(FIND "${_velkir_pipeline_text}" "\nPIPELINE = (\n" _velkir_pipeline_begin)
if(_velkir_pipeline_begin EQUAL -1)
  message(FATAL_ERROR "${_velkir_pipeline_source} has no line "
    "'PIPELINE = (' starting the default pipeline")
endif()
string(SUBSTRING "${_velkir_pipeline_text}" ${_velkir_pipeline_begin} -1
  _velkir_pipeline_text)
string(LENGTH "\nPIPELINE = (\n" _velkir_pipeline_skip)
string(SUBSTRING "${_velkir_pipeline_text}" ${_velkir_pipeline_skip} -1
  _velkir_pipeline_text)
string(FIND "${_velkir_pipeline_text}" "\n)\n" _velkir_pipeline_end)
if(_velkir_pipeline_end EQUAL -1)
  message(FATAL_ERROR "${_velkir_pipeline_source}: the default pipeline "
    "has no line ')' closing it")
endif()
string(SUBSTRING "${_velkir_pipeline_text}" 0 ${_velkir_pipeline_end}
  _velkir_pipeline_block)
if(_velkir_pipeline_block MATCHES ";")
  message(FATAL_ERROR "${_velkir_pipeline_source}: the default pipeline "
    "holds a ';', which CMake would split lists at")
endif()
string(REGEX REPLACE "\"[^\"\\\\\n]*\"" "" _velkir_pipeline_rest
  "${_velkir_pipeline_block}")
string(STRIP "${_velkir_pipeline_rest}" _velkir_pipeline_rest)
if(NOT _velkir_pipeline_rest STREQUAL "")
  message(FATAL_ERROR "${_velkir_pipeline_source}: the default pipeline "
    "must be plain string literals, one a line; found '${_velkir_pipeline_rest}'")
endif()
string(REGEX MATCHALL "\"[^\"\\\\\n]*\"" _velkir_pipeline_pieces
  "${_velkir_pipeline_block}")
set(VELKIR_DEFAULT_PIPELINE "")
foreach(_piece IN LISTS _velkir_pipeline_pieces)
  string(REGEX REPLACE "^\"(.*)\"$" "\\1" _piece "${_piece}")
  string(APPEND VELKIR_DEFAULT_PIPELINE "${_piece}")
endforeach()
if(VELKIR_DEFAULT_PIPELINE STREQUAL "")
  message(FATAL_ERROR "${_velkir_pipeline_source}: the default pipeline is empty")
endif()

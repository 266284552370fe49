# Python 3.12 comes from the machine's pyenv. The lit tests run with it, and
# the extension modules are built against it.
if(NOT VELKIR_PYTHON)
  find_program(PYENV_PROGRAM pyenv HINTS $ENV{HOME}/.pyenv/bin /root/.pyenv/bin)
  if(PYENV_PROGRAM)
    execute_process(COMMAND ${PYENV_PROGRAM} prefix 3.12.1
      OUTPUT_VARIABLE _py_prefix OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _py_rc ERROR_QUIET)
    if(_py_rc EQUAL 0 AND EXISTS "${_py_prefix}/bin/python3.12")
      set(VELKIR_PYTHON "${_py_prefix}/bin/python3.12")
    endif()
  endif()
endif()
if(NOT VELKIR_PYTHON OR NOT EXISTS "${VELKIR_PYTHON}")
  message(FATAL_ERROR
    "Python 3.12 not found: 'pyenv prefix 3.12.1' must name an installed "
    "Python 3.12.1 (or pass -DVELKIR_PYTHON=/path/to/python3.12)")
endif()
set(VELKIR_PYTHON "${VELKIR_PYTHON}" CACHE FILEPATH "Python 3.12 interpreter")
message(STATUS "Using Python ${VELKIR_PYTHON}")

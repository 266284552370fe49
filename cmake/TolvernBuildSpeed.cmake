# Build time: unity builds and precompiled headers for every C++ target of
# the project, set up once here after all targets are defined, so that a new
# source file or a new library needs no edit in this file.
#
# Unity builds. Each target's hand-written C++ sources are batched by folder:
# the files of one folder (sorted by name) are split into batches of at most
# VELKIR_UNITY_BATCH_SIZE files of near-equal size, and each batch is compiled
# as one translation unit (UNITY_BUILD_MODE GROUP, one UNITY_GROUP per batch).
# Generated sources (in the build folder, e.g. the sharded operation
# definitions) stay translation units of their own: they were split for size.
# A source that cannot share a translation unit sets
# SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt. Files of one
# folder therefore must not define file-local names (anonymous namespace,
# `static`) that clash with each other's, nor leave macros defined that
# change the meaning of a later file.
#
# Precompiled headers. The MLIR and LLVM headers that nearly every source
# includes (cmake/TolvernPrecompiled.h) are compiled once for the dialect
# libraries, which share one set of compile flags, and reused by all of them
# (REUSE_FROM). With clang, every other library uses the same headers plus
# the public headers of the project's dialects
# (cmake/TolvernPrecompiledDialects.h, after the tablegen targets that
# generate them), compiled once too; with GCC they share the first one. A
# target with other flags (the unit tests) compiles its own.
# The Python modules (RTTI and exceptions on) and the C programs go without.
#
# VELKIR_UNITY_BUILD=OFF and VELKIR_PRECOMPILED_HEADERS=OFF turn these off,
# e.g. to check that every file compiles on its own.
option(VELKIR_UNITY_BUILD "Compile the sources of each folder in batches" ON)
set(VELKIR_UNITY_BATCH_SIZE 12 CACHE STRING
  "Largest number of sources in one unity batch")
option(VELKIR_PRECOMPILED_HEADERS
  "Precompile the MLIR and LLVM headers every source includes" ON)

# ccache caches compilations that use a precompiled header only with these
# settings (its manual, "Precompiled headers"): the header's own defines and
# time stamps must not enter the hash, and clang must not embed the
# precompiled header's time stamp. Set through the launcher so that every
# build of the project has them, whatever the user's ccache configuration.
if(CCACHE_PROGRAM AND VELKIR_PRECOMPILED_HEADERS)
  set(_tolvern_ccache_launcher ${CMAKE_COMMAND} -E env
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
    ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_tolvern_ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_tolvern_ccache_launcher})
endif()
if(VELKIR_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH
    ${CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH} -Xclang -fno-pch-timestamp)
endif()

set(TOLVERN_PRECOMPILED_HEADER
  "${CMAKE_CURRENT_LIST_DIR}/TolvernPrecompiled.h")
set(TOLVERN_PRECOMPILED_DIALECTS_HEADER
  "${CMAKE_CURRENT_LIST_DIR}/TolvernPrecompiledDialects.h")

# Collects the build-system targets of `dir` and its subfolders into `out`.
function(_tolvern_collect_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _tolvern_collect_targets("${subdir}" subTargets)
    list(APPEND targets ${subTargets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The hand-written C++ sources of `target` as absolute paths.
function(_tolvern_cxx_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(sourceDir ${target} SOURCE_DIR)
  set(result)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${sourceDir}/${source}")
    endif()
    cmake_path(NORMAL_PATH source)
    string(FIND "${source}" "${PROJECT_BINARY_DIR}/" inBuild)
    if(inBuild EQUAL 0)
      continue()
    endif()
    list(APPEND result "${source}")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Puts the sources of `target` into per-folder batches.
function(_tolvern_unity_batches target)
  _tolvern_cxx_sources(${target} sources)
  list(LENGTH sources count)
  if(count LESS 2)
    return()
  endif()
  set(folders)
  foreach(source IN LISTS sources)
    cmake_path(GET source PARENT_PATH folder)
    list(APPEND folders "${folder}")
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    set(members)
    foreach(source IN LISTS sources)
      cmake_path(GET source PARENT_PATH sourceFolder)
      if(sourceFolder STREQUAL folder)
        list(APPEND members "${source}")
      endif()
    endforeach()
    list(SORT members)
    list(LENGTH members size)
    # ceil(size / batch size) batches, filled round the sorted list in turn
    # would scatter neighbours; fill them in order instead, sizes differing
    # by at most one.
    math(EXPR batches
      "(${size} + ${VELKIR_UNITY_BATCH_SIZE} - 1) / ${VELKIR_UNITY_BATCH_SIZE}")
    file(RELATIVE_PATH relFolder "${PROJECT_SOURCE_DIR}" "${folder}")
    string(MAKE_C_IDENTIFIER "${relFolder}" groupStem)
    set(index 0)
    foreach(member IN LISTS members)
      math(EXPR batch "${index} * ${batches} / ${size}")
      set_property(SOURCE "${member}" TARGET_DIRECTORY ${target}
        PROPERTY UNITY_GROUP "${groupStem}_${batch}")
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_MODE GROUP)
endfunction()

# Whether `target` compiles C++ with the project's common flags (no RTTI, no
# exceptions: the llvm_update_compile_flags of add_mlir_library and the
# tools).
function(_tolvern_common_flags target out)
  get_target_property(options ${target} COMPILE_OPTIONS)
  set(common TRUE)
  if(options AND ("-frtti" IN_LIST options OR "-fexceptions" IN_LIST options))
    set(common FALSE)
  endif()
  set(${out} ${common} PARENT_SCOPE)
endfunction()

# The tablegen targets of the project (`*IncGen`): the headers they generate
# are part of the dialects' precompiled header.
function(_tolvern_tablegen_targets targets out)
  set(result)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" AND target MATCHES "IncGen$")
      list(APPEND result ${target})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_tolvern_apply_build_speedups)
  _tolvern_collect_targets("${PROJECT_SOURCE_DIR}" targets)
  _tolvern_tablegen_targets("${targets}" tablegenTargets)
  # Two precompiled headers: the external one for the dialect libraries
  # (which generate the dialect headers), the external one plus the
  # dialects' public headers for everything else. Each is compiled once by
  # its first library and reused by the libraries with the same flags.
  set(pchOwner_external "")
  set(pchOwner_dialects "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(OBJECT_LIBRARY|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    _tolvern_cxx_sources(${target} sources)
    if(NOT sources)
      continue()
    endif()
    if(VELKIR_UNITY_BUILD)
      _tolvern_unity_batches(${target})
    endif()
    if(NOT VELKIR_PRECOMPILED_HEADERS)
      continue()
    endif()
    _tolvern_common_flags(${target} common)
    if(NOT common)
      continue()
    endif()
    get_target_property(sourceDir ${target} SOURCE_DIR)
    string(FIND "${sourceDir}/" "${PROJECT_SOURCE_DIR}/dialect/" inDialects)
    # GCC's precompiled header is a memory image that every unit loads whole
    # (with the dialect headers it doubles to some 690 MB and a cold build
    # got slower); clang reads its precompiled header lazily, so only clang
    # builds take the dialects' headers precompiled.
    if(inDialects EQUAL 0 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      set(kind external)
      set(header "${TOLVERN_PRECOMPILED_HEADER}")
    else()
      set(kind dialects)
      set(header "${TOLVERN_PRECOMPILED_DIALECTS_HEADER}")
    endif()
    # The libraries (add_mlir_library) share their kind's precompiled header
    # while their definitions and options agree with the first one's; any
    # other target (an executable, a shared library with its export macro)
    # compiles its own when it has more than one batch of sources to gain
    # from it.
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    get_target_property(options ${target} COMPILE_OPTIONS)
    set(signature "${definitions}|${options}")
    list(LENGTH sources count)
    set(owner "${pchOwner_${kind}}")
    if(type MATCHES "^(OBJECT|STATIC)_LIBRARY$"
       AND (NOT owner OR signature STREQUAL pchSignature_${kind}))
      if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
        continue()
      endif()
      set(pchOwner_${kind} ${target})
      set(pchSignature_${kind} "${signature}")
    elseif(count LESS_EQUAL VELKIR_UNITY_BATCH_SIZE)
      continue()
    endif()
    target_precompile_headers(${target} PRIVATE "${header}")
    if(kind STREQUAL "dialects" AND tablegenTargets)
      add_dependencies(${target} ${tablegenTargets})
    endif()
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}"
  CALL _tolvern_apply_build_speedups)

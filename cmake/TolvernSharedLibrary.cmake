# Links a shared library from static archives only: the system's own
# libraries and MLIR's and LLVM's archives, so that nothing loads libMLIR or
# libLLVM at run time.
#
# Debian's MLIR targets name LLVM through the one shared libLLVM (target
# `LLVM`), so the usual transitive linking would put libLLVM into the
# library. tolvern_link_static_closure walks the link closure of the given
# targets instead (after every target of the project is defined), puts each
# archive on the link line by file, replaces `LLVM` by LLVM's static
# component archives, and links everything in one group.

# LLVM's static archives that stand in for the shared libLLVM: every MLIR
# archive the library pulls in needs only these.
set(TOLVERN_STATIC_LLVM_COMPONENTS LLVMSupport LLVMDemangle)

function(_tolvern_closure_add kind value)
  set_property(GLOBAL APPEND PROPERTY _TOLVERN_CLOSURE_${kind} "${value}")
endfunction()

function(_tolvern_closure_walk item)
  if(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
    set(item "${CMAKE_MATCH_1}")
  elseif(item MATCHES "^\\$<" OR item STREQUAL "")
    return()
  endif()
  get_property(seen GLOBAL PROPERTY _TOLVERN_CLOSURE_SEEN)
  if("${item}" IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _TOLVERN_CLOSURE_SEEN "${item}")

  if(item STREQUAL "LLVM")
    foreach(component IN LISTS TOLVERN_STATIC_LLVM_COMPONENTS)
      _tolvern_closure_walk(${component})
    endforeach()
    return()
  endif()
  if(NOT TARGET "${item}")
    # System libraries by name or path; the compression libraries LLVM's
    # exports name by imported targets that may not be defined here.
    if(item STREQUAL "ZLIB::ZLIB")
      _tolvern_closure_add(SYSTEM z)
    elseif(item MATCHES "^zstd::")
      _tolvern_closure_add(SYSTEM zstd)
    elseif(NOT item MATCHES "::")
      _tolvern_closure_add(SYSTEM "${item}")
    endif()
    return()
  endif()

  get_target_property(aliased "${item}" ALIASED_TARGET)
  if(aliased)
    _tolvern_closure_walk("${aliased}")
    return()
  endif()
  get_target_property(type "${item}" TYPE)
  get_target_property(imported "${item}" IMPORTED)
  set(deps)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(deps "${item}" INTERFACE_LINK_LIBRARIES)
  elseif(imported)
    if(type STREQUAL "STATIC_LIBRARY")
      _tolvern_closure_add(ARCHIVE "${item}")
    else()
      _tolvern_closure_add(SYSTEM "$<TARGET_FILE:${item}>")
    endif()
    get_target_property(deps "${item}" INTERFACE_LINK_LIBRARIES)
  elseif(type STREQUAL "STATIC_LIBRARY")
    _tolvern_closure_add(ARCHIVE "${item}")
    get_target_property(deps "${item}" LINK_LIBRARIES)
    get_target_property(interfaceDeps "${item}" INTERFACE_LINK_LIBRARIES)
    if(interfaceDeps)
      list(APPEND deps ${interfaceDeps})
    endif()
  else()
    message(FATAL_ERROR
      "static link closure: ${item} is a ${type}, not a static library")
  endif()
  if(deps)
    foreach(dep IN LISTS deps)
      _tolvern_closure_walk("${dep}")
    endforeach()
  endif()
endfunction()

# Called deferred: links `target` with the static closure of `roots`, the
# archives of `wholeArchives` whole (their symbols are exported even when
# nothing in the library uses them).
function(_tolvern_link_static_closure_now target roots wholeArchives)
  set_property(GLOBAL PROPERTY _TOLVERN_CLOSURE_SEEN "")
  set_property(GLOBAL PROPERTY _TOLVERN_CLOSURE_ARCHIVE "")
  set_property(GLOBAL PROPERTY _TOLVERN_CLOSURE_SYSTEM "")
  foreach(root IN LISTS roots wholeArchives)
    _tolvern_closure_walk("${root}")
  endforeach()
  get_property(archives GLOBAL PROPERTY _TOLVERN_CLOSURE_ARCHIVE)
  get_property(systemLibs GLOBAL PROPERTY _TOLVERN_CLOSURE_SYSTEM)
  list(REMOVE_DUPLICATES systemLibs)

  set(linkItems "-Wl,--whole-archive")
  foreach(archive IN LISTS wholeArchives)
    list(APPEND linkItems "$<TARGET_FILE:${archive}>")
  endforeach()
  list(APPEND linkItems "-Wl,--no-whole-archive" "-Wl,--start-group")
  foreach(archive IN LISTS archives)
    if(NOT archive IN_LIST wholeArchives)
      list(APPEND linkItems "$<TARGET_FILE:${archive}>")
      get_target_property(imported "${archive}" IMPORTED)
      if(NOT imported)
        add_dependencies(${target} ${archive})
      endif()
    endif()
  endforeach()
  list(APPEND linkItems "-Wl,--end-group")
  foreach(lib IN LISTS systemLibs)
    if(lib MATCHES "^(/|\\$<|-)")
      list(APPEND linkItems "${lib}")
    else()
      list(APPEND linkItems "-l${lib}")
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${linkItems})
endfunction()

function(tolvern_link_static_closure target)
  cmake_parse_arguments(ARG "" "" "ROOTS;WHOLE_ARCHIVES" ${ARGN})
  # Deferred arguments are expanded when the call runs, so the values are
  # written into the call now.
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL
      _tolvern_link_static_closure_now [[${target}]] [[${ARG_ROOTS}]]
      [[${ARG_WHOLE_ARCHIVES}]])")
endfunction()

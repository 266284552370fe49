# Operation families: every dialect keeps one ODS file per family of
# operations under ops/, generated into <Family>.h.inc / <Family>.cpp.inc and
# compiled in its own translation unit (ops/<Family>.cpp), so that no single
# file carries all operations of a dialect.
#
#   tolvern_add_op_families(<prefix> <sources-var> <incgen-targets-var>
#                           FAMILIES <Family>... [DIR <dir>])
#
# generates each family's declarations and definitions, creates the target
# <prefix><Family>IncGen for it, and returns the family sources (to list in the
# dialect library) and the generation targets (its DEPENDS).
function(tolvern_add_op_families prefix sources_var targets_var)
  cmake_parse_arguments(ARG "" "DIR" "FAMILIES" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ops)
  endif()
  set(sources)
  set(targets)
  foreach(family ${ARG_FAMILIES})
    set(TABLEGEN_OUTPUT)
    set(LLVM_TARGET_DEFINITIONS ${ARG_DIR}/${family}.td)
    mlir_tablegen(${family}.h.inc -gen-op-decls)
    mlir_tablegen(${family}.cpp.inc -gen-op-defs)
    add_public_tablegen_target(${prefix}${family}IncGen)
    list(APPEND targets ${prefix}${family}IncGen)
    list(APPEND sources ${ARG_DIR}/${family}.cpp)
  endforeach()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${targets_var} ${targets} PARENT_SCOPE)
endfunction()

# Operation families: every dialect keeps one ODS file per family of
# operations under ops/, generated into <Family>.h.inc / <Family>.cpp.inc and
# compiled in its own translation unit (ops/<Family>.cpp), so that no single
# file carries all operations of a dialect.
#
#   tolvern_add_op_families(<prefix> <sources-var> <incgen-targets-var>
#                           FAMILIES <Family>... [DIR <dir>]
#                           [REGISTRY <Name>]
#                           [SHARDS <Family>:<count>...
#                            SHARD_PRELUDE <header> SHARD_HOOK <name>])
#
# generates each family's declarations and definitions, creates the target
# <prefix><Family>IncGen for it, and returns the family sources (to list in the
# dialect library) and the generation targets (its DEPENDS).
#
# With REGISTRY it also writes the dialect's two registration files, so that
# adding a family is one entry in the list:
#   <Name>OpClasses.h.inc  the class declarations of every family (included
#                          once by the dialect's operations header);
#   <Name>OpList.cpp.inc   one list of every operation, ordered by class name
#                          (`#define GET_OP_LIST` before including it inside
#                          `addOperations<...>()`).
#
# A family listed under SHARDS has its generated definitions split into
# <count> translation units (mlir-tblgen's op sharding), each a generated
# <Family>.shard<i>.cpp that includes SHARD_PRELUDE (the dialect's operation
# header) and one shard of <Family>.cpp.inc; ops/<Family>.cpp then holds only
# the hand-written code. The sharded output also defines registration hooks
# named after the dialect (SHARD_HOOK, e.g. registerFooDialectOperations);
# registration goes through the dialect's own list, so each sharded family
# gets family-local names for them and several families may be sharded.
function(tolvern_add_op_families prefix sources_var targets_var)
  cmake_parse_arguments(ARG "" "DIR;REGISTRY;SHARD_PRELUDE;SHARD_HOOK"
    "FAMILIES;SHARDS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ops)
  endif()
  set(sources)
  set(targets)
  foreach(family ${ARG_FAMILIES})
    set(shards 0)
    foreach(entry ${ARG_SHARDS})
      if(entry MATCHES "^${family}:([0-9]+)$")
        set(shards ${CMAKE_MATCH_1})
      endif()
    endforeach()

    set(TABLEGEN_OUTPUT)
    set(LLVM_TARGET_DEFINITIONS ${ARG_DIR}/${family}.td)
    if(shards GREATER 1)
      mlir_tablegen(${family}.h.inc -gen-op-decls -op-shard-count=${shards})
      mlir_tablegen(${family}.cpp.inc -gen-op-defs -op-shard-count=${shards})
      math(EXPR last "${shards} - 1")
      set(renames "")
      foreach(index RANGE ${last})
        string(APPEND renames "#define ${ARG_SHARD_HOOK}${index} "
          "${ARG_SHARD_HOOK}Of${family}${index}\n")
      endforeach()
      foreach(index RANGE ${last})
        set(shard ${CMAKE_CURRENT_BINARY_DIR}/${family}.shard${index}.cpp)
        file(CONFIGURE OUTPUT ${shard} CONTENT
"// Generated: shard ${index} of the operation definitions of ${family}.
#define ${ARG_SHARD_HOOK} ${ARG_SHARD_HOOK}Of${family}
${renames}#include \"${ARG_SHARD_PRELUDE}\"

#define GET_OP_DEFS_${index}
#include \"${family}.cpp.inc\"
" @ONLY)
        list(APPEND sources ${shard})
      endforeach()
    else()
      mlir_tablegen(${family}.h.inc -gen-op-decls)
      mlir_tablegen(${family}.cpp.inc -gen-op-defs)
    endif()
    add_public_tablegen_target(${prefix}${family}IncGen)
    list(APPEND targets ${prefix}${family}IncGen)
    list(APPEND sources ${ARG_DIR}/${family}.cpp)
  endforeach()
  if(ARG_REGISTRY)
    file(RELATIVE_PATH dialect_dir ${PROJECT_SOURCE_DIR}
      ${CMAKE_CURRENT_SOURCE_DIR})
    set(classes "// Generated from the family list in ${dialect_dir}/CMakeLists.txt.\n")
    set(list_td "// Generated from the family list in ${dialect_dir}/CMakeLists.txt.\n")
    foreach(family ${ARG_FAMILIES})
      string(APPEND classes
        "#define GET_OP_CLASSES\n#include \"${dialect_dir}/${family}.h.inc\"\n")
      string(APPEND list_td "include \"${dialect_dir}/${ARG_DIR}/${family}.td\"\n")
    endforeach()
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${ARG_REGISTRY}OpClasses.h.inc
      CONTENT "${classes}" @ONLY)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${ARG_REGISTRY}OpList.td
      CONTENT "${list_td}" @ONLY)
    # Only the GET_OP_LIST part of these definitions is used.
    set(TABLEGEN_OUTPUT)
    set(LLVM_TARGET_DEFINITIONS ${CMAKE_CURRENT_BINARY_DIR}/${ARG_REGISTRY}OpList.td)
    mlir_tablegen(${ARG_REGISTRY}OpList.cpp.inc -gen-op-defs)
    add_public_tablegen_target(${prefix}OpListIncGen)
    list(APPEND targets ${prefix}OpListIncGen)
  endif()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${targets_var} ${targets} PARENT_SCOPE)
endfunction()

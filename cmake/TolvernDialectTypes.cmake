# The dialect object and its types: every dialect generates its dialect class
# (<Name>Dialect.h.inc / .cpp.inc) and, unless it has no types of its own, its
# type classes (<Name>Types.h.inc / .cpp.inc) from one ODS file.
#
#   tolvern_add_dialect_types(<target> <td> <Name> <dialect> [NO_TYPES])
#
# creates the generation target <target> over <td>, for the dialect whose
# namespace is <dialect>. Like a plain add_public_tablegen_target in the
# calling directory, later generation targets there depend on this one.
function(tolvern_add_dialect_types target td name dialect)
  cmake_parse_arguments(ARG "NO_TYPES" "" "" ${ARGN})
  set(LLVM_TARGET_DEFINITIONS ${td})
  mlir_tablegen(${name}Dialect.h.inc -gen-dialect-decls -dialect=${dialect})
  mlir_tablegen(${name}Dialect.cpp.inc -gen-dialect-defs -dialect=${dialect})
  if(NOT ARG_NO_TYPES)
    mlir_tablegen(${name}Types.h.inc -gen-typedef-decls
      -typedefs-dialect=${dialect})
    mlir_tablegen(${name}Types.cpp.inc -gen-typedef-defs
      -typedefs-dialect=${dialect})
  endif()
  add_public_tablegen_target(${target})
  set(TABLEGEN_OUTPUT ${TABLEGEN_OUTPUT} PARENT_SCOPE)
  set(LLVM_COMMON_DEPENDS ${LLVM_COMMON_DEPENDS} PARENT_SCOPE)
endfunction()

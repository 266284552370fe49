//===- OrvaneCTypes.h - C text of MLIR types --------------------*- C++ -*-===//
//
// The C type texts the OrvaneC emitter writes for MLIR types (scalars,
// vector and mask registers, pointers and memrefs with their address-space
// qualifier, data structures, SIMT short vectors), the short integer names
// used inside conversion intrinsic names, the names of the kernel argument
// tensor structures, and the C ABI check run on every type of a module
// before any text is written. All functions are pure except `mapCAbiType`,
// which reports its rejection.
//
// Memory spaces are the integer memory spaces of the hardware dialects'
// memrefs (dialect/orvenum/MemRefSpace.h): 0 GM, 1 UB, 2 L1, 3 L0A, 4 L0B,
// 5 L0C, 6 and 7 the MX scale views of L0A and L0B, 8 BIAS, 9 SSBUF,
// 10 FBUF. Spaces 6, 7 and 8 hold integer handles ("uint64_t"), not
// pointers.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TARGET_ORVANEC_ORVANECTYPES_H
#define TOLVERNDSL_TARGET_ORVANEC_ORVANECTYPES_H

#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Types.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>

namespace mlir {
class Operation;

namespace orvanec {

/// The address-space qualifier of a memory-space number; 6, 7 and every
/// number above 10 give "__ubuf__".
llvm::StringRef getOrvAddressSpaceQualifier(uint32_t memorySpace);

/// The C scalar type of a data element ("double" for f64; "int8_t" for
/// anything unlisted, i1 and 8-bit integers included).
llvm::StringRef getOrvScalarTypeName(Type elementType);

/// The C type of a 256-byte vector register of `elementType` elements
/// ("vector_int4x2_t" for anything unlisted).
llvm::StringRef getOrvVectorTypeName(Type elementType);

/// The C type of a value of type `type`. Types without one (layouts,
/// address registers, odd integer widths, ...) give
/// `kUnsupportedTypeName`, a marker the emitter turns into a translation
/// error (`OrvaneCEmitter::getTypeName`); it never reaches emitted text.
std::string getOrvaneCTypeName(Type type);

/// What `getOrvaneCTypeName` gives for a type without C text; names no C
/// type.
inline constexpr llvm::StringLiteral kUnsupportedTypeName =
    "__tolverndsl_unsupported_type";

/// `type` as a diagnostic names it: in single quotes as MLIR prints it,
/// except that a data structure (and a reference to one, and an array of
/// them) is named by its C name: printed out in full, a structure nested
/// many levels deep would be exponentially long.
std::string getDiagnosticTypeText(Type type);

/// "uchar", "ushort", "uint", "ull" for unsigned integers of 8 to 64 bits,
/// "char", "short", "int", "ll" for signless and signed ones; empty for any
/// other width and for non-integers.
std::string getIntegerShortTypeName(Type type);

/// "KernelArgTensor_<ctype>_<rank>d", with "_nz<physical rank>d" appended
/// for an nd2nz tensor; ranks count leaves of the shapes.
std::string getKernelArgTensorStructName(velkir::TensorType type);

/// The kernel argument structure name of a data-structure reference.
inline constexpr llvm::StringLiteral kDataStructRefArgStructName =
    "KernelArgTensor_uint8_t_1d";

/// Scalars that have a C element type: f32, f16, bf16, the 8-bit floats,
/// the five velkir storage element types, unsigned integers of 8, 16, 32, 64
/// bits and signless integers of 1, 8, 16, 32, 64 bits.
bool isSupportedCScalarType(Type type);

/// The C ABI check: true when `type` can be expressed in OrvaneC; otherwise
/// one error at `op` and false.
bool mapCAbiType(Type type, Operation *op);

/// The same check, remembering accepted types in `accepted` so that a type
/// (and a data structure nested many times over) is looked into once: the
/// module checks share one set, which keeps them linear in the module.
bool mapCAbiType(Type type, Operation *op, llvm::DenseSet<Type> &accepted);

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_ORVANECTYPES_H

//===- VelkirBytecode.h - bytecode encoding of the velkir types -*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VELKIRBYTECODE_H
#define TOLVERNDSL_DIALECT_VELKIR_VELKIRBYTECODE_H

namespace mlir {
namespace velkir {

class VelkirDialect;

/// Adds the bytecode encoding of the velkir types (VelkirBytecode.cpp) to
/// `dialect`.
void addBytecodeInterface(VelkirDialect *dialect);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_VELKIRBYTECODE_H

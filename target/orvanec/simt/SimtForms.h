//===- SimtForms.h - names and helpers of the SIMT forms --------*- C++ -*-===//
//
// The naming functions behind the SIMT forms of the emitter (the conversion
// intrinsics of scalar casts and the three fixed name tables of the generic
// math operations), and the small helpers the three form files share. All
// functions are pure; the tables are built once per process, on first use,
// and never change afterwards.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TARGET_ORVANEC_SIMTFORMS_H
#define TOLVERNDSL_TARGET_ORVANEC_SIMTFORMS_H

#include "mlir/IR/Operation.h"
#include "mlir/IR/Types.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mlir {
namespace orvanec {
class OrvaneCEmitter;

/// The device intrinsic converting a `source` scalar to a `destination`
/// scalar with the rounding mode number `roundingMode` (rn 0 ... rh 7, na 6)
/// and optional saturation, for example "__float2half_rn_sat"; the empty
/// text when the device library has none for the pair (the caller writes a
/// C cast).
std::string getSimtConversionName(Type source, Type destination,
                                  uint32_t roundingMode, bool saturate);

/// The paired-half name of a one-operand math function applied to a SIMT
/// short vector ("sqrt" -> "h2sqrt"); empty when the table has no entry.
llvm::StringRef lookupSimtUnaryVectorFunction(llvm::StringRef function);
/// The paired-half name of a two-operand math function applied to SIMT
/// short vectors ("add" -> "__haddx2"); empty when the table has no entry.
llvm::StringRef lookupSimtBinaryVectorFunction(llvm::StringRef function);
/// The mask-producing comparison named by the stem of a "<stem>_mask"
/// function ("lt" -> "__hltux2_mask"); empty when the table has no entry.
llvm::StringRef lookupSimtMaskFunction(llvm::StringRef stem);

namespace simt {
/// The C name of operand `index` of `op`; the placeholder of a missing name
/// (reported, the translation fails) when `op` has fewer operands.
std::string operandName(OrvaneCEmitter &emitter, Operation *op,
                        unsigned index);

/// Reports "<what> '<text>' is not a C identifier" on `op` unless `text`
/// is a plain C identifier; the string checks of the forms, made before
/// anything is bound or written.
bool checkIdentifier(Operation *op, llvm::StringRef what,
                     llvm::StringRef text);

/// The unsupported-operation error of the dispatcher, for a class that a
/// SIMT form file does not write; false.
bool rejectOperation(Operation *op);
} // namespace simt

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_SIMTFORMS_H

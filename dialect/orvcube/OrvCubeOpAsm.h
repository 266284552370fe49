//===- OrvCubeOpAsm.h - custom directives of the orvcube forms --*- C++ -*-===//
//
// The pieces of the orvcube textual forms that the declarative formats
// cannot express: enumeration keywords that print `""` when the attribute is
// missing (unverified IR printed with assume-verified flags), and the scale
// and bias clauses of `orvcube.mmad`. The generated parsers and printers of
// every family call these.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_ORVCUBE_ORVCUBEOPASM_H
#define TOLVERNDSL_DIALECT_ORVCUBE_ORVCUBEOPASM_H

#include "mlir/IR/OpImplementation.h"

#include "dialect/orvenum/OrvEnums.h"

#include <optional>

namespace mlir {
namespace orvcube {

/// An enumeration attribute written as a bare keyword (or a quoted string):
/// `pipe`, the ZF32 rounding `mode` and the MMAD `direction`. An empty
/// quoted string leaves the attribute absent; a missing attribute prints as
/// `""`.
ParseResult parsePipeKeyword(OpAsmParser &parser, orvenum::PipeAttr &attr);
void printPipeKeyword(OpAsmPrinter &printer, Operation *op,
                      orvenum::PipeAttr attr);
ParseResult parseZF32RoundModeKeyword(OpAsmParser &parser,
                                      orvenum::ZF32RoundModeAttr &attr);
void printZF32RoundModeKeyword(OpAsmPrinter &printer, Operation *op,
                               orvenum::ZF32RoundModeAttr attr);
ParseResult parseMmadDirectionKeyword(OpAsmParser &parser,
                                      orvenum::MmadDirectionAttr &attr);
void printMmadDirectionKeyword(OpAsmPrinter &printer, Operation *op,
                               orvenum::MmadDirectionAttr attr);

/// The optional `scale(%scale_a, %scale_b)` clause of `orvcube.mmad`; each
/// operand inside is optional. Printed (with its leading blank) whenever
/// either operand is present.
ParseResult
parseMmadScale(OpAsmParser &parser,
               std::optional<OpAsmParser::UnresolvedOperand> &scaleA,
               std::optional<OpAsmParser::UnresolvedOperand> &scaleB);
void printMmadScale(OpAsmPrinter &printer, Operation *op, Value scaleA,
                    Value scaleB);

/// The optional `bias(%bias[%bias_offset] : type)` clause of `orvcube.mmad`;
/// the operands and the type inside are optional. Printed whenever the bias
/// or its offset is present.
ParseResult parseMmadBias(
    OpAsmParser &parser, std::optional<OpAsmParser::UnresolvedOperand> &bias,
    std::optional<OpAsmParser::UnresolvedOperand> &biasOffset, Type &biasType);
void printMmadBias(OpAsmPrinter &printer, Operation *op, Value bias,
                   Value biasOffset, Type biasType);

/// The optional `, T4, T5` tail of the `orvcube.mmad` type list: after a
/// comma, an optional scale_a type, a comma and an optional scale_b type.
/// Printed whenever either scale is present, each type only when its operand
/// is.
ParseResult parseMmadScaleTypes(OpAsmParser &parser, Type &scaleAType,
                                Type &scaleBType);
void printMmadScaleTypes(OpAsmPrinter &printer, Operation *op, Type scaleAType,
                         Type scaleBType);

} // namespace orvcube
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_ORVCUBE_ORVCUBEOPASM_H

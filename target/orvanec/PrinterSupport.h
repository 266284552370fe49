//===- PrinterSupport.h - texts shared by operation printers ---*- C++ -*-===//
//
// Pure helpers that compute pieces of OrvaneC text several operation
// printers share and that carry the accelerator API's vocabulary: the
// quantization modes of the L0C copies, the names of element conversion
// intrinsics, byte forms of element counts and address expressions of the
// GM to L1 copies. None of them keeps state or reports anything; callers
// decide what an empty or fallback answer means.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TARGET_ORVANEC_PRINTERSUPPORT_H
#define TOLVERNDSL_TARGET_ORVANEC_PRINTERSUPPORT_H

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Types.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>

namespace mlir {
class Operation;

namespace orvanec {

/// The "QuantMode_t::" enumerator of an L0C copy from accumulators of C type
/// `accumulatorType` ("int32_t" is integer accumulation, anything else float
/// accumulation) into elements of C type `destinationType`. A per-channel
/// scale table (`vectorScale`) takes precedence over one scalar scale
/// (`scalarScale`); pairs without a mode give "QuantMode_t::NoQuant".
std::string getQuantModeName(llvm::StringRef accumulatorType,
                             llvm::StringRef destinationType, bool vectorScale,
                             bool scalarScale);

/// The suffix of a rounding mode number in intrinsic names: "rn", "rna",
/// "rd", "ru", "rz", "ro", "rh" for 0 to 5 and 7; empty for na (6) and for
/// any number above 7.
llvm::StringRef getRoundingSuffix(uint32_t roundingMode);

/// The intrinsic (or helper function, or marker) converting `source`
/// elements to `destination` elements with the rounding mode number
/// `roundingMode`, optionally one part `part` of a packed register
/// (`hasPart`) and saturating (`saturate`). The empty text when the
/// conversion is not offered in that form; the caller reports it.
std::string getConversionIntrinsicName(Type source, Type destination,
                                       uint32_t roundingMode, int64_t part,
                                       bool hasPart, bool saturate);

/// The conversion name of a vector register cast with register layout
/// `layout` (when `hasLayout`): `getConversionIntrinsicName` with the part a
/// layout stands for, that is the layout plus one ("_v2" for layout 1) for a
/// layout other than 0, except for the packed e2m1 pairs to bf16, whose
/// helper takes the layout itself. Empty for a refused configuration; the
/// markers "BF16E8M0" and "TOLVERNDSL_F32_I64" select the cast printer's
/// special forms.
std::string selectCastIntrinsicName(Type source, Type destination,
                                    uint32_t roundingMode, uint32_t layout,
                                    bool hasLayout, bool saturate);

/// The byte count of `count` elements of `elementType`: divided, rounding a
/// last partial byte up, for the packed sub-byte types, unchanged for all
/// others (i1 included, which takes a byte per element).
std::string elementCountToByteExpr(llvm::StringRef count, Type elementType);

/// "(<qualifier> <type>*)(<base> + <offset>)".
std::string castAddressExpr(llvm::StringRef qualifier, llvm::StringRef type,
                            llvm::StringRef base, llvm::StringRef offset);

/// `value` unless it is exactly "0"; then `count` when `keepCount`, else
/// `count` rounded up to a multiple of 16.
std::string roundUpTo16Expr(llvm::StringRef value, bool keepCount,
                            llvm::StringRef count);

/// The error a failed data-structure field path is reported with, on the
/// load or store `op` being printed; the resolution appends its message.
InFlightDiagnostic emitFieldPathError(Operation *op);

/// `text` made fit to be part of a C identifier, one to one: every
/// character that is not an ASCII letter or digit becomes "_" followed by
/// its two lowercase hex digits ("s.buf" gives "s_2ebuf", "-3" gives
/// "_2d3", "_" gives "_5f"), so distinct texts give distinct results.
std::string escapeIdentifierText(llvm::StringRef text);

/// The state variables of the unaligned vector accesses, named after the C
/// texts of their base (and offset): "_ul_" esc(base) "_o" esc(offset) for
/// an unaligned-load register, "_sua_" esc(base) for an unaligned-store
/// cursor, "_sqsts_" esc(base) for a squeeze-status pointer.
std::string getUnalignedLoadRegisterName(llvm::StringRef base,
                                         llvm::StringRef offset);
std::string getUnalignedStoreCursorName(llvm::StringRef base);
std::string getSqueezeStatusPointerName(llvm::StringRef base);

/// Bytes of one element: 1 for the 8-bit storage types, 0 for the packed
/// 4-bit ones and for types without a width, else the builtin width / 8.
uint64_t getElementByteSize(Type elementType);

/// `text` as the contents of a C string literal: backslash, double quote,
/// tab and line feed escaped, every other byte outside printable ASCII as
/// three octal digits. Every C string literal written from IR text goes
/// through it.
std::string escapeCString(llvm::StringRef text);

/// The element type of `value`'s memref type; null for a null value and for
/// values of any other type.
Type getMemRefElementType(Value value);

/// A boolean as the C++ literal "true" or "false".
inline const char *boolText(bool value) { return value ? "true" : "false"; }

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_PRINTERSUPPORT_H

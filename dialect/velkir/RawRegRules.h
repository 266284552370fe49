//===- RawRegRules.h - element widths of raw register ops ------*- C++ -*-===//
//
// The queries behind the verifiers of the `velkir.raw_reg.*` operations,
// shared with the lowering of VF bodies: the raw bit width of a register or
// tensor element, the tensor a raw register operation addresses, and the
// element width a mask register was created for.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_RAWREGRULES_H
#define TOLVERNDSL_DIALECT_VELKIR_RAWREGRULES_H

#include "mlir/IR/Operation.h"
#include "mlir/IR/Types.h"
#include "mlir/IR/Value.h"

#include <cstdint>

namespace mlir {
namespace velkir {

/// Bits of one element: 8 for the 8-bit storage types, 4 for the packed
/// 4-bit pairs, the width of a builtin integer or float type (32 for tf32);
/// -1 for a null type and for any other type (index included).
int64_t getRawElementBitWidth(Type type);

/// The element type of the tensor behind `value` (a tensor, or a channel of
/// tensors). Otherwise reports on `op` "<name> must be a VELKIR memref or
/// channel tensor, got <type>" and fails.
FailureOr<Type> getRawTensorElementType(Operation *op, Value value,
                                        StringRef name);

/// The element width (8, 16 or 32) a mask register was created for: the
/// `elem_bits` of the `velkir.raw_reg.mask_load`, `orvvec.create_mask` or
/// `orvvec.update_mask` that defines it, looking through the logical mask
/// operations to their first operand. 0 when unknown: a null value, a block
/// argument, any other producer, an `elem_bits` that is no integer of at
/// most 32 bits, or a chain that comes back to a value already passed (IR
/// not yet checked for dominance).
uint32_t inferMaskElementBits(Value mask);

/// The mask rule of the masked register operations: `elementType` must have
/// a width, and a mask of known width must match it unless an operand of
/// `op` comes straight from `orvvec.create_mask`. Reports on `op` and fails
/// otherwise.
LogicalResult verifyRawMaskElementBits(Operation *op, Value mask,
                                       Type elementType);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_RAWREGRULES_H

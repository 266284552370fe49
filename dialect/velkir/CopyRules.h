//===- CopyRules.h - copy engine and formatted copy rules -------*- C++ -*-===//
//
// The rules the copy verifiers share, public so that the layout passes and
// the copy lowering resolve format, engine kind and capability exactly as
// the verifiers do. The `verify*` functions report one diagnostic on `op`
// and fail; the queries never report.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_COPYRULES_H
#define TOLVERNDSL_DIALECT_VELKIR_COPYRULES_H

#include "dialect/velkir/PhysicalFormat.h"
#include "dialect/velkir/VelkirEnums.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "mlir/IR/ValueRange.h"

#include <optional>

namespace mlir {
namespace velkir {

class MemCopyOp;

/// Whether `velkir.mem_copy` can move data from `src` to `dst` applying
/// `transform` (the copy capability table).
bool supportsCopyCapability(MemLoc src, MemLoc dst,
                            CopyFormatTransform transform);

/// The descriptor of a copy without an engine operand: every option at its
/// default, format auto.
CopyEngineType getDefaultCopyEngine(MLIRContext *context);

/// Self-consistency of a copy engine descriptor.
LogicalResult verifyCopyEngineOptions(Operation *op, CopyEngineType engine);

/// A constant `l2_cache_ctl` must be 0, 1, 2 or 4; other values pass.
LogicalResult verifyL2CacheCtl(Operation *op, Value value);

/// Bytes of one element: 1 for the storage-only types, the width rounded up
/// to bytes for builtin integers and floats; none otherwise.
std::optional<uint64_t> getElementByteSize(Type type);

/// The format transform's requirement on the physical formats of the two
/// tensors.
LogicalResult verifyFractalFormatTransform(Operation *op, TensorType dst,
                                           TensorType src,
                                           CopyFormatTransform transform);

/// At most one innermost padding count per side, each constant within one
/// 32-byte DataBlock of the source's elements.
LogicalResult verifyGmToL1PaddingCounts(Operation *op, TensorType src,
                                        ValueRange values);

/// An nd2nz/dn2nz copy from a tile slice with declared alignments needs
/// alignments on the trailing matrix axes that fit the fractal.
LogicalResult verifyAlignedFormattedCopy(MemCopyOp op,
                                         CopyFormatTransform transform);

/// The N-dimensional DMA rules (nothing unless the resolved kind is nddma).
LogicalResult verifyNddmaCopy(MemCopyOp op, TensorType src, TensorType dst);

/// A padding list of an NDDMA copy: empty, or `rank` entries whose
/// constants lie in [0, 255].
LogicalResult verifyNddmaPaddingList(Operation *op, int64_t rank,
                                     ValueRange values, StringRef name);

/// The destination span in bytes of an L1 -> UB copy from `src` into `dst`:
/// both physical footprints static, the destination's a positive multiple
/// of one 32-byte DataBlock, no larger than the source's and below the
/// 65535-DataBlock burst limit. The first failing rule is reported on `op`.
/// The copy verifier and the copy decomposition both apply it, so the
/// decomposed burst covers exactly the bytes the verifier admitted.
FailureOr<int64_t> verifyL1ToUBSpan(Operation *op, TensorType dst,
                                    TensorType src);

/// Element offset of (row, col) in the tensor's physical storage; none when
/// it is not statically known.
std::optional<int64_t> getPhysicalElementOffset(TensorType tensor, int64_t row,
                                                int64_t col);

/// `accumulator` times `factor` when the factor is positive and the product
/// fits a signed 64-bit integer; none otherwise.
std::optional<int64_t> checkedMulUpperBound(int64_t accumulator,
                                            int64_t factor);

/// The DMA parameters of a whole copy of FRACTAL_NZ storage bounded by the
/// physical shape `bound` (outer extents, then the 16-row and C0 axes):
/// one burst per outer fractal stripe.
struct FractalNzBoundProducts {
  /// The product of the entries before the last three.
  int64_t nBurst = 0;
  /// The product of the last three entries, in elements.
  int64_t burstLen = 0;
  /// nBurst x burstLen elements.
  int64_t allocation = 0;
  int64_t allocationBits = 0;
  int64_t burstLenBits = 0;
};

/// The products of `bound` for elements of `bitWidth` bits, formed with
/// `checkedMulUpperBound`; when one fails, none and `failedProduct` names it
/// ("nBurst", "burstLen", "allocation", "allocation bits", "burstLen bits").
std::optional<FractalNzBoundProducts>
computeFractalNzBoundProducts(ArrayRef<int64_t> bound, int64_t bitWidth,
                              StringRef &failedProduct);

/// The first limit `products` break, as its diagnostic text: whole bytes in
/// the allocation and in one burst, the 512 KiB L1 budget, the 32-bit burst
/// count and byte length of the copy. None when every limit holds.
std::optional<StringRef>
checkFractalNzBoundLimits(const FractalNzBoundProducts &products);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_COPYRULES_H

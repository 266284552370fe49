//===- MatmulMAxis.h - M axis of a matmul's left operand ---------*- C++ -*-===//
//
// How a matmul operand was loaded into L0A or L0B (transposed or not, from a
// DN-mapped source or not) decides which of its two axes is M. The scan
// here finds, among the fills before a matmul in its block, the last one
// that provably writes its left operand, unless a later fill (at the top
// level or inside a region) may write it too; `inferMatmulLhsMAxis` records
// the answer, or the seed recorded for the operand's views, as the matmul's
// `lhs_m_axis`.
//
// A `MatmulMAxisScanner` belongs to one function and lists the fills of a
// block once; its proof state remembers identity answers, so it must not
// outlive changes to the fills or their operands.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_MATMULMAXIS_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_MATMULMAXIS_H

#include "transforms/layout/LayoutInferenceState.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/IR/Block.h"
#include "llvm/ADT/DenseMap.h"

#include <memory>
#include <optional>

namespace mlir {
namespace velkir {

/// A value an L0A or L0B fill writes and the M axis it gives the value.
struct MAxisFill {
  Value filled;
  int64_t axis = 0;
};

/// The fill an operation performs, if any.
std::optional<MAxisFill> getMAxisFill(Operation *op);

/// The result of a scan: the axis and whether it was found.
struct MAxisScan {
  int64_t axis = 0;
  bool found = false;
};

class MatmulMAxisScanner {
public:
  MatmulMAxisScanner();
  ~MatmulMAxisScanner();
  MatmulMAxisScanner(const MatmulMAxisScanner &) = delete;
  MatmulMAxisScanner &operator=(const MatmulMAxisScanner &) = delete;

  /// The M axis of `value` as filled before `matmul` in its block.
  MAxisScan scan(Value value, Operation *matmul);

  /// Beyond this many fills looked at, the scan answers "not found".
  static constexpr unsigned kMaxFills = 64;

private:
  struct BlockFill {
    Operation *op;   // the top-level operation performing or holding it
    MAxisFill fill;
    bool nested;     // inside a region of `op`
  };
  const SmallVector<BlockFill> &fillsOf(Block *block);

  std::unique_ptr<SyncProofState> proofs;
  llvm::DenseMap<Block *, SmallVector<BlockFill>> blockFills;
};

/// Sets `lhs_m_axis` of `matmul` from the scan, else from the seeds of its
/// left operand's views; leaves it unchanged when neither answers.
void inferMatmulLhsMAxis(LayoutInferenceState &state,
                         MatmulMAxisScanner &scanner, Operation *matmul);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_MATMULMAXIS_H

//===- MxMetadata.h - MX scale and transpose metadata of matmuls -*- C++ -*-===//
//
// An automatic `velkir.matmul` reads its left operand from L0A and its right
// operand from L0B. The loads that filled those buffers decide whether the
// matrices were transposed and whether they carry MX block scales, possibly
// through selections among several buffer slots. `prepareMxMetadata` traces
// the loads that reach every such matmul, checks that every possible input
// slot agrees and writes `lhs_m_axis`, `rhs_n_axis` and `mx_mode` onto the
// matmul, marked by `velkir.mx_metadata_prepared`. It also marks the
// `velkir.dma_gm2l1` copies that bring in MX scales of a transposed right
// matrix (`velkir.mx_transpose_pair`) and checks independent MX scale loads.
//
// The expansion of Buffer accesses runs it first, and the lowering runs it
// again on every function; the second run does nothing once every matmul is
// marked.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_MXMETADATA_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_MXMETADATA_H

#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Dominance.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// One (load, Buffer declaration) pair.
struct MatrixLoadRecord {
  Operation *load = nullptr;
  /// The load's destination with its matrix views stripped.
  Value viewRoot;
  /// The load carries MX scales.
  bool mx = false;
  /// 1 when the matrix was loaded transposed, else 0.
  int64_t axis = 0;
};

/// The metadata that reaches a value at a consumer.
struct MatrixMetadata {
  bool mx = false;
  int64_t axis = 0;
  bool valid = false;
};

/// The state of one preparation.
struct MxMetadataState {
  explicit MxMetadataState(Operation *function) : dominance(function) {}

  /// The records of each Buffer declaration, in insertion order.
  llvm::DenseMap<Value, SmallVector<MatrixLoadRecord, 2>> records;
  /// The Buffer declarations of the MX scales of transposed right matrices.
  llvm::DenseSet<Value> transposedMxScales;
  /// Resource proofs; range queries see no launch bounds.
  SyncProofContext proofs;
  DominanceInfo dominance;
  bool failed = false;
};

/// Whether some `velkir.matmul` under `function` lacks
/// `velkir.mx_metadata_prepared`.
bool needsMxMetadataPreparation(Operation *function);

/// Prepares the metadata of every matmul under `function`. Failure means
/// that at least one error was emitted; every offending operation is
/// reported.
LogicalResult prepareMxMetadata(Operation *function);

/// Appends the records of `load` writing `destination` from `source`. An
/// `axisOverride` replaces the orientation computed from `transposes` and
/// the source layout. An untraceable destination is reported on the load.
void recordMatrixLoadMetadata(MxMetadataState &state, Operation *load,
                              Value destination, Value source,
                              bool transposes, bool mx,
                              std::optional<int64_t> axisOverride);

/// The metadata of the loads that reach `value` at `consumer`.
MatrixMetadata resolveReachingMatrixMetadata(MxMetadataState &state,
                                             Value value, Operation *consumer);

/// `value` followed back through Buffer bindings and matrix views.
Value stripMatrixViews(Value value);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_MXMETADATA_H

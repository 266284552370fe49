//===- MxMetadata.cpp - MX scale and transpose metadata of matmuls --------===//

#include "transforms/kernel/MxMetadata.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

bool mlir::velkir::needsMxMetadataPreparation(Operation *function) {
  bool needed = false;
  function->walk([&](MatMulOp matmul) {
    if (matmul->hasAttr(attr::kMxMetadataPrepared))
      return WalkResult::advance();
    needed = true;
    return WalkResult::interrupt();
  });
  return needed;
}

LogicalResult mlir::velkir::prepareMxMetadata(Operation *function) {
  if (!needsMxMetadataPreparation(function))
    return success();
  return function->emitError("MX metadata preparation is not available yet");
}

void mlir::velkir::recordMatrixLoadMetadata(MxMetadataState &state,
                                            Operation *load, Value, Value,
                                            bool, bool,
                                            std::optional<int64_t>) {
  load->emitError("cannot trace selected-slot load metadata");
  state.failed = true;
}

MatrixMetadata mlir::velkir::resolveReachingMatrixMetadata(MxMetadataState &,
                                                           Value,
                                                           Operation *) {
  return MatrixMetadata();
}

Value mlir::velkir::stripMatrixViews(Value value) { return value; }

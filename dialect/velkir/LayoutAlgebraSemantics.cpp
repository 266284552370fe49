//===- LayoutAlgebraSemantics.cpp - layout-algebra rules ------------------===//
//
// Hand-written verifiers and result-type inference of the layout-algebra
// operations (ops/LayoutAlgebraOps.td).
//
// PLACEHOLDERS, to be replaced by the real rules:
//   verify (accepts everything):
//     MakeShapeOp, MakeStrideOp, MakeTileOp, MakeCoordOp, ExtractDimOp,
//     Crd2IdxOp, CeilDivOp, MakePartitionTilerOp, PartitionValidOp,
//     AssumePositiveOp, IntSelectOp
//   inferReturnTypes (infers nothing and fails):
//     ExtractShapeOp, ExtractStrideOp, ExtractPhysicalShapeOp,
//     ExtractPhysicalStrideOp, ExtractLayoutOp, ExtractPhysicalLayoutOp,
//     Idx2CrdOp, CeilDivOp
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Verifiers
//===----------------------------------------------------------------------===//

LogicalResult MakeShapeOp::verify() { return success(); }
LogicalResult MakeStrideOp::verify() { return success(); }
LogicalResult MakeTileOp::verify() { return success(); }
LogicalResult MakeCoordOp::verify() { return success(); }
LogicalResult ExtractDimOp::verify() { return success(); }
LogicalResult Crd2IdxOp::verify() { return success(); }
LogicalResult CeilDivOp::verify() { return success(); }
LogicalResult MakePartitionTilerOp::verify() { return success(); }
LogicalResult PartitionValidOp::verify() { return success(); }
LogicalResult AssumePositiveOp::verify() { return success(); }
LogicalResult IntSelectOp::verify() { return success(); }

//===----------------------------------------------------------------------===//
// Result-type inference
//===----------------------------------------------------------------------===//

#define VELKIR_PLACEHOLDER_INFERENCE(OpClass)                                  \
  LogicalResult OpClass::inferReturnTypes(                                     \
      MLIRContext *, std::optional<Location>, ValueRange, DictionaryAttr,      \
      OpaqueProperties, RegionRange, SmallVectorImpl<Type> &) {                \
    return failure();                                                          \
  }

VELKIR_PLACEHOLDER_INFERENCE(ExtractShapeOp)
VELKIR_PLACEHOLDER_INFERENCE(ExtractStrideOp)
VELKIR_PLACEHOLDER_INFERENCE(ExtractPhysicalShapeOp)
VELKIR_PLACEHOLDER_INFERENCE(ExtractPhysicalStrideOp)
VELKIR_PLACEHOLDER_INFERENCE(ExtractLayoutOp)
VELKIR_PLACEHOLDER_INFERENCE(ExtractPhysicalLayoutOp)
VELKIR_PLACEHOLDER_INFERENCE(Idx2CrdOp)
VELKIR_PLACEHOLDER_INFERENCE(CeilDivOp)

#undef VELKIR_PLACEHOLDER_INFERENCE

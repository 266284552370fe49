//===- OrvSimtOpList.td - every orvsimt operation family -----------------===//
//
// Only the operation list is taken from this file: it orders the operations
// of all families by class name for registration. The classes themselves
// are generated family by family (ops/*.td).
//
//===----------------------------------------------------------------------===//

include "dialect/orvsimt/ops/ConversionOps.td"
include "dialect/orvsimt/ops/MathOps.td"
include "dialect/orvsimt/ops/MemoryOps.td"
include "dialect/orvsimt/ops/VfOps.td"
include "dialect/orvsimt/ops/WarpOps.td"

//===- Passes.td - the passes of the velkir pass group ------*- tablegen -*-===//
//
// One record a pass: the def name is the pass class, so the generated
// registration lists the passes in class-name order. Each pass defines its
// class in its own .cpp with GEN_PASS_DEF_<NAME>.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_PASSES_TD
#define TOLVERNDSL_TRANSFORMS_KERNEL_PASSES_TD

include "mlir/Pass/PassBase.td"

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_PASSES_TD

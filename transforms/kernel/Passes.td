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

def PlanOnChipMemoryPass
    : Pass<"velkir-plan-onchip-memory", "func::FuncOp"> {
  let summary = "Plan and materialize statically bounded on-chip allocations";
  let description = [{
    Checks the manual space roots and explicit bindings of a function, places
    every `velkir.onchip_alloc` at a fixed byte address of its memory space
    (a bump allocator per space that follows the structure of the IR) and
    rebuilds each slot as `arith.constant` -> `velkir.make_pointer` ->
    `velkir.make_memref`. Every `velkir.onchip_rewind` becomes a
    `velkir.resource_boundary`.
  }];
  let dependentDialects = ["velkir::VelkirDialect", "arith::ArithDialect",
                           "func::FuncDialect"];
}

def NormalizeChannelStatePass
    : Pass<"velkir-normalize-channel-state", "func::FuncOp"> {
  let summary =
      "Validate Channel interface isolation and preserve automatic Buffer selection state";
  let dependentDialects = ["velkir::VelkirDialect", "arith::ArithDialect",
                           "scf::SCFDialect"];
  let options = [
    Option<"autoBufferSync", "auto-buffer-sync", "bool", /*default=*/"true",
           "Prepare pure same-core Buffer kernels for automatic synchronization">
  ];
}

def RefreshVfEffectsPass
    : Pass<"velkir-refresh-vf-effects", "func::FuncOp"> {
  let summary = "Recompute VF storage effects after body transformations";
  let dependentDialects = ["velkir::VelkirDialect"];
}

def FormVfRegionsPass : Pass<"velkir-form-vf-regions"> {
  let summary = "Form VF regions for tagged raw register code and UB copies";
  let dependentDialects = ["velkir::VelkirDialect"];
}

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_PASSES_TD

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
  let description = [{
    Checks that Channel values appear only on the cursor operations, on
    layout queries and on ops presenting a declared layout, and that the
    function has no unstructured control flow. Marks kernels that move
    Channel cursors (`velkir.explicit_channel_cursors`) and kernels that take
    automatic Buffer synchronization (`velkir.buffer.auto_sync`), then
    rewrites every marked kernel's Channels into logical Buffers selected by
    explicit i64 cursors carried through `scf.for`, `scf.if` and `scf.while`.
  }];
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
  let description = [{
    Recomputes `velkir.vf_arg_effects` and `velkir.vf_unknown_effects` of
    every `velkir.vf` of a function from its body. Refuses a function whose
    Buffer synchronization was already analyzed.
  }];
  let dependentDialects = ["velkir::VelkirDialect"];
}

def FormVfRegionsPass : Pass<"velkir-form-vf-regions"> {
  let summary = "Form VF regions for tagged raw register code and UB copies";
  let description = [{
    Turns lexical VF scopes into tags, hoists pure untagged ops out of the
    stretch of each VF group, forms one `velkir.vf` per contiguous run of a
    group in a block, and wraps every untagged `velkir.ub_copy` outside a VF
    into a VF of its own. Raw register ops outside any VF are rejected.
  }];
  let dependentDialects = ["velkir::VelkirDialect"];
}

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_PASSES_TD

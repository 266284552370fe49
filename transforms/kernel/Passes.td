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
    `velkir.resource_boundary`. A SIMD dump, in a `velkir.vf` region or
    still in a lexical SIMD scope, keeps the top 8 KiB of UB free. A slot
    allocated in a loop and carried into the loop's next iteration is
    refused: the allocation has one address for every iteration, so the
    carried slot and its successor would share bytes.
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
    layout queries and on ops presenting a declared layout, that the
    function has no unstructured control flow, and that it has no `arith`
    operation without an OrvaneC form (the extended additions and
    multiplications; in device code any on f64), so that none is refused
    only by the translation.
    Marks kernels that move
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

def ConvertVELKIRToOrvPass
    : Pass<"convert-velkir-to-orv", "::mlir::ModuleOp"> {
  let summary = "Convert VELKIR dialect to OrvVec/OrvCube/OrvScalar dialects";
  let description = [{
    Checks that the preparation passes ran and proves each automatically
    synchronized kernel's synchronization again, converts the SIMT
    short-vector types, lowers every kernel with its per-kernel lowering
    state, rejects every velkir operation that survives, and captures the
    target synchronization snapshot on the lowered module. `orvsimt` is a
    dependent dialect as well: the short-vector conversion creates its types.
  }];
  let dependentDialects = [
    "::mlir::orvvec::OrvVecDialect", "::mlir::orvcube::OrvCubeDialect",
    "::mlir::orvscalar::OrvScalarDialect", "::mlir::scf::SCFDialect",
    "::mlir::arith::ArithDialect", "::mlir::func::FuncDialect",
    "::mlir::memref::MemRefDialect", "::mlir::orvsimt::OrvSimtDialect"
  ];
}

def ExpandBufferAccessesPass
    : Pass<"velkir-expand-buffer-accesses", "func::FuncOp"> {
  let summary = "Expose composite resource effects before Buffer synchronization";
  let description = [{
    Prepares the transpose and MX metadata of the function's matmuls, then
    replaces every `velkir.conv_load3d` by its guarded explicit accesses: the
    raw load `velkir.raw_conv_load3d`, or, when the load has no feature map,
    a zero fill of the L1 staging source followed by a zero-matrix copy into
    L0A. Refuses a function whose Buffer synchronization was already
    analyzed.
  }];
  let dependentDialects = ["velkir::VelkirDialect", "arith::ArithDialect",
                           "scf::SCFDialect"];
}

def SplitMixKernelPass : Pass<"split-mix-kernel", "::mlir::ModuleOp"> {
  let summary = "Split mix kernel into separate AIC and AIV functions";
  let dependentDialects = [
    "::mlir::orvvec::OrvVecDialect", "::mlir::orvcube::OrvCubeDialect",
    "::mlir::orvscalar::OrvScalarDialect", "::mlir::scf::SCFDialect",
    "::mlir::arith::ArithDialect", "::mlir::func::FuncDialect",
    "::mlir::memref::MemRefDialect"
  ];
}

def InsertDebugOrvSyncPass
    : Pass<"velkir-insert-debug-orv-sync", "::mlir::ModuleOp"> {
  let summary =
      "Insert orv_sync after Orv dialect ops for synchronization debugging";
  let dependentDialects = [
    "::mlir::orvvec::OrvVecDialect", "::mlir::orvcube::OrvCubeDialect",
    "::mlir::func::FuncDialect"
  ];
  let options = [
    Option<"pipeSync", "pipe-sync", "bool", /*default=*/"true",
           "Insert orv_sync after top-level OrvVec/OrvCube ops">,
    Option<"vfSync", "vf-sync", "bool", /*default=*/"false",
           "Insert orv_mem_bar(VV_ALL) after orvvec.vf load/store ops">
  ];
}

//===----------------------------------------------------------------------===//
// Buffer synchronization passes.
//===----------------------------------------------------------------------===//

def AutoBufferSyncPass
    : Pass<"velkir-auto-buffer-sync", "::mlir::func::FuncOp"> {
  let summary =
      "Insert Buffer synchronization for shared and overlapping accesses";
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::orvvec::OrvVecDialect",
    "::mlir::orvcube::OrvCubeDialect", "::mlir::arith::ArithDialect",
    "::mlir::func::FuncDialect", "::mlir::scf::SCFDialect"
  ];
  let options = [
    Option<"logicalOnly", "logical-only", "bool", /*default=*/"false",
           "Synchronize only preexisting logical Buffer resources">,
    Option<"verifyInitialization", "verify-initialization", "bool",
           /*default=*/"true",
           "Diagnose definitely uninitialized inputs; disable only when "
           "lowering incomplete instruction snippets">,
    Option<"optimizeReadSharing", "optimize-read-sharing", "bool",
           /*default=*/"true",
           "Share readonly V/MTE3 accesses using the next writer's pipeline">
  ];
}

def ConvertVELKIRHostOpsPass
    : Pass<"convert-velkir-host-ops", "::mlir::ModuleOp"> {
  let summary = "Simplify VELKIR metadata ops in host functions";
  let dependentDialects = [
    "::mlir::arith::ArithDialect", "::mlir::velkir::VelkirDialect",
    "::mlir::func::FuncDialect"
  ];
}

def DecomposeMemCopyPass : Pass<"decompose-mem-copy"> {
  let summary = "Decompose MemCopyOp into direction-specific VELKIR ops";
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::arith::ArithDialect"
  ];
}

def EliminateBufferSyncPass
    : Pass<"velkir-eliminate-buffer-sync", "::mlir::func::FuncOp"> {
  let summary =
      "Remove acyclic redundant tickets with actual dependency coverage proofs";
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::orvvec::OrvVecDialect",
    "::mlir::orvcube::OrvCubeDialect", "::mlir::arith::ArithDialect",
    "::mlir::scf::SCFDialect"
  ];
}

def InferLayoutPass : Pass<"velkir-infer-layout", "::mlir::func::FuncOp"> {
  let summary =
      "Insert tail views for typed cube buffers/channels from their writing ops";
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::scf::SCFDialect",
    "::mlir::func::FuncDialect", "::mlir::arith::ArithDialect"
  ];
}

def IntraBlockSyncPass : Pass<"velkir-intra-block-sync"> {
  let summary = "Match explicit intra-block sync ops with init/drain pairs";
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::orvvec::OrvVecDialect",
    "::mlir::orvcube::OrvCubeDialect", "::mlir::arith::ArithDialect",
    "::mlir::func::FuncDialect"
  ];
  let options = [
    Option<"matchManual", "match-manual", "bool", /*default=*/"false",
           "Emit init/kill pairs matching manually written sync ops">
  ];
}

def LowerUBCopyPass : Pass<"velkir-lower-ub-copy", "::mlir::func::FuncOp"> {
  let summary = "Expand ordinary UB copies into raw register VF bodies";
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::orvvec::OrvVecDialect",
    "::mlir::scf::SCFDialect", "::mlir::arith::ArithDialect"
  ];
}

def NormalizeReinterpretPass
    : Pass<"velkir-normalize-reinterpret", "::mlir::func::FuncOp"> {
  let summary = "Normalize public access windows and internal storage casts";
  let dependentDialects = ["::mlir::velkir::VelkirDialect"];
}

def OptimizeBufferSyncPass
    : Pass<"velkir-optimize-buffer-sync", "::mlir::func::FuncOp"> {
  let summary =
      "Coalesce adjacent same-PIPE scopes with identical ordered Buffer "
      "resources";
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::orvvec::OrvVecDialect",
    "::mlir::orvcube::OrvCubeDialect", "::mlir::arith::ArithDialect",
    "::mlir::scf::SCFDialect"
  ];
}

def PlanCubeStatePass : Pass<"orvcube-plan-state", "::mlir::ModuleOp"> {
  let summary =
      "Plan persistent Cube control-state transitions for managed MMADs";
  let dependentDialects = [
    "::mlir::orvcube::OrvCubeDialect", "::mlir::scf::SCFDialect",
    "::mlir::func::FuncDialect"
  ];
}

def SimplifyLayoutPass : Pass<"velkir-simplify-layout"> {
  let summary = "Simplify VELKIR Layout types based on certain conditions";
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::scf::SCFDialect",
    "::mlir::arith::ArithDialect"
  ];
}

def ValidateFormattedGMUsesPass
    : Pass<"velkir-validate-formatted-gm-uses", "::mlir::func::FuncOp"> {
  let summary =
      "Validate the closed consumer set for private-format GM arguments";
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::func::FuncDialect"
  ];
}

def VerifyBufferSyncPass
    : Pass<"velkir-verify-buffer-sync", "::mlir::func::FuncOp"> {
  let summary = "Verify actual Buffer mutex scopes and completion instructions";
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::orvvec::OrvVecDialect",
    "::mlir::orvcube::OrvCubeDialect", "::mlir::arith::ArithDialect",
    "::mlir::scf::SCFDialect"
  ];
}

//===----------------------------------------------------------------------===//
// Synchronization resource allocation and target synchronization
//===----------------------------------------------------------------------===//

def AllocateBufferIdsPass
    : Pass<"velkir-allocate-buffer-ids", "::mlir::func::FuncOp"> {
  let summary = "Allocate physical Buffer IDs after automatic synchronization";
  let description = [{
    Gives every Buffer declaration of a kernel its physical Buffer ID, then
    re-verifies the function's Buffer synchronization and refreshes its
    fingerprint. Requires a current fingerprint on automatically
    synchronized functions and `velkir.buffer.sync_analyzed` on functions
    with Buffer declarations.
  }];
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::arith::ArithDialect"
  ];
}

def AllocateLocalEventsPass
    : Pass<"velkir-allocate-local-events", "::mlir::ModuleOp"> {
  let summary =
      "Allocate local pipeline events and lower pending completion dependencies";
  let description = [{
    Replaces each pending read completion of a device kernel (the readonly
    V lock pair and the MTE3 guard around a `velkir.buffer_read_completion`)
    by an `orvvec.sync_notify`/`orvvec.sync_wait` pair from V to MTE3 on one
    of the events 0 to 5 the kernel leaves free, with the guard right after
    the wait. A completion that finds no free event keeps its locks.
  }];
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::func::FuncDialect",
    "::mlir::orvvec::OrvVecDialect"
  ];
}

def AllocateSyncIdsPass
    : Pass<"velkir-allocate-sync-ids", "::mlir::func::FuncOp"> {
  let summary =
      "Analyze lowered counter endpoints, place prime/drain and allocate sync IDs";
  let description = [{
    Gives every logical cross-core counter (`velkir.sync_resource`) of a
    kernel one of the 16 hardware sync IDs, places its prime and drain, and
    erases the `velkir.resource_boundary` operations. Requires a current
    fingerprint on automatically synchronized functions.
  }];
  let dependentDialects = [
    "::mlir::velkir::VelkirDialect", "::mlir::arith::ArithDialect",
    "::mlir::orvvec::OrvVecDialect", "::mlir::orvcube::OrvCubeDialect"
  ];
}

def VerifyTargetBufferSyncPass
    : Pass<"velkir-verify-target-buffer-sync", "::mlir::ModuleOp"> {
  let summary =
      "Verify target Buffer effects and synchronization after late lowering "
      "and MIX split";
  let description = [{
    Checks the final kernels of a module against the target synchronization
    snapshot that the lowering cached in this pass pipeline, and removes the
    snapshot's marker attributes when they pass. The snapshot is consumed.
  }];
}

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_PASSES_TD

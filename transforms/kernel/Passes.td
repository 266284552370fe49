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

//===----------------------------------------------------------------------===//
// Passes whose work is not built yet: their declarations are final, their
// runOnOperation (PlaceholderPasses.cpp) reports that the pass is not
// implemented and fails.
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

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_PASSES_TD

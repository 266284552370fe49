//===- OrvSimtDialect.td - the orvsimt dialect -----------------------------===//
//
// The SIMT dialect: the code every thread of a SIMT launch runs, held in an
// `orvsimt.vf` region, with thread geometry, lane masks and votes, shuffles,
// warp reductions, barriers, memory access, math, conversions and the
// short-vector type `!orvsimt.simt_vector<"name">`.
//
//===----------------------------------------------------------------------===//

#ifndef ORVSIMT_DIALECT_TD
#define ORVSIMT_DIALECT_TD

include "mlir/IR/OpBase.td"

def OrvSimt_Dialect : Dialect {
  let name = "orvsimt";
  let cppNamespace = "::mlir::orvsimt";
  let summary = "SIMT vector functions of the accelerator";
  let description = [{
    Operations of SIMT vector functions: code that every thread of a SIMT
    launch runs, organised in blocks, warps and lanes. The dialect owns one
    type, the short vector `simt_vector`, and no attributes.
  }];
  let useDefaultTypePrinterParser = 1;
  let extraClassDeclaration = [{
  private:
    /// Registers the orvsimt types; runs before the operations are added.
    void registerTypes();
    /// Registers the 65 operations in the order of their class names
    /// (OrvSimtOps.cpp).
    void registerOperations();
  public:
  }];
}

#endif // ORVSIMT_DIALECT_TD

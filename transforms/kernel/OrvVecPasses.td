//===- OrvVecPasses.td - the orvvec pass group -------------*- tablegen -*-===//
//
// mlir-tblgen generates one registration group per record file, so the
// orvvec group has its own; registration runs it after the velkir group.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_ORVVECPASSES_TD
#define TOLVERNDSL_TRANSFORMS_KERNEL_ORVVECPASSES_TD

include "mlir/Pass/PassBase.td"

def LegalizeTwoAddressPass
    : Pass<"orvvec-legalize-two-address", "::mlir::ModuleOp"> {
  let summary =
      "Legalize functional vector ops to destructive two-address forms";
  let dependentDialects = [
    "::mlir::orvvec::OrvVecDialect", "::mlir::func::FuncDialect"
  ];
}

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_ORVVECPASSES_TD

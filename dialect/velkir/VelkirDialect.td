//===- VelkirDialect.td - the velkir dialect -------------------------------===//

#ifndef VELKIR_DIALECT_TD
#define VELKIR_DIALECT_TD

include "mlir/IR/OpBase.td"

def Velkir_Dialect : Dialect {
  let name = "velkir";
  let cppNamespace = "::mlir::velkir";
  let summary = "High-level kernel IR of TolvernDSL";
  let description = [{
    Tensors with logical and physical layouts, nested shape/stride layouts,
    tiles, partition tilers, copy engines, channels between cores, data
    structures, and the operations over them. The raw register operations
    take the vector unit's registers, so loading the dialect loads `orvvec`;
    it depends on no other dialect and defines no attributes of its own.
  }];
  let useDefaultTypePrinterParser = 1;
  let dependentDialects = ["::mlir::orvvec::OrvVecDialect"];
  let extraClassDeclaration = [{
  private:
    /// Registers the velkir types; runs before the operations are added.
    void registerTypes();
    /// Registers the velkir operations, family by family (VelkirOps.cpp).
    void registerOperations();
  public:
  }];
}

#endif // VELKIR_DIALECT_TD

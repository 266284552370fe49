//===- OrvCubeDialect.td - the orvcube dialect -----------------------------===//
//
// The cube (matrix) unit of the accelerator: copies between the memories that
// feed it, the matrix multiply-accumulate, the setters of its persistent
// control state, synchronization, buffer locks and scalar-buffer access.
//
//===----------------------------------------------------------------------===//

#ifndef ORVCUBE_DIALECT_TD
#define ORVCUBE_DIALECT_TD

include "mlir/IR/OpBase.td"

def OrvCube_Dialect : Dialect {
  let name = "orvcube";
  let cppNamespace = "::mlir::orvcube";
  let summary = "Operations of the accelerator's cube unit";
  let description = [{
    Operands are builtin types only: memrefs whose integer memory space names
    the on-chip memory (see dialect/orvenum/MemRefSpace.h), `index`, signless
    integers and floats. Inherent attributes use the `orvenum` enumerations.
    The dialect defines no types or attributes and loads no other dialect.
  }];
  let extraClassDeclaration = [{
  private:
    /// Registers the orvcube operations of every family (OrvCubeDialect.cpp).
    void registerOperations();
  public:
  }];
}

#endif // ORVCUBE_DIALECT_TD

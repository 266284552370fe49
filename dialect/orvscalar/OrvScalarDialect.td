//===- OrvScalarDialect.td - the orvscalar dialect ------------------------===//

#ifndef ORVSCALAR_DIALECT_TD
#define ORVSCALAR_DIALECT_TD

include "mlir/IR/OpBase.td"

def OrvScalar_Dialect : Dialect {
  let name = "orvscalar";
  let cppNamespace = "::mlir::orvscalar";
  let summary = "Scalar unit of an AI core";
  let description = [{
    Scalar atomics on global memory, typed scalar pointers, reinterpretation
    of memory buffers, bit operations, a float-to-integer conversion, cache
    maintenance, busy waits, queries of the core's identity and status, the
    communication channel and debug output. The dialect depends on no other
    dialect and defines one type, `!orvscalar.scalar_ptr`, and no attributes.
  }];
  let useDefaultTypePrinterParser = 1;
  let extraClassDeclaration = [{
  private:
    /// Registers `ScalarPtrType` (OrvScalarTypes.cpp).
    void registerTypes();
    /// Registers the operations, family by family (OrvScalarOps.cpp).
    void registerOperations();
  public:
  }];
}

#endif // ORVSCALAR_DIALECT_TD

//===- OrvScalarOpBase.td - shared base of the orvscalar operations -------===//
//
// The op base class and the catalogue of type constraints of the orvscalar
// operation families (ops/*.td). InferTypeOpInterface.td is deliberately not
// included: no orvscalar operation infers its result types, and the
// generator would otherwise add the interface to every operation whose
// results are buildable (I64, I1).
//
//===----------------------------------------------------------------------===//

#ifndef ORVSCALAR_OP_BASE_TD
#define ORVSCALAR_OP_BASE_TD

include "mlir/IR/OpBase.td"
include "mlir/Interfaces/SideEffectInterfaces.td"
include "dialect/orvenum/OrvEnums.td"
include "dialect/velkir/VelkirEnums.td"
include "dialect/orvscalar/OrvScalarDialect.td"
include "dialect/orvscalar/OrvScalarTypes.td"

// Every orvscalar operation: inherent attributes are properties, nothing
// folds or canonicalizes, every operation has a custom form.
class OrvScalar_Op<string mnemonic, list<Trait> traits = []>
    : Op<OrvScalar_Dialect, mnemonic, traits>;

// A scalar pointer operand or result: the declarative forms print it
// stripped (`<gm, f32>`) and read either form.
defvar OrvScalar_Ptr = ScalarPtrType;

// Effects on the default resource, read before write.
defvar OrvScalar_ReadWrite = MemoryEffects<[MemRead, MemWrite]>;
defvar OrvScalar_Write = MemoryEffects<[MemWrite]>;
defvar OrvScalar_Read = MemoryEffects<[MemRead]>;

#endif // ORVSCALAR_OP_BASE_TD

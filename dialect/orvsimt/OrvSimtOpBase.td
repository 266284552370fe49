//===- OrvSimtOpBase.td - shared base of the orvsimt operations -----------===//
//
// The base class of every orvsimt operation and the constraints the families
// share. Builtin constraints carry the texts the generated checks print
// ("operand #0 must be floating-point, but got 'i32'").
//
// InferTypeOpInterface.td stays out of the includes on purpose: with it among
// the records, ODS adds result-type inference to every operation whose
// result types are buildable, and no orvsimt operation infers.
//
//===----------------------------------------------------------------------===//

#ifndef ORVSIMT_OP_BASE_TD
#define ORVSIMT_OP_BASE_TD

include "mlir/IR/OpBase.td"
include "mlir/Interfaces/SideEffectInterfaces.td"
include "dialect/orvenum/OrvEnums.td"
include "dialect/orvsimt/OrvSimtDialect.td"

// Every orvsimt operation. Inherent attributes are properties (the dialect
// default). Def names are `OrvSimt_<Class>`, so that the generated operation
// list follows the class names.
class OrvSimt_Op<string mnemonic, list<Trait> traits = []>
    : Op<OrvSimt_Dialect, mnemonic, traits>;

// The operand and result types of the warp reductions.
def OrvSimt_ReduceType : AnyTypeOf<[I32, F16, F32]>;

#endif // ORVSIMT_OP_BASE_TD

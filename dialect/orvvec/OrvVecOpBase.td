//===- OrvVecOpBase.td - shared base of the orvvec operations -------------===//
//
// Everything the operation families (ops/*.td) share:
//  * `OrvVec_Op`, the base class of every orvvec operation, which places the
//    dialect trait `B64Support` after the operation's own traits;
//  * the catalogue of type constraints, each with the one summary that the
//    generated checks print.
//
// Only interface definitions are included, never another dialect's
// operation base: `InferTypeOpInterface.td` in particular stays out of the
// records, since mlir-tblgen would otherwise attach result-type inference
// to every operation whose results are all buildable.
//
// How a family is written is described in ops/README.md.
//
//===----------------------------------------------------------------------===//

#ifndef ORVVEC_OP_BASE_TD
#define ORVVEC_OP_BASE_TD

include "mlir/IR/OpBase.td"
include "mlir/IR/OpAsmInterface.td"
include "mlir/Interfaces/SideEffectInterfaces.td"
include "dialect/common/DefaultValuedProperty.td"
include "dialect/orvenum/OrvEnums.td"
include "dialect/orvvec/OrvVecDialect.td"
include "dialect/velkir/VelkirInterfaces.td"

//===----------------------------------------------------------------------===//
// Dialect trait and base class
//===----------------------------------------------------------------------===//

// The 64-bit element rule (OrvVecTraits.h, rule in OrvVecRules.cpp): every
// orvvec operation carries it; whether an operation accepts registers of
// 64-bit integers is decided inside the rule, by operation name.
def OrvVec_B64Support : NativeOpTrait<"B64Support"> {
  let cppNamespace = "::mlir::orvvec";
}

// Every orvvec operation. The generated trait list is: the count traits,
// the structural traits, OpInvariants, BytecodeOpInterface (operations with
// properties), then `traits` in order, `B64Support`, and `traitsAfterB64`
// (the result-naming OpAsmOpInterface of the two-result operations goes
// there). Inherent attributes are properties; no operation folds,
// canonicalizes or adds default attributes.
class OrvVec_Op<string mnemonic, list<Trait> traits = [],
                list<Trait> traitsAfterB64 = []>
    : Op<OrvVec_Dialect, mnemonic,
         !listconcat(traits, [OrvVec_B64Support], traitsAfterB64)>;

// The result-naming interface of the nine two-result operations; the
// family defines `getAsmResultNames`.
def OrvVec_NamesTwoResults
    : DeclareOpInterfaceMethods<OpAsmOpInterface, ["getAsmResultNames"]>;

//===----------------------------------------------------------------------===//
// Type constraints
//===----------------------------------------------------------------------===//

// A register type, tested by identity. The C++ class makes the declarative
// assembly print `!orvvec.vreg<T>` in its short form `<T>` (and parse either
// form); the parameterless registers print in full.
class OrvVec_TypeOf<TypeDef regType, string builder = "">
    : Type<CPred<"::llvm::isa<" # regType.cppType # ">($_self)">, regType.summary,
           regType.cppType> {
  let builderCall = builder;
}

def OrvVec_VReg : OrvVec_TypeOf<VRegType>;
def OrvVec_Mask : OrvVec_TypeOf<MaskType,
    "::mlir::orvvec::MaskType::get($_builder.getContext())">;
def OrvVec_ULoadReg : OrvVec_TypeOf<ULoadRegType,
    "::mlir::orvvec::ULoadRegType::get($_builder.getContext())">;
def OrvVec_UStoreReg : OrvVec_TypeOf<UStoreRegType,
    "::mlir::orvvec::UStoreRegType::get($_builder.getContext())">;
def OrvVec_AddrReg : OrvVec_TypeOf<AddrRegType,
    "::mlir::orvvec::AddrRegType::get($_builder.getContext())">;

// "index or OrvaneC orv API address generator register (...)".
def OrvVec_IndexOrAddrReg : AnyTypeOf<[Index, OrvVec_AddrReg]>;

// Scalars a copy may pad with: "signless integer or 16-bit float or
// bfloat16 type or 32-bit float".
def OrvVec_PadScalar : AnyTypeOf<[AnySignlessInteger, F16, BF16, F32]>;

// Builtin constraints used as they are (their summaries are the texts the
// diagnostics need): AnyMemRef "memref of any type values", Index "index",
// I1/I32/I64 "N-bit signless integer", Variadic<I32>/Variadic<Index>.

//===----------------------------------------------------------------------===//
// Attribute constraints
//===----------------------------------------------------------------------===//

// Defaulted properties are declared with Tolvern_DefaultValuedAttr
// (dialect/common/DefaultValuedProperty.td), whose getter returns the
// default for an emptied slot; never with ODS's DefaultValuedAttr.
//
// Enumerations shared with the other hardware dialects (OrvEnums.td):
// Orv_Pipe "Orvane Hardware Pipeline types", Orv_BarMode "Orvane VF
// memory-barrier modes", Orv_RoundingMode "Orv dialect cast rounding mode".
// Builtin ones: I32Attr, I64Attr, BoolAttr, StrAttr, TypeAttr, UnitAttr.

#endif // ORVVEC_OP_BASE_TD

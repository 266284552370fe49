//===- OrvCubeOpBase.td - base of the orvcube operations -------------------===//
//
// The operation base class and the operand and attribute constraints every
// orvcube family uses. Type constraints are MLIR's own (their summaries are
// the texts of the diagnostics); attribute constraints likewise.
//
//===----------------------------------------------------------------------===//

#ifndef ORVCUBE_OPBASE_TD
#define ORVCUBE_OPBASE_TD

include "mlir/IR/OpBase.td"
include "mlir/IR/EnumAttr.td"
include "mlir/Interfaces/SideEffectInterfaces.td"
include "dialect/orvcube/OrvCubeDialect.td"
include "dialect/orvenum/OrvEnums.td"
// For the `Orvcube_CubeControlResource` effect resource only.
include "dialect/velkir/VelkirInterfaces.td"

class OrvCube_Op<string mnemonic, list<Trait> traits = []>
    : Op<OrvCube_Dialect, mnemonic, traits>;

// A setter of the cube unit's control state: one write of the cube control
// resource, attached to no value.
class OrvCube_SetterOp<string mnemonic, list<Trait> traits = []>
    : OrvCube_Op<mnemonic,
                 [MemoryEffects<[MemWrite<Orvcube_CubeControlResource>]>]
                 # traits>;

//===----------------------------------------------------------------------===//
// Operand constraints
//===----------------------------------------------------------------------===//

// Any ranked memref: "memref of any type values".
defvar OrvCube_Buffer = AnyMemRef;

// The pad value of the GM-to-L1 burst copies.
def OrvCube_PadValueType : AnyTypeOf<[AnySignlessInteger, F16, BF16, F32]>;

// The fill value of `orvcube.fill_l1`.
def OrvCube_FillValueType : AnyTypeOf<[F16, BF16, I32]>;

// The alpha of `orvcube.set_l0c2gm_lrelu_alpha`.
def OrvCube_AlphaType : AnyTypeOf<[F16, F32]>;

#endif // ORVCUBE_OPBASE_TD

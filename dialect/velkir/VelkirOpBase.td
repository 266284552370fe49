//===- VelkirOpBase.td - shared base of the velkir operations ------------===//
//
// Everything the operation families (ops/*.td) share:
//  * `Velkir_Op`, the base class of every velkir operation;
//  * the marker traits of the operations that may consume formatted GM
//    storage;
//  * the catalogue of type constraints. Each constraint exists once, with
//    the one summary that the generated checks print ("operand #0 must be
//    <summary>, but got '<type>'"); families never spell a summary of their
//    own. Combinations of alternatives are built with AnyTypeOf, which joins
//    the summaries with " or ".
//
// How a family is written is described in ops/README.md.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_OP_BASE_TD
#define VELKIR_OP_BASE_TD

include "mlir/IR/OpBase.td"
include "mlir/Interfaces/InferTypeOpInterface.td"
include "mlir/Interfaces/SideEffectInterfaces.td"
include "dialect/velkir/VelkirDialect.td"
include "dialect/velkir/VelkirInterfaces.td"

//===----------------------------------------------------------------------===//
// Base class
//===----------------------------------------------------------------------===//

// Every velkir operation. Inherent attributes are always properties (the
// dialect default); no operation folds, canonicalizes or adds default
// attributes to an operation state, so none of those hooks is declared here.
class Velkir_Op<string mnemonic, list<Trait> traits = []>
    : Op<Velkir_Dialect, mnemonic, traits>;

// An operation that runs on one hardware pipe of one core, both constants:
// `coreUnit` 1 for the cube core, 0 for the vector core (not the CoreRole
// numbering), `pipe` an orvenum::Pipe value. Operations whose answers depend
// on their operands list DeclareOpInterfaceMethods<VelkirOrvPipeOpInterface>
// on Velkir_Op and define the two methods by hand.
class Velkir_PipeOp<string mnemonic, int coreUnit, int pipe,
                    list<Trait> traits = []>
    : Velkir_Op<mnemonic, !listconcat(traits,
          [DeclareOpInterfaceMethods<VelkirOrvPipeOpInterface>])> {
  // Appended to by a family that needs definitions of its own.
  code pipeDefinitions = [{
    int32_t $cppClass::getCoreUnit() { return }] # coreUnit # [{; }
    int32_t $cppClass::getPipe() { return }] # pipe # [{; }
  }];
  let extraClassDefinition = pipeDefinitions;
}

//===----------------------------------------------------------------------===//
// Marker traits (C++ side in VelkirOpTraits.h)
//===----------------------------------------------------------------------===//

// The operation may read the data of formatted GM storage.
def FormattedGMDataConsumer : NativeOpTrait<"FormattedGMDataConsumer">;
// The operation takes formatted GM storage only to derive metadata or a view.
def FormattedGMMetadataConsumer : NativeOpTrait<"FormattedGMMetadataConsumer">;

//===----------------------------------------------------------------------===//
// Type constraints
//===----------------------------------------------------------------------===//

// A velkir type class, tested by identity only (parameters are the type's
// own business). The C++ class makes the declarative assembly print and
// parse the type in its stripped form.
class Velkir_TypeOf<string cls, string summary>
    : Type<CPred<"::llvm::isa<::mlir::velkir::" # cls # ">($_self)">, summary,
           "::mlir::velkir::" # cls>;

def Velkir_Shape : Velkir_TypeOf<"ShapeType",
    "VELKIR Shape type supporting nesting and dynamic values">;
def Velkir_Stride : Velkir_TypeOf<"StrideType",
    "VELKIR Stride type supporting nesting and dynamic values">;
def Velkir_Coord : Velkir_TypeOf<"CoordType",
    "VELKIR Coord type supporting nesting and dynamic values">;
def Velkir_Tile : Velkir_TypeOf<"TileType",
    "VELKIR Tile type supporting nesting, dynamic values, and per-leaf "
    "alignment declarations">;
def Velkir_Layout : Velkir_TypeOf<"LayoutType",
    "VELKIR Layout type with nested shape and stride">;
def Velkir_PartitionTiler : Velkir_TypeOf<"PartitionTilerType",
    "Runtime balanced partition descriptor with static capacity bounds">;
def Velkir_Tensor : Velkir_TypeOf<"TensorType", "VELKIR Tensor type">;
def Velkir_Pointer : Velkir_TypeOf<"PointerType",
    "VELKIR Pointer type containing memory location and data type">;
def Velkir_CopyEngine : Velkir_TypeOf<"CopyEngineType",
    "VELKIR CopyEngine descriptor type">;
def Velkir_Array : Velkir_TypeOf<"ArrayType",
    "Compile-time-sized scalar stack array of any primitive type">;
def Velkir_DataStruct : Velkir_TypeOf<"DataStructType",
    "Naturally-aligned C-compatible aggregate with a self-contained schema">;
def Velkir_DataStructRef : Velkir_TypeOf<"DataStructRefType",
    "Provider-backed reference to one naturally-aligned datastruct in device "
    "GM">;

def Velkir_Channel : Velkir_TypeOf<"ChannelType",
    "Bounded ring buffer: depth-N slot pool with dual cursors">;

// The registers of the vector unit (dialect/orvvec), tested by identity.
// `!orvvec.vreg<T>` prints in its stripped form `<T>`; the parameterless
// registers print in full. A mask is buildable, so an operation whose only
// result is a mask infers it.
class Velkir_OrvVecTypeOf<string cls, string summary, string builder = "">
    : Type<CPred<"::llvm::isa<::mlir::orvvec::" # cls # ">($_self)">, summary,
           "::mlir::orvvec::" # cls> {
  let builderCall = builder;
}

def Velkir_VReg : Velkir_OrvVecTypeOf<"VRegType",
    "OrvaneC vector data register (256 bytes)">;
def Velkir_Mask : Velkir_OrvVecTypeOf<"MaskType",
    "OrvaneC vector mask register (vector_bool)",
    "::mlir::orvvec::MaskType::get($_builder.getContext())">;
def Velkir_AddrReg : Velkir_OrvVecTypeOf<"AddrRegType",
    "OrvaneC orv API address generator register (addr_reg, "
    "orv_update_addr_reg)">;

// Combinations.
def Velkir_TensorOrChannel : AnyTypeOf<[Velkir_Tensor, Velkir_Channel]>;
def Velkir_ShapeStrideOrCoord
    : AnyTypeOf<[Velkir_Shape, Velkir_Stride, Velkir_Coord]>;
def Velkir_F32OrTensor : AnyTypeOf<[F32, Velkir_Tensor]>;
def Velkir_F16OrBF16OrI32 : AnyTypeOf<[F16, BF16, I32]>;
def Velkir_ScalarPadValue
    : AnyTypeOf<[AnySignlessInteger, F16, BF16, F32]>;
def Velkir_IndexOrAddrReg : AnyTypeOf<[Index, Velkir_AddrReg]>;

#endif // VELKIR_OP_BASE_TD

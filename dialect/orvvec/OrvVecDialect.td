//===- OrvVecDialect.td - the orvvec dialect and its register types -------===//
//
// The hardware dialect of the accelerator's vector unit: the dialect object
// and the five register types. The operations are defined family by family
// under ops/ on top of OrvVecOpBase.td.
//
//===----------------------------------------------------------------------===//

#ifndef ORVVEC_DIALECT_TD
#define ORVVEC_DIALECT_TD

include "mlir/IR/AttrTypeBase.td"
include "mlir/IR/OpBase.td"

def OrvVec_Dialect : Dialect {
  let name = "orvvec";
  let cppNamespace = "::mlir::orvvec";
  let summary = "Register-level operations of the vector unit";
  let description = [{
    The register-level vector instructions that run inside VF regions
    (`orvvec.vf`), and the data movement, synchronization, buffer-ownership
    and debug operations around them. The dialect defines no attributes,
    loads no other dialect and allows no unregistered operation or type.
  }];
  let useDefaultTypePrinterParser = 1;
  let extraClassDeclaration = [{
  private:
    /// Registers the five register types; runs before the operations.
    void registerTypes();
    /// Registers the operations, one block per family (OrvVecOps.cpp).
    void registerOperations();
  public:
  }];
}

//===----------------------------------------------------------------------===//
// Register types
//===----------------------------------------------------------------------===//

// The defs are named after their C++ classes: the generated parse errors
// name the def ("failed to parse VRegType parameter ...").
// The summaries are the texts of the type constraints the operations print
// ("operand #0 must be <summary>, but got ..."): the types serve directly as
// the constraints of the operation families.
class OrvVec_Type<string name, string typeMnemonic, string typeSummary>
    : TypeDef<OrvVec_Dialect, name> {
  let mnemonic = typeMnemonic;
  let summary = typeSummary;
}

def VRegType : OrvVec_Type<"VReg", "vreg",
    "OrvaneC vector data register (256 bytes)"> {
  let description = [{
    A 256-byte vector data register whose lanes hold elements of
    `elementType`. Any element type is accepted here: what an operation
    takes is decided by its own checks.
  }];
  let parameters = (ins "Type":$elementType);
  let assemblyFormat = "`<` $elementType `>`";
}

def MaskType : OrvVec_Type<"Mask", "mask",
    "OrvaneC vector mask register (vector_bool)">;

def ULoadRegType : OrvVec_Type<"ULoadReg", "uload_reg",
    "OrvaneC unaligned-load register">;

def UStoreRegType : OrvVec_Type<"UStoreReg", "ustore_reg",
    "OrvaneC unaligned-store register">;

def AddrRegType : OrvVec_Type<"AddrReg", "addr_reg",
    "OrvaneC orv API address generator register (addr_reg, "
    "orv_update_addr_reg)">;

#endif // ORVVEC_DIALECT_TD

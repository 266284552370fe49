//===- VelkirEnums.td - velkir enumerations --------------------------------===//
//
// Every enumeration is a scoped enum over uint32_t. Those with an attribute
// class store as a builtin i32 IntegerAttr whose value is one of the cases.
// Enumerations used as type parameters print as a bare keyword and parse
// from a keyword or a quoted string (the generated FieldParser).
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_ENUMS_TD
#define VELKIR_ENUMS_TD

include "mlir/IR/EnumAttr.td"

class VelkirEnum<string name, string summary, list<I32EnumAttrCase> cases,
                 bit attr = 0>
    : I32EnumAttr<name, summary, cases> {
  let cppNamespace = "::mlir::velkir";
  let genSpecializedAttr = attr;
}

def Velkir_MemLoc : VelkirEnum<"MemLoc", "Memory location for VELKIR Pointer", [
    I32EnumAttrCase<"gm", 0>, I32EnumAttrCase<"ub", 1>,
    I32EnumAttrCase<"l1", 2>, I32EnumAttrCase<"l0a", 3>,
    I32EnumAttrCase<"l0b", 4>, I32EnumAttrCase<"l0c", 5>,
    I32EnumAttrCase<"reg", 6>, I32EnumAttrCase<"l0a_mx", 7>,
    I32EnumAttrCase<"l0b_mx", 8>, I32EnumAttrCase<"bias", 9>,
    I32EnumAttrCase<"ssbuf", 10>, I32EnumAttrCase<"fbuf", 11>]>;

def Velkir_LayoutMapKind : VelkirEnum<"LayoutMapKind",
    "Logical-to-physical layout map kind", [
    I32EnumAttrCase<"identity", 0>, I32EnumAttrCase<"nd2nz", 1>,
    I32EnumAttrCase<"dn2nz", 2>, I32EnumAttrCase<"nz2nd", 3>,
    I32EnumAttrCase<"zn2nd", 4>]>;

def Velkir_ChannelKind : VelkirEnum<"ChannelKind",
    "Channel topology kind — determines sync lowering strategy", [
    I32EnumAttrCase<"same_core", 0>, I32EnumAttrCase<"cross_core", 1>], 1>;

def Velkir_CopyFormatTransform : VelkirEnum<"CopyFormatTransform",
    "Format transform kind for CopyEngine", [
    I32EnumAttrCase<"identity", 0>, I32EnumAttrCase<"nd2nz", 1>,
    I32EnumAttrCase<"nz2nd", 2>, I32EnumAttrCase<"dn2nz", 3>,
    I32EnumAttrCase<"mx_scale_a", 4>, I32EnumAttrCase<"mx_scale_b", 5>,
    I32EnumAttrCase<"transpose", 6>, I32EnumAttrCase<"mx_scale_bnd", 7>,
    I32EnumAttrCase<"mx_scale_bdn", 8>, I32EnumAttrCase<"mx_scale_and", 9>,
    I32EnumAttrCase<"mx_scale_adn", 10>, I32EnumAttrCase<"Auto", 11, "auto">]>;

def Velkir_CopyLayoutTransform : VelkirEnum<"CopyLayoutTransform",
    "Address/layout transform selected by CopyEngine", [
    I32EnumAttrCase<"none", 0>, I32EnumAttrCase<"nz_fold_n_to_m", 1>], 1>;

def Velkir_CopyEngineKind : VelkirEnum<"CopyEngineKind",
    "Physical data-movement engine selected explicitly by CopyEngine", [
    I32EnumAttrCase<"Auto", 0, "auto">, I32EnumAttrCase<"nddma", 1>]>;

def Velkir_CopyTailAlignment : VelkirEnum<"CopyTailAlignment",
    "Physical row-pitch policy for Identity GM-to-UB tail copies", [
    I32EnumAttrCase<"tiler", 0>, I32EnumAttrCase<"ub", 1>]>;

def Velkir_CopyPaddingMode : VelkirEnum<"CopyPaddingMode",
    "Padding mode used by the NDDMA copy engine", [
    I32EnumAttrCase<"constant", 0>, I32EnumAttrCase<"nearest", 1>]>;

def Velkir_CopyDstNdArrangement : VelkirEnum<"CopyDstNdArrangement",
    "Destination arrangement of the b ND matrices of a strided GM->L1 format copy", [
    I32EnumAttrCase<"batched", 0>, I32EnumAttrCase<"stack_m", 1>]>;

def Velkir_DataStructRefAccess : VelkirEnum<"DataStructRefAccess",
    "Access mode for a provider-backed datastruct reference", [
    I32EnumAttrCase<"readwrite", 0>]>;

def Velkir_CoreRole : VelkirEnum<"CoreRole", "MIX-kernel execution core role", [
    I32EnumAttrCase<"aic", 0>, I32EnumAttrCase<"aiv", 1>], 1>;

def Velkir_RoundingMode : VelkirEnum<"RoundingMode", "OrvaneC cast rounding mode", [
    I32EnumAttrCase<"na", 6>, I32EnumAttrCase<"rn", 0>,
    I32EnumAttrCase<"rna", 1>, I32EnumAttrCase<"rd", 2>,
    I32EnumAttrCase<"ru", 3>, I32EnumAttrCase<"rz", 4>,
    I32EnumAttrCase<"ro", 5>, I32EnumAttrCase<"rh", 7>], 1>;

// Names the physical format of a buffer in diagnostics; never parsed.
def Velkir_PhysicalFormat : VelkirEnum<"PhysicalFormat",
    "Physical data format of a buffer", [
    I32EnumAttrCase<"nd", 0>, I32EnumAttrCase<"dn", 1>,
    I32EnumAttrCase<"nz", 2>, I32EnumAttrCase<"zz", 3>,
    I32EnumAttrCase<"zn", 4>]>;

// Only ever written as its integer attribute; the case names are internal.
def Velkir_RegLayout : VelkirEnum<"RegLayout", "OrvaneC register layout mode", [
    I32EnumAttrCase<"v0", 0>, I32EnumAttrCase<"v1", 1>,
    I32EnumAttrCase<"v2", 2>, I32EnumAttrCase<"v3", 3>], 1>;

#endif // VELKIR_ENUMS_TD

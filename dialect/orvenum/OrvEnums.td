//===- OrvEnums.td - enumerations shared by the hardware dialects ---------===//
//
// `orvenum` is a namespace only: no dialect of that name is registered. The
// attribute classes are constrained views of the builtin i32 IntegerAttr.
//
//===----------------------------------------------------------------------===//

#ifndef ORVENUM_ENUMS_TD
#define ORVENUM_ENUMS_TD

include "mlir/IR/EnumAttr.td"

class OrvEnum<string name, string summary, list<I32EnumAttrCase> cases,
              bit attr = 1>
    : I32EnumAttr<name, summary, cases> {
  let cppNamespace = "::mlir::orvenum";
  let genSpecializedAttr = attr;
}

// Cases of enumerations that have no keywords of their own: the names only
// serve the generated C++; the textual form is always the integer attribute.
class OrvValueCase<int val> : I32EnumAttrCase<"v" # val, val>;

def Orv_MemLoc : OrvEnum<"MemLoc", "Orv pointer memory location", [
    I32EnumAttrCase<"gm", 0>, I32EnumAttrCase<"ub", 1>], 0>;

def Orv_RoundingMode : OrvEnum<"RoundingMode", "Orv dialect cast rounding mode", [
    I32EnumAttrCase<"na", 6>, I32EnumAttrCase<"rn", 0>,
    I32EnumAttrCase<"rna", 1>, I32EnumAttrCase<"rd", 2>,
    I32EnumAttrCase<"ru", 3>, I32EnumAttrCase<"rz", 4>,
    I32EnumAttrCase<"ro", 5>, I32EnumAttrCase<"rh", 7>]>;

def Orv_BarMode : OrvEnum<"BarMode", "Orvane VF memory-barrier modes", [
    I32EnumAttrCase<"vst_vld", 0>, I32EnumAttrCase<"vld_vst", 1>,
    I32EnumAttrCase<"vv_all", 2>]>;

def Orv_CmpOp : OrvEnum<"CmpOp",
    "Comparison operator for cube/vec_busy_wait and try_wait", [
    OrvValueCase<0>, OrvValueCase<1>, OrvValueCase<2>, OrvValueCase<3>,
    OrvValueCase<4>, OrvValueCase<5>]>;

def Orv_Cube8BitMode : OrvEnum<"Cube8BitMode", "Cube 8-bit interpretation mode", [
    OrvValueCase<0>, OrvValueCase<1>]>;

def Orv_ZF32ComputeMode : OrvEnum<"ZF32ComputeMode", "Cube ZF32 compute mode", [
    OrvValueCase<0>, OrvValueCase<1>, OrvValueCase<2>]>;

def Orv_ZF32RoundMode : OrvEnum<"ZF32RoundMode", "ZF32 rounding mode", [
    I32EnumAttrCase<"nearest_away", 0>, I32EnumAttrCase<"nearest_even", 1>]>;

def Orv_MmadDirection : OrvEnum<"MmadDirection", "Cube MMAD generation direction", [
    I32EnumAttrCase<"m", 0>, I32EnumAttrCase<"n", 1>]>;

def Orv_Pipe : OrvEnum<"Pipe", "Orvane Hardware Pipeline types", [
    I32EnumAttrCase<"p_null", 0>, I32EnumAttrCase<"s", 1>,
    I32EnumAttrCase<"v", 2>, I32EnumAttrCase<"m", 3>,
    I32EnumAttrCase<"mte1", 4>, I32EnumAttrCase<"mte2", 5>,
    I32EnumAttrCase<"mte3", 6>, I32EnumAttrCase<"mte4", 7>,
    I32EnumAttrCase<"mte5", 8>, I32EnumAttrCase<"v2", 9>,
    I32EnumAttrCase<"all", 10>, I32EnumAttrCase<"fixpipe", 11>,
    I32EnumAttrCase<"vld", 12>, I32EnumAttrCase<"vst", 13>,
    I32EnumAttrCase<"ld", 14>, I32EnumAttrCase<"st", 15>,
    I32EnumAttrCase<"ld_st", 16>, I32EnumAttrCase<"vexe", 17>,
    I32EnumAttrCase<"aiv_mte2", 18>, I32EnumAttrCase<"aic_mte3", 19>,
    I32EnumAttrCase<"aic_mte1", 20>]>;

#endif // ORVENUM_ENUMS_TD

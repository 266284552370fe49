//===- ConversionOps.td - SIMT conversions and short-vector packing -------===//
//
// Value conversions (`cast`, with rounding and saturation) and bit
// reinterpretations (`bitcast`) between scalars and between SIMT short
// vectors, and packing scalars into a short vector and extracting a lane.
// All are pure and written only in the generic form. The cast rules and the
// one canonicalization pattern are in ConversionOps.cpp.
//
//===----------------------------------------------------------------------===//

#ifndef ORVSIMT_CONVERSION_OPS_TD
#define ORVSIMT_CONVERSION_OPS_TD

include "dialect/orvsimt/OrvSimtOpBase.td"

def OrvSimt_CastOp : OrvSimt_Op<"cast", [Pure]> {
  let summary = "value conversion to a different type";
  let description = [{
    `orvsimt.cast`: value conversion to a different type. Operands and
    attributes: `input` (any type), `rounding` (Orv dialect cast rounding
    mode), `saturate` (bool attribute). Results: `result` (any type). It has
    no memory effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode =
    "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
  let arguments = (ins AnyType:$input,
      Tolvern_DefaultValuedAttr<Orv_RoundingMode,
                                "::mlir::orvenum::RoundingMode::rn">:$rounding,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$saturate);
  let results = (outs AnyType:$result);
  let hasVerifier = 1;
  // The hook exists and adds no pattern: a same-type cast does not verify.
  let hasCanonicalizer = 1;
}

def OrvSimt_BitcastOp : OrvSimt_Op<"bitcast", [Pure]> {
  let summary = "reinterprets the bits of a value of the same ABI width";
  let description = [{
    `orvsimt.bitcast`: reinterprets the bits of a value of the same ABI
    width. Operands and attributes: `input` (any type). Results: `result`
    (any type). It has no memory effect. Written in a SIMT `velkir.vf`
    (`velkir.vf_mode = "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
  let arguments = (ins AnyType:$input);
  let results = (outs AnyType:$result);
  let hasVerifier = 1;
  let hasCanonicalizer = 1;
}

def OrvSimt_VectorExtractOp : OrvSimt_Op<"vector_extract", [Pure]> {
  let summary = "reads lane `lane` of a short vector";
  let description = [{
    `orvsimt.vector_extract`: reads lane `lane` of a short vector. Operands
    and attributes: `vector` (any type), `lane` (64-bit signless integer
    attribute). Results: `result` (any type). It has no memory effect.
    Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried
    into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
  let arguments = (ins AnyType:$vector, I64Attr:$lane);
  let results = (outs AnyType:$result);
}

def OrvSimt_VectorPackOp : OrvSimt_Op<"vector_pack", [Pure]> {
  let summary = "builds the short vector named `dtype` from its lanes";
  let description = [{
    `orvsimt.vector_pack`: builds the short vector named `dtype` from its
    lanes. Operands and attributes: `inputs` (variadic of any type), `dtype`
    (string attribute). Results: `result` (any type). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
  let arguments = (ins Variadic<AnyType>:$inputs, StrAttr:$dtype);
  let results = (outs AnyType:$result);
}

#endif // ORVSIMT_CONVERSION_OPS_TD

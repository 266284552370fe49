//===- RawCopyOps.td - raw cube copies and scalar-buffer accesses --------===//
//
// Operations that each stand for one data-movement instruction of the cube
// core, or for one scalar access to an element of the scalar buffer (SSBUF).
// After the destination and the source tensor they carry the instruction's
// parameters as plain integer operands, in the instruction's order; they
// take no copy engine and resolve nothing.
//
// Hand-written rules (ops/CubeMovementSemantics.cpp): every `verify`, and the
// result-type inference and custom form of the two SSBUF loads (which read
// their result type from the tensor; RawCopyOps.cpp).
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_RAW_COPY_OPS_TD
#define VELKIR_RAW_COPY_OPS_TD

include "dialect/velkir/VelkirOpBase.td"

//===----------------------------------------------------------------------===//
// Copies between two tensors
//===----------------------------------------------------------------------===//

// A cube-core copy: writes its destination (operand 0), reads its source
// (operand 1), then takes the instruction parameters `params` and the
// inherent attributes `attrs`.
class Velkir_RawCopyOp<string mnemonic, int pipe, dag params,
                       dag attrs = (ins)>
    : Velkir_PipeOp<mnemonic, 1, pipe> {
  let arguments = !con(
      (ins Arg<Velkir_Tensor, "destination", [MemWrite]>:$dst,
           Arg<Velkir_Tensor, "source", [MemRead]>:$src),
      params, attrs);
  let hasVerifier = 1;
}

// Five 32-bit parameters.
defvar Velkir_FiveI32Params =
    (ins I32:$param0, I32:$param1, I32:$param2, I32:$param3, I32:$param4);
defvar Velkir_FiveI32ParamsFormat = [{
  $dst `,` $src `,` $param0 `,` $param1 `,` $param2 `,` $param3 `,` $param4
  attr-dict `:` type($dst) `,` type($src)
}];

// A buffer index, then six 32-bit parameters.
defvar Velkir_L1ToL0Params =
    (ins Index:$index, I32:$param0, I32:$param1, I32:$param2, I32:$param3,
         I32:$param4, I32:$param5);
defvar Velkir_L1ToL0Format = [{
  $dst `,` $src `[` $index `]` `,` $param0 `,` $param1 `,` $param2 `,`
  $param3 `,` $param4 `,` $param5 attr-dict `:` type($dst) `,` type($src)
}];

// One 32-bit size.
defvar Velkir_SizeParam = (ins I32:$size);
defvar Velkir_SizeFormat = [{
  $dst `,` $src `,` $size attr-dict `:` type($dst) `,` type($src)
}];

def Velkir_RawGM2L1Op
    : Velkir_RawCopyOp<"raw_gm2l1", 5, Velkir_FiveI32Params,
        (ins Tolvern_DefaultValuedAttr<I32Attr, "0">:$l2_cache_ctl)> {
  let summary = "GM to L1 copy";
  let description = [{
    GM to L1 copy. Defaults: `l2_cache_ctl` (default `0`). One cube-core
    data-movement instruction: it writes `dst` and reads `src`; the integer
    operands after them are the instruction's parameters, in its order (no
    copy engine, nothing resolved). `convert-velkir-to-orv` lowers it to
    `orvcube.copy_gm2l1`.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_gm2l1 %l1, %gm, %a, %b, %a, %b, %a : !l1h, !gmh
    ```
  }];
  let assemblyFormat = Velkir_FiveI32ParamsFormat;
}

def Velkir_RawGM2L1HighDimOp
    : Velkir_RawCopyOp<"raw_gm2l1_highdim", 5,
                       (ins I32:$param0, I32:$param1, I32:$param2,
                            I64:$param3, I32:$param4),
        (ins Tolvern_DefaultValuedAttr<I32Attr, "0">:$pad_value)> {
  let summary = "multi-dimensional GM to L1 copy";
  let description = [{
    Multi-dimensional GM to L1 copy. Defaults: `pad_value` (default `0`).
    One cube-core data-movement instruction: it writes `dst` and reads
    `src`; the integer operands after them are the instruction's parameters,
    in its order (no copy engine, nothing resolved). `convert-velkir-to-orv`
    lowers it to `orvcube.copy_gm2l1_highdim`.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_gm2l1_highdim %l1, %gm, %a, %a, %a, %w, %b : !l1h, !gmh
    ```
  }];
  let assemblyFormat = Velkir_FiveI32ParamsFormat;
}

def Velkir_RawL12UBOp
    : Velkir_RawCopyOp<"raw_l12ub", 4, Velkir_FiveI32Params> {
  let summary = "L1 to UB copy";
  let description = [{
    L1 to UB copy. One cube-core data-movement instruction: it writes `dst`
    and reads `src`; the integer operands after them are the instruction's
    parameters, in its order (no copy engine, nothing resolved).
    `convert-velkir-to-orv` lowers it to `orvcube.copy_l12ub`.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_l12ub %ub, %l1, %a, %a, %a, %a, %b : !ubh, !l1h
    ```
  }];
  let assemblyFormat = Velkir_FiveI32ParamsFormat;
}

def Velkir_RawL12BTSizeOp
    : Velkir_RawCopyOp<"raw_l12bt_size", 4, Velkir_SizeParam> {
  let summary = "L1 to bias table copy of a given size";
  let description = [{
    L1 to bias table copy of a given size. One cube-core data-movement
    instruction: it writes `dst` and reads `src`; the integer operands after
    them are the instruction's parameters, in its order (no copy engine,
    nothing resolved). `convert-velkir-to-orv` lowers it to
    `orvcube.copy_l12bt_size`.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_l12bt_size %bt, %l1, %b : !bth, !l1h
    ```
  }];
  let assemblyFormat = Velkir_SizeFormat;
}

def Velkir_RawL12FBOp
    : Velkir_RawCopyOp<"raw_l12fb", 11,
                       (ins I32:$param0, I32:$param1, I32:$param2,
                            I32:$param3)> {
  let summary = "L1 to FBUF copy";
  let description = [{
    L1 to FBUF copy. One cube-core data-movement instruction: it writes
    `dst` and reads `src`; the integer operands after them are the
    instruction's parameters, in its order (no copy engine, nothing
    resolved). `convert-velkir-to-orv` lowers it to `orvcube.copy_l12fb`.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_l12fb %fb, %l1, %a, %a, %a, %b : !fbh, !l1h
    ```
  }];
  let assemblyFormat = [{
    $dst `,` $src `,` $param0 `,` $param1 `,` $param2 `,` $param3
    attr-dict `:` type($dst) `,` type($src)
  }];
}

def Velkir_RawL12FBSizeOp
    : Velkir_RawCopyOp<"raw_l12fb_size", 11, Velkir_SizeParam,
        (ins Tolvern_DefaultValuedAttr<BoolAttr, "false">:$sync)> {
  let summary = "L1 to FBUF copy of a given size";
  let description = [{
    L1 to FBUF copy of a given size. Defaults: `sync` (default `false`). One
    cube-core data-movement instruction: it writes `dst` and reads `src`;
    the integer operands after them are the instruction's parameters, in its
    order (no copy engine, nothing resolved). `convert-velkir-to-orv` lowers
    it to `orvcube.copy_l12fb_size`.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_l12fb_size %fb, %l1, %a : !fbh, !l1h
    ```
  }];
  let assemblyFormat = Velkir_SizeFormat;
}

def Velkir_RawL1ToL0AOp
    : Velkir_RawCopyOp<"raw_l1_to_l0a", 4, Velkir_L1ToL0Params,
        (ins Tolvern_DefaultValuedAttr<BoolAttr, "false">:$transpose)> {
  let summary = "L1 to L0A copy";
  let description = [{
    L1 to L0A copy. Defaults: `transpose` (default `false`).
    `convert-velkir-to-orv` lowers it to `orvcube.copy_l12l0a`. One
    cube-core data-movement instruction: it writes `dst` and reads `src` at
    the element `index`; the integer operands after them are the
    instruction's parameters, in its order (no copy engine, nothing
    resolved).

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_l1_to_l0a %l0a, %l1[%i], %a, %a, %a, %a, %a, %b {transpose = true} : !l0ah, !l1h
    ```
  }];
  let assemblyFormat = Velkir_L1ToL0Format;
}

def Velkir_RawL1ToL0AMxOp
    : Velkir_RawCopyOp<"raw_l1_to_l0a_mx", 4, Velkir_L1ToL0Params> {
  let summary = "L1 to L0A copy of MX scale factors";
  let description = [{
    L1 to L0A copy of MX scale factors. `convert-velkir-to-orv` lowers it to
    `orvcube.copy_l12l0a`. One cube-core data-movement instruction: it
    writes `dst` and reads `src` at the element `index`; the integer
    operands after them are the instruction's parameters, in its order (no
    copy engine, nothing resolved).

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_l1_to_l0a_mx %l0a8, %l1s[%i], %a, %a, %a, %a, %a, %b {transpose = 1} : !l0a8, !l1s
    ```
  }];
  let assemblyFormat = Velkir_L1ToL0Format;
}

def Velkir_RawL1ToL0BOp
    : Velkir_RawCopyOp<"raw_l1_to_l0b", 4, Velkir_L1ToL0Params,
        (ins Tolvern_DefaultValuedAttr<BoolAttr, "false">:$transpose)> {
  let summary = "L1 to L0B copy";
  let description = [{
    L1 to L0B copy. Defaults: `transpose` (default `false`).
    `convert-velkir-to-orv` lowers it to `orvcube.copy_l12l0b`. One
    cube-core data-movement instruction: it writes `dst` and reads `src` at
    the element `index`; the integer operands after them are the
    instruction's parameters, in its order (no copy engine, nothing
    resolved).

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_l1_to_l0b %l0b, %l1[%i], %a, %a, %a, %a, %a, %b {transpose = true} : !l0bh, !l1h
    ```
  }];
  let assemblyFormat = Velkir_L1ToL0Format;
}

def Velkir_RawL1ToL0BMxOp
    : Velkir_RawCopyOp<"raw_l1_to_l0b_mx", 4, Velkir_L1ToL0Params> {
  let summary = "L1 to L0B copy of MX scale factors";
  let description = [{
    L1 to L0B copy of MX scale factors. `convert-velkir-to-orv` lowers it to
    `orvcube.copy_l12l0b`. One cube-core data-movement instruction: it
    writes `dst` and reads `src` at the element `index`; the integer
    operands after them are the instruction's parameters, in its order (no
    copy engine, nothing resolved).

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_l1_to_l0b_mx %l0b8, %l1s[%i], %a, %a, %a, %a, %a, %b : !l0b8, !l1s
    ```
  }];
  let assemblyFormat = Velkir_L1ToL0Format;
}

def Velkir_RawL1ToL0BTransOp
    : Velkir_RawCopyOp<"raw_l1_to_l0b_trans", 4, Velkir_L1ToL0Params> {
  let summary = "transposing L1 to L0B copy";
  let description = [{
    Transposing L1 to L0B copy. `convert-velkir-to-orv` lowers it to
    `orvcube.copy_l12l0b_trans`. One cube-core data-movement instruction: it
    writes `dst` and reads `src` at the element `index`; the integer
    operands after them are the instruction's parameters, in its order (no
    copy engine, nothing resolved).

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_l1_to_l0b_trans %l0b, %l1[%i], %a, %a, %a, %a, %a, %b : !l0bh, !l1h
    ```
  }];
  let assemblyFormat = Velkir_L1ToL0Format;
}

//===----------------------------------------------------------------------===//
// Fill
//===----------------------------------------------------------------------===//

def Velkir_RawFillL1Op : Velkir_PipeOp<"raw_fill_l1", 1, 5> {
  let summary = "fills an L1 buffer with a value";
  let description = [{
    Fills an L1 buffer with a value. The verifier reports: "requires a
    memref destination or a Channel with a memref element type"; "requires
    an L1 destination". `convert-velkir-to-orv` lowers it to
    `orvcube.fill_l1`.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_fill_l1 %l1[%i], %h, %a, %a, %b : !l1h, f16
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "destination", [MemWrite]>:$dst,
                       Index:$index, Velkir_F16OrBF16OrI32:$value,
                       I32:$param0, I32:$param1, I32:$param2);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $dst `[` $index `]` `,` $value `,` $param0 `,` $param1 `,` $param2
    attr-dict `:` type($dst) `,` type($value)
  }];
}

//===----------------------------------------------------------------------===//
// Scalar-buffer (SSBUF) element accesses
//===----------------------------------------------------------------------===//

// Reads one element; the result type is the tensor's element type.
// Form: `$tensor, $coord attr-dict : type($tensor), type($coord)`, the
// result type inferred (hand-written, so that a failed inference is
// reported).
class Velkir_SSBufLoadOp<string mnemonic, int coreUnit>
    : Velkir_PipeOp<mnemonic, coreUnit, 1,
                    [MemoryEffects<[MemRead]>,
                     DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let arguments = (ins Velkir_Tensor:$tensor, Velkir_Coord:$coord);
  let results = (outs AnyType:$result);
  let hasVerifier = 1;
  let hasCustomAssemblyFormat = 1;
}

// Writes one element: the value first, then the tensor and the coordinate.
class Velkir_SSBufStoreOp<string mnemonic, int coreUnit>
    : Velkir_PipeOp<mnemonic, coreUnit, 1, [MemoryEffects<[MemWrite]>]> {
  let arguments = (ins AnyType:$value, Velkir_Tensor:$tensor,
                       Velkir_Coord:$coord);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $value `,` $tensor `,` $coord attr-dict `:` type($value) `,`
    type($tensor) `,` type($coord)
  }];
}

def Velkir_CubeSSBufLoadOp : Velkir_SSBufLoadOp<"cube_ssbuf_load", 1> {
  let summary = "loads one SSBUF element on the cube core";
  let description = [{
    Reads, on the cube core, the element of an SSBUF tensor at `coord`; the
    result has the tensor's element type. The verifier requires an SSBUF
    tensor and a coordinate that fits its logical shape.

    Syntax: `velkir.cube_ssbuf_load %tensor, %coord attr-dict : TENSOR,
    COORD`, both types in their short form, the result type inferred.

    ```mlir
    %x = velkir.cube_ssbuf_load %t, %c : !ssf, <(3)>
    ```
  }];
}
def Velkir_CubeSSBufStoreOp : Velkir_SSBufStoreOp<"cube_ssbuf_store", 1> {
  let summary = "stores one SSBUF element on the cube core";
  let description = [{
    Writes `value`, on the cube core, to the element of an SSBUF tensor at
    `coord`. `value` must have the tensor's element type and the coordinate
    must fit its logical shape.

    ```mlir
    velkir.cube_ssbuf_store %v, %t, %c : f32, !ssf, <(3)>
    ```
  }];
}
def Velkir_VecSSBufLoadOp : Velkir_SSBufLoadOp<"vec_ssbuf_load", 0> {
  let summary = "loads one SSBUF element on the vector core";
  let description = [{
    Reads, on the vector core, the element of an SSBUF tensor at `coord`;
    the result has the tensor's element type. The verifier requires an SSBUF
    tensor and a coordinate that fits its logical shape.

    Syntax: `velkir.vec_ssbuf_load %tensor, %coord attr-dict : TENSOR,
    COORD`, both types in their short form, the result type inferred.

    ```mlir
    %y = velkir.vec_ssbuf_load %t, %c {note = "n"} : !ssf, !velkir.coord<(3)>
    ```
  }];
}
def Velkir_VecSSBufStoreOp : Velkir_SSBufStoreOp<"vec_ssbuf_store", 0> {
  let summary = "stores one SSBUF element on the vector core";
  let description = [{
    Writes `value`, on the vector core, to the element of an SSBUF tensor at
    `coord`. `value` must have the tensor's element type and the coordinate
    must fit its logical shape.

    ```mlir
    velkir.vec_ssbuf_store %x, %t, %c : f32, !ssf, <(3)>
    ```
  }];
}

#endif // VELKIR_RAW_COPY_OPS_TD

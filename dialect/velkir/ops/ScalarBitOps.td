//===- ScalarBitOps.td - scalar bit operations ----------------------------===//
//
// Side-effect-free operations of the scalar unit on the bits of one scalar:
// bit counts and searches, setting and clearing bit n, the cast between an
// unsigned storage carrier and a signless scalar carrier of the same width,
// and the f32 to i32 conversion under an explicit rounding mode.
//
// Operands and results carry no type constraint, so the generated checks
// test nothing but `rounding`; every type rule is in the hand-written
// verifiers of ScalarBitOps.cpp. None of the operations infers its result.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_SCALAR_BIT_OPS_TD
#define VELKIR_SCALAR_BIT_OPS_TD

include "dialect/velkir/VelkirOpBase.td"
include "dialect/velkir/VelkirEnums.td"

class Velkir_ScalarBitOp<string mnemonic> : Velkir_Op<mnemonic, [Pure]> {
  let results = (outs AnyType:$result);
  let hasVerifier = 1;
}

// input -> result; `rule` names the shared verifier of the operation's
// types, empty where the operation has a verifier of its own.
class Velkir_ScalarUnaryBitOp<string mnemonic, string rule = "">
    : Velkir_ScalarBitOp<mnemonic> {
  let arguments = (ins AnyType:$input);
  let assemblyFormat =
      "$input attr-dict `:` type($input) `->` type($result)";
  let extraClassDefinition = !if(!empty(rule), "", [{
    ::llvm::LogicalResult $cppClass::verify() {
      return }] # rule # [{(*this);
    }
  }]);
}

// ui64 -> i64.
class Velkir_ScalarBitCountOp<string mnemonic>
    : Velkir_ScalarUnaryBitOp<mnemonic, "verifyBitCountTypes">;

def Velkir_ScalarClzOp : Velkir_ScalarBitCountOp<"scalar_clz"> {
  let summary = "number of leading zero bits";
  let description = [{
    Number of leading zero bits. `convert-velkir-to-orv` lowers it to
    `orvscalar.clz`.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %a = velkir.scalar_clz %x : ui64 -> i64
    ```
  }];
}
def Velkir_ScalarFfsOp : Velkir_ScalarBitCountOp<"scalar_ffs"> {
  let summary = "position of the first set bit";
  let description = [{
    Position of the first set bit. `convert-velkir-to-orv` lowers it to
    `orvscalar.ffs`.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %b = velkir.scalar_ffs %x : ui64 -> i64
    ```
  }];
}
def Velkir_ScalarFfzOp : Velkir_ScalarBitCountOp<"scalar_ffz"> {
  let summary = "position of the first zero bit";
  let description = [{
    Position of the first zero bit. `convert-velkir-to-orv` lowers it to
    `orvscalar.ffz`.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %c = velkir.scalar_ffz %x {tag} : ui64 -> i64
    ```
  }];
}
def Velkir_ScalarPopcOp : Velkir_ScalarBitCountOp<"scalar_popc"> {
  let summary = "number of set bits";
  let description = [{
    Number of set bits. `convert-velkir-to-orv` lowers it to
    `orvscalar.popc`.

    From test/dialect/velkir/ops/scalar-canonicalize.mlir:

    ```mlir
    %0 = velkir.scalar_popc %x : ui64 -> i64
    ```
  }];
}
def Velkir_ScalarZeroBitsCntOp
    : Velkir_ScalarBitCountOp<"scalar_zero_bits_cnt"> {
  let summary = "number of zero bits";
  let description = [{
    Number of zero bits. `convert-velkir-to-orv` lowers it to
    `orvscalar.zero_bits_cnt`.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %d = velkir.scalar_zero_bits_cnt %x : ui64 -> i64
    ```
  }];
}

def Velkir_ScalarSflbitsOp : Velkir_ScalarUnaryBitOp<"scalar_sflbits"> {
  let summary = "sflbits of a 64-bit integer";
  let description = [{
    Sflbits of a 64-bit integer. The verifier reports: "requires i64 input
    and i64 result, got … ->". `convert-velkir-to-orv` lowers it to
    `orvscalar.sflbits`.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %e = velkir.scalar_sflbits %i : i64 -> i64
    ```
  }];
}

def Velkir_ScalarStorageCastOp
    : Velkir_ScalarUnaryBitOp<"scalar_storage_cast"> {
  let summary = "reinterprets an integer between its unsigned storage and "
                "signless scalar carriers";
  let description = [{
    Reinterprets an integer between its unsigned storage and signless scalar
    carriers. The verifier reports: "requires integer input/result types,
    got … and"; "requires equal-width input/result types, got … and";
    "requires one unsigned storage carrier and one signless scalar carrier,
    got … and".

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %g = velkir.scalar_storage_cast %h : ui32 -> i32
    ```
  }];
}

// (ui64 bits, i64 idx) -> ui64.
class Velkir_ScalarNthBitOp<string mnemonic> : Velkir_ScalarBitOp<mnemonic> {
  let arguments = (ins AnyType:$bits, AnyType:$idx);
  let assemblyFormat = [{
    $bits `,` $idx attr-dict `:` type($bits) `,` type($idx) `->`
    type($result)
  }];
  let extraClassDefinition = [{
    ::llvm::LogicalResult $cppClass::verify() {
      return verifyNthBitTypes(*this);
    }
  }];
}

def Velkir_ScalarSetNthbitOp : Velkir_ScalarNthBitOp<"scalar_set_nthbit"> {
  let summary = "sets bit idx of a 64-bit word";
  let description = [{
    Sets bit idx of a 64-bit word. `convert-velkir-to-orv` lowers it to
    `orvscalar.set_nthbit`.

    From test/dialect/velkir/ops/scalar-canonicalize.mlir:

    ```mlir
    %1 = velkir.scalar_set_nthbit %x, %i : ui64, i64 -> ui64
    ```
  }];
}
def Velkir_ScalarClearNthbitOp
    : Velkir_ScalarNthBitOp<"scalar_clear_nthbit"> {
  let summary = "clears bit idx of a 64-bit word";
  let description = [{
    Clears bit idx of a 64-bit word. `convert-velkir-to-orv` lowers it to
    `orvscalar.clear_nthbit`.

    From test/dialect/velkir/ops/scalar-canonicalize.mlir:

    ```mlir
    %1 = velkir.scalar_clear_nthbit %x, %0 : ui64, i64 -> ui64
    ```
  }];
}

def Velkir_ScalarFloat2Int32Op
    : Velkir_ScalarBitOp<"scalar_float2int32"> {
  let summary = "converts f32 to i32 under a rounding mode";
  let description = [{
    Converts f32 to i32 under a rounding mode. The verifier reports:
    "requires f32 input and i32 result, got … ->"; "supports only rd, ru,
    rn, or rna rounding".

    From test/dialect/velkir/ops/scalar-canonicalize.mlir:

    ```mlir
    %2 = velkir.scalar_float2int32 %f, rn : f32 -> i32
    ```
  }];
  let arguments = (ins AnyType:$input, Velkir_RoundingMode:$rounding);
  let assemblyFormat = [{
    $input `,` $rounding attr-dict `:` type($input) `->` type($result)
  }];
}

#endif // VELKIR_SCALAR_BIT_OPS_TD

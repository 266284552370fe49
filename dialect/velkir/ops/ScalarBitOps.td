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
}
def Velkir_ScalarFfsOp : Velkir_ScalarBitCountOp<"scalar_ffs"> {
  let summary = "position of the first set bit";
}
def Velkir_ScalarFfzOp : Velkir_ScalarBitCountOp<"scalar_ffz"> {
  let summary = "position of the first zero bit";
}
def Velkir_ScalarPopcOp : Velkir_ScalarBitCountOp<"scalar_popc"> {
  let summary = "number of set bits";
}
def Velkir_ScalarZeroBitsCntOp
    : Velkir_ScalarBitCountOp<"scalar_zero_bits_cnt"> {
  let summary = "number of zero bits";
}

def Velkir_ScalarSflbitsOp : Velkir_ScalarUnaryBitOp<"scalar_sflbits"> {
  let summary = "sflbits of a 64-bit integer";
}

def Velkir_ScalarStorageCastOp
    : Velkir_ScalarUnaryBitOp<"scalar_storage_cast"> {
  let summary = "reinterprets an integer between its unsigned storage and "
                "signless scalar carriers";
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
}
def Velkir_ScalarClearNthbitOp
    : Velkir_ScalarNthBitOp<"scalar_clear_nthbit"> {
  let summary = "clears bit idx of a 64-bit word";
}

def Velkir_ScalarFloat2Int32Op
    : Velkir_ScalarBitOp<"scalar_float2int32"> {
  let summary = "converts f32 to i32 under a rounding mode";
  let arguments = (ins AnyType:$input, Velkir_RoundingMode:$rounding);
  let assemblyFormat = [{
    $input `,` $rounding attr-dict `:` type($input) `->` type($result)
  }];
}

#endif // VELKIR_SCALAR_BIT_OPS_TD

//===- AtomicOps.td - scalar atomics on global memory ---------------------===//
//
// Each atomic performs one read-modify-write of the scalar its pointer
// designates and yields the value the device atomic returns.
//
//===----------------------------------------------------------------------===//

#ifndef ORVSCALAR_ATOMIC_OPS_TD
#define ORVSCALAR_ATOMIC_OPS_TD

include "dialect/orvscalar/OrvScalarOpBase.td"

class OrvScalar_AtomicOp<string mnemonic, string what>
    : OrvScalar_Op<mnemonic, [OrvScalar_ReadWrite]> {
  let summary = "atomic " # what # " on the scalar a pointer designates";
  let arguments = (ins OrvScalar_Ptr:$ptr, AnyType:$value);
  let results = (outs AnyType:$result);
  let assemblyFormat = [{
    $ptr `,` $value attr-dict `:` type($ptr) `,` type($value) `->`
    type($result)
  }];
}

def OrvScalar_AtomicAddOp : OrvScalar_AtomicOp<"atomic_add", "addition"> {
  let description = [{
    `orvscalar.atomic_add`: atomic addition on the scalar a pointer
    designates. Operands and attributes: `ptr` (OrvScalar typed scalar
    pointer to one buffer element), `value` (any type). Results: `result`
    (any type). `convert-velkir-to-orv` produces it from
    `velkir.scalar_atomic_add`.
  }];
}
def OrvScalar_AtomicSubOp : OrvScalar_AtomicOp<"atomic_sub", "subtraction"> {
  let description = [{
    `orvscalar.atomic_sub`: atomic subtraction on the scalar a pointer
    designates. Operands and attributes: `ptr` (OrvScalar typed scalar
    pointer to one buffer element), `value` (any type). Results: `result`
    (any type). `convert-velkir-to-orv` produces it from
    `velkir.scalar_atomic_sub`.
  }];
}
def OrvScalar_AtomicExchOp : OrvScalar_AtomicOp<"atomic_exch", "exchange"> {
  let description = [{
    `orvscalar.atomic_exch`: atomic exchange on the scalar a pointer
    designates. Operands and attributes: `ptr` (OrvScalar typed scalar
    pointer to one buffer element), `value` (any type). Results: `result`
    (any type). `convert-velkir-to-orv` produces it from
    `velkir.scalar_atomic_exch`.
  }];
}
def OrvScalar_AtomicMaxOp : OrvScalar_AtomicOp<"atomic_max", "maximum"> {
  let description = [{
    `orvscalar.atomic_max`: atomic maximum on the scalar a pointer
    designates. Operands and attributes: `ptr` (OrvScalar typed scalar
    pointer to one buffer element), `value` (any type). Results: `result`
    (any type). `convert-velkir-to-orv` produces it from
    `velkir.scalar_atomic_max`.
  }];
}
def OrvScalar_AtomicMinOp : OrvScalar_AtomicOp<"atomic_min", "minimum"> {
  let description = [{
    `orvscalar.atomic_min`: atomic minimum on the scalar a pointer
    designates. Operands and attributes: `ptr` (OrvScalar typed scalar
    pointer to one buffer element), `value` (any type). Results: `result`
    (any type). `convert-velkir-to-orv` produces it from
    `velkir.scalar_atomic_min`.
  }];
}
def OrvScalar_AtomicAndOp : OrvScalar_AtomicOp<"atomic_and", "bitwise and"> {
  let description = [{
    `orvscalar.atomic_and`: atomic bitwise and on the scalar a pointer
    designates. Operands and attributes: `ptr` (OrvScalar typed scalar
    pointer to one buffer element), `value` (any type). Results: `result`
    (any type). `convert-velkir-to-orv` produces it from
    `velkir.scalar_atomic_and`.
  }];
}
def OrvScalar_AtomicOrOp : OrvScalar_AtomicOp<"atomic_or", "bitwise or"> {
  let description = [{
    `orvscalar.atomic_or`: atomic bitwise or on the scalar a pointer
    designates. Operands and attributes: `ptr` (OrvScalar typed scalar
    pointer to one buffer element), `value` (any type). Results: `result`
    (any type). `convert-velkir-to-orv` produces it from
    `velkir.scalar_atomic_or`.
  }];
}
def OrvScalar_AtomicXorOp : OrvScalar_AtomicOp<"atomic_xor", "bitwise xor"> {
  let description = [{
    `orvscalar.atomic_xor`: atomic bitwise xor on the scalar a pointer
    designates. Operands and attributes: `ptr` (OrvScalar typed scalar
    pointer to one buffer element), `value` (any type). Results: `result`
    (any type). `convert-velkir-to-orv` produces it from
    `velkir.scalar_atomic_xor`.
  }];
}
def OrvScalar_AtomicIncOp : OrvScalar_AtomicOp<"atomic_inc", "increment"> {
  let description = [{
    `orvscalar.atomic_inc`: atomic increment on the scalar a pointer
    designates. Operands and attributes: `ptr` (OrvScalar typed scalar
    pointer to one buffer element), `value` (any type). Results: `result`
    (any type). `convert-velkir-to-orv` produces it from
    `velkir.scalar_atomic_inc`.
  }];
}
def OrvScalar_AtomicDecOp : OrvScalar_AtomicOp<"atomic_dec", "decrement"> {
  let description = [{
    `orvscalar.atomic_dec`: atomic decrement on the scalar a pointer
    designates. Operands and attributes: `ptr` (OrvScalar typed scalar
    pointer to one buffer element), `value` (any type). Results: `result`
    (any type). `convert-velkir-to-orv` produces it from
    `velkir.scalar_atomic_dec`.
  }];
}

def OrvScalar_AtomicCasOp : OrvScalar_Op<"atomic_cas", [OrvScalar_ReadWrite]> {
  let summary = "atomic compare-and-swap on the scalar a pointer designates";
  let description = [{
    `compare` and `replacement` are handed in this order to the device
    compare-and-swap; the result is the value it returns.
  }];
  let arguments = (ins OrvScalar_Ptr:$ptr, AnyType:$compare,
                       AnyType:$replacement);
  let results = (outs AnyType:$result);
  let assemblyFormat = [{
    $ptr `,` $compare `,` $replacement attr-dict `:` type($ptr) `,`
    type($compare) `,` type($replacement) `->` type($result)
  }];
}

#endif // ORVSCALAR_ATOMIC_OPS_TD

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

def OrvScalar_AtomicAddOp : OrvScalar_AtomicOp<"atomic_add", "addition">;
def OrvScalar_AtomicSubOp : OrvScalar_AtomicOp<"atomic_sub", "subtraction">;
def OrvScalar_AtomicExchOp : OrvScalar_AtomicOp<"atomic_exch", "exchange">;
def OrvScalar_AtomicMaxOp : OrvScalar_AtomicOp<"atomic_max", "maximum">;
def OrvScalar_AtomicMinOp : OrvScalar_AtomicOp<"atomic_min", "minimum">;
def OrvScalar_AtomicAndOp : OrvScalar_AtomicOp<"atomic_and", "bitwise and">;
def OrvScalar_AtomicOrOp : OrvScalar_AtomicOp<"atomic_or", "bitwise or">;
def OrvScalar_AtomicXorOp : OrvScalar_AtomicOp<"atomic_xor", "bitwise xor">;
def OrvScalar_AtomicIncOp : OrvScalar_AtomicOp<"atomic_inc", "increment">;
def OrvScalar_AtomicDecOp : OrvScalar_AtomicOp<"atomic_dec", "decrement">;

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

//===- AllocStorageOps.td - allocation and storage access ------------------===//
//
// The operations that create storage and move single values in and out of
// it: compile-time-sized scalar arrays, data-struct values, accesses through
// a reference to a data struct in GM, element accesses of a tensor at a
// coordinate, and the on-chip allocation of tensor slots with its rewind
// marker.
//
// Hand-written rules live in StorageSemantics.cpp. None of these operations
// is speculatable; the array operations and `onchip_rewind` declare no
// effects at all (they may touch any memory).
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_ALLOC_STORAGE_OPS_TD
#define VELKIR_ALLOC_STORAGE_OPS_TD

include "dialect/velkir/VelkirOpBase.td"

//===----------------------------------------------------------------------===//
// On-chip allocation
//===----------------------------------------------------------------------===//

def Velkir_OnChipAllocOp
    : Velkir_Op<"onchip_alloc", [MemoryEffects<[MemAlloc]>]> {
  let summary = "group of on-chip tensor slots of one type";
  let arguments = (ins Velkir_Layout:$layout,
                       OptionalAttr<I64Attr>:$fixed_addr,
                       OptionalAttr<TypeAttr>:$storage_type);
  let results = (outs Variadic<Velkir_Tensor>:$slots);
  let hasVerifier = 1;
  // No custom form: the operation prints and parses in the generic form.
}

#endif // VELKIR_ALLOC_STORAGE_OPS_TD

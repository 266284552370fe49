//===- MemoryOps.td - SIMT memory access ----------------------------------===//
//
// Loads and stores through a memref and an index, the cache-variant loads
// and stores, atomics and the single-line cache flush. Their effects are
// declared on the whole operation, on the default resource.
//
//===----------------------------------------------------------------------===//

#ifndef ORVSIMT_MEMORY_OPS_TD
#define ORVSIMT_MEMORY_OPS_TD

include "dialect/orvsimt/OrvSimtOpBase.td"

def OrvSimt_LoadOp : OrvSimt_Op<"load", [MemoryEffects<[MemRead]>]> {
  let summary = "reads one element of a memref";
  let description = [{
    `orvsimt.load`: reads one element of a memref. Operands and attributes:
    `memref` (memref), `index` (index). Results: `result` (any type).
    Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried
    into the `orvsimt.vf` that `convert-velkir-to-orv` builds. It runs on
    the vector core's V pipe and reads `memref`.
  }];
  let arguments = (ins AnyMemRef:$memref, Index:$index);
  let results = (outs AnyType:$result);
  let assemblyFormat = [{
    $memref `[` $index `]` attr-dict `:` type($memref) `->` type($result)
  }];
}

def OrvSimt_StoreOp : OrvSimt_Op<"store", [MemoryEffects<[MemWrite]>]> {
  let summary = "writes one element of a memref";
  let description = [{
    `orvsimt.store`: writes one element of a memref. Operands and
    attributes: `memref` (memref), `index` (index), `value` (any type).
    Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried
    into the `orvsimt.vf` that `convert-velkir-to-orv` builds. It runs on
    the vector core's V pipe and writes `memref`.
  }];
  let arguments = (ins AnyMemRef:$memref, Index:$index, AnyType:$value);
  let assemblyFormat = [{
    $memref `[` $index `]` `,` $value attr-dict `:` type($memref) `,`
    type($value)
  }];
}

// The cache variant is named by `mode`; written only in the generic form.
def OrvSimt_CacheLoadOp : OrvSimt_Op<"cache_load", [MemoryEffects<[MemRead]>]> {
  let summary = "load with a cache variant";
  let description = [{
    `orvsimt.cache_load`: load with a cache variant. Operands and
    attributes: `address` (any type), `mode` (string attribute). Results:
    `result` (any type). Written in a SIMT `velkir.vf` (`velkir.vf_mode =
    "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
  let arguments = (ins AnyType:$address, StrAttr:$mode);
  let results = (outs AnyType:$result);
}

def OrvSimt_CacheStoreOp
    : OrvSimt_Op<"cache_store", [MemoryEffects<[MemWrite]>]> {
  let summary = "store with a cache variant";
  let description = [{
    `orvsimt.cache_store`: store with a cache variant. Operands and
    attributes: `address` (any type), `value` (any type), `mode` (string
    attribute). Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`),
    it is carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
  let arguments = (ins AnyType:$address, AnyType:$value, StrAttr:$mode);
}

def OrvSimt_AtomicOp
    : OrvSimt_Op<"atomic", [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "atomic read-modify-write named by `function`";
  let description = [{
    `orvsimt.atomic`: atomic read-modify-write named by `function`. Operands
    and attributes: `inputs` (variadic of any type), `function` (string
    attribute). Results: `result` (any type). Written in a SIMT `velkir.vf`
    (`velkir.vf_mode = "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
  let arguments = (ins Variadic<AnyType>:$inputs, StrAttr:$function);
  let results = (outs AnyType:$result);
}

def OrvSimt_DcciSingleOp
    : OrvSimt_Op<"dcci_single", [MemoryEffects<[MemWrite]>]> {
  let summary = "cleans and invalidates one data cache line";
  let description = [{
    `orvsimt.dcci_single`: cleans and invalidates one data cache line.
    Operands and attributes: `address` (any type). Written in a SIMT
    `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
  let arguments = (ins AnyType:$address);
}

#endif // ORVSIMT_MEMORY_OPS_TD

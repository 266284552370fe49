//===- MemoryOps.td - pointers, buffer views, typed access, caches --------===//
//
// Binding addresses to buffers, reinterpreting buffers, typed scalar
// pointers with their loads and stores, and cache maintenance.
//
//===----------------------------------------------------------------------===//

#ifndef ORVSCALAR_MEMORY_OPS_TD
#define ORVSCALAR_MEMORY_OPS_TD

include "dialect/orvscalar/OrvScalarOpBase.td"

//===----------------------------------------------------------------------===//
// Pointer binding and buffer views
//===----------------------------------------------------------------------===//

def OrvScalar_ScalarPtrOp : OrvScalar_Op<"scalar_ptr", [Pure]> {
  let summary = "typed pointer to one element of a buffer";
  let description = [{
    `orvscalar.scalar_ptr`: typed pointer to one element of a buffer.
    Operands and attributes: `buffer` (memref), `index` (index). Results:
    `result` (OrvScalar typed scalar pointer to one buffer element). It has
    no memory effect.
  }];
  let arguments = (ins AnyMemRef:$buffer, Index:$index);
  let results = (outs OrvScalar_Ptr:$result);
  let assemblyFormat = [{
    $buffer `[` $index `]` attr-dict `:` type($buffer) `,` type($index) `->`
    type($result)
  }];
}

class OrvScalar_BindPtrOp<string mnemonic, string where>
    : OrvScalar_Op<mnemonic, [Pure]> {
  let summary = "flat static " # where # " buffer at a 64-bit address";
  let arguments = (ins I64:$address);
  let results = (outs AnyMemRef:$result);
  let assemblyFormat = "$address attr-dict `:` type($result)";
  let hasVerifier = 1;
}

def OrvScalar_BindGmPtrOp : OrvScalar_BindPtrOp<"bind_gm_ptr", "GM"> {
  let description = [{
    `orvscalar.bind_gm_ptr`: flat static GM buffer at a 64-bit address.
    Operands and attributes: `address` (64-bit signless integer). Results:
    `result` (memref). It has no memory effect.
  }];
}
def OrvScalar_BindLocalPtrOp
    : OrvScalar_BindPtrOp<"bind_local_ptr", "on-chip"> {
  let description = [{
    `orvscalar.bind_local_ptr`: flat static on-chip buffer at a 64-bit
    address. Operands and attributes: `address` (64-bit signless integer).
    Results: `result` (memref). It has no memory effect.
  }];
}

def OrvScalar_BitcastMemRefOp : OrvScalar_Op<"bitcast_memref", [Pure]> {
  let summary = "reinterpretation of a flat buffer at a byte offset";
  let description = [{
    The result views the bytes of `input` from `byte_offset` on with another
    element type and extent. `allocation_bytes`, when present, bounds the
    bytes the view may address; without it a view of an on-chip buffer must
    stay inside its input.
  }];
  // Checked in this order: byte_offset, then allocation_bytes.
  let arguments = (ins AnyMemRef:$input, I64Attr:$byte_offset,
                       OptionalAttr<I64Attr>:$allocation_bytes);
  let results = (outs AnyMemRef:$result);
  let assemblyFormat = [{
    $input `byte_offset` `=` $byte_offset attr-dict `:` type($input) `->`
    type($result)
  }];
  let hasVerifier = 1;
}

//===----------------------------------------------------------------------===//
// Typed access
//===----------------------------------------------------------------------===//

def OrvScalar_LoadDevOp : OrvScalar_Op<"load_dev", [OrvScalar_Read]> {
  let summary = "load of the scalar a pointer designates";
  let description = [{
    `orvscalar.load_dev`: load of the scalar a pointer designates. Operands
    and attributes: `ptr` (OrvScalar typed scalar pointer to one buffer
    element). Results: `result` (any type).
  }];
  let arguments = (ins OrvScalar_Ptr:$ptr);
  let results = (outs AnyType:$result);
  let assemblyFormat = "$ptr attr-dict `:` type($ptr) `->` type($result)";
}

def OrvScalar_StoreDevOp : OrvScalar_Op<"store_dev", [OrvScalar_Write]> {
  let summary = "store through a scalar pointer on one core";
  let description = [{
    `orvscalar.store_dev`: store through a scalar pointer on one core.
    Operands and attributes: `ptr` (OrvScalar typed scalar pointer to one
    buffer element), `value` (any type), `core` (MIX-kernel execution core
    role). `convert-velkir-to-orv` produces it from
    `velkir.scalar_store_dev`.
  }];
  let arguments = (ins OrvScalar_Ptr:$ptr, AnyType:$value,
                       Velkir_CoreRole:$core);
  let assemblyFormat = [{
    $ptr `,` $value `core` custom<CoreRole>($core) attr-dict `:` type($ptr) `,`
    type($value)
  }];
}

def OrvScalar_MemRefStoreOp : OrvScalar_Op<"memref_store", [OrvScalar_Write]> {
  let summary = "store of a scalar into a buffer element";
  let description = [{
    `orvscalar.memref_store`: store of a scalar into a buffer element.
    Operands and attributes: `buffer` (memref), `index` (index), `value`
    (any type), `core` (MIX-kernel execution core role).
    `convert-velkir-to-orv` produces it from `velkir.memref_store`. It
    writes `buffer` on the S pipe of the cube core when `core` is aic and of
    the vector core otherwise (the V pipe inside a SIMT VF).
  }];
  let arguments = (ins AnyMemRef:$buffer, Index:$index, AnyType:$value,
                       OptionalAttr<Velkir_CoreRole>:$core);
  let assemblyFormat = [{
    $value `,` $buffer `[` $index `]` (`core` $core^)? attr-dict `:`
    type($value) `,` type($buffer)
  }];
}

//===----------------------------------------------------------------------===//
// Cache maintenance (effects not declared: never moved nor removed)
//===----------------------------------------------------------------------===//

def OrvScalar_DcciSingleOp : OrvScalar_Op<"dcci_single"> {
  let summary = "clean and invalidate the cache line of one buffer element";
  let description = [{
    `orvscalar.dcci_single`: clean and invalidate the cache line of one
    buffer element. Operands and attributes: `buffer` (memref), `index`
    (index). `convert-velkir-to-orv` produces it from `velkir.dcci_single`.
  }];
  let arguments = (ins AnyMemRef:$buffer, Index:$index);
  let assemblyFormat = "$buffer `[` $index `]` attr-dict `:` type($buffer)";
}

def OrvScalar_DcciEntireOutOp : OrvScalar_Op<"dcci_entire_out"> {
  let summary = "clean and invalidate the whole output data cache";
  let description = [{
    `orvscalar.dcci_entire_out`: clean and invalidate the whole output data
    cache. `convert-velkir-to-orv` produces it from
    `velkir.dcci_entire_out`.
  }];
  let assemblyFormat = "attr-dict";
}

def OrvScalar_DcciEntireAtomicOp : OrvScalar_Op<"dcci_entire_atomic"> {
  let summary = "clean and invalidate the whole atomic data cache";
  let description = [{
    `orvscalar.dcci_entire_atomic`: clean and invalidate the whole atomic
    data cache. `convert-velkir-to-orv` produces it from
    `velkir.dcci_entire_atomic`.
  }];
  let assemblyFormat = "attr-dict";
}

def OrvScalar_DciOp : OrvScalar_Op<"dci"> {
  let summary = "invalidate the data cache";
  let description = [{
    `orvscalar.dci`: invalidate the data cache. `convert-velkir-to-orv`
    produces it from `velkir.dci`.
  }];
  let assemblyFormat = "attr-dict";
}

#endif // ORVSCALAR_MEMORY_OPS_TD

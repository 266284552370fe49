//===- AllocStorageOps.td - allocation and storage access ------------------===//
//
// The operations that create storage and move single values in and out of
// it: compile-time-sized scalar arrays, data-struct values, accesses through
// a reference to a data struct in GM, element accesses of a tensor at a
// coordinate, and the on-chip allocation of tensor slots with its rewind
// marker.
//
// Hand-written rules live in AllocStorageSemantics.cpp. None of these
// operations is speculatable; the array operations and `onchip_rewind`
// declare no effects at all (they may touch any memory).
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_ALLOC_STORAGE_OPS_TD
#define VELKIR_ALLOC_STORAGE_OPS_TD

include "dialect/velkir/VelkirOpBase.td"

//===----------------------------------------------------------------------===//
// Scalar stack arrays
//===----------------------------------------------------------------------===//

def Velkir_AllocArrayOp : Velkir_Op<"alloc_array"> {
  let summary = "compile-time-sized scalar array on the kernel's stack";
  // Any attribute is accepted here; the verifier narrows `init_values` to
  // dense integer or float arrays matching the array.
  let arguments = (ins OptionalAttr<AnyAttr>:$init_values);
  let results = (outs Velkir_Array:$array);
  let hasVerifier = 1;
  let assemblyFormat = "attr-dict `:` type($array)";
}

def Velkir_ArrayLoadOp
    : Velkir_Op<"array_load",
                [DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "one element of a scalar array";
  let arguments = (ins Velkir_Array:$array, Index:$index);
  let results = (outs AnyType:$result);
  // `$array [ $index ] attr-dict : type($array)`, the result inferred; by
  // hand so that a failed inference is reported.
  let hasCustomAssemblyFormat = 1;
}

def Velkir_ArrayStoreOp
    : Velkir_Op<"array_store",
                [TypesMatchWith<"value type matches array element type",
                                "array", "value",
                                "::llvm::cast<::mlir::velkir::ArrayType>"
                                "($_self).getElementType()">]> {
  let summary = "stores one element of a scalar array";
  let arguments = (ins AnyType:$value, Velkir_Array:$array, Index:$index);
  let assemblyFormat =
      "$value `,` $array `[` $index `]` attr-dict `:` type($array)";
}

//===----------------------------------------------------------------------===//
// Data structs
//===----------------------------------------------------------------------===//

def Velkir_DataStructAllocOp
    : Velkir_Op<"datastruct_alloc", [MemoryEffects<[MemAlloc]>]> {
  let summary = "uninitialised data-struct value";
  let results = (outs Velkir_DataStruct:$result);
  let assemblyFormat = "attr-dict `:` type($result)";
}

def Velkir_DataStructGetOp
    : Velkir_Op<"datastruct_get",
                [MemoryEffects<[MemRead]>,
                 DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "reads one field of a data struct";
  let arguments = (ins Velkir_DataStruct:$datastruct, StrAttr:$field);
  let results = (outs AnyType:$result);
  let hasVerifier = 1;
  // `$datastruct [ $field ] attr-dict : type($datastruct)`, the result
  // inferred; by hand so that an unknown field is reported.
  let hasCustomAssemblyFormat = 1;
}

def Velkir_DataStructSetOp
    : Velkir_Op<"datastruct_set", [MemoryEffects<[MemWrite]>]> {
  let summary = "writes one field of a data struct";
  let arguments = (ins AnyType:$value, Velkir_DataStruct:$datastruct,
                       StrAttr:$field);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $value `,` $datastruct `[` $field `]` attr-dict `:` type($value) `,`
    type($datastruct)
  }];
}

// A field path in brackets, optionally followed by `, %index` (an array
// element); a trailing comma alone leaves the index out.
def Velkir_DataStructRefLoadOp
    : Velkir_Op<"datastruct_ref_load",
                [MemoryEffects<[MemRead]>,
                 DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "reads a field of a data struct in GM through a reference";
  let arguments = (ins Velkir_DataStructRef:$ref, Optional<Index>:$index,
                       ArrayAttr:$field_path);
  let results = (outs AnyType:$result);
  let hasVerifier = 1;
  // `$ref [ $field_path (, $index)? ] attr-dict : type($ref)`, the result
  // inferred; by hand so that a failed inference is reported.
  let hasCustomAssemblyFormat = 1;
}

def Velkir_DataStructRefStoreOp
    : Velkir_Op<"datastruct_ref_store", [MemoryEffects<[MemWrite]>]> {
  let summary = "writes a field of a data struct in GM through a reference";
  let arguments = (ins AnyType:$value, Velkir_DataStructRef:$ref,
                       Optional<Index>:$index, ArrayAttr:$field_path);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $value `,` $ref `[` $field_path `` custom<OptionalElementIndex>($index) `]`
    attr-dict `:` type($value) `,` type($ref)
  }];
}

//===----------------------------------------------------------------------===//
// Tensor element access
//===----------------------------------------------------------------------===//

// The memref type prints stripped when it is a tensor and in full
// otherwise, and is read without a class check: a complete channel type
// parses and is rejected by the operand constraint.
def Velkir_MemRefLoadOp
    : Velkir_Op<"memref_load",
                [DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "reads one element of a tensor at a coordinate";
  let arguments = (ins Arg<Velkir_Tensor, "", [MemRead]>:$memref,
                       Velkir_Coord:$coord);
  let results = (outs AnyType:$result);
  let hasVerifier = 1;
  // `$memref , $coord attr-dict : type($memref) , type($coord)`, the
  // result inferred; by hand so that a failed inference is reported.
  let hasCustomAssemblyFormat = 1;
}

def Velkir_MemRefStoreOp : Velkir_Op<"memref_store"> {
  let summary = "writes one element of a tensor at a coordinate";
  let arguments = (ins AnyType:$value,
                       Arg<Velkir_Tensor, "", [MemWrite]>:$memref,
                       Velkir_Coord:$coord);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $value `,` $memref `,` $coord attr-dict `:` type($value) `,`
    custom<MemRefType>(type($memref)) `,` type($coord)
  }];
}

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

def Velkir_OnChipRewindOp : Velkir_Op<"onchip_rewind"> {
  let summary = "point at which on-chip allocation starts over";
  let arguments = (ins DefaultValuedAttr<BoolAttr, "true">:$reset_sync_id);
  let assemblyFormat = "attr-dict";
}

#endif // VELKIR_ALLOC_STORAGE_OPS_TD

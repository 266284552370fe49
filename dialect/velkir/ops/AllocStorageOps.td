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
  let description = [{
    A scalar array of a length and element type fixed by its type
    (`!velkir.array<NxT>`), held on the kernel's stack. `init_values`, when
    present, gives every element its initial value; without it the elements
    are undefined. The verifier accepts a dense integer or float array
    (`array<i32: ...>`, `i64`, `f32`, `f64`, or dense elements) whose
    element type and length match the array's.

    ```mlir
    %arr = velkir.alloc_array {init_values = array<f32: 1.0, 2.0, 3.0>} : <3xf32>
    ```
  }];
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
  let description = [{
    Reads element `index` of a scalar array; the result has the array's
    element type (inferred, not written). No rule checks the index.

    ```mlir
    %v = velkir.array_load %a[%i] : !velkir.array<8xi32>
    ```
  }];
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
  let description = [{
    Writes `value` to element `index` of a scalar array. `value` must have
    the array's element type. No rule checks the index.

    ```mlir
    velkir.array_store %v, %a[%i] : <8xi32>
    ```
  }];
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
  let description = [{
    A data-struct value of the given `!velkir.datastruct` type, its fields
    uninitialised until `velkir.datastruct_set` writes them.

    ```mlir
    %a = velkir.datastruct_alloc : !ds
    ```
  }];
  let results = (outs Velkir_DataStruct:$result);
  let assemblyFormat = "attr-dict `:` type($result)";
}

def Velkir_DataStructGetOp
    : Velkir_Op<"datastruct_get",
                [MemoryEffects<[MemRead]>,
                 DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "reads one field of a data struct";
  let description = [{
    Reads the field named `field` of a data-struct value; the result has the
    field's type (inferred). The verifier reports an unknown field and a
    result type other than the field's.

    ```mlir
    %s = velkir.datastruct_get %a["scale"] : !ds
    ```
  }];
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
  let description = [{
    Writes `value` into the field `field` of a data-struct value. The field
    must exist and `value` must have its type; an array field cannot be
    assigned whole (its elements are assigned one by one).

    ```mlir
    velkir.datastruct_set %x, %a["scale"] : f32, !ds
    ```
  }];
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
  let description = [{
    Reads a field of a data struct in GM through a `!velkir.datastruct_ref`.
    `field_path` names the field, through nested structs; when the field is
    an array, `index` selects its element (`[["a"], %i]`), and a trailing
    comma alone (`[["n"],]`) leaves the index out. The result type is the
    type the path reaches, inferred. The verifier checks that the path
    exists, that an array field has an index (a constant one inside the
    array's length) and a scalar field none.

    ```mlir
    %e = velkir.datastruct_ref_load %t[["a"], %i] : <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
    ```
  }];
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
  let description = [{
    Writes `value` to a field of a data struct in GM through a
    `!velkir.datastruct_ref`; `field_path` and `index` as for
    `velkir.datastruct_ref_load`. The verifier checks the path and that
    `value` has the type it reaches.

    ```mlir
    velkir.datastruct_ref_store %n, %r[["a"], %i] : i32, !ref
    ```
  }];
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
  let description = [{
    Reads the element of a tensor at the coordinate `coord`; the result has
    the tensor's element type. The coordinate must fit the tensor's logical
    shape (rank and static bounds). SSBUF tensors are refused (they have
    core-specific loads).

    Written by hand: `velkir.memref_load %t, %coord : TENSOR, COORD`, the
    result type inferred and not written.

    ```mlir
    %e = velkir.memref_load %g, %z : !gm, !velkir.coord<(0, 0, 0)>
    ```
  }];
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
  let description = [{
    Writes `value` to the element of a tensor at `coord`. The tensor must be
    in GM, or in UB inside a SIMT `velkir.vf`; `value` must have the
    tensor's element type and the coordinate must fit its logical shape. It
    lowers to `orvscalar.memref_store`.

    ```mlir
    velkir.memref_store %h, %w, %at : f32, !ub, <(-1)>
    ```
  }];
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
  let description = [{
    Allocates one or more slots of an on-chip tensor type (UB, L1, L0A/B/C,
    ...) laid out as `layout`; every result is one slot, and all have the
    same type. `velkir-plan-onchip-memory` gives each slot its place.
    Attributes: `fixed_addr` (bytes, non-negative) pins the group at an
    address; `storage_type` makes each slot's backing storage larger than
    the slot (same pointer and layout map kind), for views such as
    `velkir.storage_cast` at a byte offset. The verifier checks: at least
    one slot, an on-chip memory, the layout operand's type equal to the
    slot's logical layout, a positive fully static physical layout, a slot
    no larger than its backing storage.

    Written in the generic form only:

    ```mlir
    %a = "velkir.onchip_alloc"(%l) <{storage_type = !ubw}> : (!velkir.layout<<(64)>, <(1)>>) -> !ub
    ```
  }];
  let arguments = (ins Velkir_Layout:$layout,
                       OptionalAttr<I64Attr>:$fixed_addr,
                       OptionalAttr<TypeAttr>:$storage_type);
  let results = (outs Variadic<Velkir_Tensor>:$slots);
  let hasVerifier = 1;
  // No custom form: the operation prints and parses in the generic form.
}

def Velkir_OnChipRewindOp : Velkir_Op<"onchip_rewind"> {
  let summary = "point at which on-chip allocation starts over";
  let description = [{
    Marks the point from which on-chip allocation starts over: slots
    allocated after it may reuse the storage of slots allocated before it.
    `velkir-plan-onchip-memory` replaces it by a `velkir.resource_boundary`
    carrying `reset_sync_id` (default true: the synchronization identifiers
    may be reset there; false keeps them).

    ```mlir
    velkir.onchip_rewind
    ```
  }];
  let arguments = (ins
      Tolvern_DefaultValuedAttr<BoolAttr, "true">:$reset_sync_id);
  let assemblyFormat = "attr-dict";
}

#endif // VELKIR_ALLOC_STORAGE_OPS_TD

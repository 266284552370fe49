//===- PointerTensorOps.td - pointer and tensor construction --------------===//
//
// The operations that turn raw values into the typed handles of the velkir
// type system and back: a pointer from a 64-bit address, a tensor from a
// pointer and a layout, a buffer tensor bound to a hardware buffer
// identifier, a copy-engine descriptor, and the pointer, address and buffer
// identifier of an existing value. All seven are pure and produce one
// result.
//
// Hand-written rules live in PointerTensorSemantics.cpp. `make_buf` and
// `extract_pointer` infer their result by hand (their parsers report a
// failed inference); `extract_address` and `extract_buf_id` get the
// generated i64 inference.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_POINTER_TENSOR_OPS_TD
#define VELKIR_POINTER_TENSOR_OPS_TD

include "dialect/velkir/VelkirOpBase.td"

def Velkir_MakePointerOp : Velkir_Op<"make_pointer", [Pure]> {
  let summary = "typed pointer from a 64-bit absolute address";
  let description = [{
    A typed pointer (`!velkir.ptr<memory, element type>`) to the 64-bit
    absolute address `address`.

    ```mlir
    %p = velkir.make_pointer %a : <ub, f16>
    ```
  }];
  let arguments = (ins I64:$address);
  let results = (outs Velkir_Pointer:$result);
  let hasVerifier = 1;
  let assemblyFormat = "$address attr-dict `:` type($result)";
}

def Velkir_MakeMemRefOp : Velkir_Op<"make_memref", [Pure]> {
  let summary = "tensor from a pointer and a logical layout";
  let description = [{
    A tensor over the memory `pointer` points to, with the logical layout
    `layout`; the result type names the tensor's physical layout and layout
    map. The pointer and layout operands must have the result's pointer and
    logical layout types. `storage_size_bytes`, when given, is the capacity
    of the storage behind the pointer (positive), and the tensor's static
    footprint must fit in it.

    ```mlir
    %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> <<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
    ```
  }];
  let arguments = (ins Velkir_Pointer:$pointer, Velkir_Layout:$layout,
                       OptionalAttr<I64Attr>:$storage_size_bytes);
  let results = (outs Velkir_Tensor:$result);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $pointer `,` $layout attr-dict `:` type($pointer) `,` type($layout) `->`
    type($result)
  }];
}

def Velkir_MakeBufOp
    : Velkir_Op<"make_buf",
                [Pure, DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "on-chip tensor bound to a hardware buffer identifier";
  let description = [{
    The on-chip tensor `source` bound to the hardware buffer identifier
    `buf_id`; the result has the source's type. GM tensors are refused (they
    need no buffer identifier).

    Syntax: `velkir.make_buf %source, %buf_id attr-dict : SOURCE`.

    ```mlir
    %b = velkir.make_buf %t, %id {note = 1 : i32} : <<l1, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source, I64:$buf_id);
  let results = (outs Velkir_Tensor:$result);
  let hasVerifier = 1;
  // `$source, $buf_id attr-dict : type($source)`, the result inferred; by
  // hand so that a gm source is reported while parsing. The generated
  // inferring builder stops the process on a gm source: it is for callers
  // that hold checked operands (others pass the result type).
  let hasCustomAssemblyFormat = 1;
}

def Velkir_MakeCopyEngineOp : Velkir_Op<"make_copy_engine", [Pure]> {
  let summary = "copy-engine descriptor of its result type";
  let description = [{
    The copy-engine value of the result type: a `!velkir.copy_engine<format,
    key = value, ...>` holds everything about how a copy moves data (format
    transform, layout transform, split axis and alignment, engine kind, tail
    alignment, relu, padding mode, small C0, block mapping, destination
    arrangement); the value carries nothing else. The verifier checks that
    the options are consistent with each other; whether they suit a copy is
    that copy's rule (`velkir.mem_copy`, the cube loads and stores).

    ```mlir
    %e = velkir.make_copy_engine : <nd2nz>
    ```
  }];
  let results = (outs Velkir_CopyEngine:$result);
  let hasVerifier = 1;
  let assemblyFormat = "attr-dict `:` type($result)";
}

def Velkir_ExtractPointerOp
    : Velkir_Op<"extract_pointer",
                [Pure, DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "pointer of a tensor, optionally with another element type";
  let description = [{
    The pointer of a tensor (its memory and element type), or, with `dtype`,
    a pointer to the same memory with the element type `dtype`, which must
    be a storage scalar; the result is inferred and must keep the source's
    memory. A tensor sliced by an interval has no raw pointer.

    Syntax: `velkir.extract_pointer %source attr-dict : SOURCE`; `dtype` is
    written in the dictionary.

    ```mlir
    %p = velkir.extract_pointer %u : !ub
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source, OptionalAttr<TypeAttr>:$dtype);
  let results = (outs Velkir_Pointer:$result);
  let hasVerifier = 1;
  // `$source attr-dict : type($source)`, the result inferred from the
  // source and `dtype`; by hand so that a failed inference is reported.
  // The two generated inferring builders (from a tensor and a `dtype`, and
  // from operands and named attributes) stop the process when the
  // inference or the property conversion fails: they are for callers that
  // hold a checked tensor.
  let hasCustomAssemblyFormat = 1;
}

def Velkir_ExtractAddressOp : Velkir_Op<"extract_address", [Pure]> {
  let summary = "64-bit address of a pointer";
  let description = [{
    The 64-bit address a pointer holds.

    ```mlir
    %x = velkir.extract_address %q : <ub, i8> -> i64
    ```
  }];
  let arguments = (ins Velkir_Pointer:$pointer);
  let results = (outs I64:$result);
  let assemblyFormat =
      "$pointer attr-dict `:` type($pointer) `->` type($result)";
}

def Velkir_ExtractBufIdOp : Velkir_Op<"extract_buf_id", [Pure]> {
  let summary = "hardware buffer identifier of an on-chip tensor";
  let description = [{
    The hardware buffer identifier bound to an on-chip tensor by
    `velkir.make_buf`.

    ```mlir
    %i = velkir.extract_buf_id %b : <<l1, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source);
  let results = (outs I64:$result);
  let hasVerifier = 1;
  let assemblyFormat = "$source attr-dict `:` type($source)";
}

#endif // VELKIR_POINTER_TENSOR_OPS_TD

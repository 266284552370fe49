//===- ScalarGlobalMemoryOps.td - scalar global-memory operations --------===//
//
// The scalar unit's access to single elements of global memory: forming an
// element pointer into a tensor (`scalar_ptr`), plain device loads and
// stores through such a pointer, the eleven atomic read-modify-write
// operations, and the maintenance of the scalar data cache (one element's
// line, or the whole cache).
//
// The generated checks test only the pointer, tensor and coordinate
// operands, the pointer result of `scalar_ptr` and `core`; the element types
// and the scalar values are the business of the hand-written verifiers and
// inference in ScalarGlobalMemoryOps.cpp. The three whole-cache operations
// implement no interface: they declare no effects, so every analysis treats
// them as touching anything and dead-code elimination keeps them.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_SCALAR_GLOBAL_MEMORY_OPS_TD
#define VELKIR_SCALAR_GLOBAL_MEMORY_OPS_TD

include "dialect/velkir/VelkirOpBase.td"
include "dialect/velkir/VelkirEnums.td"

//===----------------------------------------------------------------------===//
// Element pointer
//===----------------------------------------------------------------------===//

def Velkir_ScalarPtrOp
    : Velkir_Op<"scalar_ptr",
                [Pure, DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "pointer to the tensor element at a coordinate";
  let description = [{
    Pointer to the tensor element at a coordinate. The verifier reports:
    "supports only GM or UB memrefs, got"; "result pointer must match memref
    memory location and element type".

    From test/dialect/velkir/ops/vf-region.mlir:

    ```mlir
    %p = velkir.scalar_ptr %u, %c : !ub, !velkir.coord<(1, 2)> -> !velkir.ptr<ub, f16>
    ```
  }];
  let arguments = (ins Velkir_Tensor:$memref, Velkir_Coord:$coord);
  let results = (outs Velkir_Pointer:$result);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $memref `,` $coord attr-dict `:` type($memref) `,` type($coord) `->`
    type($result)
  }];
}

//===----------------------------------------------------------------------===//
// Device loads and stores
//===----------------------------------------------------------------------===//

def Velkir_ScalarLoadDevOp
    : Velkir_Op<"scalar_load_dev",
                [MemoryEffects<[MemRead]>,
                 DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "loads one integer element of global memory";
  let description = [{
    Loads one integer element of global memory. The pointer must be a GM
    pointer to an 8- to 64-bit integer, and the result of its element type.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %l = velkir.scalar_load_dev %q : <gm, i32> -> i32
    ```
  }];
  let arguments = (ins Velkir_Pointer:$pointer);
  let results = (outs AnyType:$result);
  let hasVerifier = 1;
  let assemblyFormat =
      "$pointer attr-dict `:` type($pointer) `->` type($result)";
}

def Velkir_ScalarStoreDevOp
    : Velkir_Op<"scalar_store_dev", [MemoryEffects<[MemWrite]>]> {
  let summary = "stores one integer element to global memory";
  let description = [{
    Stores one integer element to global memory. It lowers to
    `orvscalar.store_dev`. The pointer must be a GM pointer to an 8- to
    64-bit integer, and `value` of its element type; `core` names the core
    that stores.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    velkir.scalar_store_dev %w, %q core "aiv" : i32, <gm, i32>
    ```
  }];
  let arguments = (ins AnyType:$value, Velkir_Pointer:$pointer,
                       Velkir_CoreRole:$core);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $value `,` $pointer `core` $core attr-dict `:` type($value) `,`
    type($pointer)
  }];
}

//===----------------------------------------------------------------------===//
// Atomics
//===----------------------------------------------------------------------===//

// An atomic read-modify-write of the pointed-to element; the result is the
// element's type. The element types an atomic accepts are one of three sets:
// `set` names the predicate (`isAtomic<set>ElementType`) and the text naming
// the set in the diagnostic (`kAtomic<set>Types`).
class Velkir_ScalarAtomicBaseOp<string mnemonic>
    : Velkir_Op<mnemonic,
                [MemoryEffects<[MemRead, MemWrite]>,
                 DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let results = (outs AnyType:$result);
  let hasVerifier = 1;
  code inferDefinition = [{
    ::llvm::LogicalResult $cppClass::inferReturnTypes(
        ::mlir::MLIRContext *, ::std::optional<::mlir::Location>,
        ::mlir::ValueRange operands, ::mlir::DictionaryAttr,
        ::mlir::OpaqueProperties, ::mlir::RegionRange,
        ::llvm::SmallVectorImpl<::mlir::Type> &inferredReturnTypes) {
      return inferPointerElementType(operands, inferredReturnTypes);
    }
  }];
  let extraClassDefinition = inferDefinition;
}

class Velkir_ScalarAtomicOp<string kind, string set>
    : Velkir_ScalarAtomicBaseOp<"scalar_atomic_" # kind> {
  let summary = "atomic " # kind # " on one element of global memory";
  let arguments = (ins Velkir_Pointer:$pointer, AnyType:$value);
  let assemblyFormat = [{
    $pointer `,` $value attr-dict `:` type($pointer) `,` type($value) `->`
    type($result)
  }];
  let extraClassDefinition = inferDefinition # [{
    ::llvm::LogicalResult $cppClass::verify() {
      return verifyScalarGMAtomic(*this, getPointer().getType(), getValue(),
                                  getResult(), isAtomic}] # set #
                                  [{ElementType, kAtomic}] # set # [{Types);
    }
  }];
}

class Velkir_ArithmeticAtomicOp<string kind>
    : Velkir_ScalarAtomicOp<kind, "Arithmetic">;
class Velkir_BitwiseAtomicOp<string kind>
    : Velkir_ScalarAtomicOp<kind, "Bitwise">;
class Velkir_CounterAtomicOp<string kind>
    : Velkir_ScalarAtomicOp<kind, "Counter">;

def Velkir_ScalarAtomicAddOp : Velkir_ArithmeticAtomicOp<"add"> {
  let description = [{
    Atomic add on one element of global memory. `convert-velkir-to-orv`
    lowers it to `orvscalar.atomic_add`. One read-modify-write of the GM
    element `pointer` designates, with `value`; the result is the value the
    device atomic returns. The verifier requires a GM pointer to i32, ui32,
    f32, i64 or ui64, and `value` and the result of its element type.

    From test/dialect/velkir/ops/scalar-canonicalize.mlir:

    ```mlir
    %4 = velkir.scalar_atomic_add %q, %w : <gm, i32>, i32 -> i32
    ```
  }];
}
def Velkir_ScalarAtomicExchOp : Velkir_ArithmeticAtomicOp<"exch"> {
  let description = [{
    Atomic exch on one element of global memory. `convert-velkir-to-orv`
    lowers it to `orvscalar.atomic_exch`. One read-modify-write of the GM
    element `pointer` designates, with `value`; the result is the value the
    device atomic returns. The verifier requires a GM pointer to i32, ui32,
    f32, i64 or ui64, and `value` and the result of its element type.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %c = velkir.scalar_atomic_exch %q, %w : <gm, i32>, i32 -> i32
    ```
  }];
}
def Velkir_ScalarAtomicMaxOp : Velkir_ArithmeticAtomicOp<"max"> {
  let description = [{
    Atomic max on one element of global memory. `convert-velkir-to-orv`
    lowers it to `orvscalar.atomic_max`. One read-modify-write of the GM
    element `pointer` designates, with `value`; the result is the value the
    device atomic returns. The verifier requires a GM pointer to i32, ui32,
    f32, i64 or ui64, and `value` and the result of its element type.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %d = velkir.scalar_atomic_max %s, %y : <gm, si32>, si32 -> si32
    ```
  }];
}
def Velkir_ScalarAtomicMinOp : Velkir_ArithmeticAtomicOp<"min"> {
  let description = [{
    Atomic min on one element of global memory. `convert-velkir-to-orv`
    lowers it to `orvscalar.atomic_min`. One read-modify-write of the GM
    element `pointer` designates, with `value`; the result is the value the
    device atomic returns. The verifier requires a GM pointer to i32, ui32,
    f32, i64 or ui64, and `value` and the result of its element type.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %f = velkir.scalar_atomic_min %u, %x {tag} : <gm, ui64>, ui64 -> ui64
    ```
  }];
}
def Velkir_ScalarAtomicSubOp : Velkir_ArithmeticAtomicOp<"sub"> {
  let description = [{
    Atomic sub on one element of global memory. `convert-velkir-to-orv`
    lowers it to `orvscalar.atomic_sub`. One read-modify-write of the GM
    element `pointer` designates, with `value`; the result is the value the
    device atomic returns. The verifier requires a GM pointer to i32, ui32,
    f32, i64 or ui64, and `value` and the result of its element type.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %b = velkir.scalar_atomic_sub %p, %v : !velkir.ptr<gm, f32>, f32 -> f32
    ```
  }];
}
def Velkir_ScalarAtomicAndOp : Velkir_BitwiseAtomicOp<"and"> {
  let description = [{
    Atomic and on one element of global memory. `convert-velkir-to-orv`
    lowers it to `orvscalar.atomic_and`. One read-modify-write of the GM
    element `pointer` designates, with `value`; the result is the value the
    device atomic returns. The verifier requires a GM pointer to i32, ui32,
    i64 or ui64, and `value` and the result of its element type.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %g = velkir.scalar_atomic_and %q, %w : <gm, i32>, i32 -> i32
    ```
  }];
}
def Velkir_ScalarAtomicOrOp : Velkir_BitwiseAtomicOp<"or"> {
  let description = [{
    Atomic or on one element of global memory. `convert-velkir-to-orv`
    lowers it to `orvscalar.atomic_or`. One read-modify-write of the GM
    element `pointer` designates, with `value`; the result is the value the
    device atomic returns. The verifier requires a GM pointer to i32, ui32,
    i64 or ui64, and `value` and the result of its element type.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %h = velkir.scalar_atomic_or %u, %x : <gm, ui64>, ui64 -> ui64
    ```
  }];
}
def Velkir_ScalarAtomicXorOp : Velkir_BitwiseAtomicOp<"xor"> {
  let description = [{
    Atomic xor on one element of global memory. `convert-velkir-to-orv`
    lowers it to `orvscalar.atomic_xor`. One read-modify-write of the GM
    element `pointer` designates, with `value`; the result is the value the
    device atomic returns. The verifier requires a GM pointer to i32, ui32,
    i64 or ui64, and `value` and the result of its element type.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %i = velkir.scalar_atomic_xor %s, %y : <gm, si32>, si32 -> si32
    ```
  }];
}
def Velkir_ScalarAtomicDecOp : Velkir_CounterAtomicOp<"dec"> {
  let description = [{
    Atomic dec on one element of global memory. `convert-velkir-to-orv`
    lowers it to `orvscalar.atomic_dec`. One read-modify-write of the GM
    element `pointer` designates, with `value`; the result is the value the
    device atomic returns. The verifier requires a GM pointer to ui32 or
    ui64, and `value` and the result of its element type.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %k = velkir.scalar_atomic_dec %u, %x : <gm, ui64>, ui64 -> ui64
    ```
  }];
}
def Velkir_ScalarAtomicIncOp : Velkir_CounterAtomicOp<"inc"> {
  let description = [{
    Atomic inc on one element of global memory. `convert-velkir-to-orv`
    lowers it to `orvscalar.atomic_inc`. One read-modify-write of the GM
    element `pointer` designates, with `value`; the result is the value the
    device atomic returns. The verifier requires a GM pointer to ui32 or
    ui64, and `value` and the result of its element type.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %j = velkir.scalar_atomic_inc %u, %x : <gm, ui64>, ui64 -> ui64
    ```
  }];
}

def Velkir_ScalarAtomicCasOp
    : Velkir_ScalarAtomicBaseOp<"scalar_atomic_cas"> {
  let summary = "atomic compare-and-swap on one element of global memory";
  let description = [{
    Atomic compare-and-swap on one element of global memory. The
    compare-and-swap of the GM element `pointer` designates against
    `compare`, with `value`; the result is the value the device atomic
    returns. The verifier requires a GM pointer to i32, ui32, f32, i64 or
    ui64, and `compare`, `value` and the result of its element type.

    From test/dialect/velkir/ops/scalar.mlir:

    ```mlir
    %l = velkir.scalar_atomic_cas %q, %e, %w : <gm, i32>, i32, i32 -> i32
    ```
  }];
  let arguments = (ins Velkir_Pointer:$pointer, AnyType:$compare,
                       AnyType:$value);
  let assemblyFormat = [{
    $pointer `,` $compare `,` $value attr-dict `:` type($pointer) `,`
    type($compare) `,` type($value) `->` type($result)
  }];
}

//===----------------------------------------------------------------------===//
// Scalar data cache
//===----------------------------------------------------------------------===//

def Velkir_DcciSingleOp
    : Velkir_Op<"dcci_single",
                [DeclareOpInterfaceMethods<MemoryEffectsOpInterface>]> {
  let summary = "cleans and invalidates the cache line of one tensor element";
  let description = [{
    Cleans and invalidates the cache line of one tensor element. The
    verifier reports: "supports only GM memrefs, got". It lowers to
    `orvscalar.dcci_single`.

    From test/dialect/velkir/ops/scalar-canonicalize.mlir:

    ```mlir
    velkir.dcci_single %g, %c : <<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)>
    ```
  }];
  let arguments = (ins Velkir_Tensor:$memref, Velkir_Coord:$coord);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $memref `,` $coord attr-dict `:` type($memref) `,` type($coord)
  }];
}

class Velkir_WholeCacheOp<string mnemonic, string summaryText>
    : Velkir_Op<mnemonic> {
  let summary = summaryText;
  let assemblyFormat = "attr-dict";
}

def Velkir_DcciEntireAtomicOp
    : Velkir_WholeCacheOp<"dcci_entire_atomic",
                          "cleans and invalidates the whole scalar data cache "
                          "(atomic variant)"> {
  let description = [{
    Cleans and invalidates the whole scalar data cache (atomic variant).
    `convert-velkir-to-orv` lowers it to `orvscalar.dcci_entire_atomic`.

    From test/dialect/velkir/ops/scalar-canonicalize.mlir:

    ```mlir
    velkir.dcci_entire_atomic
    ```
  }];
}
def Velkir_DcciEntireOutOp
    : Velkir_WholeCacheOp<"dcci_entire_out",
                          "cleans and invalidates the whole scalar data cache "
                          "(out variant)"> {
  let description = [{
    Cleans and invalidates the whole scalar data cache (out variant).
    `convert-velkir-to-orv` lowers it to `orvscalar.dcci_entire_out`.

    From test/dialect/velkir/ops/scalar-canonicalize.mlir:

    ```mlir
    velkir.dcci_entire_out {tag}
    ```
  }];
}
def Velkir_DciOp : Velkir_WholeCacheOp<"dci",
                          "invalidates the whole scalar data cache"> {
  let description = [{
    Invalidates the whole scalar data cache. `convert-velkir-to-orv` lowers
    it to `orvscalar.dci`.

    From test/dialect/velkir/ops/scalar-canonicalize.mlir:

    ```mlir
    velkir.dci
    ```
  }];
}

#endif // VELKIR_SCALAR_GLOBAL_MEMORY_OPS_TD

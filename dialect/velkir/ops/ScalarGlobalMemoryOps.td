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
  let arguments = (ins Velkir_Pointer:$pointer);
  let results = (outs AnyType:$result);
  let hasVerifier = 1;
  let assemblyFormat =
      "$pointer attr-dict `:` type($pointer) `->` type($result)";
}

def Velkir_ScalarStoreDevOp
    : Velkir_Op<"scalar_store_dev", [MemoryEffects<[MemWrite]>]> {
  let summary = "stores one integer element to global memory";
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

def Velkir_ScalarAtomicAddOp : Velkir_ArithmeticAtomicOp<"add">;
def Velkir_ScalarAtomicExchOp : Velkir_ArithmeticAtomicOp<"exch">;
def Velkir_ScalarAtomicMaxOp : Velkir_ArithmeticAtomicOp<"max">;
def Velkir_ScalarAtomicMinOp : Velkir_ArithmeticAtomicOp<"min">;
def Velkir_ScalarAtomicSubOp : Velkir_ArithmeticAtomicOp<"sub">;
def Velkir_ScalarAtomicAndOp : Velkir_BitwiseAtomicOp<"and">;
def Velkir_ScalarAtomicOrOp : Velkir_BitwiseAtomicOp<"or">;
def Velkir_ScalarAtomicXorOp : Velkir_BitwiseAtomicOp<"xor">;
def Velkir_ScalarAtomicDecOp : Velkir_CounterAtomicOp<"dec">;
def Velkir_ScalarAtomicIncOp : Velkir_CounterAtomicOp<"inc">;

def Velkir_ScalarAtomicCasOp
    : Velkir_ScalarAtomicBaseOp<"scalar_atomic_cas"> {
  let summary = "atomic compare-and-swap on one element of global memory";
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
                          "(atomic variant)">;
def Velkir_DcciEntireOutOp
    : Velkir_WholeCacheOp<"dcci_entire_out",
                          "cleans and invalidates the whole scalar data cache "
                          "(out variant)">;
def Velkir_DciOp : Velkir_WholeCacheOp<"dci",
                          "invalidates the whole scalar data cache">;

#endif // VELKIR_SCALAR_GLOBAL_MEMORY_OPS_TD

//===- DebugOps.td - debug output operations -----------------------------===//
//
// Reporting data while a kernel runs: `debug_print` prints a tensor and
// `debug_print_scalar` one value through a printer (`printer_id`, `mode`,
// a byte budget `max_bytes`); `dump_tensor` writes a span of a tensor to the
// debug dump stream, with the element type and shape its reader sees.
//
// The printing operations declare their effects per operand (reads of what
// they print, writes of the buffer and state tensors); `dump_tensor` reads
// its source and then writes the debug output, an order ODS cannot express,
// so its effects and its verifier are in DebugOps.cpp.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_DEBUG_OPS_TD
#define VELKIR_DEBUG_OPS_TD

include "dialect/velkir/VelkirOpBase.td"

def Velkir_DebugPrintOp : Velkir_Op<"debug_print"> {
  let summary = "prints the contents of a tensor";
  let description = [{
    Prints the UB, L1 or L0C tensor `source` while the kernel runs, through
    the printer `printer_id`: its bytes (at most `max_bytes`, default 1024)
    go as raw bytes into a 1024-byte record of the GM debug buffer `buffer`,
    in the slot of this printer, block and sub-block (64 records each);
    `state` is the one-element counter of the records written. `mode` "ring"
    wraps around after 64 records, "stop" writes nothing more once 64 are
    written. It lowers to a copy of the tensor into the record
    (`orvvec.copy_ub2gm`, `orvcube.copy_l12gm` or `orvcube.copy_l0c2gm`) and
    the counter update.

    ```mlir
    velkir.debug_print %a, %b, %c {mode = "ring", printer_id = 0 : i64} : !ub, !ub, !ub
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemRead]>:$source,
                       Arg<Velkir_Tensor, "", [MemWrite]>:$buffer,
                       Arg<Velkir_Tensor, "", [MemWrite]>:$state,
                       I64Attr:$printer_id,
                       Tolvern_DefaultValuedAttr<I64Attr, "1024">:$max_bytes,
                       StrAttr:$mode);
  let assemblyFormat = [{
    $source `,` $buffer `,` $state attr-dict `:` type($source) `,`
    type($buffer) `,` type($state)
  }];
}

def Velkir_DebugPrintScalarOp : Velkir_Op<"debug_print_scalar"> {
  let summary = "prints one scalar value";
  let description = [{
    Prints one scalar `value` through the printer `printer_id`, into a
    record of the GM debug buffer `buffer` as `velkir.debug_print` does
    (`state`, `max_bytes` default 1024, `mode` alike). It lowers to
    `orvscalar.debug_store_scalar`.

    ```mlir
    velkir.debug_print_scalar %x from %a, %b, %c {mode = "ring", printer_id = 1 : i64} : f32, !ub, !ub, !ub
    ```
  }];
  let arguments = (ins Arg<AnyType, "", [MemRead]>:$value,
                       Arg<AnyType, "", [MemRead]>:$source,
                       Arg<AnyType, "", [MemWrite]>:$buffer,
                       Arg<AnyType, "", [MemWrite]>:$state,
                       I64Attr:$printer_id,
                       Tolvern_DefaultValuedAttr<I64Attr, "1024">:$max_bytes,
                       StrAttr:$mode);
  let assemblyFormat = [{
    $value `from` $source `,` $buffer `,` $state attr-dict `:` type($value)
    `,` type($source) `,` type($buffer) `,` type($state)
  }];
}

def Velkir_DumpTensorOp
    : Velkir_Op<"dump_tensor",
                [DeclareOpInterfaceMethods<MemoryEffectsOpInterface>]> {
  let summary = "dumps a span of a tensor to the debug output";
  let description = [{
    Dumps a span of a tensor to the debug output. The verifier reports:
    "native dump does not support float64"; "memory location is not
    supported by dump_tensor"; "requires a scalar dump dtype"; "desc must
    fit in uint32"; "byte count must fit in uint32"; "offset must be
    non-negative"; "dump span exceeds the tensor physical extent"; "shape
    supports at most eight dimensions"; "shape dimensions must fit in
    uint32"; "VF native tensor dump requires UB without shape"; "VF native
    dump payload must not exceed 1952 bytes". Inside a SIMD `velkir.vf`
    `convert-velkir-to-orv` lowers it to `orvvec.dump_tensor`, elsewhere to
    `orvscalar.dump_tensor`.

    From test/dialect/velkir/ops/debug.mlir:

    ```mlir
    velkir.dump_tensor %a[%i] %d, %n {dump_dtype = f16, shape = array<i64>} : !ub
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source, Index:$offset, I64:$desc,
                       I64:$byte_count, DenseI64ArrayAttr:$shape,
                       TypeAttr:$dump_dtype);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $source `[` $offset `]` $desc `,` $byte_count attr-dict `:` type($source)
  }];
}

#endif // VELKIR_DEBUG_OPS_TD

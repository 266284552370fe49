//===- ChannelOps.td - the communication channel and debug output ---------===//

#ifndef ORVSCALAR_CHANNEL_OPS_TD
#define ORVSCALAR_CHANNEL_OPS_TD

include "dialect/orvscalar/OrvScalarOpBase.td"

//===----------------------------------------------------------------------===//
// Communication channel
//===----------------------------------------------------------------------===//

def OrvScalar_XcommInitOp : OrvScalar_Op<"xcomm_init", [OrvScalar_Write]> {
  let summary = "set up the communication channel in a buffer";
  let description = [{
    `orvscalar.xcomm_init`: set up the communication channel in a buffer.
    Operands and attributes: `buffer` (memref), `count` (32-bit signless
    integer), `core` (MIX-kernel execution core role). Results: `result`
    (64-bit signless integer).
  }];
  let arguments = (ins AnyMemRef:$buffer, I32:$count, Velkir_CoreRole:$core);
  let results = (outs I64:$result);
  let assemblyFormat = [{
    $buffer `,` $count `core` custom<CoreRole>($core) attr-dict `:`
    type($buffer)
  }];
}

def OrvScalar_XcommDrainOp
    : OrvScalar_Op<"xcomm_drain", [OrvScalar_ReadWrite]> {
  let summary = "drain the communication channel";
  let description = [{
    `orvscalar.xcomm_drain`: drain the communication channel. Operands and
    attributes: `lhs` (64-bit signless integer), `rhs` (64-bit signless
    integer), `core` (MIX-kernel execution core role).
    `convert-velkir-to-orv` produces it from `velkir.xcomm_drain`.
  }];
  let arguments = (ins I64:$lhs, I64:$rhs, Velkir_CoreRole:$core);
  let assemblyFormat = "$lhs `,` $rhs `core` custom<CoreRole>($core) attr-dict";
}

def OrvScalar_ReadNbiOp : OrvScalar_Op<"read_nbi", [OrvScalar_ReadWrite]> {
  let summary = "non-blocking read over the communication channel";
  let description = [{
    `orvscalar.read_nbi`: non-blocking read over the communication channel.
    Operands and attributes: `arg0` (64-bit signless integer), `arg1`
    (64-bit signless integer), `arg2` (64-bit signless integer), `arg3`
    (64-bit signless integer), `arg4` (64-bit signless integer), `core`
    (MIX-kernel execution core role). `convert-velkir-to-orv` produces it
    from `velkir.read_nbi`.
  }];
  let arguments = (ins I64:$arg0, I64:$arg1, I64:$arg2, I64:$arg3, I64:$arg4,
                       Velkir_CoreRole:$core);
  let assemblyFormat = [{
    $arg0 `,` $arg1 `,` $arg2 `,` $arg3 `,` $arg4 `core` custom<CoreRole>($core)
    attr-dict
  }];
}

def OrvScalar_WriteNbiOp : OrvScalar_Op<"write_nbi", [OrvScalar_ReadWrite]> {
  let summary = "non-blocking write over the communication channel";
  let description = [{
    `orvscalar.write_nbi`: non-blocking write over the communication
    channel. Operands and attributes: `arg0` (64-bit signless integer),
    `arg1` (64-bit signless integer), `arg2` (64-bit signless integer),
    `value` (any type), `arg4` (64-bit signless integer), `core` (MIX-kernel
    execution core role). `convert-velkir-to-orv` produces it from
    `velkir.write_nbi`.
  }];
  let arguments = (ins I64:$arg0, I64:$arg1, I64:$arg2, AnyType:$value,
                       I64:$arg4, Velkir_CoreRole:$core);
  let assemblyFormat = [{
    $arg0 `,` $arg1 `,` $arg2 `,` $value `,` $arg4 `core` custom<CoreRole>($core)
    attr-dict `:` type($value)
  }];
}

//===----------------------------------------------------------------------===//
// Debug output
//===----------------------------------------------------------------------===//

def OrvScalar_DebugStoreScalarOp
    : OrvScalar_Op<"debug_store_scalar", [OrvScalar_Write]> {
  let summary = "store of a scalar into the debug buffer";
  let description = [{
    `orvscalar.debug_store_scalar`: store of a scalar into the debug buffer.
    Operands and attributes: `buffer` (memref), `index` (index), `value`
    (any type), `core` (MIX-kernel execution core role).
    `convert-velkir-to-orv` produces it from `velkir.debug_print_scalar`.
  }];
  let arguments = (ins AnyMemRef:$buffer, Index:$index, AnyType:$value,
                       OptionalAttr<Velkir_CoreRole>:$core);
  let assemblyFormat = [{
    $buffer `[` $index `]` `,` $value (`core` $core^)? attr-dict `:`
    type($buffer) `,` type($value)
  }];
}

def OrvScalar_DumpTensorOp
    : OrvScalar_Op<"dump_tensor", [OrvScalar_ReadWrite]> {
  let summary = "debug dump of a buffer with a display shape and type";
  let description = [{
    `orvscalar.dump_tensor`: debug dump of a buffer with a display shape and
    type. Operands and attributes: `buffer` (memref), `index` (index),
    `arg2` (64-bit signless integer), `arg3` (64-bit signless integer),
    `shape` (i64 dense array attribute), `dump_dtype` (any type attribute).
    `convert-velkir-to-orv` produces it from a `velkir.dump_tensor` outside
    vector functions.
  }];
  // Checked in this order: shape, then dump_dtype.
  let arguments = (ins AnyMemRef:$buffer, Index:$index, I64:$arg2, I64:$arg3,
                       DenseI64ArrayAttr:$shape, TypeAttr:$dump_dtype);
  let assemblyFormat = [{
    $buffer `[` $index `]` $arg2 `,` $arg3 attr-dict `:` type($buffer)
  }];
}

#endif // ORVSCALAR_CHANNEL_OPS_TD

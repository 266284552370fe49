//===- KernelSystemOps.td - kernel, host and system operations -----------===//
//
// How a kernel talks to its execution environment: ten queries of the
// executing core and of the launch geometry, the host-side launch of a
// device kernel, and the four operations of the device communication
// library.
//
// The five geometry queries and the two core-kind tests are pure. The cycle
// counter and the two status words declare no effects at all, so they are
// never merged, hoisted or dropped; neither is a kernel launch.
//
// Hand-written (ops/KernelSystemOps.cpp): the core unit of `xcomm_init`.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_KERNEL_SYSTEM_OPS_TD
#define VELKIR_KERNEL_SYSTEM_OPS_TD

include "dialect/velkir/VelkirOpBase.td"
include "dialect/velkir/VelkirEnums.td"
include "mlir/IR/CommonAttrConstraints.td"
include "mlir/IR/SymbolInterfaces.td"

//===----------------------------------------------------------------------===//
// Queries
//===----------------------------------------------------------------------===//

// One integer result of a fixed type, inferred; the form is the attribute
// dictionary only.
class Velkir_QueryOp<string mnemonic, Type resultType, list<Trait> traits = []>
    : Velkir_Op<mnemonic, traits> {
  let results = (outs resultType:$result);
  let assemblyFormat = "attr-dict";
}

def Velkir_GetBlockIdxOp : Velkir_QueryOp<"get_block_idx", I64, [Pure]> {
  let summary = "index of the executing block in the launch";
}
def Velkir_GetBlockNumOp : Velkir_QueryOp<"get_block_num", I64, [Pure]> {
  let summary = "number of blocks of the launch";
}
def Velkir_GetCoreIdOp : Velkir_QueryOp<"get_core_id", I64, [Pure]> {
  let summary = "physical number of the executing core";
}
def Velkir_GetSubBlockDimOp
    : Velkir_QueryOp<"get_subblock_dim", I64, [Pure]> {
  let summary = "number of sub-blocks (vector cores) in a block";
}
def Velkir_GetSubBlockIdOp : Velkir_QueryOp<"get_subblock_id", I64, [Pure]> {
  let summary = "index of the executing sub-block in its block";
}
def Velkir_GetSystemCycleOp : Velkir_QueryOp<"get_system_cycle", I64> {
  let summary = "reads the system cycle counter";
}
def Velkir_GetStatusOp : Velkir_QueryOp<"get_status", I64> {
  let summary = "reads the core's status word";
}
def Velkir_GetSqueezeStatusOp : Velkir_QueryOp<"get_squeeze_status", I64> {
  let summary = "reads the core's squeeze status word";
}
def Velkir_IsAicOp : Velkir_QueryOp<"is_aic", I1, [Pure]> {
  let summary = "whether the code runs on the cube core";
}
def Velkir_IsAivOp : Velkir_QueryOp<"is_aiv", I1, [Pure]> {
  let summary = "whether the code runs on a vector core";
}

//===----------------------------------------------------------------------===//
// Kernel launch
//===----------------------------------------------------------------------===//

def Velkir_KernelLaunchOp
    : Velkir_Op<"kernel_launch",
                [DeclareOpInterfaceMethods<SymbolUserOpInterface>]> {
  let summary = "launches a device kernel from host code";
  // Attributes in the order their constraints are checked.
  let arguments = (ins
    I64:$block_num,
    Variadic<AnyType>:$args,
    FlatSymbolRefAttr:$callee,
    Tolvern_DefaultValuedAttr<I64Attr, "0">:$thread_dim,
    Tolvern_DefaultValuedAttr<I64Attr, "0">:$dyn_ub_buf,
    Tolvern_DefaultValuedAttr<BoolAttr, "false">:$simt_kernel);
  // The type list follows only a non-empty argument list, so a launch
  // without arguments reads back.
  let assemblyFormat = [{
    $callee `(` $block_num `)` ` ` `[` $args `]` attr-dict
    (`:` type($args)^)?
  }];
  let extraClassDeclaration = [{
    /// The largest block count a launch carries: the launch configuration
    /// holds it in 32 unsigned bits.
    static constexpr int64_t kMaxBlockCount = 0xFFFFFFFF;

    /// The block count when it is an integer constant.
    std::optional<int64_t> getConstantBlockCount();

    /// Fails after an error on the launch when its block count is a
    /// constant outside 0 to kMaxBlockCount, which no launch can carry.
    /// A block count known only at run time passes; the host stub checks it
    /// when it runs.
    ::llvm::LogicalResult checkConstantBlockCount();
  }];
}

//===----------------------------------------------------------------------===//
// Communication library
//===----------------------------------------------------------------------===//

def Velkir_XcommInitOp
    : Velkir_Op<"xcomm_init",
                [DeclareOpInterfaceMethods<VelkirOrvPipeOpInterface>]> {
  let summary = "creates a communication object over a buffer";
  let arguments = (ins Arg<Velkir_Tensor, "buffer", [MemWrite]>:$buffer,
                       I32:$option, Velkir_CoreRole:$core);
  let results = (outs I64:$comm);
  let assemblyFormat = [{
    $buffer `,` $option `core` $core attr-dict `:` type($buffer)
  }];
}

def Velkir_XcommDrainOp
    : Velkir_Op<"xcomm_drain", [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "drains a channel of a communication object";
  let arguments = (ins I64:$comm, I64:$channel, Velkir_CoreRole:$core);
  let assemblyFormat = "$comm `,` $channel `core` $core attr-dict";
}

def Velkir_ReadNbiOp
    : Velkir_Op<"read_nbi", [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "non-blocking read over a communication channel";
  let arguments = (ins I64:$comm, I64:$channel, I64:$gm_addr0, I64:$gm_addr1,
                       I64:$length, Velkir_CoreRole:$core);
  let assemblyFormat = [{
    $comm `,` $channel `,` $gm_addr0 `,` $gm_addr1 `,` $length `core` $core
    attr-dict
  }];
}

def Velkir_WriteNbiOp
    : Velkir_Op<"write_nbi", [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "non-blocking write over a communication channel";
  let arguments = (ins I64:$comm, I64:$channel, I64:$gm_addr0,
                       AnyType:$gm_addr1, I64:$length, Velkir_CoreRole:$core);
  let assemblyFormat = [{
    $comm `,` $channel `,` $gm_addr0 `,` $gm_addr1 `,` $length `core` $core
    attr-dict `:` type($gm_addr1)
  }];
}

#endif // VELKIR_KERNEL_SYSTEM_OPS_TD

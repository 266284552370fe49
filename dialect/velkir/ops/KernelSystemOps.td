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
  let description = [{
    Index of the executing block in the launch. `convert-velkir-to-orv`
    lowers it to `orvscalar.get_block_idx`.

    From test/dialect/velkir/ops/kernel-system-canonicalize.mlir:

    ```mlir
    %0 = velkir.get_block_idx
    ```
  }];
}
def Velkir_GetBlockNumOp : Velkir_QueryOp<"get_block_num", I64, [Pure]> {
  let summary = "number of blocks of the launch";
  let description = [{
    Number of blocks of the launch. `convert-velkir-to-orv` lowers it to
    `orvscalar.get_block_num`.

    From test/dialect/velkir/ops/kernel-system.mlir:

    ```mlir
    %1 = velkir.get_block_num
    ```
  }];
}
def Velkir_GetCoreIdOp : Velkir_QueryOp<"get_core_id", I64, [Pure]> {
  let summary = "physical number of the executing core";
  let description = [{
    Physical number of the executing core. `convert-velkir-to-orv` lowers it
    to `orvscalar.get_core_id`.

    From test/dialect/velkir/ops/kernel-system.mlir:

    ```mlir
    %2 = velkir.get_core_id
    ```
  }];
}
def Velkir_GetSubBlockDimOp
    : Velkir_QueryOp<"get_subblock_dim", I64, [Pure]> {
  let summary = "number of sub-blocks (vector cores) in a block";
  let description = [{
    Number of sub-blocks (vector cores) in a block. `convert-velkir-to-orv`
    lowers it to `orvscalar.get_subblock_dim`.

    From test/dialect/velkir/ops/kernel-system.mlir:

    ```mlir
    %3 = velkir.get_subblock_dim
    ```
  }];
}
def Velkir_GetSubBlockIdOp : Velkir_QueryOp<"get_subblock_id", I64, [Pure]> {
  let summary = "index of the executing sub-block in its block";
  let description = [{
    Index of the executing sub-block in its block. `convert-velkir-to-orv`
    lowers it to `orvscalar.get_subblock_id`.

    From test/dialect/velkir/ops/kernel-system.mlir:

    ```mlir
    %4 = velkir.get_subblock_id
    ```
  }];
}
def Velkir_GetSystemCycleOp : Velkir_QueryOp<"get_system_cycle", I64> {
  let summary = "reads the system cycle counter";
  let description = [{
    Reads the system cycle counter. `convert-velkir-to-orv` lowers it to
    `orvscalar.get_system_cycle`.

    From test/dialect/velkir/ops/kernel-system-canonicalize.mlir:

    ```mlir
    %2 = velkir.get_system_cycle
    ```
  }];
}
def Velkir_GetStatusOp : Velkir_QueryOp<"get_status", I64> {
  let summary = "reads the core's status word";
  let description = [{
    Reads the core's status word. `convert-velkir-to-orv` lowers it to
    `orvscalar.get_status`.

    From test/dialect/velkir/ops/kernel-system-canonicalize.mlir:

    ```mlir
    %3 = velkir.get_status
    ```
  }];
}
def Velkir_GetSqueezeStatusOp : Velkir_QueryOp<"get_squeeze_status", I64> {
  let summary = "reads the core's squeeze status word";
  let description = [{
    Reads the core's squeeze status word. `convert-velkir-to-orv` lowers it
    to `orvscalar.get_squeeze_status`.

    From test/dialect/velkir/ops/kernel-system-canonicalize.mlir:

    ```mlir
    %4 = velkir.get_squeeze_status
    ```
  }];
}
def Velkir_IsAicOp : Velkir_QueryOp<"is_aic", I1, [Pure]> {
  let summary = "whether the code runs on the cube core";
  let description = [{
    Whether the code runs on the cube core. `convert-velkir-to-orv` lowers
    it to `orvscalar.is_aic`.

    From test/dialect/velkir/ops/kernel-system-canonicalize.mlir:

    ```mlir
    %1 = velkir.is_aic
    ```
  }];
}
def Velkir_IsAivOp : Velkir_QueryOp<"is_aiv", I1, [Pure]> {
  let summary = "whether the code runs on a vector core";
  let description = [{
    Whether the code runs on a vector core. `convert-velkir-to-orv` lowers
    it to `orvscalar.is_aiv`.

    From test/dialect/velkir/ops/kernel-system.mlir:

    ```mlir
    %9 = velkir.is_aiv
    ```
  }];
}

//===----------------------------------------------------------------------===//
// Kernel launch
//===----------------------------------------------------------------------===//

def Velkir_KernelLaunchOp
    : Velkir_Op<"kernel_launch",
                [DeclareOpInterfaceMethods<SymbolUserOpInterface>]> {
  let summary = "launches a device kernel from host code";
  let description = [{
    Launches the device kernel `callee` on `block_num` blocks with the
    arguments `args`, from a host function (`velkir.host`). The emitter
    prints it as `callee<<<blocks, dyn_ub_buf, stream>>>(args)`:
    `dyn_ub_buf` (default 0) is the dynamic UB size of the launch; with
    `simt_kernel` (default false) the launch is `<<<dim3(block_shape),
    dim3(thread_shape or thread_dim), ...>>>`, `thread_dim` (default 0) the
    thread count. A constant block count must lie in [0, 4294967295], and
    the extents of a SIMT launch must fit 32 unsigned bits;
    `velkir-translate` refuses the launch otherwise.

    Syntax: `velkir.kernel_launch @callee(%blocks) [%a, ...] attr-dict (:
    TYPES)?`, the types only after a non-empty argument list.

    ```mlir
    velkir.kernel_launch @k(%n) [%t, %v] : !t, i32
    ```
  }];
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

    /// Reports this launch in a function without `velkir.host`, naming the
    /// fix. Host code is written for host functions only, so whatever reads
    /// an unmarked function as device code (the translation, the
    /// synchronization passes) refuses its launches with this one message.
    ::mlir::InFlightDiagnostic emitMissingHostMarkerError();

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
  let description = [{
    Creates a communication object over a buffer.

    From test/dialect/velkir/ops/kernel-system.mlir:

    ```mlir
    %h = velkir.xcomm_init %t, %o core "aiv" : !gm
    ```
  }];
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
  let description = [{
    Drains a channel of a communication object. It lowers to
    `orvscalar.xcomm_drain`.

    From test/dialect/velkir/ops/kernel-system.mlir:

    ```mlir
    velkir.xcomm_drain %h, %c core aic
    ```
  }];
  let arguments = (ins I64:$comm, I64:$channel, Velkir_CoreRole:$core);
  let assemblyFormat = "$comm `,` $channel `core` $core attr-dict";
}

def Velkir_ReadNbiOp
    : Velkir_Op<"read_nbi", [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "non-blocking read over a communication channel";
  let description = [{
    Non-blocking read over a communication channel. It lowers to
    `orvscalar.read_nbi`.

    From test/dialect/velkir/ops/kernel-system.mlir:

    ```mlir
    velkir.read_nbi %h, %c, %a, %a, %a core aiv
    ```
  }];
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
  let description = [{
    Non-blocking write over a communication channel. It lowers to
    `orvscalar.write_nbi`.

    From test/dialect/velkir/ops/kernel-system.mlir:

    ```mlir
    velkir.write_nbi %h, %c, %a, %v, %a core aic : f32
    ```
  }];
  let arguments = (ins I64:$comm, I64:$channel, I64:$gm_addr0,
                       AnyType:$gm_addr1, I64:$length, Velkir_CoreRole:$core);
  let assemblyFormat = [{
    $comm `,` $channel `,` $gm_addr0 `,` $gm_addr1 `,` $length `core` $core
    attr-dict `:` type($gm_addr1)
  }];
}

#endif // VELKIR_KERNEL_SYSTEM_OPS_TD

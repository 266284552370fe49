//===- SyncOps.td - orvcube synchronization, locks and scalar buffer -------===//
//
// Pipe barriers and event synchronization, intra- and inter-block
// synchronization, buffer locks, the scalar buffer and the unit's
// initialisation. The pipe of the synchronization operations is written as
// a bare keyword after the operation name.
//
//===----------------------------------------------------------------------===//

#ifndef ORVCUBE_SYNCOPS_TD
#define ORVCUBE_SYNCOPS_TD

include "dialect/orvcube/OrvCubeOpBase.td"

def OrvCube_CubeInitOp : OrvCube_Op<"init"> {
  let summary = "Initialise the cube unit";
  let description = [{
    `orvcube.init`: Initialise the cube unit.
  }];
  let assemblyFormat = "attr-dict";
}

def OrvCube_SyncAllOp : OrvCube_Op<"sync_all"> {
  let summary = "Synchronize all cores";
  let description = [{
    `orvcube.sync_all`: Synchronize all cores. The pass
    `velkir-insert-debug-orv-sync` inserts it.
  }];
  let assemblyFormat = "attr-dict";
}

// Event synchronization between two pipes.
class OrvCube_EventSyncOp<string mnemonic, string what>
    : OrvCube_Op<mnemonic> {
  let summary = what # " an event from `src_pipe` to `dst_pipe`";
  let arguments = (ins I32Attr:$src_pipe, I32Attr:$dst_pipe,
                       I32Attr:$event_id);
  let assemblyFormat = "attr-dict";
}
def OrvCube_CubeSyncNotifyOp : OrvCube_EventSyncOp<"sync_notify", "Notify"> {
  let description = [{
    `orvcube.sync_notify`: Notify an event from `src_pipe` to `dst_pipe`.
    Operands and attributes: `src_pipe` (32-bit signless integer attribute),
    `dst_pipe` (32-bit signless integer attribute), `event_id` (32-bit
    signless integer attribute). The OrvaneC emitter prints it as
    `orv_sync_notify(...)`.
  }];
}
def OrvCube_CubeSyncWaitOp : OrvCube_EventSyncOp<"sync_wait", "Wait for"> {
  let description = [{
    `orvcube.sync_wait`: Wait for an event from `src_pipe` to `dst_pipe`.
    Operands and attributes: `src_pipe` (32-bit signless integer attribute),
    `dst_pipe` (32-bit signless integer attribute), `event_id` (32-bit
    signless integer attribute). The OrvaneC emitter prints it as
    `orv_sync_wait(...)`.
  }];
}

def OrvCube_SyncPipeOp : OrvCube_Op<"sync_pipe"> {
  let summary = "Barrier on one pipe of the cube core";
  let description = [{
    `orvcube.sync_pipe`: Barrier on one pipe of the cube core. Operands and
    attributes: `pipe` (Orvane Hardware Pipeline types). The pass
    `velkir-auto-buffer-sync` inserts it.
  }];
  let arguments = (ins Orv_Pipe:$pipe);
  let assemblyFormat = "custom<PipeKeyword>($pipe) attr-dict";
  let hasVerifier = 1;
}

// Intra-block synchronization on a pipe.
class OrvCube_IntraSyncOp<string mnemonic, string what>
    : OrvCube_Op<mnemonic> {
  let summary = what # " on an intra-block synchronization identifier";
  let arguments = (ins Orv_Pipe:$pipe, I64:$id);
  let assemblyFormat = "custom<PipeKeyword>($pipe) `,` $id attr-dict";
  let hasVerifier = 1;
}
def OrvCube_SyncIntraArriveOp
    : OrvCube_IntraSyncOp<"sync_intra_arrive", "Arrive"> {
  let description = [{
    `orvcube.sync_intra_arrive`: Arrive on an intra-block synchronization
    identifier. Operands and attributes: `pipe` (Orvane Hardware Pipeline
    types), `id` (64-bit signless integer). The OrvaneC emitter prints it as
    `orv_sync_intra_arrive(...)`.
  }];
}
def OrvCube_SyncIntraWaitOp : OrvCube_IntraSyncOp<"sync_intra_wait", "Wait"> {
  let description = [{
    `orvcube.sync_intra_wait`: Wait on an intra-block synchronization
    identifier. Operands and attributes: `pipe` (Orvane Hardware Pipeline
    types), `id` (64-bit signless integer). The OrvaneC emitter prints it as
    `orv_sync_intra_wait(...)`.
  }];
}

// Inter-block synchronization on a pipe.
class OrvCube_BlockSyncOp<string mnemonic, string what>
    : OrvCube_Op<mnemonic> {
  let summary = what # " on an inter-block synchronization identifier";
  let arguments = (ins Orv_Pipe:$pipe, I64:$id,
                       Tolvern_DefaultValuedAttr<I32Attr, "2">:$mode);
  let assemblyFormat = "custom<PipeKeyword>($pipe) `,` $id attr-dict";
}
def OrvCube_SyncBlockArriveOp
    : OrvCube_BlockSyncOp<"sync_block_arrive", "Arrive"> {
  let description = [{
    `orvcube.sync_block_arrive`: Arrive on an inter-block synchronization
    identifier. Operands and attributes: `pipe` (Orvane Hardware Pipeline
    types), `id` (64-bit signless integer), `mode` (32-bit signless integer
    attribute).
  }];
}
def OrvCube_SyncBlockWaitOp : OrvCube_BlockSyncOp<"sync_block_wait", "Wait"> {
  let description = [{
    `orvcube.sync_block_wait`: Wait on an inter-block synchronization
    identifier. Operands and attributes: `pipe` (Orvane Hardware Pipeline
    types), `id` (64-bit signless integer), `mode` (32-bit signless integer
    attribute). The OrvaneC emitter prints it as `orv_sync_block_wait(...)`.
  }];
}

// Buffer locks: the pipe, the buffer identifier and the lock mode.
class OrvCube_BufLockOp<string mnemonic, string what>
    : OrvCube_Op<mnemonic> {
  let summary = what # " a buffer lock for a pipe";
  let arguments = (ins Orv_Pipe:$pipe, I64:$id, I32Attr:$mode);
  let hasCustomAssemblyFormat = 1;
  let hasVerifier = 1;
}
def OrvCube_GetBufOp : OrvCube_BufLockOp<"get_buf", "Acquire"> {
  let description = [{
    `orvcube.get_buf`: Acquire a buffer lock for a pipe. Operands and
    attributes: `pipe` (Orvane Hardware Pipeline types), `id` (64-bit
    signless integer), `mode` (32-bit signless integer attribute).
  }];
}
def OrvCube_ReleaseBufOp : OrvCube_BufLockOp<"release_buf", "Release"> {
  let description = [{
    `orvcube.release_buf`: Release a buffer lock for a pipe. Operands and
    attributes: `pipe` (Orvane Hardware Pipeline types), `id` (64-bit
    signless integer), `mode` (32-bit signless integer attribute).
  }];
}

def OrvCube_SsbufLoadOp : OrvCube_Op<"ssbuf_load", [MemoryEffects<[MemRead]>]> {
  let summary = "Load a scalar from the scalar buffer";
  let description = [{
    `orvcube.ssbuf_load`: Load a scalar from the scalar buffer. Operands and
    attributes: `buffer` (memref), `index` (index). Results: `result` (any
    type).
  }];
  let arguments = (ins OrvCube_Buffer:$buffer, Index:$index);
  let results = (outs AnyType:$result);
  let assemblyFormat = [{
    $buffer `[` $index `]` attr-dict `:` type($buffer) `->` type($result)
  }];
}

def OrvCube_SsbufStoreOp
    : OrvCube_Op<"ssbuf_store", [MemoryEffects<[MemWrite]>]> {
  let summary = "Store a scalar into the scalar buffer";
  let description = [{
    `orvcube.ssbuf_store`: Store a scalar into the scalar buffer. Operands
    and attributes: `value` (any type), `buffer` (memref), `index` (index).
  }];
  let arguments = (ins AnyType:$value, OrvCube_Buffer:$buffer, Index:$index);
  let assemblyFormat = [{
    $value `,` $buffer `[` $index `]` attr-dict `:` type($value) `,`
    type($buffer)
  }];
}

#endif // ORVCUBE_SYNCOPS_TD

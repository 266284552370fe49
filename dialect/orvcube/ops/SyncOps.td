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
  let assemblyFormat = "attr-dict";
}

def OrvCube_SyncAllOp : OrvCube_Op<"sync_all"> {
  let summary = "Synchronize all cores";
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
def OrvCube_CubeSyncNotifyOp : OrvCube_EventSyncOp<"sync_notify", "Notify">;
def OrvCube_CubeSyncWaitOp : OrvCube_EventSyncOp<"sync_wait", "Wait for">;

def OrvCube_SyncPipeOp : OrvCube_Op<"sync_pipe"> {
  let summary = "Barrier on one pipe of the cube core";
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
    : OrvCube_IntraSyncOp<"sync_intra_arrive", "Arrive">;
def OrvCube_SyncIntraWaitOp : OrvCube_IntraSyncOp<"sync_intra_wait", "Wait">;

// Inter-block synchronization on a pipe.
class OrvCube_BlockSyncOp<string mnemonic, string what>
    : OrvCube_Op<mnemonic> {
  let summary = what # " on an inter-block synchronization identifier";
  let arguments = (ins Orv_Pipe:$pipe, I64:$id,
                       DefaultValuedAttr<I32Attr, "2">:$mode);
  let assemblyFormat = "custom<PipeKeyword>($pipe) `,` $id attr-dict";
}
def OrvCube_SyncBlockArriveOp
    : OrvCube_BlockSyncOp<"sync_block_arrive", "Arrive">;
def OrvCube_SyncBlockWaitOp : OrvCube_BlockSyncOp<"sync_block_wait", "Wait">;

// Buffer locks: the pipe, the buffer identifier and the lock mode.
class OrvCube_BufLockOp<string mnemonic, string what>
    : OrvCube_Op<mnemonic> {
  let summary = what # " a buffer lock for a pipe";
  let arguments = (ins Orv_Pipe:$pipe, I64:$id, I32Attr:$mode);
  let hasCustomAssemblyFormat = 1;
  let hasVerifier = 1;
}
def OrvCube_GetBufOp : OrvCube_BufLockOp<"get_buf", "Acquire">;
def OrvCube_ReleaseBufOp : OrvCube_BufLockOp<"release_buf", "Release">;

def OrvCube_SsbufLoadOp : OrvCube_Op<"ssbuf_load", [MemoryEffects<[MemRead]>]> {
  let summary = "Load a scalar from the scalar buffer";
  let arguments = (ins OrvCube_Buffer:$buffer, Index:$index);
  let results = (outs AnyType:$result);
  let assemblyFormat = [{
    $buffer `[` $index `]` attr-dict `:` type($buffer) `->` type($result)
  }];
}

def OrvCube_SsbufStoreOp
    : OrvCube_Op<"ssbuf_store", [MemoryEffects<[MemWrite]>]> {
  let summary = "Store a scalar into the scalar buffer";
  let arguments = (ins AnyType:$value, OrvCube_Buffer:$buffer, Index:$index);
  let assemblyFormat = [{
    $value `,` $buffer `[` $index `]` attr-dict `:` type($value) `,`
    type($buffer)
  }];
}

#endif // ORVCUBE_SYNCOPS_TD

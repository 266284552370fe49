//===- SyncOps.td - vector buffer and synchronization ---------*- tablegen -*-===//
//
// The pipe rules of the buffer and intra-block pairs are defined once per
// class below from the masks in SyncOps.cpp.
//
// Buffer mutexes, pipe barriers, events between pipes, intra-block and
// cross-core synchronization, and the VF memory barrier. None declares
// memory effects, so generic passes never erase or move them. Only
// `orvvec.mem_bar` may stand inside an `orvvec.vf` body.
//
// Arguments are declared in the order their constraints are checked
// (`pipe` before `mode`; `src_pipe`, `dst_pipe`, `event_id`), which is also
// the order of the builders' parameters (`pipe`, then the ID operand).
//
//===----------------------------------------------------------------------===//

#ifndef ORVVEC_SYNC_OPS_TD
#define ORVVEC_SYNC_OPS_TD

include "dialect/orvvec/OrvVecOpBase.td"

// Acquire or release the Buffer mutex `buf_id` on a pipe; `mode` 0 blocks.
// Written as `pipe, %buf_id, mode` with a bare pipe keyword and the mode as
// an unsigned number (OrvVec_BufOp's parser and printer in SyncOps.cpp).
class OrvVec_BufOp<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic> {
  let summary = opSummary;
  let arguments = (ins Orv_Pipe:$pipe, I64:$buf_id, I32Attr:$mode);
  let hasCustomAssemblyFormat = 1;
  let hasVerifier = 1;
  let extraClassDefinition = [{
    ::llvm::LogicalResult $cppClass::verify() {
      return verifyPipeInMask(*this, getPipe(), kBufferMutexPipes,
                              kBufferMutexMessage);
    }
    ::mlir::ParseResult $cppClass::parse(::mlir::OpAsmParser &parser,
                                         ::mlir::OperationState &result) {
      return parseBufOp<$cppClass>(parser, result);
    }
    void $cppClass::print(::mlir::OpAsmPrinter &printer) {
      printBufOp(*this, printer);
    }
  }];
}

def OrvVec_GetBufOp : OrvVec_BufOp<"get_buf", "acquire a Buffer mutex"> {
  let description = [{
    `orvvec.get_buf`: acquire a Buffer mutex. Operands and attributes:
    `pipe` (Orvane Hardware Pipeline types), `buf_id` (64-bit signless
    integer), `mode` (32-bit signless integer attribute). It may not stand
    in an `orvvec.vf` body.
  }];
}
def OrvVec_ReleaseBufOp
    : OrvVec_BufOp<"release_buf", "release a Buffer mutex"> {
  let description = [{
    `orvvec.release_buf`: release a Buffer mutex. Operands and attributes:
    `pipe` (Orvane Hardware Pipeline types), `buf_id` (64-bit signless
    integer), `mode` (32-bit signless integer attribute). It may not stand
    in an `orvvec.vf` body.
  }];
}

def OrvVec_SyncPipeOp : OrvVec_Op<"sync_pipe"> {
  let summary = "barrier on one pipe of the vector core";
  let description = [{
    `orvvec.sync_pipe`: barrier on one pipe of the vector core. Operands and
    attributes: `pipe` (Orvane Hardware Pipeline types). It may not stand in
    an `orvvec.vf` body. The pass `velkir-auto-buffer-sync` inserts it.
  }];
  let arguments = (ins Orv_Pipe:$pipe);
  let assemblyFormat = "$pipe attr-dict";
  let hasVerifier = 1;
}

// `src_pipe` and `dst_pipe` hold Pipe values; their range is not checked.
class OrvVec_EventOp<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic> {
  let summary = opSummary;
  let arguments = (ins I32Attr:$src_pipe, I32Attr:$dst_pipe,
                       I32Attr:$event_id);
  let assemblyFormat = "attr-dict";
}

def OrvVec_SyncNotifyOp
    : OrvVec_EventOp<"sync_notify", "set an event from one pipe to another"> {
  let description = [{
    `orvvec.sync_notify`: set an event from one pipe to another. Operands
    and attributes: `src_pipe` (32-bit signless integer attribute),
    `dst_pipe` (32-bit signless integer attribute), `event_id` (32-bit
    signless integer attribute). The OrvaneC emitter prints it as
    `orv_sync_notify(...)`. It may not stand in an `orvvec.vf` body. The
    pass `velkir-allocate-local-events` inserts it.
  }];
}
def OrvVec_SyncWaitOp
    : OrvVec_EventOp<"sync_wait", "wait for an event between two pipes"> {
  let description = [{
    `orvvec.sync_wait`: wait for an event between two pipes. Operands and
    attributes: `src_pipe` (32-bit signless integer attribute), `dst_pipe`
    (32-bit signless integer attribute), `event_id` (32-bit signless integer
    attribute). The OrvaneC emitter prints it as `orv_sync_wait(...)`. It
    may not stand in an `orvvec.vf` body. The pass
    `velkir-allocate-local-events` inserts it.
  }];
}

class OrvVec_IntraSyncOp<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic> {
  let summary = opSummary;
  let arguments = (ins Orv_Pipe:$pipe, I64:$sync_id);
  let assemblyFormat = "$pipe `,` $sync_id attr-dict";
  let hasVerifier = 1;
  let extraClassDefinition = [{
    ::llvm::LogicalResult $cppClass::verify() {
      return verifyPipeInMask(*this, getPipe(), kIntraSyncPipes,
                              kIntraSyncMessage);
    }
  }];
}

def OrvVec_SyncIntraArriveOp : OrvVec_IntraSyncOp<"sync_intra_arrive",
    "arrive at an intra-block synchronization"> {
  let description = [{
    `orvvec.sync_intra_arrive`: arrive at an intra-block synchronization.
    Operands and attributes: `pipe` (Orvane Hardware Pipeline types),
    `sync_id` (64-bit signless integer). The OrvaneC emitter prints it as
    `orv_sync_intra_arrive(...)`. It may not stand in an `orvvec.vf` body.
  }];
}
def OrvVec_SyncIntraWaitOp : OrvVec_IntraSyncOp<"sync_intra_wait",
    "wait at an intra-block synchronization"> {
  let description = [{
    `orvvec.sync_intra_wait`: wait at an intra-block synchronization.
    Operands and attributes: `pipe` (Orvane Hardware Pipeline types),
    `sync_id` (64-bit signless integer). The OrvaneC emitter prints it as
    `orv_sync_intra_wait(...)`. It may not stand in an `orvvec.vf` body.
  }];
}

// Any pipe is accepted; `mode` is handed to the cross-core synchronization.
class OrvVec_BlockSyncOp<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic> {
  let summary = opSummary;
  let arguments = (ins Orv_Pipe:$pipe, I64:$sync_id,
                       Tolvern_DefaultValuedAttr<I32Attr, "2">:$mode);
  let assemblyFormat = "$pipe `,` $sync_id attr-dict";
}

def OrvVec_SyncBlockArriveOp : OrvVec_BlockSyncOp<"sync_block_arrive",
    "arrive at a cross-core synchronization"> {
  let description = [{
    `orvvec.sync_block_arrive`: arrive at a cross-core synchronization.
    Operands and attributes: `pipe` (Orvane Hardware Pipeline types),
    `sync_id` (64-bit signless integer), `mode` (32-bit signless integer
    attribute). It may not stand in an `orvvec.vf` body.
  }];
}
def OrvVec_SyncBlockWaitOp : OrvVec_BlockSyncOp<"sync_block_wait",
    "wait at a cross-core synchronization"> {
  let description = [{
    `orvvec.sync_block_wait`: wait at a cross-core synchronization. Operands
    and attributes: `pipe` (Orvane Hardware Pipeline types), `sync_id`
    (64-bit signless integer), `mode` (32-bit signless integer attribute).
    The OrvaneC emitter prints it as `orv_sync_block_wait(...)`. It may not
    stand in an `orvvec.vf` body.
  }];
}

def OrvVec_SyncAllOp : OrvVec_Op<"sync_all"> {
  let summary = "synchronize all pipes";
  let description = [{
    `orvvec.sync_all`: synchronize all pipes. It may not stand in an
    `orvvec.vf` body. The pass `velkir-insert-debug-orv-sync` inserts it.
  }];
  let assemblyFormat = "attr-dict";
}

def OrvVec_MemBarOp : OrvVec_Op<"mem_bar"> {
  let summary = "memory barrier between vector stores and loads";
  let description = [{
    `orvvec.mem_bar`: memory barrier between vector stores and loads.
    Operands and attributes: `mode` (Orvane VF memory-barrier modes).
    `convert-velkir-to-orv` produces it from `velkir.raw_reg.mem_bar`. It
    may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
    The pass `velkir-insert-debug-orv-sync` inserts it.
  }];
  let arguments = (ins Orv_BarMode:$mode);
  let assemblyFormat = "$mode attr-dict";
}

#endif // ORVVEC_SYNC_OPS_TD

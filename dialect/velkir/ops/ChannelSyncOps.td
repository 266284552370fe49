//===- ChannelSyncOps.td - channel and synchronization operations --------===//
//
// Data hand-over and synchronization between producers and consumers on one
// core or across the cube and vector cores:
//  * channels: `make_channel` builds a ring of slot tensors,
//    `channel_produce`/`channel_consume` select the producer's and the
//    consumer's current slot;
//  * channel resources: `channel_resource` (a synchronization token) and
//    `channel_slot` (a slot tensor tied to it);
//  * buffer and synchronization resources that the synchronization passes
//    introduce (`buffer_resource`, `buffer_read_completion`,
//    `sync_resource`, `sync_mutex_resource`, `resource_boundary`); they
//    implement no effect interface, so nothing erases or moves them;
//  * waits on a flag word in global memory (`cube_busy_wait`,
//    `vec_busy_wait`, `try_wait`).
//
// The rules of the channels and the waits, the inference of the channel
// operations and the effects of the waits (a read of the flag tensor, then a
// write of the scalar cache) are in ChannelSyncOps.cpp.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_CHANNEL_SYNC_OPS_TD
#define VELKIR_CHANNEL_SYNC_OPS_TD

include "dialect/velkir/VelkirOpBase.td"
include "dialect/orvenum/OrvEnums.td"

def Velkir_ChannelReadCursor
    : Resource<"::mlir::velkir::ChannelReadCursorResource">;
def Velkir_ChannelWriteCursor
    : Resource<"::mlir::velkir::ChannelWriteCursorResource">;

//===----------------------------------------------------------------------===//
// Channels
//===----------------------------------------------------------------------===//

def Velkir_MakeChannelOp
    : Velkir_Op<"make_channel",
                [Pure, DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "builds a channel from its slot tensors";
  let description = [{
    A channel: a ring of slot tensors (all of one on-chip type, GM refused)
    that a producer fills and a consumer drains in turn; the result type
    records the slot type, the depth (the number of slots) and whether
    producer and consumer share a core (`same_core`) or not (`cross_core`).
    A cross-core channel may carry `sync_ids`, one identifier in [0, 15] per
    slot; a same-core one none. `velkir-normalize-channel-state` turns the
    channel's produce and consume steps into `velkir.tensor_select`s over
    the slots, the cursors kept as integers.

    ```mlir
    %ch = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
    ```
  }];
  let arguments = (ins Variadic<Velkir_Tensor>:$slots);
  let results = (outs Velkir_Channel:$result);
  let hasVerifier = 1;
  let assemblyFormat = [{
    `(` $slots `)` attr-dict `:` type($slots) `->` type($result)
  }];
}

// The slot tensor that the producer (`cursor` the write cursor) or the
// consumer (the read cursor) of a channel works on; moves that cursor.
class Velkir_ChannelSelectOp<string mnemonic, Resource cursor>
    : Velkir_Op<mnemonic, [DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let arguments = (ins Arg<Velkir_Channel, "",
                           [MemRead<cursor>, MemWrite<cursor>]>:$channel);
  let results = (outs Velkir_Tensor:$result);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $channel attr-dict `:` type($channel) `->` type($result)
  }];
  let extraClassDefinition = [{
    ::llvm::LogicalResult $cppClass::inferReturnTypes(
        ::mlir::MLIRContext *, ::std::optional<::mlir::Location>,
        ::mlir::ValueRange operands, ::mlir::DictionaryAttr,
        ::mlir::OpaqueProperties, ::mlir::RegionRange,
        ::llvm::SmallVectorImpl<::mlir::Type> &inferredReturnTypes) {
      return inferChannelSlotTensor(operands, inferredReturnTypes);
    }
    ::llvm::LogicalResult $cppClass::verify() {
      return verifyChannelSelect(*this, getChannel().getType(),
                                 getResult().getType());
    }
  }];
}

def Velkir_ChannelProduceOp
    : Velkir_ChannelSelectOp<"channel_produce", Velkir_ChannelWriteCursor> {
  let summary = "the slot tensor the channel's producer writes";
  let description = [{
    The slot tensor the channel's producer writes now, its current slot; the
    operation reads and writes the channel's write cursor.

    ```mlir
    %p = velkir.channel_produce %ch : <!ub, 3, same_core> -> !ub
    ```
  }];
}

def Velkir_ChannelConsumeOp
    : Velkir_ChannelSelectOp<"channel_consume", Velkir_ChannelReadCursor> {
  let summary = "the slot tensor the channel's consumer reads";
  let description = [{
    The slot tensor the channel's consumer reads now, its current slot; the
    operation reads and writes the channel's read cursor.

    ```mlir
    %q = velkir.channel_consume %used : <!ub, 2, same_core> -> !ub
    ```
  }];
}

//===----------------------------------------------------------------------===//
// Channel resources
//===----------------------------------------------------------------------===//

def Velkir_ChannelResourceOp
    : Velkir_Op<"channel_resource", [MemoryEffects<[MemAlloc]>]> {
  let summary = "token of a channel's synchronization resource";
  let description = [{
    A token (of type `none`) standing for the synchronization resource of
    one channel; `velkir.channel_slot` ties slot tensors to it. Like the
    other resource operations it is planning state: none of them reaches the
    emitter.

    ```mlir
    %r = velkir.channel_resource
    ```
  }];
  let results = (outs NoneType:$result);
  let assemblyFormat = "attr-dict";
}

// The result is the slot tensor itself. The type relation is spelled as a
// plain predicate, not AllTypesMatch: ODS would derive from that an inference
// that reads operand 0 unchecked; the inference in ChannelSyncOps.cpp fails
// without it.
def Velkir_ChannelSlotOp
    : Velkir_Op<"channel_slot",
                [Pure,
                 PredOpTrait<"all of {memref, res} have same type",
                     AllMatchSameOperatorPred<["memref", "res"],
                                              "$_self.getType()">>,
                 DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "a slot tensor tied to a channel resource";
  let description = [{
    The slot tensor `memref` itself, marked as slot number `slot` of the
    channel resource `resource`; the result has the tensor's type.

    ```mlir
    %s = velkir.channel_slot %a, %r {slot = 0 : i64} : !ub
    ```
  }];
  let arguments = (ins Velkir_Tensor:$memref, NoneType:$resource,
                       I64Attr:$slot);
  let results = (outs Velkir_Tensor:$res);
  let assemblyFormat = [{
    $memref `,` $resource attr-dict `:` custom<SlotType>(type($memref),
                                                         type($res))
  }];
}

//===----------------------------------------------------------------------===//
// Buffer and synchronization resources
//===----------------------------------------------------------------------===//

def Velkir_BufferResourceOp : Velkir_Op<"buffer_resource"> {
  let summary = "handle of the buffer resource behind a tensor";
  let description = [{
    An `i64` handle of the buffer resource behind the tensor `buffer`, which
    the synchronization passes introduce to name what an access touches;
    `cross_core` (default false) marks a buffer shared by the cube and a
    vector core. The resource operations implement no effect interface, so
    no generic pass erases or moves them.

    ```mlir
    %b = velkir.buffer_resource %a : !ub
    ```
  }];
  let arguments = (ins Velkir_Tensor:$buffer, UnitAttr:$cross_core);
  let results = (outs I64:$result);
  let assemblyFormat = "$buffer attr-dict `:` type($buffer)";
}

def Velkir_BufferReadCompletionOp : Velkir_Op<"buffer_read_completion"> {
  let summary = "end of a read of a buffer resource";
  let description = [{
    Marks the end of a read of the buffer resource `resource` (a handle from
    `velkir.buffer_resource`), the point after which a writer may reuse the
    buffer.

    ```mlir
    velkir.buffer_read_completion %b : i64
    ```
  }];
  let arguments = (ins I64:$resource);
  let assemblyFormat = "$resource attr-dict `:` type($resource)";
}

def Velkir_SyncResourceOp : Velkir_Op<"sync_resource"> {
  let summary = "handle of a synchronization resource";
  let description = [{
    An `i64` handle of a synchronization resource (an event the planned
    synchronization uses), introduced by the synchronization passes.

    ```mlir
    %y = velkir.sync_resource
    ```
  }];
  let results = (outs I64:$result);
  let assemblyFormat = "attr-dict";
}

def Velkir_SyncMutexResourceOp : Velkir_Op<"sync_mutex_resource"> {
  let summary = "handle of a mutex resource";
  let description = [{
    An `i64` handle of a mutex resource (a buffer lock the planned
    synchronization uses), introduced by the synchronization passes.

    ```mlir
    %m = velkir.sync_mutex_resource
    ```
  }];
  let results = (outs I64:$result);
  let assemblyFormat = "attr-dict";
}

def Velkir_ResourceBoundaryOp : Velkir_Op<"resource_boundary"> {
  let summary = "point where the planned resources start over";
  let description = [{
    The point where the planned resources (buffers and synchronization
    identifiers) start over; `velkir-plan-onchip-memory` makes one of each
    `velkir.onchip_rewind`. `reset_sync_id` (default true) lets the
    identifiers be reset there too.

    ```mlir
    velkir.resource_boundary
    ```
  }];
  let arguments = (ins
      Tolvern_DefaultValuedAttr<BoolAttr, "true">:$reset_sync_id);
  let assemblyFormat = "attr-dict";
}

//===----------------------------------------------------------------------===//
// Waits on a flag word in global memory
//===----------------------------------------------------------------------===//

// `memref` holds the flag, `coord` addresses it and `value` is compared with
// it by `cmp`.
class Velkir_WaitOp<string mnemonic, dag attributes>
    : Velkir_Op<mnemonic,
                [DeclareOpInterfaceMethods<MemoryEffectsOpInterface>]> {
  let arguments = !con((ins Velkir_Tensor:$memref, Velkir_Coord:$coord,
                            AnyType:$value,
                            Tolvern_DefaultValuedAttr<Orv_CmpOp,
                                "::mlir::orvenum::CmpOp::v1">:$cmp),
                       attributes);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $memref `,` $coord `,` $value attr-dict `:` type($memref) `,`
    type($coord) `,` type($value)
  }];
  code effectsDefinition = [{
    void $cppClass::getEffects(
        ::llvm::SmallVectorImpl<::mlir::SideEffects::EffectInstance<
            ::mlir::MemoryEffects::Effect>> &effects) {
      addFlagPollEffects(getMemrefMutable(), effects);
    }
  }];
  let extraClassDefinition = effectsDefinition;
}

// Polls until the comparison holds, idling `pause_nops` instructions
// between two polls.
class Velkir_BusyWaitOp<string mnemonic, string core>
    : Velkir_WaitOp<mnemonic,
                   (ins Tolvern_DefaultValuedAttr<I64Attr, "50">:$pause_nops)> {
  let summary = "spins on the " # core # " core until a GM flag compares true";
  let extraClassDefinition = effectsDefinition # [{
    ::llvm::LogicalResult $cppClass::verify() {
      return verifyBusyWait(*this, static_cast<int64_t>(getPauseNops()));
    }
  }];
}

def Velkir_CubeBusyWaitOp : Velkir_BusyWaitOp<"cube_busy_wait", "cube"> {
  let description = [{
    On the cube core, polls the element of the GM tensor `memref` at `coord`
    until "<element> <comparison> <value>" holds; `cmp` selects the
    comparison (0 to 5: !=, ==, <, <=, >, >=; default 1, wait until equal),
    `pause_nops` (default 50) the no-operations between two polls. It lowers
    to `orvscalar.cube_busy_wait`.

    ```mlir
    velkir.cube_busy_wait %g, %k, %v : !gm, !velkir.coord<(1, 2)>, i32
    ```
  }];
}
def Velkir_VecBusyWaitOp : Velkir_BusyWaitOp<"vec_busy_wait", "vector"> {
  let description = [{
    On the vector core, polls the element of the GM tensor `memref` at
    `coord` until "<element> <comparison> <value>" holds; `cmp` and
    `pause_nops` as for `velkir.cube_busy_wait`. It lowers to
    `orvscalar.vec_busy_wait`.

    ```mlir
    velkir.vec_busy_wait %u, %k, %w {pause_nops = 0 : i64} : !gmu, !velkir.coord<(1, 2)>, ui32
    ```
  }];
}

def Velkir_TryWaitOp : Velkir_WaitOp<"try_wait", (ins)> {
  let summary = "tests a GM flag once";
  let description = [{
    Reads the element of the GM tensor `memref` at `coord` once and answers
    (an `i1`) whether "<element> <comparison> <value>" holds; `cmp` selects
    the comparison in an order of its own (0 to 5: ==, !=, >=, >, <=, <;
    default 1). It lowers to `orvscalar.try_wait`.

    ```mlir
    %t1 = velkir.try_wait %g, %k, %v : !gm, !velkir.coord<(1, 2)>, i32
    ```
  }];
  let results = (outs I1:$result);
}

#endif // VELKIR_CHANNEL_SYNC_OPS_TD

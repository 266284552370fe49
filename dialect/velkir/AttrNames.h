//===- AttrNames.h - discardable attribute names of the system --*- C++ -*-===//
//
// The passes, the lowering and the emitter talk to each other (and to the
// Python front end) through discardable attributes on functions and
// operations. Every such name is spelled once, here, so that a writer and its
// readers can never disagree on a name. Header only: any library may include
// it without a link dependency.
//
// Add a name in the section of the attribute's holder, keeping each section
// in alphabetical order of the constant.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_ATTRNAMES_H
#define TOLVERNDSL_DIALECT_VELKIR_ATTRNAMES_H

#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {
namespace attr {

//===----------------------------------------------------------------------===//
// Function attributes
//===----------------------------------------------------------------------===//

/// Marks a function whose buffers are synchronized automatically.
inline constexpr llvm::StringLiteral kBufferAutoSync = "velkir.buffer.auto_sync";
/// Marks a function whose buffer synchronization has been analyzed.
inline constexpr llvm::StringLiteral kBufferSyncAnalyzed =
    "velkir.buffer.sync_analyzed";
/// The fingerprint of a function stamped by the synchronization analysis.
inline constexpr llvm::StringLiteral kBufferSyncSnapshot =
    "velkir.buffer.sync_snapshot";
/// The reasons the same-PIPE plan check recorded for an operation's
/// decisions, in recording order (an array of strings; nothing reads it).
inline constexpr llvm::StringLiteral kBufferSyncReasons =
    "velkir.buffer.sync_reasons";
/// Marks a function whose synchronization the target lowering proved again.
inline constexpr llvm::StringLiteral kBufferSyncVerified =
    "velkir.buffer.sync_verified";
/// Marks a function whose Channels and carried Tensors were normalized into
/// logical Buffers with explicit cursors and identities.
inline constexpr llvm::StringLiteral kBufferTensorState =
    "velkir.buffer.tensor_state";
/// The core a kernel runs on ("aiv", "aic", "mix").
inline constexpr llvm::StringLiteral kCore = "velkir.core";
/// How the cube state of a kernel is managed.
inline constexpr llvm::StringLiteral kCubeStateMode = "velkir.cube_state_mode";
/// Set once a kernel's cube state has been planned and checked.
inline constexpr llvm::StringLiteral kCubeStatePlanned =
    "velkir.cube_state_planned";
/// Counter stores written at the end of a kernel for debugging: entries of
/// [launch position, slot] or [launch position, slot, counter identifier].
inline constexpr llvm::StringLiteral kDebugCounterStores =
    "velkir.debug_counter_stores";
/// Marks a device (kernel) function.
inline constexpr llvm::StringLiteral kDevice = "velkir.device";
/// Marks a kernel that moves Channel cursors itself (produce/consume).
inline constexpr llvm::StringLiteral kExplicitChannelCursors =
    "velkir.explicit_channel_cursors";
/// Set by the layout inference on a kernel with explicit Channel cursors once
/// the views of its Channels are resolved.
inline constexpr llvm::StringLiteral kExplicitLayoutResolved =
    "velkir.explicit_layout_resolved";
/// Marks a host function.
inline constexpr llvm::StringLiteral kHost = "velkir.host";
/// The group of kernels a mixed kernel was split into.
inline constexpr llvm::StringLiteral kKernelGroup = "velkir.kernel_group";
/// Marks a kernel whose only vector work is SIMT (no SIMD entry kernel).
inline constexpr llvm::StringLiteral kPureSimt = "velkir.pure_simt";
/// The VF mode ("simd", "simt") of a function, or of an operation and the
/// code nested in it.
inline constexpr llvm::StringLiteral kVfMode = "velkir.vf_mode";
/// The SIMT thread count of a function, and of a tagged operation or
/// `velkir.vf`.
inline constexpr llvm::StringLiteral kVfThreads = "velkir.vf_threads";

//===----------------------------------------------------------------------===//
// Operation attributes
//===----------------------------------------------------------------------===//

/// The entry-argument position a lowered global-memory buffer stands for.
inline constexpr llvm::StringLiteral kArgIndex = "velkir.arg_index";
/// Marks a Tensor rebuilt from the flat integers a loop or branch carried.
inline constexpr llvm::StringLiteral kBufferCarriedTensor =
    "velkir.buffer.carried_tensor";
/// The distinct identity of the storage a planned on-chip slot occupies.
inline constexpr llvm::StringLiteral kBufferAllocation =
    "velkir.buffer.allocation";
/// Marks a tensor carried with the compact packing of its producer.
inline constexpr llvm::StringLiteral kBufferCarriedCompact =
    "velkir.buffer.carried_compact";
/// The Buffer declaration a buffer handle belongs to.
inline constexpr llvm::StringLiteral kBufferDeclaration =
    "velkir.buffer.declaration";
/// Marks a `velkir.make_buf` or `velkir.channel_slot` that binds a view of a
/// manual space root explicitly.
inline constexpr llvm::StringLiteral kBufferExplicitBinding =
    "velkir.buffer.explicit_binding";
/// Marks a local slice addressed with the strides of its source's full slot.
inline constexpr llvm::StringLiteral kBufferFullSlotSrcStride =
    "velkir.buffer.full_slot_src_stride";
/// Marks a same-PIPE completion barrier inserted by the automatic
/// synchronization.
inline constexpr llvm::StringLiteral kBufferGeneratedCompletion =
    "velkir.buffer.generated_completion";
/// Marks synchronization inserted by the automatic synchronization passes.
inline constexpr llvm::StringLiteral kBufferGeneratedSync =
    "velkir.buffer.generated_sync";
/// Marks both lock operations of a local handoff dependency pair.
inline constexpr llvm::StringLiteral kBufferHandoffDependency =
    "velkir.buffer.handoff_dependency";
/// Makes a Buffer declaration take part in Buffer ID allocation even when
/// no lock operation uses it.
inline constexpr llvm::StringLiteral kBufferIdentityRequired =
    "velkir.buffer.identity_required";
/// Marks a `velkir.make_buf` that binds a Tensor to a logical Buffer.
inline constexpr llvm::StringLiteral kBufferLogical = "velkir.buffer.logical";
/// Marks a lock operation that ends a readonly Buffer access whose
/// completion is still pending (`velkir.buffer_read_completion`).
inline constexpr llvm::StringLiteral kBufferPendingRead =
    "velkir.buffer.pending_read";
/// Marks the MTE3 release that must wait for a pending readonly access.
inline constexpr llvm::StringLiteral kBufferPendingReadGuard =
    "velkir.buffer.pending_read_guard";
/// The prefix of every attribute of Buffer synchronization state (generated
/// operations, markers, reasons), which structural comparisons of lowered
/// kernels leave out.
inline constexpr llvm::StringLiteral kBufferPrefix = "velkir.buffer.";
/// Marks the event operations that complete a pending readonly access.
inline constexpr llvm::StringLiteral kBufferReadCompletion =
    "velkir.buffer.read_completion";
/// Ties a lowered access or synchronization operation to its copy in the
/// target synchronization snapshot.
inline constexpr llvm::StringLiteral kBufferTargetEvent =
    "velkir.buffer.target_event";
/// Ties a lowered operation with memory effects and results to its copy in
/// the target synchronization snapshot.
inline constexpr llvm::StringLiteral kBufferTargetObservation =
    "velkir.buffer.target_observation";
/// Ties a lowered storage allocation to its copy in the target
/// synchronization snapshot.
inline constexpr llvm::StringLiteral kBufferTargetStorage =
    "velkir.buffer.target_storage";
/// The byte offset of a lowered on-chip buffer in its memory.
inline constexpr llvm::StringLiteral kByteOffset = "velkir.byte_offset";
/// The prefix of the attributes of Channel state.
inline constexpr llvm::StringLiteral kChannelPrefix = "velkir.channel.";
/// Marks an operation that presents a Channel under a declared layout.
inline constexpr llvm::StringLiteral kChannelDeclaredLayout =
    "velkir.channel.declared_layout";
/// Marks a `velkir.mem_copy` whose partition plan is inferred from the shape
/// reaching its source.
inline constexpr llvm::StringLiteral kCopySplitInferActual =
    "velkir.copy_split_infer_actual";
/// The identifier of a debug counter allocation.
inline constexpr llvm::StringLiteral kDebugCounterId = "velkir.debug_counter_id";
/// The layout declared for a channel slot or a typed buffer's slot.
inline constexpr llvm::StringLiteral kDeclaredSlotLayout =
    "velkir.declared_slot_layout";
/// Marks an on-chip allocation whose physical layout is still to be inferred.
inline constexpr llvm::StringLiteral kInferPhysicalLayout =
    "velkir.infer_physical_layout";
/// The fixed byte address the front end gave an on-chip buffer.
inline constexpr llvm::StringLiteral kFixedAddr = "fixed_addr";
/// Marks an intra-block synchronization operation of a mixed kernel.
inline constexpr llvm::StringLiteral kIntraBlock = "velkir.intrablock";
/// Marks a buffer that must survive although it is only written.
inline constexpr llvm::StringLiteral kKeepWriterOnly =
    "velkir.keep_writer_only";
/// Marks an L1 to L0B copy written as the transposing repeat load.
inline constexpr llvm::StringLiteral kL1L0BTransposeRepeat =
    "velkir.l1_l0b_transpose_repeat";
/// The unroll factor of a loop.
inline constexpr llvm::StringLiteral kLoopUnroll = "velkir.loop_unroll";
/// Marks a loop to be unrolled fully.
inline constexpr llvm::StringLiteral kLoopUnrollFull = "velkir.loop_unroll_full";
/// The first byte after the explicit bindings under a manual space root.
inline constexpr llvm::StringLiteral kManualStorageEnd =
    "velkir.manual_storage_end";
/// Marks a `velkir.matmul` whose transpose and MX metadata were prepared.
inline constexpr llvm::StringLiteral kMxMetadataPrepared =
    "velkir.mx_metadata_prepared";
/// Marks a `velkir.dma_gm2l1` that brings in the MX scales of a transposed
/// right-hand matrix.
inline constexpr llvm::StringLiteral kMxTransposePair =
    "velkir.mx_transpose_pair";
/// Marks an on-chip allocation that is the manual root of its whole space.
inline constexpr llvm::StringLiteral kOnChipSpaceRoot =
    "velkir.onchip_space_root";
/// Marks a UB to GM copy that moves raw bytes, whatever its element type.
inline constexpr llvm::StringLiteral kRawByteCopy = "velkir.raw_byte_copy";
/// The resource group (a distinct attribute) shared by a Channel's slots.
inline constexpr llvm::StringLiteral kResourceGroup = "velkir.resource.group";
/// Marks a `velkir.local_slice` that stands for a window with neither
/// `preserve_layout` nor `user_stride`; a record of its origin, read by
/// nothing.
inline constexpr llvm::StringLiteral kReinterpretExplicitPacking =
    "velkir.reinterpret.explicit_packing";
/// Marks a `velkir.local_slice` that stands for a layout-preserving
/// reinterpretation: the slice keeps its source's physical layout.
inline constexpr llvm::StringLiteral kReinterpretPreserveLayout =
    "velkir.reinterpret.preserve_layout";
/// The slot number of a Buffer resource within its group.
inline constexpr llvm::StringLiteral kResourceSlot = "velkir.resource.slot";
/// Marks an `orvscalar.xcomm_init` of the other core in a split kernel half.
inline constexpr llvm::StringLiteral kSplitMixForeignXcommInit =
    "velkir.split_mix.foreign_xcomm_init";
/// The byte size of the storage of a lowered on-chip buffer: on every SSBUF
/// buffer, elsewhere where the storage is larger than the buffer's type.
inline constexpr llvm::StringLiteral kStorageSizeBytes =
    "velkir.storage_size_bytes";
/// The AIV mask (bit 0 sub-block 0, bit 1 sub-block 1) of the vector
/// sub-blocks a counter endpoint serves.
inline constexpr llvm::StringLiteral kSyncBanks = "velkir.sync.banks";
/// The AIV mask of the vector sub-blocks whose UB a `velkir.cube_store_ub`
/// without `dst_subblock` writes: those its cross-core version is handed
/// to (absent: sub-block 0).
inline constexpr llvm::StringLiteral kUbSubblocks = "velkir.sync.ub_subblocks";
/// Marks the second operation of a cube counter endpoint that serves both
/// vector sub-blocks (the one for sub-block 1).
inline constexpr llvm::StringLiteral kSyncMirror = "velkir.sync.mirror";
/// Marks a counter endpoint of a drain: a handoff that one core completes
/// without touching the Buffer (a wait, then the arrival that hands the
/// Buffer back), which keeps the endpoints of a counter alternating.
inline constexpr llvm::StringLiteral kSyncDrain = "velkir.sync.drain";
/// The role of a counter endpoint in the two-counter handoff protocol.
inline constexpr llvm::StringLiteral kSyncRole = "velkir.sync.role";
/// Marks a `velkir.alloc_array` used as a ring of slots advanced by a cursor
/// (a delay line of Buffers between the cores).
inline constexpr llvm::StringLiteral kRingCursor = "velkir.ring_cursor";
/// Marks a `velkir.vf` in neither SIMD nor SIMT mode (a user VF).
inline constexpr llvm::StringLiteral kUserVf = "velkir.user_vf";
/// The outputs of a user VF, copied from the tagged operations.
inline constexpr llvm::StringLiteral kUserVfOutputs = "velkir.user_vf_outputs";
/// The per-argument memory effects of a `velkir.vf`.
inline constexpr llvm::StringLiteral kVfArgEffects = "velkir.vf_arg_effects";
/// The VF group an operation is tagged with by the front end.
inline constexpr llvm::StringLiteral kVfGroup = "velkir.vf_group";
/// The outputs of a user VF as tagged by the front end.
inline constexpr llvm::StringLiteral kVfOutputs = "velkir.vf_outputs";
/// Marks a `velkir.vf` with storage effects not attributable to an operand.
inline constexpr llvm::StringLiteral kVfUnknownEffects =
    "velkir.vf_unknown_effects";
/// The unroll factor of the VF formed from a tagged run.
inline constexpr llvm::StringLiteral kVfUnroll = "velkir.vf_unroll";

//===----------------------------------------------------------------------===//
// Front-end contract of host functions (set by the front end, read by the
// host launch stubs)
//===----------------------------------------------------------------------===//

/// The 64 lower-case hexadecimal digits of the contract digest a caller's
/// call frame must carry.
inline constexpr llvm::StringLiteral kContractDigest =
    "tolverndsl.contract_digest";
/// How many leading slots of the call frame are public.
inline constexpr llvm::StringLiteral kPublicSlotCount =
    "tolverndsl.public_slot_count";
/// Per slot: the element bit width reported in the slot table.
inline constexpr llvm::StringLiteral kSlotDtypeBits =
    "tolverndsl.slot_dtype_bits";
/// Per slot: the element data-type code reported in the slot table.
inline constexpr llvm::StringLiteral kSlotDtypeCodes =
    "tolverndsl.slot_dtype_codes";
/// Per slot: the lanes per element reported in the slot table.
inline constexpr llvm::StringLiteral kSlotDtypeLanes =
    "tolverndsl.slot_dtype_lanes";
/// Per slot: 1 public, 2 non-public.
inline constexpr llvm::StringLiteral kSlotFlags = "tolverndsl.slot_flags";
/// Per slot: 1 buffer, 2 scalar, 3 structure by value.
inline constexpr llvm::StringLiteral kSlotKinds = "tolverndsl.slot_kinds";
/// Per slot: the 64 hexadecimal digits of the slot's type digest.
inline constexpr llvm::StringLiteral kSlotTypeDigests =
    "tolverndsl.slot_type_digests";

//===----------------------------------------------------------------------===//
// Front-end attributes of kernel launches
//===----------------------------------------------------------------------===//

/// The three block extents of a SIMT kernel launch.
inline constexpr llvm::StringLiteral kBlockShape = "block_shape";
/// The profiling description of a launch: name, op_type, indices, roles.
inline constexpr llvm::StringLiteral kProfile = "tolverndsl.profile";
/// The three thread extents of a SIMT kernel launch.
inline constexpr llvm::StringLiteral kThreadShape = "thread_shape";

} // namespace attr
} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_ATTRNAMES_H

//===- HighLevelCopyOps.td - tensor to tensor copies ---------------------===//
//
// The copies that move the data of one tensor into another: the general
// `velkir.mem_copy` (configured by an optional copy engine, a partition and
// padding operands), the four fixed-direction DMA copies, the broadcast and
// gather copies and the vector unit's copy inside the unified buffer. None
// has a result; each writes its destination and reads its source.
//
// Hand-written (ops/HighLevelCopyOps.cpp and CopySemantics.cpp): the
// conditional effects of `mem_copy` and `dma_ub2gm`, the computed pipe
// models of the two multi copies, the type list of `multi_dst_copy`, the
// resolved engine of `mem_copy` and every `verify`.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_HIGH_LEVEL_COPY_OPS_TD
#define VELKIR_HIGH_LEVEL_COPY_OPS_TD

include "dialect/velkir/VelkirOpBase.td"
include "dialect/velkir/VelkirEnums.td"

// Destination and source of a single-tensor copy.
defvar Velkir_CopyDstSrc =
    (ins Arg<Velkir_Tensor, "destination", [MemWrite]>:$dst,
         Arg<Velkir_Tensor, "source", [MemRead]>:$src);

// Keyword groups shared by several forms.
defvar Velkir_EngineGroup = [{ (`using` $engine^ `:` type($engine))? }];
defvar Velkir_PartitionGroup = [{
  (`partition` `(` $partition^ `:` type($partition)
    (`part_id` $part_id^)? `)`)?
}];
defvar Velkir_PaddingGroups = [{
  (`pad_value` `(` $pad_value^ `:` type($pad_value) `)`)?
  (`left_padding` `(` $left_padding^ `)`)?
  (`right_padding` `(` $right_padding^ `)`)?
}];
defvar Velkir_CopyTypes = [{ attr-dict `:` type($dst) `,` type($src) }];

def Velkir_MemCopyOp
    : Velkir_Op<"mem_copy",
                [AttrSizedOperandSegments,
                 DeclareOpInterfaceMethods<MemoryEffectsOpInterface>]> {
  let summary = "copy between any two memories the hardware connects";
  let description = [{
    Copies `src` into `dst`, between any two memories the hardware connects,
    converting the data's format on the way as the copy engine says. The
    format transform is the `engine`'s (`velkir.make_copy_engine`); without
    an engine, or with `auto`, it is nd2nz or dn2nz for an identity GM
    source into an nd2nz/dn2nz L1 tensor, identity otherwise. The pairs and
    the transforms each supports:

    - GM to UB: identity; GM to L1: identity, nd2nz, dn2nz and the MX scale
      transforms (not nz2nd, not transpose);
    - UB to GM and UB to UB: identity; UB to L1: identity or nd2nz;
    - L1 to L0A, L0B and L0B MX: identity or transpose; L1 to UB, L0A MX and
      BIAS: identity;
    - L0C to GM and UB: identity or nz2nd; L0C to L1: identity.

    Any other pair has no copy. Operands: `unit_flag` (0 to 3, nonzero only
    on L0C stores), `l2_cache_ctl` (a constant must be 0, 1, 2 or 4; nonzero
    only where the verifier allows it), `atomic_add` (default false) to
    accumulate into GM; further operands for MX scales, dequantization,
    partitions and padding. `decompose-mem-copy` turns it into the
    direction-specific operations: the `velkir.dma_*` copies, the cube loads
    and stores, `velkir.raw_l12ub` and `velkir.ub_copy`.

    ```mlir
    velkir.mem_copy %ub, %gm l2_cache_ctl %z unit_flag %u : !ub16, !gm16
    ```
  }];
  // The destination's effects depend on the atomic request, so the whole
  // list is written by hand.
  let arguments = (ins
    Velkir_Tensor:$dst,
    Velkir_Tensor:$src,
    I32:$unit_flag,
    I32:$l2_cache_ctl,
    Optional<Velkir_CopyEngine>:$engine,
    Optional<Velkir_Tensor>:$mx_scale,
    Optional<Velkir_F32OrTensor>:$deq_scale,
    Optional<Velkir_PartitionTiler>:$partition,
    Optional<I64>:$part_id,
    Optional<I1>:$atomic_add_value,
    Optional<I32>:$dst_subblock,
    Optional<Velkir_ScalarPadValue>:$pad_value,
    Variadic<I32>:$left_padding,
    Variadic<I32>:$right_padding,
    Tolvern_DefaultValuedAttr<BoolAttr, "false">:$atomic_add);
  let hasVerifier = 1;
  let assemblyFormat = !strconcat(
      "$dst `,` $src",
      Velkir_EngineGroup,
      [{
    (`mx_scale` `(` $mx_scale^ `:` type($mx_scale) `)`)?
    (`deq_scale` `(` $deq_scale^ `:` type($deq_scale) `)`)?
  }],
      Velkir_PartitionGroup,
      [{
    (`atomic_add` `(` $atomic_add_value^ `)`)?
    (`dst_subblock` $dst_subblock^)?
    `l2_cache_ctl` $l2_cache_ctl `unit_flag` $unit_flag
  }],
      Velkir_PaddingGroups,
      Velkir_CopyTypes);
  let extraClassDeclaration = [{
    /// The format transform the copy applies: the engine's own unless it
    /// says auto, else derived from the operand types. Never auto.
    ::mlir::velkir::CopyFormatTransform getResolvedFormat();
    /// The engine kind the copy runs on: nddma when the engine asks for it
    /// or a GM -> UB copy needs it (padding, strided innermost axis).
    ::mlir::velkir::CopyEngineKind getResolvedCopyEngineKind();
    /// The engine operand's descriptor (the default one without an engine)
    /// with the resolved format and kind.
    ::mlir::velkir::CopyEngineType getResolvedCopyEngine();
    /// The copy is atomic: the attribute or the run-time operand asks.
    bool isAtomic() { return getAtomicAdd() || getAtomicAddValue(); }
  }];
}

def Velkir_DmaGM2L1Op
    : Velkir_PipeOp<"dma_gm2l1", 1, 5,
                    [AttrSizedOperandSegments, FormattedGMDataConsumer]> {
  let summary = "GM to L1 copy";
  let description = [{
    Copies the GM tensor `src` into the L1 tensor `dst` on the cube core's
    MTE2 pipe. An `engine` that reformats the data on the way (nd2nz, dn2nz
    or an MX scale form) makes it one `orvcube.copy_gm2l1` (MX data followed
    by a zero fill of the K tail, read in groups of 64); without an engine,
    or with identity, nz2nd, transpose or auto, the data moves unchanged as
    `orvcube.copy_gm2l1_burst`. `pad_value` with the counts `left_padding`
    and `right_padding` pads the copied data; `l2_cache_ctl` is the L2 cache
    control word. A formatted GM source (FRACTAL_NZ storage, an entry-block
    argument of the kernel) is copied as raw fractals: only into a
    statically addressed, layout-declared L1 tensor that inherits the
    source's logical layout, has the canonical FRACTAL_NZ physical layout,
    fits the 512 KiB of L1, and with a dtype-matched identity engine; a
    block-scaled element also needs a K extent aligned to 64 elements.

    ```mlir
    velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1, !gm
    ```
  }];
  let arguments = !con(Velkir_CopyDstSrc, (ins
    I32:$l2_cache_ctl,
    Optional<Velkir_CopyEngine>:$engine,
    Optional<Velkir_ScalarPadValue>:$pad_value,
    Variadic<I32>:$left_padding,
    Variadic<I32>:$right_padding));
  let hasVerifier = 1;
  let assemblyFormat = !strconcat(
      "$dst `,` $src",
      Velkir_EngineGroup,
      "`l2_cache_ctl` $l2_cache_ctl",
      Velkir_PaddingGroups,
      Velkir_CopyTypes);
}

def Velkir_DmaGM2UBOp
    : Velkir_PipeOp<"dma_gm2ub", 0, 5, [AttrSizedOperandSegments]> {
  let summary = "GM to UB copy";
  let description = [{
    Copies the GM tensor `src` into the UB tensor `dst` unchanged (no format
    transform); `l2_cache_ctl` is the L2 cache control word. With
    `partition` it copies the part `part_id` of a partition tiler. It lowers
    to `orvvec.copy_gm2ub`.

    ```mlir
    velkir.dma_gm2ub %ub, %gm partition(%p : !part part_id %i) l2_cache_ctl %c : !ub16, !gm16
    ```
  }];
  let arguments = !con(Velkir_CopyDstSrc, (ins
    I32:$l2_cache_ctl,
    Optional<Velkir_CopyEngine>:$engine,
    Optional<Velkir_PartitionTiler>:$partition,
    Optional<I64>:$part_id,
    Optional<Velkir_ScalarPadValue>:$pad_value,
    Variadic<I32>:$left_padding,
    Variadic<I32>:$right_padding));
  let assemblyFormat = !strconcat(
      "$dst `,` $src",
      Velkir_EngineGroup,
      Velkir_PartitionGroup,
      "`l2_cache_ctl` $l2_cache_ctl",
      Velkir_PaddingGroups,
      Velkir_CopyTypes);
}

def Velkir_DmaUB2GMOp
    : Velkir_PipeOp<"dma_ub2gm", 0, 6,
                    [AttrSizedOperandSegments,
                     DeclareOpInterfaceMethods<MemoryEffectsOpInterface>]> {
  let summary = "UB to GM copy, optionally accumulating atomically";
  let description = [{
    Copies the UB tensor `src` into the GM tensor `dst`; with `atomic_add`
    (default false, or a run-time `i1` in `atomic_add(%f)`) the copy adds
    into GM atomically instead of overwriting; `partition` and `part_id`
    select a part of a partition tiler. It lowers to `orvvec.copy_ub2gm`.

    ```mlir
    velkir.dma_ub2gm %gm, %ub atomic_add(%f) l2_cache_ctl %c : !gm16, !ub16
    ```
  }];
  let arguments = (ins
    Velkir_Tensor:$dst,
    Velkir_Tensor:$src,
    I32:$l2_cache_ctl,
    Optional<Velkir_PartitionTiler>:$partition,
    Optional<I64>:$part_id,
    Optional<I1>:$atomic_add_value,
    Tolvern_DefaultValuedAttr<BoolAttr, "false">:$atomic_add);
  let assemblyFormat = !strconcat(
      "$dst `,` $src",
      Velkir_PartitionGroup,
      [{
    (`atomic_add` `(` $atomic_add_value^ `)`)?
    `l2_cache_ctl` $l2_cache_ctl
  }],
      Velkir_CopyTypes);
}

def Velkir_DmaUB2L1Op
    : Velkir_PipeOp<"dma_ub2l1", 0, 6, [AttrSizedOperandSegments]> {
  let summary = "UB to L1 copy";
  let description = [{
    Copies the UB tensor `src` into the L1 tensor `dst`, unchanged or (with
    `layout_transform` `nz_fold_n_to_m`; default `none`) rearranged, the
    whole tensor or, with `partition`, the part `part_id`. It lowers to
    `orvvec.copy_ub2l1` or `orvvec.copy_ub2l1_strided`.

    ```mlir
    velkir.dma_ub2l1 %l1, %ub : !l116, !ub16
    ```

    The verifier reports an NZ or ZN destination whose source is not in
    the same fractal format (the copy converts no ND layout).
  }];
  let hasVerifier = 1;
  let arguments = !con(Velkir_CopyDstSrc, (ins
    Tolvern_DefaultValuedAttr<Velkir_CopyLayoutTransform,
        "::mlir::velkir::CopyLayoutTransform::none">:$layout_transform,
    Optional<Velkir_PartitionTiler>:$partition,
    Optional<I64>:$part_id));
  let assemblyFormat = !strconcat(
      "$dst `,` $src",
      Velkir_PartitionGroup,
      Velkir_CopyTypes);
}

def Velkir_MultiDstCopyOp
    : Velkir_Op<"multi_dst_copy",
                [AttrSizedOperandSegments,
                 DeclareOpInterfaceMethods<VelkirOrvPipeOpInterface>]> {
  let summary = "broadcast of one GM tensor into several tensors";
  let description = [{
    Broadcast of one GM tensor into several tensors. The verifier reports:
    "requires at least one destination"; "requires an ND GM source";
    "requires UB or L1 Tensor destinations"; "requires source and
    destinations to have the same dtype"; "requires destinations with
    matching memory space, dtype, and layouts"; "broadcast copy requires a
    layout-matched default engine without addressing overrides"; "broadcast
    copy requires default padding and no epilogue". `convert-velkir-to-orv`
    lowers it to `orvcube.copy_gm2l1`, `orvcube.copy_gm2l1_burst_loop` or
    `orvvec.copy_gm2ub_loop`.

    From test/conversion/velkir_to_orv/convert-velkir-to-orv-multi-dst.mlir:

    ```mlir
    velkir.multi_dst_copy[%v0, %v1], %x l2_cache_ctl %c : !ubt, !ubt, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
    ```
  }];
  let arguments = (ins
    Arg<Variadic<Velkir_Tensor>, "destinations", [MemWrite]>:$dsts,
    Arg<Velkir_Tensor, "source", [MemRead]>:$src,
    I32:$l2_cache_ctl,
    Optional<Velkir_CopyEngine>:$engine);
  let hasVerifier = 1;
  // As many full types as destinations, then the stripped source type.
  let assemblyFormat = !strconcat(
      "`[` $dsts `]` `,` $src",
      Velkir_EngineGroup,
      [{
    `l2_cache_ctl` $l2_cache_ctl attr-dict `:`
    custom<MultiDstTypes>(ref($dsts), type($dsts), type($src))
  }]);
}

def Velkir_MultiSrcCopyOp
    : Velkir_Op<"multi_src_copy",
                [AttrSizedOperandSegments,
                 DeclareOpInterfaceMethods<VelkirOrvPipeOpInterface>]> {
  let summary = "gather of several tensors into one tensor";
  let description = [{
    Gather of several tensors into one tensor. The verifier reports:
    "requires a UB or L1 destination"; "requires at least one GM or UB
    source"; "requires GM or UB sources"; "UB sources require an ND L1
    destination (no format conversion)"; "UB-to-L1 multi-source copy
    requires l2_cache_ctl=0"; "multi-source copy requires a layout-matched
    default engine without addressing overrides"; "UB-to-L1 multi-source
    copy requires default tail alignment"; "multi-source copy requires
    default padding and no epilogue"; "requires all sources in the same
    memory space"; "requires same-dtype ND GM or UB sources".
    `convert-velkir-to-orv` lowers it to `orvcube.copy_gm2l1`,
    `orvcube.copy_gm2l1_burst`, `orvvec.copy_gm2ub` or
    `orvvec.copy_ub2l1_strided`.

    From test/dialect/velkir/ops/high-level-copy.mlir:

    ```mlir
    velkir.multi_src_copy %l1, [%gm, %gm] l2_cache_ctl %c : !l116, !gm16, !gm16
    ```
  }];
  let arguments = (ins
    Arg<Velkir_Tensor, "destination", [MemWrite]>:$dst,
    I32:$l2_cache_ctl,
    Arg<Variadic<Velkir_Tensor>, "sources", [MemRead]>:$srcs,
    Optional<Velkir_CopyEngine>:$engine);
  let hasVerifier = 1;
  let assemblyFormat = !strconcat(
      "$dst `,` `[` $srcs `]`",
      Velkir_EngineGroup,
      [{
    `l2_cache_ctl` $l2_cache_ctl attr-dict `:` type($dst) `,` type($srcs)
  }]);
}

def Velkir_UBCopyOp : Velkir_PipeOp<"ub_copy", 0, 2> {
  let summary = "vector-unit copy within the unified buffer";
  let description = [{
    A copy from one UB tensor to another by the vector unit: it stands alone
    in a `velkir.vf` without `velkir.vf_mode`, into which
    `velkir-form-vf-regions` wraps any `velkir.ub_copy` left outside a VF.
    `velkir-lower-ub-copy` turns such a VF into a SIMD one whose body is
    raw-register loops (a load, a masked store, and a "vst_vld" barrier at
    the end).

    ```mlir
    velkir.ub_copy %ub, %ub : !ub16, !ub16
    ```
  }];
  let arguments = Velkir_CopyDstSrc;
  let assemblyFormat = !strconcat(
      "$dst `,` $src",
      Velkir_CopyTypes);
}

#endif // VELKIR_HIGH_LEVEL_COPY_OPS_TD

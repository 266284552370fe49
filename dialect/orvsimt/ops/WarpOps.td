//===- WarpOps.td - thread geometry, lanes, warps and barriers ------------===//
//
// Thread geometry and lane-mask queries, votes, shuffles, warp reductions,
// the barrier, the fences and the empty operation. The queries and votes are
// pure; shuffles, reductions, barrier, fences and `nop` declare no memory
// effect interface, so they are never erased as dead code.
//
//===----------------------------------------------------------------------===//

#ifndef ORVSIMT_WARP_OPS_TD
#define ORVSIMT_WARP_OPS_TD

include "dialect/orvsimt/OrvSimtOpBase.td"

// A query of the thread geometry or of a lane mask, written
// `%r = orvsimt.<name> : i32` (any integer type parses; i32 verifies).
class OrvSimt_QueryOp<string mnemonic, string what>
    : OrvSimt_Op<mnemonic, [Pure]> {
  let summary = what;
  let results = (outs I32:$result);
  let assemblyFormat = "attr-dict `:` type($result)";
}

def OrvSimt_ActivemaskOp : OrvSimt_QueryOp<"activemask",
    "mask of the active lanes of the warp"> {
  let description = [{
    `orvsimt.activemask`: mask of the active lanes of the warp. Results:
    `result` (32-bit signless integer). It has no memory effect. Written in
    a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_BlockDimOp : OrvSimt_QueryOp<"block_dim", "number of blocks"> {
  let description = [{
    `orvsimt.block_dim`: number of blocks. Results: `result` (32-bit
    signless integer). It has no memory effect. Written in a SIMT
    `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_BlockIdxOp : OrvSimt_QueryOp<"block_idx",
    "index of the current block"> {
  let description = [{
    `orvsimt.block_idx`: index of the current block. Results: `result`
    (32-bit signless integer). It has no memory effect. Written in a SIMT
    `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_LaneIdOp : OrvSimt_QueryOp<"lane_id",
    "lane of the current thread in its warp"> {
  let description = [{
    `orvsimt.lane_id`: lane of the current thread in its warp. Results:
    `result` (32-bit signless integer). It has no memory effect. Written in
    a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_LanemaskEqOp : OrvSimt_QueryOp<"lanemask_eq",
    "mask of the current lane"> {
  let description = [{
    `orvsimt.lanemask_eq`: mask of the current lane. Results: `result`
    (32-bit signless integer). It has no memory effect. Written in a SIMT
    `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_LanemaskGeOp : OrvSimt_QueryOp<"lanemask_ge",
    "mask of the lanes at or above the current one"> {
  let description = [{
    `orvsimt.lanemask_ge`: mask of the lanes at or above the current one.
    Results: `result` (32-bit signless integer). It has no memory effect.
    Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried
    into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_LanemaskGtOp : OrvSimt_QueryOp<"lanemask_gt",
    "mask of the lanes above the current one"> {
  let description = [{
    `orvsimt.lanemask_gt`: mask of the lanes above the current one. Results:
    `result` (32-bit signless integer). It has no memory effect. Written in
    a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_LanemaskLeOp : OrvSimt_QueryOp<"lanemask_le",
    "mask of the lanes at or below the current one"> {
  let description = [{
    `orvsimt.lanemask_le`: mask of the lanes at or below the current one.
    Results: `result` (32-bit signless integer). It has no memory effect.
    Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried
    into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_LanemaskLtOp : OrvSimt_QueryOp<"lanemask_lt",
    "mask of the lanes below the current one"> {
  let description = [{
    `orvsimt.lanemask_lt`: mask of the lanes below the current one. Results:
    `result` (32-bit signless integer). It has no memory effect. Written in
    a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_ThreadDimOp : OrvSimt_QueryOp<"thread_dim",
    "number of threads of a block"> {
  let description = [{
    `orvsimt.thread_dim`: number of threads of a block. Results: `result`
    (32-bit signless integer). It has no memory effect. Written in a SIMT
    `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_ThreadIdxOp : OrvSimt_QueryOp<"thread_idx",
    "index of the current thread in its block"> {
  let description = [{
    `orvsimt.thread_idx`: index of the current thread in its block. Results:
    `result` (32-bit signless integer). It has no memory effect. Written in
    a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}

// Written only in the generic form.
def OrvSimt_WarpSizeOp : OrvSimt_Op<"warp_size", [Pure]> {
  let summary = "number of lanes of a warp";
  let description = [{
    `orvsimt.warp_size`: number of lanes of a warp. Results: `result`
    (32-bit signless integer). It has no memory effect. Written in a SIMT
    `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
  let results = (outs I32:$result);
}

// A warp vote over a predicate, written `%r = orvsimt.<name> %p : i32`; the
// i32 result is not written.
class OrvSimt_VoteOp<string mnemonic, string what>
    : OrvSimt_Op<mnemonic, [Pure]> {
  let summary = what;
  let arguments = (ins I32:$predicate);
  let results = (outs I32:$result);
  let assemblyFormat = "$predicate attr-dict `:` type($predicate)";
}

def OrvSimt_AllOp : OrvSimt_VoteOp<"all", "non-zero when every lane votes"> {
  let description = [{
    `orvsimt.all`: non-zero when every lane votes. Operands and attributes:
    `predicate` (32-bit signless integer). Results: `result` (32-bit
    signless integer). It has no memory effect. Written in a SIMT
    `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_AnyOp : OrvSimt_VoteOp<"any", "non-zero when some lane votes"> {
  let description = [{
    `orvsimt.any`: non-zero when some lane votes. Operands and attributes:
    `predicate` (32-bit signless integer). Results: `result` (32-bit
    signless integer). It has no memory effect. Written in a SIMT
    `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_BallotOp : OrvSimt_VoteOp<"ballot", "mask of the voting lanes"> {
  let description = [{
    `orvsimt.ballot`: mask of the voting lanes. Operands and attributes:
    `predicate` (32-bit signless integer). Results: `result` (32-bit
    signless integer). It has no memory effect. Written in a SIMT
    `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}

// A shuffle of `value` between the lanes of a warp, selected by `lane` (a
// source lane, a lane delta or a lane mask) within groups of `width` lanes:
// `%r = orvsimt.<name> %v, %lane, %width : f32`.
class OrvSimt_ShuffleOp<string mnemonic, string what>
    : OrvSimt_Op<mnemonic, [AllTypesMatch<["value", "result"]>]> {
  let summary = what;
  let arguments = (ins AnyType:$value, I32:$lane, I32:$width);
  let results = (outs AnyType:$result);
  let assemblyFormat =
      "$value `,` $lane `,` $width attr-dict `:` type($value)";
}

def OrvSimt_ShflDownOp : OrvSimt_ShuffleOp<"shfl_down",
    "reads the value of a lane above"> {
  let description = [{
    `orvsimt.shfl_down`: reads the value of a lane above. Operands and
    attributes: `value` (any type), `lane` (32-bit signless integer),
    `width` (32-bit signless integer). Results: `result` (any type). Written
    in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into
    the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_ShflOp : OrvSimt_ShuffleOp<"shfl", "reads the value of a lane"> {
  let description = [{
    `orvsimt.shfl`: reads the value of a lane. Operands and attributes:
    `value` (any type), `lane` (32-bit signless integer), `width` (32-bit
    signless integer). Results: `result` (any type). Written in a SIMT
    `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_ShflUpOp : OrvSimt_ShuffleOp<"shfl_up",
    "reads the value of a lane below"> {
  let description = [{
    `orvsimt.shfl_up`: reads the value of a lane below. Operands and
    attributes: `value` (any type), `lane` (32-bit signless integer),
    `width` (32-bit signless integer). Results: `result` (any type). Written
    in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into
    the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_ShflXorOp : OrvSimt_ShuffleOp<"shfl_xor",
    "reads the value of the lane at a lane mask"> {
  let description = [{
    `orvsimt.shfl_xor`: reads the value of the lane at a lane mask. Operands
    and attributes: `value` (any type), `lane` (32-bit signless integer),
    `width` (32-bit signless integer). Results: `result` (any type). Written
    in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into
    the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}

// A reduction over the lanes of a warp: `%r = orvsimt.<name> %x : f16`.
class OrvSimt_ReduceOp<string mnemonic, string what>
    : OrvSimt_Op<mnemonic, [AllTypesMatch<["input", "result"]>]> {
  let summary = what;
  let arguments = (ins OrvSimt_ReduceType:$input);
  let results = (outs OrvSimt_ReduceType:$result);
  let assemblyFormat = "$input attr-dict `:` type($input)";
}

def OrvSimt_ReduceAddOp : OrvSimt_ReduceOp<"reduce_add", "warp sum"> {
  let description = [{
    `orvsimt.reduce_add`: warp sum. Operands and attributes: `input` (32-bit
    signless integer or 16-bit float or 32-bit float). Results: `result`
    (32-bit signless integer or 16-bit float or 32-bit float). Written in a
    SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_ReduceMaxOp : OrvSimt_ReduceOp<"reduce_max", "warp maximum"> {
  let description = [{
    `orvsimt.reduce_max`: warp maximum. Operands and attributes: `input`
    (32-bit signless integer or 16-bit float or 32-bit float). Results:
    `result` (32-bit signless integer or 16-bit float or 32-bit float).
    Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried
    into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_ReduceMinOp : OrvSimt_ReduceOp<"reduce_min", "warp minimum"> {
  let description = [{
    `orvsimt.reduce_min`: warp minimum. Operands and attributes: `input`
    (32-bit signless integer or 16-bit float or 32-bit float). Results:
    `result` (32-bit signless integer or 16-bit float or 32-bit float).
    Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried
    into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}

// Barrier, fences and the empty operation, written only in the generic form.
def OrvSimt_NopOp : OrvSimt_Op<"nop"> {
  let summary = "does nothing";
  let description = [{
    `orvsimt.nop`: does nothing. Written in a SIMT `velkir.vf`
    (`velkir.vf_mode = "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_SyncthreadsOp : OrvSimt_Op<"syncthreads"> {
  let summary = "barrier of the threads of a block";
  let description = [{
    `orvsimt.syncthreads`: barrier of the threads of a block. Written in a
    SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_ThreadfenceBlockOp : OrvSimt_Op<"threadfence_block"> {
  let summary = "memory fence within the block";
  let description = [{
    `orvsimt.threadfence_block`: memory fence within the block. Written in a
    SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_ThreadfenceOp : OrvSimt_Op<"threadfence"> {
  let summary = "memory fence across the device";
  let description = [{
    `orvsimt.threadfence`: memory fence across the device. Written in a SIMT
    `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}

#endif // ORVSIMT_WARP_OPS_TD

// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv -verify-diagnostics

// Operands the loads cannot describe in fractals: a rank-1 operand, two
// element types, an element without a width or wider than a fractal row,
// plain (identity) storage. Each load reports one plain error.

!nz = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!a32 = !velkir.tensor<<l0a, f32>, <<(32, 32)>, <(32, 1)>>, <<(4, 2, 16, 8)>, <(256, 128, 8, 1)>>, nd2nz>
!r1 = !velkir.tensor<<l1, f16>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
!ix = !velkir.tensor<<l1, index>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!ixa = !velkir.tensor<<l0a, index>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!w = !velkir.tensor<<l1, i512>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!wa = !velkir.tensor<<l0a, i512>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!id = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @operands(%a: !a, %nz: !nz, %a32: !a32, %r1: !r1, %ix: !ix, %ixa: !ixa, %w: !w, %wa: !wa, %id: !id) attributes {velkir.device} {
  // expected-error-re @+1 {{{{^}}automatic L1->L0 lowering requires logical rank-2 operands}}
  velkir.cube_load_a %a, %r1 : !a, !r1
  // expected-error @+1 {{L1->L0 source/destination dtype mismatch}}
  velkir.cube_load_a %a32, %nz : !a32, !nz
  // expected-error @+1 {{L1->L0 requires a sized element type}}
  velkir.cube_load_a %ixa, %ix : !ixa, !ix
  // expected-error @+1 {{L1->L0 requires an element type of at most 256 bits}}
  velkir.cube_load_a %wa, %w : !wa, !w
  // expected-error @+1 {{automatic L1->L0 lowering requires typed NZ/ZN storage}}
  velkir.cube_load_a %a, %id : !a, !id
  return
}

// -----

// A root of rank 4 is refused.

!r4 = !velkir.tensor<<l1, f16>, <<(1, 1, 32, 32)>, <(1024, 1024, 32, 1)>>, <<(1, 1, 32, 32)>, <(1024, 1024, 32, 1)>>, identity>
!v = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!a = !velkir.tensor<<l0a, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

func.func @rank4(%a: !a, %r: !r4) attributes {velkir.device} {
  %v = velkir.reshape_view %r new_shape = [32, 32] : !r4
  // expected-error @+1 {{automatic L1->L0 lowering supports only rank-2 roots or one batch-selected rank-3 root}}
  velkir.cube_load_a %a, %v : !a, !v
  return
}

// -----

// Fractal layouts whose leading stride is no whole number of fractals. An
// unbounded source must also have a static one; a source allocated with a
// storage size need not.

!bad = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(520, 256, 16, 1)>>, nd2nz>
!nz = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!dyn = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(-1, 256, 16, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!abad = !velkir.tensor<<l0a, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(520, 256, 16, 1)>>, nd2nz>

func.func @layouts(%a: !a, %abad: !abad, %bad: !bad, %nz: !nz, %dyn: !dyn) attributes {velkir.device} {
  // expected-error @+1 {{automatic L1->L0 lowering requires canonical source physical layout with a static fractal leading stride}}
  velkir.cube_load_a %a, %bad : !a, !bad
  // expected-error @+1 {{automatic L1->L0 lowering requires canonical source physical layout with a static fractal leading stride}}
  velkir.cube_load_a %a, %dyn : !a, !dyn
  // expected-error @+1 {{automatic L1->L0 lowering requires canonical destination physical layout}}
  velkir.cube_load_a %abad, %nz : !abad, !nz
  %s = velkir.make_shape() : <(32, 32)>
  %st = velkir.make_stride() : <(32, 1)>
  %l = velkir.make_layout %s, %st : <(32, 32)>, <(32, 1)> -> <<(32, 32)>, <(32, 1)>>
  %k = arith.constant 0 : i64
  %p = velkir.make_pointer %k : <l1, f16>
  %sized = velkir.make_memref %p, %l {storage_size_bytes = 4096} : <l1, f16>, <<(32, 32)>, <(32, 1)>> -> !bad
  // expected-error-re @+1 {{{{^}}automatic L1->L0 lowering requires canonical source physical layout{{$}}}}
  velkir.cube_load_a %a, %sized : !a, !bad
  return
}

// -----

// Windows off the fractal grid. 8-bit sources step columns by 64, so a
// column origin of 32 or 96 crosses. Two failing loads of one kernel
// report one message each.

!s = !velkir.tensor<<l1, i8>, <<(64, 128)>, <(128, 1)>>, <<(4, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!sw = !velkir.tensor<<l1, i8>, <<(16, 32)>, <(128, 1)>>, <<(1, 1, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, i8>, <<(16, 32)>, <(32, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>

func.func @origins(%s: !s, %a: !a) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 32)>
  %k = velkir.make_coord() : <(0, 1)>
  %v = velkir.tile_slice %s, %t, %k : !s, <(16, 32)>, <(0, 1)>
  // expected-error-re @+1 {{{{^}}L1->L0 source origin crosses a hardware fractal boundary}}
  velkir.cube_load_a %a, %v : !a, !sw
  %k2 = velkir.make_coord() : <(0, 3)>
  %w = velkir.tile_slice %s, %t, %k2 : !s, <(16, 32)>, <(0, 3)>
  // expected-error @+1 {{L1->L0 source origin crosses a hardware fractal boundary}}
  velkir.cube_load_a %a, %w : !a, !sw
  return
}

// -----

// A transposing 8-bit load of 48 x 64 moves four row fractals: the slot
// must hold 64 rows, and so must the L1 stripe it reads.

!s64 = !velkir.tensor<<l1, i8>, <<(64, 64)>, <(64, 1)>>, <<(2, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!s48 = !velkir.tensor<<l1, i8>, <<(48, 64)>, <(64, 1)>>, <<(2, 3, 16, 32)>, <(1536, 512, 32, 1)>>, nd2nz>
!s48v = !velkir.tensor<<l1, i8>, <<(48, 64)>, <(64, 1)>>, <<(2, 3, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!d48 = !velkir.tensor<<l0b, i8>, <<(48, 64)>, <(64, 1)>>, <<(2, 3, 16, 32)>, <(1536, 512, 32, 1)>>, nd2nz>
!d64 = !velkir.tensor<<l0b, i8>, <<(64, 64)>, <(64, 1)>>, <<(2, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!d48v = !velkir.tensor<<l0b, i8>, <<(48, 64)>, <(64, 1)>>, <<(2, 3, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>

func.func @coverage(%s64: !s64, %s48: !s48, %d48: !d48, %d64: !d64) attributes {velkir.device} {
  %t = velkir.make_tile() : <(48, 64)>
  %k = velkir.make_coord() : <(0, 0)>
  %sv = velkir.tile_slice %s64, %t, %k : !s64, <(48, 64)>, <(0, 0)>
  // expected-error @+1 {{the granularity-aligned L1->L0 coverage (64 elements on the stepped axis) exceeds the destination slot's declared outer extent of 48; declare the L0 slot at a granularity-aligned window}}
  velkir.cube_load_b %d48, %sv {transpose = true} : !d48, !s48v
  %dv = velkir.tile_slice %d64, %t, %k : !d64, <(48, 64)>, <(0, 0)>
  // expected-error @+1 {{the granularity-aligned L1->L0 coverage (64 elements on the stepped axis) reads past the L1 source stripe, whose outer extent is only 48 elements (padded to 48); widen the L1 stripe to a granularity-aligned window}}
  velkir.cube_load_b %dv, %s48 {transpose = true} : !d48v, !s48
  return
}

// -----

// A non-transposing 8-bit load moves its columns as pairs of 32-column
// fractals: a 16 x 96 window moves 128 columns, which the slot must hold,
// and so must the L1 tile it reads.

!s128 = !velkir.tensor<<l1, i8>, <<(16, 128)>, <(128, 1)>>, <<(4, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!s96 = !velkir.tensor<<l1, i8>, <<(16, 96)>, <(96, 1)>>, <<(3, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!s96v = !velkir.tensor<<l1, i8>, <<(16, 96)>, <(128, 1)>>, <<(3, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!d128 = !velkir.tensor<<l0a, i8>, <<(16, 128)>, <(128, 1)>>, <<(4, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!d96 = !velkir.tensor<<l0a, i8>, <<(16, 96)>, <(96, 1)>>, <<(3, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!d96v = !velkir.tensor<<l0a, i8>, <<(16, 96)>, <(128, 1)>>, <<(3, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>

func.func @paired_columns(%s128: !s128, %s96: !s96, %d128: !d128, %d96: !d96) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 96)>
  %k = velkir.make_coord() : <(0, 0)>
  %sv = velkir.tile_slice %s128, %t, %k : !s128, <(16, 96)>, <(0, 0)>
  // expected-error @+1 {{the paired-fractal 8-bit L1->L0 coverage (128 elements on the column axis, from element 0) exceeds the destination slot, whose column extent is only 96 elements (padded to 96); declare the L0 slot at a 64-column window}}
  velkir.cube_load_a %d96, %sv : !d96, !s96v
  %dv = velkir.tile_slice %d128, %t, %k : !d128, <(16, 96)>, <(0, 0)>
  // expected-error @+1 {{the paired-fractal 8-bit L1->L0 coverage (128 elements on the column axis, from element 0) reads past the L1 source, whose column extent is only 96 elements (padded to 96); widen the L1 tile to a 64-column window}}
  velkir.cube_load_a %dv, %s96 : !d96v, !s96
  return
}

// -----

// Block mapping positions must be whole 256-element steps (offset 300 is
// not; a transposing L0B load also cannot step back from position 0), and
// the mapping must have its seven entries. The refusal leaves the failure
// flag clear: the load survives and is reported again.

!t = !velkir.tensor<<l1, f16>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!b = !velkir.tensor<<l0b, f16>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!e300 = !velkir.copy_engine<nd2nz, block_mapping = [1, 1, 1, 2, 28, 0, 0]>
!e0 = !velkir.copy_engine<nd2nz, block_mapping = [1, 1, 1, 0, 16, 0, 0]>
!short = !velkir.copy_engine<nd2nz, block_mapping = [1, 1, 1]>

func.func @block_mapping(%b: !b, %s: !t, %e300: !e300, %e0: !e0, %short: !short) attributes {velkir.device} {
  // expected-error @+2 {{'velkir.cube_load_b' op block_mapping requires integral hardware fractal steps}}
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv}}
  velkir.cube_load_b %b, %s using %e300 : !e300 : !b, !t
  // expected-error @+2 {{'velkir.cube_load_b' op block_mapping requires integral hardware fractal steps}}
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv}}
  velkir.cube_load_b %b, %s using %e0 : !e0 {transpose = true} : !b, !t
  // expected-error @+2 {{'velkir.cube_load_b' op block_mapping requires seven entries}}
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv}}
  velkir.cube_load_b %b, %s using %short : !short : !b, !t
  return
}

// -----

// MX scale shapes against the data: 2 * ceil(K / 64) scales along K, one
// per row on the other axis; for B the scale is (K, outer).

!d = !velkir.tensor<<l1, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, <<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, <<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!b = !velkir.tensor<<l0b, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, <<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!q3 = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(32, 3)>, <(3, 1)>>, <<(2, 2, 16, 2)>, <(64, 32, 2, 1)>>, dn2nz>
!q16 = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 4)>, <(4, 1)>>, <<(1, 2, 16, 2)>, <(64, 32, 2, 1)>>, dn2nz>
!qb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(4, 16)>, <(16, 1)>>, <<(1, 2, 16, 2)>, <(64, 32, 2, 1)>>, nd2nz>
!q1 = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @mx_shapes(%a: !a, %b: !b, %s: !d, %q3: !q3, %q16: !q16, %qb: !qb, %q1: !q1) attributes {velkir.device} {
  // expected-error-re @+1 {{{{^}}ScaleA actual K extent 3 does not match data actual K extent 128; expected 2 * ceil(K / 64) = 4 (data shape=[32, 128], scale shape=[32, 3])}}
  velkir.cube_load_a %a, %s mx_scale(%q3 : !q3) : !a, !d
  // expected-error @+1 {{ScaleA actual outer extent 16 does not match data actual outer extent 32 (data shape=[32, 128], scale shape=[16, 4])}}
  velkir.cube_load_a %a, %s mx_scale(%q16 : !q16) : !a, !d
  // expected-error @+1 {{ScaleB actual outer extent 16 does not match data actual outer extent 32 (data shape=[32, 128], scale shape=[4, 16])}}
  velkir.cube_load_b %b, %s mx_scale(%qb : !qb) : !b, !d
  // expected-error @+1 {{MX data/scale actual-shape validation requires logical rank-2 operands}}
  velkir.cube_load_a %a, %s mx_scale(%q1 : !q1) : !a, !d
  return
}

// -----

// A transposing MX load without a paired GM->L1 producer must move whole
// scale groups of rows by itself: 96 rows are refused.

!d = !velkir.tensor<<l1, f8E4M3FN>, <<(96, 64)>, <(64, 1)>>, <<(2, 6, 16, 32)>, <(3072, 512, 32, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f8E4M3FN>, <<(96, 64)>, <(64, 1)>>, <<(2, 6, 16, 32)>, <(3072, 512, 32, 1)>>, nd2nz>
!q = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(64, 4)>, <(4, 1)>>, <<(4, 2, 16, 2)>, <(64, 32, 2, 1)>>, dn2nz>

func.func @mx_unpaired(%a: !a, %s: !d, %q: !q) attributes {velkir.device} {
  // expected-error @+1 {{transposed MX L1->L0 load cannot resolve the MX contraction axis of its L1 source: no GM->L1 producer sharing a traceable allocation root was paired with this load -- not in its block, and not as a dominating DMA ahead of its enclosing region in an ancestor block (producer in a non-dominating block, untraceable view chain, or disagreeing mx_scale consumers) -- the padded K range is not guaranteed to be initialized}}
  velkir.cube_load_a %a, %s mx_scale(%q : !q) {transpose = true} : !a, !d
  return
}

// -----

// The scale tensor itself: fp8_e8m0 in C0=2 fractals with a leading stride
// of whole 32-byte fractals.

!d = !velkir.tensor<<l1, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, <<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, <<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!qi8 = !velkir.tensor<<l1, i8>, <<(32, 4)>, <(4, 1)>>, <<(32, 4)>, <(4, 1)>>, identity>
!qid = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(32, 4)>, <(4, 1)>>, <<(32, 4)>, <(4, 1)>>, identity>
!q48 = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(32, 4)>, <(4, 1)>>, <<(2, 2, 16, 2)>, <(48, 32, 2, 1)>>, dn2nz>

func.func @mx_scale_source(%a: !a, %s: !d, %qi8: !qi8, %qid: !qid, %q48: !q48) attributes {velkir.device} {
  // expected-error-re @+1 {{{{^}}MX scale L1->L0 lowering requires an fp8_e8m0 source}}
  velkir.cube_load_a %a, %s mx_scale(%qi8 : !qi8) : !a, !d
  // expected-error @+1 {{MX scale L1->L0 lowering requires typed formatted storage}}
  velkir.cube_load_a %a, %s mx_scale(%qid : !qid) : !a, !d
  // expected-error @+1 {{MX scale L1->L0 lowering requires canonical C0=2 physical storage with a static leading stride}}
  velkir.cube_load_a %a, %s mx_scale(%q48 : !q48) : !a, !d
  return
}

// -----

// The scales go to the data slot's companion, which needs the slot's
// concrete byte offset: a slot passed in as an argument has none.

!d = !velkir.tensor<<l1, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, <<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, <<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!b = !velkir.tensor<<l0b, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, <<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!q = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(32, 4)>, <(4, 1)>>, <<(2, 2, 16, 2)>, <(64, 32, 2, 1)>>, dn2nz>
!qb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(4, 32)>, <(32, 1)>>, <<(2, 2, 16, 2)>, <(64, 32, 2, 1)>>, nd2nz>

func.func @mx_handle(%a: !a, %b: !b, %s: !d, %q: !q, %qb: !qb) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.cube_load_a' op cannot derive L0A_MX handle from L0A data buffer; the data slot must have a concrete byte offset}}
  velkir.cube_load_a %a, %s mx_scale(%q : !q) : !a, !d
  // expected-error @+1 {{'velkir.cube_load_b' op cannot derive L0B_MX handle from L0B data buffer; the data slot must have a concrete byte offset}}
  velkir.cube_load_b %b, %s mx_scale(%qb : !qb) : !b, !d
  return
}

// Windows of one UB tile of 128 f32 at a byte offset: `offset_bytes`
// written in the operation, or a run-time `offset(%o)` operand; both count
// bytes. The kernel copies x into the second half of the tile (bytes 256
// on) through a static window and copies it out through a run-time one at
// element %k (64 for that half; the host passes it), whose byte offset
// %k * 4 the lowering turns back into the element offset %k * 4 / 4. A
// run-time byte offset must be shown to be a whole number of elements
// this way: one that is not is refused.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
!win = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @ub_windows(%x: !gm, %y: !gm, %k: i64) attributes {velkir.device} {
  %s = velkir.make_shape() : <(128)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(128)>, <(1)> -> <<(128)>, <(1)>>
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(128)>, <(1)>>) -> !ub
  %z = arith.constant 0 : i32
  %t = velkir.make_tile() : <(64)>
  %hi = velkir.local_slice %u, %t {offset_bytes = 256} : !ub, <(64)>
  velkir.dma_gm2ub %hi, %x l2_cache_ctl %z : !win, !gm
  %c4 = arith.constant 4 : i64
  %bytes = arith.muli %k, %c4 : i64
  %o = velkir.assume_positive %bytes : i64
  %at = velkir.local_slice %u, %t offset(%o) : !ub, <(64)>
  velkir.dma_ub2gm %y, %at l2_cache_ctl %z : !gm, !win
  return
}

func.func @ub_windows_host(%x: !gm, %y: !gm, %k: i64) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @ub_windows(%blocks) [%x, %y, %k] : !gm, !gm, i64
  return
}

// y[r, :] = x[r, :] - max(x[r, :]) for 8 rows of 32 f32, and the row
// maxima m[r], in a SIMT VF of 256 threads (`velkir.vf_threads`): thread t
// handles row t / 32 at column t mod 32, one warp a row. The warp takes the
// maximum (`orvsimt.reduce_max`), lane 0's value goes to every lane
// (`orvsimt.shfl` from lane 0, a broadcast), and lane 0 alone stores it to
// m (a lane out, under `scf.if`; the other lanes do nothing there).

!gm = !velkir.tensor<<gm, f32>, <<(8, 32)>, <(32, 1)>>, <<(8, 32)>, <(32, 1)>>, identity>
!gmm = !velkir.tensor<<gm, f32>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(8, 32)>, <(32, 1)>>, <<(8, 32)>, <(32, 1)>>, identity>
!ubm = !velkir.tensor<<ub, f32>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>

func.func @simt_row_max(%x: !gm, %y: !gm, %m: !gmm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(8, 32)>
  %st = velkir.make_stride() : <(32, 1)>
  %l = velkir.make_layout %s, %st : <(8, 32)>, <(32, 1)> -> <<(8, 32)>, <(32, 1)>>
  %sm = velkir.make_shape() : <(8)>
  %stm = velkir.make_stride() : <(1)>
  %lm = velkir.make_layout %sm, %stm : <(8)>, <(1)> -> <<(8)>, <(1)>>
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(8, 32)>, <(32, 1)>>) -> !ub
  %um = "velkir.onchip_alloc"(%lm) : (!velkir.layout<<(8)>, <(1)>>) -> !ubm
  %c0 = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c0 : !ub, !gm
  velkir.vf(%u, %um : !ub, !ubm) {
  ^bb0(%v: !ub, %vm: !ubm):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    %lane = orvsimt.lane_id : i32
    %w = arith.constant 32 : i32
    %zero = arith.constant 0 : i32
    %r = arith.divui %t, %w : i32
    %col = arith.remui %t, %w : i32
    %r64 = arith.extui %r : i32 to i64
    %col64 = arith.extui %col : i32 to i64
    %at = velkir.make_coord(%r64, %col64) : <(-1, -1)>
    %e = velkir.memref_load %v, %at : !ub, !velkir.coord<(-1, -1)>
    %wmax = orvsimt.reduce_max %e : f32
    %max = orvsimt.shfl %wmax, %zero, %w : f32
    %d = arith.subf %e, %max : f32
    velkir.memref_store %d, %v, %at : f32, !ub, <(-1, -1)>
    %lead = arith.cmpi eq, %lane, %zero : i32
    scf.if %lead {
      %mat = velkir.make_coord(%r64) : <(-1)>
      velkir.memref_store %max, %vm, %mat : f32, !ubm, <(-1)>
    }
    velkir.vf_yield
  } {velkir.vf_mode = "simt", velkir.vf_threads = 256 : i64}
  velkir.dma_ub2gm %y, %u l2_cache_ctl %c0 : !gm, !ub
  velkir.dma_ub2gm %m, %um l2_cache_ctl %c0 : !gmm, !ubm
  return
}

func.func @simt_row_max_host(%x: !gm, %y: !gm, %m: !gmm) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @simt_row_max(%blocks) [%x, %y, %m] : !gm, !gm, !gmm
  return
}

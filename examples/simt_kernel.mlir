// The road's SIMT kernel: y = max(x, 0) over a GM vector x of 1024 f32. The
// vector is copied into UB, a SIMT vector function of 256 threads takes the
// maximum element by element in place (thread t handles the elements t,
// t + 256, t + 512 and t + 768), and the result is copied back to GM. The
// UB buffer is an on-chip allocation that the pipeline's memory planning
// places. A host function launches the kernel on one block.

!gm = !velkir.tensor<<gm, f32>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>

func.func @relu(%x: !gm, %y: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(1024)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(1024)>, <(1)> -> <<(1024)>, <(1)>>
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(1024)>, <(1)>>) -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  velkir.vf(%u : !ub) {
  ^bb0(%v: !ub):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    %n = orvsimt.thread_dim {axis = "x"} : i32
    %end = arith.constant 1024 : i32
    %zero = arith.constant 0.0 : f32
    scf.for %i = %t to %end step %n : i32 {
      %i64 = arith.extui %i : i32 to i64
      %at = velkir.make_coord(%i64) : <(-1)>
      %e = velkir.memref_load %v, %at : !ub, !velkir.coord<(-1)>
      %r = arith.maxnumf %e, %zero : f32
      velkir.memref_store %r, %v, %at : f32, !ub, <(-1)>
    }
    velkir.vf_yield
  } {velkir.vf_mode = "simt", velkir.vf_threads = 256 : i64}
  velkir.dma_ub2gm %y, %u l2_cache_ctl %c : !gm, !ub
  return
}

func.func @relu_host(%x: !gm, %y: !gm) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @relu(%blocks) [%x, %y] : !gm, !gm
  return
}

// The road's SIMT kernel: y = max(x, 0) over a GM vector of 1024 f32, one
// element per thread. The kernel is one SIMT vector function over the two
// GM tensors; thread t of block b reads x[256 b + t] and writes y[256 b + t].
// A host function launches it on 4 blocks of 256 threads.

!gm = !velkir.tensor<<gm, f32>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>

func.func @relu(%x: !gm, %y: !gm) attributes {velkir.device, velkir.pure_simt} {
  velkir.vf(%x, %y : !gm, !gm) {
  ^bb0(%vx: !gm, %vy: !gm):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    %b = orvsimt.block_idx {axis = "x"} : i32
    %n = orvsimt.thread_dim {axis = "x"} : i32
    %base = arith.muli %b, %n : i32
    %i32 = arith.addi %base, %t : i32
    %i = arith.extui %i32 : i32 to i64
    %at = velkir.make_coord(%i) : <(-1)>
    %v = velkir.memref_load %vx, %at : !gm, !velkir.coord<(-1)>
    %zero = arith.constant 0.0 : f32
    %r = arith.maxnumf %v, %zero : f32
    velkir.memref_store %r, %vy, %at : f32, !gm, <(-1)>
    velkir.vf_yield
  } {velkir.vf_mode = "simt", velkir.vf_threads = 256 : i64}
  return
}

func.func @relu_host(%x: !gm, %y: !gm) attributes {velkir.host} {
  %blocks = arith.constant 4 : i64
  velkir.kernel_launch @relu(%blocks) [%x, %y] {simt_kernel = true, thread_dim = 256 : i64} : !gm, !gm
  return
}

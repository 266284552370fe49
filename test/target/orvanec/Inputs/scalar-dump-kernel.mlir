// A kernel with one scalar-unit dump: its text carries the debug-bus and
// shaped dump texts.
module {
  func.func @k() attributes {velkir.core = "aiv"} {
    %b = memref.alloc() : memref<64xf32, 1>
    %o = arith.constant 0 : index
    %n = arith.constant 4 : i64
    orvscalar.dump_tensor %b[%o] %n, %n {dump_dtype = f32, shape = array<i64>} : memref<64xf32, 1>
    return
  }
}

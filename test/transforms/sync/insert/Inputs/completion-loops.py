# Prints a marked kernel holding N loops of four iterations, each loading
# one UB Buffer under a generated lock after a generated completion at the
# start of its body.
import sys

count = int(sys.argv[1])
print("!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>")
print("!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>")
print("func.func @loops(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {")
print("  %s = velkir.make_shape() : <(64)>")
print("  %st = velkir.make_stride() : <(1)>")
print("  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>")
print("  %k0 = arith.constant 0 : i64")
print("  %p0 = velkir.make_pointer %k0 : <ub, f32>")
print("  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub")
print("  %ra = velkir.buffer_resource %t0 : !ub")
print("  %ba = velkir.make_buf %t0, %ra {velkir.buffer.logical} : !ub")
print("  %c = arith.constant 0 : i32")
print("  %c0 = arith.constant 0 : index")
print("  %c1 = arith.constant 1 : index")
print("  %c4 = arith.constant 4 : index")
for _ in range(count):
    print("  scf.for %i = %c0 to %c4 step %c1 {")
    print("    orvvec.sync_pipe mte2 {velkir.buffer.generated_completion}")
    print("    orvvec.get_buf mte2, %ra, 0 {velkir.buffer.generated_sync}")
    print("    velkir.dma_gm2ub %ba, %g l2_cache_ctl %c : !ub, !gm")
    print("    orvvec.release_buf mte2, %ra, 0 {velkir.buffer.generated_sync}")
    print("  }")
print("  return")
print("}")

// RUN: velkir-opt %s --convert-velkir-to-orv | velkir-translate --mlir-to-orvanec | FileCheck %s

// A lowered debug print writes text: its counter (a one-element i64 buffer
// of the kernel) is a local array, advanced before the record is copied.

// CHECK-LABEL: void ub_ring(
// CHECK:       __ubuf__ half [[UB:buf[0-9]+]][64];
// CHECK:       int64_t [[M:m[0-9]+]][1];
// CHECK-NEXT:  [[M]][0] = 0;
// CHECK:       int64_t [[LD:ld[0-9]+]] = [[M]][0];
// CHECK-NEXT:  int64_t [[NEXT:t[0-9]+]] = (int64_t)((uint64_t)[[LD]] + (uint64_t)1);
// CHECK-NEXT:  [[M]][0] = [[NEXT]];
// CHECK:       tolverndsl_copy_ub2gm_align({{.*}}(__ubuf__ int8_t*)[[UB]] + 0, 1, 96,

!ub = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ubv = !velkir.tensor<<ub, f16>, <<(40)>, <(1)>>, <<(40)>, <(1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>

func.func @ub_ring(%u: !ub, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  %k = velkir.make_coord() : <(3)>
  %sz = velkir.make_shape() : <(40)>
  %v = velkir.memref_slice %u, %k, %sz : !ub, <(3)>, !velkir.shape<(40)>
  velkir.debug_print %v, %d, %c {printer_id = 7, mode = "ring"} : !ubv, !dbg, !cnt
  return
}

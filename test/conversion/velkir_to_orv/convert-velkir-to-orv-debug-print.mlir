// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv | FileCheck %s

// A "ring" print of 40 f16 at element 3 of UB: the copy starts on the block
// below (byte 0) and moves 6 + 80 = 86 bytes rounded up to 96, as raw bytes
// into record (counter & 63) of slot ((7 x block_num + block_idx) x 2 +
// subblock_id). The counter is advanced before the record is written.

!ub = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ubv = !velkir.tensor<<ub, f16>, <<(40)>, <(1)>>, <<(40)>, <(1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>

// CHECK-LABEL: func.func @ub_ring
// CHECK-SAME:    velkir.debug_counter_stores = {{\[}}[2, 7, 0]]
// CHECK-DAG:     %[[Z:.*]] = arith.constant 0 : index
// CHECK-DAG:     %[[Z64:.*]] = arith.constant 0 : i64
// CHECK-DAG:     %[[ONE64:.*]] = arith.constant 1 : i64
// CHECK-DAG:     %[[P:.*]] = arith.constant 7 : index
// CHECK-DAG:     %[[TWO:.*]] = arith.constant 2 : index
// CHECK-DAG:     %[[SLOT:.*]] = arith.constant 65536 : index
// CHECK-DAG:     %[[MASK:.*]] = arith.constant 63 : index
// CHECK-DAG:     %[[REC:.*]] = arith.constant 1024 : index
// CHECK-DAG:     %[[Z32:.*]] = arith.constant 0 : i32
// CHECK-DAG:     %[[ONE32:.*]] = arith.constant 1 : i32
// CHECK-DAG:     %[[S:.*]] = arith.constant 96 : i32
// CHECK:         %[[CNT:.*]] = memref.alloc() {velkir.debug_counter_id = 0 : i64} : memref<1xi64>
// CHECK-NEXT:    memref.store %[[Z64]], %[[CNT]][%[[Z]]] : memref<1xi64>
// CHECK-DAG:     %[[U:.*]] = memref.alloc() : memref<64xf16, 1>
// CHECK-DAG:     %[[D:.*]] = memref.alloc() {velkir.arg_index = 1 : i64} : memref<1048576xi8>
// CHECK:         %[[BI:.*]] = orvscalar.get_block_idx
// CHECK-NEXT:    %[[BII:.*]] = arith.index_cast %[[BI]] : i64 to index
// CHECK-NEXT:    %[[BN:.*]] = orvscalar.get_block_num
// CHECK-NEXT:    %[[BNI:.*]] = arith.index_cast %[[BN]] : i64 to index
// CHECK-NEXT:    %[[SB:.*]] = orvscalar.get_subblock_id
// CHECK-NEXT:    %[[SBI:.*]] = arith.index_cast %[[SB]] : i64 to index
// CHECK-NEXT:    %[[X0:.*]] = arith.muli %[[BNI]], %[[P]] : index
// CHECK-NEXT:    %[[X1:.*]] = arith.addi %[[X0]], %[[BII]] : index
// CHECK-NEXT:    %[[X2:.*]] = arith.muli %[[X1]], %[[TWO]] : index
// CHECK-NEXT:    %[[X3:.*]] = arith.addi %[[X2]], %[[SBI]] : index
// CHECK-NEXT:    %[[BASE:.*]] = arith.muli %[[X3]], %[[SLOT]] : index
// CHECK-NEXT:    %[[OLD:.*]] = memref.load %[[CNT]][%[[Z]]] : memref<1xi64>
// CHECK-NEXT:    %[[NEW:.*]] = arith.addi %[[OLD]], %[[ONE64]] : i64
// CHECK-NEXT:    memref.store %[[NEW]], %[[CNT]][%[[Z]]] : memref<1xi64>
// CHECK-NEXT:    %[[OLDI:.*]] = arith.index_cast %[[OLD]] : i64 to index
// CHECK-NEXT:    %[[R:.*]] = arith.andi %[[OLDI]], %[[MASK]] : index
// CHECK-NEXT:    %[[RB:.*]] = arith.muli %[[R]], %[[REC]] : index
// CHECK-NEXT:    %[[AT:.*]] = arith.addi %[[BASE]], %[[RB]] : index
// CHECK-NEXT:    orvvec.copy_ub2gm %[[D]][%[[AT]]], %[[U]][%[[Z]]], %[[ONE32]], %[[S]], %[[Z64]], %[[S]] l2_cache_ctl %[[Z32]] {velkir.raw_byte_copy} : memref<1048576xi8>, memref<64xf16, 1>
// CHECK-NOT:     scf.if
// CHECK-NOT:     velkir.debug_print
func.func @ub_ring(%u: !ub, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  %k = velkir.make_coord() : <(3)>
  %sz = velkir.make_shape() : <(40)>
  %v = velkir.memref_slice %u, %k, %sz : !ub, <(3)>, !velkir.shape<(40)>
  velkir.debug_print %v, %d, %c {printer_id = 7, mode = "ring"} : !ubv, !dbg, !cnt
  return
}

// -----

// Two prints through counter buffer argument 2 register two counters, one
// table entry each. A 2048-byte UB tensor is cut to one record. "stop"
// records only while the counter is below 64; the record index is the
// counter itself.

!ub = !velkir.tensor<<ub, f32>, <<(512)>, <(1)>>, <<(512)>, <(1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>

// CHECK-LABEL: func.func @two_prints
// CHECK-SAME:    velkir.debug_counter_stores = {{\[}}[2, 7, 0], [2, 7, 1]]
// CHECK-DAG:     %[[S:.*]] = arith.constant 1024 : i32
// CHECK-DAG:     %[[LIMIT:.*]] = arith.constant 64 : i64
// CHECK-DAG:     memref.alloc() {velkir.debug_counter_id = 0 : i64} : memref<1xi64>
// CHECK-DAG:     memref.alloc() {velkir.debug_counter_id = 1 : i64} : memref<1xi64>
// CHECK:         arith.andi
// CHECK:         orvvec.copy_ub2gm {{.*}}, %[[S]], %{{.*}}, %[[S]] l2_cache_ctl %{{.*}} {velkir.raw_byte_copy}
// CHECK:         %[[OLD:.*]] = memref.load
// CHECK-NOT:     arith.andi
// CHECK:         %[[LEFT:.*]] = arith.cmpi ult, %[[OLD]], %[[LIMIT]] : i64
// CHECK-NEXT:    scf.if %[[LEFT]] {
// CHECK-NEXT:      orvvec.copy_ub2gm {{.*}}, %[[S]], %{{.*}}, %[[S]] l2_cache_ctl %{{.*}} {velkir.raw_byte_copy}
// CHECK-NEXT:    }
func.func @two_prints(%u: !ub, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  velkir.debug_print %u, %d, %c {printer_id = 7, mode = "ring"} : !ub, !dbg, !cnt
  velkir.debug_print %u, %d, %c {printer_id = 7, mode = "stop"} : !ub, !dbg, !cnt
  return
}

// -----

// L1 and L0C prints copy raw bytes: 1024 bytes of L1 are 32 blocks; the
// 16 x 16 f32 accumulator fits the budget exactly. A counter buffer that is
// not a kernel argument lowers unregistered.

!l1 = !velkir.tensor<<l1, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<ub, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>

// CHECK-LABEL: func.func @cube_prints
// CHECK-NOT:     velkir.debug_counter_stores
// CHECK-DAG:     %[[Z:.*]] = arith.constant 0 : index
// CHECK-DAG:     %[[Z32:.*]] = arith.constant 0 : i32
// CHECK-DAG:     %[[ONE32:.*]] = arith.constant 1 : i32
// CHECK-DAG:     %[[N32:.*]] = arith.constant 32 : i32
// CHECK-DAG:     %[[N16:.*]] = arith.constant 16 : i32
// CHECK-NOT:     velkir.debug_counter_id
// CHECK:         "test.l1"
// CHECK:         orvcube.copy_l12gm %{{.*}}[%{{.*}}], %{{.*}}[%[[Z]]], %[[ONE32]], %[[N32]], %[[Z32]], %[[Z32]] {velkir.raw_byte_copy} : memref<1048576xi8>, memref<256xf32, 2>
// CHECK:         "test.l0c"
// CHECK:         orvcube.copy_l0c2gm %{{.*}}[%{{.*}}], %{{.*}}[%[[Z]]], %[[N16]], %[[N16]], %[[N16]], %[[N16]], %[[Z32]] l2_cache_ctl %[[Z32]] {nz2nd_en = false, relu_en = false, velkir.raw_byte_copy} : memref<1048576xi8>, memref<256xf32, 5>
func.func @cube_prints(%l: !l1, %a: !l0c, %d: !dbg) attributes {velkir.device} {
  %z = arith.constant 0 : i64
  %s = velkir.make_shape() : <(4)>
  %st = velkir.make_stride() : <(1)>
  %ly = velkir.make_layout %s, %st : <(4)>, <(1)> -> <<(4)>, <(1)>>
  %p = velkir.make_pointer %z : <ub, i64>
  %c = velkir.make_memref %p, %ly : <ub, i64>, <<(4)>, <(1)>> -> !cnt
  "test.l1"() : () -> ()
  velkir.debug_print %l, %d, %c {printer_id = 1, mode = "ring"} : !l1, !dbg, !cnt
  "test.l0c"() : () -> ()
  velkir.debug_print %a, %d, %c {printer_id = 3, mode = "ring"} : !l0c, !dbg, !cnt
  return
}

// -----

// Scalar prints store the value itself; their counters belong to the vector
// core. A value read from GM and a local value are both accepted.

!gm = !velkir.tensor<<gm, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>

// CHECK-LABEL: func.func @scalar_prints
// CHECK-SAME:    velkir.debug_counter_stores = {{\[}}[2, 5, 0], [2, 5, 1]]
// CHECK-DAG:     memref.alloc() {velkir.core = "aiv", velkir.debug_counter_id = 0 : i64} : memref<1xi64>
// CHECK-DAG:     memref.alloc() {velkir.core = "aiv", velkir.debug_counter_id = 1 : i64} : memref<1xi64>
// CHECK:         scf.if
// CHECK-NEXT:      orvscalar.debug_store_scalar %{{.*}}[%{{.*}}], %arg3 core aiv : memref<1048576xi8>, f16
// CHECK-NEXT:    }
// CHECK:         orvscalar.debug_store_scalar %{{.*}}[%{{.*}}], %arg4 core aiv : memref<1048576xi8>, i1
func.func @scalar_prints(%g: !gm, %d: !dbg, %c: !cnt, %x: f16, %b: i1) attributes {velkir.device} {
  velkir.debug_print_scalar %x from %g, %d, %c {printer_id = 5, mode = "stop"} : f16, !gm, !dbg, !cnt
  velkir.debug_print_scalar %b from %b, %d, %c {printer_id = 5, mode = "ring"} : i1, i1, !dbg, !cnt
  return
}

// -----

// Dumps: the root address with the view offset plus the dump offset,
// keeping the display type and shape. The first starts at byte 16 + 8 x 2,
// on a block; a dynamic offset skips the alignment check.

!ub = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: func.func @dumps
// CHECK-DAG:     %[[C8:.*]] = arith.constant 8 : index
// CHECK-DAG:     %[[U:.*]] = memref.alloc() {velkir.byte_offset = 16 : i64} : memref<64xf16, 1>
// CHECK:         orvscalar.dump_tensor %[[U]][%[[C8]]] %arg1, %arg2 {dump_dtype = bf16, shape = array<i64: 4, 2>} : memref<64xf16, 1>
// CHECK-NEXT:    orvscalar.dump_tensor %[[U]][%arg0] %arg1, %arg2 {dump_dtype = f16, shape = array<i64: 64>} : memref<64xf16, 1>
// CHECK-NOT:     velkir.dump_tensor
func.func @dumps(%i: index, %desc: i64, %n: i64) attributes {velkir.device} {
  %a = arith.constant 16 : i64
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(64)>, <(1)>> -> !ub
  %c0 = arith.constant 0 : index
  %k = velkir.make_coord() : <(8)>
  %sz = velkir.make_shape() : <(8)>
  %v = velkir.memref_slice %u, %k, %sz : !ub, <(8)>, !velkir.shape<(8)>
  velkir.dump_tensor %v[%c0] %desc, %n {dump_dtype = bf16, shape = array<i64: 4, 2>} : !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  velkir.dump_tensor %u[%i] %desc, %n {dump_dtype = f16, shape = array<i64: 64>} : !ub
  return
}

// RUN: velkir-opt %s --split-input-file --verify-diagnostics --convert-velkir-to-orv

!ub = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
func.func @budget(%u: !ub, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.debug_print' op requires the framework debug-print byte budget}}
  velkir.debug_print %u, %d, %c {printer_id = 0, mode = "ring", max_bytes = 2048} : !ub, !dbg, !cnt
  return
}

// -----

// The mode is checked before the budget.

!ub = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
func.func @mode(%u: !ub, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.debug_print' op only supports mode="ring" or mode="stop"}}
  velkir.debug_print %u, %d, %c {printer_id = 0, mode = "once", max_bytes = 2048} : !ub, !dbg, !cnt
  return
}

// -----

// A negative printer would write before the debug buffer.

!ub = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
func.func @negative_printer(%u: !ub, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.debug_print' op requires a non-negative printer_id}}
  velkir.debug_print %u, %d, %c {printer_id = -1, mode = "ring"} : !ub, !dbg, !cnt
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
func.func @negative_scalar_printer(%x: f16, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.debug_print_scalar' op requires a non-negative printer_id}}
  velkir.debug_print_scalar %x from %x, %d, %c {printer_id = -3, mode = "stop"} : f16, f16, !dbg, !cnt
  return
}

// -----

!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
func.func @index_scalar(%i: index, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.debug_print_scalar' op only supports numeric scalar values}}
  velkir.debug_print_scalar %i from %i, %d, %c {printer_id = 0, mode = "ring"} : index, index, !dbg, !cnt
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
func.func @scalar_from_l1(%x: f16, %l: !l1, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.debug_print_scalar' op only supports local, GM, and UB scalar values}}
  velkir.debug_print_scalar %x from %l, %d, %c {printer_id = 0, mode = "ring"} : f16, !l1, !dbg, !cnt
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
func.func @gm_tensor(%g: !gm, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.debug_print' op only supports UB, L1, and L0C tensors}}
  velkir.debug_print %g, %d, %c {printer_id = 0, mode = "ring"} : !gm, !dbg, !cnt
  return
}

// -----

// 32 x 16 f32 accumulators are 2048 bytes: more than one record.

!l0c = !velkir.tensor<<l0c, f32>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
func.func @l0c_budget(%a: !l0c, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.debug_print' op L0C debug_print currently requires the physical payload to fit in the framework debug-print byte budget}}
  velkir.debug_print %a, %d, %c {printer_id = 0, mode = "ring"} : !l0c, !dbg, !cnt
  return
}

// -----

// Packed 4-bit elements have no byte count.

!ub = !velkir.tensor<<ub, !velkir.int4x2>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
func.func @packed_int4(%u: !ub, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.debug_print' op requires byte-addressable elements}}
  velkir.debug_print %u, %d, %c {printer_id = 0, mode = "ring"} : !ub, !dbg, !cnt
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ubv = !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
func.func @dynamic_offset(%u: !ub, %d: !dbg, %c: !cnt, %i: i64) attributes {velkir.device} {
  %k = velkir.make_coord(%i) : <(-1)>
  %sz = velkir.make_shape() : <(8)>
  %v = velkir.memref_slice %u, %k, %sz : !ub, <(-1)>, !velkir.shape<(8)>
  // expected-error @+1 {{'velkir.debug_print' op requires a statically known source view offset}}
  velkir.debug_print %v, %d, %c {printer_id = 0, mode = "ring"} : !ubv, !dbg, !cnt
  return
}

// -----

// A dump 16 bytes past a block boundary of UB. The alignment error is
// reported even after the kernel has failed.

!ub = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @misaligned_dump(%desc: i64, %n: i64) attributes {velkir.device} {
  %a = arith.constant 32 : i64
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(64)>, <(1)>> -> !ub
  %c8 = arith.constant 8 : index
  %c24 = arith.constant 24 : index
  // expected-error @+1 {{'velkir.dump_tensor' op native source address requires 32-byte alignment}}
  velkir.dump_tensor %u[%c8] %desc, %n {dump_dtype = f16, shape = array<i64: 8>} : !ub
  // expected-error @+1 {{'velkir.dump_tensor' op native source address requires 32-byte alignment}}
  velkir.dump_tensor %u[%c24] %desc, %n {dump_dtype = f16, shape = array<i64: 8>} : !ub
  return
}

// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv --mlir-print-op-generic | FileCheck %s

// Element accesses address the typed root at the element offset: the base
// offset plus each demanded coordinate leaf times its stride (folded here by
// the driver; the exact sequence is a unit test). A coordinate of zeros adds
// nothing to the base offset.

!gm = !velkir.tensor<<gm, i32>, <<(4, 8, 16)>, <(128, 16, 1)>>, <<(4, 8, 16)>, <(128, 16, 1)>>, identity>

// CHECK-LABEL: sym_name = "accesses"
// CHECK-DAG:   %[[C0:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK-DAG:   %[[C32:.*]] = "arith.constant"() <{value = 32 : index}>
// CHECK-DAG:   %[[C128:.*]] = "arith.constant"() <{value = 128 : index}>
// CHECK-DAG:   %[[G:.*]] = "memref.alloc"() {{.*}}velkir.arg_index = 0 : i64{{.*}} -> memref<512xi32>
// CHECK:       %[[ZERO:.*]] = "memref.load"(%[[G]], %[[C0]])
// CHECK:       %[[I:.*]] = "arith.index_cast"(%arg1) : (i64) -> index
// CHECK:       %[[J:.*]] = "arith.index_cast"(%arg2) : (i64) -> index
// CHECK:       %[[M0:.*]] = "arith.muli"(%[[I]], %[[C128]])
// CHECK:       %[[A1:.*]] = "arith.addi"(%[[M0]], %[[C32]])
// CHECK:       %[[A2:.*]] = "arith.addi"(%[[A1]], %[[J]])
// CHECK:       "orvscalar.memref_store"(%[[G]], %[[A2]], %[[ZERO]]) <{core = 1 : i32}>
// CHECK-NOT:   "velkir.
// CHECK:       "func.return"
func.func @accesses(%g: !gm, %i: i64, %j: i64) attributes {velkir.device} {
  %z = velkir.make_coord() : <(0, 0, 0)>
  %e = velkir.memref_load %g, %z : !gm, !velkir.coord<(0, 0, 0)>
  %c = velkir.make_coord(%i, %j) : <(-1, 2, -1)>
  velkir.memref_store %e, %g, %c : i32, !gm, <(-1, 2, -1)>
  return
}

// -----

// Every address pattern of the set on one GM tensor and one SSBUF buffer:
// the waits keep their comparison and pause, the cache maintenance and the
// scalar pointer take the same address.

!gm = !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ss = !velkir.tensor<<ssbuf, i32>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "address_table"
// CHECK-DAG:   %[[C3:.*]] = "arith.constant"() <{value = 3 : index}>
// CHECK-DAG:   %[[C34:.*]] = "arith.constant"() <{value = 34 : index}>
// CHECK-DAG:   %[[G:.*]] = "memref.alloc"() {{.*}}velkir.arg_index = 0 : i64{{.*}} -> memref<512xi32>
// CHECK-DAG:   %[[S:.*]] = "memref.alloc"() {{.*}}velkir.byte_offset = 64 : i64{{.*}} -> memref<8xi32, 9>
// CHECK:       "orvscalar.vec_busy_wait"(%[[G]], %[[C34]], %arg1) <{cmp = 3 : i32, pause_nops = 7 : i64}>
// CHECK:       "orvscalar.cube_busy_wait"(%[[G]], %[[C34]], %arg1) <{cmp = 1 : i32, pause_nops = 50 : i64}>
// CHECK:       %[[T:.*]] = "orvscalar.try_wait"(%[[G]], %[[C34]], %arg1) <{cmp = 5 : i32}> : {{.*}} -> i1
// CHECK:       "orvscalar.dcci_single"(%[[G]], %[[C34]])
// CHECK:       %[[VL:.*]] = "orvvec.ssbuf_load"(%[[S]], %[[C3]]) : (memref<8xi32, 9>, index) -> i32
// CHECK:       %[[CL:.*]] = "orvcube.ssbuf_load"(%[[S]], %[[C3]]) : (memref<8xi32, 9>, index) -> i32
// CHECK:       "orvvec.ssbuf_store"(%[[CL]], %[[S]], %[[C3]])
// CHECK:       "orvcube.ssbuf_store"(%[[VL]], %[[S]], %[[C3]])
// CHECK:       "func.return"(%[[T]])
func.func @address_table(%g: !gm, %v: i32) -> i1 attributes {velkir.device} {
  %k = velkir.make_coord() : <(1, 2)>
  velkir.vec_busy_wait %g, %k, %v {cmp = 3 : i32, pause_nops = 7 : i64} : !gm, !velkir.coord<(1, 2)>, i32
  velkir.cube_busy_wait %g, %k, %v : !gm, !velkir.coord<(1, 2)>, i32
  %t = velkir.try_wait %g, %k, %v {cmp = 5 : i32} : !gm, !velkir.coord<(1, 2)>, i32
  velkir.dcci_single %g, %k : !gm, !velkir.coord<(1, 2)>
  %a = arith.constant 64 : i64
  %s = velkir.make_shape() : <(8)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(8)>, <(1)> -> <<(8)>, <(1)>>
  %p = velkir.make_pointer %a : <ssbuf, i32>
  %b = velkir.make_memref %p, %l : <ssbuf, i32>, <<(8)>, <(1)>> -> !ss
  %three = velkir.make_coord() : <(3)>
  %vl = velkir.vec_ssbuf_load %b, %three : !ss, <(3)>
  %cl = velkir.cube_ssbuf_load %b, %three : !ss, <(3)>
  velkir.vec_ssbuf_store %cl, %b, %three : i32, !ss, !velkir.coord<(3)>
  velkir.cube_ssbuf_store %vl, %b, %three : i32, !ss, !velkir.coord<(3)>
  return %t : i1
}

// -----

// A scalar pointer becomes a typed orvscalar pointer; the device accesses
// and atomics through it follow, with their operands in the device order.

!gm = !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gmu = !velkir.tensor<<gm, ui32>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "pointers"
// CHECK-DAG:   %[[C34:.*]] = "arith.constant"() <{value = 34 : index}>
// CHECK-DAG:   %[[G:.*]] = "memref.alloc"() {{.*}}velkir.arg_index = 0 : i64{{.*}} -> memref<512xi32>
// CHECK:       %[[P:.*]] = "orvscalar.scalar_ptr"(%[[G]], %[[C34]]) : (memref<512xi32>, index) -> !orvscalar.scalar_ptr<gm, i32>
// CHECK:       %[[CAS:.*]] = "orvscalar.atomic_cas"(%[[P]], %arg1, %arg2) : (!orvscalar.scalar_ptr<gm, i32>, i32, i32) -> i32
// CHECK:       %[[LD:.*]] = "orvscalar.load_dev"(%[[P]]) : (!orvscalar.scalar_ptr<gm, i32>) -> i32
// CHECK:       "orvscalar.store_dev"(%[[P]], %arg2) <{core = 1 : i32}>
// CHECK:       "orvscalar.atomic_add"(%[[P]], %arg2)
// CHECK:       "orvscalar.atomic_sub"(%[[P]], %arg2)
// CHECK:       "orvscalar.atomic_exch"(%[[P]], %arg2)
// CHECK:       "orvscalar.atomic_max"(%[[P]], %arg2)
// CHECK:       "orvscalar.atomic_min"(%[[P]], %arg2)
// CHECK:       "orvscalar.atomic_and"(%[[P]], %arg2)
// CHECK:       "orvscalar.atomic_or"(%[[P]], %arg2)
// CHECK:       "orvscalar.atomic_xor"(%[[P]], %arg2)
// CHECK:       %[[Q:.*]] = "orvscalar.scalar_ptr"(%{{.*}}, %{{.*}}) : (memref<8xui32>, index) -> !orvscalar.scalar_ptr<gm, ui32>
// CHECK:       "orvscalar.atomic_inc"(%[[Q]], %arg4)
// CHECK:       "orvscalar.atomic_dec"(%[[Q]], %arg4)
// CHECK:       "orvscalar.dcci_single"(%[[G]], %[[C34]])
// CHECK:       "func.return"(%[[CAS]], %[[LD]])
func.func @pointers(%g: !gm, %c: i32, %v: i32, %h: !gmu, %w: ui32) -> (i32, i32) attributes {velkir.device} {
  %k = velkir.make_coord() : <(1, 2)>
  %p = velkir.scalar_ptr %g, %k : !gm, !velkir.coord<(1, 2)> -> !velkir.ptr<gm, i32>
  %three = velkir.make_coord() : <(3)>
  %old = velkir.scalar_atomic_cas %p, %c, %v : <gm, i32>, i32, i32 -> i32
  %x = velkir.scalar_load_dev %p : <gm, i32> -> i32
  velkir.scalar_store_dev %v, %p core aiv : i32, <gm, i32>
  %a0 = velkir.scalar_atomic_add %p, %v : <gm, i32>, i32 -> i32
  %a1 = velkir.scalar_atomic_sub %p, %v : <gm, i32>, i32 -> i32
  %a2 = velkir.scalar_atomic_exch %p, %v : <gm, i32>, i32 -> i32
  %a3 = velkir.scalar_atomic_max %p, %v : <gm, i32>, i32 -> i32
  %a4 = velkir.scalar_atomic_min %p, %v : <gm, i32>, i32 -> i32
  %a5 = velkir.scalar_atomic_and %p, %v : <gm, i32>, i32 -> i32
  %a6 = velkir.scalar_atomic_or %p, %v : <gm, i32>, i32 -> i32
  %a7 = velkir.scalar_atomic_xor %p, %v : <gm, i32>, i32 -> i32
  %q = velkir.scalar_ptr %h, %three : !gmu, !velkir.coord<(3)> -> !velkir.ptr<gm, ui32>
  %a8 = velkir.scalar_atomic_inc %q, %w : <gm, ui32>, ui32 -> ui32
  %a9 = velkir.scalar_atomic_dec %q, %w : <gm, ui32>, ui32 -> ui32
  velkir.dcci_single %g, %k : !gm, !velkir.coord<(1, 2)>
  return %old, %x : i32, i32
}

// -----

// The communication channel: set-up on a placed buffer, a tensor handed to
// a write becomes its typed address (an i64 stays), and an address
// extracted from a pointer made of an address is that address.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "channels"
// CHECK:       %[[U:.*]] = "memref.alloc"() {{.*}}velkir.byte_offset = 0 : i64{{.*}} -> memref<64xf32, 1>
// CHECK:       %[[H:.*]] = "orvscalar.xcomm_init"(%[[U]], %arg0) <{core = 1 : i32}> : (memref<64xf32, 1>, i32) -> i64
// CHECK:       "orvscalar.write_nbi"(%[[H]], %arg1, %arg1, %[[U]], %arg1) <{core = 1 : i32}>
// CHECK:       "orvscalar.write_nbi"(%[[H]], %arg1, %arg1, %arg1, %arg1) <{core = 0 : i32}>
// CHECK:       "orvscalar.read_nbi"(%[[H]], %arg1, %arg1, %arg1, %arg1) <{core = 1 : i32}>
// CHECK:       "orvscalar.xcomm_drain"(%[[H]], %arg1) <{core = 0 : i32}>
// CHECK:       "orvscalar.write_nbi"(%[[H]], %arg2, %arg1, %arg1, %arg1) <{core = 1 : i32}>
// CHECK-NOT:   "velkir.
// CHECK:       "func.return"
func.func @channels(%o: i32, %a: i64, %x: i64) attributes {velkir.device} {
  %z = arith.constant 0 : i64
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %p = velkir.make_pointer %z : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %h = velkir.xcomm_init %u, %o core aiv : !ub
  velkir.write_nbi %h, %a, %a, %u, %a core aiv : !ub
  velkir.write_nbi %h, %a, %a, %a, %a core aic : i64
  velkir.read_nbi %h, %a, %a, %a, %a core aiv
  velkir.xcomm_drain %h, %a core aic
  %ptr = velkir.make_pointer %x : <gm, i32>
  %ea = velkir.extract_address %ptr : <gm, i32> -> i64
  velkir.write_nbi %h, %ea, %a, %a, %a core aiv : i64
  return
}

// -----

// Integer selection: selector k picks candidate k, any other value the
// last candidate; a dynamic selector keeps the compare/select chain.

// CHECK-LABEL: sym_name = "int_select"
// CHECK-DAG:   %[[Z:.*]] = "arith.constant"() <{value = 0 : i64}>
// CHECK-DAG:   %[[O:.*]] = "arith.constant"() <{value = 1 : i64}>
// CHECK:       %[[E1:.*]] = "arith.cmpi"(%arg3, %[[O]]) <{predicate = 0 : i64}>
// CHECK:       %[[S1:.*]] = "arith.select"(%[[E1]], %arg1, %arg2)
// CHECK:       %[[E0:.*]] = "arith.cmpi"(%arg3, %[[Z]]) <{predicate = 0 : i64}>
// CHECK:       %[[S0:.*]] = "arith.select"(%[[E0]], %arg0, %[[S1]])
// CHECK:       "func.return"(%arg2, %arg1, %[[S0]], %arg0)
func.func @int_select(%a: i64, %b: i64, %c: i64, %k: i64) -> (i64, i64, i64, i64) attributes {velkir.device} {
  %k7 = arith.constant 7 : i64
  %k1 = arith.constant 1 : i64
  %r7 = velkir.int_select %k7, %a, %b, %c : i64
  %r1 = velkir.int_select %k1, %a, %b, %c : i64
  %rk = velkir.int_select %k, %a, %b, %c : i64
  %one = velkir.int_select %k, %a : i64
  return %r7, %r1, %rk, %one : i64, i64, i64, i64
}

// -----

// A used selection of two placed buffers: its reader builds the address
// chain (one compare, one select) and the selection goes with its last
// reader. A selection of one candidate is that candidate.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "tensor_select"
// CHECK-DAG:   %[[Z:.*]] = "arith.constant"() <{value = 0 : i64}>
// CHECK-DAG:   %[[U0:.*]] = "memref.alloc"() {{.*}}velkir.byte_offset = 0 : i64{{.*}} -> memref<64xf32, 1>
// CHECK-DAG:   %[[U1:.*]] = "memref.alloc"() {{.*}}velkir.byte_offset = 256 : i64{{.*}} -> memref<64xf32, 1>
// CHECK:       %[[EQ:.*]] = "arith.cmpi"(%arg1, %[[Z]]) <{predicate = 0 : i64}>
// CHECK:       %[[SEL:.*]] = "arith.select"(%[[EQ]], %[[U0]], %[[U1]]) : (i1, memref<64xf32, 1>, memref<64xf32, 1>) -> memref<64xf32, 1>
// CHECK:       "orvvec.copy_ub2gm"(%{{.*}}, %{{.*}}, %[[SEL]],
// CHECK-NOT:   "arith.select"
// CHECK:       "orvvec.copy_ub2gm"(%{{.*}}, %{{.*}}, %[[U1]],
// CHECK-NOT:   "velkir.tensor_select"
// CHECK:       "func.return"
func.func @tensor_select(%g: !gm, %k: i64, %c: i32) attributes {velkir.device} {
  %z = arith.constant 0 : i64
  %o = arith.constant 256 : i64
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %p0 = velkir.make_pointer %z : <ub, f32>
  %u0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %p1 = velkir.make_pointer %o : <ub, f32>
  %u1 = velkir.make_memref %p1, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %sel = velkir.tensor_select %k, %u0, %u1 : !ub
  velkir.dma_ub2gm %g, %sel l2_cache_ctl %c : !gm, !ub
  %one = velkir.tensor_select %k, %u1 : !ub
  velkir.dma_ub2gm %g, %one l2_cache_ctl %c : !gm, !ub
  return
}

// -----

// Generated synchronization under a constant condition: gone under false,
// inlined under true; one unmarked operation keeps the branch.

// CHECK-LABEL: sym_name = "generated_sync_if"
// CHECK-NOT:   "test.sync_false"
// CHECK:       "test.sync_true"() {velkir.buffer.generated_sync}
// CHECK-NOT:   "test.sync_false"
// CHECK:       "scf.if"
// CHECK-NEXT:    "test.sync_kept"()
// CHECK-NEXT:    "test.unmarked"()
// CHECK-NOT:   "test.sync_false"
// CHECK:       "func.return"
func.func @generated_sync_if() attributes {velkir.device} {
  %f = arith.constant false
  %t = arith.constant true
  scf.if %f {
    "test.sync_false"() {velkir.buffer.generated_sync} : () -> ()
    "test.sync_false"() {velkir.buffer.generated_sync = 3 : i32} : () -> ()
  }
  scf.if %t {
    "test.sync_true"() {velkir.buffer.generated_sync} : () -> ()
  }
  scf.if %f {
    "test.sync_kept"() {velkir.buffer.generated_sync} : () -> ()
    "test.unmarked"() : () -> ()
  }
  return
}

// -----

// Small pure integer branches become selects: eight non-constant operations
// over both branches (a division by a power of two counts), not nine; a
// division by another constant keeps the branch.

// CHECK-LABEL: sym_name = "flatten_eight"
// CHECK-NOT:   "scf.if"
// CHECK:       "arith.divui"
// CHECK:       %[[R:.*]] = "arith.select"(%arg0, %{{.*}}, %{{.*}}) : (i1, i64, i64) -> i64
// CHECK-NEXT:  "func.return"(%[[R]])
func.func @flatten_eight(%c: i1, %x: i64, %y: i64) -> i64 attributes {velkir.device} {
  %r = scf.if %c -> i64 {
    %a1 = arith.addi %x, %y : i64
    %a2 = arith.muli %a1, %y : i64
    %a3 = arith.subi %a2, %x : i64
    %eight = arith.constant 8 : i64
    %a4 = arith.divui %a3, %eight : i64
    scf.yield %a4 : i64
  } else {
    %b1 = arith.andi %x, %y : i64
    %b2 = arith.ori %b1, %x : i64
    %b3 = arith.maxsi %b2, %y : i64
    %b4 = arith.minui %b3, %x : i64
    scf.yield %b4 : i64
  }
  return %r : i64
}

// -----

// CHECK-LABEL: sym_name = "keep_nine"
// CHECK:       "scf.if"
func.func @keep_nine(%c: i1, %x: i64, %y: i64) -> i64 attributes {velkir.device} {
  %r = scf.if %c -> i64 {
    %a1 = arith.addi %x, %y : i64
    %a2 = arith.muli %a1, %y : i64
    %a3 = arith.subi %a2, %x : i64
    %a4 = arith.xori %a3, %y : i64
    %a5 = arith.ori %a4, %x : i64
    scf.yield %a5 : i64
  } else {
    %b1 = arith.andi %x, %y : i64
    %b2 = arith.ori %b1, %x : i64
    %b3 = arith.maxsi %b2, %y : i64
    %b4 = arith.minui %b3, %x : i64
    scf.yield %b4 : i64
  }
  return %r : i64
}

// -----

// CHECK-LABEL: sym_name = "keep_division_by_six"
// CHECK:       "scf.if"
func.func @keep_division_by_six(%c: i1, %x: i64) -> i64 attributes {velkir.device} {
  %r = scf.if %c -> i64 {
    %six = arith.constant 6 : i64
    %d = arith.divui %x, %six : i64
    scf.yield %d : i64
  } else {
    scf.yield %x : i64
  }
  return %r : i64
}

// -----

// Layout leaves: a dynamic leaf of a built shape is its operand, a static
// one a constant.

// CHECK-LABEL: sym_name = "extract_dim"
// CHECK-DAG:   %[[FOUR:.*]] = "arith.constant"() <{value = 4 : i64}>
// CHECK:       "func.return"(%arg1, %[[FOUR]], %arg0)
func.func @extract_dim(%a: i64, %b: i64) -> (i64, i64, i64) attributes {velkir.device} {
  %s = velkir.make_shape(%a, %b) : <(4, -1, -1)>
  %d2 = velkir.extract_dim %s[2] : !velkir.shape<(4, -1, -1)>
  %d0 = velkir.extract_dim %s[0] : !velkir.shape<(4, -1, -1)>
  %s2 = velkir.make_shape(%b) : <(4, -1)>
  %st = velkir.make_stride(%a) : <(-1, 1)>
  %l = velkir.make_layout %s2, %st : <(4, -1)>, <(-1, 1)> -> <<(4, -1)>, <(-1, 1)>>
  %ls = velkir.extract_stride %l : <<(4, -1)>, <(-1, 1)>> -> <(-1, 1)>
  %s0 = velkir.extract_dim %ls[0] : !velkir.stride<(-1, 1)>
  return %d2, %d0, %s0 : i64, i64, i64
}

// -----

// A leaf of a tensor's own layout is resolved through its view chain: here
// the dynamic extent of the made memref, cast to i64.

!gm = !velkir.tensor<<gm, f32>, <<(-1, 16)>, <(16, 1)>>, <<(-1, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: sym_name = "tensor_leaf"
// CHECK-DAG:   %[[SIXTEEN:.*]] = "arith.constant"() <{value = 16 : i64}>
// CHECK:       %[[I:.*]] = "arith.index_cast"(%arg0) : (i64) -> index
// CHECK:       %[[N:.*]] = "arith.index_cast"(%[[I]]) : (index) -> i64
// CHECK:       "func.return"(%[[N]], %[[SIXTEEN]])
func.func @tensor_leaf(%n: i64, %a: i64) -> (i64, i64) attributes {velkir.device} {
  %s = velkir.make_shape(%n) : <(-1, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(-1, 16)>, <(16, 1)> -> <<(-1, 16)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <gm, f32>
  %t = velkir.make_memref %p, %l : <gm, f32>, <<(-1, 16)>, <(16, 1)>> -> !gm
  %tl = velkir.extract_layout %t : !gm
  %ts = velkir.extract_shape %tl : <<(-1, 16)>, <(16, 1)>> -> <(-1, 16)>
  %d = velkir.extract_dim %ts[0] : !velkir.shape<(-1, 16)>
  %d1 = velkir.extract_dim %ts[1] : !velkir.shape<(-1, 16)>
  return %d, %d1 : i64, i64
}

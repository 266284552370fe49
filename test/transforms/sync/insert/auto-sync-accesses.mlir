// RUN: velkir-opt %s --test-velkir-auto-sync-resources --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The accesses automatic Buffer synchronization collects
// (`--test-velkir-auto-sync-resources`): one remark per accessing
// operation, then the collection's flags on the function. Operations whose
// storage effects cannot be known are refused, each with its own error.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!l1 = !velkir.tensor<<l1, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!lay = !velkir.layout<<(64)>, <(1)>>

// A write on mte2, a read-write VF on v, a read on mte3; the GM operands
// give nothing.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core []; multi-pipe [u]; cube []; vector [u]; unit-flag []}}
func.func @write_vf_read(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  // expected-remark @below {{access u 0:5 w}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  // The body's operations are the VF's: they give nothing of their own.
  // expected-remark @below {{access u 0:2 rw}}
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.ub_copy %a, %a : !ub, !ub
    velkir.vf_yield
  } {velkir.vf_arg_effects = [3 : i8]}
  // expected-remark @below {{access u 0:6 r}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  return
}

// The same Tensor twice in one VF: each position gets both effects.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core []; multi-pipe []; cube []; vector []; unit-flag []}}
func.func @vf_same_tensor_twice(%l: !lay) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  // expected-remark @below {{access u 0:2 rw, u 0:2 rw}}
  velkir.vf(%u, %u : !ub, !ub) {
  ^bb0(%a: !ub, %b: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8, 2 : i8]}
  return
}

func.func private @ext(!ub)

// A call is refused for its hidden effects, and has no effect model.
// expected-remark @below {{collection failed true, no-root false}}
func.func @call(%l: !lay) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  // expected-error @below {{automatic Buffer synchronization requires device calls to be inlined so their storage effects and hardware ID namespace are visible}}
  // expected-error @below {{Tensor operation has no storage-effect model}}
  func.call @ext(%u) : (!ub) -> ()
  return
}

// An incomplete summary is refused; what it does say is still collected.
// expected-remark @below {{collection failed true, no-root false}}
func.func @vf_incomplete(%l: !lay) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  %v = "velkir.onchip_alloc"(%l) {test.name = "v"} : (!lay) -> !ub
  // expected-error @below {{automatic synchronization requires a complete VF storage-effect summary}}
  // expected-remark @below {{access u 0:2 rw}}
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [3 : i8], velkir.vf_unknown_effects}
  // expected-error @below {{automatic synchronization requires a complete VF storage-effect summary}}
  // expected-remark @below {{access u 0:2 w}}
  velkir.vf(%u, %v : !ub, !ub) {
  ^bb0(%a: !ub, %b: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [2 : i8]}
  return
}

// A malformed summary is refused too; an element of any width still gives
// its read (bit 0) and write (bit 1).
// expected-remark @below {{collection failed true, no-root false}}
func.func @vf_wide_mask(%l: !lay) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  // expected-error @below {{automatic synchronization requires a complete VF storage-effect summary}}
  // expected-remark @below {{access u 0:2 rw}}
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [36893488147419103235 : i128]}
  return
}

// A local read by an operation without a core/PIPE; structural operations
// forwarding a local Tensor are fine.
// expected-remark @below {{collection failed true, no-root false}}
func.func @no_core_pipe(%l: !lay, %c: i1) attributes {test.auto_sync} {
  %b = "velkir.onchip_alloc"(%l) {test.name = "b"} : (!lay) -> !l1
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  %k = velkir.make_coord() : <(3)>
  // expected-error @below {{cannot assign a core/PIPE to this Tensor access for automatic synchronization}}
  %e = velkir.memref_load %b, %k : !l1, !velkir.coord<(3)>
  %s = scf.if %c -> !ub {
    scf.yield %u : !ub
  } else {
    scf.yield %u : !ub
  }
  return
}

// A Buffer argument is no allocation root ...
// expected-remark @below {{collection failed false, no-root true}}
func.func @argument_no_root(%g: !gm, %a: !ub, %z: i32) attributes {test.auto_sync} {
  velkir.dma_ub2gm %g, %a l2_cache_ctl %z : !gm, !ub
  return
}

// ... unless the kernel has logical Buffer resources: it is then a resource
// of its own.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core []; multi-pipe [arg1]; cube []; vector [arg1]; unit-flag []}}
func.func @argument_resource(%g: !gm, %a: !ub, %z: i32) attributes {test.auto_sync} {
  %r = velkir.buffer_resource %a : !ub
  // expected-remark @below {{access arg1 0:5 w}}
  velkir.dma_gm2ub %a, %g l2_cache_ctl %z : !ub, !gm
  // expected-remark @below {{access arg1 0:2 rw}}
  velkir.vf(%a : !ub) {
  ^bb0(%b: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [3 : i8]}
  return
}

// Functions without the marker are not looked at.
func.func @unmarked(%g: !gm, %a: !ub, %z: i32) {
  velkir.dma_ub2gm %g, %a l2_cache_ctl %z : !gm, !ub
  return
}

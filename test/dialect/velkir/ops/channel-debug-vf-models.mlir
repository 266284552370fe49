// RUN: velkir-opt %s --test-velkir-op-models --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Models of the VF region, debug, channel and synchronization operations:
// effects in order, speculatability, inference and pipe answers.

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gm = !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @channels(%a: !ub, %b: !ub) {
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %ch = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  // expected-remark @+1 {{effects=[Read #0 on ChannelWriteCursor, Write #0 on ChannelWriteCursor] infer}}
  %p = velkir.channel_produce %ch : <!ub, 2, same_core> -> !ub
  // expected-remark @+1 {{effects=[Read #0 on ChannelReadCursor, Write #0 on ChannelReadCursor] infer}}
  %q = velkir.channel_consume %ch : <!ub, 2, same_core> -> !ub
  // expected-remark @+1 {{effects=[Allocate <Default>] infer}}
  %r = velkir.channel_resource
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %s = velkir.channel_slot %a, %r {slot = 0 : i64} : !ub
  // expected-remark @+1 {{effects=unknown infer}}
  %br = velkir.buffer_resource %a : !ub
  // expected-remark @+1 {{effects=unknown}}
  velkir.buffer_read_completion %br : i64
  // expected-remark @+1 {{effects=unknown infer}}
  %sr = velkir.sync_resource
  // expected-remark @+1 {{effects=unknown infer}}
  %sm = velkir.sync_mutex_resource
  // expected-remark @+1 {{effects=unknown}}
  velkir.resource_boundary
  return
}

func.func @waits(%g: !gm, %k: !velkir.coord<(1, 2)>, %v: i32) {
  // expected-remark @+1 {{effects=[Read #0, Write ScalarCache]}}
  velkir.cube_busy_wait %g, %k, %v : !gm, !velkir.coord<(1, 2)>, i32
  // expected-remark @+1 {{effects=[Read #0, Write ScalarCache]}}
  velkir.vec_busy_wait %g, %k, %v : !gm, !velkir.coord<(1, 2)>, i32
  // expected-remark @+1 {{effects=[Read #0, Write ScalarCache] infer}}
  %t = velkir.try_wait %g, %k, %v : !gm, !velkir.coord<(1, 2)>, i32
  return
}

func.func @debug(%a: !ub, %x: f32, %i: index, %d: i64) {
  // expected-remark @+1 {{effects=[Read #0, Write #1, Write #2]}}
  velkir.debug_print %a, %a, %a {mode = "ring", printer_id = 0 : i64} : !ub, !ub, !ub
  // expected-remark @+1 {{effects=[Read #0, Read #1, Write #2, Write #3]}}
  velkir.debug_print_scalar %x from %a, %a, %a {mode = "ring", printer_id = 0 : i64} : f32, !ub, !ub, !ub
  // expected-remark @+1 {{effects=[Read #0, Write DebugOutput]}}
  velkir.dump_tensor %a[%i] %d, %d {dump_dtype = f16, shape = array<i64>} : !ub
  return
}

func.func @vf() {
  // expected-remark @+1 {{effects=recursive pipe=0/2}}
  velkir.vf {
    // expected-remark @+1 {{effects=unknown}}
    velkir.vf_yield
  }
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %l = velkir.get_vf_len
  // expected-remark @+1 {{effects=unknown}}
  velkir.vf_scope_begin {group = 0 : i64, mode = "simd"}
  // expected-remark @+1 {{effects=unknown}}
  velkir.vf_scope_end {group = 0 : i64}
  return
}

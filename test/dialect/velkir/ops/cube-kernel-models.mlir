// RUN: velkir-opt %s --test-velkir-op-models --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Models of the cube compute and kernel, host and system operations. The
// matmul reads its accumulator only when it accumulates and the stores read
// their destination only when atomic; a scalar dequantization scale names no
// memory. Every cube operation runs on the cube core (1); xcomm_init follows
// its core.

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1f = !velkir.tensor<<l1, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!bt = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!l1b = !velkir.tensor<<l1, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!l1s = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @matmul(%c: !l0c, %a: !l0a, %b: !l0b, %bt: !bt, %i: i1, %u: i32) {
  // expected-remark @+1 {{effects=[Write #0, Read #1, Read #2, Read <OrvCubeControl>] pipe=1/3}}
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  // expected-remark @+1 {{effects=[Write #0, Read #0, Read #1, Read #2, Read <OrvCubeControl>] pipe=1/3}}
  velkir.matmul %c, %a, %b {init = false} : !l0c, !l0a, !l0b
  // A run-time init flag may accumulate too; the bias is read after rhs.
  // expected-remark @+1 {{effects=[Write #0, Read #0, Read #1, Read #2, Read #3, Read <OrvCubeControl>] pipe=1/3}}
  velkir.matmul %c, %a, %b bias(%bt : !bt) init_value(%i) unit_flag_value(%u) : !l0c, !l0a, !l0b
  // expected-remark @+1 {{effects=[Write #0, Read #1, Read #2, Read #3, Read <OrvCubeControl>] pipe=1/3}}
  velkir.matmul %c, %a, %b bias(%bt : !bt) unit_flag_value(%u) : !l0c, !l0a, !l0b
  return
}

func.func @loads(%a: !l0a, %b: !l0b, %l1: !l1, %s: !l1s, %e: !velkir.copy_engine<identity>, %bt: !bt, %l1b: !l1b) {
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/4}}
  velkir.cube_load_a %a, %l1 using %e : !velkir.copy_engine<identity> : !l0a, !l1
  // expected-remark @+1 {{effects=[Write #0, Read #1, Read #2] pipe=1/4}}
  velkir.cube_load_b %b, %l1 mx_scale(%s : !l1s) : !l0b, !l1
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/4}}
  velkir.cube_load_bias %bt, %l1b : !bt, !l1b
  return
}

func.func @stores(%c: !l0c, %g: !gm, %l1: !l1f, %ub: !ub, %f: f32, %t: !gm, %i: i1, %u: i32) {
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/11}}
  velkir.cube_store_gm %g, %c deq_scale(%f : f32) l2_cache_ctl %u unit_flag %u : !gm, !l0c
  // expected-remark @+1 {{effects=[Read #0, Write #0, Read #1, Read #4] pipe=1/11}}
  velkir.cube_store_gm %g, %c deq_scale(%t : !gm) l2_cache_ctl %u unit_flag %u {atomic_add = true} : !gm, !l0c
  // The run-time atomic flag alone makes the store read its destination.
  // expected-remark @+1 {{effects=[Read #0, Write #0, Read #1] pipe=1/11}}
  velkir.cube_store_gm %g, %c atomic_add(%i) l2_cache_ctl %u unit_flag %u : !gm, !l0c
  // expected-remark @+1 {{effects=[Write #0, Read #1, Read #3] pipe=1/11}}
  velkir.cube_store_l1 %l1, %c deq_scale(%t : !gm) unit_flag %u : !l1f, !l0c
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/11}}
  velkir.cube_store_ub %ub, %c deq_scale(%f : f32) unit_flag %u : !ub, !l0c
  // expected-remark @+1 {{effects=[Write #0, Read #1, Read #4] pipe=1/11}}
  velkir.cube_store_ub %ub, %c deq_scale(%t : !gm) dst_subblock %u unit_flag %u : !ub, !l0c
  return
}

func.func @modes() {
  // expected-remark @+1 {{effects=[Write <OrvCubeControl>] pipe=1/1}}
  velkir.cube_enable_fp8
  // expected-remark @+1 {{effects=[Write <OrvCubeControl>] pipe=1/1}}
  velkir.cube_enable_zf32
  // expected-remark @+1 {{effects=[Write <OrvCubeControl>] pipe=1/1}}
  velkir.cube_enable_zuf8
  // expected-remark @+1 {{effects=[Write <OrvCubeControl>] pipe=1/1}}
  velkir.cube_set_fp32_mode
  // expected-remark @+1 {{effects=[Write <OrvCubeControl>] pipe=1/1}}
  velkir.cube_set_zf32_round_mode nearest_away
  // expected-remark @+1 {{effects=[Write <OrvCubeControl>] pipe=1/1}}
  velkir.cube_set_mmad_direction m
  return
}

func.func private @kernel()

func.func @kernel_and_system(%t: !gm, %o: i32, %a: i64, %v: f32) {
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %0 = velkir.get_block_idx
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %1 = velkir.get_subblock_id
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %2 = velkir.is_aiv
  // expected-remark @+1 {{effects=unknown infer}}
  %3 = velkir.get_system_cycle
  // expected-remark @+1 {{effects=unknown infer}}
  %4 = velkir.get_squeeze_status
  // expected-remark @+1 {{effects=unknown}}
  velkir.kernel_launch @kernel(%a) []
  // expected-remark @+1 {{effects=[Write #0] infer pipe=1/1}}
  %h = velkir.xcomm_init %t, %o core aic : !gm
  // expected-remark @+1 {{effects=[Write #0] infer pipe=0/1}}
  %g = velkir.xcomm_init %t, %o core aiv : !gm
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>]}}
  velkir.xcomm_drain %h, %a core aic
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>]}}
  velkir.read_nbi %h, %a, %a, %a, %a core aic
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>]}}
  velkir.write_nbi %h, %a, %a, %v, %a core aiv : f32
  return
}

// RUN: velkir-opt %s --test-velkir-op-models --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Models of the high-level copies. Every copy writes its destination before
// reading its source; an atomic copy reads its destination first, whether
// the attribute or the run-time operand asks; a tensor scale is read last.
// mem_copy runs on no fixed pipe; the multi copies derive core and pipe from
// their first source or destination.

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l116 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, i32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!deq = !velkir.tensor<<l1, i64>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

func.func @models(%gm: !gm16, %ub: !ub16, %l1: !l116, %l0c: !l0c, %t: !deq,
                  %f: i1, %c: i32) {
  %z = arith.constant 0 : i32
  // expected-remark @+1 {{effects=[Write #0, Read #1]}}
  velkir.mem_copy %ub, %gm l2_cache_ctl %z unit_flag %z : !ub16, !gm16
  // expected-remark @+1 {{effects=[Read #0, Write #0, Read #1]}}
  velkir.mem_copy %gm, %ub atomic_add(%f) l2_cache_ctl %z unit_flag %z : !gm16, !ub16
  // expected-remark @+1 {{effects=[Read #0, Write #0, Read #1]}}
  velkir.mem_copy %gm, %ub l2_cache_ctl %z unit_flag %z {atomic_add = true} : !gm16, !ub16
  // expected-remark @+1 {{effects=[Write #0, Read #1, Read #4]}}
  velkir.mem_copy %ub, %l0c deq_scale(%t : !deq) l2_cache_ctl %z unit_flag %z : !ub16, !l0c
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/5}}
  velkir.dma_gm2l1 %l1, %gm l2_cache_ctl %c : !l116, !gm16
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=0/5}}
  velkir.dma_gm2ub %ub, %gm l2_cache_ctl %c : !ub16, !gm16
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=0/6}}
  velkir.dma_ub2gm %gm, %ub l2_cache_ctl %c : !gm16, !ub16
  // expected-remark @+1 {{effects=[Read #0, Write #0, Read #1] pipe=0/6}}
  velkir.dma_ub2gm %gm, %ub atomic_add(%f) l2_cache_ctl %c : !gm16, !ub16
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=0/6}}
  velkir.dma_ub2l1 %l1, %ub : !l116, !ub16
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=0/2}}
  velkir.ub_copy %ub, %ub : !ub16, !ub16
  // expected-remark @+1 {{effects=[Write #0, Write #1, Write #2, Read #3] pipe=0/5}}
  velkir.multi_dst_copy[%ub, %ub, %ub], %gm l2_cache_ctl %z : !ub16, !ub16, !ub16, !gm16
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/5}}
  velkir.multi_dst_copy[%l1], %gm l2_cache_ctl %z : !l116, !gm16
  // expected-remark @+1 {{effects=[Write #0, Read #2, Read #3, Read #4] pipe=1/5}}
  velkir.multi_src_copy %l1, [%gm, %gm, %gm] l2_cache_ctl %z : !l116, !gm16, !gm16, !gm16
  // expected-remark @+1 {{effects=[Write #0, Read #2] pipe=0/5}}
  velkir.multi_src_copy %ub, [%gm] l2_cache_ctl %z : !ub16, !gm16
  // expected-remark @+1 {{effects=[Write #0, Read #2] pipe=0/6}}
  velkir.multi_src_copy %l1, [%ub] l2_cache_ctl %z : !l116, !ub16
  return
}

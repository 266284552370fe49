// RUN: %python %S/Inputs/choice_writes_table.py velkir-opt velkir-translate '%velkir_pipeline' %S/Inputs/choice-writes.table %if orvanec-syntax-check %{'%orvanec-syntax-check'%} \
// RUN:   | FileCheck %s --implicit-check-not=NOT --implicit-check-not=refused --implicit-check-not=nothing --implicit-check-not='lock model:'
//
// Writes by the direction-specific copies into a tile chosen at run time
// (Inputs/choice-writes.table), through the default pipeline: a DMA into a
// tensor_select, an arith.select, an scf.if result, a pair carried in
// iter_args (with the load before the loop), a Channel slot, a choice by a
// kernel argument and a pipelined double buffer; a UB copy, a GM -> L1 DMA
// and the two cube loads into a tensor_select. Each compiles, is lowered
// exactly as the same kernel with its copies written as velkir.mem_copy,
// writes one of two tiles at distinct bytes, takes the lock of the chosen
// tile's Buffer ID for the write, translates
// (and passes the syntax check), and runs clean in the Buffer lock model for
// every branch value and trip counts 0 to 4. A writer without a rule is
// refused with an error that names it, the choice and what to write
// instead.

// CHECK:      kernel tensor_select: compiles
// CHECK-NEXT: kernel tensor_select: lowered as its mem_copy twin
// CHECK-NEXT: kernel tensor_select: write orvvec.copy_gm2ub into the tile at byte 0 or 256 under get_buf mte2 selected
// CHECK-NEXT: kernel tensor_select: translates
// CHECK-NEXT: kernel tensor_select: lock model ok (10 rows)
// CHECK:      kernel arith_select: lowered as its mem_copy twin
// CHECK-NEXT: kernel arith_select: write orvvec.copy_gm2ub into the tile at byte 0 or 256 under get_buf mte2 selected
// CHECK:      kernel arith_select: lock model ok (10 rows)
// CHECK:      kernel scf_if_result: lowered as its mem_copy twin
// CHECK-NEXT: kernel scf_if_result: write orvvec.copy_gm2ub into the tile at byte 0 or 256 under get_buf mte2 selected
// CHECK:      kernel scf_if_result: lock model ok (10 rows)
// CHECK:      kernel iter_args_pair: lowered as its mem_copy twin
// CHECK-NEXT: kernel iter_args_pair: write orvvec.copy_gm2ub into the tile at byte 256 in the first iteration under get_buf mte2 selected
// CHECK:      kernel iter_args_pair: lock model ok (10 rows)
// CHECK:      kernel channel_produce: lowered as its mem_copy twin
// CHECK-NEXT: kernel channel_produce: write orvvec.copy_gm2ub into the tile at byte 0 or 256 under get_buf mte2 selected
// CHECK:      kernel channel_produce: lock model ok (10 rows)
// CHECK:      kernel straight_line: lowered as its mem_copy twin
// CHECK-NEXT: kernel straight_line: write orvvec.copy_gm2ub into the tile at byte 0 or 256 under get_buf mte2 selected
// CHECK:      kernel straight_line: lock model ok (10 rows)
// CHECK:      kernel pipelined: lowered as its mem_copy twin
// CHECK-NEXT: kernel pipelined: write orvvec.copy_gm2ub into the tile at byte 0 or 256 under get_buf mte2 selected
// CHECK:      kernel pipelined: lock model ok (10 rows)
// CHECK:      kernel ub_copy: lowered as its mem_copy twin
// CHECK-NEXT: kernel ub_copy: write orvvec.vf into the tile at byte 512 or 768 under get_buf v selected, v selected
// CHECK:      kernel ub_copy: lock model ok (10 rows)
// CHECK:      kernel dma_gm2l1: lowered as its mem_copy twin
// CHECK-NEXT: kernel dma_gm2l1: write orvcube.copy_gm2l1 into the tile at byte 0 or 512 under get_buf mte2 selected
// CHECK:      kernel dma_gm2l1: lock model ok (10 rows)
// CHECK:      kernel cube_load_a: lowered as its mem_copy twin
// CHECK-NEXT: kernel cube_load_a: write orvcube.copy_l12l0a into the tile at byte 0 or 512 under get_buf mte1 selected, mte1 fixed
// CHECK:      kernel cube_load_a: lock model ok (10 rows)
// CHECK:      kernel cube_load_b: lowered as its mem_copy twin
// CHECK-NEXT: kernel cube_load_b: write orvcube.copy_l12l0b into the tile at byte 0 or 512 under get_buf mte1 selected, mte1 fixed
// CHECK-NEXT: kernel cube_load_b: translates
// CHECK-NEXT: kernel cube_load_b: lock model ok (10 rows)
// CHECK-NEXT: kernel no_rule: refused: 'velkir.multi_dst_copy' has no access-shape rule for a write into a tile chosen at run time by 'velkir.tensor_select'; write the copy as 'velkir.mem_copy', or write through a 'velkir.local_slice' or 'velkir.tile_slice' view of the choice

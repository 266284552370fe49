// Copies into an on-chip slot move exactly the slot's bytes when run: the
// NDDMA GM->UB copy (a source of the slot's rank and of another rank) and
// the GM->L1 copy without a format engine, from GM tensors with static and
// run-time extents (0, 1, the slot's extent and its neighbours, 2^31 and
// 2^32 + 3). `Inputs/nddma-gm2l1-run-cases.py` writes the kernels and a
// driver that knows, from the two tensors' types, which GM element belongs
// on which on-chip element; the kernels' device code is compiled on the
// host against the executable copy stand-in `orvanec-host-exec/copies.h`,
// which carries out the copy calls over host arrays standing for UB and
// L1 (the driver puts guard bytes in all the rest) and reports any GM read
// outside the tensor. Any undefined behaviour ends the run.
//
// REQUIRES: orvanec-syntax-check
// RUN: %python %S/Inputs/nddma-gm2l1-run-cases.py %t
// RUN: velkir-opt %t/kernels.mlir --pass-pipeline='%velkir_pipeline' -o %t/lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t/lowered.mlir -o %t/kernels.cpp
// RUN: %orvanec-syntax-check %t/kernels.cpp
// RUN: %python %S/Inputs/scalar_arith_cases.py extract %t/kernels.cpp %t/bodies.cpp
// RUN: %python %S/Inputs/nddma-gm2l1-run-cases.py rebase %t/bodies.cpp %t/host.cpp
// RUN: cat %t/host.cpp %t/driver.cpp > %t/run.cpp
// RUN: %orvanec-host-link -std=c++17 -O1 -fsanitize=undefined -fno-sanitize-recover=all -include %S/Inputs/scalar-host-standin.h -include %velkir_src_root/test/orvanec-host-exec/copies.h %t/run.cpp -o %t/run
// RUN: %t/run 2>&1 | FileCheck %s --implicit-check-not='runtime error' --implicit-check-not='copy error'

// CHECK-NOT: {{error|wrong byte|runtime error}}
// CHECK: {{^}}[[N:[0-9]+]] of [[N]] runs move exactly their bytes

// Every pass of the system on every input of the test suite and of the
// examples that parses and verifies, a fresh context per file (eight files
// to a process: each process pays the tools' start-up once, and a fault's
// stack trace names its file and piece): no crash, no sanitizer report and
// no pass that succeeds leaving invalid IR.
// RUN: find %velkir_src_root/test %velkir_src_root/examples -name '*.mlir' | xargs -n 8 -P 2 velkir-pass-sweep > %t.log

// The sweep parses its pieces, runs the road pipeline to the end and
// translates what it lowers; pieces that do not parse or verify are
// skipped.
// RUN: velkir-pass-sweep %s %velkir_src_root/examples/vector_kernel.mlir %velkir_src_root/examples/cube_kernel.mlir | FileCheck %s
// CHECK: swept 3 modules with {{[0-9]+}} passes (2 pieces skipped: not parsed or not verified); 3 lowered by the road pipeline, 3 of them translated; 0 faults

// The passes it runs are the system's own, as declared.
// RUN: velkir-pass-sweep --list-passes | sort > %t.listed
// RUN: grep -ho 'Pass<"[^"]*"' %velkir_src_root/transforms/kernel/Passes.td %velkir_src_root/transforms/kernel/OrvVecPasses.td | sed -e 's/^Pass<"//' -e 's/"$//' | sort > %t.declared
// RUN: diff %t.declared %t.listed

func.func @plain(%a: i32) -> i32 {
  return %a : i32
}

// -----

func.func @does_not_parse(

// -----

func.func @does_not_verify() -> i32 {
  return
}

// RUN: velkir-opt %s --split-mix-kernel --mlir-print-debuginfo | FileCheck %s

// Adjacent scf.if ops on one condition left in a half after pruning become
// one, bodies in order, whatever their attributes or else branches; a change
// of condition starts a new one. The combined op takes the last one's
// location.

// CHECK-LABEL: func.func @k_aiv
// CHECK:         scf.if %arg0 {
// CHECK-NEXT:      orvvec.get_buf mte2, %{{.*}}, 0 loc(#[[L0:loc[0-9]*]])
// CHECK-NEXT:      orvvec.get_buf mte2, %{{.*}}, 0 loc(#[[L1:loc[0-9]*]])
// CHECK-NEXT:      orvvec.get_buf mte2, %{{.*}}, 0 loc(#[[L2:loc[0-9]*]])
// CHECK-NEXT:      orvvec.release_buf mte2, %{{.*}}, 0 loc(#[[R0:loc[0-9]*]])
// CHECK-NEXT:      orvvec.release_buf mte2, %{{.*}}, 0 loc(#[[R2:loc[0-9]*]])
// CHECK-NEXT:    } else {
// CHECK-NEXT:      orvvec.release_buf mte2, %{{.*}}, 0 loc(#[[R1:loc[0-9]*]])
// CHECK-NEXT:    } loc(#[[IFP:loc[0-9]*]])
// CHECK-NEXT:    scf.if %arg1 {
// CHECK-NEXT:      orvvec.get_buf mte3, %{{.*}}, 0
// CHECK-NEXT:      orvvec.get_buf mte3, %{{.*}}, 0
// CHECK-NEXT:    } loc(#[[IFQ:loc[0-9]*]])
// CHECK-NEXT:    return
// CHECK-DAG:   #[[L0]] = loc("{{.*}}":37:
// CHECK-DAG:   #[[L1]] = loc("{{.*}}":40:
// CHECK-DAG:   #[[L2]] = loc("{{.*}}":43:
// CHECK-DAG:   #[[R0]] = loc("{{.*}}":46:
// CHECK-DAG:   #[[R1]] = loc("{{.*}}":48:
// CHECK-DAG:   #[[R2]] = loc("{{.*}}":51:
// CHECK-DAG:   #[[IFP]] = loc("{{.*}}":50:
// CHECK-DAG:   #[[IFQ]] = loc("{{.*}}":56:
func.func @k(%p: i1, %q: i1) attributes {velkir.device} {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  orvcube.get_buf mte1, %c0, 0
  scf.if %p {
    orvvec.get_buf mte2, %c0, 0
  }
  scf.if %p {
    orvvec.get_buf mte2, %c1, 0
  } {tag}
  scf.if %p {
    orvvec.get_buf mte2, %c2, 0
  }
  scf.if %p {
    orvvec.release_buf mte2, %c0, 0
  } else {
    orvvec.release_buf mte2, %c1, 0
  }
  scf.if %p {
    orvvec.release_buf mte2, %c2, 0
  }
  scf.if %q {
    orvvec.get_buf mte3, %c0, 0
  }
  scf.if %q {
    orvvec.get_buf mte3, %c1, 0
  }
  orvcube.release_buf mte1, %c0, 0
  return
}

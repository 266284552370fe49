// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// The bytecode holds the types in their own encoding, not as text.
// RUN: velkir-opt %s --emit-bytecode | not grep -a "!orvvec\."

// The five register types print as written; any element type is accepted by
// the type itself.
// CHECK-LABEL: func.func private @register_types
// CHECK-SAME: !orvvec.vreg<f16>, !orvvec.vreg<bf16>, !orvvec.vreg<ui32>
// CHECK-SAME: !orvvec.vreg<i64>, !orvvec.vreg<index>, !orvvec.vreg<!orvvec.mask>
// CHECK-SAME: !orvvec.mask, !orvvec.uload_reg, !orvvec.ustore_reg, !orvvec.addr_reg
func.func private @register_types(!orvvec.vreg<f16>, !orvvec.vreg<bf16>,
    !orvvec.vreg<ui32>, !orvvec.vreg<i64>, !orvvec.vreg<index>,
    !orvvec.vreg<!orvvec.mask>, !orvvec.mask, !orvvec.uload_reg,
    !orvvec.ustore_reg, !orvvec.addr_reg)

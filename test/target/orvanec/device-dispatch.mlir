// RUN: velkir-translate --mlir-to-orvanec %s | FileCheck %s
// RUN: velkir-translate --mlir-to-orvanec %s > %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// Descriptor operations, a select of tensors and pointers that only
// descriptors consume are folded into other text: they write nothing and
// bind no name (an unbound name would fail the translation).

!t = !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>

// CHECK-LABEL: void k()
// CHECK: {{^    }}orv_set_l12l0_padding_val(static_cast<uint64_t>(0));
// CHECK-EMPTY:
// CHECK-EMPTY:
// CHECK-NEXT: {{^    }}vector_bool vmask;
// CHECK-NEXT: {{^    }}orv_sync();
// CHECK-NEXT: {{^}}}
module {
  func.func @k(%t: !t, %u: !t, %c: i1) attributes {velkir.core = "aiv", velkir.device} {
    %s = velkir.make_shape() : <(8)>
    %st = velkir.make_stride() : <(1)>
    %l = velkir.make_layout %s, %st : <(8)>, <(1)> -> <<(8)>, <(1)>>
    %sel = arith.select %c, %t, %u : !t
    %p = velkir.extract_pointer %t : !t
    %m = velkir.make_memref %p, %l : <ub, f16>, <<(8)>, <(1)>> -> !t
    %q = velkir.extract_pointer %u : !t
    orvvec.sync_all
    return
  }
}

// Scalar arith operations in device code: integer constants and what folds
// from them print as literals, the rest as declarations.
//
// RUN: velkir-translate --mlir-to-orvanec %s | FileCheck %s
// RUN: velkir-translate --mlir-to-orvanec %s > %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// CHECK-LABEL: __simd_vf__ inline void k_vf0(int32_t arg0, float arg1, int8_t arg2, int64_t arg3)
// CHECK-NEXT: {
// CHECK-NEXT: {{^    }}vector_bool vmask;
// CHECK-NEXT: {{^    }}int32_t [[S:t[0-9]+]] = (int32_t)((uint32_t)arg0 + (uint32_t)4);
// The remainder is formed in a block of its own (scalar-arith-forms.mlir
// checks it line by line).
// CHECK-NEXT: {{^    }}float [[R:t[0-9]+]] = arg1;
// CHECK-NEXT: {{^    }}{
// CHECK-NEXT: {{^        }}float fmod_rest{{[0-9]+}} = arg1 < 0.0f ? -arg1 : arg1;
// CHECK:      {{^            }}[[R]] = arg1 < 0.0f ? -fmod_rest{{[0-9]+}} : fmod_rest{{[0-9]+}};
// CHECK-NEXT: {{^        }}}
// CHECK-NEXT: {{^    }}}
// CHECK-NEXT: {{^    }}float [[MIN:t[0-9]+]] = (float)__builtin_qzt_fminf(arg1, [[R]]);
// CHECK-NEXT: {{^    }}bool [[C:cmp[0-9]+]] = (((arg1 != arg1) || ([[MIN]] != [[MIN]])) || arg1 < [[MIN]]);
// CHECK-NEXT: {{^    }}int8_t [[N:t[0-9]+]] = (int8_t)[[S]];
// CHECK-NEXT: {{^    }}int32_t [[U:t[0-9]+]] = (int32_t)(uint8_t)[[N]];
// CHECK-NEXT: {{^    }}int32_t sel{{[0-9]+}} = [[C]] ? [[S]] : [[U]];
// A literal truncated to i8 keeps the i8 value.
// CHECK-NEXT: {{^    }}int8_t t{{[0-9]+}} = (int8_t)((uint32_t)(uint8_t)44 + (uint32_t)(uint8_t)arg2);
// Index arithmetic of literals folds.
// CHECK-NEXT: {{^    }}bool cmp{{[0-9]+}} = 12 == arg3;
// CHECK-NEXT: {{^    }}bool cmp{{[0-9]+}} = (uint32_t)(uint8_t)arg2 >= (uint32_t)(uint8_t)44;
// CHECK-NEXT: {{^    }}half [[H:c[0-9]+]] = (half)0.5f;
// CHECK-NEXT: {{^    }}float c{{[0-9]+}} = -__builtin_inff();
// CHECK-NEXT: {{^    }}half t{{[0-9]+}} = -[[H]];
// CHECK-NEXT: {{^}}}
// CHECK-LABEL: void k()
// CHECK: {{^    }}float [[F:c[0-9]+]] = 1.5f;
// CHECK-NEXT: {{^    }}k_vf0(3, [[F]], -1, 7);
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %c3 = arith.constant 3 : i32
    %f = arith.constant 1.5 : f32
    %m1 = arith.constant 255 : i8
    %c7 = arith.constant 7 : index
    orvvec.vf(%c3, %f, %m1, %c7 : i32, f32, i8, index) {
    ^bb0(%x: i32, %y: f32, %b: i8, %i: index):
      %c4 = arith.constant 4 : i32
      %s = arith.addi %x, %c4 : i32
      %r = arith.remf %y, %y : f32
      %m = arith.minnumf %y, %r : f32
      %c = arith.cmpf ult, %y, %m : f32
      %t = arith.trunci %s : i32 to i8
      %u = arith.extui %t : i8 to i32
      %sel = arith.select %c, %s, %u : i32
      %c300 = arith.constant 300 : i32
      %n = arith.trunci %c300 : i32 to i8
      %sum = arith.addi %n, %b : i8
      %c7i = arith.constant 7 : i32
      %idx = arith.index_cast %c7i : i32 to index
      %c5 = arith.constant 5 : index
      %twelve = arith.addi %idx, %c5 : index
      %eq = arith.cmpi eq, %twelve, %i : index
      %uge = arith.cmpi uge, %b, %n : i8
      %h = arith.constant 0.5 : f16
      %inf = arith.constant 0xFF800000 : f32
      %neg = arith.negf %h : f16
      orvvec.vf_yield
    }
    return
  }
}

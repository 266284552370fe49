// The text of the scalar arith forms whose C meaning differs from MLIR's
// unless written with care, one group a kind: unsigned division of i64 and
// index, index arithmetic (both through uint64_t), the most negative i64
// literal, i1 read as signed (true is -1), sign extension of i1, narrowing
// to i1 (bit 0; fptosi truncates first), bf16 constants (the f32 digits of
// their value) and the device remainder (exact long division; the device
// has no fmod). The first VF function takes the operands as arguments, the
// second receives what folds from literals. Next to each group, a form that
// was right already. scalar-arith-run.mlir runs these forms.
//
// RUN: velkir-translate --mlir-to-orvanec %s | FileCheck %s
// RUN: velkir-translate --mlir-to-orvanec %s > %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// CHECK-LABEL: __simd_vf__ inline void k_vf0(int64_t arg0, int64_t arg1, int64_t arg2, int64_t arg3, bool arg4, bool arg5, int32_t arg6, float arg7, float arg8, bfloat16_t arg9)
// CHECK-NEXT: {
// CHECK-NEXT: {{^    }}vector_bool vmask;
// 1. Unsigned division and remainder of i64 and index; i32 as before.
// CHECK-NEXT: {{^    }}int64_t t{{[0-9]+}} = (int64_t)((uint64_t)arg0 / (uint64_t)arg1);
// CHECK-NEXT: {{^    }}int64_t t{{[0-9]+}} = (int64_t)((uint64_t)arg2 % (uint64_t)arg3);
// CHECK-NEXT: {{^    }}int32_t t{{[0-9]+}} = (int32_t)((uint32_t)arg6 / (uint32_t)arg6);
// 2. Index addition, subtraction and multiplication wrap.
// CHECK-NEXT: {{^    }}int64_t t{{[0-9]+}} = (int64_t)((uint64_t)arg2 + (uint64_t)arg3);
// CHECK-NEXT: {{^    }}int64_t t{{[0-9]+}} = (int64_t)((uint64_t)arg2 - (uint64_t)arg3);
// CHECK-NEXT: {{^    }}int64_t t{{[0-9]+}} = (int64_t)((uint64_t)arg2 * (uint64_t)arg3);
// 3. The most negative i64 is a signed expression wherever it is used.
// CHECK-NEXT: {{^    }}bool cmp{{[0-9]+}} = arg0 < (int64_t)(-9223372036854775807LL - 1);
// CHECK-NEXT: {{^    }}float t{{[0-9]+}} = (float)(int64_t)(-9223372036854775807LL - 1);
// 4. Signed predicates, minsi and maxsi read an i1 as 0 or -1; equality and
//    unsigned predicates as before.
// CHECK-NEXT: {{^    }}bool cmp{{[0-9]+}} = -(int32_t)arg4 < -(int32_t)arg5;
// CHECK-NEXT: {{^    }}bool cmp{{[0-9]+}} = -(int32_t)arg4 >= -(int32_t)arg5;
// CHECK-NEXT: {{^    }}bool t{{[0-9]+}} = (-(int32_t)arg4 < -(int32_t)arg5 ? arg4 : arg5);
// CHECK-NEXT: {{^    }}bool t{{[0-9]+}} = (-(int32_t)arg4 > -(int32_t)arg5 ? arg4 : arg5);
// CHECK-NEXT: {{^    }}bool cmp{{[0-9]+}} = arg4 == arg5;
// CHECK-NEXT: {{^    }}bool cmp{{[0-9]+}} = (uint32_t)(uint8_t)arg4 < (uint32_t)(uint8_t)arg5;
// 5. extsi, sitofp and index_cast sign-extend an i1; extui as before.
// CHECK-NEXT: {{^    }}int32_t t{{[0-9]+}} = (int32_t)-(int32_t)arg4;
// CHECK-NEXT: {{^    }}float t{{[0-9]+}} = (float)-(int32_t)arg4;
// CHECK-NEXT: {{^    }}int64_t t{{[0-9]+}} = -(int32_t)arg4;
// CHECK-NEXT: {{^    }}int32_t t{{[0-9]+}} = (int32_t)(uint8_t)arg4;
// 6. trunci, index_cast and index_castui to i1 keep bit 0, fptosi truncates
//    first; fptoui as before.
// CHECK-NEXT: {{^    }}bool t{{[0-9]+}} = (arg6 & 1) != 0;
// CHECK-NEXT: {{^    }}bool t{{[0-9]+}} = (arg2 & 1) != 0;
// CHECK-NEXT: {{^    }}bool t{{[0-9]+}} = ((uint64_t)arg2 & 1) != 0;
// CHECK-NEXT: {{^    }}bool t{{[0-9]+}} = (bool)(int32_t)arg7;
// CHECK-NEXT: {{^    }}bool t{{[0-9]+}} = (bool)(uint8_t)arg7;
// 7. bf16 0x3DCD is 0.10009765625 (f32 0.100097656), not bf16's 0.1001.
// CHECK-NEXT: {{^    }}bfloat16_t [[BC:c[0-9]+]] = (bfloat16_t)0.100097656f;
// CHECK-NEXT: {{^    }}bfloat16_t t{{[0-9]+}} = arg9 + [[BC]];
// 8. remf: the exact remainder with the sign of the dividend.
// CHECK-NEXT: {{^    }}float [[R:t[0-9]+]] = arg7;
// CHECK-NEXT: {{^    }}{
// CHECK-NEXT: {{^        }}float [[REST:fmod_rest[0-9]+]] = arg7 < 0.0f ? -arg7 : arg7;
// CHECK-NEXT: {{^        }}float [[DIV:fmod_div[0-9]+]] = arg8 < 0.0f ? -arg8 : arg8;
// CHECK-NEXT: {{^        }}if (!([[REST]] < __builtin_inff()) || !([[DIV]] > 0.0f)) {
// CHECK-NEXT: {{^            }}[[R]] = arg7 != arg7 ? arg7 : (arg8 != arg8 ? arg8 : __builtin_nanf(""));
// CHECK-NEXT: {{^        }}} else if ([[REST]] >= [[DIV]]) {
// CHECK-NEXT: {{^            }}float [[MUL:fmod_mul[0-9]+]] = [[DIV]];
// CHECK-NEXT: {{^            }}while ([[MUL]] + [[MUL]] <= [[REST]])
// CHECK-NEXT: {{^                }}[[MUL]] = [[MUL]] + [[MUL]];
// CHECK-NEXT: {{^            }}while ([[MUL]] >= [[DIV]]) {
// CHECK-NEXT: {{^                }}if ([[REST]] >= [[MUL]])
// CHECK-NEXT: {{^                    }}[[REST]] = [[REST]] - [[MUL]];
// CHECK-NEXT: {{^                }}[[MUL]] = [[MUL]] * 0.5f;
// CHECK-NEXT: {{^            }}}
// CHECK-NEXT: {{^            }}[[R]] = arg7 < 0.0f ? -[[REST]] : [[REST]];
// CHECK-NEXT: {{^        }}}
// CHECK-NEXT: {{^    }}}
// CHECK-NEXT: {{^}}}

// What folds from literals: -1 divui 3 and -1 remui 10 unsigned, the most
// negative i64, extsi and index_cast of true (-1), trunci of 2 to i1 (0).
// CHECK-LABEL: __vector__ __global__ __aicore__ void k()
// CHECK: {{^    }}bfloat16_t c{{[0-9]+}} = (bfloat16_t)0.100097656f;
// CHECK-NEXT: {{^    }}k_vf0(-1, 3, -1, 10, 1, 1, 2, c{{[0-9]+}}, c{{[0-9]+}}, c{{[0-9]+}});
// CHECK-NEXT: {{^    }}k_vf1(6148914691236517205, 5, (int64_t)(-9223372036854775807LL - 1), -1, -1, 0);

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %m1 = arith.constant -1 : i64
    %c3 = arith.constant 3 : i64
    %im1 = arith.constant -1 : index
    %c10 = arith.constant 10 : index
    %t = arith.constant true
    %c2 = arith.constant 2 : i32
    %f = arith.constant 0.5 : f32
    %bf = arith.constant 0.1 : bf16
    orvvec.vf(%m1, %c3, %im1, %c10, %t, %t, %c2, %f, %f, %bf : i64, i64, index, index, i1, i1, i32, f32, f32, bf16) {
    ^bb0(%a: i64, %b: i64, %x: index, %y: index, %p: i1, %q: i1, %n: i32, %u: f32, %v: f32, %h: bf16):
      %d0 = arith.divui %a, %b : i64
      %d1 = arith.remui %x, %y : index
      %d2 = arith.divui %n, %n : i32
      %w0 = arith.addi %x, %y : index
      %w1 = arith.subi %x, %y : index
      %w2 = arith.muli %x, %y : index
      %min = arith.constant -9223372036854775808 : i64
      %l0 = arith.cmpi slt, %a, %min : i64
      %l1 = arith.sitofp %min : i64 to f32
      %s0 = arith.cmpi slt, %p, %q : i1
      %s1 = arith.cmpi sge, %p, %q : i1
      %s2 = arith.minsi %p, %q : i1
      %s3 = arith.maxsi %p, %q : i1
      %s4 = arith.cmpi eq, %p, %q : i1
      %s5 = arith.cmpi ult, %p, %q : i1
      %e0 = arith.extsi %p : i1 to i32
      %e1 = arith.sitofp %p : i1 to f32
      %e2 = arith.index_cast %p : i1 to index
      %e3 = arith.extui %p : i1 to i32
      %n0 = arith.trunci %n : i32 to i1
      %n1 = arith.index_cast %x : index to i1
      %n2 = arith.index_castui %x : index to i1
      %n3 = arith.fptosi %u : f32 to i1
      %n4 = arith.fptoui %u : f32 to i1
      %bc = arith.constant 0.1 : bf16
      %bs = arith.addf %h, %bc : bf16
      %r = arith.remf %u, %v : f32
      orvvec.vf_yield
    }
    // The folded path.
    %fd0 = arith.divui %m1, %c3 : i64
    %fd1 = arith.remui %im1, %c10 : index
    %min = arith.constant -9223372036854775808 : i64
    %fe0 = arith.extsi %t : i1 to i32
    %fe1 = arith.index_cast %t : i1 to index
    %fn0 = arith.trunci %c2 : i32 to i1
    orvvec.vf(%fd0, %fd1, %min, %fe0, %fe1, %fn0 : i64, index, i64, i32, index, i1) {
    ^bb0(%a: i64, %b: index, %c: i64, %d: i32, %e: index, %g: i1):
      orvvec.vf_yield
    }
    return
  }
}

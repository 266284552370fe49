// Host bodies: dimension extraction, host loops, data-structure locals,
// kernel argument structures of tensor views and kernel launches with their
// profiling calls.
//
// RUN: velkir-translate --mlir-to-orvanec --split-input-file %s | FileCheck %s --strict-whitespace
// RUN: velkir-translate --mlir-to-orvanec --split-input-file --output-split-marker=//@@ %s \
// RUN:   | awk 'BEGIN{n=0} /^\/\/@@/{n++; next} {print > ("%t." n ".cpp")}'
// RUN: %orvanec-syntax-check %t.0.cpp
// RUN: %orvanec-syntax-check %t.1.cpp
// RUN: %orvanec-syntax-check %t.2.cpp
// RUN: %orvanec-syntax-check %t.3.cpp
// RUN: %orvanec-syntax-check %t.4.cpp
// RUN: %orvanec-syntax-check %t.5.cpp
// RUN: %orvanec-syntax-check %t.6.cpp
// REQUIRES: orvanec-syntax-check

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>
!v = !velkir.tensor<<gm, f32>, <<(4, -1, -1)>, <(-1, 8, 1)>>, <<(4, -1, -1)>, <(-1, 8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ref = !velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f32], [0, 4], 8, 4>>

// Host arguments read their frame members; a view gets a local kernel
// argument structure whose dynamic extents and strides come from the
// make_shape and make_stride operands in leaf order.
// CHECK-LABEL: static int32_t host__tolvern_invoke_impl(
// CHECK: return 3;
// CHECK-NEXT: {{^}}    int64_t [[D:dim[0-9]+]] = __tolverndsl_frame->slot0.shape[1];
// CHECK-NEXT: {{^}}    int64_t dim{{[0-9]+}} = __tolverndsl_frame->slot5.physical_stride[2];
// CHECK-NEXT: {{^}}    int64_t dim{{[0-9]+}} = __tolverndsl_frame->slot4;
// CHECK-NEXT: {{^}}    int64_t dim{{[0-9]+}} = 4;
// CHECK-NEXT: {{^}}    KernelArgTensor_float_3d [[V:arg[0-9]+]]{};
// CHECK-NEXT: {{^}}    [[V]].ptr = (__gm__ float*)(uintptr_t)(uint64_t)(__tolverndsl_frame->slot2);
// CHECK-NEXT: {{^}}    [[V]].shape[0] = 4;
// CHECK-NEXT: {{^}}    [[V]].shape[1] = __tolverndsl_frame->slot3;
// CHECK-NEXT: {{^}}    [[V]].shape[2] = __tolverndsl_frame->slot4;
// CHECK-NEXT: {{^}}    [[V]].stride[0] = __tolverndsl_frame->slot4;
// CHECK-NEXT: {{^}}    [[V]].stride[1] = 8;
// CHECK-NEXT: {{^}}    [[V]].stride[2] = 1;
// A block count from the frame is checked before the launch's profiling call.
// CHECK-NEXT: {{^}}    if (__tolverndsl_frame->slot1 < 0 || __tolverndsl_frame->slot1 > 4294967295LL) return 5;
// Without profiling metadata the callee names itself twice.
// CHECK-NEXT: {{^}}    if (__tolverndsl_profile) {
// CHECK-NEXT: {{^}}        int32_t status = __tolverndsl_profile->begin(__tolverndsl_profile->context, "k", "k", __tolverndsl_frame->slot1, 2U, 0U, __tolverndsl_stream, nullptr, 0);
// CHECK-NEXT: {{^}}        if (status) return status;
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}    k<<<__tolverndsl_frame->slot1, 0, __tolverndsl_stream>>>(__tolverndsl_frame->slot0, [[V]], __tolverndsl_frame->slot6.ptr, [[D]]);
// CHECK-NEXT: {{^}}    if (__tolverndsl_profile) {
// CHECK-NEXT: {{^}}        int32_t status = __tolverndsl_profile->end(__tolverndsl_profile->context);
// CHECK-NEXT: {{^}}        if (status) return status;
// CHECK-NEXT: {{^}}    }
// Profiled tensors, the cube kernel kinds and escaped names.
// CHECK-NEXT: {{^}}    if (__tolverndsl_frame->slot1 < 0 || __tolverndsl_frame->slot1 > 4294967295LL) return 5;
// CHECK-NEXT: {{^}}    if (__tolverndsl_profile) {
// CHECK-NEXT: {{^}}        const ProfilingTensorV1 tensors[] = {
// CHECK-NEXT: {{^}}            {0, 0U, 2U, 2, __tolverndsl_frame->slot0.shape},
// CHECK-NEXT: {{^}}            {1, 1U, 29U, 2, __tolverndsl_frame->slot5.shape},
// CHECK-NEXT: {{^}}        };
// CHECK-NEXT: {{^}}        int32_t status = __tolverndsl_profile->begin(__tolverndsl_profile->context, "mm\"q\\\n\tx\001", "MatMul", __tolverndsl_frame->slot1, 0U, 0U, __tolverndsl_stream, tensors, 2);
// CHECK-NEXT: {{^}}        if (status) return status;
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}    c<<<__tolverndsl_frame->slot1, 0, __tolverndsl_stream>>>(__tolverndsl_frame->slot0, __tolverndsl_frame->slot5);
// CHECK: {{^}}    return 0;
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    return
  }
  func.func @c() attributes {velkir.core = "aic", velkir.device} {
    return
  }
  func.func @host(%t: !t, %n: i64, %a: i64, %rows: i64, %cols: i64, %z: !nz, %r: !ref) attributes {velkir.host} {
    %l = velkir.extract_layout %t : !t
    %s = velkir.extract_shape %l : <<(16, 8)>, <(8, 1)>> -> <(16, 8)>
    %d = velkir.extract_dim %s[1] : !velkir.shape<(16, 8)>
    %ps = velkir.extract_physical_layout %z : !nz
    %pst = velkir.extract_stride %ps : <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>> -> <(256, 256, 16, 1)>
    %pd = velkir.extract_dim %pst[2] : !velkir.stride<(256, 256, 16, 1)>
    %p = velkir.make_pointer %a : <gm, f32>
    %shape = velkir.make_shape(%rows, %cols) : <(4, -1, -1)>
    %stride = velkir.make_stride(%cols) : <(-1, 8, 1)>
    %layout = velkir.make_layout %shape, %stride : <(4, -1, -1)>, <(-1, 8, 1)> -> <<(4, -1, -1)>, <(-1, 8, 1)>>
    %view = velkir.make_memref %p, %layout : <gm, f32>, <<(4, -1, -1)>, <(-1, 8, 1)>> -> !v
    %vl = velkir.extract_layout %view : !v
    %vs = velkir.extract_shape %vl : <<(4, -1, -1)>, <(-1, 8, 1)>> -> <(4, -1, -1)>
    %vd = velkir.extract_dim %vs[2] : !velkir.shape<(4, -1, -1)>
    %vd0 = velkir.extract_dim %vs[0] : !velkir.shape<(4, -1, -1)>
    velkir.kernel_launch @k(%n) [%t, %view, %r, %d] : !t, !v, !ref, i64
    velkir.kernel_launch @c(%n) [%t, %z] {tolverndsl.profile = {name = "mm\"q\\\n\tx\01", op_type = "MatMul", indices = array<i64: 0, 1>, roles = array<i64: 0, 1>}} : !t, !nz
    return
  }
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>
!h = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ds = !velkir.datastruct<"Params", ["n", "scale"], [i32, f32], [0, 4], 8, 4>

// A pointer extracted from a tensor of another element type is cast; host
// loops count in int64_t and keep their unroll pragma; SIMT launches give
// their block and thread extents as dim3 values, falling back to the block
// count and the thread count when an extent attribute is absent.
// CHECK-LABEL: static int32_t host__tolvern_invoke_impl(
// CHECK: return 3;
// CHECK-NEXT: {{^}}    Params ds{{[0-9]+}}{};
// CHECK-NEXT: {{^}}    for (int64_t [[I:i[0-9]+]] = __tolverndsl_frame->slot2; [[I]] < __tolverndsl_frame->slot3; [[I]] += __tolverndsl_frame->slot4) {
// CHECK-NEXT: {{^}}        KernelArgTensor_half_2d [[H:arg[0-9]+]]{};
// CHECK-NEXT: {{^}}        [[H]].ptr = reinterpret_cast<__gm__ half*>(__tolverndsl_frame->slot0.ptr);
// CHECK: {{^}}        s<<<dim3(2, 3, 4), dim3(128), 64, __tolverndsl_stream>>>([[H]]);
// CHECK: {{^}}        #pragma unroll(2)
// CHECK-NEXT: {{^}}        for (int64_t [[J:i[0-9]+]] = __tolverndsl_frame->slot2; [[J]] < __tolverndsl_frame->slot3; [[J]] += __tolverndsl_frame->slot4) {
// CHECK-NEXT: {{^}}            if (__tolverndsl_frame->slot1 < 0 || __tolverndsl_frame->slot1 > 4294967295LL) return 5;
// CHECK-NEXT: {{^}}            if (__tolverndsl_profile) {
// CHECK: {{^}}            s<<<dim3(__tolverndsl_frame->slot1), dim3(8, 4, 1), 0, __tolverndsl_stream>>>([[H]]);
// CHECK: {{^}}        }
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}    return 0;
module {
  func.func @s() attributes {velkir.core = "aiv", velkir.device} {
    return
  }
  func.func @host(%t: !t, %n: i64, %lb: index, %ub: index, %step: index) attributes {velkir.host} {
    %q = velkir.extract_pointer %t {dtype = f16} : !t
    %shape = velkir.make_shape() : <(16, 16)>
    %stride = velkir.make_stride() : <(16, 1)>
    %layout = velkir.make_layout %shape, %stride : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
    %view = velkir.make_memref %q, %layout : <gm, f16>, <<(16, 16)>, <(16, 1)>> -> !h
    %a = velkir.datastruct_alloc : !ds
    scf.for %i = %lb to %ub step %step {
      velkir.kernel_launch @s(%n) [%view] {simt_kernel = true, thread_dim = 128 : i64, dyn_ub_buf = 64 : i64, block_shape = array<i64: 2, 3, 4>} : !h
      scf.for %j = %lb to %ub step %step {
        velkir.kernel_launch @s(%n) [%view] {simt_kernel = true, thread_dim = 32 : i64, thread_shape = array<i64: 8, 4, 1>} : !h
      } {velkir.loop_unroll = 2 : i64}
    }
    return
  }
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

// Metadata operations write nothing; a fresh dimension name skips "dim3",
// which would hide the launch configuration type.
// CHECK-LABEL: static int32_t meta__tolvern_invoke_impl(
// CHECK: return 3;
// CHECK-NEXT: {{^}}    return 0;
// CHECK-LABEL: static int32_t dims__tolvern_invoke_impl(
// CHECK: return 3;
// CHECK-NEXT: {{^}}    int64_t dim0 = __tolverndsl_frame->slot0.shape[0];
// CHECK-NEXT: {{^}}    int64_t dim1 = __tolverndsl_frame->slot0.shape[1];
// CHECK-NEXT: {{^}}    int64_t dim2 = __tolverndsl_frame->slot0.stride[0];
// CHECK-NEXT: {{^}}    int64_t dim4 = __tolverndsl_frame->slot0.stride[1];
// CHECK-NEXT: {{^}}    return 0;
module {
  func.func @meta(%t: !t) attributes {velkir.host} {
    %l = velkir.extract_layout %t : !t
    %s = velkir.extract_shape %l : <<(16, 8)>, <(8, 1)>> -> <(16, 8)>
    %st = velkir.extract_stride %l : <<(16, 8)>, <(8, 1)>> -> <(8, 1)>
    %p = velkir.extract_pointer %t : !t
    %pl = velkir.extract_physical_layout %t : !t
    return
  }
  func.func @dims(%t: !t) attributes {velkir.host} {
    %l = velkir.extract_layout %t : !t
    %s = velkir.extract_shape %l : <<(16, 8)>, <(8, 1)>> -> <(16, 8)>
    %st = velkir.extract_stride %l : <<(16, 8)>, <(8, 1)>> -> <(8, 1)>
    %d0 = velkir.extract_dim %s[0] : !velkir.shape<(16, 8)>
    %d1 = velkir.extract_dim %s[1] : !velkir.shape<(16, 8)>
    %d2 = velkir.extract_dim %st[0] : !velkir.stride<(8, 1)>
    %d3 = velkir.extract_dim %st[1] : !velkir.stride<(8, 1)>
    return
  }
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

// Host arithmetic goes through the scalar printers in their host form:
// integer constants fold into the text, the floating-point remainder and
// minimum are library builtins.
// CHECK-LABEL: static int32_t arith__tolvern_invoke_impl(
// CHECK: return 3;
// CHECK-NEXT: {{^}}    int64_t [[B:t[0-9]+]] = (int64_t)((uint64_t)__tolverndsl_frame->slot1 * (uint64_t)2);
// CHECK-NEXT: {{^}}    int64_t [[M:t[0-9]+]] = ([[B]] > 2 ? [[B]] : 2);
// CHECK-NEXT: {{^}}    float [[R:t[0-9]+]] = (float)__builtin_fmodf(__tolverndsl_frame->slot2, __tolverndsl_frame->slot2);
// CHECK-NEXT: {{^}}    float t{{[0-9]+}} = (float)__builtin_fminf(__tolverndsl_frame->slot2, [[R]]);
// CHECK-NEXT: {{^}}    for (int64_t [[I:i[0-9]+]] = 0; [[I]] < 4; [[I]] += 1) {
// CHECK: {{^}}        k<<<[[M]], 0, __tolverndsl_stream>>>(__tolverndsl_frame->slot0);
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    return
  }
  func.func @arith(%t: !t, %n: i64, %x: f32) attributes {velkir.host} {
    %c0 = arith.constant 0 : index
    %c4 = arith.constant 4 : index
    %c1 = arith.constant 1 : index
    %two = arith.constant 2 : i64
    %b = arith.muli %n, %two : i64
    %m = arith.maxsi %b, %two : i64
    %r = arith.remf %x, %x : f32
    %mn = arith.minnumf %x, %r : f32
    scf.for %j = %c0 to %c4 step %c1 {
      velkir.kernel_launch @k(%m) [%t] : !t
    }
    return
  }
}

// -----

!h = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// A view's structure declared inside a loop body is gone after the loop: a
// later launch declares it again in its own scope.
// CHECK-LABEL: static int32_t scoped__tolvern_invoke_impl(
// CHECK: {{^}}    for (int64_t
// CHECK-NEXT: {{^}}        KernelArgTensor_half_2d [[IN:arg[0-9]+]]{};
// CHECK: {{^}}        s<<<__tolverndsl_frame->slot0, 0, __tolverndsl_stream>>>([[IN]]);
// CHECK: {{^}}    }
// CHECK-NEXT: {{^}}    KernelArgTensor_half_2d [[OUT:arg[0-9]+]]{};
// CHECK: {{^}}    s<<<__tolverndsl_frame->slot0, 0, __tolverndsl_stream>>>([[OUT]]);
module {
  func.func @s() attributes {velkir.core = "aiv", velkir.device} {
    return
  }
  func.func @scoped(%n: i64, %a: i64, %lb: index, %ub: index) attributes {velkir.host} {
    %p = velkir.make_pointer %a : <gm, f16>
    %shape = velkir.make_shape() : <(16, 16)>
    %stride = velkir.make_stride() : <(16, 1)>
    %layout = velkir.make_layout %shape, %stride : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
    %view = velkir.make_memref %p, %layout : <gm, f16>, <<(16, 16)>, <(16, 1)>> -> !h
    scf.for %i = %lb to %ub step %lb {
      velkir.kernel_launch @s(%n) [%view] : !h
    }
    velkir.kernel_launch @s(%n) [%view] : !h
    return
  }
}

// -----

!nz = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// The structure of an nd2nz view has its physical shape and stride filled
// from the view's physical layout, not left zero.
// CHECK-LABEL: static int32_t nzhost__tolvern_invoke_impl(
// CHECK: {{^}}    KernelArgTensor_half_2d_nz4d [[Z:arg[0-9]+]]{};
// CHECK-NEXT: {{^}}    [[Z]].ptr = (__gm__ half*)(uintptr_t)(uint64_t)(__tolverndsl_frame->slot1);
// CHECK-NEXT: {{^}}    [[Z]].shape[0] = 16;
// CHECK-NEXT: {{^}}    [[Z]].shape[1] = 32;
// CHECK-NEXT: {{^}}    [[Z]].stride[0] = 32;
// CHECK-NEXT: {{^}}    [[Z]].stride[1] = 1;
// CHECK-NEXT: {{^}}    [[Z]].physical_shape[0] = 2;
// CHECK-NEXT: {{^}}    [[Z]].physical_shape[1] = 1;
// CHECK-NEXT: {{^}}    [[Z]].physical_shape[2] = 16;
// CHECK-NEXT: {{^}}    [[Z]].physical_shape[3] = 16;
// CHECK-NEXT: {{^}}    [[Z]].physical_stride[0] = 256;
// CHECK-NEXT: {{^}}    [[Z]].physical_stride[1] = 256;
// CHECK-NEXT: {{^}}    [[Z]].physical_stride[2] = 16;
// CHECK-NEXT: {{^}}    [[Z]].physical_stride[3] = 1;
// CHECK-NEXT: {{^}}    if (__tolverndsl_frame->slot0 < 0 || __tolverndsl_frame->slot0 > 4294967295LL) return 5;
// CHECK-NEXT: {{^}}    if (__tolverndsl_profile) {
module {
  func.func @c() attributes {velkir.core = "aic", velkir.device} {
    return
  }
  func.func @nzhost(%n: i64, %a: i64) attributes {velkir.host} {
    %p = velkir.make_pointer %a : <gm, f16>
    %s = velkir.make_shape() : <(16, 32)>
    %st = velkir.make_stride() : <(32, 1)>
    %l = velkir.make_layout %s, %st : <(16, 32)>, <(32, 1)> -> <<(16, 32)>, <(32, 1)>>
    %v = velkir.make_memref %p, %l : <gm, f16>, <<(16, 32)>, <(32, 1)>> -> !nz
    velkir.kernel_launch @c(%n) [%v] : !nz
    return
  }
}

// -----

!ds = !velkir.datastruct<"Params", ["n", "scale"], [i32, f32], [0, 4], 8, 4>

// Fields of a data-structure local are set and read through the printers.
// CHECK-LABEL: static int32_t host__tolvern_invoke_impl(
// CHECK: return 3;
// CHECK-NEXT: {{^}}    Params [[DS:ds[0-9]+]]{};
// CHECK-NEXT: {{^}}    [[DS]].scale = __tolverndsl_frame->slot0;
// CHECK-NEXT: {{^}}    float fld{{[0-9]+}} = [[DS]].scale;
// CHECK-NEXT: {{^}}    return 0;
module {
  func.func @host(%x: f32) attributes {velkir.host} {
    %a = velkir.datastruct_alloc : !ds
    velkir.datastruct_set %x, %a["scale"] : f32, !ds
    %s = velkir.datastruct_get %a["scale"] : !ds
    return
  }
}

// The scalar-unit, memory and storage forms of the device dispatcher. Each
// case's text also parses at both check levels.
//
// RUN: split-file %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/first.mlir | FileCheck %s --check-prefix=FIRST
// RUN: velkir-translate --mlir-to-orvanec %t/scalar.mlir | FileCheck %s --check-prefix=SCALAR
// RUN: velkir-translate --mlir-to-orvanec %t/storage.mlir | FileCheck %s --check-prefix=STORAGE
// RUN: %if orvanec-syntax-check %{ velkir-translate --mlir-to-orvanec %t/scalar.mlir > %t/scalar.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/scalar.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/scalar.cpp %}
// RUN: %if orvanec-syntax-check %{ velkir-translate --mlir-to-orvanec %t/storage.mlir > %t/storage.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/storage.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/storage.cpp %}

// The first named value of a translation takes the number 0.
// FIRST: {{^}}    int64_t s0 = static_cast<int64_t>(block_idx);

// Core queries, bit operations, conversions, cache maintenance, pointer
// binding, GM scalar access, atomics and waits.
// SCALAR-LABEL: __vector__ __global__ __aicore__ void k(KernelArgTensor_int32_t_1d gm0_arg, int64_t arg1, int64_t arg2, float arg3, int64_t arg4, int32_t arg5)
// SCALAR:      {{^}}    int64_t s6 = static_cast<int64_t>(block_idx);
// SCALAR-NEXT: {{^}}    int64_t s7 = static_cast<int64_t>(block_num);
// SCALAR-NEXT: {{^}}    int64_t s8 = orv_get_sub_block_num();
// SCALAR-NEXT: {{^}}    int64_t s9 = orv_get_sub_block_id();
// SCALAR-NEXT: {{^}}    int64_t s10 = orv_get_core_id();
// SCALAR-NEXT: {{^}}    int64_t s11 = orv_get_system_cycle();
// SCALAR-NEXT: {{^}}    int64_t s12 = orv_get_status();
// SCALAR-NEXT: {{^}}    int64_t s13 = orv_get_vf_len();
// SCALAR-NEXT: {{^}}    int64_t s14 = tolverndsl_92::tolverndsl_get_squeeze_status();
// SCALAR-NEXT: {{^}}    bool s15 = tolverndsl_92::tolverndsl_is_aic();
// SCALAR-NEXT: {{^}}    bool s16 = tolverndsl_92::tolverndsl_is_aiv();
// SCALAR-NEXT: {{^}}    int64_t popc17 = orv_popc((uint64_t)arg2);
// SCALAR-NEXT: {{^}}    int64_t clz18 = orv_clz((uint64_t)arg2);
// SCALAR-NEXT: {{^}}    int64_t zero_bits_cnt19 = orv_zero_bits_cnt((uint64_t)arg2);
// SCALAR-NEXT: {{^}}    int64_t ffs20 = orv_ffs((uint64_t)arg2);
// SCALAR-NEXT: {{^}}    int64_t ffz21 = orv_ffz((uint64_t)arg2);
// SCALAR-NEXT: {{^}}    int64_t sflbits22 = orv_sflbits((int64_t)arg2);
// SCALAR-NEXT: {{^}}    uint64_t set_nthbit23 = orv_set_nthbit((uint64_t)arg2, (int64_t)arg2);
// SCALAR-NEXT: {{^}}    uint64_t clear_nthbit24 = orv_clear_nthbit((uint64_t)arg2, (int64_t)arg2);
// SCALAR-NEXT: {{^}}    int32_t float2int3225 = orv_float2int32_rn(arg3);
// SCALAR-NEXT: {{^}}    int32_t float2int3226 = orv_float2int32_rna(arg3);
// SCALAR-NEXT: {{^}}    int32_t float2int3227 = orv_float2int32_rd(arg3);
// SCALAR-NEXT: {{^}}    int32_t float2int3228 = orv_float2int32_ru(arg3);
// Each cache line flush keeps its fixed pointer name in braces of its own.
// SCALAR-NEXT: {{^}}    {
// SCALAR-NEXT: {{^}}        volatile __gm__ uint8_t* dcci_ptr = (volatile __gm__ uint8_t*)(gm0 + arg1);
// SCALAR-NEXT: {{^}}        orv_dcci_single((__gm__ void*)dcci_ptr);
// SCALAR-NEXT: {{^}}    }
// SCALAR-NEXT: {{^}}    {
// SCALAR-NEXT: {{^}}        volatile __gm__ uint8_t* dcci_ptr = (volatile __gm__ uint8_t*)(gm0 + arg1);
// SCALAR-NEXT: {{^}}        orv_dcci_single((__gm__ void*)dcci_ptr);
// SCALAR-NEXT: {{^}}    }
// SCALAR-NEXT: {{^}}    orv_dcci_entire_out();
// SCALAR-NEXT: {{^}}    orv_dcci_entire_atomic();
// SCALAR-NEXT: {{^}}    orv_sync_data_barrier(mem_dsb_t::DSB_ALL);
// SCALAR-NEXT: {{^}}    orv_dci();
// The MX scale views divide the address by 16, the bias table does not.
// SCALAR-NEXT: {{^}}    __gm__ float* root29 = (__gm__ float*)(uintptr_t)(uint64_t)(arg4);
// SCALAR-NEXT: {{^}}    __ubuf__ float* selected_root30 = (__ubuf__ float*)(uintptr_t)(uint64_t)(arg4);
// SCALAR-NEXT: {{^}}    uint64_t selected_root31 = static_cast<uint64_t>(arg4) / 16;
// SCALAR-NEXT: {{^}}    uint64_t selected_root32 = static_cast<uint64_t>(arg4);
// SCALAR-NEXT: {{^}}    __ubuf__ half* view_root33 = reinterpret_cast<__ubuf__ half*>(reinterpret_cast<__ubuf__ uint8_t*>(selected_root30) + 32);
// SCALAR-NEXT: {{^}}    __gm__ int32_t* ptr34 = (__gm__ int32_t*)(&gm0[arg1]);
// SCALAR-NEXT: {{^}}    int32_t load_dev35 = tolverndsl_92::tolverndsl_load_dev(ptr34);
// SCALAR-NEXT: {{^}}    __ubuf__ int32_t* ptr36 = (__ubuf__ int32_t*)(&gm0[arg1]);
// SCALAR-NEXT: {{^}}    orv_store_dev(ptr34, arg5);
// SCALAR-NEXT: {{^}}    *reinterpret_cast<__gm__ int32_t*>(gm0 + arg1) = arg5;
// SCALAR-NEXT: {{^}}    gm0[arg1] = arg5;
// SCALAR-NEXT: {{^}}    int32_t atomic_add37 = __orv_aicore::orv_atomic_add(ptr34, arg5);
// SCALAR-NEXT: {{^}}    int32_t atomic_max38 = __orv_aicore::orv_atomic_max(ptr34, arg5);
// SCALAR-NEXT: {{^}}    int32_t atomic_cas39 = __orv_aicore::orv_atomic_cas(ptr34, arg5, arg5);
// The comparison of a wait by `cmp` (default 1).
// SCALAR-NEXT: {{^}}    bool try_wait40;
// SCALAR-NEXT: {{^}}    {
// SCALAR-NEXT: {{^}}        __gm__ int32_t* wait_ptr41 = (__gm__ int32_t*)(gm0 + arg1);
// SCALAR-NEXT: {{^}}        try_wait40 = (orv_load_dev(wait_ptr41) != arg5);
// SCALAR-NEXT: {{^}}    }
// SCALAR-NEXT: {{^}}    bool try_wait42;
// SCALAR-NEXT: {{^}}    {
// SCALAR-NEXT: {{^}}        __gm__ int32_t* wait_ptr43 = (__gm__ int32_t*)(gm0 + arg1);
// SCALAR-NEXT: {{^}}        try_wait42 = (orv_load_dev(wait_ptr43) >= arg5);
// SCALAR-NEXT: {{^}}    }
// SCALAR-NEXT: {{^}}    bool try_wait44;
// SCALAR-NEXT: {{^}}    {
// SCALAR-NEXT: {{^}}        __gm__ int32_t* wait_ptr45 = (__gm__ int32_t*)(gm0 + arg1);
// SCALAR-NEXT: {{^}}        try_wait44 = (orv_load_dev(wait_ptr45) < arg5);
// SCALAR-NEXT: {{^}}    }
// SCALAR-NEXT: {{^}}}

// Pointer and address aliases write nothing: a kernel argument's pointer
// reads the argument's name less "_arg", a view's pointer its base address.
// STORAGE-LABEL: __vector__ __global__ __aicore__ void k(KernelArgTensor_int32_t_1d gm0_arg, int64_t arg1, int64_t arg2, int64_t arg3, int32_t arg4, int64_t arg5)
// STORAGE:      {{^}}    vector_bool vmask;
// STORAGE-NEXT: {{^}}    int64_t t8 = (int64_t)((uint64_t)gm0 + (uint64_t)arg1);
// STORAGE-NEXT: {{^}}    int64_t t9 = (int64_t)((uint64_t)t8 + (uint64_t)arg1);
// STORAGE-NEXT: {{^}}    uint32_t scalar10 = (uint32_t)arg4;
// f32 initializers, from a dense array or dense elements alike, are C
// literals with the digits that read back to them; infinities are
// builtins, a NaN is made from its bits.
// STORAGE-NEXT: {{^}}    float m11[3] = {1.0f, 2.0f, 3.0f};
// STORAGE-NEXT: {{^}}    float m12[3] = {1.0f, 2.0f, 3.0f};
// STORAGE-NEXT: {{^}}    int64_t m13[2] = {-4, 5};
// STORAGE-NEXT: {{^}}    int32_t m14[4];
// STORAGE-NEXT: {{^}}    float m15[4] = {__builtin_inff(), -__builtin_inff(), __builtin_bit_cast(float, (uint32_t)0x7FC00000u), 0.5f};
// STORAGE-NEXT: {{^}}    float ld16 = m11[arg2];
// STORAGE-NEXT: {{^}}    m12[arg2] = ld16;
// A 2-D memref is subscripted row-major, a 0-D one at 0.
// STORAGE-NEXT: {{^}}    int64_t m17[6];
// STORAGE-NEXT: {{^}}    int64_t ld18 = m17[(arg2) * 3 + (arg3)];
// STORAGE-NEXT: {{^}}    m17[(arg3) * 3 + (arg2)] = ld18;
// STORAGE-NEXT: {{^}}    int64_t m19[1];
// STORAGE-NEXT: {{^}}    int64_t ld20 = m19[0];
// STORAGE-NEXT: {{^}}    int32_t ssld21 = buf6[arg2];
// STORAGE-NEXT: {{^}}    buf6[arg3] = ssld21;
// STORAGE-NEXT: {{^}}    int32_t t22 = (int32_t)arg5;
// STORAGE-NEXT: {{^}}    OrvaneC::Xcomm<OrvaneC::COMM_PROTOCOL_UBC_CTP> xcomm23;
// STORAGE-NEXT: {{^}}    xcomm23.Init(buf7, t22);
// STORAGE-NEXT: {{^}}    xcomm23.WriteNbi(static_cast<OrvaneC::ChannelHandle>(arg5), (GM_ADDR)arg1, (GM_ADDR)arg5, arg1);
// STORAGE-NEXT: {{^}}    xcomm23.ReadNbi(static_cast<OrvaneC::ChannelHandle>(arg5), (GM_ADDR)arg1, (GM_ADDR)arg5, arg1);
// STORAGE-NEXT: {{^}}    xcomm23.Drain(static_cast<OrvaneC::ChannelHandle>(arg5));
// A signless 64-bit load goes through the unsigned helper.
// STORAGE-NEXT: {{^}}    __gm__ int64_t* ptr24 = (__gm__ int64_t*)(&m17[arg2]);
// STORAGE-NEXT: {{^}}    int64_t load_dev25 = (int64_t)tolverndsl_92::tolverndsl_load_dev((__gm__ uint64_t*)(ptr24));
// STORAGE-NEXT: {{^}}}

//--- first.mlir
module {
  func.func @k() attributes {velkir.core = "aiv"} {
    %b = orvscalar.get_block_idx
    return
  }
}

//--- scalar.mlir
!t = !velkir.tensor<<gm, i32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
module {
  func.func @k(%t: !t, %i: index, %x: i64, %f: f32, %a: i64, %v: i32) attributes {velkir.core = "aiv"} {
    %b = orvscalar.get_block_idx
    %n = orvscalar.get_block_num
    %sd = orvscalar.get_subblock_dim
    %si = orvscalar.get_subblock_id
    %ci = orvscalar.get_core_id
    %cy = orvscalar.get_system_cycle
    %st = orvscalar.get_status
    %vl = orvscalar.get_vf_len
    %sq = orvscalar.get_squeeze_status
    %ic = orvscalar.is_aic
    %iv = orvscalar.is_aiv
    %p0 = orvscalar.popc %x : i64 -> i64
    %p1 = orvscalar.clz %x : i64 -> i64
    %p2 = orvscalar.zero_bits_cnt %x : i64 -> i64
    %p3 = orvscalar.ffs %x : i64 -> i64
    %p4 = orvscalar.ffz %x : i64 -> i64
    %p5 = orvscalar.sflbits %x : i64 -> i64
    %p6 = orvscalar.set_nthbit %x, %x : i64, i64 -> i64
    %p7 = orvscalar.clear_nthbit %x, %x : i64, i64 -> i64
    %r0 = orvscalar.float2int32 %f, rn : f32 -> i32
    %r1 = orvscalar.float2int32 %f, rna : f32 -> i32
    %r2 = orvscalar.float2int32 %f, rd : f32 -> i32
    %r3 = orvscalar.float2int32 %f, ru : f32 -> i32
    %g = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xi32>
    orvscalar.dcci_single %g[%i] : memref<64xi32>
    orvscalar.dcci_single %g[%i] : memref<64xi32>
    orvscalar.dcci_entire_out
    orvscalar.dcci_entire_atomic
    orvscalar.dci
    %gp = orvscalar.bind_gm_ptr %a : memref<16xf32>
    %lp1 = orvscalar.bind_local_ptr %a : memref<16xf32, 1>
    %lp6 = orvscalar.bind_local_ptr %a : memref<16xi8, 6>
    %lp8 = orvscalar.bind_local_ptr %a : memref<16xf32, 8>
    %bc = orvscalar.bitcast_memref %lp1 byte_offset = 32 : memref<16xf32, 1> -> memref<8xf16, 1>
    %sp = orvscalar.scalar_ptr %g[%i] : memref<64xi32>, index -> <gm, i32>
    %ld = orvscalar.load_dev %sp : <gm, i32> -> i32
    %sp64 = orvscalar.scalar_ptr %g[%i] : memref<64xi32>, index -> !orvscalar.scalar_ptr<ub, i32>
    orvscalar.store_dev %sp, %v core "aiv" : !orvscalar.scalar_ptr<gm, i32>, i32
    orvscalar.debug_store_scalar %g[%i], %v : memref<64xi32>, i32
    orvscalar.memref_store %v, %g[%i] : i32, memref<64xi32>
    %a0 = orvscalar.atomic_add %sp, %v : <gm, i32>, i32 -> i32
    %a1 = orvscalar.atomic_max %sp, %v : <gm, i32>, i32 -> i32
    %a2 = orvscalar.atomic_cas %sp, %v, %v : <gm, i32>, i32, i32 -> i32
    %w0 = orvscalar.try_wait %g[%i], %v : memref<64xi32>, i32
    %w2 = orvscalar.try_wait %g[%i], %v {cmp = 2 : i32} : memref<64xi32>, i32
    %w5 = orvscalar.try_wait %g[%i], %v {cmp = 5 : i32} : memref<64xi32>, i32
    return
  }
  func.func @h(%t: !t, %i: index, %x: i64, %f: f32, %a: i64, %v: i32, %n: i64) attributes {velkir.host} {
    velkir.kernel_launch @k(%n) [%t, %i, %x, %f, %a, %v] : !t, index, i64, f32, i64, i32
    return
  }
}

//--- storage.mlir
!t = !velkir.tensor<<gm, i32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
module {
  func.func @k(%t: !t, %a: i64, %i: index, %j: index, %v: i32, %h: i64) attributes {velkir.core = "aiv"} {
    %q = velkir.extract_pointer %t : !t
    %e = velkir.extract_address %q : <gm, i32> -> i64
    %p = velkir.make_pointer %a : <gm, i32>
    %s = velkir.make_shape() : <(64)>
    %d = velkir.make_stride() : <(1)>
    %l = velkir.make_layout %s, %d : <(64)>, <(1)> -> <<(64)>, <(1)>>
    %m = velkir.make_memref %p, %l : <gm, i32>, <<(64)>, <(1)>> -> !t
    %q2 = velkir.extract_pointer %m : !t
    %e2 = velkir.extract_address %q2 : <gm, i32> -> i64
    %e3 = velkir.extract_address %p : <gm, i32> -> i64
    %sum = arith.addi %e, %e2 : i64
    %sum2 = arith.addi %sum, %e3 : i64
    %c = velkir.scalar_storage_cast %v : i32 -> ui32
    %arr = velkir.alloc_array {init_values = array<f32: 1.0, 2.0, 3.0>} : <3xf32>
    %arr2 = velkir.alloc_array {init_values = dense<[1.0, 2.0, 3.0]> : tensor<3xf32>} : <3xf32>
    %arr3 = velkir.alloc_array {init_values = array<i64: -4, 5>} : <2xi64>
    %arr4 = velkir.alloc_array : <4xi32>
    %arr5 = velkir.alloc_array {init_values = dense<[0x7F800000, 0xFF800000, 0x7FC00000, 5.0e-01]> : tensor<4xf32>} : <4xf32>
    %x = velkir.array_load %arr[%i] : !velkir.array<3xf32>
    velkir.array_store %x, %arr2[%i] : <3xf32>
    %mm = memref.alloc() : memref<2x3xi64>
    %ld = memref.load %mm[%i, %j] : memref<2x3xi64>
    memref.store %ld, %mm[%j, %i] : memref<2x3xi64>
    %m0 = memref.alloc() : memref<i64>
    %ld0 = memref.load %m0[] : memref<i64>
    %ss = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<16xi32, 9>
    %sl = orvvec.ssbuf_load %ss[%i] : memref<16xi32, 9> -> i32
    orvvec.ssbuf_store %sl, %ss[%j] : i32, memref<16xi32, 9>
    %buf = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xi8, 1>
    %v32 = arith.trunci %h : i64 to i32
    %xc = orvscalar.xcomm_init %buf, %v32 core aiv : memref<256xi8, 1>
    orvscalar.write_nbi %xc, %h, %a, %h, %a core aiv : i64
    orvscalar.read_nbi %xc, %h, %a, %h, %a core aiv
    orvscalar.xcomm_drain %xc, %h core aiv
    %sp = orvscalar.scalar_ptr %mm[%i] : memref<2x3xi64>, index -> <gm, i64>
    %l64 = orvscalar.load_dev %sp : <gm, i64> -> i64
    return
  }
  func.func @h(%t: !t, %a: i64, %i: index, %j: index, %v: i32, %h: i64, %n: i64) attributes {velkir.host} {
    velkir.kernel_launch @k(%n) [%t, %a, %i, %j, %v, %h] : !t, i64, index, index, i32, i64
    return
  }
}

// Host launch stubs: the frame structure, the slot table, the schema and the
// entry points of each host function, and the fixed host texts of the module.
//
// RUN: velkir-translate --mlir-to-orvanec %s | FileCheck %s --strict-whitespace
// RUN: velkir-translate --mlir-to-orvanec %s | %orvanec-syntax-check -
// RUN: velkir-translate --mlir-to-orvanec %s | %orvanec-syntax-check -D__NPU_ARCH__=3510 -x cuda -
// REQUIRES: orvanec-syntax-check

!nz = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!dn = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!ref = !velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f32], [0, 4], 8, 4>>
!ds = !velkir.datastruct<"Params", ["n", "scale"], [i32, f32], [0, 4], 8, 4>

// The version comment comes first; the host ABI text follows the data
// structures, once for all stubs.
// CHECK-LABEL: // TOLVERNDSL_HOST_ABI_VERSION=9
// CHECK: #include "qdl/qdl_rt.h"
// CHECK-NEXT: #include <cstddef>
// CHECK-NEXT: #include <cstdint>
// CHECK-NEXT: #include <cstring>
// CHECK: struct Params {
// CHECK: struct ProfilingTensorV1 {
// CHECK: static_assert(sizeof(TolvernHostSlotSchemaV2) == 128, "TolvernDSL ABI v9 slot schema size mismatch");
// CHECK-NOT: struct ProfilingTensorV1 {
// CHECK-NOT: tolverndsl_get_ffts_config

// A function without arguments: a header-only frame, no slot table.
// CHECK-LABEL: {{^}}struct __tolverndsl_frame_h {
// CHECK-NEXT: {{^}}    TolvernCallFrameHeaderV9 header;
// CHECK-NEXT: {{^}}};
// CHECK-NEXT: static_assert(offsetof(__tolverndsl_frame_h, header) == 0, "frame header must be first");
// CHECK-NEXT: static_assert(sizeof(__tolverndsl_frame_h) % alignof(__tolverndsl_frame_h) == 0, "frame tail padding mismatch");
// CHECK-NEXT: static const TolvernHostSchemaV2 __tolverndsl_schema_h = {
// CHECK-NEXT: {{^}}    0x544C5332U, 9, 2, 0, 0, sizeof(__tolverndsl_frame_h), alignof(__tolverndsl_frame_h), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, nullptr{{$}}
// CHECK-NEXT: {{^}}};
// CHECK-NEXT: extern "C" const TolvernHostSchemaV2* h__tolvern_schema_v2() noexcept
// CHECK-NEXT: {
// CHECK-NEXT: {{^}}    return &__tolverndsl_schema_h;
// CHECK-NEXT: }
// CHECK-NEXT: static int32_t h__tolvern_invoke_impl(qdlrtStream __tolverndsl_stream, const void* __tolverndsl_raw_frame, uint64_t __tolverndsl_frame_bytes, const ProfilingCallbacksV1* __tolverndsl_profile) noexcept
// CHECK-NEXT: {
// CHECK-NEXT: {{^}}    if (__tolverndsl_raw_frame == nullptr) return 1;
// CHECK-NEXT: {{^}}    if (__tolverndsl_frame_bytes != sizeof(__tolverndsl_frame_h) || (reinterpret_cast<uintptr_t>(__tolverndsl_raw_frame) % alignof(__tolverndsl_frame_h)) != 0) return 2;
// CHECK-NEXT: {{^}}    const auto* __tolverndsl_frame = static_cast<const __tolverndsl_frame_h*>(__tolverndsl_raw_frame);
// CHECK-NEXT: {{^}}    const auto& __tolverndsl_header = __tolverndsl_frame->header;
// CHECK-NEXT: {{^}}    if (__tolverndsl_header.magic != 0x544C4639U || __tolverndsl_header.host_abi_version != 9 || __tolverndsl_header.schema_version != 2 || __tolverndsl_header.frame_bytes != sizeof(__tolverndsl_frame_h) || __tolverndsl_header.reserved != 0) return 2;
// CHECK-NEXT: {{^}}    if (__tolverndsl_header.slot_count != 0 || std::memcmp(__tolverndsl_header.contract_digest, __tolverndsl_schema_h.contract_digest, 32) != 0) return 3;
// CHECK-NEXT: {{^}}    return 0;
// CHECK-NEXT: {{^}}}
// CHECK-NEXT: extern "C" int32_t h__tolvern_invoke_v9(qdlrtStream stream, const void* frame, uint64_t bytes) noexcept {
// CHECK-NEXT: {{^}}    return h__tolvern_invoke_impl(stream, frame, bytes, nullptr);
// CHECK-NEXT: }
// CHECK-NEXT: extern "C" int32_t h__tolvern_invoke_profile_v1(qdlrtStream stream, const void* frame, uint64_t bytes, const ProfilingCallbacksV1* profile) noexcept {
// CHECK-NEXT: {{^}}    if (!profile || profile->version != 1 || profile->size != sizeof(ProfilingCallbacksV1) || !profile->begin || !profile->end) return 4;
// CHECK-NEXT: {{^}}    return h__tolvern_invoke_impl(stream, frame, bytes, profile);
// CHECK-NEXT: }
func.func @h() attributes {velkir.host} {
  return
}

// Slot kinds, data types, encodings and ranks derived from the types; the
// two trailing slots are not public.
// CHECK-LABEL: {{^}}struct __tolverndsl_frame_slots {
// CHECK-NEXT: TolvernCallFrameHeaderV9 header;
// CHECK-NEXT: {{^}}    KernelArgTensor_uint8_t_1d slot0;
// CHECK-NEXT: {{^}}    bool slot1;
// CHECK-NEXT: {{^}}    KernelArgTensor_half_2d_nz4d slot2;
// CHECK-NEXT: {{^}}    KernelArgTensor_half_2d slot3;
// CHECK-NEXT: {{^}}    Params slot4;
// CHECK-NEXT: {{^}}    uint16_t slot5;
// CHECK-NEXT: {{^}}    int64_t slot6;
// CHECK-NEXT: {{^}}};
// CHECK-NEXT: static_assert(offsetof(__tolverndsl_frame_slots, header) == 0, "frame header must be first");
// CHECK-NEXT: static_assert(offsetof(__tolverndsl_frame_slots, slot0) % alignof(KernelArgTensor_uint8_t_1d) == 0, "slot 0 alignment mismatch");
// CHECK-NEXT: static_assert(offsetof(__tolverndsl_frame_slots, slot0) >= sizeof(TolvernCallFrameHeaderV9), "slot 0 overlaps frame header");
// CHECK-NEXT: static_assert(offsetof(__tolverndsl_frame_slots, slot1) % alignof(bool) == 0, "slot 1 alignment mismatch");
// CHECK-NEXT: static_assert(offsetof(__tolverndsl_frame_slots, slot0) + sizeof(KernelArgTensor_uint8_t_1d) <= offsetof(__tolverndsl_frame_slots, slot1), "packed frame slots overlap");
// CHECK: static_assert(sizeof(__tolverndsl_frame_slots) % alignof(__tolverndsl_frame_slots) == 0, "frame tail padding mismatch");
// CHECK-NEXT: static const TolvernHostSlotSchemaV2 __tolverndsl_slots_slots[] = {
// CHECK-NEXT: {{^}}    {1, 1, 1, 8, 1, 0, 1, 1, offsetof(__tolverndsl_frame_slots, slot0), sizeof(KernelArgTensor_uint8_t_1d), alignof(KernelArgTensor_uint8_t_1d), offsetof(KernelArgTensor_uint8_t_1d, ptr), offsetof(KernelArgTensor_uint8_t_1d, shape), offsetof(KernelArgTensor_uint8_t_1d, stride), offsetof(KernelArgTensor_uint8_t_1d, shape), offsetof(KernelArgTensor_uint8_t_1d, stride), {0x00, {{(0x00, )+}}0x00}},
// CHECK-NEXT: {{^}}    {2, 1, 6, 8, 1, 0, 0, 0, offsetof(__tolverndsl_frame_slots, slot1), sizeof(bool), alignof(bool), 0, 0, 0, 0, 0, {0x00,
// CHECK-NEXT: {{^}}    {1, 1, 2, 16, 1, 1, 2, 4, offsetof(__tolverndsl_frame_slots, slot2), sizeof(KernelArgTensor_half_2d_nz4d), alignof(KernelArgTensor_half_2d_nz4d), offsetof(KernelArgTensor_half_2d_nz4d, ptr), offsetof(KernelArgTensor_half_2d_nz4d, shape), offsetof(KernelArgTensor_half_2d_nz4d, stride), offsetof(KernelArgTensor_half_2d_nz4d, physical_shape), offsetof(KernelArgTensor_half_2d_nz4d, physical_stride), {0x00,
// CHECK-NEXT: {{^}}    {1, 1, 2, 16, 1, 0, 2, 2, offsetof(__tolverndsl_frame_slots, slot3), sizeof(KernelArgTensor_half_2d), alignof(KernelArgTensor_half_2d), offsetof(KernelArgTensor_half_2d, ptr), offsetof(KernelArgTensor_half_2d, shape), offsetof(KernelArgTensor_half_2d, stride), offsetof(KernelArgTensor_half_2d, shape), offsetof(KernelArgTensor_half_2d, stride), {0x00,
// CHECK-NEXT: {{^}}    {3, 1, 0, 0, 1, 0, 0, 0, offsetof(__tolverndsl_frame_slots, slot4), sizeof(Params), alignof(Params), 0, 0, 0, 0, 0, {0x00,
// CHECK-NEXT: {{^}}    {2, 2, 1, 16, 1, 0, 0, 0, offsetof(__tolverndsl_frame_slots, slot5), sizeof(uint16_t), alignof(uint16_t), 0, 0, 0, 0, 0, {0x00,
// CHECK-NEXT: {{^}}    {2, 2, 0, 64, 1, 0, 0, 0, offsetof(__tolverndsl_frame_slots, slot6), sizeof(int64_t), alignof(int64_t), 0, 0, 0, 0, 0, {0x00,
// CHECK-NEXT: {{^}}};
// CHECK-NEXT: static const TolvernHostSchemaV2 __tolverndsl_schema_slots = {
// CHECK-NEXT: {{^}}    0x544C5332U, 9, 2, 7, 0, sizeof(__tolverndsl_frame_slots), alignof(__tolverndsl_frame_slots), {0x00, {{.*}}}, __tolverndsl_slots_slots{{$}}
// CHECK: if (__tolverndsl_header.slot_count != 7 || std::memcmp(__tolverndsl_header.contract_digest, __tolverndsl_schema_slots.contract_digest, 32) != 0) return 3;
// CHECK-NEXT: {{^}}    return 0;
func.func @slots(%r: !ref, %b: i1, %z: !nz, %d: !dn, %s: !ds, %u: ui16, %x: index) attributes {velkir.host, tolverndsl.public_slot_count = 5 : i64, tolverndsl.slot_flags = [1, 1, 1, 1, 1, 2, 2]} {
  return
}

// The contract replaces what the types give: kinds, data types and digests
// as written, in the digits' own byte order; an empty contract digest is no
// digest.
// CHECK-LABEL: static const TolvernHostSlotSchemaV2 __tolverndsl_slots_contract[] = {
// CHECK-NEXT: {{^}}    {2, 1, 200, 8, 4, 0, 0, 0, offsetof(__tolverndsl_frame_contract, slot0), sizeof(int32_t), alignof(int32_t), 0, 0, 0, 0, 0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}},
// CHECK-NEXT: {{^}}    {2, 2, 4294967295, 16, 1, 0, 0, 0, offsetof(__tolverndsl_frame_contract, slot1), sizeof(half), alignof(half), 0, 0, 0, 0, 0, {0xff, {{(0xff, )+}}0xff}},
// CHECK-NEXT: {{^}}};
// CHECK-NEXT: static const TolvernHostSchemaV2 __tolverndsl_schema_contract = {
// CHECK-NEXT: {{^}}    0x544C5332U, 9, 2, 2, 0, sizeof(__tolverndsl_frame_contract), alignof(__tolverndsl_frame_contract), {0x00, {{(0x00, )+}}0x00}, __tolverndsl_slots_contract{{$}}
func.func @contract(%a: i32, %b: f16) attributes {velkir.host, tolverndsl.contract_digest = "", tolverndsl.public_slot_count = 1 : i32, tolverndsl.slot_kinds = [2, 2], tolverndsl.slot_flags = [1 : i8, 2 : i64], tolverndsl.slot_type_digests = ["0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"], tolverndsl.slot_dtype_codes = [200, -1], tolverndsl.slot_dtype_bits = [8, 16], tolverndsl.slot_dtype_lanes = [4, 1]} {
  return
}

// A contract digest fills the schema's digest; contract attributes of
// another attribute kind count as absent.
// CHECK-LABEL: static const TolvernHostSchemaV2 __tolverndsl_schema_digest = {
// CHECK-NEXT: {{^}}    0x544C5332U, 9, 2, 1, 0, sizeof(__tolverndsl_frame_digest), alignof(__tolverndsl_frame_digest), {0x3f, 0x00, {{(0x00, )+}}0x00, 0xa1}, __tolverndsl_slots_digest{{$}}
func.func @digest(%a: f32) attributes {velkir.host, tolverndsl.contract_digest = "3f000000000000000000000000000000000000000000000000000000000000a1", tolverndsl.public_slot_count = "two", tolverndsl.slot_kinds = 7 : i64} {
  return
}

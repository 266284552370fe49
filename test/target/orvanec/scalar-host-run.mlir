// Scalar arith operations of host code compute what MLIR computes: the
// host function's result reaches the launch as the kernel's first argument,
// whose bits the stand-in launch hooks record. f64 lives only in host code,
// so its rounding modes and NaN constants are run here, beside integers
// converted to f16 (through the stand-in half's conversion from float,
// which the driver defines) and a literal shifted at i64; the values are
// MLIR's (an inexact truncf does not fold, so they are worked out by hand
// from the bits).
//
// REQUIRES: orvanec-syntax-check
// RUN: split-file %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/host.mlir > %t/host.cpp
// RUN: cat %t/host.cpp %t/main.cpp > %t/run.cpp
// RUN: %orvanec-host-compile -fsanitize=undefined -fno-sanitize-recover=all %t/run.cpp -o %t/run.o
// RUN: %orvanec-host-compile %orvanec-standin/launch_hooks.cpp -o %t/hooks.o
// RUN: %orvanec-host-link -fsanitize=undefined -fno-sanitize-recover=all %t/run.o %t/hooks.o -o %t/run
// RUN: %t/run 2>&1 | FileCheck %s --implicit-check-not='runtime error'
// The default pipeline takes the same host functions, and its result
// translates.
// RUN: velkir-opt %t/host.mlir --pass-pipeline='%velkir_pipeline' -o %t/host.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t/host.lowered.mlir -o /dev/null

// CHECK: trunc_f32_up(0x3FF0000010000000) = 3f800001
// CHECK-NEXT: trunc_f32_up(0xBFF0000010000000) = bf800000
// CHECK-NEXT: trunc_f32_up(0x47EFFFFFF0000001) = 7f800000
// CHECK-NEXT: trunc_f32_up(0x36A0000000000001) = 2
// CHECK-NEXT: trunc_f32_up(0x7FF8000000000123) = 7fc00000
// CHECK-NEXT: trunc_f32_down(0x47EFFFFFF0000001) = 7f7fffff
// CHECK-NEXT: trunc_f32_down(0xBFF0000010000000) = bf800001
// CHECK-NEXT: trunc_bf16(0x3FF0100000000001) = 3f81
// CHECK-NEXT: trunc_bf16(0x3FF0100000000000) = 3f80
// CHECK-NEXT: trunc_bf16(0x7E37E43C8800759C) = 7f80
// CHECK-NEXT: trunc_f16_away(0x3FF0020000000000) = 3c01
// CHECK-NEXT: trunc_f16_away(0x40F1170000000000) = 7c00
// CHECK-NEXT: trunc_f16_zero(0x40F1170000000000) = 7bff
// CHECK-NEXT: trunc_f16_zero(0x3E70000000000000) = 1
// CHECK-NEXT: sitofp_bf16(16842753) = 4b81
// CHECK-NEXT: minimumf(0x0000000000000000, 0x8000000000000000) = 8000000000000000
// CHECK-NEXT: maximumf(0x7FF8000000000005, 0x3FF0000000000000) = 7ff8000000000005
// CHECK-NEXT: nan_constant(0) = fff0000000000001
// CHECK-NEXT: shrsi(min, 63) = ffffffffffffffff
// CHECK-NEXT: floordivsi(-7, 2) = fffffffffffffffc
// CHECK-NEXT: floordivsi(7, -2) = fffffffffffffffc
// CHECK-NEXT: ceildivsi(-7, 2) = fffffffffffffffd
// CHECK-NEXT: ceildivsi(7, 2) = 4
// CHECK-NEXT: remsi(min, -1) = 0
// CHECK-NEXT: sitofp_f16(min) = fc00
// CHECK-NEXT: sitofp_f16(65519) = 7bff
// CHECK-NEXT: sitofp_f16(65520) = 7c00
// CHECK-NEXT: sitofp_f16(2049) = 6800
// CHECK-NEXT: uitofp_f16(-1) = 7c00
// CHECK-NEXT: uitofp_f16(65504) = 7bff
// CHECK-NEXT: uitofp_u32_f16(4294967295) = 7c00
// CHECK-NEXT: uitofp_u32_f16(2051) = 6802
// CHECK-NEXT: shrsi_literal(33) = ffffffffffffffff
// CHECK-NEXT: shrsi_literal(1) = fffffffffffffffc
// CHECK-NEXT: logic(12, 10) = fffffffffffffff8
// CHECK-NEXT: logic(5, 10) = 7
// CHECK-NEXT: logic(0, 10) = fffffffffffffffc
// CHECK-NEXT: branch(0) = 0
// CHECK-NEXT: branch(1) = 101
// CHECK-NEXT: done

//--- host.mlir
module {
  func.func @k(%v: i64) attributes {velkir.core = "aiv", velkir.device} {
    return
  }
  func.func @trunc_f32_up(%x: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %f = arith.bitcast %x : i64 to f64
    %t = arith.truncf %f upward : f64 to f32
    %b = arith.bitcast %t : f32 to i32
    %w = arith.extui %b : i32 to i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @trunc_f32_down(%x: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %f = arith.bitcast %x : i64 to f64
    %t = arith.truncf %f downward : f64 to f32
    %b = arith.bitcast %t : f32 to i32
    %w = arith.extui %b : i32 to i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @trunc_bf16(%x: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %f = arith.bitcast %x : i64 to f64
    %t = arith.truncf %f : f64 to bf16
    %b = arith.bitcast %t : bf16 to i16
    %w = arith.extui %b : i16 to i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @trunc_f16_away(%x: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %f = arith.bitcast %x : i64 to f64
    %t = arith.truncf %f to_nearest_away : f64 to f16
    %b = arith.bitcast %t : f16 to i16
    %w = arith.extui %b : i16 to i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @trunc_f16_zero(%x: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %f = arith.bitcast %x : i64 to f64
    %t = arith.truncf %f toward_zero : f64 to f16
    %b = arith.bitcast %t : f16 to i16
    %w = arith.extui %b : i16 to i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @sitofp_bf16(%x: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %t = arith.sitofp %x : i64 to bf16
    %b = arith.bitcast %t : bf16 to i16
    %w = arith.extui %b : i16 to i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @minimumf(%x: i64, %y: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %a = arith.bitcast %x : i64 to f64
    %c = arith.bitcast %y : i64 to f64
    %t = arith.minimumf %a, %c : f64
    %w = arith.bitcast %t : f64 to i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @maximumf(%x: i64, %y: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %a = arith.bitcast %x : i64 to f64
    %c = arith.bitcast %y : i64 to f64
    %t = arith.maximumf %a, %c : f64
    %w = arith.bitcast %t : f64 to i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @nan_constant(%x: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %c = arith.constant 0xFFF0000000000001 : f64
    %w = arith.bitcast %c : f64 to i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  // Integer logic, on i64 and i1, and branches with and without results.
  func.func @logic(%x: i64, %y: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %three = arith.constant 3 : i64
    %ones = arith.constant -1 : i64
    %a = arith.andi %x, %y : i64
    %o = arith.ori %x, %three : i64
    %w = arith.xori %a, %o : i64
    %lt = arith.cmpi slt, %x, %y : i64
    %pos = arith.cmpi sgt, %x, %n : i64
    %both = arith.andi %lt, %pos : i1
    %any = arith.ori %lt, %pos : i1
    %one = arith.xori %both, %any : i1
    %r = scf.if %one -> (i64) {
      %not = arith.xori %w, %ones : i64
      scf.yield %not : i64
    } else {
      scf.yield %w : i64
    }
    velkir.kernel_launch @k(%n) [%r] : i64
    return
  }
  func.func @branch(%x: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %zero = arith.constant 0 : i64
    %bit = arith.constant 256 : i64
    %is_zero = arith.cmpi eq, %x, %zero : i64
    scf.if %is_zero {
      velkir.kernel_launch @k(%n) [%x] : i64
    } else {
      %set = arith.ori %x, %bit : i64
      velkir.kernel_launch @k(%n) [%set] : i64
    }
    return
  }
  func.func @shrsi(%x: i64, %y: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %w = arith.shrsi %x, %y : i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @floordivsi(%x: i64, %y: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %w = arith.floordivsi %x, %y : i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @ceildivsi(%x: i64, %y: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %w = arith.ceildivsi %x, %y : i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @remsi(%x: i64, %y: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %w = arith.remsi %x, %y : i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @sitofp_f16(%x: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %t = arith.sitofp %x : i64 to f16
    %b = arith.bitcast %t : f16 to i16
    %w = arith.extui %b : i16 to i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @uitofp_f16(%x: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %t = arith.uitofp %x : i64 to f16
    %b = arith.bitcast %t : f16 to i16
    %w = arith.extui %b : i16 to i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @uitofp_u32_f16(%x: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %u = arith.trunci %x : i64 to i32
    %t = arith.uitofp %u : i32 to f16
    %b = arith.bitcast %t : f16 to i16
    %w = arith.extui %b : i16 to i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
  func.func @shrsi_literal(%y: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    %c = arith.constant -8 : i64
    %w = arith.shrsi %c, %y : i64
    velkir.kernel_launch @k(%n) [%w] : i64
    return
  }
}

//--- main.cpp

// Test driver, appended to the emitted text.
#include "launch_hooks.h"

#include <cstdio>

// The stand-in declares half's conversion from float alone; the host code
// converts through it, rounding to nearest even.
half::half(float x) {
    _Float16 h = static_cast<_Float16>(x);
    std::memcpy(&bits, &h, sizeof(bits));
}

namespace {
qdlrtStream const stream = reinterpret_cast<qdlrtStream>(uintptr_t(0x5000));

template <typename Frame>
Frame makeFrame(const TolvernHostSchemaV2* schema, unsigned slots) {
    Frame frame{};
    frame.header.magic = 0x544C4639U;
    frame.header.host_abi_version = 9;
    frame.header.schema_version = 2;
    frame.header.slot_count = slots;
    frame.header.frame_bytes = sizeof(frame);
    std::memcpy(frame.header.contract_digest, schema->contract_digest, 32);
    return frame;
}

// Prints the bits the launch passed, then forgets the launches.
void report(const char* what, int32_t status) {
    const TolvernStandinLaunch* launch = tolverndsl_standin_launch(0);
    if (status != 0 || !launch)
        std::printf("%s: status %d\n", what, status);
    else
        std::printf("%s = %llx\n", what, launch->firstArgumentBits);
    tolverndsl_standin_reset_launches();
}
} // namespace

int main() {
    { auto frame = makeFrame<__tolverndsl_frame_trunc_f32_up>(trunc_f32_up__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0x3FF0000010000000;
      report("trunc_f32_up(0x3FF0000010000000)", trunc_f32_up__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_f32_up>(trunc_f32_up__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0xBFF0000010000000;
      report("trunc_f32_up(0xBFF0000010000000)", trunc_f32_up__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_f32_up>(trunc_f32_up__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0x47EFFFFFF0000001;
      report("trunc_f32_up(0x47EFFFFFF0000001)", trunc_f32_up__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_f32_up>(trunc_f32_up__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0x36A0000000000001;
      report("trunc_f32_up(0x36A0000000000001)", trunc_f32_up__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_f32_up>(trunc_f32_up__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0x7FF8000000000123;
      report("trunc_f32_up(0x7FF8000000000123)", trunc_f32_up__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_f32_down>(trunc_f32_down__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0x47EFFFFFF0000001;
      report("trunc_f32_down(0x47EFFFFFF0000001)", trunc_f32_down__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_f32_down>(trunc_f32_down__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0xBFF0000010000000;
      report("trunc_f32_down(0xBFF0000010000000)", trunc_f32_down__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_bf16>(trunc_bf16__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0x3FF0100000000001;
      report("trunc_bf16(0x3FF0100000000001)", trunc_bf16__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_bf16>(trunc_bf16__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0x3FF0100000000000;
      report("trunc_bf16(0x3FF0100000000000)", trunc_bf16__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_bf16>(trunc_bf16__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0x7E37E43C8800759C;
      report("trunc_bf16(0x7E37E43C8800759C)", trunc_bf16__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_f16_away>(trunc_f16_away__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0x3FF0020000000000;
      report("trunc_f16_away(0x3FF0020000000000)", trunc_f16_away__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_f16_away>(trunc_f16_away__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0x40F1170000000000;
      report("trunc_f16_away(0x40F1170000000000)", trunc_f16_away__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_f16_zero>(trunc_f16_zero__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0x40F1170000000000;
      report("trunc_f16_zero(0x40F1170000000000)", trunc_f16_zero__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_trunc_f16_zero>(trunc_f16_zero__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0x3E70000000000000;
      report("trunc_f16_zero(0x3E70000000000000)", trunc_f16_zero__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_sitofp_bf16>(sitofp_bf16__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)16842753;
      report("sitofp_bf16(16842753)", sitofp_bf16__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_minimumf>(minimumf__tolvern_schema_v2(), 2); frame.slot0 = (int64_t)0x0000000000000000; frame.slot1 = (int64_t)0x8000000000000000;
      report("minimumf(0x0000000000000000, 0x8000000000000000)", minimumf__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_maximumf>(maximumf__tolvern_schema_v2(), 2); frame.slot0 = (int64_t)0x7FF8000000000005; frame.slot1 = (int64_t)0x3FF0000000000000;
      report("maximumf(0x7FF8000000000005, 0x3FF0000000000000)", maximumf__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_nan_constant>(nan_constant__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)0;
      report("nan_constant(0)", nan_constant__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_shrsi>(shrsi__tolvern_schema_v2(), 2); frame.slot0 = (int64_t)(-9223372036854775807LL - 1); frame.slot1 = (int64_t)63;
      report("shrsi(min, 63)", shrsi__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_floordivsi>(floordivsi__tolvern_schema_v2(), 2); frame.slot0 = (int64_t)-7; frame.slot1 = (int64_t)2;
      report("floordivsi(-7, 2)", floordivsi__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_floordivsi>(floordivsi__tolvern_schema_v2(), 2); frame.slot0 = (int64_t)7; frame.slot1 = (int64_t)-2;
      report("floordivsi(7, -2)", floordivsi__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_ceildivsi>(ceildivsi__tolvern_schema_v2(), 2); frame.slot0 = (int64_t)-7; frame.slot1 = (int64_t)2;
      report("ceildivsi(-7, 2)", ceildivsi__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_ceildivsi>(ceildivsi__tolvern_schema_v2(), 2); frame.slot0 = (int64_t)7; frame.slot1 = (int64_t)2;
      report("ceildivsi(7, 2)", ceildivsi__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_remsi>(remsi__tolvern_schema_v2(), 2); frame.slot0 = (int64_t)(-9223372036854775807LL - 1); frame.slot1 = (int64_t)-1;
      report("remsi(min, -1)", remsi__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_sitofp_f16>(sitofp_f16__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)(-9223372036854775807LL - 1);
      report("sitofp_f16(min)", sitofp_f16__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_sitofp_f16>(sitofp_f16__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)65519;
      report("sitofp_f16(65519)", sitofp_f16__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_sitofp_f16>(sitofp_f16__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)65520;
      report("sitofp_f16(65520)", sitofp_f16__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_sitofp_f16>(sitofp_f16__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)2049;
      report("sitofp_f16(2049)", sitofp_f16__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_uitofp_f16>(uitofp_f16__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)-1;
      report("uitofp_f16(-1)", uitofp_f16__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_uitofp_f16>(uitofp_f16__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)65504;
      report("uitofp_f16(65504)", uitofp_f16__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_uitofp_u32_f16>(uitofp_u32_f16__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)4294967295;
      report("uitofp_u32_f16(4294967295)", uitofp_u32_f16__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_uitofp_u32_f16>(uitofp_u32_f16__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)2051;
      report("uitofp_u32_f16(2051)", uitofp_u32_f16__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_shrsi_literal>(shrsi_literal__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)33;
      report("shrsi_literal(33)", shrsi_literal__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    { auto frame = makeFrame<__tolverndsl_frame_shrsi_literal>(shrsi_literal__tolvern_schema_v2(), 1); frame.slot0 = (int64_t)1;
      report("shrsi_literal(1)", shrsi_literal__tolvern_invoke_v9(stream, &frame, sizeof(frame))); }
    static const int64_t logicCases[] = {12, 5, 0};
    for (int64_t x : logicCases) {
      auto frame = makeFrame<__tolverndsl_frame_logic>(logic__tolvern_schema_v2(), 2); frame.slot0 = x; frame.slot1 = 10;
      char name[32];
      std::snprintf(name, sizeof(name), "logic(%lld, 10)", static_cast<long long>(x));
      report(name, logic__tolvern_invoke_v9(stream, &frame, sizeof(frame)));
    }
    static const int64_t branchCases[] = {0, 1};
    for (int64_t x : branchCases) {
      auto frame = makeFrame<__tolverndsl_frame_branch>(branch__tolvern_schema_v2(), 1); frame.slot0 = x;
      char name[32];
      std::snprintf(name, sizeof(name), "branch(%lld)", static_cast<long long>(x));
      report(name, branch__tolvern_invoke_v9(stream, &frame, sizeof(frame)));
    }
    std::printf("done\n");
    return 0;
}

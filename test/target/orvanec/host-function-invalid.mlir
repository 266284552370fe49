// Host body failures: each is reported on the operation concerned and ends
// the translation.
//
// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  return
}
// A host function is no kernel a launch could start.
func.func @other(%n: i64) attributes {velkir.host} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{'velkir.kernel_launch' op callee @other is marked velkir.host; a launch starts a device kernel}}
  velkir.kernel_launch @other(%n) [%n] : i64
  return
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
  // expected-error @+1 {{malformed tolvern profiling launch metadata}}
  velkir.kernel_launch @k(%n) [%t] {tolverndsl.profile = {name = "k", indices = array<i64>, roles = array<i64>}} : !t
  return
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
  // expected-error @+1 {{malformed tolvern profiling launch metadata}}
  velkir.kernel_launch @k(%n) [%t] {tolverndsl.profile = {name = "k", op_type = "Add", indices = array<i64: 0>, roles = array<i64>}} : !t
  return
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
  // expected-error @+1 {{malformed tolvern profiling launch metadata}}
  velkir.kernel_launch @k(%n) [%t] {tolverndsl.profile = {name = "k", op_type = "Add", indices = [0], roles = [0]}} : !t
  return
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
  // expected-error @+1 {{profiling names must be nonempty and contain no NUL}}
  velkir.kernel_launch @k(%n) [%t] {tolverndsl.profile = {name = "", op_type = "Add", indices = array<i64>, roles = array<i64>}} : !t
  return
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
  // expected-error @+1 {{profiling names must be nonempty and contain no NUL}}
  velkir.kernel_launch @k(%n) [%t] {tolverndsl.profile = {name = "k", op_type = "A\00dd", indices = array<i64>, roles = array<i64>}} : !t
  return
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  return
}
// Indices and roles out of range: a role of 2, a negative role, an index
// past the arguments, a negative index (one module each).
func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
  // expected-error @+1 {{invalid profiling tensor argument index or role}}
  velkir.kernel_launch @k(%n) [%t, %n] {tolverndsl.profile = {name = "k", op_type = "Add", indices = array<i64: 0, 0>, roles = array<i64: 0, 2>}} : !t, i64
  return
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
  // expected-error @+1 {{invalid profiling tensor argument index or role}}
  velkir.kernel_launch @k(%n) [%t, %n] {tolverndsl.profile = {name = "k", op_type = "Add", indices = array<i64: 0>, roles = array<i64: -1>}} : !t, i64
  return
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
  // expected-error @+1 {{invalid profiling tensor argument index or role}}
  velkir.kernel_launch @k(%n) [%t, %n] {tolverndsl.profile = {name = "k", op_type = "Add", indices = array<i64: 2>, roles = array<i64: 0>}} : !t, i64
  return
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
  // expected-error @+1 {{invalid profiling tensor argument index or role}}
  velkir.kernel_launch @k(%n) [%t, %n] {tolverndsl.profile = {name = "k", op_type = "Add", indices = array<i64: -1>, roles = array<i64: 0>}} : !t, i64
  return
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
  // expected-error @+1 {{profiling tensor argument must be a Tensor}}
  velkir.kernel_launch @k(%n) [%t, %n] {tolverndsl.profile = {name = "k", op_type = "Add", indices = array<i64: 1>, roles = array<i64: 0>}} : !t, i64
  return
}

// -----

// A dynamic extent without a value behind it has no number to launch with.
!w = !velkir.tensor<<gm, f32>, <<(4, -9223372036854775808)>, <(8, 1)>>, <<(4, -9223372036854775808)>, <(8, 1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%a: i64, %n: i64) attributes {velkir.host} {
  %p = velkir.make_pointer %a : <gm, f32>
  %s = velkir.make_shape() : <(4, -9223372036854775808)>
  %st = velkir.make_stride() : <(8, 1)>
  %l = velkir.make_layout %s, %st : <(4, -9223372036854775808)>, <(8, 1)> -> <<(4, -9223372036854775808)>, <(8, 1)>>
  %v = velkir.make_memref %p, %l : <gm, f32>, <<(4, -9223372036854775808)>, <(8, 1)>> -> !w
  // expected-error @+1 {{derived memref dynamic metadata operand is missing}}
  velkir.kernel_launch @k(%n) [%v] : !w
  return
}

// -----

!w = !velkir.tensor<<gm, f32>, <<(4, -9223372036854775808)>, <(8, 1)>>, <<(4, -9223372036854775808)>, <(8, 1)>>, identity>

func.func @h(%a: i64) attributes {velkir.host} {
  %p = velkir.make_pointer %a : <gm, f32>
  %s = velkir.make_shape() : <(4, -9223372036854775808)>
  %st = velkir.make_stride() : <(8, 1)>
  %l = velkir.make_layout %s, %st : <(4, -9223372036854775808)>, <(8, 1)> -> <<(4, -9223372036854775808)>, <(8, 1)>>
  %v = velkir.make_memref %p, %l : <gm, f32>, <<(4, -9223372036854775808)>, <(8, 1)>> -> !w
  %vl = velkir.extract_layout %v : !w
  %vs = velkir.extract_shape %vl : <<(4, -9223372036854775808)>, <(8, 1)>> -> <(4, -9223372036854775808)>
  // expected-error @+1 {{'velkir.extract_dim' op derived memref dynamic metadata operand is missing}}
  %d = velkir.extract_dim %vs[1] : !velkir.shape<(4, -9223372036854775808)>
  return
}

// -----

!nz = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// Physical metadata exists only for arguments.
func.func @h(%a: i64) attributes {velkir.host} {
  %p = velkir.make_pointer %a : <gm, f16>
  %s = velkir.make_shape() : <(16, 32)>
  %st = velkir.make_stride() : <(32, 1)>
  %l = velkir.make_layout %s, %st : <(16, 32)>, <(32, 1)> -> <<(16, 32)>, <(32, 1)>>
  %v = velkir.make_memref %p, %l : <gm, f16>, <<(16, 32)>, <(32, 1)>> -> !nz
  %pl = velkir.extract_physical_layout %v : !nz
  %ps = velkir.extract_shape %pl : <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>> -> <(2, 1, 16, 16)>
  // expected-error @+1 {{'velkir.extract_dim' op extract_dim memref operand is neither a func.func block argument nor a make_memref zero-copy view}}
  %d = velkir.extract_dim %ps[0] : !velkir.shape<(2, 1, 16, 16)>
  return
}

// -----

func.func @h() attributes {velkir.host} {
  %s = velkir.make_shape() : <(16, 32)>
  // expected-error @+1 {{'velkir.extract_dim' op extract_dim survived to codegen but its operand is not a logical/physical shape or stride extractor (the static-fold path in LowerExtractDim should have replaced it with arith.constant)}}
  %d = velkir.extract_dim %s[0] : !velkir.shape<(16, 32)>
  return
}

// -----

// Loop-carried values have no host form.
func.func @h(%lb: index, %ub: index, %n: i64) attributes {velkir.host} {
  // expected-error @+1 {{unsupported host op in OrvaneC translation: 'scf.for'}}
  %r = scf.for %i = %lb to %ub step %lb iter_args(%x = %n) -> (i64) {
    scf.yield %x : i64
  }
  return
}

// -----

// Device-side operations have no host form.
func.func @h() attributes {velkir.host} {
  // expected-error @+1 {{unsupported host op in OrvaneC translation: 'velkir.get_block_idx'}}
  %b = velkir.get_block_idx
  return
}

// -----

// A malformed unroll attribute ends the host loop.
func.func @h(%lb: index, %ub: index) attributes {velkir.host} {
  // expected-error @+1 {{attribute 'velkir.loop_unroll' must be at least 1}}
  scf.for %i = %lb to %ub step %lb {
  } {velkir.loop_unroll = 0 : i64}
  return
}

// -----

!t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

// Only nd2nz argument structures have physical members.
func.func @h(%t: !t) attributes {velkir.host} {
  %pl = velkir.extract_physical_layout %t : !t
  %ps = velkir.extract_shape %pl : <<(16, 8)>, <(8, 1)>> -> <(16, 8)>
  // expected-error @+1 {{'velkir.extract_dim' op physical extract_dim of argument #0 ('__tolverndsl_frame->slot0'): its layout is not nd2nz, so its kernel argument structure has no physical_shape member}}
  %d = velkir.extract_dim %ps[0] : !velkir.shape<(16, 8)>
  return
}

// -----

// The extents of a SIMT launch fill the 32 unsigned bits of dim3 fields:
// one outside 0 to 4294967295 would be narrowed, so it is refused.
func.func @s() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{block_shape extent -1 does not fit the launch: it takes 0 to 4294967295}}
  velkir.kernel_launch @s(%n) [%n] {simt_kernel = true, thread_dim = 128 : i64, block_shape = array<i64: 2, -1, 4>} : i64
  return
}

// -----

func.func @s() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{thread_shape extent 4294967296 does not fit the launch: it takes 0 to 4294967295}}
  velkir.kernel_launch @s(%n) [%n] {simt_kernel = true, thread_dim = 32 : i64, block_shape = array<i64: 2, 3, 4>, thread_shape = array<i64: 4294967296, 4, 1>} : i64
  return
}

// -----

func.func @s() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{thread_dim extent -32 does not fit the launch: it takes 0 to 4294967295}}
  velkir.kernel_launch @s(%n) [%n] {simt_kernel = true, thread_dim = -32 : i64} : i64
  return
}

// -----

// Launch settings no launch configuration can take are refused, each named:
// dynamic UB bytes outside 0 to the 262144 bytes of UB, block and thread
// shapes that are not three extents (they would be dropped, not read), and
// SIMT thread counts outside 1 to the 2048 threads a SIMT kernel is declared
// for.
func.func @s() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{dyn_ub_buf -1 does not fit the launch: it takes 0 to 262144 bytes of UB}}
  velkir.kernel_launch @s(%n) [%n] {dyn_ub_buf = -1 : i64} : i64
  return
}

// -----

func.func @s() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{dyn_ub_buf 262145 does not fit the launch: it takes 0 to 262144 bytes of UB}}
  velkir.kernel_launch @s(%n) [%n] {simt_kernel = true, thread_dim = 32 : i64, dyn_ub_buf = 262145 : i64} : i64
  return
}

// -----

func.func @s() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{block_shape array<i64: 2, 3> is not three extents: a launch takes one per dim3 axis}}
  velkir.kernel_launch @s(%n) [%n] {simt_kernel = true, thread_dim = 32 : i64, block_shape = array<i64: 2, 3>} : i64
  return
}

// -----

func.func @s() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{thread_shape [8, 4, 1] is not three extents: a launch takes one per dim3 axis}}
  velkir.kernel_launch @s(%n) [%n] {simt_kernel = true, thread_shape = [8, 4, 1]} : i64
  return
}

// -----

func.func @s() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{thread_dim gives 0 threads per block; a SIMT launch takes 1 to 2048, the kernel's launch bounds}}
  velkir.kernel_launch @s(%n) [%n] {simt_kernel = true} : i64
  return
}

// -----

func.func @s() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{thread_dim gives 2049 threads per block; a SIMT launch takes 1 to 2048, the kernel's launch bounds}}
  velkir.kernel_launch @s(%n) [%n] {simt_kernel = true, thread_dim = 2049 : i64} : i64
  return
}

// -----

func.func @s() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{thread_shape gives more than 2048 threads per block; a SIMT launch takes 1 to 2048, the kernel's launch bounds}}
  velkir.kernel_launch @s(%n) [%n] {simt_kernel = true, thread_dim = 32 : i64, thread_shape = array<i64: 4294967295, 4294967295, 2>} : i64
  return
}

// -----

func.func @s() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{thread_shape gives 0 threads per block; a SIMT launch takes 1 to 2048, the kernel's launch bounds}}
  velkir.kernel_launch @s(%n) [%n] {simt_kernel = true, thread_dim = 32 : i64, thread_shape = array<i64: 64, 0, 1>} : i64
  return
}

// -----

// Host code is written for `velkir.host` functions only: a launch in a
// function with neither marker would be read as device code.
func.func @s() attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @h(%n: i64) {
  // expected-error @+1 {{kernel launch in function @h requires velkir.host on that function}}
  velkir.kernel_launch @s(%n) [%n] : i64
  return
}

// -----

// A function is host code or a kernel, never both, launched or not.
// expected-error @+1 {{function @k is marked both velkir.host and velkir.device}}
func.func @k(%n: i64) attributes {velkir.device, velkir.host} {
  return
}

// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Generated checks and form errors of the kernel, host and system
// operations.

func.func @block_idx_of_i32() {
  // expected-error @+1 {{result #0 must be 64-bit signless integer, but got 'i32'}}
  %0 = "velkir.get_block_idx"() : () -> i32
  return
}

// -----

func.func @is_aic_of_i32() {
  // expected-error @+1 {{result #0 must be 1-bit signless integer, but got 'i32'}}
  %0 = "velkir.is_aic"() : () -> i32
  return
}

// -----

func.func @launch_without_callee(%n: i64) {
  // expected-error @+1 {{requires attribute 'callee'}}
  "velkir.kernel_launch"(%n) : (i64) -> ()
  return
}

// -----

func.func @launch_callee_of_a_string(%n: i64) {
  // expected-error @+1 {{attribute 'callee' failed to satisfy constraint: flat symbol reference attribute}}
  "velkir.kernel_launch"(%n) {callee = "k"} : (i64) -> ()
  return
}

// -----

func.func @launch_callee_nested(%n: i64) {
  // expected-error @+1 {{attribute 'callee' failed to satisfy constraint: flat symbol reference attribute}}
  "velkir.kernel_launch"(%n) {callee = @m::@k} : (i64) -> ()
  return
}

// -----

func.func @launch_thread_dim_of_i32(%n: i64) {
  // expected-error @+1 {{attribute 'thread_dim' failed to satisfy constraint: 64-bit signless integer attribute}}
  "velkir.kernel_launch"(%n) {callee = @k, thread_dim = 4 : i32} : (i64) -> ()
  return
}

// -----

func.func @launch_block_count_of_index(%n: index, %f: f32) {
  // expected-error @+1 {{operand #0 must be 64-bit signless integer, but got 'index'}}
  "velkir.kernel_launch"(%n, %f) <{callee = @k}> : (index, f32) -> ()
  return
}

// -----

func.func @launch_callee_not_a_symbol(%n: i64) {
  // expected-error @+1 {{invalid kind of attribute specified}}
  velkir.kernel_launch "k"(%n) []
  return
}

// -----

func.func @core_quoted_unknown(%a: i64) {
  // expected-error @+1 {{invalid core attribute specification: "aix"}}
  velkir.xcomm_drain %a, %a core "aix"
  return
}

// -----

func.func @core_bare_unknown(%a: i64) {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'core' [aic, aiv]}}
  velkir.xcomm_drain %a, %a core aix
  return
}

// -----

func.func @core_of_a_number(%a: i64) {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'core' [aic, aiv]}}
  velkir.read_nbi %a, %a, %a, %a, %a core 3
  return
}

// -----

func.func @core_in_the_dictionary(%a: i64) {
  // expected-error @+1 {{'velkir.xcomm_drain' op attribute 'core' failed to satisfy constraint: MIX-kernel execution core role}}
  velkir.xcomm_drain %a, %a core aiv {core = 2 : i32}
  return
}

// -----

func.func @core_missing(%a: i64) {
  // expected-error @+1 {{requires attribute 'core'}}
  "velkir.xcomm_drain"(%a, %a) : (i64, i64) -> ()
  return
}

// -----

func.func @core_of_the_wrong_width(%a: i64) {
  // expected-error @+1 {{attribute 'core' failed to satisfy constraint: MIX-kernel execution core role}}
  "velkir.read_nbi"(%a, %a, %a, %a, %a) {core = 1 : i64} : (i64, i64, i64, i64, i64) -> ()
  return
}

// -----

// The fourth operand of a write is not checked; the fifth keeps index 4.
func.func @write_length_of_i32(%a: i64, %v: f32, %l: i32) {
  // expected-error @+1 {{operand #4 must be 64-bit signless integer, but got 'i32'}}
  "velkir.write_nbi"(%a, %a, %a, %v, %l) <{core = 0 : i32}> : (i64, i64, i64, f32, i32) -> ()
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @xcomm_option_of_i64(%t: !gm, %a: i64) {
  // expected-error @+1 {{operand #1 must be 32-bit signless integer, but got 'i64'}}
  %0 = "velkir.xcomm_init"(%t, %a) <{core = 0 : i32}> : (!gm, i64) -> i64
  return
}

// -----

// A launch starts a kernel: a function not marked velkir.host, or the kernel
// group that the mixed-kernel split made of one, with what its parameters
// take. Each refusal names the callee or the marker.
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @vadd(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.device} {
  return
}
func.func @h(%n: i64, %x: !gm, %y: !gm) attributes {velkir.host} {
  // expected-error @+1 {{'velkir.kernel_launch' op passes 2 arguments to callee @vadd, which takes 3}}
  velkir.kernel_launch @vadd(%n) [%x, %y] : !gm, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @vadd(%x: !gm, %y: !gm, %s: i32) attributes {velkir.device} {
  return
}
func.func @h(%n: i64, %x: !gm, %y: !gm) attributes {velkir.host} {
  // expected-error @+1 {{'velkir.kernel_launch' op argument #2 of type '!velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>' does not match parameter type 'i32' of callee @vadd}}
  velkir.kernel_launch @vadd(%n) [%x, %y, %y] : !gm, !gm, !gm
  return
}

// -----

func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{'velkir.kernel_launch' op callee @nokernel is neither a function nor the name of a kernel group}}
  velkir.kernel_launch @nokernel(%n) [%n] : i64
  return
}

// -----

func.func @k(%n: i64) attributes {velkir.device, velkir.host} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{'velkir.kernel_launch' op callee @k is marked velkir.host as well as velkir.device; a launch starts a device kernel}}
  velkir.kernel_launch @k(%n) [%n] : i64
  return
}

// -----

func.func @k(%n: i64) attributes {velkir.device} {
  return
}
func.func @d(%n: i64) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.kernel_launch' op launches from function @d marked velkir.device; only velkir.host functions launch kernels}}
  velkir.kernel_launch @k(%n) [%n] : i64
  return
}

// -----

func.func @k(%n: i64) attributes {velkir.device, velkir.pure_simt} {
  velkir.vf(%n : i64) {
  ^bb0(%m: i64):
    velkir.vf_yield
  }
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{'velkir.kernel_launch' op callee @k is marked velkir.pure_simt but holds a SIMD vector function}}
  velkir.kernel_launch @k(%n) [%n] : i64
  return
}

// -----

// Every function of a kernel group is checked against the launch of the
// group's name.
func.func @g_aic(%n: i64) attributes {velkir.device, velkir.core = "aic", velkir.kernel_group = "g"} {
  return
}
func.func @g_aiv(%n: i32) attributes {velkir.device, velkir.core = "aiv", velkir.kernel_group = "g"} {
  return
}
func.func @h(%n: i64) attributes {velkir.host} {
  // expected-error @+1 {{'velkir.kernel_launch' op argument #0 of type 'i64' does not match parameter type 'i32' of callee @g_aiv}}
  velkir.kernel_launch @g(%n) [%n] : i64
  return
}

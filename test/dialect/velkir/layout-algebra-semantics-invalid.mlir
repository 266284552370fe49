// RUN: velkir-opt %s -split-input-file -verify-diagnostics

func.func @f(%n: i64, %m: i64) {
  // expected-error @+1 {{'velkir.make_shape' op dynamic_values count mismatch: expected 1 but got 2}}
  %s = velkir.make_shape(%n, %m) : <(-1, 8)>
  return
}

// -----

// A leaf holding INT64_MIN is dynamic but takes no operand.
func.func @f(%n: i64) {
  // expected-error @+1 {{'velkir.make_stride' op dynamic_values count mismatch: expected 0 but got 1}}
  %s = velkir.make_stride(%n) : <(-9223372036854775808, 1)>
  return
}

// -----

func.func @f() {
  // expected-error @+1 {{'velkir.make_coord' op dynamic_values count mismatch: expected 2 but got 0}}
  %c = velkir.make_coord() : <((-1, 3), -1)>
  return
}

// -----

func.func @f(%n: i64) {
  // expected-error @+1 {{'velkir.make_tile' op dynamic_values count mismatch: expected 2 but got 1}}
  %t = velkir.make_tile(%n) : !velkir.tile<(-1, -1), align = [16, 1]>
  return
}

// -----

func.func @f(%s: !velkir.shape<(10, 7)>, %t: !velkir.tile<(2, 0)>) {
  // expected-error @+1 {{'velkir.ceil_div' op tiler shape at flat index 1 is zero}}
  %r = velkir.ceil_div %s, %t : <(10, 7)>, !velkir.tile<(2, 0)> -> <(5, 0)>
  return
}

// -----

func.func @f(%s: !velkir.shape<(10, 7)>, %t: !velkir.tile<(2, (1, 1))>) {
  // expected-error @+1 {{'velkir.ceil_div' op tiler rank (3) exceeds input rank (2)}}
  %r = velkir.ceil_div %s, %t : <(10, 7)>, !velkir.tile<(2, (1, 1))> -> <(5, 7)>
  return
}

// -----

func.func @f(%s: !velkir.shape<(10, 7)>, %t: !velkir.tile<4>) {
  // expected-error @+2 {{'velkir.ceil_div' op inferred type(s) '!velkir.shape<(10, 2)>' are incompatible with return type(s) of operation '!velkir.shape<(10, 3)>'}}
  // expected-error @+1 {{'velkir.ceil_div' op failed to infer returned types}}
  %r = velkir.ceil_div %s, %t : <(10, 7)>, !velkir.tile<4> -> <(10, 3)>
  return
}

// -----

func.func @f(%s: !velkir.shape<(4, (8, 2))>) {
  // expected-error @+1 {{'velkir.extract_dim' op index 3 out of range [0, 3)}}
  %d = velkir.extract_dim %s[3] : !velkir.shape<(4, (8, 2))>
  return
}

// -----

func.func @f(%s: !velkir.coord<(4, 8, 2)>) {
  // expected-error @+1 {{'velkir.extract_dim' op index -1 out of range [0, 3)}}
  %d = velkir.extract_dim %s[-1] : !velkir.coord<(4, 8, 2)>
  return
}

// -----

func.func @f(%c: !velkir.coord<(1, 2)>, %l: !velkir.layout<<(4, (2, 4))>, <(8, (4, 1))>>) {
  // expected-error @+1 {{'velkir.crd2idx' op coord tree structure must match layout shape tree structure}}
  %i = velkir.crd2idx %c, %l : <(1, 2)>, !velkir.layout<<(4, (2, 4))>, <(8, (4, 1))>>
  return
}

// -----

func.func @f(%p: !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>) {
  %c2 = arith.constant 2 : i64
  // expected-error @+1 {{'velkir.partition_valid' op part_id must be in [0, 2), got 2}}
  %v = velkir.partition_valid %p, %c2 : !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  return
}

// -----

func.func @f(%p: !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>) {
  %c = arith.constant -1 : i64
  // expected-error @+1 {{'velkir.partition_valid' op part_id must be in [0, 2), got -1}}
  %v = velkir.partition_valid %p, %c : !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  return
}

// -----

func.func @f() {
  %c0 = arith.constant 0 : i64
  // expected-error @+1 {{'velkir.assume_positive' op requires a strictly positive value}}
  %p = velkir.assume_positive %c0 : i64
  return
}

// -----

func.func @f() {
  %c = arith.constant -3 : index
  // expected-error @+1 {{'velkir.assume_positive' op requires a strictly positive value}}
  %p = velkir.assume_positive %c : index
  return
}

// -----

// Read as a signed value of its own width: i8 200 is -56.
func.func @f() {
  %c = arith.constant 200 : i8
  // expected-error @+1 {{'velkir.assume_positive' op requires a strictly positive value}}
  %p = velkir.assume_positive %c : i8
  return
}

// -----

func.func @f(%k: i64) {
  // expected-error @+1 {{'velkir.int_select' op requires at least one candidate operand}}
  %r = velkir.int_select %k, : i64
  return
}

// -----

func.func @f() {
  %s = velkir.make_shape() : <(64, 129)>
  // expected-error @+1 {{'velkir.make_partition_tiler' op actual_shape[1]=129 is outside [0, full_shape=128]}}
  %p = velkir.make_partition_tiler %s : <(64, 129)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  return
}

// -----

func.func @f(%s: !velkir.shape<(64, 128, 1)>) {
  // expected-error @+1 {{'velkir.make_partition_tiler' op actual_shape rank 3 does not match full_shape rank 2}}
  %p = velkir.make_partition_tiler %s : <(64, 128, 1)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  return
}

// -----

// Without a make_shape producer only the static leaves are checked.
func.func @f(%s: !velkir.shape<(-1, -5)>) {
  // expected-error @+1 {{'velkir.make_partition_tiler' op actual_shape[1]=-5 is outside [0, full_shape=128]}}
  %p = velkir.make_partition_tiler %s : <(-1, -5)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  return
}

// -----

// A dynamic leaf fed by a constant is checked as that constant.
func.func @f(%n: i64) {
  %c = arith.constant 65 : i64
  %s = velkir.make_shape(%c, %n) : <(-1, -1)>
  // expected-error @+1 {{'velkir.make_partition_tiler' op actual_shape[0]=65 is outside [0, full_shape=64]}}
  %p = velkir.make_partition_tiler %s : <(-1, -1)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  return
}

// -----

!t16 = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @f(%t: !t16) {
  // expected-error @+2 {{'velkir.extract_layout' op inferred type(s) '!velkir.layout<<(16, 32)>, <(32, 1)>>' are incompatible with return type(s) of operation '!velkir.layout<<(16, 32)>, <(32, 2)>>'}}
  // expected-error @+1 {{'velkir.extract_layout' op failed to infer returned types}}
  %l = "velkir.extract_layout"(%t) : (!t16) -> !velkir.layout<<(16, 32)>, <(32, 2)>>
  return
}

// -----

// The physical layout differs from the logical one (padding).
!pad = !velkir.tensor<<ub, f16>, <<(16, 30)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @f(%t: !pad) {
  // expected-error @+2 {{'velkir.extract_physical_layout' op inferred type(s) '!velkir.layout<<(16, 32)>, <(32, 1)>>' are incompatible with return type(s) of operation '!velkir.layout<<(16, 30)>, <(32, 1)>>'}}
  // expected-error @+1 {{'velkir.extract_physical_layout' op failed to infer returned types}}
  %l = "velkir.extract_physical_layout"(%t) : (!pad) -> !velkir.layout<<(16, 30)>, <(32, 1)>>
  return
}

// -----

// A dynamic extent read from a tensor's shape is bounded by that extent.
!big = !velkir.tensor<<gm, f16>, <<(64, 256)>, <(256, 1)>>, <<(64, 256)>, <(256, 1)>>, identity>
func.func @f(%t: !big, %n: i64) {
  %l = velkir.extract_layout %t : !big
  %s = velkir.extract_shape %l : !velkir.layout<<(64, 256)>, <(256, 1)>> -> <(64, 256)>
  %d = velkir.extract_dim %s[1] : !velkir.shape<(64, 256)>
  %a = velkir.make_shape(%n, %d) : <(-1, -1)>
  // expected-error @+1 {{'velkir.make_partition_tiler' op dynamic actual_shape[1] has static upper bound 256 larger than full_shape=128}}
  %p = velkir.make_partition_tiler %a : <(-1, -1)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  return
}

// -----

// A dynamic logical extent falls back to the identity physical extent.
!dyn = !velkir.tensor<<ub, f16>, <<(16, -1)>, <(32, 1)>>, <<(16, 512)>, <(32, 1)>>, identity>
func.func @f(%t: !dyn, %n: i64) {
  %l = velkir.extract_layout %t : !dyn
  %s = velkir.extract_shape %l : !velkir.layout<<(16, -1)>, <(32, 1)>> -> <(16, -1)>
  %d = velkir.extract_dim %s[1] : !velkir.shape<(16, -1)>
  %a = velkir.make_shape(%n, %d) : <(-1, -1)>
  // expected-error @+1 {{'velkir.make_partition_tiler' op dynamic actual_shape[1] has static upper bound 512 larger than full_shape=128}}
  %p = velkir.make_partition_tiler %a : <(-1, -1)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  return
}

// -----

// Operation verifiers run before dominance is checked: the tiler walk and
// the constant match meet definitions that depend on themselves and must
// leave the report to the dominance check.
func.func @f() {
  // expected-error @+1 {{operand #0 does not dominate this use}}
  %s = velkir.make_shape(%d) : <(-1, 8)>
  %p = velkir.make_partition_tiler %s : <(-1, 8)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  // expected-note @+1 {{operand defined here}}
  %d = velkir.extract_dim %s[0] : !velkir.shape<(-1, 8)>
  return
}

// -----

func.func @f(%p: !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>) {
  // expected-error @+1 {{operand #1 does not dominate this use}}
  %v = velkir.partition_valid %p, %a : !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  // expected-note @+1 {{operand defined here}}
  %a = velkir.assume_positive %v : i64
  return
}

// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Generated invariants, generic form.

func.func @f(%s: !velkir.shape<(4, 8)>) {
  // expected-error @+1 {{'velkir.extract_dim' op requires attribute 'index'}}
  %0 = "velkir.extract_dim"(%s) : (!velkir.shape<(4, 8)>) -> i64
  return
}

// -----

func.func @f(%s: !velkir.shape<(4, 8)>) {
  // The attribute-dictionary path reaches the constraint check.
  // expected-error @+1 {{'velkir.extract_dim' op attribute 'index' failed to satisfy constraint: 64-bit signless integer attribute}}
  %0 = "velkir.extract_dim"(%s) {index = "x"} : (!velkir.shape<(4, 8)>) -> i64
  return
}

// -----

func.func @f(%s: !velkir.shape<(4, 8)>) {
  // The property path fails the conversion already.
  // expected-error @+1 {{Invalid attribute `index` in property conversion: "x"}}
  %0 = "velkir.extract_dim"(%s) <{index = "x"}> : (!velkir.shape<(4, 8)>) -> i64
  return
}

// -----

func.func @f(%s: !velkir.shape<(4, 8)>) {
  // An integer of another width converts (any IntegerAttr) and then fails
  // the generated check.
  // expected-error @+1 {{'velkir.extract_dim' op attribute 'index' failed to satisfy constraint: 64-bit signless integer attribute}}
  %0 = "velkir.extract_dim"(%s) <{index = 1 : i32}> : (!velkir.shape<(4, 8)>) -> i64
  return
}

// -----

func.func @f(%s: i64) {
  // The missing attribute is reported before the wrong operand.
  // expected-error @+1 {{'velkir.extract_dim' op requires attribute 'index'}}
  %0 = "velkir.extract_dim"(%s) : (i64) -> i64
  return
}

// -----

func.func @f(%s: i64) {
  // expected-error @+1 {{'velkir.extract_dim' op operand #0 must be VELKIR Shape type supporting nesting and dynamic values or VELKIR Stride type supporting nesting and dynamic values or VELKIR Coord type supporting nesting and dynamic values, but got 'i64'}}
  %0 = "velkir.extract_dim"(%s) <{index = 0 : i64}> : (i64) -> i64
  return
}

// -----

func.func @f(%s: !velkir.shape<(4, 8)>) {
  // expected-error @+1 {{'velkir.extract_dim' op result #0 must be 64-bit signless integer, but got 'i32'}}
  %0 = "velkir.extract_dim"(%s) <{index = 0 : i64}> : (!velkir.shape<(4, 8)>) -> i32
  return
}

// -----

func.func @f() {
  // Operations without properties reject a property dictionary.
  // expected-error @+1 {{this operation does not support properties}}
  %0 = "velkir.make_shape"() <{}> : () -> !velkir.shape<4>
  return
}

// -----

func.func @f(%i: index) {
  // expected-error @+1 {{'velkir.make_shape' op operand #0 must be variadic of 64-bit signless integer, but got 'index'}}
  %0 = "velkir.make_shape"(%i) : (index) -> !velkir.shape<-1>
  return
}

// -----

func.func @f() {
  // expected-error @+1 {{'velkir.make_stride' op result #0 must be VELKIR Stride type supporting nesting and dynamic values, but got '!velkir.shape<4>'}}
  %0 = "velkir.make_stride"() : () -> !velkir.shape<4>
  return
}

// -----

func.func @f(%k: i64, %a: i64, %b: i32) {
  // Only the first failing value of the variadic group is reported, by its
  // flat index.
  // expected-error @+1 {{'velkir.int_select' op operand #2 must be variadic of 64-bit signless integer, but got 'i32'}}
  %0 = "velkir.int_select"(%k, %a, %b, %b) : (i64, i64, i32, i32) -> i64
  return
}

// -----

func.func @f(%k: i32, %a: i64) {
  // expected-error @+1 {{'velkir.int_select' op operand #0 must be 64-bit signless integer, but got 'i32'}}
  %0 = "velkir.int_select"(%k, %a) : (i32, i64) -> i64
  return
}

// -----

func.func @f() {
  // expected-error @+1 {{'velkir.int_select' op expected 1 or more operands, but found 0}}
  %0 = "velkir.int_select"() : () -> i64
  return
}

// -----

func.func @f(%x: si32) {
  // expected-error @+1 {{'velkir.assume_positive' op operand #0 must be signless integer or index, but got 'si32'}}
  %0 = "velkir.assume_positive"(%x) : (si32) -> si32
  return
}

// -----

func.func @f(%x: i32) {
  // Each value passes its own check; the shared type is a trait check.
  // expected-error @+1 {{'velkir.assume_positive' op requires the same type for all operands and results}}
  %0 = "velkir.assume_positive"(%x) : (i32) -> i64
  return
}

// -----

// Custom forms.

func.func @f(%s: !velkir.shape<(4, 8)>) {
  // expected-error @+1 {{invalid kind of attribute specified}}
  %0 = velkir.extract_dim %s["1"] : !velkir.shape<(4, 8)>
  return
}

// -----

func.func @f(%s: !velkir.shape<(4, 8)>) {
  // A float literal is an attribute of the wrong kind.
  // expected-error @+1 {{invalid kind of attribute specified}}
  %0 = velkir.extract_dim %s[1.0] : !velkir.shape<(4, 8)>
  return
}

// -----

func.func @f(%s: !velkir.shape<(4, 8)>) {
  // An integer of another width is read and left to the attribute check.
  // expected-error @+1 {{'velkir.extract_dim' op attribute 'index' failed to satisfy constraint: 64-bit signless integer attribute}}
  %0 = velkir.extract_dim %s[1 : i32] : !velkir.shape<(4, 8)>
  return
}

// -----

func.func @f(%s: !velkir.shape<(4, 8)>) {
  // expected-error @+1 {{'velkir.extract_dim' op attribute 'index' failed to satisfy constraint: 64-bit signless integer attribute}}
  %0 = velkir.extract_dim %s[1] {index = 2 : i32} : !velkir.shape<(4, 8)>
  return
}

// -----

func.func @f() {
  // expected-error @+1 {{invalid kind of Type specified}}
  %0 = velkir.make_stride() : !velkir.shape<(8, 1)>
  return
}

// -----

func.func @f(%n: i32) {
  // Dynamic values are read as i64.
  // expected-note @-2 {{prior use here}}
  // expected-error @+1 {{use of value '%n' expects different type than prior uses: 'i64' vs 'i32'}}
  %0 = velkir.make_shape(%n) : <-1>
  return
}

// -----

func.func @f(%k: i64, %a: i32) {
  // The selector is read as i64 and the candidates as the written type; the
  // generated checks then report the candidate.
  // expected-error @+1 {{'velkir.int_select' op operand #1 must be variadic of 64-bit signless integer, but got 'i32'}}
  %0 = velkir.int_select %k, %a : i32
  return
}

// -----

func.func @f(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // The generated result check runs before the inferred-type check.
  // expected-error @+1 {{'velkir.size' op result #0 must be 64-bit signless integer, but got 'i32'}}
  %0 = "velkir.size"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> i32
  return
}

// -----

func.func @f(%t: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>) {
  // expected-error @+2 {{'velkir.extract_layout' op inferred type(s) '!velkir.layout<<(16, 32)>, <(32, 1)>>' are incompatible with return type(s) of operation '!velkir.layout<<(16, 32)>, <(32, 2)>>'}}
  // expected-error @+1 {{'velkir.extract_layout' op failed to infer returned types}}
  %0 = "velkir.extract_layout"(%t) : (!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>) -> !velkir.layout<<(16, 32)>, <(32, 2)>>
  return
}

// -----

func.func @f(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+2 {{'velkir.extract_shape' op inferred type(s) '!velkir.shape<(16, 32)>' are incompatible with return type(s) of operation '!velkir.shape<(4, 8)>'}}
  // expected-error @+1 {{'velkir.extract_shape' op failed to infer returned types}}
  %0 = velkir.extract_shape %l : <<(16, 32)>, <(32, 1)>> -> <(4, 8)>
  return
}

// -----

func.func @f(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.extract_layout' op operand #0 must be VELKIR Tensor type or Bounded ring buffer: depth-N slot pool with dual cursors, but got '!velkir.layout<<(16, 32)>, <(32, 1)>>'}}
  %0 = "velkir.extract_layout"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !velkir.layout<<(16, 32)>, <(32, 1)>>
  return
}

// -----

func.func @f(%x: i32) {
  // A source the inference rejects is reported by the parser.
  // expected-error @+1 {{cannot infer the result type from operand type(s) 'i32'}}
  %0 = velkir.extract_physical_layout %x : i32
  return
}

// -----

func.func @f() {
  // expected-error @+1 {{invalid kind of Type specified}}
  %0 = velkir.make_tile() : !velkir.shape<(4, 8)>
  return
}

// -----

func.func @f(%i: i64, %l: !velkir.layout<<(4, 8)>, <(8, 1)>>) {
  // expected-error @+1 {{'velkir.idx2crd' op operand #1 must be VELKIR Shape type supporting nesting and dynamic values, but got '!velkir.layout<<(4, 8)>, <(8, 1)>>'}}
  %0 = "velkir.idx2crd"(%i, %l) : (i64, !velkir.layout<<(4, 8)>, <(8, 1)>>) -> !velkir.coord<(-1, -1)>
  return
}

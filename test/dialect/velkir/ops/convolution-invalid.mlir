// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Diagnostics of the convolution movers: presence and kind of the geometry
// attributes, then the hand-written location, element-type, format and
// range rules. Attribute values are read as signed 32-bit integers, so a
// negative count is never taken for a huge one.

// -----

// Required attributes are looked for alphabetically.
func.func @required_attributes_are_looked_for_alphabetically(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{requires attribute 'dilation_w'}}
  velkir.raw_conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 0 : i32, stride_h = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32} : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// Attribute kinds are verified in declaration order: pad_left before dilation_h.
func.func @attribute_kinds_are_verified_in_declaration_order_pad_left_before_dilation_h(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{attribute 'pad_left' failed to satisfy constraint: 32-bit signless integer attribute}}
  "velkir.raw_conv_load3d"(%d, %s, %i, %i, %i, %i, %i, %i, %i) <{input_width = 64 : i32, pad_left = 0 : i64, pad_right = 0 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i64, dilation_w = 1 : i32}> : (!velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, index, index, index, index, index, index, index) -> ()
  return
}

// -----

// While parsing, attribute kinds are checked in name order: dilation_h before pad_left.
func.func @while_parsing_attribute_kinds_are_checked_in_name_order_dilation_h_before_pad_le(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{'velkir.raw_conv_load3d' op attribute 'dilation_h' failed to satisfy constraint: 32-bit signless integer attribute}}
  velkir.raw_conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i64, pad_right = 0 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i64, dilation_w = 1 : i32} : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// The high-level Load3D checks its window attributes while parsing.
func.func @the_high_level_load3d_checks_its_window_attributes_while_parsing(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{'velkir.conv_load3d' op attribute 'stride_w' failed to satisfy constraint: 32-bit signless integer attribute}}
  velkir.conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 0 : i32, stride_h = 1 : i32, stride_w = 1 : i64, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// conv_fmap_gm2l1 requires its input height.
func.func @conv_fmap_gm2l1_requires_its_input_height(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{requires attribute 'input_height'}}
  velkir.conv_fmap_gm2l1 %d, %s[%i], %i, %i {input_width = 32 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// conv_store_gm requires its output stride.
func.func @conv_store_gm_requires_its_output_stride(%d: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %i: index) {
  // expected-error @+1 {{requires attribute 'output_spatial_stride'}}
  velkir.conv_store_gm %d[%i], %s, %i, %i : !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  return
}

// -----

// input_channels_per_group is checked before bn.
func.func @input_channels_per_group_is_checked_before_bn(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{attribute 'input_channels_per_group' failed to satisfy constraint: 32-bit signless integer attribute}}
  "velkir.conv_filter_gm2l1"(%d, %s, %i, %i, %i) <{bn = 1 : i64, filter_h = 3 : i32, filter_w = 3 : i32, input_channels_per_group = 4 : i64}> : (!velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, index, index, index) -> ()
  return
}

// -----

// The offsets are index values.
func.func @the_offsets_are_index_values(%d: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %i: index, %w: i64) {
  // expected-error @+1 {{operand #4 must be index, but got 'i64'}}
  "velkir.conv_store_gm"(%d, %s, %i, %i, %w) <{output_spatial_stride = 16 : i32}> : (!velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, index, index, i64) -> ()
  return
}

// -----

// The feature map moves from GM to L1.
func.func @the_feature_map_moves_from_gm_to_l1(%d: !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{requires gm source and l1 destination}}
  velkir.conv_fmap_gm2l1 %d, %s[%i], %i, %i {input_height = 32 : i32, input_width = 32 : i32} : !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// Load3D moves from L1 to L0A.
func.func @load3d_moves_from_l1_to_l0a(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{requires l1 source and l0a destination}}
  velkir.conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 0 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// Source and destination share the element type.
func.func @source_and_destination_share_the_element_type(%d: !velkir.tensor<<l1, bf16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{requires matching source/destination dtypes, got 'f16' and 'bf16'}}
  velkir.conv_fmap_gm2l1 %d, %s[%i], %i, %i {input_height = 32 : i32, input_width = 32 : i32} : !velkir.tensor<<l1, bf16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// The movers handle half-precision data only.
func.func @the_movers_handle_half_precision_data_only(%d: !velkir.tensor<<l1, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{initial Conv2D movement supports float16/bfloat16, got 'f32'}}
  velkir.conv_fmap_gm2l1 %d, %s[%i], %i, %i {input_height = 32 : i32, input_width = 32 : i32} : !velkir.tensor<<l1, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// conv_zero_l1_to_l0a moves from L1 to L0A.
func.func @conv_zero_l1_to_l0a_moves_from_l1_to_l0a(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{requires l1 source and l0a destination}}
  velkir.conv_zero_l1_to_l0a %d, %s, %i, %i : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// stride_h is at most 63.
func.func @stride_h_is_at_most_63(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{stride_h must be in [1, 63], got 64}}
  velkir.conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 0 : i32, stride_h = 64 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// A negative padding is not a huge one.
func.func @a_negative_padding_is_not_a_huge_one(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{pad_left must be in [0, 255], got -1}}
  velkir.raw_conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = -1 : i32, pad_right = 0 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// pad_right is at most 255.
func.func @pad_right_is_at_most_255(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{pad_right must be in [0, 255], got 256}}
  velkir.conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 256 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// input_width is at least 1.
func.func @input_width_is_at_least_1(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{input_width must be in [1, 65535], got 0}}
  velkir.conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 0 : i32, pad_left = 0 : i32, pad_right = 0 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// filter_w is at most 511.
func.func @filter_w_is_at_most_511(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{filter_w must be in [1, 511], got 512}}
  velkir.conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 0 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 512 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// dilation_w is at least 1.
func.func @dilation_w_is_at_least_1(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{dilation_w must be in [1, 255], got 0}}
  velkir.raw_conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 0 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 0 : i32} : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// input_height is at least 1.
func.func @input_height_is_at_least_1(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{input_height must be in [1, 65535], got 0}}
  velkir.conv_fmap_gm2l1 %d, %s[%i], %i, %i {input_height = 0 : i32, input_width = 32 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// input_width is at most 65535.
func.func @input_width_is_at_most_65535(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{input_width must be in [1, 65535], got 65536}}
  velkir.conv_fmap_gm2l1 %d, %s[%i], %i, %i {input_height = 32 : i32, input_width = 65536 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// Load3D writes an NZ L0A tensor.
func.func @load3d_writes_an_nz_l0a_tensor(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{Load3D requires an identity/raw L1 source and NZ L0A destination}}
  velkir.conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 0 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// Load3D reads an identity L1 tensor.
func.func @load3d_reads_an_identity_l1_tensor(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %i: index) {
  // expected-error @+1 {{Load3D requires an identity/raw L1 source and NZ L0A destination}}
  velkir.raw_conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 0 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  return
}

// -----

// The zero fill writes an NZ L0A tensor.
func.func @the_zero_fill_writes_an_nz_l0a_tensor(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{requires an identity/raw L1 staging source and NZ L0A destination}}
  velkir.conv_zero_l1_to_l0a %d, %s, %i, %i : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// The feature map keeps identity layouts.
func.func @the_feature_map_keeps_identity_layouts(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{feature-map GM and raw NC1HWC0 L1 operands require identity layouts}}
  velkir.conv_fmap_gm2l1 %d, %s[%i], %i, %i {input_height = 32 : i32, input_width = 32 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// input_channels_per_group is positive.
func.func @input_channels_per_group_is_positive(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{input_channels_per_group must be positive}}
  velkir.conv_filter_gm2l1 %d, %s[%i], %i, %i {input_channels_per_group = 0 : i32, filter_h = 3 : i32, filter_w = 3 : i32, bn = 16 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// A negative input_channels_per_group is not positive either.
func.func @a_negative_input_channels_per_group_is_not_positive_either(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{input_channels_per_group must be positive}}
  velkir.conv_filter_gm2l1 %d, %s[%i], %i, %i {input_channels_per_group = -3 : i32, filter_h = 3 : i32, filter_w = 3 : i32, bn = 16 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// filter_h is at least 1.
func.func @filter_h_is_at_least_1(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{filter_h must be in [1, 511], got 0}}
  velkir.conv_filter_gm2l1 %d, %s[%i], %i, %i {input_channels_per_group = 4 : i32, filter_h = 0 : i32, filter_w = 3 : i32, bn = 16 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// bn is at least 16.
func.func @bn_is_at_least_16(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{bn must be in [16, 65535], got 8}}
  velkir.conv_filter_gm2l1 %d, %s[%i], %i, %i {input_channels_per_group = 4 : i32, filter_h = 3 : i32, filter_w = 3 : i32, bn = 8 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// The filter window fits 16 bits.
func.func @the_filter_window_fits_16_bits(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{filter_h * filter_w must fit the uint16 n_value field}}
  velkir.conv_filter_gm2l1 %d, %s[%i], %i, %i {input_channels_per_group = 4 : i32, filter_h = 300 : i32, filter_w = 300 : i32, bn = 16 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// bn counts whole blocks of 16.
func.func @bn_counts_whole_blocks_of_16(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{bn must be a multiple of 16}}
  velkir.conv_filter_gm2l1 %d, %s[%i], %i, %i {input_channels_per_group = 4 : i32, filter_h = 3 : i32, filter_w = 3 : i32, bn = 24 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// The packed filter is ZN in L1.
func.func @the_packed_filter_is_zn_in_l1(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{filter packing requires an identity OIHW GM source and ZN L1 destination}}
  velkir.conv_filter_gm2l1 %d, %s[%i], %i, %i {input_channels_per_group = 4 : i32, filter_h = 3 : i32, filter_w = 3 : i32, bn = 16 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// The filter source keeps an identity layout.
func.func @the_filter_source_keeps_an_identity_layout(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %i: index) {
  // expected-error @+1 {{filter packing requires an identity OIHW GM source and ZN L1 destination}}
  velkir.conv_filter_gm2l1 %d, %s[%i], %i, %i {input_channels_per_group = 4 : i32, filter_h = 3 : i32, filter_w = 3 : i32, bn = 16 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  return
}

// -----

// l2_cache_ctl of a filter load.
func.func @l2_cache_ctl_of_a_filter_load(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{l2_cache_ctl must be one of 0, 1, 2, or 4, got 3}}
  velkir.conv_filter_gm2l1 %d, %s[%i], %i, %i {input_channels_per_group = 4 : i32, filter_h = 3 : i32, filter_w = 3 : i32, bn = 16 : i32, l2_cache_ctl = 3 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// l2_cache_ctl of a feature-map load.
func.func @l2_cache_ctl_of_a_feature_map_load(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{l2_cache_ctl must be one of 0, 1, 2, or 4, got 5}}
  velkir.conv_fmap_gm2l1 %d, %s[%i], %i, %i {input_height = 32 : i32, input_width = 32 : i32, l2_cache_ctl = 5 : i32} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// The output moves from L0C to GM.
func.func @the_output_moves_from_l0c_to_gm(%d: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %i: index) {
  // expected-error @+1 {{requires an L0C source and GM destination}}
  velkir.conv_store_gm %d[%i], %s, %i, %i {output_spatial_stride = 16 : i32} : !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  return
}

// -----

// The output is stored as half precision from float32.
func.func @the_output_is_stored_as_half_precision_from_float32(%d: !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %i: index) {
  // expected-error @+1 {{initial Conv2D store requires float32 L0C and float16/bfloat16 GM}}
  velkir.conv_store_gm %d[%i], %s, %i, %i {output_spatial_stride = 16 : i32} : !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  return
}

// -----

// The accumulator is float32.
func.func @the_accumulator_is_float32(%d: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l0c, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %i: index) {
  // expected-error @+1 {{initial Conv2D store requires float32 L0C and float16/bfloat16 GM}}
  velkir.conv_store_gm %d[%i], %s, %i, %i {output_spatial_stride = 16 : i32} : !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l0c, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  return
}

// -----

// The accumulator is NZ.
func.func @the_accumulator_is_nz(%d: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{Conv2D store requires an identity NCHW GM destination and NZ L0C source}}
  velkir.conv_store_gm %d[%i], %s, %i, %i {output_spatial_stride = 16 : i32} : !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// The GM output keeps an identity layout.
func.func @the_gm_output_keeps_an_identity_layout(%d: !velkir.tensor<<gm, bf16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %s: !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %i: index) {
  // expected-error @+1 {{Conv2D store requires an identity NCHW GM destination and NZ L0C source}}
  velkir.conv_store_gm %d[%i], %s, %i, %i {output_spatial_stride = 16 : i32} : !velkir.tensor<<gm, bf16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  return
}

// -----

// output_spatial_stride is positive.
func.func @output_spatial_stride_is_positive(%d: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %i: index) {
  // expected-error @+1 {{output_spatial_stride must be positive}}
  velkir.conv_store_gm %d[%i], %s, %i, %i {output_spatial_stride = 0 : i32} : !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  return
}

// -----

// A negative output_spatial_stride is not positive either.
func.func @a_negative_output_spatial_stride_is_not_positive_either(%d: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %i: index) {
  // expected-error @+1 {{output_spatial_stride must be positive}}
  velkir.conv_store_gm %d[%i], %s, %i, %i {output_spatial_stride = -16 : i32} : !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  return
}

// -----

// l2_cache_ctl of the store.
func.func @l2_cache_ctl_of_the_store(%d: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, %i: index) {
  // expected-error @+1 {{l2_cache_ctl must be one of 0, 1, 2, or 4, got 3}}
  velkir.conv_store_gm %d[%i], %s, %i, %i {output_spatial_stride = 16 : i32, l2_cache_ctl = 3 : i32} : !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  return
}

// A 3 x 3 convolution of a 4 x 4 feature map of 16 channels (GM, channel
// major: 16 planes of 4 x 4 f16) into 16 output channels, padding 1 on
// every side and stride 1: 16 output positions. The cube computes it as
// an image-to-column product: `conv_fmap_gm2l1` brings the map into L1,
// `conv_load3d` expands its 3 x 3 windows into the 16 x 144 L0A matrix
// (one row per output position, 9 x 16 columns), the weights (N x K,
// 16 x 144) come in as for a matmul, and `conv_store_gm` writes the
// 16 x 16 result channel-major, 16 positions a channel.

!gmx = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmw = !velkir.tensor<<gm, f16>, <<(16, 144)>, <(144, 1)>>, <<(16, 144)>, <(144, 1)>>, identity>
!gmy = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1x = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1w = !velkir.tensor<<l1, f16>, <<(16, 144)>, <(144, 1)>>, <<(9, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 144)>, <(144, 1)>>, <<(9, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 144)>, <(144, 1)>>, <<(9, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @conv3x3(%x: !gmx, %w: !gmw, %y: !gmy) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %sk = velkir.make_shape() : <(16, 144)>
  %stk = velkir.make_stride() : <(144, 1)>
  %lk = velkir.make_layout %sk, %stk : <(16, 144)>, <(144, 1)> -> <<(16, 144)>, <(144, 1)>>
  %l1x = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1x
  %l1w = "velkir.onchip_alloc"(%lk) : (!velkir.layout<<(16, 144)>, <(144, 1)>>) -> !l1w
  %l0a = "velkir.onchip_alloc"(%lk) : (!velkir.layout<<(16, 144)>, <(144, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%lk) : (!velkir.layout<<(16, 144)>, <(144, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %c16 = arith.constant 16 : index
  %c144 = arith.constant 144 : index
  // The map from element 0: 4 rows of `input_width` 4, 16 channels.
  velkir.conv_fmap_gm2l1 %l1x, %x[%c0], %c4, %c16 {input_height = 4 : i32, input_width = 4 : i32} : !l1x, !gmx
  // index0 the map's height, index1 and index2 the top and bottom pads,
  // index3 the first output position, index4 the positions (rows of L0A),
  // index5 the columns of L0A (filter_h x filter_w x channels), index6
  // the channels.
  velkir.conv_load3d %l0a, %l1x, %c4, %c1, %c1, %c0, %c16, %c144, %c16 {input_width = 4 : i32, pad_left = 1 : i32, pad_right = 1 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !l0a, !l1x
  velkir.dma_gm2l1 %l1w, %w using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1w, !gmw
  velkir.cube_load_b %l0b, %l1w : !l0b, !l1w
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  // To element 0: 16 positions of 16 channels, channels 16 elements apart.
  velkir.conv_store_gm %y[%c0], %l0c, %c16, %c16 {output_spatial_stride = 16 : i32} : !gmy, !l0c
  return
}

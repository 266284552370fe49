// A small velkir sample: the signature of a tiled kernel over a 16x32 tile
// split into (2, 8) x 32 with its strides, and a coordinate into it.
func.func private @tile_kernel(!velkir.shape<((2, 8), 32)>,
                               !velkir.stride<((256, 32), 1)>,
                               !velkir.coord<((0, -1), 0)>)

func.func @launch() attributes {velkir.buffer.auto_sync} {
  return
}

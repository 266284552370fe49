//===- CubeOperandCoverage.h - cube reads of unwritten elements -*- C++ -*-===//
//
// The initialization check follows whole resources: one write of any part
// of an L0 or L1 buffer initializes it. A cube operand may still read
// elements of it that no operation of the function ever writes: a matmul
// over the whole L0 slot after a load into a 16-column view of it, or a
// load from an L1 window whose columns no copy brought. This check refuses
// those reads, flow-insensitively: per resource it unites the element
// boxes (in the root's logical rows and columns) that every write of the
// function covers, and a `velkir.matmul` whose L0 operand view, or an
// L1->L0 load whose L1 view, holds an element outside that union is
// reported. It never refuses a kernel whose bytes are written somewhere:
// a write whose box is not static (run-time coordinates or extents, a
// part, a selection among tiles, a view the box walk does not follow, an
// operation other than the copies and loads below) covers its whole
// resource; a resource that may share bytes with another, or whose storage
// is a function argument, is not checked, nor is a read whose box is not
// static (a read through a choice of tiles among them).
//
// Boxes: an L1->L0 load (`velkir.cube_load_a`/`_b`, neither transposing
// nor scaled) writes its L0 view and reads its L1 view, as far as the L0
// view reaches; a `velkir.dma_gm2l1` (no engine or nd2nz, no padding)
// writes its source's extents at its destination view's origin when the
// source fits in that view, else the view; a `velkir.dma_ub2l1` without a
// part or a layout transform and a `velkir.mem_copy` without a part write
// their destination view. A box is read through the view chain of the
// operand to its resource, of rank 2 on both, without a permutation or a
// byte offset of a `velkir.local_slice`.
//
// Diagnostic, a plain error at the reading operation:
//   "provably uninitialized local Tensor read: no write of the function
//   covers <rows and columns> of this buffer", with the note "resource whose
//   writes do not cover the read: <resource>" at the resource and, for a
//   matmul, the note "load those columns, or run the matmul on tile_slice
//   views of the loaded K", for a load "write those columns into L1, or load
//   a tile_slice view of the columns written".
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_CUBEOPERANDCOVERAGE_H
#define TOLVERNDSL_TRANSFORMS_SYNC_CUBEOPERANDCOVERAGE_H

#include "transforms/sync/proofs/BufferAccess.h"

#include "mlir/IR/Operation.h"
#include "llvm/ADT/ArrayRef.h"

namespace mlir {
namespace velkir {

/// Checks the cube operand reads of `function` against the element boxes
/// its writes in `accesses` cover; true when nothing was reported.
bool checkCubeOperandCoverage(Operation *function,
                              llvm::ArrayRef<BufferAccess> accesses);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_CUBEOPERANDCOVERAGE_H

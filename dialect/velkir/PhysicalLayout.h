//===- PhysicalLayout.h - physical layouts and footprints -------*- C++ -*-===//
//
// The physical layout that goes with a tensor's logical layout and layout
// map kind, and the static storage footprint of a tensor.
//
// For the fractal kinds the two innermost logical axes are cut into blocks of
// 16 rows by C0 columns, C0 elements making 32 bytes (16 elements for 32-bit
// accumulators in L0C), and the blocks are laid out one after another.
//
// All functions are pure: they read types and build uniqued types only. They
// accept null, dynamic and malformed inputs and answer null/none/false for
// them rather than failing; callers report their own diagnostics. Computed
// leaves that depend on a dynamic input leaf are -1.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_PHYSICALLAYOUT_H
#define TOLVERNDSL_DIALECT_VELKIR_PHYSICALLAYOUT_H

#include "dialect/velkir/VelkirTypes.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// The storage width in bits of one element of `dtype`: 8 for fp8_e8m0 and
/// zufloat8, 4 for the packed 4-bit types, the width of builtin integer and
/// float types; none for everything else (including `index` and null).
std::optional<unsigned> getStorageElementBitWidth(Type dtype);

/// The bits one element of `dtype` occupies in memory: its storage width,
/// except that an `i1` takes a byte of its own. Generated code addresses
/// `i1` data one byte per element (as C `bool`), so every size that memory
/// is planned, declared or bounded by counts it so. None where the storage
/// width is none.
std::optional<unsigned> getMemoryElementBitWidth(Type dtype);

/// How many elements of `dtype` share one byte of memory: 8 / its memory
/// width for widths below a byte that divide it, else 1 (none where the
/// width is none). An element offset into such data addresses a byte only
/// when it is a multiple of this.
std::optional<unsigned> getElementsPerByte(Type dtype);

/// True for the element types of the 16x16 L0C accumulator fractal: `f32`
/// and 32-bit integers that are not unsigned.
bool isL0cAccumulatorElementType(Type dtype);

/// The candidate physical shapes of an nd2nz/dn2nz tensor, as flat leaf
/// lists: the canonical shape, the MX-scale shape (only for fp8_e8m0
/// elements, else empty) and the canonical shape without the FP8 rounding of
/// the C0 side.
struct FractalShapes {
  SmallVector<int64_t> primary;
  SmallVector<int64_t> mxScale;
  SmallVector<int64_t> unrounded;
};

/// The fractal shapes for `kind` nd2nz or dn2nz, a logical shape of 2 or 3
/// leaves ([batch,] rows, columns) and an element type with a storage width.
/// None for any other kind, rank or element type.
std::optional<FractalShapes>
computeFractalPhysicalLayout(PointerType pointer, LayoutType logical,
                             LayoutMapKind kind);

/// True when `layout` looks like the compact L1 "SmallC0" layout of a dn2nz
/// tensor: an l1 pointer with 8-, 16- or 32-bit elements and a 4-leaf shape
/// whose last two leaves are 64 / width and 4.
bool isSmallC0Layout(PointerType pointer, LayoutType layout);

/// The SmallC0 layout of a rank-2 logical [D, N] (1 <= D <= 4, N > 0) in l1:
/// shape [1, k, c0, 4], strides [4*c0*k, 4*c0, 4, 1] with c0 = 64 / width and
/// k = ceil(N / c0); the D rows are padded to 4. Null otherwise.
LayoutType computeSmallC0Layout(PointerType pointer, LayoutType logical);

/// True when `layout` is the fractal layout of MX scale data: fp8_e8m0
/// elements, a 4- or 5-leaf shape ending in 16, 2.
bool isMxScaleFractalLayout(PointerType pointer, LayoutType layout);

/// The physical layout for `logical` under `kind`, with flat shape and
/// stride trees.
///  * identity: `logical` itself.
///  * nd2nz/dn2nz: the canonical fractal shape (or the MX-scale one), with
///    compact row-major strides; `explicitLayout`, when given, only selects
///    the MX-scale or SmallC0 variant and supplies strides of the right
///    length. Without a fractal shape, `explicitLayout` or `logical`.
///  * nz2nd/zn2nd: a 4-leaf logical fractal shape folded back to 2 leaves.
/// `n1Pad` (0 for none) inserts that many elements of gap after each N1
/// block of an nd2nz layout; it requires kind nd2nz, a positive value, no
/// explicit layout and the primary fractal shape. Null when no layout can
/// be derived for the combination (including an unusable `n1Pad`).
LayoutType derivePhysicalLayout(MLIRContext *context, PointerType pointer,
                                LayoutType logical, LayoutMapKind kind,
                                LayoutType explicitLayout = {},
                                int64_t n1Pad = 0);

/// The storage of a tensor: how many element positions the physical layout
/// spans and how many bytes they take.
struct StaticFootprint {
  int64_t elements = 0;
  int64_t bytes = 0;
};

/// The static footprint of `tensor`'s physical layout, its bytes counted
/// with the memory width of its elements (`getMemoryElementBitWidth`); none
/// when a leaf is dynamic or not positive, shape and stride do not match,
/// the element type has no storage width, or the computation overflows.
std::optional<StaticFootprint> computeStaticTensorFootprint(TensorType tensor);

/// A shape/stride tree with one leaf child per value under a root of value 0.
ShapeType makeFlatShape(MLIRContext *context, ArrayRef<int64_t> extents);
StrideType makeFlatStride(MLIRContext *context, ArrayRef<int64_t> strides);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_PHYSICALLAYOUT_H

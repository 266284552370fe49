//===- DmaGeometry.h - transfer geometry of the GM<->UB copies --*- C++ -*-===//
//
// What the GM<->UB copy patterns share: the classification of the GM-side
// view (views with dense strides move as one flat burst, strided ones
// through the fast or the multidimensional geometry by their own strides),
// the burst parameters and the three ways of computing them, the partition
// geometry of a view split by a partition tiler, the aligned pitch of a
// compact UB row, the run-time positivity guard around a transfer and the
// builder of the multidimensional DMA copy. With the UB->L1 and GM->L1
// copies they share the static bounds of a copy: no more elements than the
// on-chip tensor holds, no field value past 32 bits.
//
// Units: offsets are index values in elements; counts, lengths, UB strides
// and paddings are i32 (bytes, paddings in elements); GM strides are i64
// bytes.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_DMAGEOMETRY_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_DMAGEOMETRY_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"

#include "transforms/layout/ViewLayoutResolver.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/PatternMatch.h"
#include "llvm/ADT/STLFunctionalExtras.h"

#include <array>
#include <optional>
#include <string>

namespace mlir {
namespace velkir {

/// The parameters of one burst transfer.
struct TransferBurst {
  Value count;
  Value length;
  Value gmStride;
  Value ubStride;
  Value leftPadding;
  Value rightPadding;
  Value gmOffset;
  Value ubOffset;
};

/// How the GM side of a copy is moved.
/// The view chain of `value` (through tile slices, dtype, reshape and
/// permute views and memref slices) contains a `velkir.permute_view`.
bool viewChainHasPermute(Value value);
/// The view chain of `value` contains a `velkir.memref_slice` with sizes.
bool viewChainHasIntervalSlice(Value value);
/// The GM view's own strides describe a dense row-major tensor: walking
/// from the innermost leaf outwards, every leaf of an extent other than 1
/// has the product of the inner extents as its stride, statically or as the
/// same expression of the view's resolved extents.
bool hasDenseGmStrides(Value gm, int64_t elementBytes);
/// The GM view `gm` of a copy with the UB tensor `ub` moves by its own
/// strides (fast or multidimensional geometry), not as one contiguous run:
/// a tile slice, a permutation in the chain, a partition, an interval slice,
/// strides that are not dense, or a row window (`movesAsRowWindow`), whose
/// rows one flat burst would not place where the UB tensor keeps them.
bool movesGmViewStrided(Value gm, Value ub, bool hasPartition,
                        int64_t elementBytes);
/// Why the fast and multidimensional geometries cannot move the strided GM
/// view `gm` by its own strides: a static stride that is not positive on an
/// axis they step along, or an innermost stride other than 1 on a view of
/// rank 2 or more (a burst moves contiguous elements), static or at run time
/// and not provably 1. Empty when they can; leaves of extent 1 and other
/// run-time strides are not judged.
std::string describeInexpressibleGmStride(Value gm);
/// Whether `root` is stored in fractals (nd2nz) whose bytes are the
/// row-major bytes of its rows: one packed fractal column of full rows.
bool isRowMajorFractalRoot(TensorType root);
/// The refusal of the GM->UB copy `copy` into the UB tensor `ub` whose root
/// is stored in fractals (nd2nz, dn2nz) that a row-major copy does not
/// fill byte for byte; empty for an ND root and for one packed fractal
/// column of full rows, where the two coincide.
std::string describeFractalUbDestination(StringRef copy, Value ub);
/// The refusal of the multidimensional GM<->UB copy `copy` whose GM view
/// `gm` has run-time extents that a UB tensor `ub` of another rank cannot
/// clip axis by axis; empty otherwise.
std::string describeUnboundedMultiDimExtents(StringRef copy, Value gm,
                                             Value ub);
/// The refusal of the copy `copy` whose GM view `gm` is a `velkir.tile_slice`
/// at a static coordinate past its source's static extent, on an axis the
/// tile divides (a whole tile of bytes past the tensor); empty otherwise.
std::string describeGmTileOutsideExtent(StringRef copy, Value gm);
/// The refusal, before anything is built, of the GM<->UB burst copy `copy`
/// between the GM view `gm` and the UB tensor `ub`: a tile past the GM
/// tensor (`describeGmTileOutsideExtent`); on a strided path
/// (`byOwnStrides`) a GM stride `describeInexpressibleGmStride` refuses,
/// prefixed by `copy`, and, without a partition, a static GM row longer
/// than the rank-2 UB tensor's row (but for an equal-count reshape); with a
/// `partition`, a part that does not fit `ub` on either axis
/// (`describePartitionOverrun`); without one, more static elements than
/// `ub` holds. Empty when none.
std::string describeGmUbBurstRefusal(StringRef copy, Value gm, Value ub,
                                     bool byOwnStrides, Value partition);

/// The condition that every value not provably positive is above 0
/// (unsigned): constant false when one is a constant of 0 or less; null when
/// there is nothing to test.
Value buildTransferPositivityGuard(ArrayRef<Value> values, Location loc,
                                   OpBuilder &builder,
                                   KernelLoweringState &state);

/// Runs `build` at the builder's insertion point when every value of
/// `guardValues` (the counts, lengths or extents of the instructions it
/// builds) is provably positive, else inside an `scf.if` on their
/// positivity guard: a copy of nothing issues nothing, and an instruction
/// is never issued with a zero count, length or extent. Every copy and
/// load whose fields may be 0 at run time is built through this. The
/// insertion point is restored.
void emitGuarded(ArrayRef<Value> guardValues, Location loc, OpBuilder &builder,
                 KernelLoweringState &state, function_ref<void()> build);

//===----------------------------------------------------------------------===//
// Partition expressions (empty on failure, reported through the resolver)
//===----------------------------------------------------------------------===//

/// Leaf `axis` of the actual shape of the partition tiler `partition`.
ViewExprRef resolvePartitionActualExtent(ViewLayoutResolver &resolver,
                                         Value partition, int64_t axis);
/// The span of one part along the tiler's axis.
ViewExprRef resolvePartitionSpan(ViewLayoutResolver &resolver, Value partition);
/// The first position of part `partId`: partId x span.
ViewExprRef resolvePartitionOffset(ViewLayoutResolver &resolver,
                                   Value partition, Value partId);
/// The extent part `partId` actually covers: min(E - offset, span) while
/// the part starts inside the actual extent E, else 0.
ViewExprRef resolvePartitionActualSpan(ViewLayoutResolver &resolver,
                                       Value partition, Value partId);
/// The actual extent of `partition` on `axis` is a constant.
bool hasStaticPartitionExtent(Value partition, int64_t axis);
/// Static bounds of any one part of `partition`, axis 0 then axis 1: the
/// span on the partition axis and the actual extent on the other, each from
/// the tiler's actual shape when static, else from its full shape (the max
/// span). None for a partition of no rank-2 tiler type.
std::optional<std::array<int64_t, 2>> getStaticPartBounds(Value partition);
/// The refusal of a partitioned copy `copy` whose part, by
/// `getStaticPartBounds`, does not fit the rank-2 on-chip tensor `onChip` in
/// `memory` on either axis; empty when it fits or nothing is static.
std::string describePartitionOverrun(StringRef copy, StringRef memory,
                                     Value partition, Value onChip);

/// The pitch a row of `srcInner` elements is written at in a compact UB
/// destination of inner extent `dstInner` and pitch `dstPitch`: the inner
/// extent rounded up to `quantum` when that fits between the row and the
/// pitch, else the row itself.
ViewExprRef selectAlignedPitch(ViewExprRef srcInner, ViewExprRef dstInner,
                               ViewExprRef dstPitch, int64_t quantum);

/// The innermost `extents.size()` logical strides of `tensor` are static and
/// packed for these extents (each the product of the extents inside it).
bool hasPackedInnerStrides(TensorType tensor, ArrayRef<int64_t> extents);

/// Creates an `orvvec.copy_gm2ub_nddma` (31 operands) at the insertion
/// point. Each five-slot list has slot 0 innermost.
void buildNddmaCopy(Value dst, Value dstOffset, Value src, Value srcOffset,
                    Value l2CacheCtl, ArrayRef<Value> loopSizes,
                    ArrayRef<Value> srcStrides, ArrayRef<Value> dstStrides,
                    ArrayRef<Value> leftPadding, ArrayRef<Value> rightPadding,
                    Value padValue, bool nearest, Location loc,
                    OpBuilder &builder);

//===----------------------------------------------------------------------===//
// Geometries
//===----------------------------------------------------------------------===//

/// The flat geometry of a plain GM view (dense strides, no strided
/// provenance): one burst of all its bytes; the
/// length through `materializeScaledElementCount` labelled `label`, a
/// run-time one clipped to the bytes of the on-chip tensor `onChip` when
/// given and static. Failure (nothing reported here) when the element count
/// cannot be built.
LogicalResult buildFlatGeometry(Value gm, int64_t elementBytes, Location loc,
                                OpBuilder &builder, StringRef label,
                                TransferBurst &burst, Value onChip = Value());

/// `extent` (index) clipped at run time to the static `bound`: unchanged
/// when it folds to a constant or the bound is not static.
Value clipRuntimeExtent(Value extent, int64_t bound, Location loc,
                        OpBuilder &builder);

/// The fast geometry of a strided GM view of rank 1 or 2: count = ext0,
/// length = ext1 bytes, GM stride = stride0 bytes. With a partition (and its
/// part id) the partitioned axis covers this part only and the GM offset
/// advances to it. Failure when a value cannot be resolved; a partition that
/// cannot be resolved also sets `state.failed` (its resolver reported).
/// `ext0`/`ext1` receive the extents used. An extent (or part extent) known
/// only at run time is clipped to the on-chip tensor `onChip` of the same
/// rank, when given.
LogicalResult buildFastGeometry(Value gm, unsigned rank, Value partition,
                                Value partId, int64_t elementBytes,
                                Location loc, OpBuilder &builder,
                                KernelLoweringState &state, StringRef label,
                                StringRef partitionLabel, TransferBurst &burst,
                                Value &ext0, Value &ext1,
                                Value onChip = Value());

/// Bursts that lie back to back on both sides (static GM and UB strides
/// equal to the static length, no padding) become one burst of the same
/// bytes when that fits the target's longest burst; `burst` is left as it is
/// otherwise.
void mergeContiguousBursts(TransferBurst &burst, Location loc,
                           OpBuilder &builder);

/// How the UB side of a multidimensional transfer is addressed: by its own
/// strides (a view of the GM view's rank with unit inner stride, whose rows
/// stay at its pitch whatever the clipped row length), or as the dense block
/// sequence of the GM view's rows (a packed UB view of another rank).
enum class MultiDimUbAddressing { DenseBlocks, OwnStrides };

/// The addressing of the UB view `ub` for a GM view of rank `rank`; none
/// when the UB view can be addressed neither way.
std::optional<MultiDimUbAddressing> getMultiDimUbAddressing(Value ub,
                                                            unsigned rank);

/// The multidimensional geometry of a strided GM view of rank `rank` > 2:
/// one burst transfer per outer index, in `scf.for` loops over the outer
/// leaves. `gmBase` and `ubBase` are the views' element offsets; `emit`
/// builds the transfer, inside the innermost loop and under the guard of
/// the two inner extents (`emitGuarded`). Failure (nothing reported here)
/// when a leaf cannot be resolved; nothing is emitted then.
LogicalResult buildMultiDimTransfer(
    Value gm, Value ub, unsigned rank, MultiDimUbAddressing addressing,
    Value gmBase, Value ubBase, int64_t elementBytes, Location loc,
    OpBuilder &builder, KernelLoweringState &state, StringRef label,
    function_ref<void(const TransferBurst &)> emit);

/// The element size in bytes of a type whose elements fill whole bytes;
/// 0 for packed sub-byte types, odd widths and non-scalar types.
int64_t getByteAddressableElementSize(Type elementType);

/// The geometry of `value` with the shape and stride leaves of its logical
/// layout: the rows a copy moves, where the physical layout may be wider.
TensorGeometry getLogicalGeometry(Value value);

/// A copy between the rank-2 GM view `gm` and the rank-2 on-chip tensor
/// `onChip` that reshapes: both static, of equal element count and other
/// shapes. It moves the elements in row-major order, not row by row.
bool isEqualCountReshape(Value gm, Value onChip);

/// A copy between the rank-2 GM view `gm` and the rank-2 on-chip tensor
/// `onChip` that moves a window of rows: no reshape (`isEqualCountReshape`)
/// and every static GM extent within `onChip`'s (a run-time one is clipped
/// to it). GM row i is on-chip row i, at the on-chip tensor's pitch.
bool isRowWindow(Value gm, Value onChip);

/// A row window (`isRowWindow`) between the plain rank-2 GM view `gm` and
/// the rank-2 UB tensor `ub` that one flat burst does not place: `ub` has
/// static rows whose pitch is longer than the row, or the GM row length is
/// not statically that of `ub`, in rows that fit the 32-bit burst fields
/// (`fitsRowBursts`). It moves row by row.
bool movesAsRowWindow(Value gm, Value ub);

/// `geometry` is two static rows of unit inner stride whose pitch is at
/// least the row length: rows that can be moved one burst each.
bool hasStaticPaddedRows(const TensorGeometry &geometry);

/// The static padded rows of `geometry` (rank 2) fit the 32-bit count,
/// length and UB stride of one burst per row.
bool fitsRowBursts(const TensorGeometry &geometry, int64_t elementBytes);

/// The bursts of a flat copy between the dense GM view `gm` and the static
/// padded rows of `geometry` (`fitsRowBursts`), in either direction: GM
/// element e is element e % C of row e / C, C the row length. Sets the count,
/// length and strides of `burst` to one burst per full row, packed on the GM
/// side and at the row pitch on the other; a last, partial row (an element
/// count not statically whole rows) is the single burst `tail`, which
/// `placeRowTail` puts after them. A run-time element count moves no more
/// than the rows hold. Failure (nothing reported here) when the element count
/// cannot be built.
LogicalResult buildRowBursts(Value gm, const TensorGeometry &geometry,
                             int64_t elementBytes, Location loc,
                             OpBuilder &builder, StringRef label,
                             TransferBurst &burst,
                             std::optional<TransferBurst> &tail);

/// The GM and on-chip offsets of the partial row `tail` of `buildRowBursts`:
/// those of the full rows of `burst` advanced past them.
void placeRowTail(TransferBurst &tail, const TransferBurst &burst,
                  const TensorGeometry &geometry, Location loc,
                  OpBuilder &builder);

/// Emits `burst` and, when there is one, the partial row `tail` of
/// `buildRowBursts` after it (placed by `placeRowTail`), each through `emit`
/// under the guard of its own count and length.
void emitRowBurstsWithTail(TransferBurst &burst,
                           std::optional<TransferBurst> &tail,
                           const TensorGeometry &geometry, Location loc,
                           OpBuilder &builder, KernelLoweringState &state,
                           function_ref<void(const TransferBurst &)> emit);

//===----------------------------------------------------------------------===//
// What a copy may move
//===----------------------------------------------------------------------===//

/// The product of `leaves` when every leaf is positive (a dynamic leaf is
/// not) and nothing overflows; 1 for no leaves.
std::optional<int64_t> positiveProduct(ArrayRef<int64_t> leaves);

/// The product of the static logical extents of `value`; none when a leaf is
/// dynamic or not positive, or the product overflows.
std::optional<int64_t> getStaticElementCount(Value value);

/// The refusal of a copy `copy` that moves more than the on-chip tensor of
/// `memory` ("UB", "L1") holds. `moved` and `held` are either one element
/// count each or one extent per axis of equal ranks; a negative entry (a
/// dynamic leaf, an unknown count) is not judged: its copy keeps its
/// run-time guard. Empty when everything static fits.
std::string describeOnChipOverrun(StringRef copy, StringRef memory,
                                  ArrayRef<int64_t> moved,
                                  ArrayRef<int64_t> held);

/// `describeOnChipOverrun` on the static element counts of the Tensors
/// `moved` (what the copy moves) and `held` (its on-chip side).
std::string describeElementCountOverrun(StringRef copy, StringRef memory,
                                        Value moved, Value held);
/// What a GM<->UB copy of the GM view `gm` moves beyond the UB tensor `ub`:
/// its static element count, or, where a run-time extent leaves the count
/// unknown (that axis is clipped at run time), a static axis longer than
/// the UB tensor's of equal rank. Empty when it fits.
std::string describeGmUbExtentOverrun(StringRef copy, Value gm, Value ub);
/// `describeOnChipOverrun` axis by axis on the logical extents of the
/// Tensors `moved` and `held`.
std::string describeExtentOverrun(StringRef copy, StringRef memory,
                                  Value moved, Value held);

/// A value a copy's 32-bit count, length, stride or gap field carries
/// unchanged: 0 to INT32_MAX.
inline bool fitsBurstField(int64_t value) {
  return value >= 0 && value <= INT32_MAX;
}

/// "<copy> <field> of <value> does not fit the copy's 32-bit field".
std::string describeBurstFieldOverflow(StringRef copy, StringRef field,
                                       int64_t value);

/// One 32-bit field of a copy about to be built: its name and its value,
/// an integer or index value that may fold to a constant.
struct BurstField {
  StringRef name;
  Value value;
};

/// The refusal of the first of `fields` whose value folds
/// (`foldStaticIndexValue`) to a constant that `fitsBurstField` refuses;
/// empty when every field fits or is dynamic.
std::string checkBurstFields(StringRef copy, ArrayRef<BurstField> fields);

/// `checkBurstFields` on the count, length and UB stride of `burst`.
std::string checkTransferBurst(StringRef copy, const TransferBurst &burst);

/// The index constant of an element size; i32 and i64 constants.
Value createIndexConstant(int64_t value, Location loc, OpBuilder &builder);
Value createI64Constant(int64_t value, Location loc, OpBuilder &builder);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_DMAGEOMETRY_H

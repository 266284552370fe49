//===- TypedAccessViews.cpp - views of typed buffers and channels ---------===//

#include "transforms/layout/TypedAccessViews.h"

#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/CopyShapeRules.h"
#include "transforms/layout/CopySplitActual.h"
#include "transforms/layout/CubeBufferTails.h"
#include "transforms/layout/TypedRootScans.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/SCF/IR/SCF.h"

#include <optional>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// One access view procedure over one root: the reaching state and the
/// steps both procedures share.
class AccessViewWalk {
public:
  // `declared` is stored as a reference to the caller's array, so it must outlive the walk.
  // `fallback` holds the same extents as shape leaves and is the last resort when no inferred
  // shape can be used at an insertion point.
  AccessViewWalk(LayoutInferenceState &state, const RootScanIndex &index,
                 DominanceInfo &dominance, Value root,
                 ArrayRef<int64_t> declared)
      : state(state), index(index), dominance(dominance), root(root),
        declared(declared), fallback(staticLeaves(declared)) {
    velkir::TensorType tensor = getAccessedTensorType(root);
    // A root without an accessed tensor type counts as GM here, which leaves `cubeInput` false and
    // so keeps the walk from deriving an M axis for it.
    MemLoc memloc = tensor ? tensor.getPointer().getMemloc() : MemLoc::gm;
    cubeInput = memloc == MemLoc::l0a || memloc == MemLoc::l0b;
  }

  // Both procedures run at most once per walk object: they start from the initial field values
  // below and do not reset them at the end.
  void runTypedBuffer();
  void runChannel();

private:
  /// Reports `message` on `op` and ends the procedure.
  void fail(Operation *op, const Twine &message) {
    op->emitError(message);
    // `visitAccesses` tests this flag before each access, so the walk also stops after helpers
    // that report an error but return nothing, such as `typedBufferRead`.
    state.failed = true;
  }
  // Callers pass the anchor from `vfGroupAnchor` rather than the access itself, because the
  // builders in this class insert there: a shape value must be available at that point to be used
  // in a view.
  bool usable(ArrayRef<ShapeLeaf> shape, Operation *at) {
    return leavesAvailableAt(shape, at);
  }
  /// Whether `op`'s VF group has a first operation recorded.
  bool hasGroupEntry(Operation *op) {
    // This decides whether a failed shape lookup may fall back to the declared extents. An
    // operation with no group, or whose group has no entry, gets an error instead.
    std::optional<int64_t> group = vfGroupOf(state, op);
    return group && state.vfGroupOps.lookup(*group);
  }
  // Such reads need their own path: they are retargeted through `retargetExtractOp` instead of
  // having an operand replaced, and they neither change the reaching state nor reach the `visit`
  // callbacks.
  static bool isRawVfMetadataRead(LayoutInferenceState &state,
                                  Operation *op) {
    return isa<ExtractLayoutOp, ExtractPhysicalLayoutOp>(op) &&
           isInVf(state, op);
  }

  LogicalResult retargetRawRead(Operation *op, StringRef notDominating);
  /// Visits `accesses` in order until an error: raw VF metadata reads are
  /// retargeted here (reporting `notDominating`), every other access goes
  /// to `visit`, which fails to end the procedure.
  void visitAccesses(ArrayRef<Operation *> accesses, StringRef notDominating,
                     function_ref<LogicalResult(Operation *)> visit);
  /// The shapes a pure write records (steps shared by both procedures),
  /// setting `keepStride` for the write: fails when the rule table did not
  /// analyze the writer.
  LogicalResult writtenShapes(Operation *op, StringRef notAnalyzed,
                              ActualShape &shape, ActualShape &source);
  /// The view of the root a pure write by `op` goes through, carrying
  /// `source`; null when none can be made.
  Value makeWriteView(Operation *op, ArrayRef<ShapeLeaf> shape,
                      const ActualShape &source);
  /// The reaching state after a pure write by `op` through `view`, with the
  /// writer's M axis for a copy into an L0A or L0B root.
  void recordWrite(Operation *op, Value view, ActualShape shape,
                   ActualShape source);
  /// The read shape of a typed buffer read.
  LogicalResult typedBufferReadShape(Operation *op, ActualShape &shape);
  // Returns nothing: a failure shows only through `state.failed`, and the operation then keeps its
  // `root` operand.
  void typedBufferRead(Operation *op);
  // Re-creates the slices between `operand` and its base on top of a view with the reaching shape,
  // and stores the new end of the chain in `operand`. On failure `operand` is unchanged.
  LogicalResult rebuildReadChain(Operation *op, Value &operand);

  LayoutInferenceState &state;
  const RootScanIndex &index;
  DominanceInfo &dominance;
  Value root;
  ArrayRef<int64_t> declared;
  ActualShape fallback;
  bool cubeInput = false;

  // Set by a write, and in the channel procedure by a read as well. While it is false,
  // `reachingAccess` holds nothing that may be used.
  bool hasWrite = false;
  // The extents that later accesses see. `reachingSource` is kept apart from them: it is recorded
  // for the views in `state.valueActualShapes`, and when empty nothing is recorded.
  ActualShape reachingAccess;
  ActualShape reachingSource;
  // Passed to every view built in this walk. It holds from one pure write to the next, so reads
  // get views with the same stride policy as the write that reaches them.
  bool keepStride = true;
  /// What a pure write resets `keepStride` to before its own tail policy.
  bool initialKeepStride = true;
  // Either 0 or 1 once a copy has filled an L0A or L0B root. A later write that is not a
  // `MemCopyOp` leaves the value as it was.
  std::optional<int64_t> reachingMAxis;
  // Shared by all `viewForAccess` calls for this root, and dropped with the walk, so no entry is
  // carried over to another root.
  llvm::DenseMap<int64_t, Value> groupCache;
};

} // namespace

/// The name of the first user of a layout read that depends on the read's
/// type, looking through its shape and stride reads.
static std::string typeDependentUser(Operation *read) {
  // Shape and stride reads are looked through one level: if a shape read feeds only
  // `ExtractDimOp`, the search goes on, but the first other user of that shape read is the name
  // returned.
  for (Operation *user : read->getResult(0).getUsers()) {
    if (!isa<ExtractShapeOp, ExtractPhysicalShapeOp, ExtractStrideOp,
             ExtractPhysicalStrideOp>(user))
      return user->getName().getStringRef().str();
    for (Operation *dimRead : user->getResult(0).getUsers())
      if (!isa<ExtractDimOp>(dimRead))
        return dimRead->getName().getStringRef().str();
  }
  // Reached when each user is a shape or stride read that feeds nothing but dimension reads; the
  // message then names the read itself.
  return read->getName().getStringRef().str();
}

// Describes the root to a raw metadata read with the shape of the last write. If that shape is not
// available at the group anchor, the declared extents stand in, but only for a group with a
// recorded first operation; otherwise the read is an error.
LogicalResult AccessViewWalk::retargetRawRead(Operation *op,
                                              StringRef notDominating) {
  Operation *anchor = vfGroupAnchor(state, op);
  ActualShape shape = reachingAccess;
  if (!usable(shape, anchor)) {
    if (!hasGroupEntry(op)) {
      fail(op, notDominating);
      return failure();
    }
    shape = fallback;
  }
  Value view = viewForAccess(state, op, root, shape, groupCache, declared,
                             keepStride);
  if (!view)
    return failure();
  // Getting the root back means there is no separate view to point at, so the read stays as it is.
  if (view == root)
    return success();
  // The view has another type than the root, so retargeting can change the result type of the
  // read. A user that depends on that type blocks it, and `typeDependentUser` finds its name for
  // the message.
  if (failed(retargetExtractOp(op, view))) {
    fail(op, "cannot retarget raw VF metadata read to its access view: '" +
                 typeDependentUser(op) +
                 "' depends on its result type; use an explicit access view");
    return failure();
  }
  return success();
}

LogicalResult AccessViewWalk::writtenShapes(Operation *op,
                                            StringRef notAnalyzed,
                                            ActualShape &shape,
                                            ActualShape &source) {
  // The rule table must have run before the walk. A writer without an entry is an error rather
  // than a case for the declared extents, since its real shape is unknown.
  auto written = state.writerAccessShapes.find(op);
  if (written == state.writerAccessShapes.end()) {
    fail(op, notAnalyzed);
    return failure();
  }
  shape = written->second;
  // The caller may pass a filled shape, and a writer without a recorded source must end with an
  // empty one, so it is cleared before the lookup.
  source.clear();
  if (auto carried = state.writerSourceShapes.find(op);
      carried != state.writerSourceShapes.end())
    source = carried->second;

  Operation *anchor = vfGroupAnchor(state, op);
  OpBuilder builder(anchor);
  Location loc = op->getLoc();
  Value copiedFrom = copySource(op);
  // The recorded shape may use values defined after the anchor. The order of choice is then the
  // extents of the copy's source, if they are available at the anchor, and after that the declared
  // extents.
  if (!usable(shape, anchor)) {
    ActualShape extents;
    if (copiedFrom &&
        succeeded(actualExtents(builder, loc, copiedFrom, extents)) &&
        usable(extents, anchor))
      shape = std::move(extents);
    else
      shape = fallback;
    // The recorded source shape goes with the access shape that was just given up, so it is
    // dropped and read again from the copied value, subject to the same availability test.
    source.clear();
    if (copiedFrom)
      if (std::optional<ActualShape> read =
              readExtents(state, builder, loc, copiedFrom);
          read && usable(*read, anchor))
        source = std::move(*read);
  }
  if (source.empty() && copiedFrom)
    if (std::optional<ActualShape> read =
            readExtents(state, builder, loc, copiedFrom))
      source = std::move(*read);
  // Each pure write starts again from the initial policy so that the policy of an earlier copy
  // does not leak. With an initial value of true, a copy whose tail policy is false gives false
  // for itself and its readers, and the next write without a policy goes back to true.
  keepStride = initialKeepStride;
  if (std::optional<bool> tail = identityGmToUbTailPolicy(op))
    keepStride = *tail;
  return success();
}

void AccessViewWalk::visitAccesses(
    ArrayRef<Operation *> accesses, StringRef notDominating,
    function_ref<LogicalResult(Operation *)> visit) {
  for (Operation *op : accesses) {
    // Tested at the top because a visitor can report success after a helper has raised the flag.
    if (state.failed)
      return;
    if (!isRawVfMetadataRead(state, op)) {
      if (failed(visit(op)))
        return;
      continue;
    }
    // Before the first write there is no reaching shape to describe, so a raw read there keeps the
    // root and is not an error.
    if (hasWrite && failed(retargetRawRead(op, notDominating)))
      return;
  }
}

Value AccessViewWalk::makeWriteView(Operation *op, ArrayRef<ShapeLeaf> shape,
                                    const ActualShape &source) {
  Value view =
      viewForAccess(state, op, root, shape, groupCache, declared, keepStride);
  // The shape table is keyed by value. An entry on the root itself would speak for every access of
  // the root, so the source shape is recorded only when a separate view exists.
  if (view && view != root && !source.empty())
    state.valueActualShapes[view] = source;
  return view;
}

void AccessViewWalk::recordWrite(Operation *op, Value view, ActualShape shape,
                                 ActualShape source) {
  // The copy decides which axis of the loaded matrix is M: 1 if it reads transposed, otherwise 0.
  // The seed on the view serves a matmul that takes this view as its left operand, and
  // `reachingMAxis` hands the same axis to later views.
  if (cubeInput && isa<MemCopyOp>(op)) {
    int64_t axis = readsTransposed(op) ? 1 : 0;
    state.lhsMAxisSeeds[view] = axis;
    reachingMAxis = axis;
  }
  // The state changes only after the view was built, so a failed write leaves the previous
  // reaching state in place.
  hasWrite = true;
  reachingAccess = std::move(shape);
  reachingSource = std::move(source);
}

//===----------------------------------------------------------------------===//
// Typed buffers
//===----------------------------------------------------------------------===//

LogicalResult AccessViewWalk::typedBufferReadShape(Operation *op,
                                                   ActualShape &shape) {
  Operation *anchor = vfGroupAnchor(state, op);
  OpBuilder builder(anchor);
  Location loc = op->getLoc();
  // Without a write the shape can come only from the other side of the access, for example the
  // destination of a copy that reads the root. If that gives nothing, the read is reported as an
  // error.
  if (!hasWrite) {
    if (succeeded(copyDestinationExtents(builder, loc, op, root, shape)))
      return success();
    fail(op, "typed buffer read before any local reaching write, and its "
             "access shape cannot be inferred from the other operands; use "
             "an explicit typed view");
    return failure();
  }
  // The shape of the last write comes first. If its values are not available at the anchor, the
  // copy's destination is tried, and the declared extents are left for accesses in a group with a
  // recorded first operation.
  if (usable(reachingAccess, anchor)) {
    shape = reachingAccess;
  } else if (failed(
                 copyDestinationExtents(builder, loc, op, root, shape))) {
    if (!hasGroupEntry(op)) {
      fail(op, "reaching typed-buffer write has dynamic actual-shape values "
               "that do not dominate this read, and the read shape cannot be "
               "inferred from its other operands; use an explicit typed view");
      return failure();
    }
    shape = fallback;
  }
  // Extents inferred from the copy's destination have not been tested against the anchor yet, so
  // this check covers them; a reaching shape that was accepted above passes again.
  if (!usable(shape, anchor)) {
    if (!hasGroupEntry(op)) {
      fail(op, "typed-buffer fallback shape does not dominate the raw VF "
               "access-view insertion point; use an explicit typed view");
      return failure();
    }
    shape = fallback;
  }
  return success();
}

void AccessViewWalk::typedBufferRead(Operation *op) {
  ActualShape shape;
  if (failed(typedBufferReadShape(op, shape)))
    return;
  Value view =
      viewForAccess(state, op, root, shape, groupCache, declared, keepStride);
  if (!view)
    return;
  // The view of a read carries the source shape of the write that reaches it, so a further copy
  // out of this view can still find those extents.
  if (view != root && !reachingSource.empty())
    state.valueActualShapes[view] = reachingSource;
  if (reachingMAxis)
    state.lhsMAxisSeeds[view] = *reachingMAxis;
  // Replaces every operand that is the root, so an in-place access reads and writes through the
  // same view.
  op->replaceUsesOfWith(root, view);
}

void AccessViewWalk::runTypedBuffer() {
  ArrayRef<Operation *> accesses = usersOf(index, root);
  // This scan must finish before the first view is built: one physical layout read in a VF turns
  // stride keeping off for the whole buffer, including views made for accesses that come before
  // that read.
  for (Operation *op : accesses)
    if (isa<ExtractPhysicalLayoutOp>(op) && isInVf(state, op))
      keepStride = false;
  // Captured after the scan, since `writtenShapes` resets to this value at every pure write and
  // would otherwise turn stride keeping on again.
  initialKeepStride = keepStride;

  auto visit = [&](Operation *op) -> LogicalResult {
    AccessEffects effects = accessEffects(op, root);
    auto copy = dyn_cast<MemCopyOp>(op);
    if (copy && copy.getPartition() && copy.getPartId() &&
        (copy.getDst() == root || copy.getSrc() == root)) {
      // Partitioned copies keep their operands. Only one that purely writes the root and is not a
      // UB store changes the reaching shape; one that reads the root, or stores from UB, passes
      // without any effect on the walk.
      if (copy.getDst() != root || !effects.writes || effects.reads ||
          isUbStoreCopy(op))
        return success();
      OpBuilder builder(op);
      FailureOr<ActualShape> part =
          partitionedCopyShape(state, op, builder, op->getLoc());
      if (failed(part))
        return failure();
      // Later reads see the shape of the part rather than the declared extents. No view was made,
      // so the source shape, the stride policy and the M axis stay as they were.
      reachingAccess = std::move(*part);
      hasWrite = true;
      return success();
    }
    if (effects.writes && effects.reads) {
      // An in-place access needs data already in the buffer, and its view is made from the
      // reaching shape, so it cannot be the first access.
      if (!hasWrite) {
        fail(op, "typed buffer in-place access before any write "
                 "(use-before-def)");
        return failure();
      }
      // Set before `typedBufferRead`, which puts the axis on the view it builds for this very
      // access.
      if (copy && cubeInput)
        reachingMAxis = readsTransposed(op) ? 1 : 0;
      typedBufferRead(op);
      return success();
    }
    if (effects.writes) {
      ActualShape shape, source;
      if (failed(writtenShapes(op,
                               "typed-buffer writer was not analyzed by the "
                               "centralized access-shape rule table",
                               shape, source)))
        return failure();
      Value view = makeWriteView(op, shape, source);
      if (!view)
        return failure();
      // Only operands change here. The reaching shape recorded next is the full written shape,
      // which serves the accesses that follow in the list.
      op->replaceUsesOfWith(root, view);
      recordWrite(op, view, std::move(shape), std::move(source));
      return success();
    }
    // An access with neither effect on the root falls through and keeps its operand.
    if (effects.reads)
      typedBufferRead(op);
    return success();
  };
  visitAccesses(accesses,
                "reaching typed-buffer shape does not dominate raw VF "
                "metadata insertion; use an explicit access view",
                visit);
}

//===----------------------------------------------------------------------===//
// Channels
//===----------------------------------------------------------------------===//

/// Builds `OpT` over `operands` with its inferred result type; null (and
/// nothing built) when the type cannot be inferred.
template <typename OpT>
static Value buildInferredView(OpBuilder &builder, Location loc,
                               ValueRange operands) {
  OperationState opState(loc, OpT::getOperationName());
  opState.addOperands(operands);
  MLIRContext *context = builder.getContext();
  SmallVector<Type> inferred;
  // The type is inferred before anything is created, so a failure leaves no operation behind in
  // the IR. Exactly one type is required because the caller continues the chain with a single
  // value.
  if (failed(OpT::inferReturnTypes(
          context, std::nullopt, opState.operands,
          opState.attributes.getDictionary(context),
          opState.getRawProperties(), opState.regions, inferred)) ||
      inferred.size() != 1)
    return Value();
  opState.addTypes(inferred);
  return builder.create(opState)->getResult(0);
}

LogicalResult AccessViewWalk::rebuildReadChain(Operation *op,
                                               Value &operand) {
  SmallVector<Operation *, 4> chain;
  Value base = operand;
  // Walks from the read towards the base through operand 0 of each slice. Any other producer, or a
  // block argument, ends the walk, and the bound keeps it finite.
  for (unsigned steps = 0; steps < 1024; ++steps) {
    Operation *def = base.getDefiningOp();
    if (!isa_and_nonnull<TileSliceOp, MemRefSliceOp>(def))
      break;
    chain.push_back(def);
    base = def->getOperand(0);
  }
  // A base that is itself a view of a slot is not the place where the reaching shape applies, so
  // the existing chain is kept.
  if (isSlotView(base))
    return success();
  Operation *anchor = vfGroupAnchor(state, op);
  OpBuilder builder(anchor);
  Value current = base;
  // If the reaching shape equals the declared extents, no shape view is needed and the slices are
  // rebuilt directly on the base.
  if (!matchesStaticExtents(reachingAccess, declared)) {
    current = createActualShapeView(state, builder, op->getLoc(), base,
                                    reachingAccess, keepStride);
    if (!current)
      return failure();
  }
  // The chain was collected from the read inwards, so it is replayed backwards. For base -> s1 ->
  // s2 -> read, the list is [s2, s1]; s1 is rebuilt first on the new base, then s2 on the new s1.
  // Only operand 0 changes, and the other operands are reused.
  for (Operation *slice : llvm::reverse(chain)) {
    SmallVector<Value, 3> operands(slice->getOperands());
    operands[0] = current;
    Value rebuilt =
        isa<TileSliceOp>(slice)
            ? buildInferredView<TileSliceOp>(builder, slice->getLoc(),
                                             operands)
            : buildInferredView<MemRefSliceOp>(builder, slice->getLoc(),
                                               operands);
    if (!rebuilt) {
      slice->emitOpError("cannot preserve the producer packing layout while "
                         "rebuilding this typed Channel read");
      // The error belongs to the slice and not to the access, so it is emitted there and the flag
      // is raised by hand instead of through `fail`.
      state.failed = true;
      return failure();
    }
    current = rebuilt;
  }
  operand = current;
  return success();
}

/// Whether a loop around `op` holds another operation writing slot `root`
/// without reading it (its write reaches `op` from an earlier iteration).
static bool writtenInEnclosingLoop(const RootScanIndex &index, Value root,
                                   Operation *op) {
  // Looks at every enclosing `scf.for`, from the innermost outwards, since a write placed later in
  // an outer loop can also reach this operation on the next iteration.
  for (auto loop = op->getParentOfType<scf::ForOp>(); loop;
       loop = loop->getParentOfType<scf::ForOp>())
    if (writesSlotElsewhere(index, root, op, loop))
      return true;
  return false;
}

void AccessViewWalk::runChannel() {
  SmallVector<Operation *> accesses;
  // The slot user list also holds operations that touch the slot only through views this procedure
  // does not follow; `isChannelAccess` leaves those out before the walk.
  for (Operation *op : slotUsersOf(index, root))
    if (isChannelAccess(state, op, root))
      accesses.push_back(op);
  initialKeepStride = keepStride;

  auto visit = [&](Operation *op) -> LogicalResult {
    // Which operands read and which write the root.
    auto copy = dyn_cast<MemCopyOp>(op);
    bool partCopy = copy && copy.getPartition() && copy.getPartId();
    bool inVf = isInVf(state, op);
    // Indexed by operand number. Operands that do not resolve to this root keep the default entry,
    // and the rewrite at the end relies on that to leave them alone.
    SmallVector<AccessEffects, 4> roles(op->getNumOperands());
    std::optional<unsigned> firstRead, firstWrite;
    for (OpOperand &use : op->getOpOperands()) {
      Value operand = use.get();
      if (declaredSlotValue(state, operand) != root)
        continue;
      unsigned number = use.getOperandNumber();
      AccessEffects effects = accessEffects(op, operand);
      // A partitioned copy that names the root directly is still treated like a view when the root
      // is its source, or the destination of a UB store, so these operands do not get the plain
      // read or write role.
      bool viewLike =
          operand != root ||
          (partCopy && ((number == 1 && copy.getSrc() == operand) ||
                        (number == 0 && isUbStoreCopy(op))));
      AccessEffects &role = roles[number];
      if (!viewLike) {
        role = effects;
      } else {
        // Through a view, only a cross-core partitioned copy counts as a write, and only a
        // `TileSliceOp` operand outside a VF counts as a read.
        role.writes = effects.writes &&
                      isCrossCorePartitionedCopyInto(op, operand, root);
        role.reads =
            effects.reads && !inVf && operand.getDefiningOp<TileSliceOp>();
      }
      if (role.reads && !firstRead)
        firstRead = number;
      if (role.writes && !firstWrite)
        firstWrite = number;
    }
    bool reads = firstRead.has_value(), writes = firstWrite.has_value();
    // Operations can pass the access filter and still have no role here; they keep their operands
    // and leave the reaching state alone.
    if (!reads && !writes)
      return success();
    Operation *anchor = vfGroupAnchor(state, op);
    Location loc = op->getLoc();

    Value writeView;
    if (reads && writes) {
      if (!hasWrite) {
        fail(op, "typed channel in-place access before any write "
                 "(use-before-def)");
        return failure();
      }
    } else if (writes) {
      ActualShape shape, source;
      if (failed(writtenShapes(op,
                               "channel writer was not analyzed by the "
                               "centralized access-shape rule table",
                               shape, source)))
        return failure();
      Value written = op->getOperand(*firstWrite);
      // A cross-core partitioned copy already writes through the right operand, so that operand
      // serves as its own write view and only the reaching shape is recorded.
      if (isCrossCorePartitionedCopyInto(op, written, root)) {
        writeView = written;
      } else {
        writeView = makeWriteView(op, shape, source);
        if (!writeView)
          return failure();
      }
      recordWrite(op, writeView, std::move(shape), std::move(source));
    }

    // The split plan is derived from the state before this read, so it must be resolved before the
    // read's own shape replaces `reachingAccess` below.
    if (copy && reads && op->hasAttr(attr::kCopySplitInferActual) &&
        failed(inferCopySplitActual(dominance, reachingAccess, hasWrite,
                                    op))) {
      state.failed = true;
      return failure();
    }

    Value readView;
    if (reads) {
      Value operand = op->getOperand(*firstRead);
      bool tileRead = static_cast<bool>(operand.getDefiningOp<TileSliceOp>());
      bool reachingUsable = hasWrite && usable(reachingAccess, anchor);
      ActualShape shape;
      // With no earlier write in program order, static declared extents are enough. If one of them
      // is dynamic, a writer elsewhere in an enclosing loop must exist to fill the slot in an
      // earlier iteration, and otherwise the read is an error.
      if (!hasWrite) {
        shape = fallback;
        bool dynamic = llvm::any_of(declared, isDynamicLeaf);
        if (dynamic && !writtenInEnclosingLoop(index, root, op)) {
          fail(op, "channel read before any write (use-before-def); its "
                   "access view is inferred from the reaching write");
          return failure();
        }
      } else {
        // A tile read is projected through its slice next, so a reaching shape that is not
        // available at the anchor is swapped for the declared one now. Other reads keep it and are
        // handled by the later availability check.
        shape = tileRead && !reachingUsable ? fallback : reachingAccess;
      }
      OpBuilder builder(anchor);
      if (tileRead) {
        ActualShape projected;
        // Remembers whether an error was already flagged, so that the general message below is
        // added only when the projection did not raise the flag itself.
        bool reported = state.failed;
        if (failed(tileSliceAccessShape(state, builder, loc, operand, shape,
                                        projected))) {
          if (!state.failed || reported)
            fail(op, "cannot project typed Channel reaching shape through "
                     "explicit tile_slice read");
          state.failed = true;
          return failure();
        }
        shape = std::move(projected);
      }
      bool ubToUb = isa<UBCopyOp>(op);
      if (copy) {
        velkir::TensorType from = getAccessedTensorType(copy.getSrc());
        velkir::TensorType to = getAccessedTensorType(copy.getDst());
        ubToUb = from && to && from.getPointer().getMemloc() == MemLoc::ub &&
                 to.getPointer().getMemloc() == MemLoc::ub;
      }
      Value destination =
          copy ? copy.getDst()
               : (isa<UBCopyOp>(op) ? cast<UBCopyOp>(op).getDst() : Value());
      // For a UB to UB copy that reads the root directly into a slot view, the extents of the
      // destination replace the reaching shape, so that the copy reads just what the destination
      // view takes.
      if (ubToUb && llvm::is_contained(op->getOperands(), root) &&
          destination && isSlotView(destination)) {
        ActualShape extents;
        if (succeeded(actualExtents(builder, loc, destination, extents)))
          shape = std::move(extents);
      }
      // Fallbacks in order: the extents of an L0C copy before the anchor, those of this copy's
      // destination, then the declared ones. The first two may again use values not available
      // here, hence the second test.
      if (!usable(shape, anchor)) {
        ActualShape copied = shape;
        ActualShape extents;
        if (copyL0CExtentsBefore(dominance, root, anchor, copied))
          shape = std::move(copied);
        else if (succeeded(
                     copyDestinationExtents(builder, loc, op, root, extents)))
          shape = std::move(extents);
        else
          shape = fallback;
        if (!usable(shape, anchor))
          shape = fallback;
      }
      // The slices were typed against the declared root, so they are rebuilt over the reaching
      // shape. This is skipped for L1, and when the projection had to start from the declared
      // extents.
      if (tileRead && reachingUsable) {
        velkir::TensorType tensor = getAccessedTensorType(operand);
        if (tensor && tensor.getPointer().getMemloc() != MemLoc::l1 &&
            failed(rebuildReadChain(op, operand)))
          return failure();
      }
      // The view is compared with the operand's own extents, which for a slice differ from those
      // of the root; the declared extents serve when the operand has none to offer.
      LeafVector nominal;
      if (failed(nominalExtents(operand, nominal)))
        nominal.assign(declared.begin(), declared.end());
      readView = viewForAccess(state, op, operand, shape, groupCache, nominal,
                               keepStride);
      if (!readView)
        return failure();
      if (readView != operand && !reachingSource.empty())
        state.valueActualShapes[readView] = reachingSource;
      if (reachingMAxis)
        state.lhsMAxisSeeds[readView] = *reachingMAxis;
      // What is known about the data follows it into the destination, so reads of that value find
      // the same source shape and M axis.
      if (destination && destination != root &&
          getAccessedTensorType(destination)) {
        if (!reachingSource.empty())
          state.valueActualShapes[destination] = reachingSource;
        if (auto seed = state.lhsMAxisSeeds.find(readView);
            seed != state.lhsMAxisSeeds.end())
          state.lhsMAxisSeeds[destination] = seed->second;
      }
      // A read also leaves its shape as the reaching one. After a loop-carried read with no
      // earlier write, the accesses that follow are therefore no longer treated as use before
      // definition.
      hasWrite = true;
      reachingAccess = std::move(shape);
    }

    // All reading operands share the view built from the first one. An operand that only writes
    // gets the write view, which exists only if the operation does not also read the root.
    for (OpOperand &use : op->getOpOperands()) {
      const AccessEffects &role = roles[use.getOperandNumber()];
      if (role.reads && readView)
        use.set(readView);
      else if (role.writes && !role.reads && writeView)
        use.set(writeView);
    }
    return success();
  };
  visitAccesses(accesses,
                "reaching channel shape does not dominate raw VF metadata "
                "insertion; use an explicit channel access view",
                visit);
}

void mlir::velkir::inferTypedBufferAccessViews(LayoutInferenceState &state,
                                               const RootScanIndex &index,
                                               DominanceInfo &dominance,
                                               Value root,
                                               ArrayRef<int64_t> declared) {
  // A fresh walk for each root keeps its reaching state private; results for other roots travel
  // only through `state` and the changed IR.
  AccessViewWalk(state, index, dominance, root, declared).runTypedBuffer();
}

void mlir::velkir::inferChannelAccessViews(LayoutInferenceState &state,
                                           const RootScanIndex &index,
                                           DominanceInfo &dominance,
                                           Value root,
                                           ArrayRef<int64_t> declared) {
  AccessViewWalk(state, index, dominance, root, declared).runChannel();
}

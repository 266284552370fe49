//===- AccessShapeRules.cpp - what writes of typed roots write ------------===//

#include "transforms/layout/AccessShapeRules.h"

#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/CopyShapeRules.h"
#include "transforms/layout/CubeBufferTails.h"
#include "transforms/layout/MatmulMAxis.h"
#include "transforms/layout/TypedRootScans.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/CopyRules.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/MapVector.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Tail of the noRule message. It ends in "of the " because noRule appends the last word, "choice"
// or "buffer".
constexpr StringLiteral kWriteInstead =
    "; write the copy as 'velkir.mem_copy', or write through a "
    "'velkir.local_slice' or 'velkir.tile_slice' view of the ";

/// What the last writer of a root (in pre-order) wrote.
struct ReachingWrite {
  // The extents the write covers, one leaf per dimension.
  ActualShape access;
  // The shape carried over from what was written. It stays empty when no such shape could be read,
  // and users must test for that.
  ActualShape source;
};

/// How one operation touches one root.
struct RootAccess {
  // Key into the table of roots. For an access through a view this is the declared slot, not the
  // operand itself.
  Value root;
  bool reads = false;
  bool writes = false;
  // The first operand through which the root is written; null while `writes` is false.
  Value written;
};

// Works out, for each write of a typed root, the shape it writes, and stores the results in the
// inference state. A first pass over the function records the shapes copied into slot views; a
// second visits the writers in pre-order and picks a rule for each. Each rule's result becomes the
// current shape of its root, so later writers build on earlier ones and the visiting order
// matters.
class AccessShapeRuleTable {
public:
  AccessShapeRuleTable(LayoutInferenceState &state,
                       MatmulMAxisScanner &scanner)
      : state(state), scanner(scanner) {}

  LogicalResult run(Operation *function);

private:
  /// The root a value denotes in the root table, or null.
  Value rootOf(Value value);
  // First pass: fills `viewShapes` and queues the tail requests of matmuls that read those views.
  void recordViewShapes(Operation *op, OpBuilder &builder);
  SmallVector<RootAccess, 2> writeList(Operation *op);
  LogicalResult applyRules(Operation *op, const RootAccess &access,
                           OpBuilder &builder);
  LogicalResult copyRules(MemCopyOp copy, const RootAccess &access,
                          const ReachingWrite *reaching, OpBuilder &builder,
                          ActualShape &shape, ActualShape &source);
  LogicalResult assembledPartitionShape(MemCopyOp copy, Value root,
                                        OpBuilder &builder,
                                        ActualShape &shape);
  LogicalResult adjustCopyShapes(MemCopyOp copy, Value root,
                                 OpBuilder &builder, ActualShape &shape,
                                 ActualShape &source);
  LogicalResult matmulRule(MatMulOp matmul, OpBuilder &builder,
                           ActualShape &shape);

  // Looks `value` up with the shapes in `slotShapes`, so the answer can depend on which writers
  // have been visited already. The first pass runs before applyRules has put anything there.
  LogicalResult accessShape(OpBuilder &builder, Location loc, Value value,
                            ActualShape &out) {
    return slotAccessShape(state, slotShapes, builder, loc, value, out);
  }
  /// Reports that the writer being visited has no rule for the root it
  /// writes (`op` is that writer, or the `velkir.mem_copy` read in its
  /// place).
  LogicalResult noRule(Operation *op);
  LogicalResult twinCopyRules(Operation *op, const RootAccess &access,
                              const ReachingWrite *reach, OpBuilder &builder,
                              ActualShape &shape, ActualShape &source);

  LayoutInferenceState &state;
  // Overrides the default axis choice in matmulRule when it finds an answer.
  MatmulMAxisScanner &scanner;
  /// Per root value, its declared leaves.
  llvm::DenseMap<Value, LeafVector> roots;
  // Per view of a slot, the shape of the source last copied into it by a `velkir.mem_copy`.
  ValueShapeMap viewShapes;
  // Per root, the shape given by the last rule applied to it; replaced on each further write.
  ValueShapeMap slotShapes;
  llvm::DenseMap<Value, ReachingWrite> reaching;
  /// The writer and the root the rules are applied to.
  Operation *writer = nullptr;
  // Set together with `writer` at the start of applyRules, because noRule takes both from here to
  // explain a failure.
  Value writtenRoot;
};

/// The run-time choice behind `root`: the choosing operation (a tensor or
/// arith select, an `scf.if` or `scf.for` result, a Channel slot), the loop
/// whose iteration argument it is, or the first such choice the tile is a
/// candidate of; null when nothing chooses it. `how` says which, as the
/// tile a write goes into.
static Operation *runTimeChoice(Value root, std::string &how) {
  auto name = [](Operation *op) {
    return ("'" + op->getName().getStringRef() + "'").str();
  };
  // Only block arguments of an `scf.for` or `scf.while` count as a choice; a function argument,
  // for example, yields null.
  if (auto argument = dyn_cast<BlockArgument>(root)) {
    Operation *owner = argument.getOwner()->getParentOp();
    if (!isa_and_nonnull<scf::ForOp, scf::WhileOp>(owner))
      return nullptr;
    how =
        "a tile chosen at run time by an iteration argument of " + name(owner);
    return owner;
  }
  Operation *def = root.getDefiningOp();
  // Here the root is itself the result of a choice. The scf operations are worded as "a result
  // of", since the operation may have several.
  if (def && (isMergedTensorValue(root) ||
              isa<ChannelProduceOp, ChannelConsumeOp>(def))) {
    how = "a tile chosen at run time by " +
          (isa<scf::IfOp, scf::ForOp, scf::WhileOp>(def)
               ? "a result of " + name(def)
               : name(def));
    return def;
  }
  // The root is not chosen itself, but it may be one of the candidates of a choice further on. The
  // first matching use decides which operation is named.
  for (OpOperand &use : root.getUses()) {
    Operation *user = use.getOwner();
    // A yield only forwards the value to its parent, so the parent is the operation tested and
    // reported.
    if (isa<scf::YieldOp>(user))
      user = user->getParentOp();
    if (isa<TensorSelectOp, arith::SelectOp, MakeChannelOp, scf::IfOp,
            scf::ForOp, scf::WhileOp>(user)) {
      how = "a tile that " + name(user) + " also chooses at run time";
      return user;
    }
  }
  return nullptr;
}

/// The `velkir.copy_engine` type of the default engine with the given
/// format and layout transforms.
static CopyEngineType defaultEngineWith(MLIRContext *context,
                                        CopyFormatTransform format,
                                        CopyLayoutTransform layout) {
  // Only the format and layout transforms are replaced; the remaining properties are copied from
  // the default engine.
  CopyEngineType engine = getDefaultCopyEngine(context);
  return CopyEngineType::get(
      context, format, layout, engine.getSplitAxis(),
      engine.getSplitAlignment(), engine.getKind(), engine.getTailAlignment(),
      engine.getRelu(), engine.getPaddingMode(), engine.getSmallc0(),
      engine.getBlockMapping(), engine.getDstNdArrangement());
}

/// The `velkir.mem_copy` that `decompose-mem-copy` turns into the
/// direction-specific copy `op`, built before it together with the
/// operations it needs (appended to `built`, the copy last); null for any
/// other operation.
static MemCopyOp buildMemCopyTwin(Operation *op, OpBuilder &builder,
                                  SmallVectorImpl<Operation *> &built) {
  // This list must agree with the branch of applyRules that calls twinCopyRules: an operation
  // listed there but not here would end in noRule.
  if (!isa<DmaGM2UBOp, DmaGM2L1Op, DmaUB2L1Op, UBCopyOp, CubeLoadAOp,
           CubeLoadBOp>(op))
    return MemCopyOp();
  Location loc = op->getLoc();
  MLIRContext *context = op->getContext();
  // Serves as an operand of the copy itself and also as the L2 cache control for the directions
  // that have none of their own.
  auto zero = builder.create<arith::ConstantIntOp>(loc, 0, 32);
  built.push_back(zero);
  // Records the new engine operation in `built`, so that twinCopyRules erases it with the rest.
  auto engineOf = [&](CopyEngineType type) -> Value {
    auto make = builder.create<MakeCopyEngineOp>(loc, type);
    built.push_back(make);
    return make;
  };
  // Relies on every operation accepted above having its destination as operand 0 and its source as
  // operand 1.
  Value dst = op->getOperand(0), src = op->getOperand(1);
  Value none;
  ValueRange noPadding;
  MemCopyOp twin;
  // Takes just the operands that differ between the directions; the other optional ones are passed
  // as null.
  auto create = [&](Value l2, Value engine, Value mxScale, Value partition,
                    Value partId, Value padValue, ValueRange left,
                    ValueRange right) {
    twin = builder.create<MemCopyOp>(
        loc, dst, src, zero, l2, engine, mxScale, none, partition, partId, none,
        none, padValue, left, right, builder.getBoolAttr(false));
  };
  if (auto dma = dyn_cast<DmaGM2UBOp>(op)) {
    create(dma.getL2CacheCtl(), dma.getEngine(), none, dma.getPartition(),
           dma.getPartId(), dma.getPadValue(), dma.getLeftPadding(),
           dma.getRightPadding());
  } else if (auto dma = dyn_cast<DmaGM2L1Op>(op)) {
    create(dma.getL2CacheCtl(), dma.getEngine(), none, none, none,
           dma.getPadValue(), dma.getLeftPadding(), dma.getRightPadding());
  } else if (auto dma = dyn_cast<DmaUB2L1Op>(op)) {
    Value engine;
    // An engine is built only for a real layout transform; otherwise the operand stays null.
    if (dma.getLayoutTransform() != CopyLayoutTransform::none)
      engine = engineOf(defaultEngineWith(
          context, CopyFormatTransform::identity, dma.getLayoutTransform()));
    create(zero, engine, none, dma.getPartition(), dma.getPartId(), none,
           noPadding, noPadding);
  } else if (isa<UBCopyOp>(op)) {
    create(zero, none, none, none, none, none, noPadding, noPadding);
  } else {
    // Generic because the two cube loads offer the same accessors but are different types.
    auto load = [&](auto cube) {
      Value engine = cube.getEngine();
      // An engine given on the load wins; the transpose flag is turned into an engine only when
      // there is none.
      if (!engine && cube.getTranspose())
        engine =
            engineOf(defaultEngineWith(context, CopyFormatTransform::transpose,
                                       CopyLayoutTransform::none));
      create(zero, engine, cube.getMxScale(), none, none, none, noPadding,
             noPadding);
    };
    if (auto cube = dyn_cast<CubeLoadAOp>(op))
      load(cube);
    else
      load(cast<CubeLoadBOp>(op));
  }
  // The copy uses the operations listed before it, so it goes last: erasing the list backwards
  // then removes each user before its operands.
  built.push_back(twin);
  return twin;
}

} // namespace

LogicalResult AccessShapeRuleTable::noRule(Operation *op) {
  Operation *reported = writer ? writer : op;
  std::string how;
  Operation *choice = writtenRoot ? runTimeChoice(writtenRoot, how) : nullptr;
  InFlightDiagnostic diag = reported->emitError()
                            << "'" << reported->getName()
                            << "' has no access-shape rule for a write into ";
  if (choice)
    diag << how << kWriteInstead << "choice";
  else
    diag << "this typed buffer" << kWriteInstead << "buffer";
  // Points at the choosing operation as well, since it can be far from the write being reported.
  if (choice)
    diag.attachNote(choice->getLoc()) << "the tile is chosen here";
  // Marks the whole inference as failed in addition to the failure returned to the caller.
  state.failed = true;
  return failure();
}

LogicalResult AccessShapeRuleTable::twinCopyRules(
    Operation *op, const RootAccess &access, const ReachingWrite *reach,
    OpBuilder &builder, ActualShape &shape, ActualShape &source) {
  // The copy gets the rules of the `velkir.mem_copy` it decomposes from;
  // that copy stands in its place only while its rules run.
  SmallVector<Operation *, 4> built;
  MemCopyOp twin = buildMemCopyTwin(op, builder, built);
  if (!twin)
    return noRule(op);
  // What the rules report about the stand-in is reported on the copy.
  std::string twinName = ("'" + twin->getName().getStringRef() + "' op ").str();
  std::string opName = ("'" + op->getName().getStringRef() + "' op ").str();
  // True while the handler re-emits an error. That error comes back to this same handler, which
  // must then decline it so that an outer handler receives it.
  bool forwarding = false;
  LogicalResult result = success();
  {
    // Active only within this block, so that diagnostics emitted after the rules have run are not
    // rewritten.
    ScopedDiagnosticHandler handler(
        op->getContext(), [&](Diagnostic &diagnostic) -> LogicalResult {
          // Returning failure passes a diagnostic on unchanged. That is wanted for warnings and
          // remarks and for the error being forwarded.
          if (forwarding ||
              diagnostic.getSeverity() != DiagnosticSeverity::Error)
            return failure();
          std::string text = diagnostic.str();
          if (StringRef(text).starts_with(twinName))
            text = opName + text.substr(twinName.size());
          forwarding = true;
          InFlightDiagnostic forwarded = op->emitError(text);
          for (Diagnostic &note : diagnostic.getNotes())
            forwarded.attachNote(note.getLocation()) << note.str();
          // Must be reported before the flag is cleared. Left to its destructor, the error would
          // be emitted with `forwarding` false, be caught here again and recurse.
          forwarded.report();
          forwarding = false;
          return success();
        });
    result = copyRules(twin, access, reach, builder, shape, source);
  }
  for (Operation *scratch : llvm::reverse(built))
    scratch->erase();
  return result;
}

Value AccessShapeRuleTable::rootOf(Value value) {
  if (roots.count(value))
    return value;
  // The slot is checked against the table as well, because run leaves out roots that have no
  // tensor type.
  Value slot = declaredSlotValue(state, value);
  return slot && roots.count(slot) ? slot : Value();
}

// Handles operands that are views of a known slot. A copy that only writes such a view gives it
// the shape of the copy's source; a matmul that only reads it then gets a tail request with that
// shape. Operations are visited in pre-order, so a matmul sees the latest copy before it in that
// order.
void AccessShapeRuleTable::recordViewShapes(Operation *op,
                                            OpBuilder &builder) {
  for (auto [index, operand] : llvm::enumerate(op->getOperands())) {
    Value slot = declaredSlotValue(state, operand);
    if (!slot || !roots.count(slot) || !isSlotView(operand))
      continue;
    AccessEffects effects = accessEffects(op, operand);
    if (effects.writes && !effects.reads) {
      auto copy = dyn_cast<MemCopyOp>(op);
      if (!copy || copy.getDst() != operand)
        continue;
      ActualShape shape;
      // Without a shape for the source, the view keeps whatever was recorded for it before.
      if (succeeded(accessShape(builder, op->getLoc(), copy.getSrc(), shape)))
        viewShapes[operand] = std::move(shape);
      continue;
    }
    if (!effects.reads || effects.writes || !isa<MatMulOp>(op))
      continue;
    // A dynamic extent is held as a value, so a recorded shape is used only if its leaves are
    // available at the matmul.
    auto known = viewShapes.find(operand);
    if (known == viewShapes.end() || !leavesAvailableAt(known->second, op))
      continue;
    // The operand index tells the request which matmul input the shape belongs to.
    state.matmulTailRequests[op].push_back(
        {static_cast<unsigned>(index), known->second});
  }
}

// Gathers the accesses of `op` with one entry per root. If an operation reads a root through one
// operand and writes it through another, both flags end up in the same entry, which applyRules
// relies on to spot a write that also reads.
SmallVector<RootAccess, 2> AccessShapeRuleTable::writeList(Operation *op) {
  SmallVector<RootAccess, 2> list;
  for (Value operand : op->getOperands()) {
    Value root = rootOf(operand);
    if (!root)
      continue;
    AccessEffects effects = accessEffects(op, operand);
    bool read = effects.reads;
    bool write = false;
    if (effects.writes) {
      // An assembled cross-core copy counts as a write of the whole root, even through a view.
      // Otherwise a write through a view does not count, and neither does a partitioned UB store,
      // since each covers just a part. For example, a plain copy into a tile slice leaves the
      // shape of its root unchanged.
      bool assembled = isCrossCorePartitionedCopyInto(op, operand, root);
      bool view = isSlotView(operand);
      bool storePart = isPartitionedCopyInto(op, operand) &&
                       isUbStoreCopy(op) && !assembled;
      write = (!view || assembled) && !storePart;
    }
    if (!read && !write)
      continue;
    auto *entry = llvm::find_if(
        list, [&](const RootAccess &access) { return access.root == root; });
    if (entry == list.end()) {
      list.push_back({root});
      entry = &list.back();
    }
    entry->reads |= read;
    // When several operands write the same root, the first one stands for the write.
    if (write && !entry->writes) {
      entry->writes = true;
      entry->written = operand;
    }
  }
  return list;
}

// Operations whose written extents are read off their destination. applyRules then uses the same
// shape as the source shape.
static bool writesAccessShapeOfDestination(Operation *op) {
  return isa<MemRefStoreOp, RawFillL1Op, RawL1ToL0AOp, RawL1ToL0AMxOp,
             RawL1ToL0BMxOp, RawL1ToL0BOp, RawL1ToL0BTransOp, RawGM2L1Op,
             RawL12UBOp, ConvFmapGM2L1Op, ConvLoad3DOp, ConvFilterGM2L1Op,
             ConvStoreGMOp>(op);
}

/// The accumulator an L0C store to UB or L1 without a partition stores;
/// null for any other operation.
static Value unpartitionedCubeStoreSource(Operation *op) {
  // A partitioned store gives null and so has no rule of its own; applyRules reports it unless an
  // earlier branch has taken it.
  if (auto store = dyn_cast<CubeStoreUBOp>(op))
    return store.getPartition() ? Value() : store.getSrc();
  if (auto store = dyn_cast<CubeStoreL1Op>(op))
    return store.getSrc();
  return Value();
}

// Picks the rule for one write and publishes its result. The branches are ordered by priority:
// what an earlier write established comes before the rules for particular operations, so a copy
// that also reads its already written root keeps the existing shape.
LogicalResult AccessShapeRuleTable::applyRules(Operation *op,
                                               const RootAccess &access,
                                               OpBuilder &builder) {
  Location loc = op->getLoc();
  auto known = reaching.find(access.root);
  // Points into the `reaching` map, so it must not be used after the insertion at the end of this
  // method, which can move the entries.
  const ReachingWrite *reach =
      known == reaching.end() ? nullptr : &known->second;
  bool inVf = isInVf(state, op);
  writer = op;
  writtenRoot = access.root;
  ActualShape shape, source;
  // Inside a VF, or for a memref store, the write keeps the shape the previous writer gave the
  // root. Only the first write of a root falls through to the destination's shape.
  if ((inVf || isa<MemRefStoreOp>(op)) && reach) {
    shape = reach->access;
    source = reach->source;
  } else if (inVf || writesAccessShapeOfDestination(op)) {
    if (failed(accessShape(builder, loc, access.written, shape)))
      return noRule(op);
    source = shape;
  } else if (access.reads && reach) {
    shape = reach->access;
    source = reach->source;
  } else if (isa<MultiSrcCopyOp>(op)) {
    if (failed(accessShape(builder, loc, access.written, shape)))
      return noRule(op);
    source = shape;
  } else if (auto copy = dyn_cast<MemCopyOp>(op)) {
    if (failed(copyRules(copy, access, reach, builder, shape, source)))
      return failure();
  } else if (isa<DmaGM2UBOp, DmaGM2L1Op, DmaUB2L1Op, UBCopyOp, CubeLoadAOp,
                 CubeLoadBOp>(op)) {
    if (failed(twinCopyRules(op, access, reach, builder, shape, source)))
      return failure();
  } else if (auto matmul = dyn_cast<MatMulOp>(op)) {
    if (failed(matmulRule(matmul, builder, shape)))
      return failure();
    source = shape;
  } else if (Value stored = unpartitionedCubeStoreSource(op)) {
    // The fixpipe writes the extents of the accumulator it stores, as an
    // L0C copy does.
    if (failed(accessShape(builder, loc, stored, shape)))
      return noRule(op);
    // The result is not checked: if no source shape can be read, `source` stays empty and is not
    // published.
    readAccessShape(state, viewShapes, slotShapes, builder, loc, stored,
                    source);
  } else {
    return noRule(op);
  }
  state.writerAccessShapes[op] = shape;
  if (!source.empty())
    state.writerSourceShapes[op] = source;
  // Copied here, before the same shape is moved into `reaching`; swapping the two statements would
  // store an emptied shape.
  slotShapes[access.root] = shape;
  reaching[access.root] = {std::move(shape), std::move(source)};
  return success();
}

// The written shape of a cross-core copy is the partitioner's actual shape, not that of a single
// part. The caller must have made sure that the copy has a partition.
LogicalResult AccessShapeRuleTable::assembledPartitionShape(
    MemCopyOp copy, Value root, OpBuilder &builder, ActualShape &shape) {
  auto tiler = cast<PartitionTilerType>(copy.getPartition().getType());
  ArrayRef<int64_t> full = tiler.getFullShape();
  const LeafVector &declared = roots[root];
  // Every declared extent must be static and at least as large as the full shape. A slot of (8,
  // 32) holds a full shape of (8, 16); one of (8, 12), or one with a dynamic extent, does not.
  bool fits = declared.size() == full.size();
  for (size_t k = 0; fits && k < full.size(); ++k)
    fits = !isDynamicLeaf(declared[k]) && declared[k] >= full[k];
  // Emits the specific reason first, then the general report from noRule, which also marks the
  // inference as failed.
  auto report = [&](StringRef message) {
    copy.emitOpError(message);
    return noRule(copy);
  };
  if (!fits)
    return report(
        "assembled partition full_shape must fit the root Channel slot shape");
  // The actual shape can be read only from the operation that makes the partitioner. If another
  // operation defines it, `extents` stays empty and the copy is reported.
  auto make = copy.getPartition().getDefiningOp<MakePartitionTilerOp>();
  std::optional<SmallVector<Value, 2>> extents;
  if (make)
    extents = materializeTilerExtents(builder, copy.getLoc(),
                                      copy.getPartition());
  if (!extents)
    return report("cannot materialize assembled partition actual shape");
  LeafVector leaves;
  if (auto shapeType = dyn_cast<ShapeType>(make.getActualShape().getType()))
    collectShapeLeaves(shapeType, leaves);
  // Also guards the loop below, which indexes `extents` by the position of each leaf.
  if (leaves.size() != declared.size() || leaves.size() != extents->size())
    return report(
        "assembled partition actual shape rank does not match the root "
        "Channel slot");
  // A static leaf keeps its number and no value; a dynamic one is stored as -1 with its extent
  // value. Leaves (16, dynamic) with extents (a, b) become {16, null} and {-1, b}.
  for (size_t k = 0; k < leaves.size(); ++k)
    shape.push_back(isDynamicLeaf(leaves[k]) ? ShapeLeaf{-1, (*extents)[k]}
                                             : ShapeLeaf{leaves[k], Value()});
  return success();
}

// Finds the base shape of a copy by the first case that applies: assembled partition, single
// partition, block mapping, L1 to UB, or any other copy. All of them then pass through
// adjustCopyShapes.
LogicalResult AccessShapeRuleTable::copyRules(MemCopyOp copy,
                                              const RootAccess &access,
                                              const ReachingWrite *reach,
                                              OpBuilder &builder,
                                              ActualShape &shape,
                                              ActualShape &source) {
  Operation *op = copy;
  Location loc = copy.getLoc();
  Value written = access.written;
  if (isCrossCorePartitionedCopyInto(op, written, access.root)) {
    if (failed(assembledPartitionShape(copy, access.root, builder, shape)))
      return failure();
    source = shape;
  } else if (isPartitionedCopyInto(op, written) && !isUbStoreCopy(op)) {
    FailureOr<ActualShape> part =
        partitionedCopyShape(state, op, builder, loc);
    if (failed(part))
      return failure();
    shape = *part;
    source = shape;
  } else if (!copy.getResolvedCopyEngine().getBlockMapping().empty()) {
    // With a block mapping, an earlier write of the root decides the shape. Without one, the
    // destination's shape is used with its last extent limited by the source.
    if (reach) {
      shape = reach->access;
      source = reach->source;
    } else {
      if (failed(accessShape(builder, loc, written, shape)))
        return noRule(op);
      // Taken before the limit below is applied, so the source shape keeps the destination's full
      // last extent.
      source = shape;
      ActualShape read;
      // The last extents are comparable only if both shapes have the same rank and the copy does
      // not transpose. In other cases the destination's shape stands.
      if (!shape.empty() &&
          copy.getResolvedFormat() != CopyFormatTransform::transpose &&
          succeeded(accessShape(builder, loc, copy.getSrc(), read)) &&
          read.size() == shape.size()) {
        ShapeLeaf &a = shape.back();
        const ShapeLeaf &b = read.back();
        // Both extents are known, so the minimum is folded: destination (32, 64) and source (32,
        // 48) give (32, 48).
        if (!isDynamicLeaf(a.extent) && !isDynamicLeaf(b.extent)) {
          a = {std::min(a.extent, b.extent), Value()};
        } else {
          Value av = leafToI64(builder, loc, a);
          Value bv = leafToI64(builder, loc, b);
          // If either extent cannot be turned into a value, the destination's extent is kept.
          if (av && bv) {
            Value less = builder.create<arith::CmpIOp>(
                loc, arith::CmpIPredicate::ult, bv, av);
            // The minimum is known only at run time, so the leaf becomes dynamic and carries the
            // selected value.
            a = {-1, builder.create<arith::SelectOp>(loc, less, bv, av)};
          }
        }
      }
      if (copy.getMxScale())
        alignMxScaleK(op, shape);
    }
  } else if (getAccessedMemLoc(copy.getSrc()) == MemLoc::l1 &&
             getAccessedMemLoc(copy.getDst()) == MemLoc::ub) {
    // This direction takes its extents from the destination, unlike the general case below.
    if (failed(accessShape(builder, loc, written, shape)))
      return noRule(op);
    source = shape;
  } else {
    // By default a copy writes as much as its source holds. The source shape is read separately
    // and may stay empty.
    if (failed(accessShape(builder, loc, copy.getSrc(), shape)))
      return noRule(op);
    readAccessShape(state, viewShapes, slotShapes, builder, loc,
                    copy.getSrc(), source);
    if (copy.getMxScale())
      alignMxScaleK(op, shape);
  }
  return adjustCopyShapes(copy, access.root, builder, shape, source);
}

// Applies the engine, padding and format adjustments on top of the base shape. They run in a fixed
// order and each one works on the result of the one before.
LogicalResult AccessShapeRuleTable::adjustCopyShapes(MemCopyOp copy,
                                                     Value root,
                                                     OpBuilder &builder,
                                                     ActualShape &shape,
                                                     ActualShape &source) {
  Operation *op = copy;
  Location loc = copy.getLoc();
  CopyEngineType engine = copy.getResolvedCopyEngine();
  using Rule = function_ref<LogicalResult(ActualShape &)>;
  // Adjusts the written shape, then a carried source shape, which the copy's
  // destination then also carries.
  auto adjustBoth = [&](Rule rule) -> LogicalResult {
    // The written shape is adjusted first; an absent source shape is skipped, not treated as an
    // error.
    if (failed(rule(shape)))
      return failure();
    if (source.empty())
      return success();
    if (failed(rule(source)))
      return failure();
    // Overwritten by each later adjustment that goes through here, so the destination ends up with
    // the last adjusted source shape.
    state.valueActualShapes[copy.getDst()] = source;
    return success();
  };
  if (engine.getKind() == CopyEngineKind::nddma &&
      failed(adjustBoth([&](ActualShape &s) {
        return applyNddmaPadding(state, op, builder, loc, s);
      })))
    return failure();
  if (engine.getDstNdArrangement() == CopyDstNdArrangement::stack_m &&
      failed(adjustBoth([&](ActualShape &s) {
        return applyStackMArrangement(state, op, builder, loc, s);
      })))
    return failure();
  // Padding changes the shape here only for copies from GM to L1; for other directions this step
  // leaves it alone.
  if ((!copy.getLeftPadding().empty() || !copy.getRightPadding().empty()) &&
      getAccessedMemLoc(copy.getSrc()) == MemLoc::gm &&
      getAccessedMemLoc(copy.getDst()) == MemLoc::l1 &&
      failed(adjustBoth([&](ActualShape &s) {
        return applyGmToL1AlignmentPadding(state, op, builder, loc, s);
      })))
    return failure();
  CopyFormatTransform format = copy.getResolvedFormat();
  switch (format) {
  case CopyFormatTransform::mx_scale_a:
  case CopyFormatTransform::mx_scale_b:
  case CopyFormatTransform::mx_scale_bnd:
  case CopyFormatTransform::mx_scale_bdn:
  case CopyFormatTransform::mx_scale_and:
  case CopyFormatTransform::mx_scale_adn:
    // The source shape is adjusted in place only; unlike in adjustBoth, it is not recorded for the
    // destination.
    if (failed(applyPackedKGroups(state, op, format, builder, loc, shape)) ||
        (!source.empty() &&
         failed(applyPackedKGroups(state, op, format, builder, loc, source))))
      return failure();
    break;
  default:
    break;
  }
  // Comes last and replaces the source shape with the split one, whatever the steps above made of
  // it.
  if (isSplitL0CToUBCopy(op)) {
    if (failed(applyPartitionedL0CToUBSplit(state, op, roots[root], builder,
                                            loc, shape)))
      return failure();
    source = shape;
  }
  return success();
}

// The product has the M extent of the left operand and the N extent of the right one, so the work
// lies in finding which axis is which. With left (32, 64), M on axis 0 and right (64, 16) of a
// layout without its own case, K is 64 and matches right axis 0, so N is axis 1 and the result is
// (32, 16).
LogicalResult AccessShapeRuleTable::matmulRule(MatMulOp matmul,
                                               OpBuilder &builder,
                                               ActualShape &shape) {
  Operation *op = matmul;
  Location loc = matmul.getLoc();
  Value lhs = matmul.getLhs(), rhs = matmul.getRhs();
  ActualShape lhsShape, rhsShape;
  LeafVector lhsNominal, rhsNominal;
  if (failed(accessShape(builder, loc, lhs, lhsShape)) ||
      failed(accessShape(builder, loc, rhs, rhsShape)) ||
      failed(nominalExtents(lhs, lhsNominal)) ||
      failed(nominalExtents(rhs, rhsNominal)) || lhsShape.size() != 2 ||
      rhsShape.size() != 2 || lhsNominal.size() != 2 ||
      rhsNominal.size() != 2)
    return noRule(op);

  // Axis of M in the left operand. A seed comes before the layout kind, and 0 is used when neither
  // is available.
  int64_t m = 0;
  if (auto seed = state.lhsMAxisSeeds.find(lhs);
      seed != state.lhsMAxisSeeds.end())
    m = seed->second;
  else if (velkir::TensorType tensor = getAccessedTensorType(lhs))
    m = tensor.getLayoutMapKind() == LayoutMapKind::dn2nz ? 1 : 0;
  // A scan that finds an axis overrides both the seed and the layout kind.
  if (MAxisScan scan = scanner.scan(lhs, op); scan.found)
    m = scan.axis;

  // Axis of N in the right operand. It stays empty when the layout contradicts K, which is
  // reported below.
  std::optional<int64_t> n;
  velkir::TensorType rhsTensor = getAccessedTensorType(rhs);
  if (MAxisScan scan = scanner.scan(rhs, op); scan.found) {
    n = scan.axis;
  } else if (auto seed = state.lhsMAxisSeeds.find(rhs);
             seed != state.lhsMAxisSeeds.end()) {
    n = seed->second;
  } else {
    // Checked before `1 - m` is used as an index, since seeds and scans can supply other numbers.
    if (m < 0 || m > 1 || !rhsTensor)
      return noRule(op);
    int64_t k = lhsNominal[1 - m];
    auto open = [](int64_t leaf) { return isDynamicLeaf(leaf); };
    // A dynamic extent on either side cannot disprove a match, so it counts as one.
    auto matches = [&](int64_t leaf) {
      return open(leaf) || open(k) || leaf == k;
    };
    // For these two layouts the K axis is fixed, so the extent is only checked against it; a
    // mismatch leaves `n` empty.
    switch (rhsTensor.getLayoutMapKind()) {
    case LayoutMapKind::nd2nz:
      if (matches(rhsNominal[1]))
        n = 0;
      break;
    case LayoutMapKind::dn2nz:
      if (matches(rhsNominal[0]))
        n = 1;
      break;
    default:
      // Here the axis that matches K is taken as K and the other one as N. Axis 0 is tried first,
      // so a square (64, 64) operand with K of 64 gives N on axis 1.
      if (!open(rhsNominal[0])) {
        if (matches(rhsNominal[0]))
          n = 1;
        else if (matches(rhsNominal[1]))
          n = 0;
      } else if (open(rhsNominal[1]) || open(k)) {
        n = 1;
      } else {
        // Only axis 0 is dynamic here. With K of 64, (dynamic, 64) gives N on axis 0, while
        // (dynamic, 16) gives N on axis 1.
        n = rhsNominal[1] == k ? 0 : 1;
      }
      break;
    }
  }
  // Catches an undecided N as well as axes outside 0 and 1 before they index the shapes.
  if (m < 0 || m > 1 || !n || *n < 0 || *n > 1)
    return noRule(op);
  shape = {lhsShape[m], rhsShape[*n]};
  return success();
}

// Builds the root table, then runs the two passes. The table must be complete first, because
// rootOf and recordViewShapes look roots up in it.
LogicalResult AccessShapeRuleTable::run(Operation *function) {
  for (Operation *op : state.typedRootOps) {
    Value root = op->getResult(0);
    velkir::TensorType tensor = getAccessedTensorType(root);
    // A root without a tensor type is left out of the table, so its writes get no rule and no
    // report.
    if (!tensor)
      continue;
    LeafVector declared;
    collectShapeLeaves(tensor.getLogicalLayout().getShape(), declared);
    roots.try_emplace(root, std::move(declared));
  }

  SmallVector<Operation *> ops;
  function->walk<WalkOrder::PreOrder>(
      [&](Operation *op) { ops.push_back(op); });

  // A separate loop, so every view shape is recorded before the first rule runs.
  for (Operation *op : ops) {
    OpBuilder builder(op);
    recordViewShapes(op, builder);
  }
  for (Operation *op : ops) {
    // The list is complete before any rule of this operation runs; entries that only read need no
    // rule.
    SmallVector<RootAccess, 2> list = writeList(op);
    OpBuilder builder(op);
    for (const RootAccess &access : list)
      if (access.writes && failed(applyRules(op, access, builder)))
        return failure();
  }
  return success();
}

// The table lives only for this call; the results remain in `state`. After a failure, the shapes
// of the writers visited before it are still there.
LogicalResult mlir::velkir::applyAccessShapeRules(LayoutInferenceState &state,
                                                  MatmulMAxisScanner &scanner,
                                                  Operation *function) {
  return AccessShapeRuleTable(state, scanner).run(function);
}

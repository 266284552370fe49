//===- MxMetadata.cpp - MX scale and transpose metadata of matmuls --------===//
//
// The loads that fill an L0 buffer are recorded per Buffer declaration of
// their destination (a destination reached through selections has several).
// A consumer then asks, for each declaration its input may denote, which
// recorded load reaches it: the latest load that dominates it and writes the
// same resource wins, and every load that differs in orientation or MX must
// be unable to come in between. All possible declarations must agree.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/MxMetadata.h"

#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/ResourceRelations.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Builders.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Builds, for one function, a table from Buffer declarations to the loads that write them, then
// answers queries against it to stamp matmuls with orientation and MX attributes. The order of the
// walks matters: plain matrix loads are recorded first, independent MX scale loads then read those
// records and append their own, and matmuls are resolved last. A query gives up as soon as two
// possible answers differ. Failures are gathered in the shared state rather than ending the walk,
// so one run can report several operations.
velkir::TensorType getTensorType(Value value) {
  return value ? dyn_cast<velkir::TensorType>(value.getType())
               : velkir::TensorType();
}

/// Whether `value` is a Tensor whose layout map kind is dn2nz.
bool isDn2Nz(Value value) {
  velkir::TensorType tensor = getTensorType(value);
  return tensor && tensor.getLayoutMapKind() == LayoutMapKind::dn2nz;
}

/// Whether `value` is a Tensor in `memloc`.
bool isInMemLoc(Value value, MemLoc memloc) {
  velkir::TensorType tensor = getTensorType(value);
  return tensor && tensor.getPointer() &&
         tensor.getPointer().getMemloc() == memloc;
}

/// A logical shape of two equal static leaves: orientation does not matter.
bool isStaticSquare(Value value) {
  velkir::TensorType tensor = getTensorType(value);
  if (!tensor || !tensor.getLogicalLayout())
    return false;
  SmallVector<int64_t, 6> leaves;
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), leaves);
  // Leaves 16 and 16 count as square. Leaves 16 and 32 do not, nor do two equal negative leaves,
  // because two extents that are not known need not be equal at run time.
  return leaves.size() == 2 && leaves[0] >= 0 && leaves[0] == leaves[1];
}

/// Whether `a` and `b` are proved to denote the same resource
/// (`negate` false) or never the same one (`negate` true); declared Buffers
/// are resource roots only when both values are Tensors.
bool proveRelation(MxMetadataState &state, Value a, Value b, bool negate,
                   bool useEquality) {
  // The proof context is shared by all queries of one preparation, so the mode is set and the
  // facts are cleared before each one. Otherwise facts left by an earlier pair of values could
  // support a conclusion about this pair.
  SyncProofContext &proofs = state.proofs;
  proofs.declarationMode = getTensorType(a) && getTensorType(b);
  proofs.iterationFacts.clear();
  proofs.snapshotLoops.clear();
  return proveResourceRelation(proofs, a, b, {}, {}, negate, useEquality,
                               /*depth=*/0);
}

using Candidate = std::pair<bool, int64_t>;

/// The (mx, axis) a declaration's records give at `consumer`; none when
/// they are not consistent.
std::optional<Candidate>
resolveDeclaration(MxMetadataState &state, ArrayRef<MatrixLoadRecord> records,
                   Value root, Operation *consumer, bool manyDeclarations,
                   bool square) {
  // Records are compared by this key, not by their raw fields. For a square matrix the axis is
  // forced to 0, so a transposed load (false, 1) and a plain load (false, 0) both become (false,
  // 0) and do not conflict.
  auto key = [&](const MatrixLoadRecord &record) {
    return Candidate(record.mx, square ? 0 : record.axis);
  };
  DominanceInfo &dominance = state.dominance;
  const MatrixLoadRecord *best = nullptr;
  for (const MatrixLoadRecord &record : records) {
    // A load inside a branch that the consumer is not in does not dominate it, so it cannot win
    // here; it can still cause a conflict in the checks below.
    if (record.load != consumer &&
        !dominance.properlyDominates(record.load, consumer))
      continue;
    // With several declarations, being listed under one of them does not show that the load wrote
    // the slot being read, so the view roots must also be proved equal. With a single declaration
    // the listing itself is accepted.
    if (manyDeclarations &&
        !proveRelation(state, record.viewRoot, root, /*negate=*/false,
                       /*useEquality=*/true))
      continue;
    // Loads that dominate the same consumer also dominate one another in a chain, so this picks
    // the latest whatever the record order. When one load has several records, the last one is
    // kept.
    if (!best || best->load == record.load ||
        dominance.properlyDominates(best->load, record.load))
      best = &record;
  }

  // This happens, for example, when each branch of an `scf.if` does its own load. Two branches
  // with key (false, 1) give (false, 1); if one has (false, 0) there is no answer. Records proved
  // to write another resource are left out, and if none remain the result is also empty.
  if (!best) {
    std::optional<Candidate> agreed;
    for (const MatrixLoadRecord &record : records) {
      if (proveRelation(state, record.viewRoot, root, /*negate=*/true,
                        /*useEquality=*/false))
        continue;
      if (!agreed)
        agreed = key(record);
      else if (*agreed != key(record))
        return std::nullopt;
    }
    return agreed;
  }

  Block *block = best->load->getBlock();
  // The winner stands only if no load with a different key can overwrite its data before the
  // consumer runs. Each test below either clears a record or rejects the whole declaration.
  for (const MatrixLoadRecord &record : records) {
    if (key(record) == key(*best))
      continue;
    if (proveDisjointResourceSelections(state.proofs, record.viewRoot, root,
                                        {}, /*sharedFacts=*/false,
                                        IterationFacts(), {})
            .proved)
      continue;
    // A load that dominates the winner runs before it, so the winner has already replaced its
    // data.
    if (record.load == best->load ||
        dominance.properlyDominates(record.load, best->load))
      continue;
    // Positions are compared between operations of the winner's block, so a load nested in a loop
    // or branch is represented by the operation of that block that encloses it. A load not nested
    // under the block has no such ancestor and is passed over.
    Operation *recordAncestor =
        block ? block->findAncestorOpInBlock(*record.load) : nullptr;
    if (!recordAncestor)
      continue;
    Operation *consumerAncestor = block->findAncestorOpInBlock(*consumer);
    // Without a position for the consumer in this block the order cannot be decided, so the answer
    // is refused rather than guessed.
    if (!consumerAncestor)
      return std::nullopt;
    // In the order winner, other load, consumer the other load conflicts; in the order winner,
    // consumer, other load it does not. A shared ancestor also conflicts, because a loop holding
    // both could run the other load before a later iteration of the consumer.
    if (recordAncestor == best->load || recordAncestor == consumerAncestor ||
        (best->load->isBeforeInBlock(recordAncestor) &&
         !consumerAncestor->isBeforeInBlock(recordAncestor)))
      return std::nullopt;
  }
  return key(*best);
}

/// Whether some Buffer declaration of `value` has a recorded load.
bool hasRecordedDeclaration(MxMetadataState &state, Value value) {
  SmallVector<Value, 4> declarations;
  if (!collectBufferDeclarations(value, declarations))
    return false;
  return llvm::any_of(declarations, [&](Value declaration) {
    auto it = state.records.find(declaration);
    return it != state.records.end() && !it->second.empty();
  });
}

/// Whether a `velkir.dma_gm2l1` copies MX scales of a right-hand matrix.
bool copiesRightMxScales(DmaGM2L1Op copy) {
  Value engine = copy.getEngine();
  auto type = engine ? dyn_cast<CopyEngineType>(engine.getType())
                     : CopyEngineType();
  if (!type)
    return false;
  CopyFormatTransform transform = type.getFormatTransform();
  return transform == CopyFormatTransform::mx_scale_b ||
         transform == CopyFormatTransform::mx_scale_bnd;
}

void recordCubeLoad(MxMetadataState &state, Operation *load, Value dst,
                    Value src, bool transpose, Value mxScale) {
  recordMatrixLoadMetadata(state, load, dst, src, transpose,
                           static_cast<bool>(mxScale), std::nullopt);
}

void prepareMatmul(MxMetadataState &state, MatMulOp matmul) {
  Value lhs = matmul.getLhs();
  Value rhs = matmul.getRhs();
  if (!isInMemLoc(lhs, MemLoc::l0a) || !isInMemLoc(rhs, MemLoc::l0b))
    return;
  // Records on one side are enough to continue. The other side must then resolve too: a traceable
  // value without records falls back to its own layout, while an untraceable one leads to the
  // error below.
  if (!hasRecordedDeclaration(state, lhs) &&
      !hasRecordedDeclaration(state, rhs))
    return;
  MatrixMetadata left = resolveReachingMatrixMetadata(state, lhs, matmul);
  MatrixMetadata right = resolveReachingMatrixMetadata(state, rhs, matmul);
  if (!left.valid || !right.valid) {
    matmul->emitError("matmul requires consistent transpose/MX metadata for "
                      "every possible input slot");
    state.failed = true;
    return;
  }
  // The matmul has a single `mx_mode` for both operands, so scales on one side alone cannot be
  // expressed. After this check `left.mx` speaks for both.
  if (left.mx != right.mx) {
    matmul->emitError(
        "automatic FP8 matmul requires mx_scale bindings on both inputs");
    state.failed = true;
    return;
  }
  Builder builder(matmul->getContext());
  matmul->setAttr("lhs_m_axis", builder.getI64IntegerAttr(left.axis));
  matmul->setAttr("rhs_n_axis", builder.getI64IntegerAttr(right.axis));
  matmul->setAttr("mx_mode", builder.getBoolAttr(left.mx));
  // The mark is set only here, so a matmul that left early or failed stays unmarked and
  // `needsMxMetadataPreparation` still returns true for it.
  matmul->setAttr(attr::kMxMetadataPrepared, builder.getUnitAttr());
}

} // namespace

bool mlir::velkir::needsMxMetadataPreparation(Operation *function) {
  bool needed = false;
  function->walk([&](MatMulOp matmul) {
    if (matmul->hasAttr(attr::kMxMetadataPrepared))
      return WalkResult::advance();
    needed = true;
    return WalkResult::interrupt();
  });
  return needed;
}

Value mlir::velkir::stripMatrixViews(Value value) {
  // Each step moves to an operand defined earlier, so the walk ends; the
  // visited set guards IR whose definitions form a cycle.
  llvm::SmallPtrSet<Value, 8> visited;
  while (value && visited.insert(value).second) {
    Operation *def = value.getDefiningOp();
    // Operand 0 is followed as the viewed value. A block argument has no defining operation and is
    // returned as it is. Recording and resolving both use this walk, so different views of one
    // buffer can meet at the same root.
    if (!isa_and_nonnull<MakeBufOp, PermuteViewOp, ReshapeViewOp, DTypeViewOp,
                         ReinterpretViewOp, StorageCastOp, LocalSliceOp,
                         TileSliceOp>(def) ||
        def->getNumOperands() == 0)
      return value;
    value = def->getOperand(0);
  }
  return value;
}

void mlir::velkir::recordMatrixLoadMetadata(
    MxMetadataState &state, Operation *load, Value destination, Value source,
    bool transposes, bool mx, std::optional<int64_t> axisOverride) {
  SmallVector<Value, 4> declarations;
  if (!collectBufferDeclarations(destination, declarations)) {
    load->emitError("cannot trace selected-slot load metadata");
    state.failed = true;
    return;
  }
  // Either cause is enough and two do not cancel out: a transposing load from a dn2nz source still
  // gives axis 1.
  bool transposed = transposes || isDn2Nz(source);
  MatrixLoadRecord record;
  record.load = load;
  record.viewRoot = stripMatrixViews(destination);
  record.mx = mx;
  record.axis = axisOverride ? *axisOverride : (transposed ? 1 : 0);
  // A destination that may be one of two slots adds the same record under both declarations, so a
  // consumer of either slot finds it.
  for (Value declaration : declarations)
    state.records[declaration].push_back(record);
}

MatrixMetadata mlir::velkir::resolveReachingMatrixMetadata(
    MxMetadataState &state, Value value, Operation *consumer) {
  MatrixMetadata result;
  SmallVector<Value, 4> declarations;
  // The default result has `valid` false, so callers must test it before they use `mx` or `axis`.
  if (!collectBufferDeclarations(value, declarations) || declarations.empty())
    return result;
  bool square = isStaticSquare(value);
  Value root = stripMatrixViews(value);
  std::optional<Candidate> accumulated;
  for (Value declaration : declarations) {
    std::optional<Candidate> candidate;
    auto it = state.records.find(declaration);
    if (it != state.records.end() && !it->second.empty()) {
      candidate = resolveDeclaration(state, it->second, root, consumer,
                                     declarations.size() > 1, square);
      if (!candidate)
        return result;
    } else {
      // No recorded load writes this declaration, so the orientation comes from the layout of the
      // value itself, without MX scales.
      candidate = Candidate(false, !square && isDn2Nz(value) ? 1 : 0);
    }
    // For example, slots with (false, 1) and (false, 0) make the result invalid, but for a square
    // value both are (false, 0) and agree.
    if (!accumulated)
      accumulated = candidate;
    else if (*accumulated != *candidate)
      return result;
  }
  result.mx = accumulated->first;
  result.axis = accumulated->second;
  result.valid = true;
  return result;
}

LogicalResult mlir::velkir::prepareMxMetadata(Operation *function) {
  if (!function || !needsMxMetadataPreparation(function))
    return success();
  // Dominance is computed once here. The walks below set attributes and do not move or erase
  // operations, so it stays valid throughout.
  MxMetadataState state(function);

  // Matrix loads, one walk per kind.
  function->walk([&](CubeLoadAOp load) {
    recordCubeLoad(state, load, load.getDst(), load.getSrc(),
                   load.getTranspose(), load.getMxScale());
  });
  function->walk([&](CubeLoadBOp load) {
    recordCubeLoad(state, load, load.getDst(), load.getSrc(),
                   load.getTranspose(), load.getMxScale());
  });
  auto recordConvLoad = [&](Operation *load) {
    if (load->getNumOperands() == 0)
      return;
    Value destination = load->getOperand(0);
    // The destination is passed as its own source, so its layout map decides the axis.
    recordMatrixLoadMetadata(state, load, destination, destination,
                             /*transposes=*/false, /*mx=*/false,
                             std::nullopt);
  };
  function->walk([&](ConvLoad3DOp load) { recordConvLoad(load); });
  function->walk([&](RawConvLoad3DOp load) { recordConvLoad(load); });
  function->walk([&](ConvZeroL1ToL0AOp load) { recordConvLoad(load); });
  auto recordRawLoad = [&](Operation *load, bool transposes) {
    if (load->getNumOperands() < 2)
      return;
    recordMatrixLoadMetadata(state, load, load->getOperand(0),
                             load->getOperand(1), transposes, /*mx=*/false,
                             std::nullopt);
  };
  function->walk([&](RawL1ToL0AOp load) {
    recordRawLoad(load, load.getTranspose());
  });
  function->walk([&](RawL1ToL0BOp load) {
    recordRawLoad(load, load.getTranspose());
  });
  function->walk([&](RawL1ToL0BTransOp load) { recordRawLoad(load, true); });

  // The MX scales of transposed right-hand matrices.
  function->walk([&](CubeLoadBOp load) {
    Value mxScale = load.getMxScale();
    if (!load.getTranspose() || !mxScale)
      return;
    SmallVector<Value, 4> declarations;
    if (collectBufferDeclarations(mxScale, declarations))
      state.transposedMxScales.insert(declarations.begin(),
                                      declarations.end());
  });

  // Copies that bring those scales in.
  function->walk([&](DmaGM2L1Op copy) {
    if (!copiesRightMxScales(copy))
      return;
    SmallVector<Value, 4> declarations;
    if (!collectBufferDeclarations(copy.getDst(), declarations))
      return;
    // The set had to be filled by the whole previous walk, since a copy normally comes before the
    // load that uses its scales. One declaration outside the set is enough to leave the copy
    // unmarked.
    if (llvm::all_of(declarations, [&](Value declaration) {
          return state.transposedMxScales.contains(declaration);
        }))
      copy->setAttr(attr::kMxTransposePair, UnitAttr::get(copy->getContext()));
  });

  // Independent MX scale loads follow the matrix load they belong to.
  auto prepareScaleLoad = [&](Operation *load) {
    if (load->getNumOperands() < 2)
      return;
    Value destination = load->getOperand(0);
    // This must come before the recording below, so that the scale load inherits the axis of the
    // matrix load instead of finding itself. After a matrix load (false, 1) it records (true, 1),
    // and a later matmul then sees MX scales with axis 1.
    MatrixMetadata reaching =
        resolveReachingMatrixMetadata(state, destination, load);
    if (!reaching.valid) {
      load->emitError("independent MX scale load requires consistent "
                      "reaching matrix metadata");
      state.failed = true;
      return;
    }
    recordMatrixLoadMetadata(state, load, destination, load->getOperand(1),
                             /*transposes=*/false, /*mx=*/true, reaching.axis);
  };
  // Both kinds share one walk, so they are handled in program order and a scale load can see the
  // records of scale loads before it.
  function->walk([&](Operation *op) {
    if (isa<RawL1ToL0AMxOp, RawL1ToL0BMxOp>(op))
      prepareScaleLoad(op);
  });

  function->walk([&](MatMulOp matmul) { prepareMatmul(state, matmul); });

  return failure(state.failed);
}

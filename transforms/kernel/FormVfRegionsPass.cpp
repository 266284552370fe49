//===- FormVfRegionsPass.cpp - turn tagged vector code into VF regions ----===//
//
// The front end marks vector code by lexical scopes (`velkir.vf_scope_begin`
// ... `velkir.vf_scope_end` in one block) and by tags on operations
// (`velkir.vf_group`, `velkir.vf_mode`, `velkir.vf_threads`,
// `velkir.vf_unroll`, `velkir.vf_outputs`). The pass
//   1. checks the scopes of every block, tags the ops inside them and erases
//      the markers;
//   2. per block (outer blocks first), hoists pure untagged ops out of the
//      stretch of each group, then turns every contiguous run of one group
//      into a `velkir.vf` whose operands are the values the run captures;
//   3. wraps every untagged `velkir.ub_copy` outside a VF into a VF of its
//      own.
// Every VF it creates carries its storage effect summary. Blocks under
// control flow tagged with a VF mode belong to the VF being built around
// them and are left alone.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"
#include "transforms/kernel/VfEffects.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/IRMapping.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringSet.h"

#include <optional>

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_FORMVFREGIONSPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Op classes and tags
//===----------------------------------------------------------------------===//

static bool isRegisteredNamed(Operation *op, const llvm::StringSet<> &names) {
  return op->isRegistered() && names.contains(op->getName().getStringRef());
}

static const llvm::StringSet<> &getRawRegOpNames() {
  static const llvm::StringSet<> names = {
      "velkir.raw_reg.load",
      "velkir.raw_reg.load_brc",
      "velkir.raw_reg.load_upsample",
      "velkir.raw_reg.load_unalign",
      "velkir.raw_reg.load_unalign_init",
      "velkir.raw_reg.load_downsample",
      "velkir.raw_reg.load_unpack",
      "velkir.raw_reg.load_deintlv",
      "velkir.raw_reg.load_strided",
      "velkir.raw_reg.mask_load",
      "velkir.raw_reg.store",
      "velkir.raw_reg.store_strided",
      "velkir.raw_reg.store_first",
      "velkir.raw_reg.store_pack",
      "velkir.raw_reg.store_interleave",
      "velkir.raw_reg.mask_store",
      "velkir.raw_reg.gather",
      "velkir.raw_reg.gather_datablock",
      "velkir.raw_reg.scatter",
      "velkir.raw_reg.mem_bar",
      "velkir.raw_reg.squeeze_store_reg",
      "velkir.raw_reg.store_unalign_begin",
      "velkir.raw_reg.store_unalign",
      "velkir.raw_reg.store_unalign_post",
      "velkir.raw_reg.storealign_squeeze_status",
  };
  return names;
}

/// The vector-unit ops that may stand outside a vector function: copies,
/// synchronization, the VF ops of the hardware dialect and set-up.
static const llvm::StringSet<> &getVectorOpsAllowedOutsideVf() {
  static const llvm::StringSet<> names = {
      "orvvec.copy_gm2ub",       "orvvec.copy_gm2ub_nddma",
      "orvvec.copy_ub2gm",       "orvvec.copy_ub2l1",
      "orvvec.copy_ub2l1_strided", "orvvec.set_copy_pad_val",
      "orvvec.get_buf",          "orvvec.release_buf",
      "orvvec.sync_notify",      "orvvec.sync_wait",
      "orvvec.sync_all",         "orvvec.sync_pipe",
      "orvvec.sync_intra_arrive", "orvvec.sync_intra_wait",
      "orvvec.sync_block_arrive", "orvvec.sync_block_wait",
      "orvvec.mem_bar",          "orvvec.init",
      "orvvec.vf",               "orvvec.vf_yield",
      "orvvec.ssbuf_load",       "orvvec.ssbuf_store",
  };
  return names;
}

/// An op of the vector dialect or a raw register op.
static bool isVectorOp(Operation *op) {
  Dialect *dialect = op->getDialect();
  if (dialect && dialect->getNamespace() == "orvvec")
    return true;
  return isRegisteredNamed(op, getRawRegOpNames());
}

/// Some op nested in `op` (not `op` itself) is a dump, a UB copy or a
/// vector op.
static bool containsNestedVectorOp(Operation *op) {
  bool found = false;
  for (Region &region : op->getRegions())
    region.walk([&](Operation *nested) {
      if (isa<DumpTensorOp, UBCopyOp>(nested) || isVectorOp(nested)) {
        found = true;
        return WalkResult::interrupt();
      }
      return WalkResult::advance();
    });
  return found;
}

/// The signed 64-bit value of an integer attribute; none for any other
/// attribute and for an integer that does not fit.
static std::optional<int64_t> getInt64(Attribute attr) {
  auto integer = dyn_cast_or_null<IntegerAttr>(attr);
  if (!integer)
    return std::nullopt;
  return integer.getValue().trySExtValue();
}

static std::optional<int64_t> getVfGroup(Operation *op) {
  return getInt64(op->getAttr(attr::kVfGroup));
}

static bool hasVfMode(Operation *op, StringRef mode) {
  auto attr = dyn_cast_or_null<StringAttr>(op->getAttr(attr::kVfMode));
  return attr && attr.getValue() == mode;
}
static bool isSimdVfMode(Operation *op) { return hasVfMode(op, "simd"); }
static bool isSimtVfMode(Operation *op) { return hasVfMode(op, "simt"); }

static bool isModeTaggedControlFlow(Operation *op) {
  return isa<scf::ForOp, scf::IfOp, scf::WhileOp>(op) &&
         (isSimdVfMode(op) || isSimtVfMode(op));
}

/// Whether some ancestor op of `block` is control flow tagged with a VF
/// mode. Answers are memoized per op, so the blocks of a function cost
/// linear time together.
static bool isInVfModeControlFlow(Block *block,
                                  llvm::DenseMap<Operation *, bool> &memo) {
  SmallVector<Operation *, 8> path;
  bool answer = false;
  for (Operation *op = block->getParentOp(); op; op = op->getParentOp()) {
    if (auto it = memo.find(op); it != memo.end()) {
      answer = it->second;
      break;
    }
    path.push_back(op);
    if (isModeTaggedControlFlow(op)) {
      answer = true;
      break;
    }
  }
  for (Operation *op : path)
    memo[op] = answer;
  return answer;
}

static bool hasVfAncestor(Operation *op) {
  return op->getParentOfType<VfOp>() != nullptr;
}

static bool isInsideVf(Block &block) {
  Operation *parent = block.getParentOp();
  return parent && (isa<VfOp>(parent) || hasVfAncestor(parent));
}

static void removeRunTags(Operation *op) {
  op->removeAttr(attr::kVfGroup);
  op->removeAttr(attr::kVfUnroll);
  op->removeAttr(attr::kVfOutputs);
  op->removeAttr(attr::kVfMode);
}

//===----------------------------------------------------------------------===//
// Lexical scopes
//===----------------------------------------------------------------------===//

/// Checks the scope markers of `block`, tags the ops between a begin and its
/// end and erases the markers, setting `changed` when there were any. False
/// after a diagnostic (the markers and the tags already set then stay).
static bool checkVfLexicalScopes(Block &block, bool &changed) {
  Builder builder(block.getParent()->getContext());
  VfScopeBeginOp open;
  SmallVector<Operation *, 4> markers;
  for (Operation &op : block) {
    if (auto begin = dyn_cast<VfScopeBeginOp>(op)) {
      if (open) {
        begin.emitOpError("nested VF lexical scopes are not allowed");
        return false;
      }
      markers.push_back(begin);
      open = begin;
      continue;
    }
    if (auto end = dyn_cast<VfScopeEndOp>(op)) {
      markers.push_back(end);
      if (open && open.getGroupAttr().getValue().getSExtValue() ==
                      end.getGroupAttr().getValue().getSExtValue()) {
        open = nullptr;
        continue;
      }
      end.emitOpError("VF lexical scope end does not match its begin");
      return false;
    }
    if (!open)
      continue;
    op.setAttr(attr::kVfGroup, open.getGroupAttr());
    op.setAttr(attr::kVfUnroll, builder.getI64IntegerAttr(1));
    op.setAttr(attr::kVfMode, open.getModeAttr());
    if (IntegerAttr threads = open.getThreadsAttr())
      op.setAttr(attr::kVfThreads, threads);
  }
  if (open) {
    open->emitError("VF lexical scope has no matching end");
    return false;
  }
  changed |= !markers.empty();
  for (Operation *marker : llvm::reverse(markers))
    marker->erase();
  return true;
}

//===----------------------------------------------------------------------===//
// Region building
//===----------------------------------------------------------------------===//

/// Gives `vf` a body with one argument per value of `operands`, clones
/// `ops` into it with those values remapped to the arguments (handing each
/// clone to `onClone`) and ends it with `velkir.vf_yield`.
static void fillVfBody(OpBuilder &builder, VfOp vf, ArrayRef<Value> operands,
                       ArrayRef<Operation *> ops, Location loc,
                       llvm::function_ref<void(Operation *)> onClone) {
  Block *body = new Block();
  vf.getBody().push_back(body);
  IRMapping mapping;
  for (Value value : operands)
    mapping.map(value, body->addArgument(value.getType(), loc));
  builder.setInsertionPointToEnd(body);
  for (Operation *op : ops)
    onClone(builder.clone(*op, mapping));
  builder.create<VfYieldOp>(loc);
}

/// Builds the `velkir.vf` of one run (ops of one block, in order) with the
/// given unroll factor, erases the run and returns the VF.
static VfOp formVfRegion(ArrayRef<Operation *> run, int64_t unroll) {
  Operation *first = run.front();
  llvm::SmallPtrSet<Operation *, 16> inner;
  for (Operation *op : run)
    op->walk([&](Operation *nested) { inner.insert(nested); });

  llvm::SetVector<Value> captured;
  for (Operation *op : run)
    op->walk([&](Operation *nested) {
      for (Value operand : nested->getOperands()) {
        if (Operation *def = operand.getDefiningOp()) {
          if (!inner.contains(def))
            captured.insert(operand);
          continue;
        }
        Operation *owner = cast<BlockArgument>(operand).getOwner()->getParentOp();
        if (!owner || !inner.contains(owner))
          captured.insert(operand);
      }
    });

  OpBuilder builder(first);
  Location loc = first->getLoc();
  SmallVector<Value, 8> operands(captured.begin(), captured.end());
  auto vf = builder.create<VfOp>(loc, TypeRange(), operands,
                                 builder.getI64IntegerAttr(unroll));
  summarizeVfEffects(vf, operands, run);

  if (isSimdVfMode(first)) {
    vf->setAttr(attr::kVfMode, builder.getStringAttr("simd"));
  } else if (isSimtVfMode(first)) {
    vf->setAttr(attr::kVfMode, builder.getStringAttr("simt"));
    if (Attribute threads = first->getAttr(attr::kVfThreads))
      vf->setAttr(attr::kVfThreads, threads);
  } else {
    vf->setAttr(attr::kUserVf, builder.getUnitAttr());
  }
  if (auto outputs = dyn_cast_or_null<ArrayAttr>(first->getAttr(attr::kVfOutputs)))
    vf->setAttr(attr::kUserVfOutputs, outputs);

  fillVfBody(builder, vf, operands, run, loc, removeRunTags);

  for (Operation *op : llvm::reverse(run))
    op->erase();
  return vf;
}

/// Wraps a `velkir.ub_copy` outside every VF into a VF of its own.
static void buildVfOp(UBCopyOp copy) {
  OpBuilder builder(copy);
  Location loc = copy.getLoc();
  SmallVector<Value, 2> operands(copy->getOperands());
  auto vf = builder.create<VfOp>(loc, TypeRange(), operands,
                                 builder.getI64IntegerAttr(1));
  Operation *copyOp = copy;
  summarizeVfEffects(vf, operands, ArrayRef<Operation *>(copyOp));

  fillVfBody(builder, vf, operands, ArrayRef<Operation *>(copyOp), loc,
             [](Operation *) {});
  copy->erase();
}

//===----------------------------------------------------------------------===//
// The pass
//===----------------------------------------------------------------------===//

namespace {
/// A stretch of one group in a block: its first and last op.
struct GroupSpan {
  int64_t group;
  Operation *first;
  Operation *last;
};

struct FormVfRegionsPass
    : public velkir::impl::FormVfRegionsPassBase<FormVfRegionsPass> {
  void runOnOperation() override;

private:
  LogicalResult hoistOutOfSpans(Block &block);
  LogicalResult checkRunResultsStayInside(Block &block);
  LogicalResult formRegionsInBlock(Block &block);

  /// The untagged UB copies outside every VF, in the order met.
  SmallVector<UBCopyOp, 4> standaloneCopies;
  /// Blocks of run ops that were erased after cloning.
  llvm::DenseSet<Block *> deadBlocks;
  /// Whether an op carrying a VF group was met (each one is rewritten) or a
  /// standalone copy got its VF; otherwise the function is left unchanged.
  bool changed = false;
};
} // namespace

static SmallVector<GroupSpan, 4> collectSpans(Block &block) {
  SmallVector<GroupSpan, 4> spans;
  std::optional<GroupSpan> open;
  for (Operation &op : block) {
    std::optional<int64_t> group = getVfGroup(&op);
    if (!group)
      continue;
    if (open && open->group == *group) {
      open->last = &op;
      continue;
    }
    if (open)
      spans.push_back(*open);
    open = GroupSpan{*group, &op, &op};
  }
  if (open)
    spans.push_back(*open);
  return spans;
}

LogicalResult FormVfRegionsPass::hoistOutOfSpans(Block &block) {
  // Positions in the block as it stands before any op moves. Hoisting moves
  // ops only to just before the first op of their own span, which keeps the
  // relative order of the ops of later spans.
  llvm::DenseMap<Operation *, unsigned> position;
  unsigned index = 0;
  for (Operation &op : block)
    position[&op] = index++;

  for (const GroupSpan &span : collectSpans(block)) {
    bool spanHasSet = false;
    for (Operation *op = span.first;; op = op->getNextNode()) {
      spanHasSet |= isa<DataStructSetOp>(op);
      if (op == span.last)
        break;
    }

    SmallVector<Operation *, 4> hoisted;
    llvm::SmallPtrSet<Operation *, 4> hoistedSet;
    unsigned firstPos = position.lookup(span.first);
    Operation *end = span.last->getNextNode();
    for (Operation *op = span.first->getNextNode(); op != end;
         op = op->getNextNode()) {
      std::optional<int64_t> group = getVfGroup(op);
      if (!(group && *group == span.group)) {
        bool hoistable = isa<DataStructGetOp>(op) && !spanHasSet;
        if ((!hoistable && !isPure(op)) || containsNestedVectorOp(op))
          return op->emitOpError()
                 << "non-pure op between velkir.vf_group " << span.group
                 << " ops cannot be hoisted out of the run";
        unsigned opPos = position.lookup(op);
        // A hoisted op and everything nested in it may use only values
        // defined before the span or by other hoisted ops.
        WalkResult uses = op->walk([&](Operation *nested) {
          for (Value operand : nested->getOperands()) {
            Operation *def = operand.getDefiningOp();
            if (!def || def->getBlock() != &block || hoistedSet.contains(def))
              continue;
            auto it = position.find(def);
            if (it == position.end())
              continue;
            if (it->second >= firstPos && it->second < opPos)
              return WalkResult::interrupt();
          }
          return WalkResult::advance();
        });
        if (uses.wasInterrupted())
          return op->emitOpError()
                 << "op depends on a value defined inside velkir.vf_group "
                 << span.group << "; cannot hoist out of the run";
        hoisted.push_back(op);
        hoistedSet.insert(op);
      }
    }
    for (Operation *op : hoisted)
      op->moveBefore(span.first);
  }
  return success();
}

/// A VF region has no results: a run op whose result is used outside its
/// run would leave that use without a definition, and a terminator moved
/// into the region would leave its block unterminated. Checked on every span
/// of `block` before anything in the block moves.
LogicalResult FormVfRegionsPass::checkRunResultsStayInside(Block &block) {
  if (isInsideVf(block))
    return success();
  for (const GroupSpan &span : collectSpans(block)) {
    llvm::SmallPtrSet<Operation *, 8> runOps;
    SmallVector<Operation *, 8> ordered;
    for (Operation *op = span.first;; op = op->getNextNode()) {
      std::optional<int64_t> group = getVfGroup(op);
      if (group && *group == span.group) {
        runOps.insert(op);
        ordered.push_back(op);
      }
      if (op == span.last)
        break;
    }
    for (Operation *op : ordered) {
      // The block would be left without its terminator.
      if (op->hasTrait<OpTrait::IsTerminator>())
        return op->emitOpError()
               << "terminator cannot be moved into the velkir.vf_group "
               << span.group << " region";
      for (OpOperand &use : op->getUses()) {
        Operation *user = block.findAncestorOpInBlock(*use.getOwner());
        if (user && runOps.contains(user))
          continue;
        // A direct operand of an op between the run's ops is reported by
        // the hoisting check with its own message.
        if (user && use.getOwner() == user &&
            span.first->isBeforeInBlock(user) &&
            user->isBeforeInBlock(span.last))
          continue;
        return op->emitOpError()
               << "result is used outside its velkir.vf_group " << span.group
               << " run; a VF region has no results";
      }
    }
  }
  return success();
}

LogicalResult FormVfRegionsPass::formRegionsInBlock(Block &block) {
  struct Run {
    int64_t group;
    SmallVector<Operation *, 8> ops;
  };
  SmallVector<Run, 4> runs;
  llvm::DenseMap<int64_t, unsigned> runOfGroup;
  std::optional<unsigned> current;

  // Every op of the block shares the block's ancestors.
  bool insideVf = isInsideVf(block);
  for (Operation &opRef : block) {
    Operation *op = &opRef;
    std::optional<int64_t> group = getVfGroup(op);
    changed |= group.has_value();
    if (!group) {
      if (isVectorOp(op) && !insideVf &&
          !isRegisteredNamed(op, getVectorOpsAllowedOutsideVf()))
        return op->emitOpError("raw register op must be enclosed in `with "
                               "tolverndsl.vf(mode='simd'):`");
      if (auto copy = dyn_cast<UBCopyOp>(op))
        if (!insideVf)
          standaloneCopies.push_back(copy);
      current.reset();
      continue;
    }

    bool taggable = isa<DumpTensorOp, UBCopyOp>(op) || isVectorOp(op) ||
                    isSimtVfMode(op) ||
                    (isa<scf::ForOp, scf::IfOp>(op) && isSimdVfMode(op));
    if (!taggable)
      return op->emitOpError(
          "velkir.vf_group tag on non-vector op is not allowed");
    if (insideVf) {
      op->removeAttr(attr::kVfGroup);
      op->removeAttr(attr::kVfUnroll);
      continue;
    }
    if (current && runs[*current].group == *group) {
      runs[*current].ops.push_back(op);
      continue;
    }
    if (runOfGroup.count(*group))
      return op->emitOpError()
             << "velkir.vf_group " << *group
             << " is non-contiguous within its block; a non-tagged op "
                "breaks the run";
    runOfGroup[*group] = runs.size();
    current = runs.size();
    runs.push_back(Run{*group, {op}});
  }

  for (Run &run : runs) {
    int64_t unroll =
        getInt64(run.ops.front()->getAttr(attr::kVfUnroll)).value_or(1);
    // The blocks of the run ops go away with them.
    for (Operation *op : run.ops)
      op->walk([&](Block *nested) { deadBlocks.insert(nested); });
    // The run's ops were valid where they stood, but the mode of the VF
    // may not admit them in its body: that is the pass's failure, reported
    // by the VF's verifier, never IR left invalid.
    if (failed(verify(formVfRegion(run.ops, unroll))))
      return failure();
  }
  return success();
}

void FormVfRegionsPass::runOnOperation() {
  Operation *root = getOperation();
  standaloneCopies.clear();
  deadBlocks.clear();
  changed = false;

  // Every block nested in the root, inner blocks before the blocks holding
  // them.
  SmallVector<Block *, 16> blocks;
  root->walk<WalkOrder::PostOrder>(
      [&](Block *block) { blocks.push_back(block); });

  bool scopesOk = true;
  for (Block *block : blocks)
    scopesOk &= checkVfLexicalScopes(*block, changed);
  if (!scopesOk)
    return signalPassFailure();

  llvm::DenseMap<Operation *, bool> modeMemo;
  SmallVector<Block *, 16> work;
  for (Block *block : blocks)
    if (!isInVfModeControlFlow(block, modeMemo))
      work.push_back(block);

  for (Block *block : llvm::reverse(work)) {
    if (deadBlocks.contains(block))
      continue;
    if (failed(checkRunResultsStayInside(*block)) ||
        failed(hoistOutOfSpans(*block)) || failed(formRegionsInBlock(*block)))
      return signalPassFailure();
  }

  for (UBCopyOp copy : standaloneCopies)
    if (!hasVfAncestor(copy)) {
      buildVfOp(copy);
      changed = true;
    }
  if (!changed)
    markAllAnalysesPreserved();
}

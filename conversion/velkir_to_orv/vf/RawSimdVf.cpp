//===- RawSimdVf.cpp - raw-register vector functions ===//
//
// A `velkir.vf` in SIMD mode is written with raw-register operations on the
// tensors it receives. `LowerRawSimdVf` binds every tensor argument, in
// front of the region, to the typed address of its root storage, the base
// offset of its view and each layout leaf the body reads through
// `velkir.extract_dim`, builds a closed `orvvec.vf` on those values and
// rebuilds the body inside it: raw loads and stores address the root
// storage at the base offset plus their own offset, the layout queries
// disappear, `scf.for`/`scf.if` are rebuilt around translated bodies and
// every other operation is cloned (an `scf.while`, which an `orvvec.vf`
// body may not hold, is refused).
//
// The body is checked before anything is built (unbound leaves, operations
// the translation cannot express); a failure after building (a view that
// does not resolve) erases what was built, so the driver converges and each
// problem is reported once.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"
#include "conversion/velkir_to_orv/vf/VfPatterns.h"

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecRules.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/LayoutUtils.h"
#include "transforms/layout/ViewResolverSupport.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Matchers.h"
#include "llvm/ADT/MapVector.h"

using namespace mlir;
using namespace mlir::velkir;
using namespace mlir::velkir::detail;

namespace {

constexpr StringLiteral kUnboundLeaf =
    "raw-VF access leaf was not bound at the region boundary";
/// A velkir operation in a raw SIMD body that is none of the translated
/// kinds: an orvvec.vf body has no form for it.
constexpr StringLiteral kUntranslatable =
    "velkir operation has no form in a raw SIMD vector function: its body "
    "may hold raw-register operations, tensor dumps, layout leaves of its "
    "arguments, scf.for/scf.if and what an orvvec.vf body admits";
constexpr StringLiteral kRequester =
    "raw-VF storage, base offset and access-leaf binding";

/// One `velkir.extract_dim` reading a shape or stride leaf of an argument.
struct AccessLeaf {
  Value leaf;
  int64_t index;
  bool isShape;
};

using LeafTable =
    llvm::MapVector<Value, SmallVector<AccessLeaf, 2>>;

/// The argument of `entry` whose layout leaf `dim` reads, with the leaf's
/// kind; null when `dim` is not an access leaf.
BlockArgument getAccessedArgument(ExtractDimOp dim, Block *entry,
                                  bool &isShape) {
  Operation *def = dim->getOperand(0).getDefiningOp();
  if (isa_and_nonnull<ExtractShapeOp>(def))
    isShape = true;
  else if (isa_and_nonnull<ExtractStrideOp>(def))
    isShape = false;
  else
    return {};
  auto layout = def->getOperand(0).getDefiningOp<ExtractLayoutOp>();
  if (!layout)
    return {};
  auto argument = dyn_cast<BlockArgument>(layout->getOperand(0));
  if (!argument || argument.getOwner() != entry)
    return {};
  return argument;
}

/// The layout queries the translation drops; their results may only feed
/// one another and bound `velkir.extract_dim`s.
bool isLayoutQuery(Operation *op) {
  return isa<ExtractLayoutOp, ExtractShapeOp, ExtractStrideOp,
             ExtractPhysicalLayoutOp>(op);
}

/// How a raw-register operation addresses its tensor (operand 0).
enum class RawAddressing {
  /// Address, then the base offset plus operand 1; operands 2.. follow.
  Offset,
  /// Address, then the base offset alone; operands 1.. follow.
  ZeroOffset,
  /// The address alone; operands 1.. follow.
  AddressOnly,
  /// No address: the operands, mapped.
  None,
};

/// One row of the raw-register translation table.
struct RawOpLowering {
  StringLiteral source;
  StringLiteral target;
  RawAddressing addressing;
  /// Properties passed on as stored (absent when absent).
  ArrayRef<StringLiteral> copied;
};

constexpr StringLiteral kPostUpdate[] = {"post_update"};
constexpr StringLiteral kBrc[] = {"brc_width", "post_update"};
constexpr StringLiteral kUnpack[] = {"mode"};
constexpr StringLiteral kDeintlv[] = {"dintlv_width", "post_update"};
constexpr StringLiteral kDist[] = {"dist"};
constexpr StringLiteral kPack[] = {"mode", "post_update"};
constexpr StringLiteral kIntlv[] = {"intlv_width"};
constexpr StringLiteral kNoClear[] = {"no_clear_ar"};
constexpr StringLiteral kDumpDtype[] = {"dump_dtype"};

const RawOpLowering kRawOpLowerings[] = {
    {"velkir.raw_reg.load", "orvvec.loadalign", RawAddressing::Offset,
     kPostUpdate},
    {"velkir.raw_reg.load_brc", "orvvec.loadalign_brc", RawAddressing::Offset,
     kBrc},
    {"velkir.raw_reg.load_upsample", "orvvec.loadalign_upsample",
     RawAddressing::Offset, kPostUpdate},
    {"velkir.raw_reg.load_downsample", "orvvec.loadalign_downsample",
     RawAddressing::Offset, kPostUpdate},
    {"velkir.raw_reg.load_unpack", "orvvec.loadalign_unpack",
     RawAddressing::Offset, kUnpack},
    {"velkir.raw_reg.load_deintlv", "orvvec.loadalign_deintlv",
     RawAddressing::Offset, kDeintlv},
    {"velkir.raw_reg.load_strided", "orvvec.loadalign_strided",
     RawAddressing::Offset, {}},
    {"velkir.raw_reg.mask_load", "orvvec.loadalign_mask",
     RawAddressing::Offset, kDist},
    {"velkir.raw_reg.load_unalign_init", "orvvec.loadunalign_init",
     RawAddressing::Offset, {}},
    {"velkir.raw_reg.load_unalign", "orvvec.loadunalign",
     RawAddressing::Offset, {}},
    {"velkir.raw_reg.store", "orvvec.storealign", RawAddressing::Offset,
     kPostUpdate},
    {"velkir.raw_reg.store_strided", "orvvec.storealign_strided",
     RawAddressing::Offset, {}},
    {"velkir.raw_reg.store_first", "orvvec.storealign_1st",
     RawAddressing::Offset, kPostUpdate},
    {"velkir.raw_reg.store_pack", "orvvec.storealign_pack",
     RawAddressing::Offset, kPack},
    {"velkir.raw_reg.store_interleave", "orvvec.storealign_intlv",
     RawAddressing::Offset, kIntlv},
    {"velkir.raw_reg.mask_store", "orvvec.storealign_mask",
     RawAddressing::Offset, kDist},
    {"velkir.raw_reg.squeeze_store_reg", "orvvec.squeeze_store_reg",
     RawAddressing::None, {}},
    {"velkir.raw_reg.store_unalign_begin", "orvvec.store_unalign_begin",
     RawAddressing::AddressOnly, kNoClear},
    {"velkir.raw_reg.store_unalign", "orvvec.store_unalign",
     RawAddressing::Offset, {}},
    {"velkir.raw_reg.store_unalign_post", "orvvec.store_unalign_post",
     RawAddressing::Offset, {}},
    {"velkir.raw_reg.storealign_squeeze_status",
     "orvvec.storealign_squeeze_status", RawAddressing::Offset, kPostUpdate},
    {"velkir.raw_reg.gather", "orvvec.gather", RawAddressing::ZeroOffset, {}},
    {"velkir.raw_reg.gather_datablock", "orvvec.gather_datablock",
     RawAddressing::ZeroOffset, {}},
    {"velkir.raw_reg.scatter", "orvvec.scatter", RawAddressing::ZeroOffset,
     {}},
    {"velkir.raw_reg.mem_bar", "orvvec.mem_bar", RawAddressing::None, {}},
    {"velkir.dump_tensor", "orvvec.dump_tensor", RawAddressing::Offset,
     kDumpDtype},
};

/// The table row of `op`, or null.
const RawOpLowering *getRawOpLowering(Operation *op) {
  StringRef name = op->getName().getStringRef();
  for (const RawOpLowering &row : kRawOpLowerings)
    if (row.source == name)
      return &row;
  return nullptr;
}

/// Raw-register operations the translation expresses.
bool isTranslatedRawOp(Operation *op) { return getRawOpLowering(op); }

bool isVelkirOp(Operation *op) {
  return op->getDialect() &&
         op->getDialect()->getNamespace() == VelkirDialect::getDialectNamespace();
}

/// Checks the body of `vf` before anything is built, fills `leaves` and
/// reports each operation the translation cannot handle.
bool checkRawVfBody(VfOp vf, LeafTable &leaves, KernelLoweringState &state) {
  Block *entry = &vf.getBody().front();
  bool ok = true;
  auto refuse = [&](Operation *op, const Twine &message,
                    LoweringErrorStyle style = LoweringErrorStyle::OpError) {
    ok = false;
    if (!isLoweringReported(state, op))
      reportLoweringError(state, op, message, style);
  };
  auto check = [&](Operation *op) {
    if (auto dim = dyn_cast<ExtractDimOp>(op)) {
      bool isShape = false;
      BlockArgument argument = getAccessedArgument(dim, entry, isShape);
      int64_t index = static_cast<int64_t>(dim.getIndex());
      auto tensor = argument
                        ? dyn_cast<velkir::TensorType>(
                              vf.getArgs()[argument.getArgNumber()].getType())
                        : velkir::TensorType();
      int64_t leafCount =
          tensor ? static_cast<int64_t>(
                       view_detail::getLogicalShapeLeaves(tensor).size())
                 : 0;
      if (!tensor || index < 0 || index >= leafCount) {
        refuse(op, kUnboundLeaf);
        return;
      }
      leaves[argument].push_back({dim.getResult(), index, isShape});
      return;
    }
    if (isLayoutQuery(op) || isa<VfYieldOp>(op))
      return;
    // A user of a layout query that is neither a query nor a bound leaf
    // would refer to an operation that no longer exists.
    for (Value operand : op->getOperands())
      if (Operation *def = operand.getDefiningOp();
          def && isLayoutQuery(def) && def->getParentRegion() &&
          vf.getBody().isAncestor(def->getParentRegion())) {
        refuse(op, kUnboundLeaf);
        return;
      }
    if (isTranslatedRawOp(op)) {
      Operation *parent = op->getParentOp();
      if (parent != vf.getOperation() &&
          !isa<scf::ForOp, scf::IfOp>(parent))
        refuse(op, "raw-register operation inside '" +
                       parent->getName().getStringRef() +
                       "' cannot be translated; only scf.for and scf.if "
                       "regions are rebuilt");
      return;
    }
    if (isVelkirOp(op)) {
      refuse(op, kUntranslatable);
      return;
    }
    // Everything else is cloned as it stands into the orvvec.vf, whose
    // body rules are narrower than a SIMD velkir.vf's.
    if (!orvvec::isAllowedInVfBody(op))
      refuse(op,
             "op '" + op->getName().getStringRef() +
                 "' is not allowed inside orvvec.vf",
             LoweringErrorStyle::Plain);
  };
  for (Operation &top : *entry) {
    top.walk<WalkOrder::PreOrder>([&](Operation *op) {
      // The vector function body admits no other loop: refused whole.
      if (isa<scf::WhileOp>(op)) {
        refuse(op, "cannot be lowered into orvvec.vf: a vector function body "
                   "may hold scf.for and scf.if only");
        return WalkResult::skip();
      }
      check(op);
      return WalkResult::advance();
    });
  }
  return ok;
}

/// Translates the body operations of one region; see `translateOp`.
class RawVfBodyTranslator {
public:
  RawVfBodyTranslator(KernelLoweringState &state, PatternRewriter &rewriter,
                      const StorageBaseOffsets &baseOffsets)
      : state(state), rewriter(rewriter), baseOffsets(baseOffsets) {}

  /// Emits the lowered form of `op` at the insertion point and maps its
  /// results in `mapping`; false on failure.
  bool translateOp(Operation *op, IRMapping &mapping);

private:
  bool translateBlock(Block &oldBlock, Block &newBlock, IRMapping &mapping);
  bool translateFor(scf::ForOp loop, IRMapping &mapping);
  bool translateIf(scf::IfOp branch, IRMapping &mapping);
  bool translateRawOp(Operation *op, const RawOpLowering &row,
                      IRMapping &mapping);
  KernelLoweringState &state;
  PatternRewriter &rewriter;
  const StorageBaseOffsets &baseOffsets;
};

bool RawVfBodyTranslator::translateBlock(Block &oldBlock, Block &newBlock,
                                         IRMapping &mapping) {
  OpBuilder::InsertionGuard guard(rewriter);
  if (!newBlock.empty() && isa<scf::YieldOp>(newBlock.back()))
    rewriter.eraseOp(&newBlock.back());
  rewriter.setInsertionPointToStart(&newBlock);
  for (Operation &op : oldBlock.without_terminator())
    if (!translateOp(&op, mapping))
      return false;
  SmallVector<Value> yielded;
  for (Value value : oldBlock.getTerminator()->getOperands())
    yielded.push_back(mapping.lookupOrDefault(value));
  rewriter.create<scf::YieldOp>(oldBlock.getTerminator()->getLoc(), yielded);
  return true;
}

bool RawVfBodyTranslator::translateFor(scf::ForOp loop, IRMapping &mapping) {
  SmallVector<Value> inits;
  for (Value init : loop.getInitArgs())
    inits.push_back(mapping.lookupOrDefault(init));
  auto newLoop = rewriter.create<scf::ForOp>(
      loop.getLoc(), mapping.lookupOrDefault(loop.getLowerBound()),
      mapping.lookupOrDefault(loop.getUpperBound()),
      mapping.lookupOrDefault(loop.getStep()), inits);
  for (StringRef name : {"velkir.loop_unroll", "velkir.loop_unroll_full"})
    if (Attribute attr = loop->getAttr(name))
      newLoop->setAttr(name, attr);
  for (auto [oldResult, newResult] :
       llvm::zip(loop.getResults(), newLoop.getResults()))
    mapping.map(oldResult, newResult);
  IRMapping scope = mapping;
  scope.map(loop.getInductionVar(), newLoop.getInductionVar());
  for (auto [oldArg, newArg] :
       llvm::zip(loop.getRegionIterArgs(), newLoop.getRegionIterArgs()))
    scope.map(oldArg, newArg);
  return translateBlock(*loop.getBody(), *newLoop.getBody(), scope);
}

bool RawVfBodyTranslator::translateIf(scf::IfOp branch, IRMapping &mapping) {
  bool withElse = !branch.getElseRegion().empty();
  auto newBranch = rewriter.create<scf::IfOp>(
      branch.getLoc(), branch.getResultTypes(),
      mapping.lookupOrDefault(branch.getCondition()), withElse);
  for (auto [oldResult, newResult] :
       llvm::zip(branch.getResults(), newBranch.getResults()))
    mapping.map(oldResult, newResult);
  IRMapping thenScope = mapping;
  if (!translateBlock(branch.getThenRegion().front(),
                      newBranch.getThenRegion().front(), thenScope))
    return false;
  if (withElse) {
    IRMapping elseScope = mapping;
    if (newBranch.getElseRegion().empty())
      newBranch.getElseRegion().push_back(new Block());
    if (!translateBlock(branch.getElseRegion().front(),
                        newBranch.getElseRegion().front(), elseScope))
      return false;
  }
  rewriter.setInsertionPointAfter(newBranch);
  return true;
}

bool RawVfBodyTranslator::translateRawOp(Operation *op,
                                         const RawOpLowering &row,
                                         IRMapping &mapping) {
  Location loc = op->getLoc();
  OperationState state(loc, row.target);
  unsigned firstOther = 0;
  if (row.addressing != RawAddressing::None) {
    Value base = mapping.lookupOrDefault(op->getOperand(0));
    Value address =
        materializeTypedAddress(base, loc, rewriter, this->state);
    if (!address)
      return false;
    state.addOperands(address);
    firstOther = 1;
    if (row.addressing == RawAddressing::Offset) {
      state.addOperands(applyBaseOffset(
          base, mapping.lookupOrDefault(op->getOperand(1)), baseOffsets, loc,
          rewriter));
      firstOther = 2;
    } else if (row.addressing == RawAddressing::ZeroOffset) {
      Value zero = rewriter.create<arith::ConstantIndexOp>(loc, 0);
      state.addOperands(
          applyBaseOffset(base, zero, baseOffsets, loc, rewriter));
    }
  }
  for (Value operand : op->getOperands().drop_front(firstOther))
    state.addOperands(mapping.lookupOrDefault(operand));
  // The register result types are the orvvec register types already.
  state.addTypes(op->getResultTypes());
  for (StringLiteral name : row.copied)
    if (Attribute attr = op->getAttr(name))
      state.addAttribute(name, attr);
  if (isa<RawRegLoadUnpackOp>(op))
    state.addAttribute("post_update", rewriter.getBoolAttr(false));
  if (auto bar = dyn_cast<RawRegMemBarOp>(op))
    state.addAttribute(
        "mode", orvenum::BarModeAttr::get(
                    rewriter.getContext(), bar.getMode() == "vst_vld"
                                               ? orvenum::BarMode::vst_vld
                                               : orvenum::BarMode::vld_vst));
  Operation *lowered = rewriter.create(state);
  for (auto [oldResult, newResult] :
       llvm::zip(op->getResults(), lowered->getResults()))
    mapping.map(oldResult, newResult);
  return true;
}

bool RawVfBodyTranslator::translateOp(Operation *op, IRMapping &mapping) {
  if (isLayoutQuery(op))
    return true;
  if (auto dim = dyn_cast<ExtractDimOp>(op)) {
    if (mapping.lookupOrNull(dim.getResult()))
      return true;
    reportLoweringError(state, op, kUnboundLeaf, LoweringErrorStyle::OpError);
    return false;
  }
  if (auto loop = dyn_cast<scf::ForOp>(op))
    return translateFor(loop, mapping);
  if (auto branch = dyn_cast<scf::IfOp>(op))
    return translateIf(branch, mapping);
  if (const RawOpLowering *row = getRawOpLowering(op))
    return translateRawOp(op, *row, mapping);
  if (isVelkirOp(op)) {
    // The body check refuses these before anything is built.
    reportLoweringError(state, op, kUntranslatable,
                        LoweringErrorStyle::OpError);
    return false;
  }
  Operation *clone = rewriter.clone(*op, mapping);
  SmallVector<StringAttr> velkirNames;
  for (NamedAttribute attr : clone->getDiscardableAttrs())
    if (attr.getName().getValue().starts_with("velkir."))
      velkirNames.push_back(attr.getName());
  for (StringAttr name : velkirNames)
    clone->removeDiscardableAttr(name);
  return true;
}

/// The element width in bytes the view resolver uses for `tensor`.
int64_t getElementBytes(velkir::TensorType tensor) {
  PointerType pointer = tensor.getPointer();
  if (!pointer || !pointer.getDtype())
    return 0;
  return static_cast<int64_t>(getElementBitWidth(pointer.getDtype())) / 8;
}

} // namespace

Value mlir::velkir::detail::applyBaseOffset(
    Value base, Value offset, const StorageBaseOffsets &baseOffsets,
    Location loc, OpBuilder &builder) {
  if (isa<orvvec::AddrRegType>(offset.getType()))
    return offset;
  Value baseOffset = baseOffsets.lookup(base);
  if (!baseOffset)
    return offset;
  if (!offset.getType().isIndex())
    offset = builder.create<arith::IndexCastOp>(loc, builder.getIndexType(),
                                                offset);
  if (isConstantZero(baseOffset))
    return offset;
  if (isConstantZero(offset))
    return baseOffset;
  return builder.create<arith::AddIOp>(loc, baseOffset, offset);
}

LogicalResult
LowerRawSimdVf::matchAndRewrite(VfOp op, PatternRewriter &rewriter) const {
  auto mode = dyn_cast_or_null<StringAttr>(op->getAttr("velkir.vf_mode"));
  if (!mode || mode.getValue() != "simd")
    return failure();
  if (isLoweringReported(*state, op))
    return failure();
  LeafTable leaves;
  if (!checkRawVfBody(op, leaves, *state)) {
    state->reportedOps.insert(op);
    return failure();
  }

  LoweringScratch scratch(rewriter);
  auto fail = [&]() {
    // The resolver or the address helper has reported why.
    state->failed = true;
    state->reportedOps.insert(op);
    return failure();
  };
  Location loc = op.getLoc();
  rewriter.setInsertionPoint(op);
  Block *entry = &op.getBody().front();

  struct ArgumentBinding {
    BlockArgument argument;
    unsigned storageIndex;
    unsigned offsetIndex;
    bool hasBaseOffset;
  };
  SmallVector<ArgumentBinding> argumentBindings;
  SmallVector<std::pair<Value, unsigned>> leafBindings;
  SmallVector<Value> operands;
  SmallVector<Type> types;

  for (auto [argument, operand] :
       llvm::zip(entry->getArguments(), op.getArgs())) {
    if (argument.use_empty())
      continue;
    unsigned n = operands.size();
    auto tensor = dyn_cast<velkir::TensorType>(operand.getType());
    if (!tensor) {
      operands.push_back(operand);
      types.push_back(operand.getType());
      argumentBindings.push_back({argument, n, 0, false});
      continue;
    }
    int64_t leafCount =
        static_cast<int64_t>(view_detail::getLogicalShapeLeaves(tensor).size());
    ResolveRequest request;
    request.needRoot = true;
    request.wantOffset = true;
    request.extentAxes.resize(leafCount);
    request.strideAxes.resize(leafCount);
    const SmallVector<AccessLeaf, 2> *argumentLeaves = nullptr;
    if (auto it = leaves.find(argument); it != leaves.end())
      argumentLeaves = &it->second;
    if (argumentLeaves)
      for (const AccessLeaf &leaf : *argumentLeaves)
        (leaf.isShape ? request.extentAxes : request.strideAxes)
            .set(leaf.index);
    std::optional<CopyOperandView> view =
        resolveTransferOperand(operand, request, getElementBytes(tensor), loc,
                               rewriter, kRequester);
    if (!view || !view->root || !view->offset)
      return fail();
    Value address = materializeTypedAddress(view->root, loc, rewriter, *state);
    if (!address)
      return fail();
    operands.append({address, view->offset});
    types.append({address.getType(), view->offset.getType()});
    argumentBindings.push_back({argument, n, n + 1, true});
    if (!argumentLeaves)
      continue;
    for (const AccessLeaf &leaf : *argumentLeaves) {
      Value bound = CopyOperandView::lookup(
          leaf.isShape ? view->extents : view->strides, leaf.index);
      if (!bound)
        return fail();
      Type leafType = leaf.leaf.getType();
      if (bound.getType() != leafType) {
        if (!bound.getType().isIntOrIndex() || !leafType.isIntOrIndex())
          return fail();
        bound = rewriter.create<arith::IndexCastOp>(loc, leafType, bound);
      }
      leafBindings.push_back({leaf.leaf, operands.size()});
      operands.push_back(bound);
      types.push_back(leafType);
    }
  }

  auto vf = rewriter.create<orvvec::VfOp>(loc, TypeRange(), operands,
                                          op.getUnroll());
  vf->setAttr("velkir.vf_mode", rewriter.getStringAttr("simd"));
  SmallVector<Location> locations(types.size(), loc);
  Block *newEntry = rewriter.createBlock(&vf.getBody(), vf.getBody().end(),
                                         types, locations);
  IRMapping mapping;
  StorageBaseOffsets baseOffsets;
  for (const ArgumentBinding &binding : argumentBindings) {
    mapping.map(binding.argument, newEntry->getArgument(binding.storageIndex));
    if (binding.hasBaseOffset)
      baseOffsets[newEntry->getArgument(binding.storageIndex)] =
          newEntry->getArgument(binding.offsetIndex);
  }
  for (auto [leaf, index] : leafBindings)
    mapping.map(leaf, newEntry->getArgument(index));

  rewriter.setInsertionPointToStart(newEntry);
  RawVfBodyTranslator translator(*state, rewriter, baseOffsets);
  for (Operation &bodyOp : entry->without_terminator())
    if (!translator.translateOp(&bodyOp, mapping)) {
      state->failed = true;
      state->reportedOps.insert(op);
      return failure();
    }
  rewriter.setInsertionPointToEnd(newEntry);
  rewriter.create<orvvec::VfYieldOp>(loc);
  scratch.commit();
  rewriter.eraseOp(op);
  return success();
}

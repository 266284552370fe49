//===- TargetEffects.cpp - on-chip effects of lowered instructions -------===//
//
// The effect table of the lowered instructions. Each row lists the operands
// that may name a local memref, in the order the record keeps them; operands
// in GM, in SSBUF or of another type drop out, so a row can still end with
// no effects (a GM-to-GM copy).
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/verify/TargetEffects.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvenum/OrvEnums.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// The PIPEs the model produces beside those ScopeQueries.h names, as orvenum
/// Pipe values.
constexpr uint32_t kPipeM = static_cast<uint32_t>(orvenum::Pipe::m);
constexpr uint32_t kPipeMte1 = static_cast<uint32_t>(orvenum::Pipe::mte1);
} // namespace
static_assert(kPipeMte2 == static_cast<uint32_t>(orvenum::Pipe::mte2) &&
                  kPipeMte3 == static_cast<uint32_t>(orvenum::Pipe::mte3) &&
                  kPipeFixpipe == static_cast<uint32_t>(orvenum::Pipe::fixpipe),
              "the Pipe values of ScopeQueries.h follow the Pipe enumeration");

bool mlir::velkir::isLocalMemRefValue(Value value) {
  if (!value)
    return false;
  auto type = dyn_cast<MemRefType>(value.getType());
  if (!type)
    return false;
  std::optional<int64_t> space = orvenum::getMemRefSpaceNumber(type);
  if (!space)
    return true;
  return *space != orvenum::memref_space::kGM &&
         *space != orvenum::memref_space::kSSBuf;
}

bool mlir::velkir::hasLocalMemRefOperand(Operation *op) {
  return llvm::any_of(op->getOperands(), isLocalMemRefValue);
}

bool mlir::velkir::isSimtExecutionContext(Operation *op) {
  for (Operation *parent = op->getParentOp(); parent;
       parent = parent->getParentOp())
    if (isa<orvsimt::VfOp>(parent))
      return true;
  auto vf = op->getParentOfType<velkir::VfOp>();
  if (!vf)
    return false;
  auto mode = vf->getAttrOfType<StringAttr>(attr::kVfMode);
  return mode && mode.getValue() == "simt";
}

/// The record of `core`, `pipe` and the `candidates` on local memrefs, or
/// with `anyMemRef` on any memref; none when there are none.
static std::optional<TargetInstructionEffects>
makeEffectsOf(uint32_t core, uint32_t pipe, ArrayRef<TargetAccess> candidates,
              bool anyMemRef) {
  TargetInstructionEffects effects;
  effects.core = core;
  effects.pipe = pipe;
  for (const TargetAccess &candidate : candidates)
    if (anyMemRef ? candidate.resource &&
                        isa<BaseMemRefType>(candidate.resource.getType())
                  : isLocalMemRefValue(candidate.resource))
      effects.accesses.push_back(candidate);
  if (effects.accesses.empty())
    return std::nullopt;
  return effects;
}

std::optional<TargetInstructionEffects>
mlir::velkir::makeTargetInstructionEffects(uint32_t core, uint32_t pipe,
                                           ArrayRef<TargetAccess> candidates) {
  return makeEffectsOf(core, pipe, candidates, /*anyMemRef=*/false);
}

/// The operand at `index`, or null when `op` has fewer.
static Value operandOrNull(Operation *op, unsigned index) {
  return index < op->getNumOperands() ? op->getOperand(index) : Value();
}

static TargetAccess writeOf(Value value) { return {value, false, true}; }
static TargetAccess readOf(Value value) { return {value, true, false}; }

std::optional<TargetInstructionEffects>
mlir::velkir::makeCopyEffects(Operation *op, uint32_t core, uint32_t pipe) {
  return makeTargetInstructionEffects(
      core, pipe,
      {writeOf(operandOrNull(op, 0)), readOf(operandOrNull(op, 2))});
}

/// The PIPE of a scalar-unit memory access: v in a SIMT vector function, s
/// elsewhere.
static uint32_t scalarAccessPipe(Operation *op) {
  return isSimtExecutionContext(op) ? kPipeV : kPipeS;
}

/// The core unit of a `velkir` core role: aic is the cube core, anything
/// else (aiv, or no role) the vector core.
static uint32_t coreOfRole(std::optional<CoreRole> role) {
  return role && *role == CoreRole::aic ? kCubeCore : kVectorCore;
}

/// The table rows, first match decides; no value when `op` is none of the
/// modelled kinds.
static std::optional<std::optional<TargetInstructionEffects>>
getModelledEffects(Operation *op, bool anyMemRef) {
  auto make = [&](uint32_t core, uint32_t pipe,
                  ArrayRef<TargetAccess> candidates) {
    return makeEffectsOf(core, pipe, candidates, anyMemRef);
  };
  auto copy = [&](uint32_t core, uint32_t pipe) {
    return make(core, pipe,
                {writeOf(operandOrNull(op, 0)), readOf(operandOrNull(op, 2))});
  };

  // Cube unit copies.
  if (isa<orvcube::CopyGM2L1Op, orvcube::CopyGM2L1BurstOp,
          orvcube::CopyGM2L1BurstLoopOp, orvcube::CopyGM2L1HighDimOp>(op))
    return copy(kCubeCore, kPipeMte2);
  if (isa<orvcube::FillL1Op>(op))
    return make(kCubeCore, kPipeMte2,
                                        {writeOf(operandOrNull(op, 0))});
  if (isa<orvcube::CopyL12L0AOp, orvcube::CopyL13DToL0AOp,
          orvcube::CopyL12L0BOp, orvcube::CopyL12L0BTransOp,
          orvcube::CopyL12BTOp, orvcube::CopyL12BTSizeOp, orvcube::CopyL12UBOp>(
          op))
    return copy(kCubeCore, kPipeMte1);
  if (isa<orvcube::CopyL12FBOp, orvcube::CopyL12FBSizeOp>(op))
    return copy(kCubeCore, kPipeFixpipe);
  if (isa<orvcube::CopyL12GMOp>(op))
    return copy(kCubeCore, kPipeMte3);

  // The matrix multiply: the accumulator is read unless it is initialized
  // or a bias seeds it.
  if (auto mmad = dyn_cast<orvcube::MmadOp>(op)) {
    bool readsAccumulator = !mmad.getCMatrixInitVal() && !mmad.getBias();
    SmallVector<TargetAccess, 6> candidates = {
        {mmad.getC(), readsAccumulator, true},
        readOf(mmad.getA()),
        readOf(mmad.getB())};
    for (Value optional : {mmad.getScaleA(), mmad.getScaleB(), mmad.getBias()})
      if (optional)
        candidates.push_back(readOf(optional));
    return make(kCubeCore, kPipeM, candidates);
  }

  // The copies out of L0C, with their optional dequantization table.
  auto l0cCopy = [&](Value deqScale) {
    SmallVector<TargetAccess, 3> candidates = {writeOf(op->getOperand(0)),
                                               readOf(op->getOperand(2))};
    if (deqScale)
      candidates.push_back(readOf(deqScale));
    return make(kCubeCore, kPipeFixpipe, candidates);
  };
  if (auto copy = dyn_cast<orvcube::CopyL0C2GMOp>(op))
    return l0cCopy(copy.getDeqScaleValue());
  if (auto copy = dyn_cast<orvcube::CopyL0C2UBOp>(op))
    return l0cCopy(copy.getDeqScaleValue());
  if (auto copy = dyn_cast<orvcube::CopyL0C2L1Op>(op))
    return l0cCopy(copy.getDeqScaleValue());

  // Vector unit DMA.
  if (isa<orvvec::CopyGM2UBOp, orvvec::CopyGM2UBLoopOp,
          orvvec::CopyGM2UBNDDMAOp>(op))
    return copy(kVectorCore, kPipeMte2);
  if (isa<orvvec::CopyUB2GMOp, orvvec::CopyUB2L1Op, orvvec::CopyUB2L1StridedOp>(
          op))
    return copy(kVectorCore, kPipeMte3);

  // Vector register loads and stores, and the SIMT element accesses.
  if (isa<orvvec::LoadAlignOp, orvvec::LoadAlignBrcOp,
          orvvec::LoadAlignUpsampleOp, orvvec::LoadAlignDownsampleOp,
          orvvec::LoadAlignUnpackOp, orvvec::LoadAlignMaskOp,
          orvvec::LoadAlignDeintlvOp, orvvec::LoadAlignStridedOp,
          orvvec::LoadUnalignInitOp, orvvec::LoadUnalignOp, orvvec::VGatherOp,
          orvvec::VGatherDatablockOp, orvvec::DumpTensorOp, orvsimt::LoadOp>(
          op))
    return make(kVectorCore, kPipeV,
                                        {readOf(operandOrNull(op, 0))});
  if (isa<orvvec::StoreAlignOp, orvvec::StoreAlignPackOp,
          orvvec::StoreAlignInterleaveOp, orvvec::StoreAlignMaskOp,
          orvvec::StoreAlignFirstOp, orvvec::StoreAlignStridedOp,
          orvvec::StoreUnalignBeginOp, orvvec::StoreUnalignOp,
          orvvec::StoreUnalignPostOp, orvvec::StoreAlignSqueezeStatusOp,
          orvvec::VScatterOp, orvsimt::StoreOp>(op))
    return make(kVectorCore, kPipeV,
                                        {writeOf(operandOrNull(op, 0))});

  // Scalar-unit accesses.
  if (isa<memref::LoadOp>(op))
    return make(kVectorCore, scalarAccessPipe(op),
                                        {readOf(op->getOperand(0))});
  if (auto store = dyn_cast<orvscalar::MemRefStoreOp>(op))
    return make(coreOfRole(store.getCore()),
                                        scalarAccessPipe(op),
                                        {writeOf(store.getBuffer())});
  if (auto dump = dyn_cast<orvscalar::DumpTensorOp>(op)) {
    auto type = dyn_cast<BaseMemRefType>(dump.getBuffer().getType());
    bool inUB =
        type && orvenum::hasMemRefSpace(type, orvenum::memref_space::kUB);
    return make(inUB ? kVectorCore : kCubeCore,
                                        inUB ? kPipeMte3 : kPipeFixpipe,
                                        {readOf(dump.getBuffer())});
  }
  if (auto init = dyn_cast<orvscalar::XcommInitOp>(op))
    return make(coreOfRole(init.getCore()), kPipeS,
                                        {writeOf(init.getBuffer())});
  return std::nullopt;
}

FailureOr<std::optional<TargetInstructionEffects>>
mlir::velkir::getTargetInstructionEffects(Operation *op) {
  if (std::optional<std::optional<TargetInstructionEffects>> modelled =
          getModelledEffects(op, /*anyMemRef=*/false))
    return *modelled;

  // Any other operation: its nested operations are examined one by one,
  // and operations without memory effects, allocations and deallocations
  // access nothing.
  if (op->getNumRegions() != 0 || isMemoryEffectFree(op) ||
      isa<memref::AllocOp, memref::AllocaOp, memref::DeallocOp>(op))
    return std::optional<TargetInstructionEffects>();
  if (hasLocalMemRefOperand(op)) {
    op->emitError(kUnmodelledTargetAccessMessage);
    return failure();
  }
  return std::optional<TargetInstructionEffects>();
}

std::optional<TargetInstructionEffects>
mlir::velkir::getModelledMemRefAccesses(Operation *op) {
  if (std::optional<std::optional<TargetInstructionEffects>> modelled =
          getModelledEffects(op, /*anyMemRef=*/true))
    return *modelled;
  return std::nullopt;
}

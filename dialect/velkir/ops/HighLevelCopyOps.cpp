//===- HighLevelCopyOps.cpp - tensor to tensor copy classes ---------------===//
//
// The generated classes of ops/HighLevelCopyOps.td, the type list of
// `velkir.multi_dst_copy`, the conditional effects of the atomic copies and
// the computed pipe models of the multi copies. The verifiers live in
// CopySemantics.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"

#include "dialect/orvenum/OrvEnums.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// custom<MultiDstTypes>: one full type per destination, then "," and the
// source's stripped tensor type. With no destinations the list is empty and
// the "," stands alone (`: , <T>`).
//===----------------------------------------------------------------------===//

static ParseResult
parseMultiDstTypes(OpAsmParser &parser,
                   ArrayRef<OpAsmParser::UnresolvedOperand> dsts,
                   SmallVectorImpl<Type> &dstTypes, Type &srcType) {
  for (size_t i = 0; i < dsts.size(); ++i) {
    Type type;
    if ((i > 0 && parser.parseComma()) || parser.parseType(type))
      return failure();
    dstTypes.push_back(type);
  }
  velkir::TensorType src;
  if (parser.parseComma() || parser.parseCustomTypeWithFallback(src))
    return failure();
  srcType = src;
  return success();
}

static void printMultiDstTypes(OpAsmPrinter &printer, Operation *,
                               OperandRange, TypeRange dstTypes,
                               Type srcType) {
  llvm::interleaveComma(dstTypes, printer);
  printer << ", ";
  if (auto src = dyn_cast<velkir::TensorType>(srcType))
    printer.printStrippedAttrOrType(src);
  else
    printer << srcType;
}

#define GET_OP_CLASSES
#include "dialect/velkir/HighLevelCopyOps.cpp.inc"

//===----------------------------------------------------------------------===//
// Operand groups read without trusting the segment sizes (models are also
// asked about operations that have not been verified).
//===----------------------------------------------------------------------===//

static velkir::TensorType getGroupTensor(Operation *op,
                                         std::pair<unsigned, unsigned> group) {
  OpOperand *operand = getFirstOfGroup(op, group);
  return operand ? getUnderlyingTensorType(operand->get().getType())
                 : velkir::TensorType();
}

static bool isTensorIn(velkir::TensorType tensor, MemLoc memloc) {
  return tensor && tensor.getPointer().getMemloc() == memloc;
}

//===----------------------------------------------------------------------===//
// Effects of the atomic copies: the destination is read first when the copy
// may accumulate into it, then written; the source is read.
//===----------------------------------------------------------------------===//

using EffectList =
    SmallVectorImpl<SideEffects::EffectInstance<MemoryEffects::Effect>>;

static void addAtomicCopyEffects(Operation *op, bool atomic,
                                 std::pair<unsigned, unsigned> dst,
                                 std::pair<unsigned, unsigned> src,
                                 EffectList &effects) {
  OpOperand *dstOperand = getFirstOfGroup(op, dst);
  if (dstOperand && atomic)
    effects.emplace_back(MemoryEffects::Read::get(), dstOperand);
  if (dstOperand)
    effects.emplace_back(MemoryEffects::Write::get(), dstOperand);
  if (OpOperand *srcOperand = getFirstOfGroup(op, src))
    effects.emplace_back(MemoryEffects::Read::get(), srcOperand);
}

void MemCopyOp::getEffects(EffectList &effects) {
  Operation *op = getOperation();
  bool atomic =
      getAtomicAdd() || getFirstOfGroup(op, getODSOperandIndexAndLength(9));
  addAtomicCopyEffects(op, atomic, getODSOperandIndexAndLength(0),
                       getODSOperandIndexAndLength(1), effects);
  if (OpOperand *mxScale = getFirstOfGroup(op, getODSOperandIndexAndLength(5)))
    effects.emplace_back(MemoryEffects::Read::get(), mxScale);
  OpOperand *deqScale = getFirstOfGroup(op, getODSOperandIndexAndLength(6));
  if (deqScale && isa<velkir::TensorType>(deqScale->get().getType()))
    effects.emplace_back(MemoryEffects::Read::get(), deqScale);
}

void DmaUB2GMOp::getEffects(EffectList &effects) {
  Operation *op = getOperation();
  bool atomic =
      getAtomicAdd() || getFirstOfGroup(op, getODSOperandIndexAndLength(5));
  addAtomicCopyEffects(op, atomic, getODSOperandIndexAndLength(0),
                       getODSOperandIndexAndLength(1), effects);
}

//===----------------------------------------------------------------------===//
// Pipe models of the multi copies. Core unit 1 is the cube core, 0 the
// vector core.
//===----------------------------------------------------------------------===//

int32_t MultiDstCopyOp::getCoreUnit() {
  return isTensorIn(getGroupTensor(*this, getODSOperandIndexAndLength(0)),
                    MemLoc::l1)
             ? 1
             : 0;
}

int32_t MultiDstCopyOp::getPipe() {
  return static_cast<int32_t>(orvenum::Pipe::mte2);
}

/// The first source is in UB: the vector core pushes it to L1 on mte3.
static bool hasUBSources(MultiSrcCopyOp op) {
  return isTensorIn(getGroupTensor(op, op.getODSOperandIndexAndLength(2)),
                    MemLoc::ub);
}

int32_t MultiSrcCopyOp::getCoreUnit() {
  if (hasUBSources(*this))
    return 0;
  return isTensorIn(getGroupTensor(*this, getODSOperandIndexAndLength(0)),
                    MemLoc::l1)
             ? 1
             : 0;
}

int32_t MultiSrcCopyOp::getPipe() {
  return static_cast<int32_t>(hasUBSources(*this) ? orvenum::Pipe::mte3
                                                  : orvenum::Pipe::mte2);
}

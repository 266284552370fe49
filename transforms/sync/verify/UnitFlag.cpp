//===- UnitFlag.cpp - is a unit flag always 2 or 3 -----------------------===//

#include "transforms/sync/verify/UnitFlag.h"

#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/IntegerRanges.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Matchers.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"

#include <utility>

using namespace mlir;
using namespace mlir::velkir;

namespace {

using UnitFlagMemo = llvm::DenseMap<std::pair<Value, unsigned>, bool>;

// The width test comes first because `getSExtValue` requires a value that fits in 64 signed bits.
// It counts significant bits, not the type's width, so an i128 holding 3 passes while one holding
// 2^70 is answered false.
bool isTwoOrThree(const APInt &value) {
  if (value.getSignificantBits() > 64)
    return false;
  int64_t number = value.getSExtValue();
  return number == 2 || number == 3;
}

/// The answer for a constant-like definition: the folded integer, or the
/// splat integer, of an integer, index, vector or ranked tensor result.
std::optional<bool> testFoldedConstant(Value value) {
  // No answer is not the same as false: `std::nullopt` tells `computeTwoOrThree` to go on to the
  // cast, select and `scf.if` cases, while false ends the search.
  Operation *def = value.getDefiningOp();
  if (!def || !def->hasTrait<OpTrait::ConstantLike>())
    return std::nullopt;
  if (!isa<IntegerType, IndexType, VectorType, RankedTensorType>(
          value.getType()))
    return std::nullopt;
  Attribute folded;
  if (!matchPattern(value, m_Constant(&folded)))
    return std::nullopt;
  if (auto integer = dyn_cast<IntegerAttr>(folded))
    return isTwoOrThree(integer.getValue());
  // A splat such as `dense<3>` stands for all its elements, so one test is enough. `dense<[2, 3]>`
  // is no splat and gets no answer here, which ends as false in `computeTwoOrThree`.
  if (auto splat = dyn_cast<SplatElementsAttr>(folded))
    if (isa<IntegerType, IndexType>(splat.getElementType()))
      return isTwoOrThree(splat.getSplatValue<APInt>());
  return std::nullopt;
}

// Declared ahead because the two functions recurse into each other: operands are visited through
// the memo, not by calling `computeTwoOrThree` directly.
bool isTwoOrThreeImpl(Value value, unsigned depth, UnitFlagMemo &memo);

bool computeTwoOrThree(Value value, unsigned depth, UnitFlagMemo &memo) {
  // Running out of depth gives false, the conservative answer. Starting from depth 0, values up to
  // 32 steps away are still examined.
  if (depth > kUnitFlagDepthLimit || !value)
    return false;
  if (std::optional<int64_t> constant = getConstantIntThroughCasts(value))
    return *constant == 2 || *constant == 3;
  if (std::optional<bool> folded = testFoldedConstant(value))
    return *folded;
  // A block argument, such as a function argument or a loop variable, has no defining operation
  // and is not traced further.
  Operation *def = value.getDefiningOp();
  if (!def)
    return false;
  if (isa<arith::TruncIOp, arith::ExtSIOp, arith::ExtUIOp, arith::IndexCastOp,
          arith::IndexCastUIOp>(def)) {
    // An i1 result can hold only 0 or 1, so a 2 truncated to i1 becomes 0 whatever the source
    // proves.
    if (value.getType().isInteger(1))
      return false;
    return isTwoOrThreeImpl(def->getOperand(0), depth + 1, memo);
  }
  // The condition is ignored, so both arms must qualify: arms 2 and 3 pass, arms 2 and 0 fail.
  if (auto select = dyn_cast<arith::SelectOp>(def))
    return isTwoOrThreeImpl(select.getTrueValue(), depth + 1, memo) &&
           isTwoOrThreeImpl(select.getFalseValue(), depth + 1, memo);
  if (auto ifOp = dyn_cast<scf::IfOp>(def)) {
    // Result number i of the `scf.if` is operand i of the terminator in whichever region runs, so
    // that operand must qualify in both regions.
    unsigned index = cast<OpResult>(value).getResultNumber();
    for (Region &region : ifOp->getRegions()) {
      if (region.empty() || region.front().empty())
        return false;
      Operation *terminator = &region.front().back();
      if (index >= terminator->getNumOperands() ||
          !isTwoOrThreeImpl(terminator->getOperand(index), depth + 1, memo))
        return false;
    }
    return true;
  }
  return false;
}

bool isTwoOrThreeImpl(Value value, unsigned depth, UnitFlagMemo &memo) {
  // The depth is part of the key because the same value can be provable near the root yet false
  // close to the depth limit. Sharing one entry would make the answer depend on visiting order.
  auto key = std::make_pair(value, depth);
  if (auto it = memo.find(key); it != memo.end())
    return it->second;
  bool answer = computeTwoOrThree(value, depth, memo);
  // The entry is looked up afresh, since the recursion above may have grown the map and
  // invalidated earlier iterators or references.
  memo[key] = answer;
  return answer;
}

} // namespace

bool mlir::velkir::isUnitFlagTwoOrThree(Value value, unsigned depth) {
  UnitFlagMemo memo;
  return isTwoOrThreeImpl(value, depth, memo);
}

ResourceAccessLists mlir::velkir::groupAccessesByResource(
    llvm::ArrayRef<BufferAccess> accesses) {
  ResourceAccessLists lists;
  // Bound by reference so that the stored pointers refer to the caller's array and not to a
  // loop-local copy.
  for (const BufferAccess &access : accesses)
    lists[access.resource].push_back(&access);
  return lists;
}

namespace {

/// Whether `declaration` (a `velkir.buffer_resource` standing for the
/// Tensor it names) is a Tensor stored in l0c.
bool isL0CDeclaration(Value declaration) {
  if (auto resource = declaration.getDefiningOp<BufferResourceOp>())
    declaration = resource.getBuffer();
  auto tensor = dyn_cast<velkir::TensorType>(declaration.getType());
  if (!tensor || !tensor.getPointer())
    return false;
  return tensor.getPointer().getMemloc() == MemLoc::l0c;
}

/// Whether the matmul writes with a unit flag of 2 or 3.
bool isUnitFlagWriter(Operation *op) {
  auto matmul = dyn_cast<MatMulOp>(op);
  if (!matmul)
    return false;
  if (Value flag = matmul.getUnitFlagValue())
    return isUnitFlagTwoOrThree(flag, 0);
  uint32_t flag = matmul.getUnitFlag();
  return flag == 2 || flag == 3;
}

/// The `unit_flag` operand of a fixpipe copy that can read L0C under the
/// protocol; null for any other operation.
Value getReaderUnitFlag(Operation *op) {
  if (auto copy = dyn_cast<MemCopyOp>(op))
    return copy.getUnitFlag();
  if (auto store = dyn_cast<CubeStoreGMOp>(op))
    return store.getUnitFlag();
  if (auto store = dyn_cast<CubeStoreL1Op>(op))
    return store.getUnitFlag();
  if (auto store = dyn_cast<CubeStoreUBOp>(op))
    return store.getUnitFlag();
  return Value();
}

/// Whether the reader's flag is provably 3 on every execution.
bool isUnitFlagReader(Operation *op) {
  Value flag = getReaderUnitFlag(op);
  if (!flag)
    return false;
  // A constant 0 is rejected before the range engine is built.
  std::optional<int64_t> constant = getConstantIntThroughCasts(flag);
  if (constant && *constant == 0)
    return false;
  // Both bounds must be 3. A flag known only to lie in [2, 3] is enough for a writer but not for a
  // reader.
  IntegerEqualityEngine engine;
  IntegerRange range = engine.getIntegerRange(flag);
  return range.isValid() && range.low == 3 && range.high == 3;
}

} // namespace

bool mlir::velkir::isL0CUnitFlagResource(
    Value resource, llvm::ArrayRef<const BufferAccess *> accesses) {
  // Sets keep a declaration or operation met through several accesses from being tested more than
  // once.
  llvm::SetVector<Value> declarations;
  declarations.insert(resource);
  llvm::SetVector<Operation *> writers, readers;
  BufferDeclarationCache declarationsOfTensor;
  for (const BufferAccess *access : accesses) {
    llvm::SmallVector<Value, 6> found;
    // One Tensor that cannot be traced to its declarations rejects the whole resource, as its
    // storage is then unknown.
    if (!declarationsOfTensor.collect(access->tensor, found))
      return false;
    declarations.insert(found.begin(), found.end());
    if (access->writes)
      writers.insert(access->op);
    // Any other operation that both reads and writes lands in both sets and fails the writer test,
    // which accepts only a matmul.
    if (access->reads && !(access->writes && isa<MatMulOp>(access->op)))
      readers.insert(access->op);
  }
  // `all_of` holds on an empty set, so without this test a resource that is only written, or only
  // read, could pass.
  if (writers.empty() || readers.empty())
    return false;
  // The checks stop at the first failure, so the reader test, which builds a range engine per
  // operation, runs last.
  return llvm::all_of(declarations, isL0CDeclaration) &&
         llvm::all_of(writers, isUnitFlagWriter) &&
         llvm::all_of(readers, isUnitFlagReader);
}

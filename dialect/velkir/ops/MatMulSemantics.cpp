//===- MatMulSemantics.cpp - rules of velkir.matmul -----------------------===//
//
// `MatMulOp::verify`: the ranks of the three tensors, the M extent shared by
// the accumulator and the left operand, the element-type combinations the
// cube unit executes, and the bias held in the bias table. A left operand
// whose M extent is larger than the accumulator's is let through while the
// layout inference pass may still narrow it (`awaitsTailViewInference`).
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewRoot.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Yields an empty list for a null tensor or one without a logical layout, so callers need no null
// test of their own: such a tensor shows up as rank 0 and fails their size checks.
LeafVector logicalLeaves(velkir::TensorType tensor) {
  LeafVector leaves;
  if (tensor && tensor.getLogicalLayout())
    collectShapeLeaves(tensor.getLogicalLayout().getShape(), leaves);
  return leaves;
}

// Same contract as logicalLeaves, but for the physical layout. verifyBias uses it on the storage
// behind the bias, where the number of elements held matters rather than the extent of the view.
LeafVector physicalLeaves(velkir::TensorType tensor) {
  LeafVector leaves;
  if (tensor && tensor.getPhysicalLayout())
    collectShapeLeaves(tensor.getPhysicalLayout().getShape(), leaves);
  return leaves;
}

/// A type as the diagnostics spell it: its text, without quotes.
std::string typeText(Type type) {
  std::string text;
  llvm::raw_string_ostream os(text);
  type.print(os);
  return text;
}

// Does not test for null. Callers must have checked the tensor first, as MatMulOp::verify does for
// its three operands and verifyBias does for the bias and its storage.
Type elementTypeOf(velkir::TensorType tensor) {
  return tensor.getPointer().getDtype();
}

// Both fp8 formats count as one class, which is what lets MatMulOp::verify accept a left and right
// operand of different fp8 formats.
bool isFp8(Type type) { return isa<Float8E4M3FNType, Float8E5M2Type>(type); }
bool isFp4(Type type) { return isa<Fp4x2E2M1Type>(type); }
bool isIntegerOfWidth(Type type, unsigned width) {
  return type.isInteger(width);
}

} // namespace

/// True when the left operand's declared extent may still be narrowed to
/// `required` by the layout inference pass: the operand comes from a channel
/// slot or a merge of several tensors, directly, through its address chain
/// or through `scf` merges, and the enclosing function has not been through
/// that pass yet. The walk visits each value once (unverified IR may be
/// cyclic).
static bool awaitsTailViewInference(Value operand, int64_t required,
                                    int64_t declared) {
  // Narrowing needs a positive target strictly below a static declared extent. With required 64
  // and declared 128 the search goes on; with required 128 and declared 64 the mismatch stands and
  // the caller reports it.
  if (!operand || isDynamicLeaf(declared) || required <= 0 ||
      required >= declared)
    return false;
  // This test comes before the look at the function's attribute, so an operand of channel type is
  // let through even in a function that already carries it.
  if (isa<ChannelType>(operand.getType()))
    return true;
  // A block argument has no defining operation, so its region comes from the block that owns it.
  // The region may be null for a detached block, which the next step allows for.
  Region *region = isa<BlockArgument>(operand)
                       ? cast<BlockArgument>(operand).getParentRegion()
                       : operand.getDefiningOp()->getParentRegion();
  Operation *parent = region ? region->getParentOp() : nullptr;
  // The function is found by its operation name. If no func.func encloses the operand, parent ends
  // up null, the attribute test is skipped and the search below still runs.
  while (parent && parent->getName().getStringRef() != "func.func")
    parent = parent->getParentOp();
  if (parent && parent->hasAttr(attr::kExplicitLayoutResolved))
    return false;

  SmallVector<Value, 6> worklist{operand};
  llvm::SmallPtrSet<Value, 8> visited;
  // One matching source is enough: the loop returns true at the first channel slot or merged
  // tensor it meets, and false only when every reachable value has been used up.
  while (!worklist.empty()) {
    Value value = worklist.pop_back_val();
    if (!value || !visited.insert(value).second)
      continue;
    if (Operation *def = value.getDefiningOp())
      if (isa<ChannelProduceOp, ChannelConsumeOp>(def))
        return true;
    if (isMergedTensorValue(value))
      return true;
    // The helper is handed the worklist itself, so the incoming values it adds are visited in
    // later rounds. When it succeeds, the address trace for this value is skipped.
    if (collectScfIncomingValues(value, worklist))
      continue;
    // A null root ends this branch of the walk. A root equal to the value itself does no harm,
    // because the visited set drops it on the next round.
    if (Value next = traceTypedAddressRoot(value).second)
      worklist.push_back(next);
  }
  return false;
}

/// Step 9: the bias vector, its backing storage in the bias table and the N
/// capacity the multiply covers.
static LogicalResult verifyBias(MatMulOp op, Value bias, unsigned dstRank,
                                const LeafVector &dstLeaves,
                                Type accumulatorType) {
  velkir::TensorType biasTensor = getUnderlyingTensorType(bias.getType());
  if (!biasTensor)
    return op.emitOpError(
        "bias must be a !velkir.tensor or !velkir.channel type");
  if (biasTensor.getPointer().getMemloc() != MemLoc::bias)
    return op.emitOpError("bias must reside in MemLoc.BIAS");
  if (!op.getInitValue() && !op.getInit())
    return op.emitOpError(
        "bias requires initialization; init=false would discard it");
  // Has to come before dstLeaves[1] is read below: MatMulOp::verify also admits rank-4
  // destinations, and only for rank 2 is the second leaf the N extent.
  if (dstRank != 2)
    return op.emitOpError("bias matmul requires a logical rank-2 destination");
  LeafVector biasLeaves = logicalLeaves(biasTensor);
  if (biasLeaves.size() != 1)
    return op.emitOpError("bias must have logical rank 1, got rank ")
           << biasLeaves.size();
  int64_t b0 = biasLeaves[0];
  int64_t n = dstLeaves[1];
  // For N = 100 a bias of 128 passes and one of 64 fails. If either extent is dynamic, nothing is
  // compared here and the capacity check at the end has to catch a short storage.
  if (!isDynamicLeaf(b0) && !isDynamicLeaf(n) && b0 < n)
    return op.emitOpError("bias length mismatch: bias[0]=")
           << b0 << " vs dst N=" << n
           << " (the bias must cover the N this matmul computes; a longer "
              "bias is allowed, a shorter one would read values no write "
              "landed)";
  if (elementTypeOf(biasTensor) != accumulatorType)
    return op.emitOpError("bias dtype must equal accumulator dtype ")
           << typeText(accumulatorType) << ", got "
           << typeText(elementTypeOf(biasTensor));

  // From here on the rules concern the allocation behind the bias, not the view. The view may keep
  // the right type while its root does not, so memory and element type are tested again on the
  // root.
  velkir::TensorType storage = getViewRootTensorType(bias);
  if (!storage)
    return op.emitOpError("bias requires a statically allocated backing "
                          "storage");
  if (storage.getPointer().getMemloc() != MemLoc::bias ||
      elementTypeOf(storage) != accumulatorType)
    return op.emitOpError("bias backing storage must preserve the BIAS "
                          "memloc and accumulator dtype");
  LeafVector storageLeaves = physicalLeaves(storage);
  if (storageLeaves.size() != 1)
    return op.emitOpError("bias backing storage requires a rank-1 physical "
                          "shape");
  int64_t physical = storageLeaves[0];
  if (physical <= 0)
    return op.emitOpError("bias backing storage requires a positive static "
                          "physical shape");
  // Elements are 4 bytes wide, since the accumulator is fp32 or int32 by now, so 1024 elements
  // fill 4096 bytes. This bound also keeps 4 * physical in the next message from overflowing.
  if (physical > 1024)
    return op.emitOpError("bias physical storage exceeds the 4096-byte BT "
                          "capacity");
  // 16 elements of 4 bytes make 64 bytes: 48 elements (192 bytes) pass, 40 elements (160 bytes) do
  // not.
  if (physical % 16 != 0)
    return op.emitOpError("bias physical storage must be 64-byte aligned, "
                          "got ")
           << 4 * physical << " bytes";

  // The N the multiply may compute: the static extent, else a static bound
  // of the view, else the second extent of the storage behind it.
  std::optional<int64_t> capacity;
  if (!isDynamicLeaf(n)) {
    capacity = n;
  } else if (std::optional<int64_t> bound = getViewCapacity(op.getDst(), 1);
             bound && *bound > 0) {
    // Only a positive bound is taken. A zero or negative one falls through to the next source, the
    // storage behind the destination.
    capacity = bound;
  } else if (velkir::TensorType dstStorage =
                 getViewRootTensorType(op.getDst())) {
    // A root that is not rank 2, or whose second extent is not positive, leaves capacity unset,
    // and the error below reports it.
    LeafVector leaves = logicalLeaves(dstStorage);
    if (leaves.size() == 2 && leaves[1] > 0)
      capacity = leaves[1];
  }
  if (!capacity || *capacity <= 0)
    return op.emitOpError("dynamic matmul N requires a positive static view "
                          "or backing storage capacity");
  // Rounded up to whole groups of 16 without leaving int64 (N is input).
  int64_t rounded = *capacity > std::numeric_limits<int64_t>::max() - 15
                        ? std::numeric_limits<int64_t>::max()
                        : llvm::alignTo(static_cast<uint64_t>(*capacity), 16);
  // N = 100 is rounded up to 112, so storage of 112 elements passes and 96 fails. A saturated
  // value is far above the 1024 allowed for physical, so a huge N ends here as an error and does
  // not wrap to a small number.
  if (rounded > physical)
    return op.emitOpError("bias backing storage must cover the MMAD N "
                          "capacity of ")
           << rounded << " elements, got " << physical;
  return success();
}

// Stops at the first broken rule, and the order matters: operand types are tested before their
// layouts are read, ranks before leaves are indexed, and the accumulator type before verifyBias,
// which counts on it.
LogicalResult MatMulOp::verify() {
  // Both axis attributes are optional. The value is compared as unsigned, so a negative one such
  // as -1 becomes very large and is rejected by the same test, while the message prints it with
  // its sign.
  for (auto [name, axis] :
       {std::pair<StringRef, IntegerAttr>{"lhs_m_axis", getLhsMAxisAttr()},
        {"rhs_n_axis", getRhsNAxisAttr()}})
    if (axis && axis.getValue().getZExtValue() > 1)
      return emitOpError() << name << " must be 0 or 1, got "
                           << axis.getValue().getSExtValue();

  velkir::TensorType dst = getUnderlyingTensorType(getDst().getType());
  velkir::TensorType lhs = getUnderlyingTensorType(getLhs().getType());
  velkir::TensorType rhs = getUnderlyingTensorType(getRhs().getType());
  if (!dst || !lhs || !rhs)
    return emitOpError(
        "requires dst/lhs/rhs to be !velkir.tensor or !velkir.channel types");

  LeafVector dstLeaves = logicalLeaves(dst);
  LeafVector lhsLeaves = logicalLeaves(lhs);
  LeafVector rhsLeaves = logicalLeaves(rhs);
  auto isRank2Or4 = [](const LeafVector &leaves) {
    return leaves.size() == 2 || leaves.size() == 4;
  };
  if (!isRank2Or4(dstLeaves) || !isRank2Or4(lhsLeaves) ||
      !isRank2Or4(rhsLeaves))
    return emitOpError("only supports rank-2 or rank-4 matmul, got dst rank=")
           << dstLeaves.size() << ", lhs rank=" << lhsLeaves.size()
           << ", rhs rank=" << rhsLeaves.size();

  // M is compared only when both tensors have rank 2; with a rank-4 operand the leaves do not line
  // up this way and the check is skipped.
  if (dstLeaves.size() == 2 && lhsLeaves.size() == 2) {
    // M may match either extent of the left operand: for dst[0] = 64, both 64x128 and 128x64 pass.
    // One dynamic extent among the three is enough to accept. The provenance walk comes last in
    // the chain, so it runs only when the plain comparisons have failed.
    int64_t m = dstLeaves[0], a = lhsLeaves[0], b = lhsLeaves[1];
    bool matches = isDynamicLeaf(m) || isDynamicLeaf(a) || isDynamicLeaf(b) ||
                   m == a || m == b ||
                   awaitsTailViewInference(getLhs(), m, a) ||
                   awaitsTailViewInference(getLhs(), m, b);
    if (!matches)
      return emitOpError("M dimension mismatch: dst[0]=")
             << m << " vs lhs[0]=" << a << " / lhs[1]=" << b;
  }

  Type lt = elementTypeOf(lhs), rt = elementTypeOf(rhs);
  bool bothFp8 = isFp8(lt) && isFp8(rt);
  std::optional<bool> mxMode = getMxMode();
  if (isFp4(lt) && rt == lt) {
    // Only an explicit mx_mode=false is refused for an fp4 pair; leaving the attribute out is
    // accepted.
    if (mxMode && !*mxMode)
      return emitOpError(
          "fp4 matmul requires mx_mode=true; the hardware has no unscaled fp4 "
          "mmad overload, so both inputs must be loaded with an fp8_e8m0 "
          "mx_scale binding");
  } else {
    if (mxMode && *mxMode && !bothFp8)
      return emitOpError("mx_mode=true requires fp8 or fp4 lhs/rhs dtypes; "
                         "got lhs=")
             << typeText(lt) << ", rhs=" << typeText(rt);
    // Reached when fp4 is paired with something else. If mx_mode=true is also set, the test above
    // has already failed with its own message.
    if (isFp4(lt) || isFp4(rt))
      return emitOpError("fp4 matmul requires both operands to be fp4; got "
                         "lhs=")
             << typeText(lt) << ", rhs=" << typeText(rt);
    // Two fp8 operands may differ in format; other pairs must have the same element type.
    if (!bothFp8 && lt != rt)
      return emitOpError("lhs/rhs dtype mismatch: lhs=")
             << typeText(lt) << ", rhs=" << typeText(rt);
  }

  Type accumulator = elementTypeOf(dst);
  // The width test ignores signedness, so signed, unsigned and signless 8-bit inputs all allow an
  // int32 accumulator.
  bool int8Inputs = isIntegerOfWidth(lt, 8) && isIntegerOfWidth(rt, 8);
  // Only fp32 and 32-bit integer accumulators get past this point. verifyBias relies on it when it
  // turns element counts into bytes with a factor of 4; allowing another width here means changing
  // its limits too.
  if (!accumulator.isF32() &&
      !(int8Inputs && isIntegerOfWidth(accumulator, 32)))
    return emitOpError(
        "hardware matmul output supports fp32 (any input) or int32 (int8 "
        "input) only; for other output dtypes, matmul to fp32/int32 dst then "
        "use velkir.mem_copy with copyengine for on-the-fly conversion");

  Value bias = getBias();
  if (!bias)
    return success();
  return verifyBias(*this, bias, dstLeaves.size(), dstLeaves, accumulator);
}

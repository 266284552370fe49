//===- VectorGatherPrinters.cpp - mask update, gather and scatter --------===//
//
// `orvvec.update_mask` makes the predicate of the next chunk of elements;
// its intrinsic updates the count variable passed to it, which therefore
// becomes the name of the remaining count. The gathers and the scatter
// address the unified buffer through a cast base pointer plus offset.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/PrinterSupport.h"
#include "target/orvanec/vector/VectorRegisterText.h"

#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// The mask-update intrinsic for elements of `elemBits` bits.
StringRef getUpdateMaskIntrinsic(int32_t elemBits) {
  switch (elemBits) {
  case 8:
    return "orv_update_mask_b8";
  case 16:
    return "orv_update_mask_b16";
  case 64:
    return "orv_ext::orv_update_mask_b64";
  default:
    return "orv_update_mask_b32";
  }
}

/// "(__ubuf__ <element C type>*)(<base> + <offset>)".
std::string getBufferAddress(OrvaneCEmitter &emitter, Type elementType,
                             Value base, Value offset) {
  return castAddressExpr("__ubuf__", getOrvScalarTypeName(elementType),
                         emitter.getSsaName(base), emitter.getSsaName(offset));
}
} // namespace

LogicalResult OrvaneCEmitter::emitUpdateMaskOp(Operation *op) {
  auto update = cast<orvvec::UpdateMaskOp>(op);
  std::string mask = bindValueName(update.getMask(), "mask");
  Value count = update.getRemaining();
  std::string countName = getSsaName(count);
  // The count variable is updated in place only when nothing else reads
  // it: the previous update's remaining count, used here alone, in this
  // block. Any other count is copied first.
  auto producer = count.getDefiningOp<orvvec::UpdateMaskOp>();
  std::string variable;
  if (producer && count == producer.getRemainingOut() && count.hasOneUse() &&
      !foldedConstants.count(count) &&
      count.getParentBlock() == op->getBlock()) {
    variable = countName;
  } else {
    variable = freshName("rem");
    indent() << "uint32_t " << variable << " = " << countName << ";\n";
  }
  valueNames[update.getRemainingOut()] = variable;
  indent() << "vector_bool " << mask << " = "
           << getUpdateMaskIntrinsic(
                  static_cast<int32_t>(update.getElemBits()))
           << "(" << variable << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitGatherOp(Operation *op) {
  auto gather = cast<orvvec::VGatherOp>(op);
  std::string address =
      getBufferAddress(*this, getMemRefElementType(gather.getBase()),
                       gather.getBase(), gather.getOffset());
  std::string indices = getSsaName(gather.getIndices());
  std::string mask = getSsaName(gather.getMask());
  std::string name = declareVectorResult(*this, gather.getResult());
  indent() << "orv_gather(" << name << ", " << address << ", " << indices
           << ", " << mask << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitGatherRegOp(Operation *op) {
  auto gather = cast<orvvec::VGatherRegOp>(op);
  std::string source = getSsaName(gather.getSrc());
  std::string indices = getSsaName(gather.getIndices());
  std::string name = declareVectorResult(*this, gather.getResult());
  indent() << "orv_gather(" << name << ", " << source << ", " << indices
           << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitGatherDatablockOp(Operation *op) {
  auto gather = cast<orvvec::VGatherDatablockOp>(op);
  // The block gather addresses elements of the result's type.
  std::string address =
      getBufferAddress(*this, getVRegElementType(gather.getResult()),
                       gather.getBase(), gather.getOffset());
  std::string indices = getSsaName(gather.getIndices());
  std::string mask;
  if (Value maskValue = gather.getMask())
    mask = ", " + getSsaName(maskValue);
  std::string name = declareVectorResult(*this, gather.getResult());
  indent() << "orv_gather_datablock(" << name << ", " << address << ", "
           << indices << mask << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitScatterOp(Operation *op) {
  auto scatter = cast<orvvec::VScatterOp>(op);
  indent() << "orv_scatter("
           << getBufferAddress(*this, getVRegElementType(scatter.getSrc()),
                               scatter.getBase(), scatter.getOffset())
           << ", " << getSsaName(scatter.getSrc()) << ", "
           << getSsaName(scatter.getIndices()) << ", "
           << getSsaName(scatter.getMask()) << ");\n";
  return success();
}

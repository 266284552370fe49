//===- VectorDuplicatePrinters.cpp - vector broadcasts --------------------===//
//
// Broadcasts of one element of a register or of a scalar. The device
// intrinsics serve the lowest element with zeroing and the scalar forms
// with zeroing; the other position and mode pairs call the helper library.
// A merging broadcast first copies `merge_src` into its result, whose lanes
// outside the mask are the ones kept; without `merge_src` it would keep the
// lanes of an uninitialised register, so it is refused.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/vector/VectorRegisterText.h"

#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// The callee of a register broadcast, by exact position and mode; empty
/// for a pair without one.
StringRef getDuplicateCallee(StringRef position, StringRef mode) {
  if (position == "lowest" && mode == "zeroing")
    return "orv_duplicate";
  if (position == "lowest" && mode == "merging")
    return "tolverndsl_92::tolverndsl_duplicate_merge";
  if (position == "highest" && mode == "zeroing")
    return "tolverndsl_92::tolverndsl_duplicate_highest";
  if (position == "highest" && mode == "merging")
    return "tolverndsl_92::tolverndsl_duplicate_highest_merge";
  return "";
}

/// The declaration of the result and, with `merge_src`, its copy.
std::string declareWithMergeSource(OrvaneCEmitter &emitter, Value result,
                                   Value mergeSource) {
  std::string name = declareVectorResult(emitter, result);
  if (mergeSource)
    emitter.indent() << name << " = " << emitter.getSsaName(mergeSource)
                     << ";\n";
  return name;
}
} // namespace

LogicalResult OrvaneCEmitter::emitDuplicateOp(Operation *op) {
  auto duplicate = cast<orvvec::DuplicateOp>(op);
  StringRef position =
      duplicate.getPos().empty() ? StringRef("lowest") : duplicate.getPos();
  StringRef mode =
      duplicate.getMode().empty() ? StringRef("zeroing") : duplicate.getMode();
  StringRef callee = getDuplicateCallee(position, mode);
  if (callee.empty())
    return op->emitOpError()
           << "unsupported duplicate pos/mode: " << position << "/" << mode;
  Value mergeSource = duplicate.getMergeSrc();
  if (mode == "merging" && !mergeSource)
    return op->emitOpError("duplicate merging requires merge_src");
  std::string source = getSsaName(duplicate.getSrc());
  std::string mask = getSsaName(duplicate.getMask());
  std::string name =
      declareWithMergeSource(*this, duplicate.getResult(), mergeSource);
  indent() << callee << "(" << name << ", " << source << ", " << mask << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitDuplicateScalarOp(Operation *op) {
  auto duplicate = cast<orvvec::DuplicateScalarOp>(op);
  bool merging = duplicate.getMode() == "merging";
  Value mergeSource = duplicate.getMergeSrc();
  if (merging && !mergeSource)
    return op->emitOpError("duplicate_scalar merging requires merge_src");
  std::string scalar = getSsaName(duplicate.getScalar());
  std::string mask = getSsaName(duplicate.getMask());
  // A zeroing broadcast does not read `merge_src`.
  std::string name = declareWithMergeSource(*this, duplicate.getResult(),
                                            merging ? mergeSource : Value());
  indent() << (merging ? "tolverndsl_92::tolverndsl_duplicate_scalar_merge("
                       : "orv_duplicate_scalar(")
           << name << ", " << scalar << ", " << mask << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitDuplicateScalarNoMaskOp(Operation *op) {
  return emitRegisterResultCall(*this, op, "orv_duplicate_scalar",
                                /*extForm=*/false);
}

//===- KernelSystemOps.cpp - kernel, host and system operation classes ----===//
//
// The generated classes of ops/KernelSystemOps.td, the block-count check of
// `kernel_launch` and the pipe model of `xcomm_init`, whose core follows its
// `core` attribute.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/Matchers.h"

using namespace mlir;
using namespace mlir::velkir;

/// The cube core (1) for a `core` of aic, else the vector core (0). The
/// attribute may be missing on unverified IR: that is not aic.
int32_t XcommInitOp::getCoreUnit() {
  CoreRoleAttr core = getCoreAttr();
  return core && core.getValue() == CoreRole::aic ? 1 : 0;
}

int32_t XcommInitOp::getPipe() {
  return static_cast<int32_t>(orvenum::Pipe::s);
}

std::optional<int64_t> KernelLaunchOp::getConstantBlockCount() {
  APInt count;
  if (!matchPattern(getBlockNum(), m_ConstantInt(&count)))
    return std::nullopt;
  return count.getSExtValue();
}

LogicalResult KernelLaunchOp::checkConstantBlockCount() {
  std::optional<int64_t> blocks = getConstantBlockCount();
  if (!blocks || (*blocks >= 0 && *blocks <= kMaxBlockCount))
    return success();
  return emitOpError() << "block count " << *blocks
                       << " does not fit the launch: it takes 0 to "
                       << kMaxBlockCount << " blocks";
}

#define GET_OP_CLASSES
#include "dialect/velkir/KernelSystemOps.cpp.inc"

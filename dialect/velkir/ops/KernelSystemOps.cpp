//===- KernelSystemOps.cpp - kernel, host and system operation classes ----===//
//
// The generated classes of ops/KernelSystemOps.td and the pipe model of
// `xcomm_init`, whose core follows its `core` attribute.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"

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

#define GET_OP_CLASSES
#include "dialect/velkir/KernelSystemOps.cpp.inc"

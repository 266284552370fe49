//===- RegisterPasses.cpp - every pass of the system ----------------------===//

#include "tools/registration/RegisterPasses.h"

#include "transforms/kernel/Passes.h"

namespace mlir {
namespace velkir {
namespace {
#define GEN_PASS_REGISTRATION
#include "transforms/kernel/Passes.h.inc"
} // namespace
} // namespace velkir

namespace orvvec {
namespace {
#define GEN_PASS_REGISTRATION
#include "transforms/kernel/OrvVecPasses.h.inc"
} // namespace
} // namespace orvvec
} // namespace mlir

void mlir::tolvern::registerSystemPasses() {
  mlir::velkir::registerVelkirPasses();
  mlir::orvvec::registerOrvVecPasses();
}

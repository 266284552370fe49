//===- RegisterPasses.cpp - every pass of the system ----------------------===//

#include "tools/registration/RegisterPasses.h"

#include "transforms/kernel/Passes.h"

#include "mlir/Pass/PassRegistry.h"

#include <type_traits>
#include <vector>

namespace mlir {
// The generated registration calls `::mlir::registerPass` with each pass's
// allocator lambda. This overload, seen only in this file, takes the lambda
// itself (an exact match, so it wins over the std::function overload) and
// notes the pass's argument before handing the pass on to MLIR's registry:
// the list of the system's passes is the generated registration's own list,
// never a second copy of it. The inline namespace keeps the overload local
// to this file while qualified lookup in `mlir` still finds it.
inline namespace {
std::vector<std::string> &registeredHere() {
  static std::vector<std::string> arguments;
  return arguments;
}

template <typename Allocator>
std::enable_if_t<!std::is_same_v<Allocator, PassAllocatorFunction>>
registerPass(Allocator allocator) {
  registeredHere().push_back(allocator()->getArgument().str());
  ::mlir::registerPass(PassAllocatorFunction(std::move(allocator)));
}
} // namespace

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

llvm::ArrayRef<std::string> mlir::tolvern::systemPassArguments() {
  // Registering once per process keeps the list free of repeats however
  // often the passes are asked for.
  static const std::vector<std::string> arguments = [] {
    mlir::velkir::registerVelkirPasses();
    mlir::orvvec::registerOrvVecPasses();
    return std::move(registeredHere());
  }();
  return arguments;
}

void mlir::tolvern::registerSystemPasses() { (void)systemPassArguments(); }

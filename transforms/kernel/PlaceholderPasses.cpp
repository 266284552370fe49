//===- PlaceholderPasses.cpp - passes declared but not built yet ----------===//
//
// Every pass here has its final declaration (argument, description, anchor,
// options) so that pipelines naming it parse; running it reports at the
// anchor operation that the pass is not implemented and fails, never
// leaving the IR silently unprocessed. A pass leaves this file when its
// work is built.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_AUTOBUFFERSYNCPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;

namespace {

/// Reports at the anchor operation that `pass` has no implementation yet and
/// fails the pass.
void reportNotImplemented(Pass &pass, Operation *anchor) {
  anchor->emitError() << "pass " << pass.getArgument() << " is not implemented";
}

#define VELKIR_PLACEHOLDER_PASS(Namespace, Name)                               \
  struct Name : ::mlir::Namespace::impl::Name##Base<Name> {                    \
    using Name##Base::Name##Base;                                              \
    void runOnOperation() override {                                           \
      reportNotImplemented(*this, getOperation());                             \
      signalPassFailure();                                                     \
    }                                                                          \
  };

VELKIR_PLACEHOLDER_PASS(velkir, AutoBufferSyncPass)

#undef VELKIR_PLACEHOLDER_PASS

} // namespace

//===- TransformTestHelpers.h - Shared helpers for transform tests --------===//
//
// Small lookups and diagnostic capture used by several transform unit tests.
//
//===----------------------------------------------------------------------===//

#ifndef UNITTESTS_TRANSFORMS_TRANSFORMTESTHELPERS_H
#define UNITTESTS_TRANSFORMS_TRANSFORMTESTHELPERS_H

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/StringRef.h"

#include <string>
#include <vector>

namespace mlir {
namespace velkir {
/// The last operation nested in `root` (in walk order) that carries
/// `test.id = "<id>"`, or null when there is none.
inline Operation *findOpByTestId(Operation *root, llvm::StringRef id) {
  Operation *found = nullptr;
  root->walk([&](Operation *candidate) {
    if (auto attr = candidate->getAttrOfType<StringAttr>("test.id"))
      if (attr.getValue() == id)
        found = candidate;
  });
  return found;
}

/// Collects the messages of the errors emitted on `ctx` while `body` runs.
template <typename Fn>
std::vector<std::string> collectErrors(MLIRContext &ctx, Fn &&body) {
  std::vector<std::string> errors;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diagnostic) {
    if (diagnostic.getSeverity() == DiagnosticSeverity::Error)
      errors.push_back(diagnostic.str());
    return success();
  });
  body();
  return errors;
}

} // namespace velkir
} // namespace mlir

#endif // UNITTESTS_TRANSFORMS_TRANSFORMTESTHELPERS_H

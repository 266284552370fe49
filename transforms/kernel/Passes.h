//===- Passes.h - declarations of the system's passes -----------*- C++ -*-===//
//
// The chief header of the passes: the generated option structs and create
// functions of every pass of the velkir pass group and of the orvvec pass
// group. Registration is instantiated only by tools/registration, so
// including this header pulls in no pass library.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_PASSES_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_PASSES_H

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"

#include <memory>

namespace mlir {
namespace velkir {

#define GEN_PASS_DECL
#include "transforms/kernel/Passes.h.inc"

} // namespace velkir

namespace orvvec {

#define GEN_PASS_DECL
#include "transforms/kernel/OrvVecPasses.h.inc"

} // namespace orvvec
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_PASSES_H

//===- KernelSystemOps.cpp - kernel, host and system operation classes ----===//
//
// The generated classes of ops/KernelSystemOps.td, the block-count check and
// the callee check of `kernel_launch` and the pipe model of `xcomm_init`,
// whose core follows its `core` attribute.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"

#include "mlir/IR/Matchers.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/Interfaces/FunctionInterfaces.h"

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

InFlightDiagnostic KernelLaunchOp::emitMissingHostMarkerError() {
  InFlightDiagnostic diag = emitError() << "kernel launch in function ";
  if (auto launcher = (*this)->getParentOfType<FunctionOpInterface>())
    diag << "@" << launcher.getName();
  else
    diag << "<none>";
  return std::move(diag << " requires " << attr::kHost
                        << " on that function");
}

LogicalResult KernelLaunchOp::checkConstantBlockCount() {
  std::optional<int64_t> blocks = getConstantBlockCount();
  if (!blocks || (*blocks >= 0 && *blocks <= kMaxBlockCount))
    return success();
  return emitOpError() << "block count " << *blocks
                       << " does not fit the launch: it takes 0 to "
                       << kMaxBlockCount << " blocks";
}

/// The kernels a launch of `callee` starts: the function of that name, a
/// device function (any function not marked `velkir.host` is one), or, once
/// the mixed-kernel split has replaced it, the device functions of the
/// kernel group of that name. Empty when there are none, or when the name
/// belongs to something else.
static SmallVector<FunctionOpInterface, 2>
findLaunchedKernels(KernelLaunchOp launch, SymbolTableCollection &symbolTable) {
  SmallVector<FunctionOpInterface, 2> kernels;
  Operation *symbol =
      symbolTable.lookupNearestSymbolFrom(launch, launch.getCalleeAttr());
  if (symbol) {
    if (auto function = dyn_cast<FunctionOpInterface>(symbol))
      kernels.push_back(function);
    return kernels;
  }
  Operation *table = SymbolTable::getNearestSymbolTable(launch);
  if (!table)
    return kernels;
  for (Region &region : table->getRegions())
    for (Block &block : region)
      for (auto function : block.getOps<FunctionOpInterface>()) {
        auto group = function->getAttrOfType<StringAttr>(attr::kKernelGroup);
        if (group && group.getValue() == launch.getCallee())
          kernels.push_back(function);
      }
  return kernels;
}

/// Whether `kernel` holds a SIMD vector function, before or after lowering:
/// a `velkir.vf` in SIMT mode becomes an `orvsimt.vf`, the form a pure-SIMT
/// kernel holds.
static bool holdsSimdVf(FunctionOpInterface kernel) {
  return kernel
      ->walk([](Operation *op) {
        auto mode = op->getAttrOfType<StringAttr>("velkir.vf_mode");
        bool simd = isa<orvvec::VfOp>(op) ||
                    (isa<VfOp>(op) && !(mode && mode.getValue() == "simt"));
        return simd ? WalkResult::interrupt() : WalkResult::advance();
      })
      .wasInterrupted();
}

LogicalResult
KernelLaunchOp::verifySymbolUses(SymbolTableCollection &symbolTable) {
  // Host code launches; device code runs on the cores and launches nothing.
  // A function with neither marker is taken as host here (the translation,
  // which writes host code only for `velkir.host`, asks for the marker).
  if (auto launcher = (*this)->getParentOfType<FunctionOpInterface>();
      launcher && launcher->hasAttr(attr::kDevice))
    return emitOpError() << "launches from function @" << launcher.getName()
                         << " marked " << attr::kDevice << "; only "
                         << attr::kHost << " functions launch kernels";

  SmallVector<FunctionOpInterface, 2> kernels =
      findLaunchedKernels(*this, symbolTable);
  if (kernels.empty())
    return emitOpError() << "callee @" << getCallee()
                         << " is neither a function nor the name of a "
                            "kernel group";
  for (FunctionOpInterface kernel : kernels) {
    if (kernel->hasAttr(attr::kHost))
      return emitOpError() << "callee @" << kernel.getName() << " is marked "
                           << attr::kHost
                           << (kernel->hasAttr(attr::kDevice)
                                   ? " as well as velkir.device"
                                   : "")
                           << "; a launch starts a device kernel";
    if (kernel->hasAttr(attr::kPureSimt) && holdsSimdVf(kernel))
      return emitOpError() << "callee @" << kernel.getName() << " is marked "
                           << attr::kPureSimt
                           << " but holds a SIMD vector function";
    // A lowered kernel without parameters reaches its arguments only
    // through GM allocations that name a launch argument by position
    // (`velkir.arg_index`, checked against the launch by the translation):
    // it takes what the launch passes.
    ArrayRef<Type> parameters = kernel.getArgumentTypes();
    if (parameters.empty())
      continue;
    if (parameters.size() != getArgs().size())
      return emitOpError() << "passes " << getArgs().size()
                           << " arguments to callee @" << kernel.getName()
                           << ", which takes " << parameters.size();
    for (auto [position, pair] :
         llvm::enumerate(llvm::zip_equal(getArgs(), parameters))) {
      auto [argument, parameter] = pair;
      if (argument.getType() != parameter)
        return emitOpError()
               << "argument #" << position << " of type " << argument.getType()
               << " does not match parameter type " << parameter
               << " of callee @" << kernel.getName();
    }
  }
  return success();
}

#define GET_OP_CLASSES
#include "dialect/velkir/KernelSystemOps.cpp.inc"

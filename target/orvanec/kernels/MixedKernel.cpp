//===- MixedKernel.cpp - a cube half and a vector half as one kernel -----===//
//
// The kernel split leaves a kernel that uses both core types as two
// functions of one group, "<base>_aic" and "<base>_aiv". The host still
// launches "<base>", so the group becomes one `__global__` kernel of the
// mixed task type: the shared parameters, the prologue and the buffers of
// both halves at kernel scope, and the two bodies in branches guarded by
// the core macros. Both halves address the same tensors: their GM
// allocations are bound by argument position, and the entry-block
// arguments at one launch position share one parameter name.
//
// The halves synchronize through arrays of the `IntraBlock` structure,
// whose text the module driver writes once; the cube half declares the
// arrays and the vector half reuses them in order.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/kernels/HelperLibrary.h"
#include "target/orvanec/KernelCommon.h"
#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/CIdentifier.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
// Generated from resources/intra_block.h.
constexpr char kIntraBlockText[] =
#include "target/orvanec/intra_block.inc"
    ;

/// The names the kernel's tensors get, and which are taken.
struct MixTensorNames {
  const KernelLaunchArguments &launch;
  llvm::SmallVector<std::string> gmNames;
  llvm::SmallVector<bool> claimed;
};

/// Whether an operation is one of the intra-block operations, which are
/// recognised by name.
bool isIntraBlockOperation(Operation *op) {
  StringRef name = op->getName().getStringRef();
  return name == "velkir.intrablock_init" || name == "velkir.intrablock_call";
}

bool containsIntraBlockOperation(func::FuncOp function) {
  return function
      .walk([](Operation *op) {
        return isIntraBlockOperation(op) ? WalkResult::interrupt()
                                         : WalkResult::advance();
      })
      .wasInterrupted();
}

/// The fixed-length arrays that hold intra-block elements, in textual order.
SmallVector<velkir::AllocArrayOp> getIntraBlockArrays(func::FuncOp function) {
  SmallVector<velkir::AllocArrayOp> arrays;
  function.walk([&](velkir::AllocArrayOp array) {
    if (array->getAttr(velkir::attr::kIntraBlock))
      arrays.push_back(array);
  });
  return arrays;
}

/// Binds the GM allocations of one half to the tensors of the launch: by
/// argument position, the first allocation for a position creating the
/// tensor's name. An allocation without a usable position must not stand
/// for a tensor its element type could match: the two halves hold clones
/// of one allocation, and binding by type would give them different
/// tensors.
bool bindMixGmAllocations(OrvaneCEmitter &emitter, func::FuncOp function,
                          MixTensorNames &tensors) {
  const KernelLaunchArguments &launch = tensors.launch;
  WalkResult result = function.walk([&](memref::AllocOp alloc) {
    if (!orvenum::hasMemRefSpace(alloc.getType(),
                                 orvenum::memref_space::kGM) ||
        alloc->hasAttr(velkir::attr::kDebugCounterId) ||
        isBodyAllocation(alloc))
      return WalkResult::advance();
    if (auto index =
            alloc->getAttrOfType<IntegerAttr>(velkir::attr::kArgIndex)) {
      auto ordinal = launch.tensorOrdinals.find(
          static_cast<uint32_t>(index.getValue().getSExtValue()));
      if (ordinal != launch.tensorOrdinals.end()) {
        unsigned k = ordinal->second;
        if (!tensors.claimed[k]) {
          tensors.gmNames[k] = emitter.freshName("gm");
          tensors.claimed[k] = true;
        }
        emitter.valueNames[alloc.getResult()] = tensors.gmNames[k];
        return WalkResult::advance();
      }
      // Without a launch and without parameters the group has no argument
      // for the allocation to stand for.
      if (launch.records.empty()) {
        alloc.emitError("GM allocation names a kernel argument, but nothing "
                        "launches its mixed kernel group and the group's "
                        "functions take no parameters; a velkir.host "
                        "launcher is needed");
        return WalkResult::interrupt();
      }
    }
    Type element = alloc.getType().getElementType();
    for (auto [k, type] : llvm::enumerate(launch.tensorTypes)) {
      if (tensors.claimed[k] || type.getPointer().getDtype() != element)
        continue;
      alloc.emitError("GM allocation in a mixed kernel group requires "
                      "velkir.arg_index");
      return WalkResult::interrupt();
    }
    return WalkResult::advance();
  });
  return !result.wasInterrupted();
}

/// Names the on-chip allocations of one half and appends them to the
/// kernel's lists.
void bindOnChipBufferNames(OrvaneCEmitter &emitter, func::FuncOp function,
                           SmallVectorImpl<memref::AllocOp> &allocs,
                           SmallVectorImpl<std::string> &names) {
  function.walk([&](memref::AllocOp alloc) {
    if (orvenum::hasMemRefSpace(alloc.getType(), orvenum::memref_space::kGM))
      return;
    std::string name = emitter.freshName("buf");
    emitter.valueNames[alloc.getResult()] = name;
    allocs.push_back(alloc);
    names.push_back(std::move(name));
  });
}

void writeIntraBlockArray(OrvaneCEmitter &emitter, velkir::AllocArrayOp array,
                          StringRef name) {
  emitter.indent() << "IntraBlock " << name << "["
                   << cast<velkir::ArrayType>(array.getType()).getLength()
                   << "];\n";
}

/// The cube half declares its intra-block arrays and sets up their
/// elements; the vector half's arrays reuse them in order, and only the
/// surplus ones are declared anew.
void emitIntraBlockArrays(OrvaneCEmitter &emitter, func::FuncOp aic,
                          func::FuncOp aiv) {
  SmallVector<std::string> declared;
  for (velkir::AllocArrayOp array : getIntraBlockArrays(aic)) {
    std::string name = emitter.bindValueName(array.getResult(),
                                             "intrablocknbuf");
    writeIntraBlockArray(emitter, array, name);
    declared.push_back(std::move(name));
  }
  aic.walk([&](Operation *op) { emitter.emitIntraBlockInitOp(op); });
  size_t next = 0;
  for (velkir::AllocArrayOp array : getIntraBlockArrays(aiv)) {
    if (emitter.valueNames.count(array.getResult()))
      continue;
    if (next < declared.size()) {
      emitter.valueNames[array.getResult()] = declared[next++];
      continue;
    }
    std::string name = emitter.freshName("intrablocknbuf");
    emitter.valueNames[array.getResult()] = name;
    writeIntraBlockArray(emitter, array, name);
  }
}
} // namespace

llvm::StringRef mlir::orvanec::getIntraBlockText() {
  return llvm::StringRef(kIntraBlockText, sizeof(kIntraBlockText) - 1);
}

bool OrvaneCEmitter::emitCoreBranch(
    StringRef guard, func::FuncOp function,
    const llvm::DenseMap<uint32_t, unsigned> &tensorOrdinals,
    ArrayRef<std::string> gmNames, const KernelControlModes *matrixModes) {
  std::string savedGuard = std::exchange(currentCoreGuard, guard.str());
  InLineDeclarations savedDeclarations = saveInLineDeclarations();
  indent() << "if " << guard << " {\n";
  ++indentLevel;
  if (matrixModes)
    emitMatrixControlSetup(*this, *matrixModes);
  bool ok = true;
  for (Operation &op : function.getBody().front()) {
    if (isKernelBodyOperation(op) && !emitDeviceOp(&op)) {
      ok = false;
      break;
    }
  }
  emitDebugCounterStores(function, tensorOrdinals, gmNames);
  if (ok && matrixModes)
    emitMatrixControlClear(*this, *matrixModes);
  --indentLevel;
  indent() << "}\n";
  restoreInLineDeclarations(std::move(savedDeclarations));
  currentCoreGuard = std::move(savedGuard);
  return ok;
}

bool OrvaneCEmitter::emitMixKernel(func::FuncOp aic, func::FuncOp aiv) {
  for (func::FuncOp half : {aic, aiv}) {
    if (half.isExternal()) {
      half.emitError() << "device kernel '" << half.getSymName()
                       << "' has no body to translate";
      return false;
    }
  }

  // 1. The base name, which the group key must be: it becomes the kernel's
  // C name.
  StringRef symbol = aic.getSymName();
  StringRef base = symbol.size() < 4 ? symbol : symbol.drop_back(4);
  StringRef key;
  if (auto group = aic->getAttrOfType<StringAttr>(velkir::attr::kKernelGroup))
    key = group.getValue();
  if (!velkir::isPlainCIdentifier(key) || key != base) {
    aic.emitError() << "kernel_group '" << key
                    << "' must be a C identifier equal to its AIC member's "
                       "name without the last four characters";
    return false;
  }

  // On-chip allocations must be declarable before anything is written.
  for (func::FuncOp half : {aic, aiv}) {
    WalkResult checked = half.walk([&](memref::AllocOp alloc) {
      if (orvenum::hasMemRefSpace(alloc.getType(),
                                  orvenum::memref_space::kGM) ||
          checkOnChipAllocation(alloc))
        return WalkResult::advance();
      return WalkResult::interrupt();
    });
    if (checked.wasInterrupted())
      return false;
  }

  // 2. to 5. Launch arguments, then the names of tensors and scalars. A
  // group that nothing launches takes the parameters of its functions,
  // which the split copied from the one kernel; no host code declared the
  // structures they are passed in, so they are declared here.
  KernelLaunchArguments launch = collectKernelLaunchArguments(*this, base);
  if (launch.records.empty()) {
    launch = collectKernelParameterArguments(aic);
    for (const KernelLaunchArgument &arg : launch.records)
      emitKernelArgStructFor(arg.type);
  }
  MixTensorNames tensors{launch, {}, {}};
  tensors.gmNames.resize(launch.tensorTypes.size());
  tensors.claimed.resize(launch.tensorTypes.size(), false);
  if (!bindMixGmAllocations(*this, aic, tensors) ||
      !bindMixGmAllocations(*this, aiv, tensors))
    return false;
  for (auto [k, claimed] : llvm::enumerate(tensors.claimed))
    if (!claimed)
      tensors.gmNames[k] = freshName("gm");
  Block &aicEntry = aic.getBody().front();
  Block &aivEntry = aiv.getBody().front();
  auto bindArgument = [&](uint32_t position, const std::string &name) {
    for (Block *entry : {&aicEntry, &aivEntry})
      if (position < entry->getNumArguments())
        valueNames[entry->getArgument(position)] = name;
  };
  llvm::DenseMap<uint32_t, std::string> scalarNames;
  for (const KernelLaunchArgument &arg : launch.records) {
    if (arg.isTensor)
      continue;
    std::string name = freshName("arg");
    bindArgument(arg.position, name);
    scalarNames[arg.position] = std::move(name);
  }

  // 6. The VF functions of the vector half, under the base name.
  vfFunctionNames.clear();
  if (!emitVfFunctions(aiv, base))
    return false;
  clearInLineDeclarations();
  KernelKindTable[base.str()] = {4u, 2u};

  // 7. Signature.
  os << "__global__ __aicore__ void " << base << "(";
  llvm::interleave(
      launch.records, os,
      [&](const KernelLaunchArgument &arg) {
        if (arg.isTensor) {
          const std::string &name =
              tensors.gmNames[launch.tensorOrdinals.lookup(arg.position)];
          bindArgument(arg.position, name + "_arg");
          os << getKernelArgTensorStructName(
                    cast<velkir::TensorType>(arg.type))
             << " " << name << "_arg";
          return;
        }
        os << getCTypeName(arg.type, aic) << " " << scalarNames[arg.position];
      },
      ", ");
  os << ")\n{\n";
  ++indentLevel;

  // 8. and 9. Task type, unpacking and prologue.
  indent() << "KERNEL_TASK_TYPE_DEFAULT(KERNEL_TYPE_MIX_AIC_1_2);\n";
  emitTensorUnpacking(*this, launch.tensorTypes, tensors.gmNames);
  emitKernelPrologue();
  os << "\n";

  // 10. FP8 saturation, for the vector half's casts.
  bool fp8Saturation = hasSaturatingCast(aiv);
  if (fp8Saturation)
    emitFp8SaturationSetup(*this);

  // 11. and 12. The buffers of both halves, at kernel scope.
  SmallVector<memref::AllocOp> onChipAllocs;
  SmallVector<std::string> bufferNames;
  bindOnChipBufferNames(*this, aic, onChipAllocs, bufferNames);
  bindOnChipBufferNames(*this, aiv, onChipAllocs, bufferNames);
  if (!emitKernelBufferDeclarations(*this, onChipAllocs, bufferNames,
                                    containsSimtVf(aic) ||
                                        containsSimtVf(aiv)))
    return false;

  // 13. Intra-block arrays.
  if (containsIntraBlockOperation(aic) || containsIntraBlockOperation(aiv))
    emitIntraBlockArrays(*this, aic, aiv);

  // 14. to 16. The two branches. The cube half sets the matrix modes of its
  // own multiply-accumulates and clears them again.
  KernelControlModes matrixModes;
  scanMatrixControlModes(aic, matrixModes);
  if (!emitCoreBranch("ORVANE_IS_AIC", aic, launch.tensorOrdinals,
                      tensors.gmNames, &matrixModes))
    return false;
  os << "\n";
  if (!emitCoreBranch("ORVANE_IS_AIV", aiv, launch.tensorOrdinals,
                      tensors.gmNames, nullptr))
    return false;

  // 17. and 18.
  if (fp8Saturation) {
    os << "\n";
    emitFp8SaturationRestore(*this);
  }
  --indentLevel;
  os << "}\n";
  return true;
}

//===- DeviceKernel.cpp - single-core device kernels ---------------------===//
//
// One device kernel becomes one `__global__` function: its VF functions
// first, then the signature, the unpacking of its tensor arguments, the
// control-register prologue, the control modes its operations need, the
// on-chip buffers, the body through the dispatcher, the debug counter
// stores and the epilogue.
//
// The parameter list comes from the host side: the first launch of the
// kernel in a host function gives the argument types, and the kernel's
// global-memory allocations stand for its tensor arguments.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/KernelCommon.h"
#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// Whether the type is a 64-bit integer of any signedness.
bool isInteger64(Type type) {
  auto integer = dyn_cast<IntegerType>(type);
  return integer && integer.getWidth() == 64;
}
} // namespace

bool orvanec::isBodyAllocation(memref::AllocOp alloc) {
  return !alloc->hasAttr(velkir::attr::kArgIndex) &&
         !alloc->hasAttr(velkir::attr::kByteOffset) &&
         isInteger64(alloc.getType().getElementType());
}

bool orvanec::isKernelBodyOperation(Operation &op) {
  if (isa<func::ReturnOp>(op))
    return false;
  if (auto alloc = dyn_cast<memref::AllocOp>(op))
    return orvenum::hasMemRefSpace(alloc.getType(),
                                   orvenum::memref_space::kGM) &&
           isBodyAllocation(alloc);
  return true;
}

/// The launch arguments of the types `types`, in order.
static KernelLaunchArguments getKernelLaunchArguments(TypeRange types) {
  KernelLaunchArguments result;
  for (auto [position, type] : llvm::enumerate(types))
    result.records.push_back(
        {static_cast<uint32_t>(position), type, isa<velkir::TensorType>(type)});
  for (const KernelLaunchArgument &arg : result.records) {
    if (!arg.isTensor)
      continue;
    result.tensorOrdinals[arg.position] = result.tensorTypes.size();
    result.tensorTypes.push_back(cast<velkir::TensorType>(arg.type));
  }
  return result;
}

KernelLaunchArguments
orvanec::collectKernelLaunchArguments(OrvaneCEmitter &emitter,
                                      StringRef callee) {
  if (auto launch = dyn_cast_or_null<velkir::KernelLaunchOp>(
          emitter.findFirstKernelLaunch(callee)))
    return getKernelLaunchArguments(launch.getArgs().getTypes());
  return KernelLaunchArguments();
}

KernelLaunchArguments
orvanec::collectKernelParameterArguments(func::FuncOp kernel) {
  return getKernelLaunchArguments(kernel.getArgumentTypes());
}

void orvanec::emitTensorUnpacking(OrvaneCEmitter &emitter,
                                  ArrayRef<velkir::TensorType> tensorTypes,
                                  ArrayRef<std::string> gmNames) {
  for (auto [ordinal, type] : llvm::enumerate(tensorTypes)) {
    emitter.indent();
    emitter.os << "__gm__ "
               << getOrvScalarTypeName(type.getPointer().getDtype()) << "* "
               << gmNames[ordinal] << " = " << gmNames[ordinal]
               << "_arg.ptr;\n";
  }
}

bool orvanec::containsSimtVf(Operation *root) {
  return root->walk([](orvsimt::VfOp) { return WalkResult::interrupt(); })
      .wasInterrupted();
}

bool orvanec::emitKernelBufferDeclarations(OrvaneCEmitter &emitter,
                                           ArrayRef<memref::AllocOp> allocs,
                                           ArrayRef<std::string> names,
                                           bool pooled) {
  if (pooled)
    return emitter.emitOnChipBufferDeclarations(allocs, names);
  for (auto [alloc, name] : llvm::zip(allocs, names))
    if (!emitter.emitBufferDeclaration(alloc, name))
      return false;
  emitter.os << "\n";
  return true;
}

bool orvanec::hasSaturatingCast(Operation *root) {
  return root
      ->walk([](orvvec::VCastOp cast) {
        return cast.getSaturate() ? WalkResult::interrupt()
                                  : WalkResult::advance();
      })
      .wasInterrupted();
}

void orvanec::scanMatrixControlModes(Operation *root,
                                     KernelControlModes &modes) {
  root->walk([&](orvcube::MmadOp mmad) {
    if (mmad.getMxMode())
      modes.matrixLayout = true;
    auto [start, length] = mmad.getODSOperandIndexAndLength(2);
    if (length > 0 &&
        isa<velkir::ZuFloat8Type>(
            getElementTypeOrSelf(mmad->getOperand(start).getType())))
      modes.zuFloat8 = true;
  });
}

void orvanec::emitFp8SaturationSetup(OrvaneCEmitter &emitter) {
  emitter.indent() << "uint64_t tolverndsl_fp8_ctrl = orv_get_ctrl();\n";
  emitter.indent() << "orv_set_ctrl(tolverndsl_fp8_ctrl & ~(1ULL << 48));  "
                      "// FP8_SAT_MODE_BIT\n\n";
}

void orvanec::emitFp8SaturationRestore(OrvaneCEmitter &emitter) {
  emitter.indent() << "orv_set_ctrl(tolverndsl_fp8_ctrl);  // restore CTRL\n";
}

void orvanec::emitMatrixControlSetup(OrvaneCEmitter &emitter,
                                     const KernelControlModes &modes) {
  if (modes.matrixLayout)
    emitter.indent() << "orv_set_ctrl(orv_get_ctrl() | (1ULL << 51));  "
                        "// MM_LAYOUT_MODE_BIT\n\n";
  if (modes.zuFloat8)
    emitter.indent() << "orv_set_ctrl(orv_get_ctrl() | 0x200000000000ULL);  "
                        "// ZUFLOAT8_MMAD_CTRL\n\n";
}

void orvanec::emitMatrixControlClear(OrvaneCEmitter &emitter,
                                     const KernelControlModes &modes) {
  if (modes.matrixLayout)
    emitter.indent() << "orv_set_ctrl(orv_get_ctrl() & ~(1ULL << 51));  "
                        "// clear MM_LAYOUT_MODE_BIT\n";
  if (modes.zuFloat8)
    emitter.indent() << "orv_set_ctrl(orv_get_ctrl() & ~0x200000000000ULL);  "
                        "// clear ZUFLOAT8_MMAD_CTRL\n";
}

Operation *OrvaneCEmitter::findFirstKernelLaunch(StringRef callee) {
  if (!kernelLaunchesScanned) {
    kernelLaunchesScanned = true;
    for (auto func : module.getOps<func::FuncOp>()) {
      if (!func->hasAttr(velkir::attr::kHost))
        continue;
      func.walk([&](velkir::KernelLaunchOp launch) {
        firstKernelLaunches.try_emplace(launch.getCallee(), launch);
      });
    }
  }
  return firstKernelLaunches.lookup(callee);
}

void OrvaneCEmitter::emitKernelPrologue() {
  static constexpr StringLiteral lines[] = {
      "orv_init();",
      "orv_set_ctrl(0x1000000000000008ULL | (orv_get_ctrl() & (1ULL << 48)));"
      "  // reset CTRL like OrvaneC InitSocState",
      "orv_set_gm2l1_loop_size(1, 1);",
      "orv_set_gm2ub_loop_size(1, 1);",
      "orv_set_ub2gm_loop_size(1, 1);",
      "orv_set_l0c2gm_config(0, 0, false);",
      "orv_set_l0c2gm_nz2nd(0, 0, 0);",
      "orv_set_l0c_copy_prequant(0);",
      "orv_set_l0c2gm_quant_post(0);",
      "orv_set_l0c2gm_relu_alpha(0);",
      "float tolverndsl_lrelu_alpha = 0.0f;",
      "orv_set_l0c2gm_lrelu_alpha(tolverndsl_lrelu_alpha);",
      "orv_set_l0c2gm_channel_para(0);",
      "orv_set_copy_pad_val(static_cast<uint32_t>(0));",
      "orv_set_ndim_pad_value(static_cast<uint32_t>(0));",
      "orv_set_gm2l1_pad(static_cast<uint32_t>(0));",
      "orv_set_l13d_padding(static_cast<uint64_t>(0));",
      "orv_set_l12l0_padding_val(static_cast<uint64_t>(0));",
  };
  for (StringRef line : lines) {
    indent();
    os << line << "\n";
  }
}

bool OrvaneCEmitter::emitDeviceKernel(func::FuncOp kernel) {
  StringRef symbol = kernel.getSymName();
  if (kernel.isExternal()) {
    kernel.emitError() << "device kernel '" << symbol
                       << "' has no body to translate";
    return false;
  }

  // 1. Allocations, in textual order.
  SmallVector<memref::AllocOp> gmAllocs;
  SmallVector<memref::AllocOp> onChipAllocs;
  kernel.walk([&](memref::AllocOp alloc) {
    if (!orvenum::hasMemRefSpace(alloc.getType(), orvenum::memref_space::kGM))
      onChipAllocs.push_back(alloc);
    else if (!isBodyAllocation(alloc))
      gmAllocs.push_back(alloc);
  });
  for (memref::AllocOp alloc : onChipAllocs)
    if (!checkOnChipAllocation(alloc))
      return false;

  // 5. and 6. Launch arguments and tensor ordinals.
  KernelLaunchArguments launch = collectKernelLaunchArguments(*this, symbol);
  ArrayRef<KernelLaunchArgument> launchArgs = launch.records;
  llvm::DenseMap<uint32_t, unsigned> &tensorOrdinals = launch.tensorOrdinals;
  ArrayRef<velkir::TensorType> tensorTypes = launch.tensorTypes;

  // 7. GM allocations fill the tensor slots: by argument index first, then
  // the remaining ones in order, each only into a slot of its element type.
  SmallVector<memref::AllocOp> slots(tensorTypes.size());
  SmallVector<memref::AllocOp> unmatched;
  for (memref::AllocOp alloc : gmAllocs) {
    auto index = alloc->getAttrOfType<IntegerAttr>(velkir::attr::kArgIndex);
    if (index) {
      auto ordinal = tensorOrdinals.find(
          static_cast<uint32_t>(index.getValue().getSExtValue()));
      if (ordinal != tensorOrdinals.end() && ordinal->second < slots.size()) {
        if (slots[ordinal->second]) {
          kernel.emitError()
              << "multiple GM allocations map to argument index "
              << index.getValue().getSExtValue();
          return false;
        }
        slots[ordinal->second] = alloc;
        continue;
      }
    }
    unmatched.push_back(alloc);
  }
  auto nextUnmatched = unmatched.begin();
  for (auto [ordinal, slot] : llvm::enumerate(slots)) {
    if (slot || nextUnmatched == unmatched.end())
      continue;
    Type sourceElement = nextUnmatched->getType().getElementType();
    Type tensorElement = tensorTypes[ordinal].getPointer().getDtype();
    if (sourceElement != tensorElement) {
      nextUnmatched->emitError()
          << "GM allocation of element type " << sourceElement
          << " cannot stand for kernel tensor argument " << ordinal
          << " of element type " << tensorElement;
      return false;
    }
    slot = *nextUnmatched++;
  }
  SmallVector<memref::AllocOp> extraParams(nextUnmatched, unmatched.end());

  // 2. VF functions, before anything of the kernel itself.
  vfFunctionNames.clear();
  if (!emitVfFunctions(kernel, symbol))
    return false;

  // 3. A fresh name table and no state variable of earlier code.
  valueNames.clear();
  clearInLineDeclarations();

  // 4. Kernel kind.
  bool cube = false;
  if (auto core = kernel->getAttrOfType<StringAttr>(velkir::attr::kCore))
    cube = core.getValue() == "aic";
  KernelKindTable[symbol.str()] = cube ? std::make_pair(0u, 0u)
                                       : std::make_pair(2u, 0u);

  // 8. and 9. Signature and parameters.
  if (pureSimt)
    os << "__global__ __launch_bounds__(" << kSimtLaunchBounds << ") void "
       << symbol << "(";
  else
    os << (cube ? "__cube__" : "__vector__") << " __global__ __aicore__ void "
       << symbol << "(";
  Block &entry = kernel.getBody().front();
  SmallVector<std::string> gmNames(tensorTypes.size());
  bool firstParam = true;
  auto separate = [&]() {
    if (!firstParam)
      os << ", ";
    firstParam = false;
  };
  for (const KernelLaunchArgument &arg : launchArgs) {
    separate();
    if (arg.isTensor) {
      unsigned ordinal = tensorOrdinals[arg.position];
      std::string name = freshName("gm");
      if (memref::AllocOp alloc = slots[ordinal])
        valueNames[alloc.getResult()] = name;
      gmNames[ordinal] = name;
      if (arg.position < entry.getNumArguments())
        valueNames[entry.getArgument(arg.position)] = name + "_arg";
      os << getKernelArgTensorStructName(cast<velkir::TensorType>(arg.type))
         << " " << name << "_arg";
      continue;
    }
    std::string name = freshName("arg");
    if (arg.position < entry.getNumArguments())
      valueNames[entry.getArgument(arg.position)] = name;
    os << getCTypeName(arg.type, kernel) << " " << name;
  }
  for (memref::AllocOp alloc : extraParams) {
    std::string name = freshName("gm");
    valueNames[alloc.getResult()] = name;
    separate();
    os << "__gm__ " << getOrvScalarTypeName(alloc.getType().getElementType())
       << "* " << name;
  }
  os << ")\n{\n";
  ++indentLevel;

  // 10. Tensor unpacking.
  emitTensorUnpacking(*this, tensorTypes, gmNames);

  // 11. Prologue.
  if (!pureSimt)
    emitKernelPrologue();
  os << "\n";

  // 12. Control modes.
  KernelControlModes modes;
  modes.fp8Saturation = hasSaturatingCast(kernel);
  scanMatrixControlModes(kernel, modes);
  if (modes.fp8Saturation)
    emitFp8SaturationSetup(*this);
  emitMatrixControlSetup(*this, modes);

  // 13. On-chip buffers.
  SmallVector<std::string> bufferNames;
  for (memref::AllocOp alloc : onChipAllocs) {
    std::string name = freshName("buf");
    valueNames[alloc.getResult()] = name;
    bufferNames.push_back(std::move(name));
  }
  if (!emitKernelBufferDeclarations(*this, onChipAllocs, bufferNames,
                                    pureSimt || containsSimtVf(kernel)))
    return false;

  // 14. The mask of vector kernels.
  if (!pureSimt && !cube) {
    indent();
    os << "vector_bool vmask;\n";
  }

  // 15. Body.
  for (Operation &op : entry)
    if (isKernelBodyOperation(op) && !emitDeviceOp(&op))
      return false;

  // 16. Debug counters.
  emitDebugCounterStores(kernel, tensorOrdinals, gmNames);

  // 17. Epilogue.
  emitMatrixControlClear(*this, modes);
  if (modes.fp8Saturation)
    emitFp8SaturationRestore(*this);

  // 18.
  --indentLevel;
  os << "}\n";
  return true;
}

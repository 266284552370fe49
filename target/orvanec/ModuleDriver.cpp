//===- ModuleDriver.cpp - output order, argument and data structures ------===//
//
// `emitModule` validates the module and scans its features before writing
// anything, then writes in a fixed order: header comments, include lines,
// the device helper library (or the pure-SIMT override), the debug texts,
// the data-structure declarations, the host ABI declarations, the cross-core
// helper, the intra-block structure, the kernel argument tensor structures,
// the kernels (kernel groups first) and the host stubs.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"

#include "target/orvanec/kernels/HelperLibrary.h"
#include "target/orvanec/host/HostEmission.h"
#include "target/orvanec/ModuleValidation.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/BuiltinAttributes.h"
#include "llvm/ADT/MapVector.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace attr = mlir::velkir::attr;

/// The version of the packed host call frame the stubs implement.
static constexpr unsigned kHostAbiVersion = 9;

/// Writes the include lines chosen by the features, in their fixed order.
static void emitIncludes(llvm::raw_ostream &os,
                         const OrvaneCFeatureSet &features, bool pureSimt,
                         bool hasDataStructs) {
  if (!pureSimt)
    os << "#include \"c_api/orv_simd.h\"\n";
  if (features.hasSimt)
    os << "#include \"simt_api/orv_simt.h\"\n";
  if (features.simtUsesFp16)
    os << "#include \"simt_api/orv_fp16.h\"\n";
  if (features.simtUsesBf16)
    os << "#include \"simt_api/orv_bf16.h\"\n";
  if (features.simtUsesFp8)
    os << "#include \"simt_api/orv_fp8.h\"\n";
  if (features.needsScalarCompute)
    os << "#include \"c_api/scalar_compute/scalar_compute.h\"\n";
  // Both conditions must hold: a pure SIMT module leaves this include out even when the scan asked
  // for it, just as it leaves out the SIMD header above.
  if (features.needsKernelOperator && !pureSimt)
    os << "#include \"kernel_operator.h\"\n";
  if (features.needsDump)
    os << "#include \"utils/debug/orv_dump.h\"\n";
  if (features.needsVfDebug)
    os << "#include \"basic_api/kernel_common.h\"\n";
  if (features.needsAtomic)
    os << "#include \"c_api/atomic/atomic.h\"\n";
  if (features.needsRegCompute)
    os << "#include "
          "\"basic_api/reg_compute/kernel_reg_compute_vec_binary_intf.h\"\n";
  if (features.needsXcomm)
    os << "#include \"adv_api/xcomm/xcomm.h\"\n";
  // The host group already brings in `<cstddef>`, so the branch for data structures runs only
  // without host functions. Either way the header is there for the `offsetof` checks that
  // `emitDataStructDeclaration` writes.
  if (features.hasHostFunctions)
    os << "#include \"qdl/qdl_rt.h\"\n"
          "#include <cstddef>\n"
          "#include <cstdint>\n"
          "#include <cstring>\n";
  else if (hasDataStructs)
    os << "#include <cstddef>\n"; // for offsetof
}

// Types other than these two need no structure and are passed over silently. Callers may hand in
// the same type many times, because both emitters drop a structure whose name is already written.
void OrvaneCEmitter::emitKernelArgStructFor(Type type) {
  if (auto tensor = llvm::dyn_cast<velkir::TensorType>(type))
    emitKernelArgTensorStruct(tensor);
  else if (llvm::isa<velkir::DataStructRefType>(type))
    emitDataStructRefArgStruct();
}

/// Writes the device kernels: kernel groups in the order their keys are
/// first met, then the ungrouped kernels in module order.
static bool emitKernels(OrvaneCEmitter &emitter, ModuleOp module) {
  // A `MapVector` iterates in insertion order, which keeps the output the same from run to run; a
  // plain hash map would let the order of the groups vary.
  llvm::MapVector<StringRef, SmallVector<func::FuncOp, 2>> groups;
  SmallVector<func::FuncOp> ungrouped;
  for (func::FuncOp function : module.getOps<func::FuncOp>()) {
    // Host functions are not kernels; `emitModule` writes their stubs after this function has
    // returned.
    if (function->hasAttr(attr::kHost))
      continue;
    Attribute groupAttr = function->getAttr(attr::kKernelGroup);
    if (!groupAttr) {
      ungrouped.push_back(function);
      continue;
    }
    auto key = llvm::dyn_cast<StringAttr>(groupAttr);
    if (!key) {
      function.emitError() << "'" << attr::kKernelGroup
                           << "' must be a string attribute";
      return false;
    }
    groups[key.getValue()].push_back(function);
  }

  for (auto &[key, members] : groups) {
    func::FuncOp first = members.front();
    // A group with a single member has no partner to be mixed with and is written as an ordinary
    // kernel, whatever its core attribute says.
    if (members.size() == 1) {
      if (!emitter.emitDeviceKernel(first))
        return false;
      continue;
    }
    if (members.size() == 2) {
      func::FuncOp aic, aiv;
      for (func::FuncOp member : members) {
        auto core = member->getAttrOfType<StringAttr>(attr::kCore);
        if (!core)
          continue;
        // Each slot takes the first member that names its core, so the order of the two in the
        // module does not matter. With two "aic" members the second fills neither slot, `aiv`
        // stays null and the pair is rejected below; a member without a core attribute ends the
        // same way.
        if (!aic && core.getValue() == "aic")
          aic = member;
        else if (!aiv && core.getValue() == "aiv")
          aiv = member;
      }
      if (!aic || !aiv) {
        first.emitError() << "kernel_group '" << key
                          << "' has two members but is missing an aic/aiv "
                             "pair";
        return false;
      }
      if (!emitter.emitMixKernel(aic, aiv))
        return false;
      continue;
    }
    // Only three or more members reach this point, since a key enters the map together with its
    // first function and sizes one and two are handled above.
    first.emitError() << "kernel_group '" << key
                      << "' has an unexpected number of members: "
                      << members.size();
    return false;
  }

  for (func::FuncOp kernel : ungrouped)
    if (!emitter.emitDeviceKernel(kernel))
      return false;
  return true;
}

// Returns false on the first failure. The checks at the top fail before anything is written, but a
// kernel or stub that fails later leaves the text written so far in `os`, so a caller must look at
// the result before using the output.
bool OrvaneCEmitter::emitModule(ModuleOp moduleOp) {
  if (!moduleOp)
    return false;

  // Validation and naming, before any text.
  if (mlir::failed(
          velkir::verifyNoNestedModule(moduleOp, "OrvaneC translation")) ||
      !rejectUneliminatedOps(moduleOp))
    return false;
  // Set before the checks below, since some of them receive the emitter itself. They are chained
  // with `||`, so a later check runs only when the earlier ones passed.
  module = moduleOp;
  if (!checkPureSimtRule(*this, moduleOp) || !checkFunctions(moduleOp) ||
      !checkOperationTypes(moduleOp) ||
      !assignModuleDatastructNames(*this, moduleOp))
    return false;

  // Feature scan; the native-dump marker must be the very first line.
  OrvaneCFeatureSet features;
  scanModuleFeatures(features, moduleOp);
  if (features.nativeDumpRequiresBarAll)
    os << "// TOLVERNDSL_NATIVE_DUMP_REQUIRES_BARALL=1\n";
  // Runs after the marker is written but before the includes: every flag that `emitIncludes` reads
  // has to be settled by the time it is called.
  scanFunctionFeatures(features, moduleOp);
  // A pure-SIMT kernel is SIMT code even when its body holds no VF region:
  // the SIMT header declares its keywords and built-in variables.
  features.hasSimt |= pureSimt;

  if (features.hasHostFunctions)
    os << "// TOLVERNDSL_HOST_ABI_VERSION=" << kHostAbiVersion << "\n";
  // `needsB64` and `needsIntraBlock` are still unset here. That is fine because `emitIncludes`
  // does not read them; each is scanned just before the text it controls.
  emitIncludes(os, features, pureSimt, !datastructOrder.empty());
  os << "\n";

  if (!pureSimt) {
    os << getDeviceHelperLibraryText();
    features.needsB64 = scanNeedsB64(moduleOp);
    if (features.needsB64)
      os << "#include \"orv_ext/b64.h\"\n";
  } else {
    // The global-memory qualifier means nothing in pure SIMT code.
    os << "// TOLVERNDSL_PURE_SIMT=1\n"
          "#undef __gm__\n"
          "#define __gm__\n";
  }

  if (features.needsDump)
    os << getDebugBusDumpText() << getShapedDumpText();
  if (features.needsVfDebug)
    os << getVfDebugText();

  // The structures come ahead of the kernels and stubs, because C++ needs a complete type before
  // code can use its fields or size.
  for (velkir::DataStructType dataStruct : datastructOrder) {
    emitDataStructDeclaration(dataStruct);
    os << "\n";
  }

  if (features.hasHostFunctions)
    os << getHostAbiDeclarationsText();
  if (features.needsCrossCoreFftsHelper)
    os << getCrossCoreFftsHelperText();
  features.needsIntraBlock = scanNeedsIntraBlock(moduleOp);
  if (features.needsIntraBlock)
    os << getIntraBlockText();

  // Kernel argument tensor structures: what host functions receive and what
  // they pass to kernel launches.
  for (func::FuncOp function : moduleOp.getOps<func::FuncOp>()) {
    // An external function has no body, hence no entry block arguments and no launches to collect
    // from.
    if (!function->hasAttr(attr::kHost) || function.isExternal())
      continue;
    for (BlockArgument argument : function.getArguments())
      emitKernelArgStructFor(argument.getType());
    // A launch may pass types that are not among the host function's own parameters, so its
    // operands are collected as well. Structures must be out before `emitKernels` writes the code
    // that takes them.
    function.walk([&](velkir::KernelLaunchOp launch) {
      for (Value argument : launch.getArgs())
        emitKernelArgStructFor(argument.getType());
    });
  }

  if (!emitKernels(*this, moduleOp))
    return false;

  for (func::FuncOp function : moduleOp.getOps<func::FuncOp>()) {
    if (!function->hasAttr(attr::kHost))
      continue;
    os << "\n";
    if (!emitHostStub(function))
      return false;
  }
  // `failed` is the emitter's own state, so an error recorded there while writing fails the
  // translation even if every call above returned true. The member also hides the MLIR function of
  // that name, hence the qualified `mlir::failed` above.
  return !failed;
}

//===----------------------------------------------------------------------===//
// Kernel argument tensor structures
//===----------------------------------------------------------------------===//

void OrvaneCEmitter::emitKernelArgTensorStruct(velkir::TensorType type) {
  std::string name = getKernelArgTensorStructName(type);
  // The name is the key for duplicates: two tensor types that map to one name share the first
  // structure written. `emitDataStructRefArgStruct` uses the same set.
  if (!kernelArgTensorStructNames.insert(name).second)
    return;
  // The extents come from the number of leaves, not their values: three logical leaves give
  // `shape[3]` and `stride[3]`. The stride array is sized from the shape too, so both trees must
  // have equally many leaves.
  velkir::LeafVector logical;
  velkir::collectShapeLeaves(type.getLogicalLayout().getShape(), logical);
  os << "struct " << name << " {\n";
  os << "    __gm__ " << getOrvScalarTypeName(type.getPointer().getDtype())
     << "* ptr;\n";
  os << "    int64_t shape[" << logical.size() << "];\n";
  os << "    int64_t stride[" << logical.size() << "];\n";
  // Only an nd2nz tensor carries its physical layout as well. Its leaves are counted separately
  // because their number may differ from the logical one.
  if (type.getLayoutMapKind() == velkir::LayoutMapKind::nd2nz) {
    velkir::LeafVector physical;
    velkir::collectShapeLeaves(type.getPhysicalLayout().getShape(), physical);
    os << "    int64_t physical_shape[" << physical.size() << "];\n";
    os << "    int64_t physical_stride[" << physical.size() << "];\n";
  }
  os << "};\n\n";
}

// One fixed structure serves all data-structure references, whatever they refer to. Its fields
// match those of a tensor structure with one shape leaf and a byte pointer.
void OrvaneCEmitter::emitDataStructRefArgStruct() {
  if (!kernelArgTensorStructNames.insert(kDataStructRefArgStructName.str())
           .second)
    return;
  os << "struct " << kDataStructRefArgStructName << " {\n"
     << "    __gm__ uint8_t* ptr;\n"
     << "    int64_t shape[1];\n"
     << "    int64_t stride[1];\n"
     << "};\n\n";
}

//===----------------------------------------------------------------------===//
// Data-structure declarations
//===----------------------------------------------------------------------===//

void OrvaneCEmitter::emitDataStructDeclaration(velkir::DataStructType type) {
  StringRef name = type.getCName().getValue();
  ArrayAttr fieldNames = type.getFieldNames();
  ArrayAttr fieldTypes = type.getFieldTypes();
  ArrayRef<int64_t> offsets = type.getFieldOffsets().asArrayRef();
  // The three arrays run in parallel by field index, and the shortest sets the count so that no
  // index runs past an end. With three names, three types and two offsets, two fields are written.
  size_t count = std::min({fieldNames.size(), fieldTypes.size(),
                           offsets.size()});
  auto fieldName = [&](size_t index) {
    auto text = llvm::dyn_cast_or_null<StringAttr>(fieldNames[index]);
    return text ? text.getValue() : StringRef();
  };

  os << "struct " << name << " {\n";
  for (size_t index = 0; index < count; ++index) {
    auto typeAttr = llvm::dyn_cast_or_null<TypeAttr>(fieldTypes[index]);
    Type fieldType = typeAttr ? typeAttr.getValue() : Type();
    os << "    ";
    // C puts an array's length after the field name, so arrays cannot go through the plain "type
    // name" form: a length of 4 gives `T name[4];`.
    if (auto array = llvm::dyn_cast_or_null<velkir::ArrayType>(fieldType))
      os << getCTypeName(array.getElementType(), nullptr) << " "
         << fieldName(index) << "[" << array.getLength() << "];\n";
    else
      os << getCTypeName(fieldType, nullptr) << " " << fieldName(index) << ";\n";
  }
  os << "};\n";
  // The assertions make the C++ compiler confirm the layout recorded in the type. For a 4-byte
  // field followed by an 8-byte one aligned to 8, the offsets are 0 and 8 and the size is 16; a
  // recorded size of 12 would stop the build instead of letting fields be read from wrong places.
  os << "static_assert(sizeof(" << name << ") == " << type.getSize()
     << ", \"TolvernDSL datastruct sizeof mismatch: " << name << "\");\n";
  os << "static_assert(alignof(" << name << ") == " << type.getAlignment()
     << ", \"TolvernDSL datastruct alignof mismatch: " << name << "\");\n";
  // A second loop is needed because `offsetof` requires the complete structure, so these lines can
  // only follow its closing brace.
  for (size_t index = 0; index < count; ++index)
    os << "static_assert(offsetof(" << name << ", " << fieldName(index)
       << ") == " << offsets[index]
       << ", \"TolvernDSL datastruct offsetof mismatch: " << name << "."
       << fieldName(index) << "\");\n";
}

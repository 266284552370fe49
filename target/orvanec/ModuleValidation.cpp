//===- ModuleValidation.cpp - checks and feature scan of a module ---------===//

#include "target/orvanec/ModuleValidation.h"
#include "target/orvanec/KernelCommon.h"

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvsimt/OrvSimtTypes.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/CIdentifier.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/kernel/OnChipPlacement.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Visitors.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Support/MathExtras.h"

#include <limits>

using namespace mlir;
using namespace mlir::orvanec;

namespace attr = mlir::velkir::attr;

//===----------------------------------------------------------------------===//
// Validation
//===----------------------------------------------------------------------===//

bool orvanec::rejectUneliminatedOps(ModuleOp module) {
  // The walk is never interrupted, so one run reports every leftover operation; the flag only
  // remembers that at least one was seen.
  bool ok = true;
  module.walk([&](velkir::AssumePositiveOp op) {
    op.emitOpError("must be eliminated after data lowering and before "
                   "OrvaneC translation");
    ok = false;
  });
  return ok;
}

// Any non-host function without the pure SIMT marker counts as a SIMD entry, whether or not it is
// marked as a device function. A module with host code plus one pure SIMT kernel passes; adding
// one unmarked function to it makes the check fail.
bool orvanec::checkPureSimtRule(OrvaneCEmitter &emitter, ModuleOp module) {
  bool hasSimdEntry = false;
  for (func::FuncOp function : module.getOps<func::FuncOp>()) {
    if (function->hasAttr(attr::kHost))
      continue;
    if (function->hasAttr(attr::kPureSimt))
      emitter.pureSimt = true;
    else
      hasSimdEntry = true;
  }
  // Tested after the loop because the two kinds may appear in either order. The emitter flag is
  // only ever set here, so it stays true on failure, and a value that was already true on entry
  // takes part in the test.
  if (emitter.pureSimt && hasSimdEntry) {
    module.emitError(
        "pure SIMT and SIMD entry kernels require separate @jit compilations");
    return false;
  }
  return true;
}

/// True for any f64 among `types`.
static bool anyF64(TypeRange types) {
  // The null test comes first because isF64 may not be called on a null Type.
  return llvm::any_of(types, [](Type type) { return type && type.isF64(); });
}

/// The f64 rules of device functions: no f64 field access through a data
/// structure reference, then no f64 value at all (operands, results, block
/// arguments; the function itself, whose arguments are the entry block's,
/// last).
static bool checkDeviceFloat64(func::FuncOp function) {
  // This walk runs to its end before the general one. A field load that yields f64 would also be
  // caught below, but with the less precise message about scalar values.
  WalkResult refs = function.walk([](Operation *op) {
    if (auto load = llvm::dyn_cast<velkir::DataStructRefLoadOp>(op)) {
      if (load.getResult().getType().isF64()) {
        op->emitError(
            "OrvaneC device code does not support float64 datastruct_ref "
            "loads");
        return WalkResult::interrupt();
      }
    } else if (auto store = llvm::dyn_cast<velkir::DataStructRefStoreOp>(op)) {
      // The operand count is tested first, since asking for operand 0 of an operation without
      // operands is out of range.
      if (store->getNumOperands() > 0 &&
          store->getOperand(0).getType().isF64()) {
        op->emitError(
            "OrvaneC device code does not support float64 datastruct_ref "
            "stores");
        return WalkResult::interrupt();
      }
    }
    return WalkResult::advance();
  });
  if (refs.wasInterrupted())
    return false;

  // The default walk is post-order, so an operation inside the body is reported before the
  // function that encloses it. Only a type that is itself f64 counts: a memref with f64 elements
  // does not match here.
  WalkResult values = function.walk([](Operation *op) {
    bool hasF64 = anyF64(op->getOperandTypes()) || anyF64(op->getResultTypes());
    for (Region &region : op->getRegions()) {
      // The break further down leaves only the loop over blocks; this test then ends the loop over
      // regions.
      if (hasF64)
        break;
      for (Block &block : region)
        if (anyF64(block.getArgumentTypes())) {
          hasF64 = true;
          break;
        }
    }
    if (!hasF64)
      return WalkResult::advance();
    op->emitError("OrvaneC device functions do not support f64 scalar values");
    return WalkResult::interrupt();
  });
  return !values.wasInterrupted();
}

/// The parameters of a device kernel are the arguments of its first host
/// launch. Refuses, naming the kernel, the argument and its type, a launch
/// argument whose type the host ABI cannot carry (no C type to declare the
/// parameter with).
static bool
checkKernelParameters(func::FuncOp kernel,
                      const llvm::StringMap<velkir::KernelLaunchOp> &launches) {
  if (kernel.isExternal())
    return true;
  // The lookup yields a null operation for a kernel that no host function launches. The count
  // below is then zero and the kernel is accepted without looking at any type.
  velkir::KernelLaunchOp launch = launches.lookup(kernel.getSymName());
  unsigned passed = launch ? launch.getArgs().size() : 0;
  for (unsigned position = 0; position < passed; ++position) {
    Type type = launch.getArgs()[position].getType();
    // Tensors and data structure references are accepted by kind, before their C type name is
    // asked for. Every other type must have a name that differs from the unsupported marker. The
    // first argument that fails ends the check.
    if (isa<velkir::TensorType, velkir::DataStructRefType>(type) ||
        getOrvaneCTypeName(type) != kUnsupportedTypeName)
      continue;
    kernel.emitError() << "device kernel '" << kernel.getSymName()
                       << "' argument #" << position << " of type "
                       << getDiagnosticTypeText(type)
                       << " cannot be passed by a host kernel launch";
    return false;
  }
  return true;
}

/// The table capacity in bytes of the memory of memref space `space`; 0 for
/// one without a capacity (GM, registers, the MX views).
static uint64_t getMemRefSpaceCapacity(int64_t space) {
  // The search starts at location 1 and stops at the first location that maps to the space.
  // Callers must read the result 0 as "no limit known", not as a memory of zero bytes.
  for (uint32_t memLoc = 1; memLoc < velkir::kNumMemLocs; ++memLoc)
    if (orvenum::memorySpaceOfMemLoc(memLoc) == space)
      return velkir::getOnChipSpaceInfo(memLoc).capacity;
  return 0;
}

// Works in bits first and rounds to bytes once at the end, so elements narrower than a byte are
// counted packed. For example, 15 elements of 4 bits are 60 bits, which gives 60 / 8 = 7 plus 1
// for the remainder, so 8 bytes.
std::optional<uint64_t> orvanec::getAllocationBytes(memref::AllocOp alloc) {
  MemRefType type = alloc.getType();
  unsigned bits =
      velkir::getMemoryElementBitWidth(type.getElementType()).value_or(0);
  // This must come before the loop over the shape: a dynamic extent is stored as a negative
  // marker, which the cast to unsigned would turn into a huge count.
  if (!type.hasStaticShape() || bits == 0)
    return std::nullopt;
  // Starting at 1 gives a rank-zero memref its single element; an extent of zero makes the whole
  // product zero.
  uint64_t count = 1;
  for (int64_t extent : type.getShape())
    count = llvm::SaturatingMultiply(count, static_cast<uint64_t>(extent));
  uint64_t totalBits = llvm::SaturatingMultiply(count, uint64_t(bits));
  constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();
  // Saturation is carried over unchanged, because dividing it by 8 would produce an
  // ordinary-looking size that callers could not recognise as overflow. Rounding up uses the
  // remainder instead of adding 7 first, which could wrap for totals near the limit.
  uint64_t bytes = totalBits == kSaturated
                       ? kSaturated
                       : totalBits / 8 + (totalBits % 8 != 0);
  // The recorded size can only enlarge the result: with 100 bytes of elements, a record of 128
  // gives 128 and a record of 64 leaves 100. Negative or wider than 64-bit records are ignored;
  // the width test also has to precede getZExtValue, which requires a value that fits 64 bits.
  if (auto storage =
          alloc->getAttrOfType<IntegerAttr>(velkir::attr::kStorageSizeBytes);
      storage && !storage.getValue().isNegative() &&
      storage.getValue().getActiveBits() <= 64)
    bytes = std::max(bytes, storage.getValue().getZExtValue());
  return bytes;
}

/// The placement attributes of the kernel's allocations are read as written
/// by the declarations and the argument binding: a `velkir.arg_index` must
/// name an argument of the kernel, and a `velkir.byte_offset` must place the
/// whole buffer inside its memory. Refuses, naming the attribute and its
/// value, anything else; the whole 64-bit value is read, never a truncation.
static bool
checkBufferPlacements(func::FuncOp kernel,
                      const llvm::StringMap<velkir::KernelLaunchOp> &launches) {
  // The arguments of the kernel: those of its launch (under its group's
  // name once split), else its parameters or, for a lowered kernel without
  // any, the GM allocations that become them.
  StringRef launched = kernel.getSymName();
  // A kernel carrying a group name is looked up under that name instead of its own symbol.
  if (auto group = kernel->getAttrOfType<StringAttr>(attr::kKernelGroup))
    launched = group.getValue();
  // The sources are tried in order: the launch wins over the declared parameters, and allocations
  // are counted only when both are absent. With a launch of three arguments the valid indices are
  // 0, 1 and 2, whatever the kernel itself declares.
  uint64_t numArguments = kernel.getNumArguments();
  if (velkir::KernelLaunchOp launch = launches.lookup(launched))
    numArguments = launch.getArgs().size();
  else if (numArguments == 0)
    kernel.walk([&](memref::AllocOp alloc) {
      // Allocations that isBodyAllocation recognises are left out of the count, as they do not
      // stand for an argument.
      if (orvenum::hasMemRefSpace(alloc.getType(),
                                  orvenum::memref_space::kGM) &&
          !isBodyAllocation(alloc))
        ++numArguments;
    });
  WalkResult result = kernel.walk([&](memref::AllocOp alloc) {
    if (Attribute attr = alloc->getAttr(velkir::attr::kArgIndex)) {
      auto index = dyn_cast<IntegerAttr>(attr);
      // The order of these tests matters: the attribute must be an integer before its value is
      // read, and sign and width are settled before the value is extracted and compared. With zero
      // arguments every index is refused.
      if (!index || index.getValue().isNegative() ||
          index.getValue().getActiveBits() > 32 ||
          index.getValue().getZExtValue() >= numArguments) {
        alloc.emitError() << velkir::attr::kArgIndex << " " << attr
                          << " names no argument of kernel '"
                          << kernel.getSymName() << "', which has "
                          << numArguments << " arguments";
        return WalkResult::interrupt();
      }
    }
    // An allocation without a memref space number is looked up as -1. A capacity of zero disables
    // both size checks below, while the form of the attributes is still checked.
    uint64_t capacity = getMemRefSpaceCapacity(
        orvenum::getMemRefSpaceNumber(alloc.getType()).value_or(-1));
    std::optional<uint64_t> bytes = getAllocationBytes(alloc);
    // Dereferences the optional size, so it may be called only on paths that have already tested
    // it. The saturated value is worded separately because it is not a real byte count.
    auto sayBuffer = [&](InFlightDiagnostic &diag) {
      if (*bytes == std::numeric_limits<uint64_t>::max())
        diag << "a buffer whose size does not fit 64 bits";
      else
        diag << "the " << *bytes << "-byte buffer";
    };
    Attribute attr = alloc->getAttr(velkir::attr::kByteOffset);
    if (!attr) {
      // Without an offset the buffer is declared as an array of its own,
      // which must still fit its memory.
      if (capacity != 0 && bytes && *bytes > capacity) {
        InFlightDiagnostic diag = alloc.emitError();
        sayBuffer(diag);
        diag << " does not fit the " << capacity
             << "-byte capacity of its memory";
        return WalkResult::interrupt();
      }
      return WalkResult::advance();
    }
    auto offset = dyn_cast<IntegerAttr>(attr);
    // A malformed or negative offset is refused even when the capacity or the buffer size is
    // unknown.
    if (!offset || offset.getValue().isNegative()) {
      alloc.emitError() << velkir::attr::kByteOffset << " " << attr
                        << " is not a byte offset of zero or more";
      return WalkResult::interrupt();
    }
    if (capacity != 0 && bytes) {
      // Offset and size are compared, never added, so nothing wraps.
      const APInt &start = offset.getValue();
      // The size is compared first so that the subtraction cannot go below zero, and the width of
      // the offset is tested before it is extracted. With a capacity of 1024 and a buffer of 256
      // bytes, offset 768 is the last one accepted: 769 exceeds 1024 - 256.
      if (*bytes > capacity || start.getActiveBits() > 64 ||
          start.getZExtValue() > capacity - *bytes) {
        // The diagnostic is held in a variable so that the helper can append to it; it is reported
        // when the variable goes out of scope.
        InFlightDiagnostic diag = alloc.emitError()
                                  << velkir::attr::kByteOffset << " " << attr
                                  << " places ";
        sayBuffer(diag);
        diag << " past the " << capacity << "-byte capacity of its memory";
        return WalkResult::interrupt();
      }
    }
    return WalkResult::advance();
  });
  return !result.wasInterrupted();
}

bool orvanec::checkFunctions(ModuleOp module) {
  // One set is handed to every signature check of this function, so it spans all functions of the
  // module.
  llvm::DenseSet<Type> accepted;
  // The first launch of each kernel in the host functions, in module order.
  llvm::StringMap<velkir::KernelLaunchOp> launches;
  // A separate pass is needed because a host function may stand after the kernel it launches; the
  // kernel checks below need the table to be complete.
  for (func::FuncOp function : module.getOps<func::FuncOp>())
    if (function->hasAttr(attr::kHost))
      function.walk([&](velkir::KernelLaunchOp launch) {
        // An existing entry is left alone by try_emplace, so later launches of the same kernel do
        // not replace the first one.
        launches.try_emplace(launch.getCallee(), launch);
      });
  for (func::FuncOp function : module.getOps<func::FuncOp>()) {
    // A function is written either as host code or as a kernel.
    if (function->hasAttr(attr::kHost) && function->hasAttr(attr::kDevice)) {
      function.emitError() << "function @" << function.getSymName()
                           << " is marked both " << attr::kHost << " and "
                           << attr::kDevice;
      return false;
    }
    // Only host functions are written as host code; a launch anywhere else
    // would be read as device code.
    if (!function->hasAttr(attr::kHost)) {
      // This covers every function without the host marker, including those that are not marked as
      // device functions either.
      WalkResult launch = function.walk([&](velkir::KernelLaunchOp op) {
        op.emitMissingHostMarkerError();
        return WalkResult::interrupt();
      });
      if (launch.wasInterrupted())
        return false;
    }
    // The symbol name becomes part of C and C++ identifiers (kernel names,
    // stub names, extern "C" entry points): anything but a plain
    // identifier would change the meaning of the text.
    StringRef symbol = function.getSymName();
    if (!velkir::isPlainCIdentifier(symbol)) {
      function.emitError() << "OrvaneC codegen requires a function symbol "
                              "name that is a C identifier and no C++ "
                              "keyword, got '"
                           << symbol << "'";
      return false;
    }
    // The declared signature is checked here because a function operation carries its inputs and
    // results in its function type, not as operands or results. The walk in checkOperationTypes
    // would therefore miss the result types, and for a declaration without a body the input types
    // too.
    FunctionType type = function.getFunctionType();
    for (Type input : type.getInputs())
      if (!mapCAbiType(input, function, accepted))
        return false;
    for (Type result : type.getResults())
      if (!mapCAbiType(result, function, accepted))
        return false;
    if (function->hasAttr(attr::kDevice) && !checkDeviceFloat64(function))
      return false;
    // Both checks read the launch table, and they run only after the f64 rule has passed. The
    // first failure ends the whole function, so at most one of these problems is reported per run.
    if (function->hasAttr(attr::kDevice) &&
        (!checkKernelParameters(function, launches) ||
         !checkBufferPlacements(function, launches)))
      return false;
  }
  return true;
}

bool orvanec::checkOperationTypes(ModuleOp module) {
  llvm::DenseSet<Type> accepted;
  // The first type that is refused interrupts the walk, so the operations after it are not looked
  // at.
  WalkResult result = module.walk([&](Operation *op) {
    for (Type type : op->getOperandTypes())
      if (!mapCAbiType(type, op, accepted))
        return WalkResult::interrupt();
    for (Type type : op->getResultTypes())
      if (!mapCAbiType(type, op, accepted))
        return WalkResult::interrupt();
    for (Region &region : op->getRegions())
      for (Block &block : region)
        for (Type type : block.getArgumentTypes())
          if (!mapCAbiType(type, op, accepted))
            return WalkResult::interrupt();
    return WalkResult::advance();
  });
  return !result.wasInterrupted();
}

//===----------------------------------------------------------------------===//
// Data-structure naming
//===----------------------------------------------------------------------===//

bool orvanec::assignDatastructNames(OrvaneCEmitter &emitter, Type type,
                                    Operation *op) {
  // A null type takes the same path as one that is not a data structure: accepted, with nothing
  // recorded.
  auto dataStruct = llvm::dyn_cast_or_null<velkir::DataStructType>(type);
  if (!dataStruct)
    return true;
  std::string name = dataStruct.getCName().getValue().str();
  StringRef nameRef = name;
  // The first name is reserved only as an exact match, the other two as prefixes: "IntraBlock2"
  // passes, while "KernelArgTensor_0" is refused.
  if (nameRef == "IntraBlock" || nameRef.starts_with("KernelArgTensor_") ||
      nameRef.starts_with("__tolverndsl_")) {
    op->emitError() << "datastruct C name '" << name
                    << "' is reserved by TolvernDSL codegen";
    return false;
  }
  // Names are the key, so two different schemas with one C name are caught even when they come
  // from unrelated operations.
  auto known = emitter.datastructNames.find(name);
  if (known != emitter.datastructNames.end()) {
    // Types are uniqued: the same schema is the same type.
    if (known->second == dataStruct)
      return true;
    op->emitError() << "conflicting datastruct schemas use the same C name '"
                    << name << "'";
    return false;
  }
  // Recorded before the fields, appended after them: each structure is
  // appended once, nested structures first.
  emitter.datastructNames.emplace(name, dataStruct);
  // For a structure A with fields B and C, where C also holds B, the calls append B, then C, then
  // A; the second visit to B ends at the name lookup. Recording the name before descending also
  // stops a chain of fields that leads back to a structure still in progress.
  for (Attribute field : dataStruct.getFieldTypes()) {
    auto fieldType = llvm::dyn_cast_or_null<TypeAttr>(field);
    if (fieldType && !assignDatastructNames(emitter, fieldType.getValue(), op))
      return false;
  }
  // Reached only when all fields were accepted. After a failure the name is already in the map but
  // has no place in the order, so the two containers agree only when the call returned true.
  emitter.datastructOrder.push_back(dataStruct);
  return true;
}

bool orvanec::assignModuleDatastructNames(OrvaneCEmitter &emitter,
                                          ModuleOp module) {
  // Both are cleared together because the lookup in assignDatastructNames skips a known name
  // without appending it; a stale map entry would leave its structure out of the new order.
  emitter.datastructNames.clear();
  emitter.datastructOrder.clear();
  for (func::FuncOp function : module.getOps<func::FuncOp>()) {
    FunctionType type = function.getFunctionType();
    for (Type input : type.getInputs())
      if (!assignDatastructNames(emitter, input, function))
        return false;
    for (Type result : type.getResults())
      if (!assignDatastructNames(emitter, result, function))
        return false;
  }
  // Structures already named through a signature are found in the map, so this walk only appends
  // those that appear first inside the bodies.
  WalkResult result = module.walk([&](Operation *op) {
    for (Type type : op->getOperandTypes())
      if (!assignDatastructNames(emitter, type, op))
        return WalkResult::interrupt();
    for (Type type : op->getResultTypes())
      if (!assignDatastructNames(emitter, type, op))
        return WalkResult::interrupt();
    return WalkResult::advance();
  });
  return !result.wasInterrupted();
}

//===----------------------------------------------------------------------===//
// Feature scan
//===----------------------------------------------------------------------===//

namespace {
/// The element types SIMT code uses, looked for through containers. Each
/// type is visited once per scan, so shared nested structures cost nothing
/// extra.
class SimtTypeVisitor {
public:
  // The feature set is held by reference and updated in place, so it must outlive the visitor.
  explicit SimtTypeVisitor(OrvaneCFeatureSet &features) : features(features) {}

  void visitOperation(Operation *op) {
    for (Type type : op->getOperandTypes())
      visit(type);
    for (Type type : op->getResultTypes())
      visit(type);
    for (Region &region : op->getRegions())
      for (Block &block : region)
        for (Type type : block.getArgumentTypes())
          visit(type);
  }

private:
  void visit(Type type) {
    // The type is marked before its contents are visited, so a repeated type, or one reached again
    // through its own fields, ends the recursion here.
    if (!type || !visited.insert(type).second)
      return;
    if (type.isF16())
      features.simtUsesFp16 = true;
    else if (type.isBF16())
      features.simtUsesBf16 = true;
    else if (type.isFloat8E4M3FN() || type.isFloat8E5M2() ||
             llvm::isa<velkir::FP8E8M0Type, velkir::ZuFloat8Type>(type))
      features.simtUsesFp8 = true;
    else if (auto vector = llvm::dyn_cast<orvsimt::SimtVectorType>(type)) {
      // Results are merged with "or" because another type may already have set a flag, and a plain
      // assignment would clear it.
      features.simtUsesFp16 |= vector.isHalfVector();
      features.simtUsesBf16 |= vector.isBFloat16Vector();
      features.simtUsesFp8 |= vector.isFloat8Vector();
    } else if (auto memref = llvm::dyn_cast<BaseMemRefType>(type))
      visit(memref.getElementType());
    else if (auto pointer = llvm::dyn_cast<velkir::PointerType>(type))
      visit(pointer.getDtype());
    else if (auto tensor = llvm::dyn_cast<velkir::TensorType>(type))
      visit(tensor.getPointer());
    else if (auto array = llvm::dyn_cast<velkir::ArrayType>(type))
      visit(array.getElementType());
    else if (auto channel = llvm::dyn_cast<velkir::ChannelType>(type))
      visit(channel.getElement());
    else if (auto dataStruct = llvm::dyn_cast<velkir::DataStructType>(type)) {
      // A field that is null or not a type attribute is skipped. Nesting is followed to any depth:
      // a structure field holding a pointer to f16 goes from structure to pointer to element and
      // sets the fp16 flag.
      for (Attribute field : dataStruct.getFieldTypes())
        if (auto fieldType = llvm::dyn_cast_or_null<TypeAttr>(field))
          visit(fieldType.getValue());
    }
  }

  OrvaneCFeatureSet &features;
  llvm::DenseSet<Type> visited;
};

bool isNativeDumpOp(Operation *op) {
  return llvm::isa<orvscalar::DumpTensorOp, orvvec::DumpTensorOp,
                   orvvec::DumpRegOp>(op);
}

/// The element type of a vector register type; null for other types.
Type vregElementType(Type type) {
  auto vreg = llvm::dyn_cast_or_null<orvvec::VRegType>(type);
  return vreg ? vreg.getElementType() : Type();
}

bool isBF16Type(Type type) { return type && type.isBF16(); }

// Each operation kind has its own condition, mostly on vector element types. The element helper
// gives null for a type that is not a vector register, and the null-tolerant tests then simply do
// not match.
bool isKernelOperatorTrigger(Operation *op) {
  if (llvm::isa<orvcube::CopyL13DToL0AOp>(op))
    return true;
  if (auto cast = llvm::dyn_cast<orvvec::VCastOp>(op)) {
    Type from = vregElementType(cast.getSrc().getType());
    Type to = vregElementType(cast.getResult().getType());
    if (isBF16Type(from) && llvm::isa_and_nonnull<velkir::FP8E8M0Type>(to))
      return true;
    // The cast from f32 to bf16 counts only with an explicit register layout whose value is 0 or
    // 1; with no layout, or a higher value, it does not. The cast from bf16 to FP8E8M0 above
    // counts with any layout.
    if (from && from.isF32() && isBF16Type(to)) {
      std::optional<velkir::RegLayout> layout = cast.getRegLayout();
      return layout && static_cast<uint32_t>(*layout) <= 1;
    }
    return false;
  }
  if (auto pack = llvm::dyn_cast<orvvec::StoreAlignPackOp>(op))
    return llvm::isa_and_nonnull<velkir::FP8E8M0Type>(
        vregElementType(pack.getData().getType()));
  // The result count is tested before result 0 is read.
  if (auto orOp = llvm::dyn_cast<orvvec::VOrOp>(op))
    return op->getNumResults() == 1 &&
           isBF16Type(vregElementType(op->getResult(0).getType()));
  return false;
}

bool isRegComputeTrigger(Operation *op) {
  auto div = llvm::dyn_cast<orvvec::VDivOp>(op);
  return div && div.getPrecisionMode();
}

// A copy counts when either its atomic flag or its separate atomic operand is present; a plain
// copy does not.
bool isAtomicTrigger(Operation *op) {
  if (auto copy = llvm::dyn_cast<orvvec::CopyUB2GMOp>(op))
    return copy.getAtomicAdd() || copy.getAtomicAddCond();
  if (auto copy = llvm::dyn_cast<orvcube::CopyL0C2GMOp>(op))
    return copy.getAtomicAdd() || copy.getAtomicAddValue();
  return false;
}

bool isScalarComputeTrigger(Operation *op) {
  return llvm::isa<orvscalar::PopcOp, orvscalar::ClzOp,
                   orvscalar::ZeroBitsCntOp, orvscalar::FfsOp,
                   orvscalar::FfzOp, orvscalar::SflbitsOp,
                   orvscalar::SetNthbitOp, orvscalar::ClearNthbitOp,
                   orvscalar::Float2Int32Op, orvscalar::LoadDevOp,
                   orvscalar::StoreDevOp, orvscalar::AtomicAddOp,
                   orvscalar::AtomicSubOp, orvscalar::AtomicExchOp,
                   orvscalar::AtomicMaxOp, orvscalar::AtomicMinOp,
                   orvscalar::AtomicAndOp, orvscalar::AtomicOrOp,
                   orvscalar::AtomicXorOp, orvscalar::AtomicIncOp,
                   orvscalar::AtomicDecOp, orvscalar::AtomicCasOp>(op);
}

bool isCrossCoreFftsTrigger(Operation *op) {
  return llvm::isa<orvvec::SyncBlockArriveOp, orvcube::SyncBlockArriveOp>(op);
}

bool isXcommTrigger(Operation *op) {
  return llvm::isa<orvscalar::XcommInitOp, orvscalar::WriteNbiOp,
                   orvscalar::ReadNbiOp, orvscalar::XcommDrainOp>(op);
}

/// Whether some operation of `function` satisfies `trigger`.
template <typename Predicate>
bool containsOp(func::FuncOp function, Predicate trigger) {
  // The walk stops at the first match. It also visits the function operation itself, so the
  // predicate must accept any kind of operation.
  return function
      .walk([&](Operation *op) {
        return trigger(op) ? WalkResult::interrupt() : WalkResult::advance();
      })
      .wasInterrupted();
}
} // namespace

void orvanec::scanModuleFeatures(OrvaneCFeatureSet &features, ModuleOp module) {
  SimtTypeVisitor simtTypes(features);
  // Pre-order, so that an operation's parent has been classified before it:
  // SIMT code is an `orvsimt.vf` and everything nested in one.
  llvm::DenseSet<Operation *> simtOps;
  module.walk<WalkOrder::PreOrder>([&](Operation *op) {
    // Register and vector dumps count wherever they stand, inside SIMT code or not. The scalar
    // dump is left out here but is covered by the wider isNativeDumpOp test below.
    if (llvm::isa<orvvec::DumpTensorOp, orvvec::DumpRegOp>(op))
      features.needsVfDebug = true;
    bool isVf = llvm::isa<orvsimt::VfOp>(op);
    if (isVf)
      features.hasSimt = true;
    Operation *parent = op->getParentOp();
    // Membership passes down one level at a time: the vf enters the set, a loop inside it finds
    // its parent there and enters too, and so on for the loop's body. Only operations with regions
    // are stored, since no other operation can be a parent. The operands of the vf itself are
    // visited as well.
    if (isVf || (parent && simtOps.contains(parent))) {
      if (op->getNumRegions() != 0)
        simtOps.insert(op);
      simtTypes.visitOperation(op);
    }
    if (isNativeDumpOp(op))
      features.nativeDumpRequiresBarAll = true;
  });
}

void orvanec::scanFunctionFeatures(OrvaneCFeatureSet &features,
                                   ModuleOp module) {
  for (func::FuncOp function : module.getOps<func::FuncOp>()) {
    features.hasHostFunctions |= function->hasAttr(attr::kHost);
    if (!features.needsCrossCoreFftsHelper)
      features.needsCrossCoreFftsHelper =
          containsOp(function, isCrossCoreFftsTrigger);
    if (!features.needsAtomic)
      features.needsAtomic = containsOp(function, isAtomicTrigger);
    if (!features.needsScalarCompute)
      features.needsScalarCompute =
          containsOp(function, isScalarComputeTrigger);
    // The shared walk also runs when just one of the two is still open. Merging with "or" keeps
    // the one already known, and the walk stops as soon as both are true.
    if (!features.needsKernelOperator || !features.needsRegCompute) {
      // One walk for both, until both are known.
      function.walk([&](Operation *op) {
        features.needsKernelOperator |= isKernelOperatorTrigger(op);
        features.needsRegCompute |= isRegComputeTrigger(op);
        return features.needsKernelOperator && features.needsRegCompute
                   ? WalkResult::interrupt()
                   : WalkResult::advance();
      });
    }
    if (!features.needsDump)
      features.needsDump = containsOp(function, isNativeDumpOp);
    if (!features.needsXcomm)
      features.needsXcomm = containsOp(function, isXcommTrigger);
  }
  // Reads a flag that scanModuleFeatures sets, so that scan has to run on the same feature set
  // first.
  if (features.hasSimt)
    features.needsKernelOperator = true;
}

bool orvanec::scanNeedsB64(ModuleOp module) {
  // Only integer elements of exactly 64 bits match, whatever their signedness; a register of
  // 64-bit floats does not. A type that is not a vector register gives a null element, which the
  // cast tolerates.
  auto is64BitIntegerVReg = [](Type type) {
    auto integer = llvm::dyn_cast_or_null<IntegerType>(vregElementType(type));
    return integer && integer.getWidth() == 64;
  };
  return module
      .walk([&](Operation *op) {
        // Mask operations state their element width as a property, which is read directly. One
        // with another width is not dismissed: it still goes through the type test below.
        if (auto mask = llvm::dyn_cast<orvvec::CreateMaskOp>(op))
          if (mask.getElemBits() == 64)
            return WalkResult::interrupt();
        if (auto mask = llvm::dyn_cast<orvvec::UpdateMaskOp>(op))
          if (mask.getElemBits() == 64)
            return WalkResult::interrupt();
        if (llvm::any_of(op->getOperandTypes(), is64BitIntegerVReg) ||
            llvm::any_of(op->getResultTypes(), is64BitIntegerVReg))
          return WalkResult::interrupt();
        return WalkResult::advance();
      })
      .wasInterrupted();
}

bool orvanec::scanNeedsIntraBlock(ModuleOp module) {
  // Every function without the host marker is searched, marked as a device function or not, and
  // the first match ends the scan.
  for (func::FuncOp function : module.getOps<func::FuncOp>()) {
    if (function->hasAttr(attr::kHost))
      continue;
    // Matched by name: the operations are written by the mixed-kernel
    // emitter whatever their definition.
    bool found = containsOp(function, [](Operation *op) {
      StringRef name = op->getName().getStringRef();
      return name == "velkir.intrablock_init" ||
             name == "velkir.intrablock_call";
    });
    if (found)
      return true;
  }
  return false;
}

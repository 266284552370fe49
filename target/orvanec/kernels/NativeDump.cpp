//===- NativeDump.cpp - native debug dumps of tensors and registers -------===//
//
// Kernels dump buffers and vector registers into the accelerator's debug
// ring buffer: a scalar-unit dump of a buffer in any memory with a dump
// path, a dump of a UB buffer from inside a SIMD VF, and a dump of a vector
// register inside one. Each becomes one call of an entry point of the fixed
// dump texts, under a guard that skips a descriptor beyond 32 bits and a
// negative or oversized count at run time. The three fixed texts (the
// debug-bus copies, the shaped dumps and the VF debug support) are resource
// files compiled in as constant character arrays.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/kernels/HelperLibrary.h"
#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Matchers.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
// Generated from resources/debug_bus_dump.h, shaped_dump.h and vf_debug.h.
constexpr char kDebugBusDumpText[] =
#include "target/orvanec/debug_bus_dump.inc"
    ;
constexpr char kShapedDumpText[] =
#include "target/orvanec/shaped_dump.inc"
    ;
constexpr char kVfDebugText[] =
#include "target/orvanec/vf_debug.inc"
    ;

namespace space = orvenum::memref_space;

/// The largest descriptor and element count a dump takes.
constexpr uint64_t kDumpLimit = 4294967295ULL;
/// The data bytes one VF dump may write: the VF buffer's size less one
/// record header.
constexpr uint64_t kVfDumpBytes = 1952;
/// The bits of one vector register.
constexpr uint64_t kRegisterBits = 2048;

/// The scalar-unit dump entry point for a memory space; empty for a space
/// without one.
StringRef getDumpFunction(int64_t memorySpace) {
  switch (memorySpace) {
  case space::kGM:
    return "tolverndsl_dump_gm";
  case space::kUB:
    return "tolverndsl_dump_ubuf";
  case space::kL1:
    return "tolverndsl_dump_l1buf";
  case space::kL0C:
    return "tolverndsl_dump_cbuf";
  case space::kBias:
  case space::kFBuf:
    return "tolverndsl_dump";
  default:
    return {};
  }
}

bool isStorageType(Type type) {
  return isa<velkir::FP8E8M0Type, velkir::ZuFloat8Type, velkir::Fp4x2E2M1Type,
             velkir::Fp4x2E1M2Type, velkir::Int4x2Type>(type);
}

/// A dump data type of a form the dump texts can show: an integer or float
/// type or a storage type, neither index nor f64.
bool isDumpableType(Type type) {
  if (!type || type.isIndex() || type.isF64())
    return false;
  return isStorageType(type) || isa<IntegerType, FloatType>(type);
}

/// The storage width of a dumped element, in memory as in a register: 8
/// for i1 (a byte per element), otherwise its bit width.
unsigned getStorageWidth(Type type) {
  return velkir::getMemoryElementBitWidth(type).value_or(0);
}

/// The C element type of a dump call.
std::string getDumpElementType(Type type) {
  if (type.isInteger(1))
    return "bool";
  return getOrvScalarTypeName(type).str();
}
} // namespace

llvm::StringRef mlir::orvanec::getDebugBusDumpText() {
  return llvm::StringRef(kDebugBusDumpText, sizeof(kDebugBusDumpText) - 1);
}

llvm::StringRef mlir::orvanec::getShapedDumpText() {
  return llvm::StringRef(kShapedDumpText, sizeof(kShapedDumpText) - 1);
}

llvm::StringRef mlir::orvanec::getVfDebugText() {
  return llvm::StringRef(kVfDebugText, sizeof(kVfDebugText) - 1);
}

void OrvaneCEmitter::emitDumpGuard(Value desc, Value count,
                                   uint64_t capacity) {
  std::string countName = getSsaName(count);
  indent() << "if (static_cast<uint64_t>(" << getSsaName(desc)
           << ") <= 4294967295ULL && " << countName
           << " >= 0 && static_cast<uint64_t>(" << countName
           << ") <= " << capacity << "ULL) {\n";
  ++indentLevel;
}

std::string OrvaneCEmitter::formatDumpIndex(Value value) {
  Attribute constant;
  if (value && matchPattern(value, m_Constant(&constant))) {
    if (auto elements = dyn_cast<SplatElementsAttr>(constant))
      constant = elements.getSplatValue<Attribute>();
    if (auto integer = dyn_cast<IntegerAttr>(constant)) {
      const APInt &bits = integer.getValue();
      bool isIndex = integer.getType().isIndex();
      bool negative = !bits.isZero() && bits.isNegative() &&
                      (isIndex || !integer.getType().isUnsignedInteger());
      if (!negative && bits.getActiveBits() <= 64)
        return std::to_string(bits.getZExtValue()) + "U";
    }
  }
  return "static_cast<uint32_t>(" + getSsaName(value) + ")";
}

LogicalResult OrvaneCEmitter::emitNativeTensorDump(
    Operation *op, Value buffer, Value offset, Value desc, Value count,
    Type dumpType, ArrayRef<int64_t> shape, bool isVectorFunction) {
  auto bufferType = dyn_cast<MemRefType>(buffer.getType());
  if (!bufferType)
    return op->emitError("native dump requires a memref buffer");
  int64_t memorySpace =
      orvenum::getMemRefSpaceNumber(bufferType).value_or(-1);
  if (isVectorFunction && memorySpace != space::kUB)
    return op->emitError("VF native dump requires UB");
  StringRef function = getDumpFunction(memorySpace);
  if (function.empty())
    return op->emitError("memory space has no native dump API");
  if (!isDumpableType(dumpType))
    return op->emitError("unsupported native dump dtype");
  Type bufferElement = bufferType.getElementType();
  unsigned width = getStorageWidth(dumpType);
  if (width < 8 || width % 8 != 0 ||
      width != getStorageWidth(bufferElement))
    return op->emitError("invalid native dump storage width");
  unsigned bytes = width / 8;

  uint64_t capacity = isVectorFunction ? kVfDumpBytes : kDumpLimit;
  std::string shapeName;
  if (!shape.empty()) {
    if (isVectorFunction || shape.size() > 8 ||
        llvm::any_of(shape, [](int64_t extent) {
          return extent < 1 || static_cast<uint64_t>(extent) > kDumpLimit;
        }))
      return op->emitError("invalid native dump display shape");
    shapeName = freshName("dump_shape");
    indent() << "const uint32_t " << shapeName << "[] = {";
    llvm::interleaveComma(shape, os);
    os << "};\n";
    capacity = kDumpLimit;
  }

  emitDumpGuard(desc, count, capacity / bytes);
  StringRef qualifier =
      getOrvAddressSpaceQualifier(static_cast<uint32_t>(memorySpace));
  indent() << (isVectorFunction ? "__orv_simd_vf::" : "__orv_aicore::")
           << function << "((" << qualifier << " "
           << getDumpElementType(dumpType) << "*)((" << qualifier
           << " uint8_t*)" << getSsaName(buffer) << " + ("
           << getSsaName(offset) << ") * " << bytes << "), "
           << formatDumpIndex(desc) << ", " << formatDumpIndex(count);
  if (!shapeName.empty())
    os << ", " << shapeName << ", " << shape.size() << "U";
  os << ");\n";
  --indentLevel;
  indent() << "}\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitNativeRegisterDump(Operation *op) {
  auto dump = cast<orvvec::DumpRegOp>(op);
  Type dumpType = dump.getDumpDtype();
  if (!isDumpableType(dumpType))
    return op->emitError("unsupported native register dump dtype");
  unsigned width = getStorageWidth(dumpType);
  if (width < 8 || width % 8 != 0)
    return op->emitError("native register dump requires whole-byte storage");
  emitDumpGuard(dump.getDesc(), dump.getCount(), kRegisterBits / width);
  indent() << "__orv_simd_vf::tolverndsl_dump_reg<"
           << getDumpElementType(dumpType) << ">("
           << getSsaName(dump.getReg()) << ", "
           << formatDumpIndex(dump.getDesc()) << ", "
           << formatDumpIndex(dump.getCount()) << ");\n";
  --indentLevel;
  indent() << "}\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitNativeDumpOp(Operation *op) {
  if (auto dump = dyn_cast<orvscalar::DumpTensorOp>(op))
    return emitNativeTensorDump(op, dump.getBuffer(), dump.getIndex(),
                                dump.getArg2(), dump.getArg3(),
                                dump.getDumpDtype(), dump.getShape(),
                                /*isVectorFunction=*/false);
  if (auto dump = dyn_cast<orvvec::DumpTensorOp>(op))
    return emitNativeTensorDump(op, dump.getBuffer(), dump.getOffset(),
                                dump.getDesc(), dump.getCount(),
                                dump.getDumpDtype(), {},
                                /*isVectorFunction=*/true);
  return emitNativeRegisterDump(op);
}

//===- DebugOps.cpp - debug output operations -----------------------------===//
//
// The generated classes of ops/DebugOps.td and the rules of `dump_tensor`:
// a dump type the native dump writes, a memory it can read, byte counts,
// offsets and shapes that fit the dump record, and the payload limit of a
// dump inside a vector function.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirResources.h"

#include "mlir/IR/Matchers.h"

using namespace mlir;
using namespace mlir::velkir;

#define GET_OP_CLASSES
#include "dialect/velkir/DebugOps.cpp.inc"

//===----------------------------------------------------------------------===//
// dump_tensor
//===----------------------------------------------------------------------===//

/// Reads the source, then writes the debug output stream.
void DumpTensorOp::getEffects(
    SmallVectorImpl<SideEffects::EffectInstance<MemoryEffects::Effect>>
        &effects) {
  effects.emplace_back(MemoryEffects::Read::get(), &getSourceMutable());
  effects.emplace_back(MemoryEffects::Write::get(),
                       DebugOutputResource::get());
}

/// The largest byte count and the largest dimension of a dump record.
static constexpr uint64_t kDumpFieldMax = 4294967295u;
/// The largest payload of one dump inside a vector function.
static constexpr uint64_t kVfDumpPayloadMax = 1952;

/// The constant integer `value` is defined to, sign-extended; none when it
/// is not a constant.
static std::optional<int64_t> getConstantSExt(Value value) {
  APInt constant;
  if (!matchPattern(value, m_ConstantInt(&constant)) ||
      constant.getBitWidth() > 64)
    return std::nullopt;
  return constant.getSExtValue();
}

/// The bits of one dumped element: `dumpType` over elements of
/// `elementType`. An i1 dump writes one byte per element of i1 or of an
/// 8-bit type; any other dump type keeps the element's width, in whole bytes.
static FailureOr<unsigned> getDumpElementBits(Operation *op, Type dumpType,
                                              Type elementType) {
  auto widthError = [&]() {
    return op->emitOpError() << "dump dtype must preserve element byte width";
  };
  bool elementIsI1 = elementType.isInteger(1);
  if (dumpType.isInteger(1)) {
    if (elementIsI1 || getElementBitWidth(elementType) == 8)
      return 8u;
    return widthError();
  }
  unsigned bits = getElementBitWidth(dumpType);
  if (elementIsI1) {
    if (bits == 8)
      return 8u;
    return widthError();
  }
  if (bits != getElementBitWidth(elementType))
    return widthError();
  if (bits < 8 || bits % 8 != 0)
    return op->emitOpError() << "requires whole-byte element storage";
  return bits;
}

LogicalResult DumpTensorOp::verify() {
  TensorType tensor = getUnderlyingTensorType(getSource().getType());
  Type element = tensor.getPointer().getDtype();
  Type dumpType = getDumpDtype();

  if (dumpType.isF64())
    return emitOpError() << "native dump does not support float64";
  switch (tensor.getPointer().getMemloc()) {
  case MemLoc::gm:
  case MemLoc::ub:
  case MemLoc::l1:
  case MemLoc::l0c:
  case MemLoc::bias:
  case MemLoc::fbuf:
    break;
  default:
    return emitOpError() << "memory location is not supported by dump_tensor";
  }
  if (!isStorageScalarType(dumpType) || dumpType.isIndex())
    return emitOpError() << "requires a scalar dump dtype";
  FailureOr<unsigned> bits = getDumpElementBits(*this, dumpType, element);
  if (failed(bits))
    return failure();
  uint64_t elementBytes = *bits / 8;

  if (std::optional<int64_t> desc = getConstantSExt(getDesc()))
    if (*desc < 0 || static_cast<uint64_t>(*desc) > kDumpFieldMax)
      return emitOpError() << "desc must fit in uint32";

  std::optional<uint64_t> count;
  if (std::optional<int64_t> c = getConstantSExt(getByteCount())) {
    if (*c < 0 || static_cast<uint64_t>(*c) > kDumpFieldMax / elementBytes)
      return emitOpError() << "byte count must fit in uint32";
    count = static_cast<uint64_t>(*c);
  }

  if (std::optional<int64_t> offset = getConstantSExt(getOffset())) {
    if (*offset < 0)
      return emitOpError() << "offset must be non-negative";
    // The span must lie inside the physical extent, when that is static.
    SmallVector<int64_t> leaves;
    collectShapeLeaves(tensor.getPhysicalLayout().getShape(), leaves);
    uint64_t extent = 1;
    bool known = !leaves.empty();
    for (int64_t leaf : leaves)
      if (leaf <= 0 || __builtin_mul_overflow(
                           extent, static_cast<uint64_t>(leaf), &extent)) {
        known = false;
        break;
      }
    uint64_t first = static_cast<uint64_t>(*offset);
    if (known && count && (extent < first || extent - first < *count))
      return emitOpError() << "dump span exceeds the tensor physical extent";
  }

  ArrayRef<int64_t> shape = getShape();
  if (shape.size() > 8)
    return emitOpError() << "shape supports at most eight dimensions";
  for (int64_t dim : shape)
    if (dim < 1 || static_cast<uint64_t>(dim) > kDumpFieldMax)
      return emitOpError() << "shape dimensions must fit in uint32";

  if ((*this)->getParentOfType<VfOp>()) {
    if (tensor.getPointer().getMemloc() != MemLoc::ub || !shape.empty())
      return emitOpError() << "VF native tensor dump requires UB without shape";
    if (count && elementBytes * *count > kVfDumpPayloadMax)
      return emitOpError()
             << "VF native dump payload must not exceed 1952 bytes";
  }
  return success();
}

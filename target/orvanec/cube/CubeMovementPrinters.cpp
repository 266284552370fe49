//===- CubeMovementPrinters.cpp - GM to L1 and L1 outbound copies ---------===//
//
// The DMA of the cube unit: GM to L1 (plain and padded bursts, the ND/DN to
// NZ reformatting copies, the high-dimensional copy), the fill of an L1
// region, and the copies out of L1 into L0A, L0B, BIAS, FBUF, UB and GM.
// Offsets count elements of the buffers' element types; where an element is
// smaller than a byte the offset is turned into a byte count and the
// address is cast to a byte pointer.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"
#include "target/orvanec/PrinterSupport.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/BuiltinTypes.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
bool inMemRefSpace(Value value, int64_t space) {
  auto type = dyn_cast<BaseMemRefType>(value.getType());
  return type && orvenum::hasMemRefSpace(type, space);
}

/// The names of operands 0 to `last` of `op`.
SmallVector<std::string> operandNames(OrvaneCEmitter &emitter, Operation *op,
                                      unsigned last) {
  SmallVector<std::string> names;
  for (unsigned i = 0; i <= last; ++i)
    names.push_back(emitter.getSsaName(op->getOperand(i)));
  return names;
}

/// The width of a builtin integer or float type; 0 for any other type.
unsigned builtinBitWidth(Type type) {
  if (auto integer = dyn_cast_or_null<IntegerType>(type))
    return integer.getWidth();
  if (auto floating = dyn_cast_or_null<FloatType>(type))
    return floating.getWidth();
  return 0;
}

/// `value` is a multiple of `k` by its definition: a folded constant that
/// is one, a sum or difference of two, a product with one, or an integer
/// cast of one.
bool isWholeByteMultiple(const OrvaneCEmitter &emitter, Value value,
                         int64_t k, unsigned depth = 0) {
  if (auto it = emitter.foldedConstants.find(value);
      it != emitter.foldedConstants.end())
    return it->second % k == 0;
  Operation *def = value.getDefiningOp();
  if (!def || depth > 16)
    return false;
  auto multiple = [&](Value operand) {
    return isWholeByteMultiple(emitter, operand, k, depth + 1);
  };
  if (isa<arith::MulIOp>(def))
    return multiple(def->getOperand(0)) || multiple(def->getOperand(1));
  if (isa<arith::AddIOp, arith::SubIOp>(def))
    return multiple(def->getOperand(0)) && multiple(def->getOperand(1));
  if (isa<arith::IndexCastOp, arith::IndexCastUIOp, arith::ExtSIOp,
          arith::ExtUIOp>(def))
    return multiple(def->getOperand(0));
  return false;
}

/// The element offset `offset` (C name `name`) into `buffer` as the copies
/// address it: in bytes when the buffer's elements are smaller than one.
/// Such an offset must be shown to start on a byte: one inside a byte has
/// no address (rounding it would move another element), so it is refused,
/// as the verifier refuses a constant one.
std::optional<std::string> byteOffset(OrvaneCEmitter &emitter, Operation *op,
                                      StringRef what, StringRef name,
                                      Value offset, Value buffer) {
  Type element = getMemRefElementType(buffer);
  if (!element)
    return name.str();
  std::optional<unsigned> perByte = velkir::getElementsPerByte(element);
  if (perByte && *perByte > 1 &&
      !isWholeByteMultiple(emitter, offset, *perByte)) {
    op->emitOpError() << what << " " << name << " of "
                      << velkir::getElementBitWidth(element)
                      << "-bit elements is not shown to start on a byte; "
                         "compute it as a multiple of "
                      << *perByte << " elements";
    return std::nullopt;
  }
  return elementCountToByteExpr(name, element);
}

/// The destination and source offsets of a copy (operands 1 and 3, named
/// `g[1]` and `g[3]`) as byte offsets in place, the destination's first;
/// failure once one is refused.
LogicalResult toByteOffsets(OrvaneCEmitter &emitter, Operation *op,
                            MutableArrayRef<std::string> g) {
  std::optional<std::string> dstBytes =
      byteOffset(emitter, op, "destination offset", g[1], op->getOperand(1),
                 op->getOperand(0));
  if (!dstBytes)
    return failure();
  std::optional<std::string> srcBytes =
      byteOffset(emitter, op, "source offset", g[3], op->getOperand(3),
                 op->getOperand(2));
  if (!srcBytes)
    return failure();
  g[1] = *dstBytes;
  g[3] = *srcBytes;
  return success();
}

constexpr StringLiteral kPadTypeError =
    "unsupported GM->L1 pad-value element type";

/// A pad operand ignored by 64-bit bursts must be the constant 0: the
/// hardware pads 64-bit elements with zeros only, so another value would be
/// dropped silently.
LogicalResult checkZeroPad(OrvaneCEmitter &emitter, Operation *op, Value pad) {
  auto it = emitter.foldedConstants.find(pad);
  if (it != emitter.foldedConstants.end() && it->second == 0)
    return success();
  op->emitError(kPadTypeError);
  return failure();
}

/// The pad register set-up of the burst copies.
void emitGm2l1PadSetter(OrvaneCEmitter &emitter, StringRef pad) {
  emitter.indent() << "orv_set_gm2l1_pad(static_cast<uint32_t>(" << pad
                   << "));\n";
}

/// The pad text of a burst copy whose pad `pad` is not a known constant:
/// the value is stored in a temporary of the C type of `element` and the
/// register takes its bit pattern as an unsigned integer of `width` bits.
std::string emitPadBitPattern(OrvaneCEmitter &emitter, Type element,
                              unsigned width, StringRef pad) {
  StringRef type = getOrvScalarTypeName(element);
  std::string temporary = emitter.freshName("gm2l1_pad");
  emitter.indent() << type << " " << temporary << " = static_cast<" << type
                   << ">(" << pad << ");\n";
  return "*reinterpret_cast<uint" + std::to_string(width) + "_t*>(&" +
         temporary + ")";
}

/// The aligned burst copy from the names of operands 0 to 11; addresses are
/// cast to `pointerType` pointers unless it is empty.
void emitAlignedBurstCall(OrvaneCEmitter &emitter, ArrayRef<std::string> g,
                          StringRef pointerType) {
  std::string dst = g[0] + " + " + g[1], src = g[2] + " + " + g[3];
  if (!pointerType.empty()) {
    dst = castAddressExpr("__cbuf__", pointerType, g[0], g[1]);
    src = castAddressExpr("__gm__", pointerType, g[2], g[3]);
  }
  emitter.indent() << "orv_copy_gm2l1_align(" << dst << ", " << src << ", "
                   << g[5] << ", " << g[6] << ", " << g[10] << ", " << g[11]
                   << ", false, " << g[4] << ", " << g[7] << ", " << g[8]
                   << ");\n";
}
} // namespace

//===----------------------------------------------------------------------===//
// GM to L1
//===----------------------------------------------------------------------===//

LogicalResult OrvaneCEmitter::emitCopyGM2L1Op(Operation *op) {
  auto copy = cast<orvcube::CopyGM2L1Op>(op);
  SmallVector<std::string> g = operandNames(*this, op, 11);
  Type element = getMemRefElementType(op->getOperand(0));
  std::string o1 = g[1], o3 = g[3];
  StringRef castType;
  if (element && (element.isFloat8E4M3FN() || element.isFloat8E5M2() ||
                  isa<velkir::ZuFloat8Type>(element))) {
    castType = "int8_t";
  } else if (element) {
    // Only a known width below a byte converts; unknown widths stay counts.
    unsigned width = velkir::getElementBitWidth(element);
    if (width >= 1 && width < 8) {
      if (mlir::failed(toByteOffsets(*this, op, g)))
        return failure();
      o1 = g[1];
      o3 = g[3];
      castType = "int8_t";
    }
  }
  bool mxScale = copy.getMxScale();
  if (mxScale)
    castType = "int16_t";

  if (copy.getNd2nz() || copy.getDn2nz()) {
    std::string dst = g[0] + " + " + o1, src = g[2] + " + " + o3;
    if (!castType.empty()) {
      dst = castAddressExpr("__cbuf__", castType, g[0], o1);
      src = castAddressExpr("__gm__", castType, g[2], o3);
    }
    indent() << "set_mte2_nz_para(((uint64_t)(" << g[10]
             << ") << 48) | ((uint64_t)("
             << roundUpTo16Expr(g[11], mxScale, g[5])
             << ") << 32) | ((uint64_t)("
             << static_cast<int32_t>(copy.getDstNStride())
             << ") << 16) | (uint64_t)(" << g[8] << "));\n";
    indent() << (copy.getNd2nz() ? "orv_copy_gm2l1_nd2nz("
                                 : "orv_copy_gm2l1_dn2nz(")
             << dst << ", " << src << ", " << g[7] << ", " << g[4] << ", "
             << g[5] << ", " << g[6] << ", " << g[9] << ", "
             << boolText(copy.getSmallc0En()) << ");\n";
    return success();
  }
  indent() << "orv_copy_gm2l1(" << g[0] << " + " << o1 << ", " << g[2] << " + "
           << o3 << ", " << static_cast<int32_t>(copy.getMStart()) << ", "
           << static_cast<int32_t>(copy.getKStart()) << ", "
           << static_cast<int32_t>(copy.getDstStride()) << ", " << g[5] << ", "
           << g[6] << ", 0, " << g[4] << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitCopyGM2L1BurstOp(Operation *op) {
  Type element = getMemRefElementType(op->getOperand(0));
  unsigned width = element ? velkir::getElementBitWidth(element) : 0;
  if (width != 4 && width != 8 && width != 16 && width != 32 && width != 64) {
    op->emitError(kPadTypeError);
    return failure();
  }
  Value pad = op->getOperand(9);
  if (width == 64 && mlir::failed(checkZeroPad(*this, op, pad)))
    return failure();
  SmallVector<std::string> g = operandNames(*this, op, 11);
  // 4-bit data moves through byte pointers: its element offsets become byte
  // offsets, each starting on a byte.
  if (width == 4 && mlir::failed(toByteOffsets(*this, op, g)))
    return failure();

  std::string padText = "0";
  if (width == 4) {
    std::string temporary = freshName("gm2l1_pad");
    indent() << "uint8_t " << temporary << " = static_cast<uint8_t>(" << g[9]
             << ");\n";
    padText = temporary;
  } else if (width != 64) {
    auto folded = foldedConstants.find(pad);
    if (folded != foldedConstants.end()) {
      padText = std::to_string(folded->second) + "u";
    } else {
      padText = emitPadBitPattern(*this, element, width, g[9]);
    }
  }
  emitGm2l1PadSetter(*this, padText);
  StringRef pointerType = width == 4 || width == 8 ? "uint8_t"
                          : width == 64            ? "uint32_t"
                                                   : "";
  emitAlignedBurstCall(*this, g, pointerType);
  return success();
}

LogicalResult OrvaneCEmitter::emitCopyGM2L1BurstLoopOp(Operation *op) {
  // Only builtin integer and float elements: the storage types have no
  // pad register form here.
  unsigned width = builtinBitWidth(getMemRefElementType(op->getOperand(0)));
  if (width != 8 && width != 16 && width != 32 && width != 64) {
    op->emitError(kPadTypeError);
    return failure();
  }
  Value pad = op->getOperand(9);
  if (width == 64 && mlir::failed(checkZeroPad(*this, op, pad)))
    return failure();
  SmallVector<std::string> g = operandNames(*this, op, 13);
  std::string padText = "0";
  if (width != 64) {
    padText = emitPadBitPattern(
        *this, getMemRefElementType(op->getOperand(0)), width, g[9]);
  }
  emitGm2l1PadSetter(*this, padText);
  indent() << "orv_set_gm2l1_loop_size(" << g[12] << ", 1);\n";
  indent() << "orv_set_gm2l1_loop1_stride(0, " << g[13] << ");\n";
  indent() << "orv_set_gm2l1_loop2_stride(0, 0);\n";
  StringRef pointerType = width == 8    ? "uint8_t"
                          : width == 64 ? "uint32_t"
                                        : "";
  emitAlignedBurstCall(*this, g, pointerType);
  // The loop registers go back to their neutral values.
  indent() << "orv_set_gm2l1_loop_size(1, 1);\n";
  indent() << "orv_set_gm2l1_loop1_stride(0, 0);\n";
  indent() << "orv_set_gm2l1_loop2_stride(0, 0);\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitCopyGM2L1HighDimOp(Operation *op) {
  auto copy = cast<orvcube::CopyGM2L1HighDimOp>(op);
  SmallVector<std::string> g = operandNames(*this, op, 8);
  indent() << "orv_set_gm2l1_pad(static_cast<uint32_t>("
           << static_cast<uint32_t>(copy.getPadValue()) << "u));\n";
  indent() << "orv_copy_gm2l1((__cbuf__ void*)(" << g[0] << " + " << g[1]
           << "), (__gm__ void*)(" << g[2] << " + " << g[3] << "), " << g[4]
           << ", " << g[5] << ", " << g[6] << ", " << g[7] << ", " << g[8]
           << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitFillL1Op(Operation *op) {
  auto fill = cast<orvcube::FillL1Op>(op);
  std::string g0 = getSsaName(op->getOperand(0));
  std::string g1 = getSsaName(op->getOperand(1));
  std::optional<std::string> o1 =
      byteOffset(*this, op, "destination offset", g1, op->getOperand(1),
                 op->getOperand(0));
  if (!o1)
    return failure();
  std::string g2 = getSsaName(op->getOperand(2));
  std::string g3 = getSsaName(op->getOperand(3));
  std::string g4 = getSsaName(op->getOperand(4));
  std::string g5 = getSsaName(op->getOperand(5));
  Type element = getMemRefElementType(op->getOperand(0));
  StringRef pointerType = "int16_t";
  if (element && element.isF16())
    pointerType = "half";
  else if (element && element.isF32())
    pointerType = "float";
  else if (element && element.isBF16())
    pointerType = "bfloat16_t";
  else if (element && element.isInteger(32))
    pointerType = "int32_t";
  Type valueType = op->getOperand(2).getType();
  StringRef valueCast = valueType.isF16()    ? "(half)"
                        : valueType.isBF16() ? "(bfloat16_t)"
                                             : "(uint32_t)";
  indent() << (fill.getSync() ? "orv_fill_l1_sync" : "orv_fill_l1")
           << "((__cbuf__ " << pointerType << "*)(" << g0 << " + " << o1
           << "), " << valueCast << g2
           << ", orv_fill_value_config{.config = ((uint64_t)(" << g5
           << ") << 32) | ((uint64_t)(" << g4 << ") << 16) | (uint64_t)(" << g3
           << ")});\n";
  return success();
}

//===----------------------------------------------------------------------===//
// L1 outbound
//===----------------------------------------------------------------------===//

LogicalResult OrvaneCEmitter::emitCopyL12GMOp(Operation *op) {
  SmallVector<std::string> g = operandNames(*this, op, 7);
  // With raw bytes the casts bind to the bases: both offsets count bytes.
  bool rawBytes = static_cast<bool>(op->getAttr(velkir::attr::kRawByteCopy));
  indent() << "orv_copy_l12gm(" << (rawBytes ? "(__gm__ int8_t*)" : "") << g[0]
           << " + " << g[1] << ", " << (rawBytes ? "(__cbuf__ int8_t*)" : "")
           << g[2] << " + " << g[3] << ", " << g[4] << ", " << g[5] << ", "
           << g[6] << ", " << g[7] << ");\n";
  return success();
}

namespace {
/// The L1 to L0A or L0B copies. `mxSpace` is the memory space of the MX
/// scale area of the destination; `repeat` selects the transposing repeat
/// load (L0B only).
LogicalResult emitL1ToL0Copy(OrvaneCEmitter &emitter, Operation *op,
                             StringRef unit, int64_t mxSpace, bool transpose,
                             bool repeat) {
  SmallVector<std::string> g = operandNames(emitter, op, 9);
  if (failed(toByteOffsets(emitter, op, g)))
    return failure();
  const std::string &o3 = g[3], &o1 = g[1];
  if (inMemRefSpace(op->getOperand(0), mxSpace)) {
    emitter.indent() << "orv_copy_l12" << unit << "_mx(" << g[0]
                     << ", (__cbuf__ fp8_e8m0_t*)(" << g[2] << " + " << o3
                     << "), " << g[4] << ", " << g[5] << ", " << g[6] << ", "
                     << g[7] << ", " << g[8] << ", " << g[9] << ");\n";
    return success();
  }
  if (repeat) {
    emitter.indent() << "orv_copy_l12l0b_trans(" << g[0] << " + " << o1 << ", "
                     << g[2] << " + " << o3 << ", " << g[5] << ", " << g[7]
                     << ", " << g[8] << ", " << g[9]
                     << ", static_cast<uint16_t>(0), 0);\n";
    return success();
  }
  emitter.indent() << "orv_copy_l12" << unit << (transpose ? "_transpose" : "")
                   << "(" << g[0] << " + " << o1 << ", " << g[2] << " + " << o3
                   << ", " << g[4] << ", " << g[5] << ", " << g[6] << ", "
                   << g[7] << ", " << g[8] << ", " << g[9] << ");\n";
  return success();
}
} // namespace

LogicalResult OrvaneCEmitter::emitCopyL12L0AOp(Operation *op) {
  return emitL1ToL0Copy(*this, op, "l0a", orvenum::memref_space::kL0AMx,
                        cast<orvcube::CopyL12L0AOp>(op).getTranspose(), false);
}

LogicalResult OrvaneCEmitter::emitCopyL12L0BOp(Operation *op) {
  return emitL1ToL0Copy(
      *this, op, "l0b", orvenum::memref_space::kL0BMx,
      cast<orvcube::CopyL12L0BOp>(op).getTranspose(),
      static_cast<bool>(op->getAttr(velkir::attr::kL1L0BTransposeRepeat)));
}

LogicalResult OrvaneCEmitter::emitCopyL12L0BTransOp(Operation *op) {
  SmallVector<std::string> g = operandNames(*this, op, 9);
  if (mlir::failed(toByteOffsets(*this, op, g)))
    return failure();
  indent() << "orv_copy_l12l0b_trans(" << g[0] << " + " << g[1] << ", " << g[2]
           << " + " << g[3] << ", " << g[4] << ", " << g[5] << ", " << g[6]
           << ", " << g[7] << ", static_cast<uint16_t>(" << g[8]
           << "), static_cast<uint16_t>(" << g[9] << "));\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitCopyL13DToL0AOp(Operation *op) {
  auto load = cast<orvcube::CopyL13DToL0AOp>(op);
  SmallVector<std::string> g = operandNames(*this, op, 13);
  // The ninth bit of a filter size travels as a flag of its own.
  uint32_t filterW = load.getFilterW(), filterH = load.getFilterH();
  indent() << "{\n";
  ++indentLevel;
  indent() << "uint8_t pad_list[4] = {static_cast<uint8_t>(" << g[6]
           << "), static_cast<uint8_t>(" << g[7] << "), static_cast<uint8_t>("
           << g[8] << "), static_cast<uint8_t>(" << g[9] << ")};\n";
  indent() << "OrvaneC::Load3DSetFMatrixCal(static_cast<uint16_t>(" << g[4]
           << "), static_cast<uint16_t>(" << g[5] << "), pad_list);\n";
  indent() << "OrvaneC::SetLoadDataRepeatWithStride(OrvaneC::"
              "LoadDataRepeatParamWithStride(0, 1, 0, static_cast<uint16_t>(("
           << g[11] << " + 15) / 16)));\n";
  indent() << "orv_copy_l12l0a(" << g[0] << " + " << g[1] << ", " << g[2]
           << " + " << g[3] << ", " << g[10] << ", " << g[11] << ", 0, "
           << g[12] << ", " << load.getStrideW() << ", " << load.getStrideH()
           << ", " << (filterW & 0xffu) << ", " << (filterH & 0xffu) << ", "
           << load.getDilationW() << ", " << load.getDilationH() << ", "
           << boolText(filterW > 255) << ", " << boolText(filterH > 255)
           << ", false, false, " << g[13] << ");\n";
  --indentLevel;
  indent() << "}\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitCopyL12BTOp(Operation *op) {
  SmallVector<std::string> g = operandNames(*this, op, 8);
  // The destination offset is scaled to bytes.
  indent() << "orv_copy_l12bt(" << g[0] << " + " << g[1] << " * "
           << getElementByteSize(getMemRefElementType(op->getOperand(0)))
           << ", " << g[2] << " + " << g[3] << ", " << g[4] << ", " << g[5]
           << ", " << g[6] << ", " << g[7] << ", " << g[8] << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitCopyL12BTSizeOp(Operation *op) {
  SmallVector<std::string> g = operandNames(*this, op, 4);
  indent() << "orv_copy_l12bt(" << g[0] << " + " << g[1] << " * "
           << getElementByteSize(getMemRefElementType(op->getOperand(0)))
           << ", " << g[2] << " + " << g[3] << ", " << g[4] << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitCopyL12FBOp(Operation *op) {
  SmallVector<std::string> g = operandNames(*this, op, 7);
  indent() << "orv_copy_l12fb(" << g[0] << " + " << g[1] << ", " << g[2]
           << " + " << g[3] << ", " << g[4] << ", " << g[5] << ", " << g[6]
           << ", " << g[7] << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitCopyL12FBSizeOp(Operation *op) {
  SmallVector<std::string> g = operandNames(*this, op, 4);
  // One burst of the size in 64-byte units.
  indent() << "orv_copy_l12fb(" << g[0] << " + " << g[1] << ", " << g[2]
           << " + " << g[3] << ", 1, (" << g[4] << " / 64), 0, 0);\n";
  if (cast<orvcube::CopyL12FBSizeOp>(op).getSync())
    indent() << "orv_sync_pipe(PIPE_FIX);\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitCopyL12UBOp(Operation *op) {
  SmallVector<std::string> g = operandNames(*this, op, 8);
  indent() << "orv_copy_l12ub(" << g[0] << " + " << g[1] << ", " << g[2]
           << " + " << g[3] << ", static_cast<bool>(" << g[4] << "), " << g[5]
           << ", " << g[6] << ", " << g[7] << ", " << g[8] << ");\n";
  return success();
}

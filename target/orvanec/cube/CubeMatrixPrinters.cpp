//===- CubeMatrixPrinters.cpp - cube multiply and L0C output copies -------===//
//
// The matrix multiply-accumulate of the cube unit and the fixpipe copies
// that take its accumulators out of L0C to GM, UB or L1. A copy first
// writes the fixpipe configuration it needs (layout conversion, then the
// dequantization scale or scale table), then the copy itself; nothing is
// reset afterwards, every copy sets what it reads.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"
#include "target/orvanec/PrinterSupport.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/velkir/AttrNames.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/BuiltinTypes.h"

#include <cmath>

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// The first value of an operand group, or null for an empty group.
Value groupValue(OperandRange group) {
  return group.empty() ? Value() : group.front();
}

/// The scalar C type of the elements of `value`'s memref; "float" without
/// one.
std::string scalarTypeOf(Value value) {
  Type element = getMemRefElementType(value);
  return element ? getOrvScalarTypeName(element).str() : "float";
}

/// The bytes of a per-channel scale table: its static element count times
/// the element size; 0 when it is not a memref, has a dynamic dimension or
/// elements without a whole byte size.
int64_t tableByteSize(Value table) {
  auto type = dyn_cast_or_null<MemRefType>(table ? table.getType() : Type());
  if (!type || !type.hasStaticShape())
    return 0;
  return type.getNumElements() *
         static_cast<int64_t>(getElementByteSize(type.getElementType()));
}

bool isFBufTable(Value table) {
  auto type =
      dyn_cast_or_null<BaseMemRefType>(table ? table.getType() : Type());
  return type && orvenum::hasMemRefSpace(type, orvenum::memref_space::kFBuf);
}

/// What the three L0C copies share: the operand groups of the scales, the
/// flags and the quantization mode.
struct L0cCopy {
  Operation *op;
  Value table, scale;
  bool relu, nz2nd, nz2dn;
  double deqScale;
  std::string sourceType, destinationType, quantMode;

  bool needsTable() const {
    return StringRef(quantMode).starts_with("QuantMode_t::V");
  }
  bool needsScale() const {
    return !needsTable() && quantMode != "QuantMode_t::NoQuant" &&
           quantMode != "QuantMode_t::F322F16" &&
           quantMode != "QuantMode_t::F322BF16";
  }
};

template <typename OpTy>
L0cCopy describeL0cCopy(OpTy op, unsigned tableGroup, Value destination) {
  L0cCopy copy;
  copy.op = op.getOperation();
  copy.table = groupValue(op.getODSOperands(tableGroup));
  copy.scale = groupValue(op.getODSOperands(tableGroup + 1));
  copy.relu = op.getReluEn();
  copy.nz2nd = op.getNz2ndEn();
  copy.nz2dn = op.getNz2dnEn();
  copy.deqScale = op.getDeqScaleAttr().getValueAsDouble();
  copy.sourceType = scalarTypeOf(op.getODSOperands(2).front());
  copy.destinationType = scalarTypeOf(destination);
  bool vectorScale = static_cast<bool>(copy.table);
  // A NaN scale is not 1.0 either.
  bool scalarScale = vectorScale || copy.scale || !(copy.deqScale == 1.0);
  copy.quantMode = getQuantModeName(copy.sourceType, copy.destinationType,
                                    vectorScale, scalarScale);
  return copy;
}

/// A per-channel table must have a byte size wherever it lives: a staging
/// array of no elements copies nothing and configures garbage, and a table
/// already in FBUF of unknown size may be shorter than the channels it
/// configures.
LogicalResult checkScaleTable(const L0cCopy &copy) {
  if (!copy.needsTable() || tableByteSize(copy.table) > 0)
    return success();
  copy.op->emitError("per-channel dequantization table has no static byte "
                     "size (a memref of static shape with byte-sized "
                     "elements is required)");
  return failure();
}

/// Steps of every L0C copy before the copy statement: the layout set-up and
/// the scale set-up. `a`, `c`, `d` are the names of transfer scalars a, c
/// and d.
void emitL0cCopySetup(OrvaneCEmitter &emitter, const L0cCopy &copy, StringRef a,
                      StringRef c, StringRef d) {
  if (copy.nz2nd)
    emitter.indent() << "orv_set_l0c2gm_nz2nd(1, 0, 0);\n";
  if (copy.nz2dn) {
    emitter.indent() << "orv_set_l0c2gm_nz2nd(1, ((" << a << " + 15) / 16) * "
                     << d << ", " << c << ");\n";
    emitter.indent() << "orv_set_l0c2gm_channel_para(1ULL << 48);\n";
  }
  if (copy.needsTable())
    emitter.emitL0cVectorPrequant(copy.table, tableByteSize(copy.table));
  else if (copy.needsScale()) {
    if (copy.scale)
      emitter.emitL0cScalarPrequant(copy.scale);
    else
      emitter.emitL0cCopyPrequant(copy.deqScale);
  }
}

/// The source address of the GM and UB copies: a source offset written as
/// "0" is left out.
std::string l0cSourceText(StringRef base, StringRef offset) {
  if (offset == "0")
    return base.str();
  return (base + " + " + offset).str();
}
} // namespace

//===----------------------------------------------------------------------===//
// Matrix multiply-accumulate
//===----------------------------------------------------------------------===//

LogicalResult OrvaneCEmitter::emitMmadOp(Operation *op) {
  auto mmad = cast<orvcube::MmadOp>(op);
  auto name = [&](unsigned group) {
    return getSsaName(groupValue(mmad.getODSOperands(group)));
  };
  std::string c = name(0), cOffset = name(1), a = name(2), b = name(3);
  std::string m = name(8), k = name(9), n = name(10), unitFlag = name(11);
  bool init = mmad.getCMatrixInitVal();
  StringRef intrinsic = mmad.getMxMode() ? "orv_mmad_mx" : "orv_mmad";
  const char *gemv = boolText(mmad.getDisableGemv());
  std::string tail = ", " + a + ", " + b + ", " + m + ", " + k + ", " + n +
                     ", " + unitFlag + ", " + gemv;

  Value bias = groupValue(mmad.getODSOperands(6));
  if (!bias) {
    indent() << intrinsic << "(" << c << " + " << cOffset << tail << ", false, "
             << boolText(init) << ");\n";
    return success();
  }
  // The L0C address fills the low and the bias address the high 32 bits of
  // one argument; the block keeps the temporary local.
  std::string biasName = getSsaName(bias);
  std::string biasOffset = name(7);
  uint64_t biasBytes = getElementByteSize(getMemRefElementType(bias));
  std::string accumulatorType =
      getOrvScalarTypeName(
          getMemRefElementType(groupValue(mmad.getODSOperands(0))))
          .str();
  indent() << "{\n";
  ++indentLevel;
  indent() << "uint64_t xd_bias = (reinterpret_cast<uint64_t>(" << c << " + "
           << cOffset << ") & 0xffffffffULL) | (((" << biasName << " + "
           << biasOffset << " * " << biasBytes
           << ") & 0xffffffffULL) << 32);\n";
  indent() << intrinsic << "((__cc__ " << accumulatorType << "*)xd_bias" << tail
           << ", true, false);\n";
  --indentLevel;
  indent() << "}\n";
  return success();
}

//===----------------------------------------------------------------------===//
// Scale set-up
//===----------------------------------------------------------------------===//

void OrvaneCEmitter::emitL0cScalarPrequant(Value scale) {
  if (auto constant = scale.getDefiningOp<arith::ConstantOp>()) {
    if (auto value = dyn_cast<FloatAttr>(constant.getValue())) {
      emitL0cCopyPrequant(value.getValueAsDouble());
      return;
    }
  }
  std::string name = getSsaName(scale);
  indent() << "orv_set_l0c_copy_prequant(static_cast<uint64_t>(*"
              "reinterpret_cast<uint32_t*>(&"
           << name << ")));  // deq scale = " << name << "\n";
  indent() << "orv_sync_pipe(PIPE_FIX);\n";
}

void OrvaneCEmitter::emitL0cVectorPrequant(Value table, int64_t tableBytes) {
  std::string name = getSsaName(table);
  if (isFBufTable(table)) {
    // Already in FBUF: configured in place, by its address in 128-byte
    // units.
    indent() << "orv_sync_pipe(PIPE_FIX);\n";
    indent() << "orv_set_l0c2gm_config(0, ((uint64_t)" << name
             << " >> 7), false);\n";
    return;
  }
  // Staged through a fresh FBUF array of whole 64-byte bursts. Callers
  // refuse tables without a byte size before any set-up is written.
  std::string staged = "fb_deq_" + std::to_string(fbTableCounter++);
  int64_t bursts = (tableBytes + 63) / 64;
  indent() << "__fbuf__ uint64_t " << staged << "[" << 8 * bursts
           << "] __attribute__((aligned(128)));\n";
  indent() << "orv_copy_l12fb(" << staged << ", " << name << ", 1, " << bursts
           << ", 0, 0);\n";
  indent() << "orv_sync_pipe(PIPE_FIX);\n";
  indent() << "orv_set_l0c2gm_config(0, ((uint64_t)" << staged
           << " >> 7), false);\n";
}

//===----------------------------------------------------------------------===//
// L0C output copies
//===----------------------------------------------------------------------===//

LogicalResult OrvaneCEmitter::emitCopyL0C2GMOp(Operation *op) {
  auto copyOp = cast<orvcube::CopyL0C2GMOp>(op);
  SmallVector<std::string> g;
  for (unsigned i = 0; i <= 9; ++i)
    g.push_back(getSsaName(groupValue(copyOp.getODSOperands(i))));
  Value destination = groupValue(copyOp.getODSOperands(0));
  bool rawBytes = static_cast<bool>(op->getAttr(velkir::attr::kRawByteCopy));
  // A raw byte copy moves the accumulators as they are: the GM side is a
  // byte buffer, so the destination type is the accumulator's.
  L0cCopy copy = describeL0cCopy(copyOp, 10,
                                 rawBytes ? groupValue(copyOp.getODSOperands(2))
                                          : destination);
  Value condition = groupValue(copyOp.getODSOperands(12));
  bool atomic = copyOp.getAtomicAdd() || condition;

  // Everything that can fail is decided before the first line.
  if (mlir::failed(checkScaleTable(copy)))
    return failure();
  std::string setter;
  if (atomic) {
    if (!destination || !isa<BaseMemRefType>(destination.getType())) {
      op->emitError("atomic_add requires a typed GM memref");
      return failure();
    }
    FailureOr<std::string> chosen =
        getAtomicAddSetter(op, getMemRefElementType(destination));
    if (mlir::failed(chosen))
      return failure();
    setter = *chosen;
  }

  emitL0cCopySetup(*this, copy, g[5], g[7], g[8]);
  std::string dst = g[0] + " + " + g[1];
  if (rawBytes)
    dst = "(__gm__ " + copy.destinationType + "*)(" + dst + ")";
  SmallVector<std::string, 8> operands = {
      dst, l0cSourceText(g[2], g[3]), g[5], g[6], g[7], g[8], g[4], g[9]};
  auto writeCall = [&] {
    emitL0cCopyCall(operands, copy.quantMode, copy.relu, copy.nz2nd,
                    copy.nz2dn);
  };
  if (!atomic) {
    writeCall();
    return success();
  }
  if (!condition) {
    indent() << setter << "();\n";
    writeCall();
    indent() << "orv_set_atomic_none();\n";
    return success();
  }
  // The same copy either way; only the accumulation mode follows the
  // run-time condition, and it is off again before its branch ends.
  indent() << "if (" << getSsaName(condition) << ") {\n";
  ++indentLevel;
  indent() << setter << "();\n";
  writeCall();
  indent() << "orv_set_atomic_none();\n";
  --indentLevel;
  indent() << "} else {\n";
  ++indentLevel;
  writeCall();
  --indentLevel;
  indent() << "}\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitCopyL0C2UBOp(Operation *op) {
  auto copyOp = cast<orvcube::CopyL0C2UBOp>(op);
  SmallVector<std::string> g;
  for (unsigned i = 0; i <= 9; ++i)
    g.push_back(getSsaName(groupValue(copyOp.getODSOperands(i))));
  L0cCopy copy =
      describeL0cCopy(copyOp, 10, groupValue(copyOp.getODSOperands(0)));
  if (mlir::failed(checkScaleTable(copy)))
    return failure();
  emitL0cCopySetup(*this, copy, g[4], g[6], g[7]);
  indent() << "orv_copy_l0c2ub((__ubuf__ " << copy.destinationType << "*)"
           << g[0] << " + " << g[1] << ", " << l0cSourceText(g[2], g[3]) << ", "
           << g[4] << ", " << g[5] << ", " << g[6] << ", " << g[7] << ", "
           << static_cast<int32_t>(copyOp.getDualDstCtl())
           << ", static_cast<bool>(" << g[9] << "), 0, " << g[8] << ", "
           << copy.quantMode << ", " << (copy.relu ? "1" : "0") << ", false, "
           << boolText(copy.nz2nd) << ", 0, 0, false, 0, false, false, false, "
           << boolText(copy.nz2dn) << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitCopyL0C2L1Op(Operation *op) {
  auto copyOp = cast<orvcube::CopyL0C2L1Op>(op);
  SmallVector<std::string> g;
  for (unsigned i = 0; i <= 8; ++i)
    g.push_back(getSsaName(groupValue(copyOp.getODSOperands(i))));
  L0cCopy copy =
      describeL0cCopy(copyOp, 9, groupValue(copyOp.getODSOperands(0)));
  if (mlir::failed(checkScaleTable(copy)))
    return failure();
  emitL0cCopySetup(*this, copy, g[4], g[6], g[7]);
  bool bothFloat =
      copy.sourceType == "float" && copy.destinationType == "float";
  indent() << "tolverndsl_92::tolverndsl_copy_l0c2l1((__cbuf__ "
           << copy.destinationType << "*)(" << g[0] << " + " << g[1] << "), "
           << g[2] << " + " << g[3] << ", " << g[4] << ", " << g[5] << ", "
           << g[6] << ", " << g[7] << ", 0, " << g[8] << ", " << copy.quantMode
           << ", " << (copy.relu ? "1" : "0") << ", " << boolText(bothFloat)
           << ", false, 0, 0, false, 0, false, false);\n";
  return success();
}

//===- WaitPrinters.cpp - busy waits and intra-block set-up --------------===//
//
// A busy wait polls one word of GM until it compares as asked with the
// expected value, pausing between reads. The intra-block set-up gives each
// intra-block synchronization object its two identifiers; the mixed-kernel
// writer walks a kernel with it to write the assignments once, in the
// shared prologue.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/velkir/AttrNames.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

#include <cstdint>
#include <limits>

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// The C comparison of each `cmp` value: the loop leaves when
/// "<loaded> <comparison> <expected>" holds.
constexpr const char *kWaitComparisons[] = {"!=", "==", "<", "<=", ">", ">="};

template <typename OpTy>
LogicalResult emitBusyWait(OrvaneCEmitter &emitter, OpTy wait) {
  std::string pointer = emitter.freshName("wait_ptr");
  std::string loaded = emitter.freshName("wait_val");
  Value expected = wait->getOperand(2);
  std::string type = getOrvaneCTypeName(expected.getType());
  auto cmp = static_cast<uint32_t>(wait.getCmp());
  const char *comparison =
      cmp < std::size(kWaitComparisons) ? kWaitComparisons[cmp] : "==";
  // The property is a signed count; its getter hands out the raw bits.
  auto pauseNops = static_cast<int64_t>(wait.getPauseNops());

  emitter.indent() << "{\n";
  ++emitter.indentLevel;
  emitter.indent() << "__gm__ " << type << "* " << pointer << " = (__gm__ "
                   << type << "*)(" << emitter.getSsaName(wait->getOperand(0))
                   << " + " << emitter.getSsaName(wait->getOperand(1))
                   << ");\n";
  emitter.indent() << "while (true) {\n";
  ++emitter.indentLevel;
  emitter.indent() << type << " " << loaded << " = orv_load_dev(" << pointer
                   << ");\n";
  emitter.indent() << "if (" << loaded << " " << comparison << " "
                   << emitter.getSsaName(expected) << ") break;\n";
  if (pauseNops > 0) {
    // A count beyond int32_t gets a counter that can reach it.
    const char *counterType =
        pauseNops > std::numeric_limits<int32_t>::max() ? "int64_t"
                                                        : "int32_t";
    emitter.indent() << "for (" << counterType
                     << " pause_idx = 0; pause_idx < " << pauseNops
                     << "; ++pause_idx) { __asm__ __volatile__(\"nop\"); }\n";
  }
  --emitter.indentLevel;
  emitter.indent() << "}\n";
  --emitter.indentLevel;
  emitter.indent() << "}\n";
  return success();
}
} // namespace

LogicalResult OrvaneCEmitter::emitCubeBusyWaitOp(Operation *op) {
  return emitBusyWait(*this, cast<orvscalar::CubeBusyWaitOp>(op));
}

LogicalResult OrvaneCEmitter::emitVecBusyWaitOp(Operation *op) {
  return emitBusyWait(*this, cast<orvscalar::VecBusyWaitOp>(op));
}

void OrvaneCEmitter::emitIntraBlockInitOp(Operation *op) {
  if (op->getName().getStringRef() != "velkir.intrablock_init" ||
      !op->getAttr(velkir::attr::kIntraBlock))
    return;
  if (op->getNumOperands() < 4) {
    op->emitError("intra-block init requires the array, the element index "
                  "and two identifiers as operands 0 to 3");
    failed = true;
    return;
  }
  // Integer constants print as literals, printed before or not.
  auto text = [&](Value value) {
    if (auto constant = value.getDefiningOp<arith::ConstantOp>())
      if (auto integer = dyn_cast<IntegerAttr>(constant.getValue())) {
        const APInt &bits = integer.getValue();
        return std::to_string(
            bits.getBitWidth() == 0 ? 0 : bits.sextOrTrunc(64).getSExtValue());
      }
    return getSsaName(value);
  };
  std::string index = text(op->getOperand(1));
  std::string first = text(op->getOperand(2));
  std::string second = text(op->getOperand(3));
  indent() << getSsaName(op->getOperand(0)) << "[" << index << "].set_id("
           << first << ", " << second << ");\n";
}

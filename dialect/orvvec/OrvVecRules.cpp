//===- OrvVecRules.cpp - rules shared by the orvvec operations ------------===//
//
// The 64-bit element rule of the `B64Support` trait, the VF body rules and
// the shared element-type failures. Both rules key on the registered
// operation name, so an operation family added later needs no edit here.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecRules.h"
#include "dialect/orvvec/OrvVecOps.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/StringSwitch.h"

using namespace mlir;
using namespace mlir::orvvec;

//===----------------------------------------------------------------------===//
// 64-bit element rule
//===----------------------------------------------------------------------===//

namespace {
/// How an operation treats registers of 64-bit integers.
enum class B64Kind {
  /// Every other operation: rejected.
  Unsupported,
  /// Element-wise: all data registers share one element type.
  SameElementType,
  /// `orvvec.shl`/`orvvec.shr`: as SameElementType, and a shift below 64.
  Shift,
  /// `orvvec.cast`: int32/float32 to int64 and back.
  Cast,
  /// Accepted without further checks.
  Accepted,
};
} // namespace

static B64Kind classifyB64(StringRef name) {
  if (!name.consume_front("orvvec."))
    return B64Kind::Unsupported;
  return llvm::StringSwitch<B64Kind>(name)
      .Cases("add", "sub", "mul", "div", "max", "min", "abs",
             B64Kind::SameElementType)
      .Cases("neg", "not", "copy", "and", "or", "xor", "select",
             B64Kind::SameElementType)
      .Cases("cmp_gt", "cmp_ge", "cmp_eq", "cmp_lt", "cmp_le", "cmp_ne",
             B64Kind::SameElementType)
      .Cases("shl", "shr", B64Kind::Shift)
      .Case("cast", B64Kind::Cast)
      .Cases("loadalign", "loadunalign", "storealign", "reinterpret",
             B64Kind::Accepted)
      .Cases("dump_reg", "gather_datablock", "vf", "vf_yield",
             B64Kind::Accepted)
      .Default(B64Kind::Unsupported);
}

/// The element type of a data-register type, null for any other type.
static Type vregElementType(Type type) {
  if (auto vreg = dyn_cast_if_present<VRegType>(type))
    return vreg.getElementType();
  return {};
}

static bool isB64Integer(Type type) {
  auto integer = dyn_cast_if_present<IntegerType>(type);
  return integer && integer.getWidth() == 64;
}

/// A 64-bit integer that is not unsigned (`i64`, `si64`).
static bool isCastB64(Type type) {
  return isB64Integer(type) && !type.isUnsignedInteger();
}

/// A 32-bit integer that is not unsigned, or `f32`.
static bool isCastB32(Type type) {
  if (auto integer = dyn_cast_if_present<IntegerType>(type))
    return integer.getWidth() == 32 && !integer.isUnsigned();
  return type && type.isF32();
}

LogicalResult mlir::orvvec::verifyB64Support(Operation *op) {
  auto hasB64Register = [](TypeRange types) {
    return llvm::any_of(types, [](Type type) {
      return isB64Integer(vregElementType(type));
    });
  };
  if (!hasB64Register(op->getOperandTypes()) &&
      !hasB64Register(op->getResultTypes()))
    return success();

  B64Kind kind = classifyB64(op->getName().getStringRef());
  switch (kind) {
  case B64Kind::Accepted:
    return success();
  case B64Kind::Unsupported:
    return op->emitOpError(
        "int64/uint64 is not supported by this operation on arch3510");
  case B64Kind::Cast: {
    // S: the register of the first operand group (operand #0); D: the
    // first result.
    Type source = op->getNumOperands()
                      ? vregElementType(op->getOperand(0).getType())
                      : Type();
    Type dest = op->getNumResults()
                    ? vregElementType(op->getResult(0).getType())
                    : Type();
    if ((isCastB64(source) && isCastB32(dest)) ||
        (isCastB64(dest) && isCastB32(source)))
      return success();
    return op->emitOpError("supported b64 casts are int32/float32 to int64 "
                           "and int64 to int32/float32");
  }
  case B64Kind::SameElementType:
  case B64Kind::Shift:
    break;
  }

  // Operands first, then results; masks and scalars take no part.
  Type reference;
  auto sameElementType = [&](TypeRange types) {
    for (Type type : types) {
      Type element = vregElementType(type);
      if (!element)
        continue;
      if (!reference)
        reference = element;
      else if (element != reference)
        return false;
    }
    return true;
  };
  if (!sameElementType(op->getOperandTypes()) ||
      !sameElementType(op->getResultTypes()))
    return op->emitOpError("b64 register element types must match");
  if (kind != B64Kind::Shift)
    return success();

  // The shift amount, read as a signed integer of its own width; an
  // inherent attribute first, then a discardable one.
  auto shift = dyn_cast_if_present<IntegerAttr>(op->getAttr("shift_bits"));
  if (!shift || !isa<IntegerType>(shift.getType()))
    return op->emitOpError("b64 shift must be in [0, 64)");
  const APInt &value = shift.getValue();
  if (value.isNegative() || value.sge(64))
    return op->emitOpError("b64 shift must be in [0, 64)");
  return success();
}

//===----------------------------------------------------------------------===//
// VF body rules
//===----------------------------------------------------------------------===//

/// The orvvec operations that must stay outside a VF body (`orvvec.vf`
/// itself has its own message).
static bool isDeniedInVfBody(StringRef name) {
  if (!name.consume_front("orvvec."))
    return false;
  return llvm::StringSwitch<bool>(name)
      .Cases("copy_gm2ub", "copy_gm2ub_loop", "copy_gm2ub_nddma",
             "copy_ub2gm", "copy_ub2l1", "copy_ub2l1_strided", true)
      .Cases("get_buf", "release_buf", "init", "set_copy_pad_val", true)
      .Cases("ssbuf_load", "ssbuf_store", "sync_all", "sync_block_arrive",
             "sync_block_wait", true)
      .Cases("sync_intra_arrive", "sync_intra_wait", "sync_notify",
             "sync_pipe", "sync_wait", true)
      .Default(false);
}

bool mlir::orvvec::isAllowedInVfBody(Operation *op) {
  // The orvvec operations and the three structured control-flow
  // operations, by registered identity.
  if (op->isRegistered()) {
    if (isa<OrvVecDialect>(op->getDialect()))
      return !isa<VfOp>(op) && !isDeniedInVfBody(op->getName().getStringRef());
    if (isa<scf::ForOp, scf::IfOp, scf::YieldOp>(op))
      return true;
  }
  // Scalar arithmetic, by dialect namespace (for an unregistered operation,
  // the loaded dialect its prefix names).
  Dialect *dialect = op->getDialect();
  if (!dialect)
    return false;
  StringRef ns = dialect->getNamespace();
  return ns == "arith" || ns == "index";
}

/// The per-operation rule: success to continue, failure (reported) to stop.
static LogicalResult checkVfBodyOp(Operation *vf, Operation *op) {
  if (op == vf)
    return success();
  if (isa<VfOp>(op))
    return op->emitOpError(
        "orvvec.vf cannot be nested inside another orvvec.vf");
  if (isAllowedInVfBody(op))
    return success();
  // The message names the operation itself; emitOpError would name it twice.
  return op->emitError("op '")
         << op->getName() << "' is not allowed inside orvvec.vf";
}

LogicalResult mlir::orvvec::verifyVfNesting(Operation *vf) {
  // Post-order, regions and blocks in order; the first violation wins.
  WalkResult result = vf->walk<WalkOrder::PostOrder>([&](Operation *op) {
    return failed(checkVfBodyOp(vf, op)) ? WalkResult::interrupt()
                                         : WalkResult::advance();
  });
  return failure(result.wasInterrupted());
}

//===----------------------------------------------------------------------===//
// Shared element-type failures
//===----------------------------------------------------------------------===//

LogicalResult mlir::orvvec::emitRequiresFloatVRegError(Operation *op) {
  return op->emitOpError("requires an f16, bf16, or f32 vector register");
}

LogicalResult mlir::orvvec::emitCastSameElementTypeError(Operation *op) {
  return op->emitOpError("source and destination element types must differ");
}

//===- ScalarGlobalMemoryOps.cpp - scalar global-memory operations --------===//
//
// The generated classes of ops/ScalarGlobalMemoryOps.td and their
// hand-written rules: the verifiers, the result-type inference of the
// atomics, `scalar_load_dev` and `scalar_ptr`, and the effects of
// `dcci_single`. The atomics' `verify` and `inferReturnTypes` are generated
// from the ODS classes and call the shared helpers below.
//
// Inference fails without a diagnostic of its own and never reads an operand
// that is not there; the verifiers run after the generated checks, so the
// pointer, tensor and coordinate operands have their classes.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirResources.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Shared rules
//===----------------------------------------------------------------------===//

/// The element type of the pointer in operand 0.
static LogicalResult
inferPointerElementType(ValueRange operands,
                        SmallVectorImpl<Type> &inferredReturnTypes) {
  if (operands.empty() || !operands[0])
    return failure();
  auto pointer = dyn_cast<PointerType>(operands[0].getType());
  if (!pointer)
    return failure();
  inferredReturnTypes.push_back(pointer.getDtype());
  return success();
}

static bool isIntegerOfWidth(Type type, ArrayRef<unsigned> widths) {
  auto integer = dyn_cast<IntegerType>(type);
  return integer && llvm::is_contained(widths, integer.getWidth());
}

// The element types of the atomics, in three sets, each with the text that
// names it in diagnostics (which names only the signless and unsigned forms,
// although every signedness passes the first two sets).

/// add, sub, exch, max, min, cas: f32 or a 32- or 64-bit integer.
static bool isAtomicArithmeticElementType(Type type) {
  return type.isF32() || isIntegerOfWidth(type, {32, 64});
}
static constexpr StringLiteral kAtomicArithmeticTypes =
    "i32, ui32, f32, i64, or ui64";

/// and, or, xor: a 32- or 64-bit integer.
static bool isAtomicBitwiseElementType(Type type) {
  return isIntegerOfWidth(type, {32, 64});
}
static constexpr StringLiteral kAtomicBitwiseTypes = "i32, ui32, i64, or ui64";

/// inc, dec: an unsigned 32- or 64-bit integer.
static bool isAtomicCounterElementType(Type type) {
  return type.isUnsignedInteger() && isIntegerOfWidth(type, {32, 64});
}
static constexpr StringLiteral kAtomicCounterTypes = "ui32 or ui64";

static LogicalResult verifyGMPointer(Operation *op, PointerType pointer) {
  if (pointer.getMemloc() != MemLoc::gm)
    return op->emitOpError() << "supports only GM scalar pointers, got "
                             << stringifyMemLoc(pointer.getMemloc());
  return success();
}

/// The rule of every atomic: a GM pointer to an element of the allowed set
/// (named by `allowed` in the diagnostic), and a value and result of the
/// element type.
static LogicalResult verifyScalarGMAtomic(Operation *op, PointerType pointer,
                                          Value value, Value result,
                                          function_ref<bool(Type)> isAllowed,
                                          StringRef allowed) {
  if (failed(verifyGMPointer(op, pointer)))
    return failure();
  Type element = pointer.getDtype();
  if (!isAllowed(element))
    return op->emitOpError() << "requires " << allowed << " GM element type";
  if (value.getType() != element || result.getType() != element)
    return op->emitOpError()
           << "value and result types must match pointer element type";
  return success();
}

/// Device loads and stores: a GM pointer to an 8- to 64-bit integer, and the
/// loaded or stored value (`role`) of that type.
static LogicalResult verifyDeviceAccess(Operation *op, PointerType pointer,
                                        Type accessed, StringRef role) {
  if (failed(verifyGMPointer(op, pointer)))
    return failure();
  if (!isIntegerOfWidth(pointer.getDtype(), {8, 16, 32, 64}))
    return op->emitOpError()
           << "requires i/u8, i/u16, i/u32, or i/u64 GM element type";
  if (accessed != pointer.getDtype())
    return op->emitOpError()
           << role << " type must match pointer element type";
  return success();
}

//===----------------------------------------------------------------------===//
// Generated classes
//===----------------------------------------------------------------------===//

#define GET_OP_CLASSES
#include "dialect/velkir/ScalarGlobalMemoryOps.cpp.inc"

//===----------------------------------------------------------------------===//
// scalar_ptr
//===----------------------------------------------------------------------===//

LogicalResult ScalarPtrOp::inferReturnTypes(
    MLIRContext *context, std::optional<Location>, ValueRange operands,
    DictionaryAttr, OpaqueProperties, RegionRange,
    SmallVectorImpl<Type> &inferredReturnTypes) {
  if (operands.size() < 2 || !operands[0] || !operands[1])
    return failure();
  auto tensor = dyn_cast<TensorType>(operands[0].getType());
  if (!tensor || !isa<CoordType>(operands[1].getType()))
    return failure();
  PointerType pointer = tensor.getPointer();
  inferredReturnTypes.push_back(
      PointerType::get(context, pointer.getMemloc(), pointer.getDtype()));
  return success();
}

LogicalResult ScalarPtrOp::verify() {
  PointerType tensorPointer = getMemref().getType().getPointer();
  MemLoc memloc = tensorPointer.getMemloc();
  if (memloc != MemLoc::gm && memloc != MemLoc::ub)
    return emitOpError() << "supports only GM or UB memrefs, got "
                         << stringifyMemLoc(memloc);
  if (failed(verifyCoordAgainstLogicalShape(
          *this, getMemref().getType().getLogicalLayout().getShape(),
          getCoord().getType())))
    return failure();
  PointerType result = getResult().getType();
  if (result.getMemloc() != memloc ||
      result.getDtype() != tensorPointer.getDtype())
    return emitOpError() << "result pointer must match memref memory "
                            "location and element type";
  return success();
}

//===----------------------------------------------------------------------===//
// Device loads and stores
//===----------------------------------------------------------------------===//

LogicalResult ScalarLoadDevOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands,
    DictionaryAttr, OpaqueProperties, RegionRange,
    SmallVectorImpl<Type> &inferredReturnTypes) {
  return inferPointerElementType(operands, inferredReturnTypes);
}

LogicalResult ScalarLoadDevOp::verify() {
  return verifyDeviceAccess(*this, getPointer().getType(),
                            getResult().getType(), "result");
}

LogicalResult ScalarStoreDevOp::verify() {
  return verifyDeviceAccess(*this, getPointer().getType(),
                            getValue().getType(), "value");
}

//===----------------------------------------------------------------------===//
// scalar_atomic_cas (the other atomics' rules are generated)
//===----------------------------------------------------------------------===//

LogicalResult ScalarAtomicCasOp::verify() {
  PointerType pointer = getPointer().getType();
  if (failed(verifyScalarGMAtomic(*this, pointer, getValue(), getResult(),
                                  isAtomicArithmeticElementType,
                                  kAtomicArithmeticTypes)))
    return failure();
  if (getCompare().getType() != pointer.getDtype())
    return emitOpError() << "compare, value, and result types must match "
                            "pointer element type";
  return success();
}

//===----------------------------------------------------------------------===//
// dcci_single
//===----------------------------------------------------------------------===//

LogicalResult DcciSingleOp::verify() {
  TensorType tensor = getMemref().getType();
  MemLoc memloc = tensor.getPointer().getMemloc();
  if (memloc != MemLoc::gm)
    return emitOpError() << "supports only GM memrefs, got "
                         << stringifyMemLoc(memloc);
  return verifyCoordAgainstLogicalShape(
      *this, tensor.getLogicalLayout().getShape(), getCoord().getType());
}

/// Reads and writes the element's line, then writes the scalar cache.
void DcciSingleOp::getEffects(
    SmallVectorImpl<SideEffects::EffectInstance<MemoryEffects::Effect>>
        &effects) {
  OpOperand *memref = &getMemrefMutable();
  effects.emplace_back(MemoryEffects::Read::get(), memref);
  effects.emplace_back(MemoryEffects::Write::get(), memref);
  effects.emplace_back(MemoryEffects::Write::get(),
                       ScalarCacheResource::get());
}

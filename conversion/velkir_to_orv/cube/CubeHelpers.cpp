//===- CubeHelpers.cpp - small shared helpers of the cube patterns --------===//

#include "conversion/velkir_to_orv/cube/CubeHelpers.h"

#include "conversion/velkir_to_orv/TensorGeometry.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/velkir/LayoutUtils.h"

#include "transforms/layout/ViewResolverSupport.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Matchers.h"

using namespace mlir;
using namespace mlir::velkir;

SmallVector<int64_t> mlir::velkir::getLogicalShapeLeaves(Value value) {
  // Only a value whose own type is a Tensor gets past this cast; a null value or a type that
  // merely wraps a Tensor passes on a null type, unlike tensorOf, which asks for the underlying
  // Tensor.
  auto tensor = value ? dyn_cast<velkir::TensorType>(value.getType())
                      : velkir::TensorType();
  return view_detail::getLogicalShapeLeaves(tensor);
}

velkir::TensorType mlir::velkir::tensorOf(Value value) {
  return value ? getUnderlyingTensorType(value.getType())
               : velkir::TensorType();
}

Value mlir::velkir::elementsToBytes(Value count, int64_t bitWidth, Location loc,
                                    OpBuilder &builder) {
  // The width must divide 8 here, and the unsigned quotient drops a partial byte: 8 elements of 4
  // bits give 8 / 2 = 4 bytes, but 7 give 3.
  if (bitWidth < 8)
    return createDivByConstant(count, 8 / bitWidth, loc, builder);
  return createMulByConstant(count, bitWidth / 8, loc, builder);
}

bool mlir::velkir::isConstantMultipleOf64(Value value) {
  APInt constant;
  // The null test must come first, since the matcher looks up the value's defining operation.
  if (!value || !matchPattern(value, m_ConstantInt(&constant)))
    return false;
  // Sign extension lets negative multiples such as -64 pass too.
  return constant.getSExtValue() % 64 == 0;
}

std::optional<int64_t> mlir::velkir::getStoreC0Elements(int32_t mode,
                                                        Type elementType,
                                                        int64_t elementBytes) {
  // Four-byte elements get 16 per block here, where the byte rule below would give 32 / 4 = 8;
  // unsigned 32-bit integers still take that rule.
  if (mode == 1 && elementType) {
    if (elementType.isF32())
      return 16;
    auto integer = dyn_cast<IntegerType>(elementType);
    if (integer && integer.getWidth() == 32 && !integer.isUnsigned())
      return 16;
  }
  // Packed sub-byte types have no whole-byte size to divide by.
  if (elementBytes < 1)
    return std::nullopt;
  return 32 / elementBytes;
}

Value mlir::velkir::ceilDivToI32(Value value, int64_t divisor, Location loc,
                                 OpBuilder &builder) {
  // The bias is an index constant, so the value must be an index as well. For value 33 and divisor
  // 16 the sum is 48 and the quotient 3; a value of 0 stays 0.
  Value bias = builder.create<arith::ConstantIndexOp>(loc, divisor - 1);
  Value sum = builder.create<arith::AddIOp>(loc, value, bias);
  Value quotient = createDivByConstant(sum, divisor, loc, builder);
  return castToI32(quotient, loc, builder);
}

void mlir::velkir::buildZeroFillL1(Value dst, Value start, Value repeat,
                                   Value blockLength, Value gap, Location loc,
                                   OpBuilder &builder) {
  Value zero = createI32Constant(loc, builder, 0);
  builder.create<orvcube::FillL1Op>(loc, dst, start, zero, repeat, blockLength,
                                    gap, /*sync=*/false);
}

bool mlir::velkir::isMxDataElement(Type type) {
  return isa_and_nonnull<Float8E4M3FNType, Float8E5M2Type, Fp4x2E2M1Type>(type);
}

Value IndexArithmetic::indexConstant(int64_t value) const {
  // The method is const, yet it inserts an operation through the builder reference, so the order
  // of calls is the order of the operations built.
  return arithmeticBuilder.create<arith::ConstantIndexOp>(loc, value);
}

Value IndexArithmetic::add(Value a, Value b) const {
  return arithmeticBuilder.create<arith::AddIOp>(loc, a, b);
}

Value IndexArithmetic::mul(Value a, Value b) const {
  return arithmeticBuilder.create<arith::MulIOp>(loc, a, b);
}

Value IndexArithmetic::mul(Value a, int64_t c) const {
  return createMulByConstant(a, c, loc, arithmeticBuilder);
}

Value IndexArithmetic::div(Value a, int64_t c) const {
  return createDivByConstant(a, c, loc, arithmeticBuilder);
}

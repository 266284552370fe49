//===- MemRefSpace.cpp - memory-space numbers of hardware memrefs ---------===//

#include "dialect/orvenum/MemRefSpace.h"

#include "mlir/IR/BuiltinAttributes.h"

using namespace mlir;

std::optional<int64_t> orvenum::getMemRefSpaceNumber(BaseMemRefType type) {
  if (!type)
    return std::nullopt;
  Attribute space = type.getMemorySpace();
  if (!space)
    return 0;
  auto integer = llvm::dyn_cast<IntegerAttr>(space);
  if (!integer)
    return std::nullopt;
  const APInt &value = integer.getValue();
  if (value.getSignificantBits() > 64)
    return std::nullopt;
  return value.getSExtValue();
}

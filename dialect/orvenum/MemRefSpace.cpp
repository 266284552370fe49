//===- MemRefSpace.cpp - memory-space numbers of hardware memrefs ---------===//

#include "dialect/orvenum/MemRefSpace.h"

#include "mlir/IR/BuiltinAttributes.h"

#include <iterator>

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

int64_t orvenum::memorySpaceOfMemLoc(uint32_t memLoc) {
  // Indexed by MemLoc - 1: ub, l1, l0a, l0b, l0c, reg, l0a_mx, l0b_mx, bias,
  // ssbuf, fbuf. gm (0) and every value past fbuf fall outside the table.
  static constexpr int64_t kSpaces[] = {1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10};
  if (memLoc < 1 || memLoc > std::size(kSpaces))
    return 0;
  return kSpaces[memLoc - 1];
}

//===- PhysicalFormat.cpp - the physical data format of a tensor ----------===//

#include "dialect/velkir/PhysicalFormat.h"

using namespace mlir;
using namespace mlir::velkir;

// Each kind maps to the format its conversion ends in, so nz2nd and zn2nd count as plain rows just
// like identity. No kind yields zz here, although isFractalFormat accepts it together with nz and
// zn.
PhysicalFormat mlir::velkir::getPhysicalFormat(LayoutMapKind kind) {
  switch (kind) {
  case LayoutMapKind::nd2nz:
    return PhysicalFormat::nz;
  case LayoutMapKind::dn2nz:
    return PhysicalFormat::zn;
  case LayoutMapKind::identity:
  case LayoutMapKind::nz2nd:
  case LayoutMapKind::zn2nd:
    return PhysicalFormat::nd;
  }
  return PhysicalFormat::nd;
}

PhysicalFormat mlir::velkir::getPhysicalFormat(velkir::TensorType tensor) {
  return getPhysicalFormat(tensor.getLayoutMapKind());
}

bool mlir::velkir::isFractalFormat(PhysicalFormat format) {
  return format == PhysicalFormat::nz || format == PhysicalFormat::zz ||
         format == PhysicalFormat::zn;
}

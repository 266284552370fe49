//===- PhysicalFormat.h - the physical data format of a tensor --*- C++ -*-===//
//
// Copies and the layout passes ask in which data format a tensor's storage
// is arranged: plain rows (nd) or one of the fractal block formats. The
// format follows from the tensor's layout map kind alone.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_PHYSICALFORMAT_H
#define TOLVERNDSL_DIALECT_VELKIR_PHYSICALFORMAT_H

#include "dialect/velkir/VelkirEnums.h"
#include "dialect/velkir/VelkirTypes.h"

namespace mlir {
namespace velkir {

/// The physical format of the tensor's storage: nz for nd2nz, zn for dn2nz,
/// nd for identity, nz2nd and zn2nd.
PhysicalFormat getPhysicalFormat(LayoutMapKind kind);
PhysicalFormat getPhysicalFormat(TensorType tensor);

/// nz, zz and zn: storage arranged in fractal blocks.
bool isFractalFormat(PhysicalFormat format);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_PHYSICALFORMAT_H

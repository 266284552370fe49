//===- MxProducerPairing.h - MX cube loads and their producers --*- C++ -*-===//
//
// Pairs every cube load with an MX scale with the `velkir.dma_gm2l1`
// operations that produce its L1 source, checks that the pairing is
// unambiguous and publishes, in the state's `cubeLoadProducers`, the
// orientation flag every paired producer and load agree on. The IR is not
// changed and nothing is reported: an unpaired load simply has no entry.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_MXPRODUCERPAIRING_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_MXPRODUCERPAIRING_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

namespace mlir {
namespace velkir {

/// Fills `state.cubeLoadProducers` for the kernel `function`.
void pairMxProducers(Operation *function, KernelLoweringState &state);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_MXPRODUCERPAIRING_H

//===- TensorTypes.td ---------------------------------------------------------===//

#ifndef VELKIR_TENSORTYPES_TD
#define VELKIR_TENSORTYPES_TD

#endif // VELKIR_TENSORTYPES_TD

//===- StorageTypes.td ---------------------------------------------------------===//

#ifndef VELKIR_STORAGETYPES_TD
#define VELKIR_STORAGETYPES_TD

#endif // VELKIR_STORAGETYPES_TD

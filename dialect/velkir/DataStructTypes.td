//===- DataStructTypes.td ---------------------------------------------------------===//

#ifndef VELKIR_DATASTRUCTTYPES_TD
#define VELKIR_DATASTRUCTTYPES_TD

#endif // VELKIR_DATASTRUCTTYPES_TD

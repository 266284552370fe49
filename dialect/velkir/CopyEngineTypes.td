//===- CopyEngineTypes.td ---------------------------------------------------------===//

#ifndef VELKIR_COPYENGINETYPES_TD
#define VELKIR_COPYENGINETYPES_TD

#endif // VELKIR_COPYENGINETYPES_TD

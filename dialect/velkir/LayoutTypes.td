//===- LayoutTypes.td ---------------------------------------------------------===//

#ifndef VELKIR_LAYOUTTYPES_TD
#define VELKIR_LAYOUTTYPES_TD

#endif // VELKIR_LAYOUTTYPES_TD

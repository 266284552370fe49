//===- ChannelTypes.td ---------------------------------------------------------===//

#ifndef VELKIR_CHANNELTYPES_TD
#define VELKIR_CHANNELTYPES_TD

#endif // VELKIR_CHANNELTYPES_TD

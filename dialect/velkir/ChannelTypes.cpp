//===- ChannelTypes.cpp ------------------------------------------------------===//

#include "dialect/velkir/VelkirTypes.h"

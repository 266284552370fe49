//===- OrvEnums.cpp - enumerations shared by the hardware dialects --------===//

#include "dialect/orvenum/OrvEnums.h"

#include "dialect/orvenum/OrvEnums.cpp.inc"

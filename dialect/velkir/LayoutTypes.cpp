//===- LayoutTypes.cpp ------------------------------------------------------===//

#include "dialect/velkir/VelkirTypes.h"

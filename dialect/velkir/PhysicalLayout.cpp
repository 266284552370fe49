//===- PhysicalLayout.cpp ------------------------------------------------------===//

#include "dialect/velkir/VelkirTypes.h"

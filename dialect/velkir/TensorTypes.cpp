//===- TensorTypes.cpp ------------------------------------------------------===//

#include "dialect/velkir/VelkirTypes.h"

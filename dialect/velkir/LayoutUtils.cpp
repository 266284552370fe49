//===- LayoutUtils.cpp - layout tree utilities ----------------------------===//

#include "dialect/velkir/LayoutUtils.h"

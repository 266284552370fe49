#include "transforms/sync/verify/Left.h"
#include "transforms/sync/verify/Right.h"

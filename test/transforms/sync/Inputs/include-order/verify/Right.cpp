#include "transforms/sync/verify/Right.h"
#include "transforms/sync/verify/Left.h"

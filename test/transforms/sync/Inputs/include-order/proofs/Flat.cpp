// Includes without a folder and of a missing header.
#include "transforms/sync/High.h"
#include "transforms/sync/proofs/Gone.h"

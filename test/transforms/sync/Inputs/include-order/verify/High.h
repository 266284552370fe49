// Includes a folder below its own, which is allowed.
#include "transforms/sync/proofs/Base.h"

// Includes a folder above its own.
#include "transforms/sync/verify/High.h"

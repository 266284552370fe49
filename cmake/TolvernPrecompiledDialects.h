// The precompiled header of every target outside dialect/: the external
// headers of cmake/TolvernPrecompiled.h, then the public headers of the
// project's dialects, which nearly every pass, conversion, printer and test
// includes (the operation classes alone are tens of thousands of generated
// lines). The dialect libraries themselves use the external header only,
// since they generate these. Every source still includes what it uses.
#include "TolvernPrecompiled.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/OrvEnums.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

//===- TargetDescription.cpp - the accelerator's capability numbers -------===//

#include "transforms/kernel/TargetDescription.h"

using namespace mlir::velkir;

// Constant-initialised: no constructor runs when the library loads.
static constexpr TargetDescription kDefaultTarget = {
    /*name=*/"arch_3510",
    /*identityTransferMaxRank=*/2,
    /*packedTransferMaxBytes=*/2097151,
    /*reserved0=*/2,
    /*reserved1=*/3,
    /*reserved2=*/true,
    /*nddmaSupported=*/true,
    /*nddmaMaxRank=*/5,
    /*ssbufSupported=*/true,
    /*ssbufMixKernelBytes=*/3072,
    /*ssbufPureCoreBytes=*/1024,
};

const TargetDescription &mlir::velkir::getDefaultTarget() {
  return kDefaultTarget;
}

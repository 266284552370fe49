//===- OrvCubeDialect.cpp - the orvcube dialect ---------------------------===//

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"

using namespace mlir;
using namespace mlir::orvcube;

#include "dialect/orvcube/OrvCubeDialect.cpp.inc"

void OrvCubeDialect::initialize() { registerOperations(); }

void OrvCubeDialect::registerOperations() {
  // All families in one list, in the byte-wise order of the class names (the
  // order ODS gives each family's own list).
  addOperations<
      CopyGM2L1BurstLoopOp, CopyGM2L1BurstOp, CopyGM2L1HighDimOp, CopyGM2L1Op,
      CopyL0C2GMOp, CopyL0C2L1Op, CopyL0C2UBOp, CopyL12BTOp, CopyL12BTSizeOp,
      CopyL12FBOp, CopyL12FBSizeOp, CopyL12GMOp, CopyL12L0AOp, CopyL12L0BOp,
      CopyL12L0BTransOp, CopyL12UBOp, CopyL13DToL0AOp, CubeInitOp,
      CubeSyncNotifyOp, CubeSyncWaitOp, EnableFp8Op, EnableZf32Op, EnableZuf8Op,
      FillL1Op, GetBufOp, MmadOp, ReleaseBufOp, SetFp32ModeOp,
      SetGM2L1Loop1StrideOp, SetGM2L1Loop2StrideOp, SetGM2L1LoopSizeOp,
      SetGM2L1NzParaOp, SetGM2L1PadOp, SetL0C2GMChannelParaOp,
      SetL0C2GMConfigOp, SetL0C2GMLreluAlphaOp, SetL0C2GMNz2ndOp,
      SetL0C2GMQuantPostOp, SetL0C2GMReluAlphaOp, SetL0CCopyChannelParaOp,
      SetL0CCopyNzParaOp, SetL0CCopyParamsOp, SetL0CCopyPrequantOp,
      SetL0CCopyPrequantScaleOp, SetL12L0A3DPaddingOp, SetL12L0PaddingValOp,
      SetL13DFmatrixBOp, SetL13DFmatrixOp, SetL13DPaddingOp, SetL13DRptOp,
      SetL13DSizeOp, SetL3DRptBOp, SetMmadDirectionOp, SetZf32RoundModeOp,
      SsbufLoadOp, SsbufStoreOp, SyncAllOp, SyncBlockArriveOp, SyncBlockWaitOp,
      SyncIntraArriveOp, SyncIntraWaitOp, SyncPipeOp>();
}

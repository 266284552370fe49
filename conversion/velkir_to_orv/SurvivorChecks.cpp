//===- SurvivorChecks.cpp - velkir operations that must not survive -------===//

#include "conversion/velkir_to_orv/SurvivorChecks.h"

#include "dialect/velkir/VelkirInterfaces.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

template <typename... OpTs> static bool isOneOf(OperationName name) {
  TypeID id = name.getTypeID();
  return ((id == TypeID::get<OpTs>()) || ...);
}

SurvivorClass mlir::velkir::getSurvivorClass(OperationName name) {
  if (isOneOf<TensorSelectOp, IntSelectOp, PartitionSpanOp, PartitionValidOp,
              MemRefLoadOp, MemRefStoreOp, CubeBusyWaitOp, VecBusyWaitOp,
              TryWaitOp, GetBlockIdxOp, GetBlockNumOp, GetSubBlockDimOp,
              GetSubBlockIdOp, IsAicOp, IsAivOp, ScalarPtrOp>(name))
    return SurvivorClass::Control;
  if (isOneOf<DTypeViewOp, StorageCastOp>(name))
    return SurvivorClass::TypedView;
  if (isOneOf<UBCopyOp, MemCopyOp>(name))
    return SurvivorClass::VectorCopy;
  if (name.hasInterface<VelkirOrvPipeOpInterface>() ||
      isOneOf<DumpTensorOp, DebugPrintOp, DebugPrintScalarOp>(name))
    return SurvivorClass::Data;
  // The scalar operations the pass lowers when their operands allow it
  // (a lowered pointer, a traceable address, a placed buffer).
  if (isOneOf<ScalarLoadDevOp, ScalarStoreDevOp, ScalarAtomicAddOp,
              ScalarAtomicSubOp, ScalarAtomicExchOp, ScalarAtomicMaxOp,
              ScalarAtomicMinOp, ScalarAtomicAndOp, ScalarAtomicOrOp,
              ScalarAtomicXorOp, ScalarAtomicIncOp, ScalarAtomicDecOp,
              ScalarAtomicCasOp, DcciSingleOp, ReadNbiOp, WriteNbiOp,
              XcommDrainOp, ExtractAddressOp>(name))
    return SurvivorClass::Data;
  // The core information and pure scalar operations outside the control
  // class: the module-wide rewrite lowers them all, but a survivor must
  // still not reach the emitter unreported.
  if (isOneOf<GetCoreIdOp, GetSystemCycleOp, GetStatusOp, GetVfLenOp,
              DcciEntireOutOp, DcciEntireAtomicOp, GetSqueezeStatusOp, DciOp,
              ScalarPopcOp, ScalarClzOp, ScalarZeroBitsCntOp, ScalarFfsOp,
              ScalarFfzOp, ScalarSflbitsOp, ScalarSetNthbitOp,
              ScalarClearNthbitOp, ScalarFloat2Int32Op>(name))
    return SurvivorClass::Data;
  return SurvivorClass::None;
}

//===- SurvivorChecks.cpp - velkir operations that must not survive -------===//

#include "conversion/velkir_to_orv/SurvivorChecks.h"

#include "dialect/velkir/VelkirInterfaces.h"
#include "dialect/velkir/VelkirOps.h"

#include <optional>

using namespace mlir;
using namespace mlir::velkir;

template <typename... OpTs> static bool isOneOf(OperationName name) {
  TypeID id = name.getTypeID();
  return ((id == TypeID::get<OpTs>()) || ...);
}

/// The class the table gives `name`, in check order; nullopt for an
/// operation it does not name.
static std::optional<SurvivorClass> lookUp(OperationName name) {
  if (isOneOf<TensorSelectOp, IntSelectOp, PartitionSpanOp, PartitionValidOp,
              MemRefLoadOp, MemRefStoreOp, CubeBusyWaitOp, VecBusyWaitOp,
              TryWaitOp, GetBlockIdxOp, GetBlockNumOp, GetSubBlockDimOp,
              GetSubBlockIdOp, IsAicOp, IsAivOp, ScalarPtrOp>(name))
    return SurvivorClass::Control;
  // Views: the emitter reads none in a kernel; a host function that
  // launches keeps its views for convert-velkir-host-ops.
  if (isOneOf<DTypeViewOp, StorageCastOp, PermuteViewOp, ReshapeViewOp,
              LocalSliceOp, TileSliceOp, MemRefSliceOp, ReinterpretViewOp>(
          name))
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
  // Register operations live in VF bodies and are lowered with them (a
  // surviving VF is reported, not the operations in it); the scope markers
  // become VFs.
  if (isOneOf<RawRegGatherDatablockOp, RawRegGatherOp, RawRegLoadBrcOp,
              RawRegLoadDeintlvOp, RawRegLoadDownsampleOp, RawRegLoadOp,
              RawRegLoadStridedOp, RawRegLoadUnalignInitOp,
              RawRegLoadUnalignOp, RawRegLoadUnpackOp, RawRegLoadUpsampleOp,
              RawRegMaskLoadOp, RawRegMaskStoreOp, RawRegMemBarOp,
              RawRegScatterOp, RawRegSqueezeStoreRegOp,
              RawRegStoreAlignSqueezeStatusOp, RawRegStoreFirstOp,
              RawRegStoreInterleaveOp, RawRegStoreOp, RawRegStorePackOp,
              RawRegStoreStridedOp, RawRegStoreUnalignBeginOp,
              RawRegStoreUnalignOp, RawRegStoreUnalignPostOp, VfScopeBeginOp,
              VfScopeEndOp>(name))
    return SurvivorClass::Data;
  // What earlier passes remove (a channel, an unexpanded load, an
  // unplanned allocation, the synchronization's resources), the layout
  // algebra the layout passes fold, and what the clean-up erases once
  // unused: none may reach the emitter.
  if (isOneOf<ConvLoad3DOp, MakeChannelOp, ChannelProduceOp, ChannelConsumeOp,
              ChannelResourceOp, ChannelSlotOp, BufferResourceOp,
              BufferReadCompletionOp, ResourceBoundaryOp, SyncMutexResourceOp,
              SyncResourceOp, ExtractBufIdOp, OnChipAllocOp, OnChipRewindOp,
              MakeCopyEngineOp, MakeTileOp, MakeCoordOp, MakePartitionTilerOp,
              CeilDivOp, Crd2IdxOp, Idx2CrdOp, SizeOp, ExtractPhysicalShapeOp,
              ExtractPhysicalStrideOp, AssumePositiveOp>(name))
    return SurvivorClass::Data;
  // What the emitter handles: the metadata it folds into kernel arguments
  // and their dynamic leaves, arrays and data structs it declares, scalar
  // reinterpretation, the pointer of a tensor, kernel launches, and the
  // terminator of a VF (a surviving VF is reported itself).
  if (isOneOf<MakePointerOp, MakeShapeOp, MakeStrideOp, MakeLayoutOp,
              MakeMemRefOp, MakeBufOp, ExtractPointerOp, ExtractLayoutOp,
              ExtractShapeOp, ExtractStrideOp, ExtractPhysicalLayoutOp,
              ExtractDimOp, ScalarStorageCastOp, AllocArrayOp, ArrayLoadOp,
              ArrayStoreOp, DataStructAllocOp, DataStructGetOp,
              DataStructSetOp, DataStructRefLoadOp, DataStructRefStoreOp,
              KernelLaunchOp, VfYieldOp>(name))
    return SurvivorClass::Later;
  return std::nullopt;
}

SurvivorClass mlir::velkir::getSurvivorClass(OperationName name) {
  if (std::optional<SurvivorClass> listed = lookUp(name))
    return *listed;
  // An operation of the dialect the table does not name is not known to be
  // handled later.
  return name.getDialectNamespace() == VelkirDialect::getDialectNamespace()
             ? SurvivorClass::Data
             : SurvivorClass::None;
}

bool mlir::velkir::isListedSurvivorKind(OperationName name) {
  return lookUp(name).has_value();
}

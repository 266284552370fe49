//===- VelkirResources.h - named side-effect resources ----------*- C++ -*-===//
//
// Resources besides the ordinary buffers (MLIR's default resource) on which
// operations declare memory effects. Each is one process-wide instance
// (`get()`); its name only shows in textual dumps of effects.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VELKIRRESOURCES_H
#define TOLVERNDSL_DIALECT_VELKIR_VELKIRRESOURCES_H

#include "mlir/Interfaces/SideEffectInterfaces.h"

namespace mlir {
namespace velkir {

/// The debug output stream written by the debug print and dump operations.
struct DebugOutputResource
    : public SideEffects::Resource::Base<DebugOutputResource> {
  StringRef getName() final { return "DebugOutput"; }
};

/// The scalar unit's data cache in front of global memory.
struct ScalarCacheResource
    : public SideEffects::Resource::Base<ScalarCacheResource> {
  StringRef getName() final { return "ScalarCache"; }
};

/// The producer position of a channel.
struct ChannelWriteCursorResource
    : public SideEffects::Resource::Base<ChannelWriteCursorResource> {
  StringRef getName() final { return "ChannelWriteCursor"; }
};

/// The consumer position of a channel.
struct ChannelReadCursorResource
    : public SideEffects::Resource::Base<ChannelReadCursorResource> {
  StringRef getName() final { return "ChannelReadCursor"; }
};

} // namespace velkir

namespace orvcube {

/// The cube unit's control and mode state: written by the cube mode and
/// configuration setters of velkir and orvcube, read by the matrix multiply.
/// The one class for both dialects.
struct CubeControlResource
    : public SideEffects::Resource::Base<CubeControlResource> {
  StringRef getName() final { return "<OrvCubeControl>"; }
};

} // namespace orvcube
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_VELKIRRESOURCES_H

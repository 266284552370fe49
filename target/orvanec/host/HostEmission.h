//===- HostEmission.h - host launch stubs and host bodies -------*- C++ -*-===//
//
// Host functions (`velkir.host`) become launch stubs: a runtime outside the
// compiler calls a stub with one packed call frame that the front end laid
// out and described in `tolverndsl.*` function attributes. The stub checks
// the frame, unpacks nothing (host arguments read the frame members in
// place) and runs the translated host body, which fills kernel argument
// structures, launches kernels and brackets every launch with optional
// profiling callbacks.
//
// Two of the host forms (`velkir.extract_dim`, `velkir.datastruct_alloc`)
// serve device code as well.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TARGET_ORVANEC_HOSTEMISSION_H
#define TOLVERNDSL_TARGET_ORVANEC_HOSTEMISSION_H

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Operation.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>

namespace mlir {
namespace velkir {
class DataStructAllocOp;
class ExtractDimOp;
class KernelLaunchOp;
} // namespace velkir

namespace orvanec {

class OrvaneCEmitter;

//===----------------------------------------------------------------------===//
// Fixed texts
//===----------------------------------------------------------------------===//

/// The declarations every module with host functions carries once: the call
/// frame header, the slot and host schemas and the profiling structures.
llvm::StringRef getHostAbiDeclarationsText();

/// The device function that builds the configuration word of a cross-core
/// synchronization flag.
llvm::StringRef getCrossCoreFftsHelperText();

//===----------------------------------------------------------------------===//
// Launch stubs
//===----------------------------------------------------------------------===//

/// The status a stub returns, before the profiling begin call and with
/// nothing launched, when a kernel launch's block count known only at run
/// time is negative or above `KernelLaunchOp::kMaxBlockCount`: the launch
/// configuration would narrow it to another count. The other codes are 1 to
/// 4 for a bad frame or callback table (HostStub.cpp) and a profiling
/// callback's own non-zero status.
constexpr int32_t kBlockCountStatus = 5;

/// One slot of a packed call frame: what the contract check derived for one
/// argument of a host function, consumed by the stub's emission.
struct PackedHostSlot {
  /// The C type of the frame member.
  std::string cType;
  /// "slot<i>".
  std::string memberName;
  BlockArgument argument;
  Type type;
  uint32_t kind = 0;
  uint32_t flags = 0;
  uint32_t dtypeCode = 0;
  uint32_t dtypeBits = 0;
  uint32_t dtypeLanes = 0;
  uint32_t encoding = 0;
  uint32_t logicalRank = 0;
  uint32_t physicalRank = 0;
  /// 64 hexadecimal digits, or empty for the zero digest.
  std::string typeDigest;
  /// The member is a kernel argument tensor structure (tensor and
  /// data-structure reference slots).
  bool isKernelArgTensorStruct = false;
};

/// Writes 32 byte initialisers "0x00" separated by ", ".
void emitZeroDigest(OrvaneCEmitter &emitter);

/// Writes the byte initialisers "0x<c0><c1>", "0x<c2><c3>", ... of the
/// first 64 characters of `text` (in the digits' own case), separated by
/// ", ".
void emitDigestBytes(OrvaneCEmitter &emitter, llvm::StringRef text);

/// Whether every character of `text` is a lower-case hexadecimal digit.
bool isLowerHexDigest(llvm::StringRef text);

/// The symbol name of `function`.
llvm::StringRef getFunctionName(func::FuncOp function);

//===----------------------------------------------------------------------===//
// Host bodies
//===----------------------------------------------------------------------===//

/// Writes the host form of one operation of a host body; false after an
/// error.
bool emitHostOp(OrvaneCEmitter &emitter, Operation *op);

/// Binds the result of a `velkir.extract_dim` to a fresh C name and writes
/// its definition from the tensor metadata it reads (host and device code).
LogicalResult emitExtractDim(OrvaneCEmitter &emitter, velkir::ExtractDimOp op);

/// Declares the value-initialised local of a `velkir.datastruct_alloc`
/// (host and device code).
LogicalResult emitDataStructAlloc(OrvaneCEmitter &emitter,
                                  velkir::DataStructAllocOp op);

/// Writes the argument set-up, the profiling calls and the launch of one
/// kernel.
LogicalResult emitKernelLaunch(OrvaneCEmitter &emitter,
                               velkir::KernelLaunchOp launch);

/// The C expression of the global-memory data pointer `pointer` of a tensor
/// with element C type `elementCType`; errors are reported on
/// `diagnosticOp`.
LogicalResult emitHostTensorPointer(OrvaneCEmitter &emitter, Value pointer,
                                    llvm::StringRef elementCType,
                                    Operation *diagnosticOp,
                                    std::string &text);

/// "<a>, <b>, <c>" of the three-element i64 dense array attribute `name` of
/// `launch`; `fallback` unchanged when there is no such attribute.
std::string formatDim3Attribute(Operation *launch, llvm::StringRef name,
                                llvm::StringRef fallback);

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_HOSTEMISSION_H

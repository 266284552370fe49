//===- ControlForms.cpp - cube and vector control forms ------------------===//
//
// Barriers, whole-core synchronization, the cube mode setters, event and
// single-pipe synchronization between pipes, mask creation and the
// declaration of the squeeze-store register. The dispatcher writes the
// one-line forms inline through `emitControlForm`; the others are methods of
// the emitter that the dispatch table names.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/CIdentifier.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;

// Turns synchronization, mask and mode operations into lines of C text on the emitter's `os`.
// Pipes held as raw numbers are first checked against the pipe enum, and the four event operations
// all go through one helper that does this. Each emitter finishes its checks before it writes
// text, so a refused operation leaves a diagnostic and no partial line. `emitControlForm` differs
// from the other emitters in that its empty result means "not handled here", not failure.
std::string mlir::orvanec::getPipeName(orvenum::Pipe pipe) {
  std::string keyword = llvm::StringRef(orvenum::stringifyPipe(pipe)).upper();
  // The null pipe's keyword already carries a "P_", so the general rule below would give
  // "PIPE_P_NULL".
  if (keyword == "P_NULL")
    return "PIPE_NULL";
  if (keyword == "FIXPIPE")
    return "PIPE_FIX";
  return "PIPE_" + keyword;
}

// Differs from `getPipeName` only for the null pipe, which stays "P_NULL" without a prefix. The
// keyword may be in any letter case and is not checked against the enum: "foo" would give
// "PIPE_FOO".
std::string mlir::orvanec::getPipeCName(llvm::StringRef keyword) {
  std::string name = keyword.upper();
  if (name == "P_NULL")
    return name;
  if (name == "FIXPIPE")
    return "PIPE_FIX";
  return "PIPE_" + name;
}

std::string mlir::orvanec::getPipeCName(orvenum::Pipe pipe) {
  return getPipeCName(orvenum::stringifyPipe(pipe));
}

namespace {
using namespace mlir::orvanec;

/// The pipe name of an event operand, which the event operations keep as a
/// raw number; a number that names no pipe is reported on `op`.
FailureOr<std::string> getEventPipeName(Operation *op, uint32_t value,
                                        StringRef role) {
  // Yields nothing when the number matches no enumerator, which is what the error below relies on.
  std::optional<orvenum::Pipe> pipe = orvenum::symbolizePipe(value);
  if (!pipe)
    return op->emitOpError() << role << " " << value << " names no pipe";
  return getPipeName(*pipe);
}

/// "<function>(<src>, <dst>, EVENT_ID<n>);" of the four event operations.
bool emitEventCall(OrvaneCEmitter &emitter, Operation *op, StringRef function,
                   uint32_t srcPipe, uint32_t dstPipe, uint32_t eventId) {
  // Both pipes are resolved before the first write. If both are bad, only src_pipe is reported.
  FailureOr<std::string> src = getEventPipeName(op, srcPipe, "src_pipe");
  if (failed(src))
    return false;
  FailureOr<std::string> dst = getEventPipeName(op, dstPipe, "dst_pipe");
  if (failed(dst))
    return false;
  emitter.indent();
  // The event number is pasted in decimal onto the name, so 3 gives EVENT_ID3.
  emitter.os << function << "(" << *src << ", " << *dst << ", EVENT_ID"
             << eventId << ");\n";
  return true;
}

/// "orv_sync_pipe(PIPE_<K>);" with the fixpipe written "FIX".
bool emitSyncPipeLine(OrvaneCEmitter &emitter, orvenum::Pipe pipe) {
  std::string keyword = llvm::StringRef(orvenum::stringifyPipe(pipe)).upper();
  if (keyword == "FIXPIPE")
    keyword = "FIX";
  emitter.indent();
  emitter.os << "orv_sync_pipe(PIPE_" << keyword << ");\n";
  return true;
}

/// The lane count of a 64-bit mask pattern, or nothing for a pattern that
/// the 64-bit mask intrinsic does not take.
std::optional<unsigned> getB64MaskLaneCount(StringRef pattern) {
  // The named patterns are shares of 32 lanes: all, none, half (16) and a quarter (8). Matching is
  // case-sensitive.
  if (pattern == "PAT_ALL")
    return 32;
  if (pattern == "PAT_ALLF")
    return 0;
  if (pattern == "PAT_H")
    return 16;
  if (pattern == "PAT_Q")
    return 8;
  // `consume_front` strips the prefix from this function's own copy, leaving "8" of "PAT_VL8". A
  // bare "PAT_VL", a sign or any other pattern name is refused.
  if (!pattern.consume_front("PAT_VL") || pattern.empty() ||
      !llvm::all_of(pattern, llvm::isDigit))
    return std::nullopt;
  // Leading zeros aside, at most two digits can stay within 32; longer
  // numbers are out of range (and could overflow).
  StringRef digits = pattern.ltrim('0');
  // Stays 0 when trimming removed every digit, so "PAT_VL0" and "PAT_VL00" both mean no lanes.
  unsigned lanes = 0;
  // `getAsInteger` returns true on error. "PAT_VL032" is trimmed to "32" and accepted, "PAT_VL33"
  // is parsed and then refused, and "PAT_VL100" is refused by its length alone.
  if (digits.size() > 2 || (!digits.empty() && digits.getAsInteger(10, lanes)) ||
      lanes > 32)
    return std::nullopt;
  return lanes;
}
} // namespace

// The caller chooses the function name; the operation supplies the pipes and the event. False
// means `emitEventCall` has already reported the error.
bool OrvaneCEmitter::emitSyncNotifyCall(orvvec::SyncNotifyOp op,
                                        StringRef function) {
  return emitEventCall(*this, op, function, op.getSrcPipe(), op.getDstPipe(),
                       op.getEventId());
}

bool OrvaneCEmitter::emitSyncWaitCall(orvvec::SyncWaitOp op,
                                      StringRef function) {
  return emitEventCall(*this, op, function, op.getSrcPipe(), op.getDstPipe(),
                       op.getEventId());
}

bool OrvaneCEmitter::emitCubeSyncNotifyCall(orvcube::CubeSyncNotifyOp op,
                                            StringRef function) {
  return emitEventCall(*this, op, function, op.getSrcPipe(), op.getDstPipe(),
                       op.getEventId());
}

bool OrvaneCEmitter::emitCubeSyncWaitCall(orvcube::CubeSyncWaitOp op,
                                          StringRef function) {
  return emitEventCall(*this, op, function, op.getSrcPipe(), op.getDstPipe(),
                       op.getEventId());
}

// Cannot fail, because the pipe is already an enum value and not a raw number as in the event
// operations.
bool OrvaneCEmitter::emitSyncPipe(orvvec::SyncPipeOp op) {
  return emitSyncPipeLine(*this, op.getPipe());
}

bool OrvaneCEmitter::emitCubeSyncPipe(orvcube::SyncPipeOp op) {
  return emitSyncPipeLine(*this, op.getPipe());
}

bool OrvaneCEmitter::emitCreateMask(orvvec::CreateMaskOp op) {
  uint32_t elemBits = op.getElemBits();
  StringRef pattern = op.getPatMode();
  // The 64-bit form takes a lane count instead of an enumerator name, so the pattern is translated
  // first: "PAT_H" becomes `orv_create_mask_b64(16)`.
  if (elemBits == 64) {
    std::optional<unsigned> lanes = getB64MaskLaneCount(pattern);
    // Tests whether a count exists, not its value: the 0 of "PAT_ALLF" is valid.
    if (!lanes) {
      op.emitOpError("invalid b64 mask pattern");
      return false;
    }
    std::string name = bindValueName(op.getResult(), "mask");
    indent();
    os << "vector_bool " << name << " = orv_ext::orv_create_mask_b64("
       << *lanes << ");\n";
    return true;
  }
  if (elemBits != 8 && elemBits != 16 && elemBits != 32) {
    op.emitOpError("elem_bits must be 8, 16, or 32");
    return false;
  }
  // The pattern is pasted into the call as an enumerator name, so it must be
  // a plain identifier.
  if (!velkir::isPlainCIdentifier(pattern)) {
    op.emitOpError() << "mask pattern '" << pattern
                     << "' is not a C identifier";
    return false;
  }
  // Bound only after all checks, so a refused operation leaves its result without a name.
  std::string name = bindValueName(op.getResult(), "mask");
  indent();
  // A width of 16 with "PAT_H" gives `orv_create_mask_b16(PAT_H)`.
  os << "vector_bool " << name << " = orv_create_mask_b" << elemBits << "("
     << pattern << ");\n";
  return true;
}

// Writes only a declaration with no initializer; the element type of the result selects the C
// vector type.
LogicalResult OrvaneCEmitter::emitSqueezeStoreRegOp(Operation *op) {
  auto squeeze = cast<orvvec::SqueezeStoreRegOp>(op);
  Value result = squeeze->getResult(0);
  std::string name = bindValueName(result, "v");
  // The use count must be tested first, since an unused result has no first user to dereference.
  // It counts operands, not operations, so one store_unalign taking the value twice is refused
  // too.
  if (!result.hasOneUse() ||
      !isa<orvvec::StoreUnalignOp>(*result.getUsers().begin()))
    return op->emitOpError("VELK 9.2 squeeze-store result must have exactly "
                           "one store_unalign user");
  auto regType = cast<orvvec::VRegType>(result.getType());
  indent();
  os << getOrvVectorTypeName(regType.getElementType()) << " " << name
     << ";\n";
  return success();
}

// Returns true once a line is written and nothing for any other operation, in which case no text
// was produced and the caller has to handle it.
std::optional<bool> OrvaneCEmitter::emitControlForm(Operation *op) {
  // Adds the indentation and the closing semicolon, so the texts passed in carry neither.
  auto line = [&](StringRef text) {
    indent();
    os << text << ";\n";
    return true;
  };
  return llvm::TypeSwitch<Operation *, std::optional<bool>>(op)
      .Case([&](orvvec::MemBarOp barrier) {
        // There is no default case: a new barrier mode needs its own case, or `mode` stays empty
        // and the call is written without an argument.
        StringRef mode;
        switch (barrier.getMode()) {
        case orvenum::BarMode::vst_vld:
          mode = "VST_VLD";
          break;
        case orvenum::BarMode::vld_vst:
          mode = "VLD_VST";
          break;
        case orvenum::BarMode::vv_all:
          mode = "VV_ALL";
          break;
        }
        indent();
        os << "orv_mem_bar(" << mode << ");\n";
        return true;
      })
      .Case<orvvec::SyncAllOp, orvcube::SyncAllOp>(
          [&](Operation *) { return line("orv_sync()"); })
      .Case([&](orvcube::EnableZf32Op) { return line("orv_enable_zf32()"); })
      .Case([&](orvcube::SetZf32RoundModeOp setter) {
        // Any mode other than `nearest_away` is written as NEAREST_EVEN, so a further enumerator
        // would need its own branch.
        return line(setter.getMode() == orvenum::ZF32RoundMode::nearest_away
                        ? "orv_set_zf32_round_mode(orv_zf32_round_mode::"
                          "NEAREST_AWAY)"
                        : "orv_set_zf32_round_mode(orv_zf32_round_mode::"
                          "NEAREST_EVEN)");
      })
      .Case([&](orvcube::SetFp32ModeOp) { return line("orv_set_fp32_mode()"); })
      .Case([&](orvcube::EnableZuf8Op) { return line("orv_enable_zuf8()"); })
      .Case([&](orvcube::EnableFp8Op) { return line("orv_enable_fp8()"); })
      .Case([&](orvcube::SetMmadDirectionOp setter) {
        // The same two-way choice: whatever is not `m` selects the n setter.
        return line(setter.getDirection() == orvenum::MmadDirection::m
                        ? "orv_set_mmad_direction_m()"
                        : "orv_set_mmad_direction_n()");
      })
      .Default([](Operation *) { return std::nullopt; });
}

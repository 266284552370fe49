//===- BytecodeEncoding.h - shared parts of the types' bytecode -*- C++ -*-===//
//
// Each dialect that writes its types to bytecode in its own encoding writes
// a version of that encoding into the dialect's bytecode, and its reader
// refuses a version it does not know and a custom-encoded type that comes
// without one. Bytecode without a version (written before the encoding
// existed, or in a bytecode version older than dialect versions) carries
// the types as text. Also
// the reads every such encoding shares. Header-only, so that a dialect using
// it gains no library.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_COMMON_BYTECODEENCODING_H
#define TOLVERNDSL_DIALECT_COMMON_BYTECODEENCODING_H

#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/Bytecode/Encoding.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace mlir::tolvern {

/// The version of a dialect's encoding of its types, as read.
struct EncodingVersion : public DialectVersion {
  explicit EncodingVersion(uint64_t value) : value(value) {}
  uint64_t value;
};

/// True when the bytecode being written has room for the encoding version:
/// bytecode older than dialect versions gets the types as text.
inline bool carriesEncodingVersion(const DialectBytecodeWriter &writer) {
  return writer.getBytecodeVersion() >=
         static_cast<int64_t>(bytecode::kDialectVersioning);
}

/// Reads the version `dialect` wrote; anything but `known` fails with
/// "<dialect> bytecode encoding version N is not supported (this reader
/// knows version <known>)".
inline std::unique_ptr<DialectVersion>
readEncodingVersion(DialectBytecodeReader &reader, StringRef dialect,
                    uint64_t known) {
  uint64_t version = 0;
  if (failed(reader.readVarInt(version)))
    return nullptr;
  if (version != known) {
    reader.emitError() << dialect << " bytecode encoding version " << version
                       << " is not supported (this reader knows version "
                       << known << ")";
    return nullptr;
  }
  return std::make_unique<EncodingVersion>(version);
}

/// Fails with "<dialect> types encoded in bytecode without an encoding
/// version" when the bytecode being read has no version for `dialect`.
inline LogicalResult checkEncodingVersion(DialectBytecodeReader &reader,
                                          StringRef dialect) {
  if (succeeded(reader.getDialectVersion(dialect)))
    return success();
  return reader.emitError()
         << dialect << " types encoded in bytecode without an encoding version";
}

/// The types of every dialect using this header being read from bytecode
/// on this thread's stack. MLIR's reader reads a type's nested types as it
/// meets them, so corrupted bytecode (a type that holds itself, an endless
/// chain, through any mix of these dialects) would otherwise recurse until
/// the stack runs out. Bytecode refers to nested types as text refers to
/// aliases, so the bound is far above what text written inline nests.
class BytecodeReadDepthScope {
public:
  static constexpr unsigned kMaxDepth = 1024;

  BytecodeReadDepthScope() { ++depth(); }
  ~BytecodeReadDepthScope() { --depth(); }
  BytecodeReadDepthScope(const BytecodeReadDepthScope &) = delete;
  BytecodeReadDepthScope &operator=(const BytecodeReadDepthScope &) = delete;

  /// Fails with "<dialect> types in bytecode nest too deeply (more than
  /// 1024 levels)" when this scope lies deeper than the bound.
  LogicalResult check(DialectBytecodeReader &reader, StringRef dialect) const {
    if (depth() <= kMaxDepth)
      return success();
    return reader.emitError() << dialect
                              << " types in bytecode nest too deeply (more "
                                 "than "
                              << kMaxDepth << " levels)";
  }

private:
  static unsigned &depth() {
    static thread_local unsigned count = 0;
    return count;
  }
};

template <typename EnumT>
using EnumSymbolizer = std::optional<EnumT> (*)(uint32_t);

/// True for a value that is one of the enumeration's cases (a value cast
/// from an arbitrary integer may be none).
template <typename EnumT>
bool isEnumCase(EnumT value, EnumSymbolizer<EnumT> symbolize) {
  return symbolize(static_cast<uint32_t>(value)).has_value();
}

template <typename EnumT>
void writeEnum(DialectBytecodeWriter &writer, EnumT value) {
  writer.writeVarInt(static_cast<uint32_t>(value));
}

/// Reads an enumeration value; one that is no case fails with "invalid
/// <what> N in <owner>".
template <typename EnumT>
FailureOr<EnumT> readEnum(DialectBytecodeReader &reader,
                          EnumSymbolizer<EnumT> symbolize, StringRef what,
                          StringRef owner) {
  uint64_t raw = 0;
  if (failed(reader.readVarInt(raw)))
    return failure();
  if (raw <= std::numeric_limits<uint32_t>::max())
    if (std::optional<EnumT> value = symbolize(static_cast<uint32_t>(raw)))
      return *value;
  reader.emitError() << "invalid " << what << " " << raw << " in " << owner;
  return failure();
}

} // namespace mlir::tolvern

#endif // TOLVERNDSL_DIALECT_COMMON_BYTECODEENCODING_H

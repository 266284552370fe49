//===- TypeStream.h - the dialects' type encodings, on their own -*- C++ -*-===//
//
// Test tooling shared by the fuzz target and velkir-type-stream. MLIR's
// bytecode reader trusts the framing of its input (section lengths, counts,
// string tables), so mutated bytecode mostly finds faults of MLIR's own. The
// encodings our dialects give their types are read through the
// `DialectBytecodeReader` interface alone; a type stream drives those
// readers directly, with a framing of its own that checks every length and
// index, so every mutation lands in our readers.
//
// A stream is
//
//   versions  for each dialect of `kTypeStreamDialects` in order: varint
//             length, then what the dialect's `writeVersion` wrote;
//   count     varint, the number of entries;
//   entries   each a varint kind (0: the type as text; k > 0: the encoding
//             of dialect k - 1 of `kTypeStreamDialects`), a varint length
//             and that many bytes.
//
// Within an entry, a nested type is a varint index of another entry, read
// when first asked for (as MLIR reads nested types); an entry that asks for
// itself while it is being read fails. Strings and blobs are a varint
// length and the bytes, booleans one byte, integers as MLIR writes them.
// An entry must be read to its last byte.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TOOLS_TYPESTREAM_TYPESTREAM_H
#define TOLVERNDSL_TOOLS_TYPESTREAM_TYPESTREAM_H

#include "mlir/IR/Types.h"
#include "mlir/Support/LLVM.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <optional>
#include <string>

namespace mlir {
class MLIRContext;
class Operation;

namespace tolvern {

/// The dialects whose type encodings a stream carries, in stream order.
extern const char *const kTypeStreamDialects[5];

/// True for a type of one of `kTypeStreamDialects`.
bool isStreamDialectType(Type type);

/// Writes a stream that holds each of `types` (with everything they nest)
/// as entries 0, 1, ... in order; nested types follow as further entries.
/// A type whose dialect has no encoding for it, and every type of another
/// dialect, is written as text.
std::string writeTypeStream(ArrayRef<Type> types);

/// Reads every entry of `data`; entries that fail to read are left empty
/// (with their diagnostics emitted into `context`). nullopt when the framing
/// itself is malformed.
std::optional<SmallVector<Type>> readTypeStream(MLIRContext *context,
                                                StringRef data);

/// The distinct types of `kTypeStreamDialects` that `root` and everything
/// nested in it use (results, block arguments, attributes), outermost
/// first, in the order they are met.
SmallVector<Type> collectStreamDialectTypes(Operation *root);

/// Reads `data` and checks each type read: written again as a stream it
/// reads back as the same type, and printed as text it parses back as the
/// same type. Each broken check is handed to `onFault`. Returns the number
/// of entries read, or nullopt when the framing was malformed.
std::optional<unsigned>
checkTypeStream(MLIRContext *context, StringRef data,
                llvm::function_ref<void(const std::string &)> onFault);

} // namespace tolvern
} // namespace mlir

#endif // TOLVERNDSL_TOOLS_TYPESTREAM_TYPESTREAM_H

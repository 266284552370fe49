//===- TypeStream.cpp - the dialects' type encodings, on their own --------===//

#include "tools/type-stream/TypeStream.h"

#include "dialect/velkir/DataStructPrinting.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/Bytecode/Encoding.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/APInt.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <memory>

using namespace mlir;
using namespace mlir::tolvern;

// Turns MLIR types into a self-contained byte string and back, through the bytecode interfaces of
// these dialects, with text for other types. StreamBuilder gives each type an index and
// EntryWriter writes nested types as indices; StreamReader first splits the bytes into entries,
// then decodes them on demand through EntryReader, which calls back into resolve for nested types.
// A stream is five length-prefixed versions, an entry count, then a kind, a length and bytes per
// entry. Kind 0 is text and kinds 1 to 5 are a position in this array plus one, so its order is
// part of the format.
const char *const mlir::tolvern::kTypeStreamDialects[5] = {
    "velkir", "orvvec", "orvcube", "orvscalar", "orvsimt"};

namespace {

// Has to equal the length of kTypeStreamDialects: it bounds the loops over that array and is the
// largest entry kind the reader accepts.
constexpr unsigned kDialectCount = 5;

/// How deep nested entries may be read within one another: far above what
/// the dialects' own bounds let through, far below the stack's limit.
constexpr unsigned kMaxEntryDepth = 2048;

/// Types whose text is larger than this many nodes are not printed: text
/// spells a shared nested type out at every use.
constexpr uint64_t kMaxPrintedNodes = 20000;

// `index` must be below kDialectCount. The result is null when the dialect cannot be loaded or has
// no bytecode interface; the writer then falls back to text, while the reader reports an error for
// such an entry.
const BytecodeDialectInterface *getEncoding(MLIRContext *context,
                                            unsigned index) {
  Dialect *dialect = context->getOrLoadDialect(kTypeStreamDialects[index]);
  return dialect ? dialect->getRegisteredInterface<BytecodeDialectInterface>()
                 : nullptr;
}

std::optional<unsigned> getDialectIndex(Type type) {
  StringRef name = type.getDialect().getNamespace();
  for (unsigned i = 0; i < kDialectCount; ++i)
    if (name == kTypeStreamDialects[i])
      return i;
  return std::nullopt;
}

//===----------------------------------------------------------------------===//
// Primitive encodings
//===----------------------------------------------------------------------===//

void appendVarInt(std::string &out, uint64_t value) {
  // Seven bits go out per byte, lowest first, with the high bit set while more follow: 300 becomes
  // 0xac 0x02. The test sits at the end so that zero still yields one byte.
  do {
    uint8_t byte = value & 0x7f;
    value >>= 7;
    if (value)
      byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (value);
}

// Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3.
uint64_t zigzag(int64_t value) {
  return (static_cast<uint64_t>(value) << 1) ^
         static_cast<uint64_t>(value >> 63);
}

// Inverse of zigzag: an odd value turns the right-hand side into all ones, which flips the halved
// value. For 3 that is 1 with its bits flipped, -2.
int64_t unzigzag(uint64_t value) {
  return static_cast<int64_t>((value >> 1) ^ (~(value & 1) + 1));
}

/// Reads primitives from `data`; every read checks the bytes left.
class ByteCursor {
public:
  explicit ByteCursor(StringRef data) : data(data) {}

  bool atEnd() const { return data.empty(); }

  bool readVarInt(uint64_t &value) {
    value = 0;
    // The shifts run 0, 7, up to 63, so at most ten bytes are read, and a continuation bit on the
    // tenth ends in failure.
    for (unsigned shift = 0; shift < 64; shift += 7) {
      if (data.empty())
        return false;
      uint8_t byte = static_cast<uint8_t>(data.front());
      data = data.drop_front();
      // The tenth byte has room for one bit only.
      if (shift == 63 && (byte & 0xfe))
        return false;
      value |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if (!(byte & 0x80))
        return true;
    }
    return false;
  }

  // Reads a varint length and that many bytes. The result is a view into the cursor's data, not a
  // copy, so that buffer has to outlive it.
  bool readBytes(StringRef &bytes) {
    uint64_t length = 0;
    // The length is compared with the bytes left before anything is sliced off, so an oversized
    // length fails here.
    if (!readVarInt(length) || length > data.size())
      return false;
    bytes = data.take_front(length);
    data = data.drop_front(length);
    return true;
  }

  bool readByte(uint8_t &byte) {
    if (data.empty())
      return false;
    byte = static_cast<uint8_t>(data.front());
    data = data.drop_front();
    return true;
  }

private:
  StringRef data;
};

//===----------------------------------------------------------------------===//
// Writing
//===----------------------------------------------------------------------===//

struct StreamBuilder {
  struct Entry {
    uint64_t kind = 0;
    std::string bytes;
  };

  /// The index of `type`'s entry, made (and queued for encoding) on first
  /// use.
  uint64_t getIndex(Type type) {
    // The index is the number of entries before this one, and the empty entry claims that slot at
    // once. A type can therefore be referred to by its final index before its bytes exist, which
    // also covers types that refer to each other.
    auto [it, inserted] = indices.try_emplace(type, entries.size());
    if (inserted) {
      entries.emplace_back();
      pending.push_back(type);
    }
    return it->second;
  }

  void encodeAll();
  // Expects encodeAll to have run; an entry still pending would go out as empty text.
  std::string finish();

  llvm::DenseMap<Type, uint64_t> indices;
  std::vector<Entry> entries;
  // Types that have an index but no bytes yet.
  SmallVector<Type> pending;
};

/// Writes one entry's bytes; nested types become entry indices.
class EntryWriter : public DialectBytecodeWriter {
public:
  EntryWriter(StreamBuilder &builder, std::string &out)
      : builder(builder), out(out) {}

  // The overridden write methods return nothing, so this flag is how an unsupported write reaches
  // encodeAll, which then drops the bytes and uses text.
  bool failedToWrite = false;

  void writeAttribute(Attribute) override { failedToWrite = true; }
  void writeOptionalAttribute(Attribute) override { failedToWrite = true; }
  void writeType(Type type) override {
    appendVarInt(out, builder.getIndex(type));
  }
  void writeResourceHandle(const AsmDialectResourceHandle &) override {
    failedToWrite = true;
  }
  void writeVarInt(uint64_t value) override { appendVarInt(out, value); }
  void writeSignedVarInt(int64_t value) override {
    appendVarInt(out, zigzag(value));
  }
  void writeAPIntWithKnownWidth(const APInt &value) override {
    unsigned width = value.getBitWidth();
    // The width is not stored, so readAPIntWithKnownWidth has to branch at the same limits, 8 and
    // 64 bits; changing one side alone breaks the format.
    if (width <= 8) {
      out.push_back(static_cast<char>(value.getLimitedValue()));
    } else if (width <= 64) {
      writeSignedVarInt(value.getSExtValue());
    } else {
      // Leading zero words are left out: a 128-bit 5 is written as word count 1 followed by zigzag
      // 10.
      unsigned words = value.getActiveWords();
      appendVarInt(out, words);
      for (unsigned i = 0; i < words; ++i)
        writeSignedVarInt(static_cast<int64_t>(value.getRawData()[i]));
    }
  }
  void writeAPFloatWithKnownSemantics(const APFloat &value) override {
    // Going through the bit pattern keeps NaN payloads and the sign of zero.
    writeAPIntWithKnownWidth(value.bitcastToAPInt());
  }
  void writeOwnedString(StringRef text) override {
    appendVarInt(out, text.size());
    out.append(text.data(), text.size());
  }
  void writeOwnedBlob(ArrayRef<char> blob) override {
    writeOwnedString(StringRef(blob.data(), blob.size()));
  }
  void writeOwnedBool(bool value) override { out.push_back(value ? 1 : 0); }
  int64_t getBytecodeVersion() const override { return bytecode::kVersion; }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef) const override {
    // Tells an encoding that no particular dialect version was set for this writer.
    return failure();
  }

private:
  StreamBuilder &builder;
  std::string &out;
};

void StreamBuilder::encodeAll() {
  // A worklist, not recursion: a type nests others to any depth.
  while (!pending.empty()) {
    // The type is taken off the list before it is encoded, because writing it can push nested
    // types onto the same list.
    Type type = pending.pop_back_val();
    uint64_t index = indices.lookup(type);
    // The bytes are built in a local string because writeType can reach getIndex, which may grow
    // `entries` and invalidate a reference into it.
    std::string bytes;
    uint64_t kind = 0;
    if (std::optional<unsigned> dialect = getDialectIndex(type)) {
      if (const BytecodeDialectInterface *encoding =
              getEncoding(type.getContext(), *dialect)) {
        EntryWriter writer(*this, bytes);
        if (succeeded(encoding->writeType(type, writer)) &&
            !writer.failedToWrite)
          kind = *dialect + 1;
      }
    }
    // Text replaces whatever a failed encoding left behind. Nested types queued by that attempt
    // keep their indices and are still encoded as entries of their own.
    if (kind == 0) {
      bytes.clear();
      llvm::raw_string_ostream os(bytes);
      type.print(os);
    }
    entries[index].kind = kind;
    entries[index].bytes = std::move(bytes);
  }
}

std::string StreamBuilder::finish() {
  std::string out;
  // The versions come from the first type's context; a stream of no type
  // carries none.
  MLIRContext *context =
      indices.empty() ? nullptr : indices.begin()->first.getContext();
  // A dialect without an encoding or a version still gets a zero length, so the reader finds
  // exactly five versions ahead of the entry count.
  for (unsigned i = 0; i < kDialectCount; ++i) {
    std::string version;
    if (const BytecodeDialectInterface *encoding =
            context ? getEncoding(context, i) : nullptr) {
      EntryWriter writer(*this, version);
      encoding->writeVersion(writer);
    }
    appendVarInt(out, version.size());
    out += version;
  }
  appendVarInt(out, entries.size());
  for (const Entry &entry : entries) {
    appendVarInt(out, entry.kind);
    appendVarInt(out, entry.bytes.size());
    out += entry.bytes;
  }
  return out;
}

//===----------------------------------------------------------------------===//
// Reading
//===----------------------------------------------------------------------===//

class StreamReader {
public:
  StreamReader(MLIRContext *context) : context(context) {}

  // Splits `data` into versions and entries without decoding any type; it has to succeed before
  // resolve is called. False means the framing is malformed.
  bool parse(StringRef data);
  // Decodes an entry on first use and remembers the outcome. A null type means failure; the first
  // attempt reports why, and asking again for a failed entry is silent.
  Type resolve(uint64_t index);
  InFlightDiagnostic emitError(const Twine &message) const {
    return mlir::emitError(UnknownLoc::get(context), message);
  }

  MLIRContext *context;
  // Keyed by dialect name; a null pointer marks a version that was present but could not be used.
  llvm::StringMap<std::unique_ptr<DialectVersion>> versions;
  size_t size() const { return entries.size(); }

private:
  // `reading` marks entries on the current chain of nested resolves, which is how a cycle is
  // noticed; `read` and `failed` keep a shared entry from being decoded again.
  enum class State { unread, reading, read, failed };
  struct Entry {
    uint64_t kind = 0;
    // Points into the data given to parse, which has to outlive the reader.
    StringRef bytes;
    State state = State::unread;
    Type type;
  };
  std::vector<Entry> entries;
  unsigned depth = 0;
};

// Decodes the bytes of one entry or one version. The cursor is its own, so an encoding cannot read
// into the next entry, while versions and nested types come from the shared StreamReader.
class EntryReader : public DialectBytecodeReader {
public:
  EntryReader(StreamReader &stream, StringRef bytes)
      : stream(stream), cursor(bytes) {}

  bool atEnd() const { return cursor.atEnd(); }

  InFlightDiagnostic emitError(const Twine &message = {}) const override {
    return stream.emitError(message);
  }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef dialectName) const override {
    auto it = stream.versions.find(dialectName);
    if (it == stream.versions.end() || !it->second)
      return failure();
    return it->second.get();
  }
  MLIRContext *getContext() const override { return stream.context; }
  uint64_t getBytecodeVersion() const override { return bytecode::kVersion; }

  LogicalResult readAttribute(Attribute &) override {
    return emitError("a type stream holds no attributes");
  }
  LogicalResult readOptionalAttribute(Attribute &attribute) override {
    return readAttribute(attribute);
  }
  LogicalResult readType(Type &result) override {
    uint64_t index = 0;
    if (failed(readVarInt(index)))
      return failure();
    // Recurses through resolve into another EntryReader, so the nesting depth is limited there.
    // The error has already been reported when the result is null.
    result = stream.resolve(index);
    return success(static_cast<bool>(result));
  }
  LogicalResult readVarInt(uint64_t &result) override {
    if (cursor.readVarInt(result))
      return success();
    return emitError("malformed or truncated integer in a type stream");
  }
  LogicalResult readSignedVarInt(int64_t &result) override {
    uint64_t raw = 0;
    if (failed(readVarInt(raw)))
      return failure();
    result = unzigzag(raw);
    return success();
  }
  FailureOr<APInt> readAPIntWithKnownWidth(unsigned width) override {
    if (width <= 8) {
      uint8_t byte = 0;
      if (!cursor.readByte(byte))
        return emitError("truncated integer in a type stream");
      // Surplus high bits are cut off: byte 0xff read at width 3 gives 7.
      return APInt(64, byte).zextOrTrunc(width);
    }
    if (width <= 64) {
      int64_t value = 0;
      if (failed(readSignedVarInt(value)))
        return failure();
      // The writer sign-extended the value, and truncation restores the original bits: a 16-bit
      // 0xffff travels as -1 and comes back as 0xffff.
      return APInt(64, static_cast<uint64_t>(value)).zextOrTrunc(width);
    }
    uint64_t words = 0;
    if (failed(readVarInt(words)))
      return failure();
    // Checked before the count sizes the vector below. Width 100 needs two words, so a count of 3
    // is refused.
    if (words > APInt::getNumWords(width))
      return emitError("integer of ") << words << " words exceeds width "
                                      << width << " in a type stream";
    SmallVector<uint64_t> data(words);
    for (uint64_t &word : data) {
      int64_t value = 0;
      if (failed(readSignedVarInt(value)))
        return failure();
      word = static_cast<uint64_t>(value);
    }
    // APInt fills the words the writer left out with zeros.
    return APInt(width, data);
  }
  FailureOr<APFloat>
  readAPFloatWithKnownSemantics(const llvm::fltSemantics &semantics) override {
    FailureOr<APInt> bits =
        readAPIntWithKnownWidth(APFloat::getSizeInBits(semantics));
    if (failed(bits))
      return failure();
    return APFloat(semantics, *bits);
  }
  // The string is a view into the stream's bytes, so an encoding that keeps it beyond the read has
  // to copy it.
  LogicalResult readString(StringRef &result) override {
    if (cursor.readBytes(result))
      return success();
    return emitError("malformed or truncated string in a type stream");
  }
  LogicalResult readBlob(ArrayRef<char> &result) override {
    StringRef bytes;
    if (failed(readString(bytes)))
      return failure();
    result = ArrayRef<char>(bytes.data(), bytes.size());
    return success();
  }
  LogicalResult readBool(bool &result) override {
    uint8_t byte = 0;
    // Only 0 and 1 are accepted, so each boolean has a single encoding.
    if (!cursor.readByte(byte) || byte > 1)
      return emitError("malformed or truncated boolean in a type stream");
    result = byte == 1;
    return success();
  }
  FailureOr<AsmDialectResourceHandle> readResourceHandle() override {
    return emitError("a type stream holds no resources");
  }

private:
  StreamReader &stream;
  ByteCursor cursor;
};

bool StreamReader::parse(StringRef data) {
  ByteCursor cursor(data);
  for (unsigned i = 0; i < kDialectCount; ++i) {
    StringRef bytes;
    if (!cursor.readBytes(bytes))
      return false;
    const BytecodeDialectInterface *encoding = getEncoding(context, i);
    // An empty version leaves no map entry, and getDialectVersion then reports failure to the
    // encoding.
    if (bytes.empty() || !encoding)
      continue;
    EntryReader reader(*this, bytes);
    std::unique_ptr<DialectVersion> version = encoding->readVersion(reader);
    // Leftover bytes mean the version was not understood in full. It is dropped, but parsing goes
    // on and the types are read as if no version were known.
    if (version && !reader.atEnd()) {
      reader.emitError("trailing bytes after the version of ")
          << kTypeStreamDialects[i];
      version.reset();
    }
    versions[kTypeStreamDialects[i]] = std::move(version);
  }
  uint64_t count = 0;
  if (!cursor.readVarInt(count))
    return false;
  // The count is not trusted for a reservation: each entry takes at least
  // two bytes, so a count the data cannot hold fails as it is read.
  for (uint64_t i = 0; i < count; ++i) {
    Entry entry;
    if (!cursor.readVarInt(entry.kind) || !cursor.readBytes(entry.bytes))
      return false;
    entries.push_back(entry);
  }
  // Bytes after the last entry make the whole stream malformed.
  return cursor.atEnd();
}

Type StreamReader::resolve(uint64_t index) {
  if (index >= entries.size()) {
    emitError("type stream entry ")
        << index << " out of range (" << entries.size() << " entries)";
    return {};
  }
  Entry &entry = entries[index];
  switch (entry.state) {
  case State::read:
    return entry.type;
  case State::failed:
    return {};
  case State::reading:
    // For example, entry 3 whose bytes name index 3, directly or through other entries; without
    // this case the recursion would run until the depth limit.
    emitError("type stream entry ") << index << " holds itself";
    return {};
  case State::unread:
    break;
  }
  // The entry stays unread here, so a later resolve that starts nearer to it can still decode it.
  if (depth >= kMaxEntryDepth) {
    emitError("type stream entries nest deeper than ") << kMaxEntryDepth;
    return {};
  }
  // Set before decoding, so that a nested reference back to this entry meets `reading`.
  entry.state = State::reading;
  ++depth;
  Type type;
  if (entry.kind == 0) {
    // parseType itself refuses trailing characters, so this branch needs no atEnd check of its
    // own.
    type = parseType(entry.bytes, context);
  } else if (entry.kind > kDialectCount) {
    // Refused before the kind minus one serves as an array index; the largest kind let through, 5,
    // gives index 4.
    emitError("type stream entry kind ") << entry.kind << " is no dialect";
  } else if (const BytecodeDialectInterface *encoding =
                 getEncoding(context, entry.kind - 1)) {
    EntryReader reader(*this, entry.bytes);
    type = encoding->readType(reader);
    // An encoding that stops early has misread the entry, so its type is discarded although it was
    // built.
    if (type && !reader.atEnd()) {
      reader.emitError("trailing bytes after the type ") << type;
      type = {};
    }
  } else {
    emitError("dialect ") << kTypeStreamDialects[entry.kind - 1]
                          << " has no type encoding";
  }
  --depth;
  // The entries are fixed once parsed: `entry` still refers to this one.
  entry.state = type ? State::read : State::failed;
  entry.type = type;
  return type;
}

/// The number of nodes `type` prints as, saturating past the bound; past
/// it too when a data structure in it prints a nested one elided (text that
/// does not parse back).
uint64_t countPrintedNodes(Type type, llvm::DenseMap<Type, uint64_t> &memo,
                           velkir::DataStructTextSize &dataStructs) {
  // The memo makes a shared type cheap to visit, yet its count is added at each direct use: a type
  // with two fields of a 10-node type counts 1 + 10 + 10 = 21.
  auto it = memo.find(type);
  if (it != memo.end())
    return it->second;
  if (auto dataStruct = dyn_cast<velkir::DataStructType>(type);
      dataStruct && dataStructs.elidesField(dataStruct))
    return memo[type] = kMaxPrintedNodes + 1;
  // A placeholder guards against a type reaching itself.
  memo[type] = kMaxPrintedNodes + 1;
  uint64_t count = 1;
  type.walkImmediateSubElements(
      [&](Attribute attribute) {
        // Stopping past the bound keeps the sum small: at most 20000 plus one capped count of
        // 20001, so it cannot overflow.
        if (count > kMaxPrintedNodes)
          return;
        // This walk also reaches types inside other types, so a deep type can be counted again on
        // top of its holder; the result is an estimate.
        attribute.walk([&](Type nested) {
          if (count <= kMaxPrintedNodes)
            count += countPrintedNodes(nested, memo, dataStructs);
        });
        ++count;
      },
      [&](Type nested) {
        if (count <= kMaxPrintedNodes)
          count += countPrintedNodes(nested, memo, dataStructs);
      });
  // The cap of 20001 still compares as too large but stays small enough for holders to add up.
  count = std::min(count, kMaxPrintedNodes + 1);
  memo[type] = count;
  return count;
}

} // namespace

bool mlir::tolvern::isStreamDialectType(Type type) {
  return getDialectIndex(type).has_value();
}

std::string mlir::tolvern::writeTypeStream(ArrayRef<Type> types) {
  StreamBuilder builder;
  // Roots take the lowest indices in argument order, ahead of their nested types, and repeats
  // share an entry: A, B, A gives A index 0 and B index 1.
  for (Type type : types)
    builder.getIndex(type);
  // Queued last-first: encode the roots' entries first for readable output.
  std::reverse(builder.pending.begin(), builder.pending.end());
  builder.encodeAll();
  return builder.finish();
}

std::optional<SmallVector<Type>>
mlir::tolvern::readTypeStream(MLIRContext *context, StringRef data) {
  StreamReader reader(context);
  // Only broken framing gives nullopt; an entry that fails to decode becomes a null type in the
  // list.
  if (!reader.parse(data))
    return std::nullopt;
  SmallVector<Type> types;
  // Nested entries are returned too, so a type's position in the result is its entry index.
  for (uint64_t i = 0, e = reader.size(); i < e; ++i)
    types.push_back(reader.resolve(i));
  return types;
}

SmallVector<Type> mlir::tolvern::collectStreamDialectTypes(Operation *root) {
  // A SetVector drops repeats but keeps the order of first meeting, so the result does not depend
  // on hash order.
  llvm::SetVector<Type> met;
  auto note = [&](Type type) {
    if (isStreamDialectType(type))
      met.insert(type);
  };
  auto noteAll = [&](Type top) { top.walk([&](Type type) { note(type); }); };
  // Operands are not visited: a value defined under `root` is met as a result or block argument.
  root->walk([&](Operation *op) {
    for (Type type : op->getResultTypes())
      noteAll(type);
    for (Region &region : op->getRegions())
      for (Block &block : region)
        for (BlockArgument argument : block.getArguments())
          noteAll(argument.getType());
    // Catches types held only in attributes, such as a function's signature.
    op->getAttrDictionary().walk([&](Type type) { note(type); });
  });
  // Keep the outermost: a nested type is written with its holder anyway.
  llvm::DenseSet<Type> nested;
  // Starting from the immediate elements leaves the type itself out; a plain walk would mark each
  // type as nested. If A holds B and both were met, only A is returned.
  for (Type type : met)
    type.walkImmediateSubElements(
        [&](Attribute attribute) {
          attribute.walk([&](Type inner) { nested.insert(inner); });
        },
        [&](Type inner) {
          inner.walk([&](Type deeper) { nested.insert(deeper); });
        });
  SmallVector<Type> outermost;
  for (Type type : met)
    if (!nested.contains(type))
      outermost.push_back(type);
  return outermost;
}

std::optional<unsigned> mlir::tolvern::checkTypeStream(
    MLIRContext *context, StringRef data,
    llvm::function_ref<void(const std::string &)> onFault) {
  std::optional<SmallVector<Type>> types = readTypeStream(context, data);
  if (!types)
    return std::nullopt;
  unsigned read = 0;
  // Shared by all entries, because a nested type usually appears in the list as an entry of its
  // own as well.
  llvm::DenseMap<Type, uint64_t> printedNodes;
  velkir::DataStructTextSize dataStructs;
  for (Type type : *types) {
    // An entry that did not decode has produced its diagnostic and is not a fault; it is merely
    // left out of the count.
    if (!type)
      continue;
    ++read;
    bool printable =
        countPrintedNodes(type, printedNodes, dataStructs) <= kMaxPrintedNodes;
    // The type is printed into the message only within the size bound, so a fault on a huge type
    // stays short.
    auto describe = [&](StringRef what) {
      std::string text;
      llvm::raw_string_ostream os(text);
      os << what;
      if (printable)
        os << ": " << type;
      return text;
    };
    std::string again = writeTypeStream({type});
    std::optional<SmallVector<Type>> reread = readTypeStream(context, again);
    // The root has index 0 in its own stream, hence front(). Types are uniqued per context, so
    // this comparison is by identity.
    if (!reread || reread->empty() || reread->front() != type)
      onFault(describe("a type read from a stream does not read back from "
                       "the stream it writes"));
    // The stream check above runs for large types too; only the text check is skipped, since such
    // text would be huge or elided.
    if (!printable)
      continue;
    std::string text;
    llvm::raw_string_ostream os(text);
    type.print(os);
    if (parseType(text, context) != type)
      onFault(describe("a type read from a stream does not parse back from "
                       "its text"));
  }
  // Zero means the framing was sound but no entry decoded, unlike nullopt for a malformed stream.
  return read;
}

//===- ChunkedTextStream.h - a stream keeping text in chunks ---*- C++ -*-===//
//
// The stream the OrvaneC translation writes into before the text goes to its
// destination: the text is kept in chunks of a fixed capacity, so a text of
// many megabytes never moves (or first touches fresh storage) again.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TARGET_ORVANEC_CHUNKEDTEXTSTREAM_H
#define TOLVERNDSL_TARGET_ORVANEC_CHUNKEDTEXTSTREAM_H

#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mlir {
namespace orvanec {

/// Holds the written text in chunks of a fixed capacity: a text of many
/// megabytes grows without copying (and first touching) the storage again
/// on every doubling of one string, and goes to its destination at the end.
class ChunkedTextStream : public llvm::raw_ostream {
public:
  ~ChunkedTextStream() override { flush(); }

  /// Appends everything written so far to `out`.
  void appendTo(std::string &out) {
    flush();
    out.reserve(out.size() + written);
    for (const std::string &chunk : chunks)
      out += chunk;
  }

  /// Writes everything written so far to `os`.
  void writeTo(llvm::raw_ostream &os) {
    flush();
    for (const std::string &chunk : chunks)
      os << chunk;
  }

  /// Whether the text written so far holds `needle`, also across the seam
  /// of two chunks (every chunk but the last is full, so longer than any
  /// needle looked for).
  bool contains(llvm::StringRef needle) {
    flush();
    size_t overlap = needle.empty() ? 0 : needle.size() - 1;
    for (size_t index = 0; index < chunks.size(); ++index) {
      llvm::StringRef chunk = chunks[index];
      if (chunk.contains(needle))
        return true;
      if (index + 1 == chunks.size())
        continue;
      std::string seam = (chunk.take_back(overlap) +
                          llvm::StringRef(chunks[index + 1]).take_front(overlap))
                             .str();
      if (llvm::StringRef(seam).contains(needle))
        return true;
    }
    return false;
  }

  /// The capacity of one chunk.
  static constexpr size_t kChunkCapacity = size_t(1) << 20;

private:
  void write_impl(const char *ptr, size_t size) override {
    written += size;
    while (size != 0) {
      if (chunks.empty() || chunks.back().size() == kChunkCapacity) {
        chunks.emplace_back();
        chunks.back().reserve(kChunkCapacity);
      }
      std::string &chunk = chunks.back();
      size_t taken = std::min(size, kChunkCapacity - chunk.size());
      chunk.append(ptr, taken);
      ptr += taken;
      size -= taken;
    }
  }

  uint64_t current_pos() const override { return written; }

  std::vector<std::string> chunks;
  uint64_t written = 0;
};

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_CHUNKEDTEXTSTREAM_H

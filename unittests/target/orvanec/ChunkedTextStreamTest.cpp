//===- ChunkedTextStreamTest.cpp - the translation's chunked stream -------===//

#include "target/orvanec/ChunkedTextStream.h"

#include "gtest/gtest.h"

#include <string>

using namespace mlir::orvanec;

namespace {

constexpr size_t kCapacity = ChunkedTextStream::kChunkCapacity;

/// Writes `text` in writes of `step` bytes and returns the stream's text.
std::string roundTrip(ChunkedTextStream &stream, const std::string &text,
                      size_t step) {
  for (size_t at = 0; at < text.size(); at += step)
    stream << llvm::StringRef(text).substr(at, step);
  std::string out = "prefix:";
  stream.appendTo(out);
  return out;
}

TEST(ChunkedTextStreamTest, KeepsTextAcrossChunks) {
  // Writes smaller than, equal to and larger than a chunk, ending just
  // after a seam and exactly on one.
  std::string text;
  for (size_t i = 0; text.size() < 2 * kCapacity + 5; ++i)
    text += std::to_string(i) + ",";
  for (size_t step : {size_t(7), kCapacity, kCapacity + 3}) {
    ChunkedTextStream stream;
    EXPECT_EQ(roundTrip(stream, text, step), "prefix:" + text) << step;
    EXPECT_EQ(stream.tell(), text.size());
    std::string written;
    llvm::raw_string_ostream os(written);
    stream.writeTo(os);
    EXPECT_EQ(written, text) << step;
  }
  ChunkedTextStream exact;
  std::string full(kCapacity, 'x');
  EXPECT_EQ(roundTrip(exact, full, 4096), "prefix:" + full);
}

TEST(ChunkedTextStreamTest, FindsTextAcrossTheSeam) {
  const std::string needle = "<marker>";
  // The needle starting in each position around the first seam, and deep
  // inside the second chunk.
  for (size_t start : {kCapacity - needle.size(), kCapacity - 5,
                       kCapacity - 1, kCapacity, kCapacity + 100}) {
    std::string text(start, 'a');
    text += needle;
    text += std::string(64, 'b');
    ChunkedTextStream stream;
    stream << text;
    EXPECT_TRUE(stream.contains(needle)) << start;
    EXPECT_FALSE(stream.contains("<other>")) << start;
  }
  ChunkedTextStream empty;
  EXPECT_FALSE(empty.contains(needle));
}

} // namespace

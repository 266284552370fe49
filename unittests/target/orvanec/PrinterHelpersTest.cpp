//===- PrinterHelpersTest.cpp - unsigned views of integer values ---------===//

#include "EmitterTestSupport.h"

using namespace mlir;
using ::tolvern::test::EmitterTest;

namespace {

// Checks the casts that make a bound integer name unsigned in C, chosen by the width of its type
// and by whether promotion is asked for.
class PrinterHelpersTest : public EmitterTest {};

TEST_F(PrinterHelpersTest, UnsignedOperandByWidth) {
  parse(R"mlir(
    func.func @k(%a: i1, %b: i8, %c: i16, %d: i32, %e: i64, %f: index, %g: i24, %h: ui16) {
      return
    }
  )mlir");
  bindArguments("k", {"a", "b", "c", "d", "e", "f", "g", "h"});
  struct Case {
    unsigned arg;
    const char *plain;
    const char *promoted;
  } cases[] = {
      {0, "(uint8_t)a", "(uint32_t)(uint8_t)a"},
      {1, "(uint8_t)b", "(uint32_t)(uint8_t)b"},
      {2, "(uint16_t)c", "(uint32_t)(uint16_t)c"},
      {3, "(uint32_t)d", "(uint32_t)d"},
      {4, "(uint64_t)e", "(uint64_t)e"},
      {5, "(uint64_t)f", "(uint64_t)f"},
      {6, "(uint64_t)g", "(uint64_t)g"},
      {7, "(uint16_t)h", "(uint32_t)(uint16_t)h"},
  };
  Block &entry = func("k").getBody().front();
  // Promotion keeps the narrow cast inside: an int8_t of -1 becomes 255 and stays 255 as uint32_t,
  // where a direct cast would give 4294967295. Widths without their own case, such as i24, use
  // uint64_t.
  for (const Case &c : cases) {
    Value value = entry.getArgument(c.arg);
    EXPECT_EQ(emitter.getUnsignedOperand(value, false), c.plain);
    EXPECT_EQ(emitter.getUnsignedOperand(value, true), c.promoted);
  }
  EXPECT_EQ(out(), "");
}

} // namespace

//===- B64SupportTest.cpp - the 64-bit element rule -----------------------===//
//
// The rule decides by operation name, so it is exercised here on bare
// operations of every kind it names, registered or not yet.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::orvvec;

namespace {

struct B64Case {
  const char *name;
  /// Element types of the vreg operands, then of the vreg results; "mask"
  /// stands for a mask register.
  std::vector<const char *> operands;
  std::vector<const char *> results;
  /// shift_bits as an i32 attribute; INT64_MIN for none.
  int64_t shiftBits;
  /// Expected diagnostic, empty for success.
  const char *error;
};

constexpr int64_t kNoShift = INT64_MIN;
constexpr const char *kUnsupported =
    "int64/uint64 is not supported by this operation on arch3510";
constexpr const char *kMismatch = "b64 register element types must match";
constexpr const char *kShift = "b64 shift must be in [0, 64)";
constexpr const char *kCast =
    "supported b64 casts are int32/float32 to int64 and int64 to int32/float32";

const B64Case kCases[] = {
    // No register of 64-bit integers: nothing to decide.
    {"orvvec.exp", {"f64"}, {"f64"}, kNoShift, ""},
    {"orvvec.exp", {"i32"}, {"i32"}, kNoShift, ""},
    // Every other operation refuses them.
    {"orvvec.exp", {"i64"}, {"i64"}, kNoShift, kUnsupported},
    {"orvvec.loadalign_brc", {}, {"ui64"}, kNoShift, kUnsupported},
    {"orvvec.ssbuf_load", {}, {"si64"}, kNoShift, kUnsupported},
    // Element-wise: one element type, masks aside.
    {"orvvec.add", {"i64", "i64", "mask"}, {"i64"}, kNoShift, ""},
    {"orvvec.cmp_eq", {"i64", "i32"}, {"mask"}, kNoShift, kMismatch},
    {"orvvec.select", {"i64", "i64"}, {"ui64"}, kNoShift, kMismatch},
    // Shifts: below 64, as a signed value of the attribute's width.
    {"orvvec.shl", {"ui64"}, {"ui64"}, 63, ""},
    {"orvvec.shr", {"ui64"}, {"ui64"}, 0, ""},
    {"orvvec.shl", {"ui64"}, {"ui64"}, 64, kShift},
    {"orvvec.shr", {"ui64"}, {"ui64"}, -1, kShift},
    {"orvvec.shl", {"ui64"}, {"ui64"}, kNoShift, kShift},
    {"orvvec.shl", {"i64"}, {"i32"}, 3, kMismatch},
    // Casts between 64-bit and 32-bit values.
    {"orvvec.cast", {"si64"}, {"f32"}, kNoShift, ""},
    {"orvvec.cast", {"i32"}, {"i64"}, kNoShift, ""},
    {"orvvec.cast", {"f32", "mask"}, {"si64"}, kNoShift, ""},
    {"orvvec.cast", {"ui64"}, {"i32"}, kNoShift, kCast},
    {"orvvec.cast", {"i64"}, {"f16"}, kNoShift, kCast},
    {"orvvec.cast", {"i64"}, {"ui32"}, kNoShift, kCast},
    {"orvvec.cast", {"i64"}, {"si64"}, kNoShift, kCast},
    {"orvvec.cast", {"i64"}, {}, kNoShift, kCast},
    // Accepted as they are.
    {"orvvec.loadalign", {}, {"i64"}, kNoShift, ""},
    {"orvvec.reinterpret", {"i64"}, {"f32"}, kNoShift, ""},
    {"orvvec.dump_reg", {"ui64"}, {}, kNoShift, ""},
    {"orvvec.vf", {"si64"}, {}, kNoShift, ""},
    // A name outside the dialect is never one of the exceptions.
    {"test.add", {"i64"}, {"i64"}, kNoShift, kUnsupported},
};

Type parseElement(MLIRContext *context, StringRef text) {
  Builder builder(context);
  if (text == "mask")
    return MaskType::get(context);
  auto element = llvm::StringSwitch<Type>(text)
                     .Case("i32", builder.getI32Type())
                     .Case("ui32", builder.getIntegerType(32, false))
                     .Case("i64", builder.getI64Type())
                     .Case("si64", builder.getIntegerType(64, true))
                     .Case("ui64", builder.getIntegerType(64, false))
                     .Case("f16", builder.getF16Type())
                     .Case("f32", builder.getF32Type())
                     .Case("f64", builder.getF64Type())
                     .Default(Type());
  return VRegType::get(context, element);
}

TEST(OrvVecB64Support, RuleByOperationName) {
  MLIRContext context;
  context.loadDialect<OrvVecDialect>();
  context.allowUnregisteredDialects();
  Builder builder(&context);
  Block block;

  for (const B64Case &c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.error);
    // Operations of families not registered yet are bare unregistered ones,
    // whose attributes are discardable: the rule looks there after the
    // inherent ones.
    OperationState state(UnknownLoc::get(&context), c.name);
    for (const char *type : c.operands)
      state.addOperands(
          block.addArgument(parseElement(&context, type), state.location));
    for (const char *type : c.results)
      state.addTypes(parseElement(&context, type));
    if (c.shiftBits != kNoShift)
      state.addAttribute("shift_bits",
                         builder.getI32IntegerAttr(c.shiftBits));
    Operation *op = Operation::create(state);

    std::string message;
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
      message = diag.str();
      return success();
    });
    LogicalResult result = verifyB64Support(op);
    EXPECT_EQ(succeeded(result), *c.error == 0);
    EXPECT_NE(message.find(c.error), std::string::npos) << message;
    op->destroy();
  }
}

} // namespace

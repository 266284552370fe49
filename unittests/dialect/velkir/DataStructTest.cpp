//===- DataStructTest.cpp - data structures and their field paths ---------===//

#include "dialect/velkir/DataStructLayout.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Checks how datastruct types compute their natural layout, judge C names, get built and resolve a
// field path to an offset. The handler installed by the constructor collects the text of
// diagnostics in messages, so tests can compare exact wording and count. Since messages is shared
// by a whole test, parse() and the test bodies clear it before a probe; skipping that would let an
// earlier error spoil a size check. The text flows from the function returned by emitter(),
// through the code under test, to the handler and back to the test.
class DataStructTest : public ::testing::Test {
protected:
  DataStructTest() : b(&ctx) {
    // The dialect must be loaded before any !velkir type is parsed or built in this context.
    ctx.loadDialect<VelkirDialect>();
    ctx.getDiagEngine().registerHandler([this](Diagnostic &diag) {
      messages.push_back(diag.str());
      // Success marks the diagnostic as handled, so expected errors go no further than messages.
      return success();
    });
  }
  Type parse(llvm::StringRef text) {
    messages.clear();
    return parseType(text, &ctx);
  }
  // function_ref does not own its target. It points at the member emitErrorFn, which lives as long
  // as the fixture; a reference to a lambda local to this method would dangle on return.
  function_ref<InFlightDiagnostic()> emitter() {
    return emitErrorFn;
  }

  // Declared ahead of b, because members are constructed in declaration order and the Builder is
  // given the address of this context.
  MLIRContext ctx;
  Builder b;
  std::vector<std::string> messages;
  // A call only opens a diagnostic. It reaches the handler, and so messages, once the returned
  // object is reported or destroyed.
  std::function<InFlightDiagnostic()> emitErrorFn = [this] {
    return mlir::emitError(UnknownLoc::get(&ctx));
  };
};

TEST_F(DataStructTest, NaturalAbiSizeAlign) {
  struct Case {
    const char *type;
    // Size and alignment in bytes, or nullopt where the type has no natural layout. An array
    // multiplies the element size and keeps the element alignment: 3 x i16 gives 3 * 2 = 6 with
    // alignment 2, and 0 x f64 gives size 0 but still alignment 8. The last row has 2^62 elements
    // of 4 bytes, which is 2^64 and does not fit in int64_t, so the answer must be nullopt and not
    // a wrapped size.
    std::optional<std::pair<int64_t, int64_t>> layout;
  } cases[] = {
      {"i1", {{1, 1}}},
      {"ui8", {{1, 1}}},
      {"si16", {{2, 2}}},
      {"i32", {{4, 4}}},
      {"ui64", {{8, 8}}},
      {"f32", {{4, 4}}},
      {"f64", {{8, 8}}},
      {"!velkir.array<3xi16>", {{6, 2}}},
      {"!velkir.array<0xf64>", {{0, 8}}},
      {"!velkir.datastruct<\"P\", [\"n\", \"s\"], [i32, f64], [0, 8], 16, 8>",
       {{16, 8}}},
      {"i4", std::nullopt},
      {"i128", std::nullopt},
      {"index", std::nullopt},
      {"f16", std::nullopt},
      {"bf16", std::nullopt},
      {"vector<4xf32>", std::nullopt},
      {"!velkir.fp8_e8m0", std::nullopt},
      {"!velkir.array<2xf16>", std::nullopt},
      {"!velkir.array<2x!velkir.array<2xi8>>", std::nullopt},
      {"!velkir.array<4611686018427387904xi32>", std::nullopt},
  };
  for (const Case &c : cases) {
    Type type = parse(c.type);
    // A null type also yields nullopt, so a misspelled type string would pass the nullopt rows
    // unnoticed without this assertion.
    ASSERT_TRUE(type) << c.type;
    EXPECT_EQ(DataStructType::naturalAbiSizeAlign(type), c.layout) << c.type;
  }
  // A null type is a permitted argument and simply has no layout.
  EXPECT_EQ(DataStructType::naturalAbiSizeAlign(Type()), std::nullopt);
  // Arrays and nested structures that only unchecked `get` can build.
  EXPECT_EQ(DataStructType::naturalAbiSizeAlign(
                ArrayType::get(&ctx, -1, b.getI32Type())),
            std::nullopt);
  // Size 4 with one i32 at offset 0 is consistent; the alignment of 0 is the only reason to refuse
  // this structure.
  DataStructType zeroAlign = DataStructType::get(
      &ctx, b.getStringAttr("Z"), b.getStrArrayAttr({"n"}),
      b.getTypeArrayAttr({b.getI32Type()}), b.getDenseI64ArrayAttr({0}), 4, 0);
  EXPECT_EQ(DataStructType::naturalAbiSizeAlign(zeroAlign), std::nullopt);
}

TEST_F(DataStructTest, CNames) {
  EXPECT_TRUE(DataStructType::isReservedCIdentifier("int"));
  EXPECT_TRUE(DataStructType::isReservedCIdentifier("xor_eq"));
  EXPECT_TRUE(DataStructType::isReservedCIdentifier("char8_t"));
  // Matching is case-sensitive and covers whole words: "Int" differs from "int", and "in" is only
  // a prefix of it.
  EXPECT_FALSE(DataStructType::isReservedCIdentifier("Int"));
  EXPECT_FALSE(DataStructType::isReservedCIdentifier("class_"));
  EXPECT_FALSE(DataStructType::isReservedCIdentifier(""));
  EXPECT_FALSE(DataStructType::isReservedCIdentifier("in"));

  // Together the two lists bound the rule: a letter comes first, then letters, digits or
  // underscores, and the whole must not be reserved. A leading underscore is refused although C
  // allows it, while "class_" passes because the suffix makes it a different word from the
  // keyword.
  for (const char *valid : {"a", "Int", "class_", "x9_y", "Z"})
    EXPECT_TRUE(DataStructType::isValidCName(valid)) << valid;
  for (const char *invalid : {"", "_p", "9a", "a-b", "a b", "int", "struct"})
    EXPECT_FALSE(DataStructType::isValidCName(invalid)) << invalid;
}

TEST_F(DataStructTest, CheckedAndUncheckedBuilders) {
  // Only the name, offsets and size vary; the fields stay i32 "n" and f64 "scale" with alignment
  // 8. The matching layout is offsets 0 and 8 with size 16: n ends at 4, scale is moved up to the
  // next multiple of 8, and 8 + 8 = 16.
  auto build = [&](StringAttr name, DenseI64ArrayAttr offsets, int64_t size) {
    messages.clear();
    return DataStructType::getChecked(
        emitter(), &ctx, name, b.getStrArrayAttr({"n", "scale"}),
        b.getTypeArrayAttr({b.getI32Type(), b.getF64Type()}), offsets, size, 8);
  };
  EXPECT_TRUE(build(b.getStringAttr("Params"), b.getDenseI64ArrayAttr({0, 8}),
                    16));
  EXPECT_TRUE(messages.empty());

  // A failed getChecked returns a null type and reports once. The null attributes must be caught
  // before their contents are looked at.
  EXPECT_FALSE(build(StringAttr(), b.getDenseI64ArrayAttr({0, 8}), 16));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "datastruct cName must not be null");

  EXPECT_FALSE(build(b.getStringAttr("Params"), DenseI64ArrayAttr(), 16));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "datastruct field metadata must not be null");

  // Plain `get` takes the same wrong layout without a word.
  messages.clear();
  // Here scale sits at offset 4, which is not a multiple of its alignment 8.
  DataStructType unchecked = DataStructType::get(
      &ctx, b.getStringAttr("Params"), b.getStrArrayAttr({"n", "scale"}),
      b.getTypeArrayAttr({b.getI32Type(), b.getF64Type()}),
      b.getDenseI64ArrayAttr({0, 4}), 16, 8);
  EXPECT_TRUE(unchecked);
  EXPECT_TRUE(messages.empty());

  // The reference rules, in their order.
  DataStructType schema = build(b.getStringAttr("Params"),
                                b.getDenseI64ArrayAttr({0, 8}), 16);
  // The failing rows break several rules at once, so the single message shows which rule is tested
  // first. The ub row also has a wrong access and a null schema, yet only the address space is
  // reported; the next row drops that fault and access is reported before the schema. A null
  // message marks the row that must succeed.
  struct RefCase {
    MemLoc space;
    DataStructRefAccess access;
    DataStructType schema;
    const char *message;
  } refCases[] = {
      {MemLoc::gm, DataStructRefAccess::readwrite, schema, nullptr},
      {MemLoc::ub, static_cast<DataStructRefAccess>(1), DataStructType(),
       "datastruct_ref currently requires GM address space"},
      {MemLoc::gm, static_cast<DataStructRefAccess>(1), DataStructType(),
       "datastruct_ref currently requires readwrite access"},
      {MemLoc::gm, DataStructRefAccess::readwrite, DataStructType(),
       "datastruct_ref schema must be a datastruct type"},
  };
  for (const RefCase &c : refCases) {
    messages.clear();
    DataStructRefType ref = DataStructRefType::getChecked(
        emitter(), &ctx, c.space, c.access, c.schema);
    if (!c.message) {
      EXPECT_TRUE(ref);
      EXPECT_TRUE(messages.empty());
      continue;
    }
    EXPECT_FALSE(ref) << c.message;
    ASSERT_EQ(messages.size(), 1u) << c.message;
    EXPECT_EQ(messages[0], c.message);
  }
}

TEST_F(DataStructTest, ResolveFieldPath) {
  // Outer holds n at 0, inner at 4 and values at 12; the array takes 8 * 4 = 32 bytes, so the size
  // is 44. Inner holds w at 0 and x at 4 in 8 bytes.
  auto schema = dyn_cast_or_null<DataStructType>(parse(
      "!velkir.datastruct<\"Outer\", [\"n\", \"inner\", \"values\"], "
      "[i32, !velkir.datastruct<\"Inner\", [\"w\", \"x\"], [i32, f32], "
      "[0, 4], 8, 4>, !velkir.array<8xi32>], [0, 4, 12], 44, 4>"));
  ASSERT_TRUE(schema) << (messages.empty() ? "" : messages[0]);
  Type i32 = b.getI32Type();
  Type f32 = b.getF32Type();

  struct Case {
    const char *name;
    ArrayAttr path;
    // Expected result, or the message when `message` is set.
    Type type;
    // Counted from the start of the outermost structure, adding up along the path: inner.x is 4 +
    // 4 = 8.
    int64_t byteOffset;
    // For an array field, type is the element type and this is the element count, 8 for values;
    // scalars report 0 with isArray false.
    int64_t arrayLength;
    bool isArray;
    const char *message;
  } cases[] = {
      {"scalar", b.getStrArrayAttr({"n"}), i32, 0, 0, false, nullptr},
      {"nested", b.getStrArrayAttr({"inner", "x"}), f32, 8, 0, false, nullptr},
      {"array", b.getStrArrayAttr({"values"}), i32, 12, 8, true, nullptr},
      {"through scalar", b.getStrArrayAttr({"n", "x"}), {}, 0, 0, false,
       "field 'n' is not a nested datastruct and cannot be traversed"},
      {"whole nested", b.getStrArrayAttr({"inner"}), {}, 0, 0, false,
       "whole nested-datastruct access is not supported; select a scalar "
       "field"},
      {"empty", b.getArrayAttr({}), {}, 0, 0, false,
       "field_path must contain at least one field"},
      {"null path", ArrayAttr(), {}, 0, 0, false,
       "field_path must contain at least one field"},
      {"non-string", b.getArrayAttr({b.getI64IntegerAttr(0)}), {}, 0, 0, false,
       "field_path[0] must be a StringAttr"},
      {"later non-string",
       b.getArrayAttr({b.getStringAttr("inner"), b.getI64IntegerAttr(1)}),
       {}, 0, 0, false, "field_path[1] must be a StringAttr"},
      {"unknown", b.getStrArrayAttr({"inner", "y"}), {}, 0, 0, false,
       "unknown field 'y' in \"Inner\""},
      {"case-sensitive", b.getStrArrayAttr({"N"}), {}, 0, 0, false,
       "unknown field 'N' in \"Outer\""},
  };
  for (const Case &c : cases) {
    messages.clear();
    std::optional<ResolvedDataStructField> field =
        resolveDataStructFieldPath(schema, c.path, emitter());
    if (c.message) {
      EXPECT_FALSE(field.has_value()) << c.name;
      ASSERT_EQ(messages.size(), 1u) << c.name;
      EXPECT_EQ(messages[0], c.message) << c.name;
      continue;
    }
    ASSERT_TRUE(field.has_value()) << c.name << ": "
                                   << (messages.empty() ? "" : messages[0]);
    EXPECT_TRUE(messages.empty()) << c.name;
    EXPECT_EQ(field->type, c.type) << c.name;
    EXPECT_EQ(field->byteOffset, c.byteOffset) << c.name;
    EXPECT_EQ(field->arrayLength, c.arrayLength) << c.name;
    EXPECT_EQ(field->isArray, c.isArray) << c.name;
  }

  messages.clear();
  // A null schema gets its own message, even though the path itself is well formed.
  EXPECT_FALSE(resolveDataStructFieldPath(DataStructType(),
                                          b.getStrArrayAttr({"n"}), emitter()));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "datastruct field path requires a datastruct schema");
}

TEST_F(DataStructTest, ResolveFieldPathOnUncheckedSchema) {
  // Lists of different lengths and entries of the wrong kind, as only plain
  // `get` can build: the walk reports an unknown field instead of reading
  // past the lists.
  DataStructType ragged = DataStructType::get(
      &ctx, b.getStringAttr("Ragged"),
      b.getArrayAttr({b.getStringAttr("a"), b.getStringAttr("b"),
                      b.getI32IntegerAttr(3)}),
      b.getArrayAttr({TypeAttr::get(b.getI32Type()), b.getStringAttr("x")}),
      b.getDenseI64ArrayAttr({0}), 4, 4);
  // The lists hold three names, two types and one offset. "b" is found as a name, but its type
  // entry is a string and it has no offset; "c" matches nothing, as the third name entry is an
  // integer that the search has to pass over.
  for (const char *name : {"b", "c"}) {
    messages.clear();
    EXPECT_FALSE(resolveDataStructFieldPath(ragged, b.getStrArrayAttr({name}),
                                            emitter()));
    ASSERT_EQ(messages.size(), 1u) << name;
    EXPECT_EQ(messages[0],
              std::string("unknown field '") + name + "' in \"Ragged\"");
  }
  messages.clear();
  std::optional<ResolvedDataStructField> a =
      resolveDataStructFieldPath(ragged, b.getStrArrayAttr({"a"}), emitter());
  // "a" has a valid entry in all three lists, so the broken entries after it do not stop it from
  // resolving.
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->type, b.getI32Type());
}

} // namespace

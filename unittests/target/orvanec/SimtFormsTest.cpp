//===- SimtFormsTest.cpp - SIMT forms: names, tables and pointers --------===//
//
// The naming functions and tables of the SIMT forms, and the forms whose
// operands are pointers (which a lit kernel cannot name): cache access,
// atomics and cache maintenance. Thread geometry with a result type the
// verifier refuses is also here, on an unverified module.
//
//===----------------------------------------------------------------------===//

#include "EmitterTestSupport.h"

#include "target/orvanec/simt/SimtForms.h"

#include "dialect/orvsimt/OrvSimtOps.h"

#include "mlir/AsmParser/AsmParser.h"

using namespace mlir;
using ::tolvern::test::EmitterTest;

namespace {

//===----------------------------------------------------------------------===//
// Conversion names
//===----------------------------------------------------------------------===//

enum Rounding : uint32_t { rn = 0, rna, rd, ru, rz, ro, na, rh };

struct ConversionCase {
  const char *source;
  const char *destination;
  uint32_t rounding;
  bool saturate;
  const char *expected;
};

class SimtConversionNameTest
    : public EmitterTest,
      public ::testing::WithParamInterface<ConversionCase> {};

Type typeFrom(MLIRContext &ctx, StringRef text) {
  Type type = mlir::parseType(text, &ctx);
  EXPECT_TRUE(type) << text.str();
  return type;
}

TEST_P(SimtConversionNameTest, Name) {
  const ConversionCase &c = GetParam();
  Type source = typeFrom(ctx, c.source);
  Type destination = typeFrom(ctx, c.destination);
  EXPECT_EQ(orvanec::getSimtConversionName(source, destination, c.rounding,
                                           c.saturate),
            c.expected)
      << c.source << " -> " << c.destination;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimtConversionNameTest,
    ::testing::Values(
        ConversionCase{"f32", "f16", rn, true, "__float2half_rn_sat"},
        ConversionCase{"f32", "f16", na, true, "__float2half__sat"},
        ConversionCase{"f32", "f16", ro, false, "__float2half_ro"},
        ConversionCase{"f32", "bf16", ru, false, "__float2bfloat16_ru"},
        // No round-to-odd intrinsic to bfloat16: the C cast.
        ConversionCase{"f32", "bf16", ro, false, ""},
        ConversionCase{"f16", "f32", rz, true, "__half2float"},
        ConversionCase{"bf16", "f32", rn, false, "__bfloat162float"},
        ConversionCase{"f16", "bf16", rn, false, "__half2bfloat16_rn"},
        ConversionCase{"f16", "bf16", rn, true, ""},
        ConversionCase{"bf16", "f16", rd, true, "__bfloat162half_rd_sat"},
        ConversionCase{"f16", "f16", rh, false, "__half2half_rh"},
        ConversionCase{"bf16", "bf16", rna, false, "__bfloat162bfloat16_rna"},
        ConversionCase{"f16", "i32", rd, true, "__half2int_rd"},
        ConversionCase{"f16", "si64", ru, false, "__half2ll_ru"},
        ConversionCase{"bf16", "ui8", rn, false, "__bfloat162uchar_rz"},
        ConversionCase{"f16", "i8", rd, false, "__half2char_rz"},
        ConversionCase{"f16", "i1", rn, false, ""},
        ConversionCase{"i64", "f16", na, false, "__ll2half_"},
        ConversionCase{"ui16", "f16", ru, true, "__ushort2half_ru_sat"},
        ConversionCase{"ui32", "bf16", rz, false, "__uint2bfloat16_rz"},
        ConversionCase{"i32", "f32", rn, false, ""},
        // A rounding number outside the enumeration spells no suffix.
        ConversionCase{"f32", "f16", 9, false, "__float2half_"}));

//===----------------------------------------------------------------------===//
// Math name tables
//===----------------------------------------------------------------------===//

TEST(SimtMathTablesTest, Lookups) {
  EXPECT_EQ(orvanec::lookupSimtUnaryVectorFunction("sqrt"), "h2sqrt");
  EXPECT_EQ(orvanec::lookupSimtUnaryVectorFunction("abs"), "__habsx2");
  EXPECT_EQ(orvanec::lookupSimtUnaryVectorFunction("neg"), "__hnegx2");
  EXPECT_EQ(orvanec::lookupSimtUnaryVectorFunction("add"), "");
  EXPECT_EQ(orvanec::lookupSimtBinaryVectorFunction("add"), "__haddx2");
  EXPECT_EQ(orvanec::lookupSimtBinaryVectorFunction("min_nan"),
            "__hminx2_nan");
  EXPECT_EQ(orvanec::lookupSimtBinaryVectorFunction("halves"),
            "__halves2half2");
  EXPECT_EQ(orvanec::lookupSimtBinaryVectorFunction("sqrt"), "");
  // The ordered stems "ge", "lt" and "gt" share the unordered intrinsics.
  EXPECT_EQ(orvanec::lookupSimtMaskFunction("eq"), "__heqx2_mask");
  EXPECT_EQ(orvanec::lookupSimtMaskFunction("le"), "__hlex2_mask");
  EXPECT_EQ(orvanec::lookupSimtMaskFunction("ge"), "__hgeux2_mask");
  EXPECT_EQ(orvanec::lookupSimtMaskFunction("lt"), "__hltux2_mask");
  EXPECT_EQ(orvanec::lookupSimtMaskFunction("gtu"), "__hgtux2_mask");
  EXPECT_EQ(orvanec::lookupSimtMaskFunction("max"), "");
  EXPECT_EQ(orvanec::lookupSimtMaskFunction(""), "");
}

//===----------------------------------------------------------------------===//
// Forms with pointer operands
//===----------------------------------------------------------------------===//

class SimtPointerFormsTest : public EmitterTest {
protected:
  /// Parses `body` as the body of @k, whose arguments are named p (GM
  /// pointer of f16), u (UB pointer of f16), s (GM scalar pointer of f32),
  /// q (UB scalar pointer of f16), v (half2), x (f32), m (UB memref).
  void parseBody(StringRef body) {
    std::string source =
        "func.func @k(%p: !velkir.ptr<gm, f16>, %u: !velkir.ptr<ub, f16>, "
        "%s: !orvscalar.scalar_ptr<gm, f32>, "
        "%q: !orvscalar.scalar_ptr<ub, f16>, "
        "%v: !orvsimt.simt_vector<\"half2\">, %x: f32, "
        "%m: memref<8xf16, 1>) {\n" +
        body.str() + "\n  return\n}";
    parse(source);
    bindArguments("k", {"p", "u", "s", "q", "v", "x", "m"});
    emitter.indentLevel = 1;
  }

  /// The operations of @k's body but its return, in order.
  SmallVector<Operation *> bodyOps() {
    SmallVector<Operation *> ops;
    for (Operation &op : func("k").getBody().front().without_terminator())
      ops.push_back(&op);
    return ops;
  }
};

TEST_F(SimtPointerFormsTest, CacheAccessCastsVectorsThroughGmPointers) {
  parseBody(R"mlir(
    %0 = "orvsimt.cache_load"(%p) <{mode = "l2cache_load"}> : (!velkir.ptr<gm, f16>) -> !orvsimt.simt_vector<"half2">
    %1 = "orvsimt.cache_load"(%s) <{mode = "l2cache_vload"}> : (!orvscalar.scalar_ptr<gm, f32>) -> f32
    %2 = "orvsimt.cache_load"(%s) <{mode = "ldg_cs"}> : (!orvscalar.scalar_ptr<gm, f32>) -> f32
    "orvsimt.cache_store"(%p, %v) <{mode = "l2cache_vstore"}> : (!velkir.ptr<gm, f16>, !orvsimt.simt_vector<"half2">) -> ()
    "orvsimt.cache_store"(%s, %x) <{mode = "stg_wt"}> : (!orvscalar.scalar_ptr<gm, f32>, f32) -> ()
    "orvsimt.dcci_single"(%u) : (!velkir.ptr<ub, f16>) -> ()
  )mlir");
  for (Operation *op : bodyOps())
    EXPECT_TRUE(emitter.emitDeviceOp(op));
  EXPECT_EQ(out(), "    half2 simt_load0 = orv_ldcg((__gm__ half2*)p);\n"
                   "    float simt_load1 = orv_ldcg(s);\n"
                   "    float simt_load2 = ldg_cs(s);\n"
                   "    orv_stcg((__gm__ half2*)p, v);\n"
                   "    stg_wt(s, x);\n"
                   "    orv_dcci_single((__gm__ void*)u);\n");
  EXPECT_TRUE(errors.empty());
}

TEST_F(SimtPointerFormsTest, AtomicsThroughGmAndUbPointers) {
  parseBody(R"mlir(
    %0 = "orvsimt.atomic"(%q, %v) <{function = "atomicAdd"}> : (!orvscalar.scalar_ptr<ub, f16>, !orvsimt.simt_vector<"half2">) -> !orvsimt.simt_vector<"half2">
    %1 = "orvsimt.atomic"(%s, %x) <{function = "F"}> : (!orvscalar.scalar_ptr<gm, f32>, f32) -> f32
    %2 = "orvsimt.atomic"(%p, %v, %v) <{function = "atomicCAS"}> : (!velkir.ptr<gm, f16>, !orvsimt.simt_vector<"half2">, !orvsimt.simt_vector<"half2">) -> !orvsimt.simt_vector<"half2">
  )mlir");
  for (Operation *op : bodyOps())
    EXPECT_TRUE(emitter.emitDeviceOp(op));
  // Only the pointer is cast, and only for a vector result.
  EXPECT_EQ(out(),
            "    half2 simt_atomic0 = orv_atomicAdd((__ubuf__ half2*)q, v);\n"
            "    float simt_atomic1 = orv_F(s, x);\n"
            "    half2 simt_atomic2 = orv_atomicCAS((__gm__ half2*)p, v, v);\n");
  EXPECT_TRUE(errors.empty());
}

// Rejected pointers, strings, lanes and result counts bind nothing and
// write nothing: the next name is the first number.
TEST_F(SimtPointerFormsTest, RejectedFormsConsumeNoName) {
  parseBody(R"mlir(
    "orvsimt.cache_store"(%u, %x) <{mode = "l2cache_store"}> : (!velkir.ptr<ub, f16>, f32) -> ()
    %0 = "orvsimt.cache_load"(%q) <{mode = "l2cache_load"}> : (!orvscalar.scalar_ptr<ub, f16>) -> f16
    %1 = "orvsimt.cache_load"(%m) <{mode = "l2cache_load"}> : (memref<8xf16, 1>) -> f16
    %2 = "orvsimt.atomic"() <{function = "atomicAdd"}> : () -> f32
    %3 = "orvsimt.atomic"(%m, %x) <{function = "atomicAdd"}> : (memref<8xf16, 1>, f32) -> f32
    %4 = "orvsimt.cache_load"(%p) <{mode = "ldg); x("}> : (!velkir.ptr<gm, f16>) -> f16
    %5 = "orvsimt.cache_load"(%u) <{mode = "ldg); x("}> : (!velkir.ptr<ub, f16>) -> f16
    %6 = "orvsimt.atomic"(%q, %x) <{function = "add(p); x"}> : (!orvscalar.scalar_ptr<ub, f16>, f32) -> f32
    %7 = "orvsimt.atomic"(%q, %x) <{function = "int"}> : (!orvscalar.scalar_ptr<ub, f16>, f32) -> f32
    %8 = "orvsimt.vector_extract"(%v) <{lane = 4 : i64}> : (!orvsimt.simt_vector<"half2">) -> f16
    %9 = "orvsimt.vector_extract"(%x) <{lane = 0 : i64}> : (f32) -> f32
    %10:3 = "orvsimt.math_multi"(%x) <{function = "modf"}> : (f32) -> (f32, f32, f32)
    %11 = "orvsimt.vector_pack"(%x, %x) <{dtype = "float2 v;"}> : (f32, f32) -> !orvsimt.simt_vector<"float2">
    %12 = "orvsimt.lane_id"() : () -> i32
  )mlir");
  SmallVector<Operation *> ops = bodyOps();
  const char *expected[] = {
      "'orvsimt.cache_store' op cache operations require a GM pointer",
      "'orvsimt.cache_load' op cache operations require a GM pointer",
      "'orvsimt.cache_load' op cache operations require a GM pointer",
      "'orvsimt.atomic' op requires a GM or UB pointer operand",
      "'orvsimt.atomic' op requires a GM or UB pointer operand",
      // The string checks come first.
      "'orvsimt.cache_load' op cache mode 'ldg); x(' is not a C identifier",
      "'orvsimt.cache_load' op cache mode 'ldg); x(' is not a C identifier",
      "'orvsimt.atomic' op atomic function 'add(p); x' is not a C identifier",
      "'orvsimt.atomic' op atomic function 'int' is not a C identifier",
      "'orvsimt.vector_extract' op invalid lane",
      "'orvsimt.vector_extract' op input must be a SIMT short vector",
      "'orvsimt.math_multi' op math_multi currently requires two results",
      ("'orvsimt.vector_pack' op short vector type 'float2 v;' is not a C "
       "identifier"),
  };
  ASSERT_EQ(ops.size(), std::size(expected) + 1);
  for (auto [op, message] : llvm::zip(ops, expected)) {
    errors.clear();
    EXPECT_FALSE(emitter.emitDeviceOp(op)) << message;
    ASSERT_EQ(errors.size(), 1u) << message;
    EXPECT_EQ(errors[0], message);
  }
  EXPECT_EQ(out(), "");
  EXPECT_TRUE(emitter.emitDeviceOp(ops.back()));
  EXPECT_EQ(out(), "    uint32_t lane_id0 = laneid();\n");
}

// A signed (not signless) 16-bit integer has no reinterpretation
// intrinsic; the module check refuses such values before translation, the
// form alone writes the pointer pun.
TEST_F(SimtPointerFormsTest, BitcastToSigned16IsAPun) {
  parseBody(R"mlir(
    %h = arith.truncf %x : f32 to f16
    %0 = "orvsimt.bitcast"(%h) : (f16) -> si16
    %1 = "orvsimt.bitcast"(%h) : (f16) -> i16
  )mlir");
  SmallVector<Operation *> ops = bodyOps();
  emitter.valueNames[ops[0]->getResult(0)] = "h";
  EXPECT_TRUE(emitter.emitDeviceOp(ops[1]));
  EXPECT_TRUE(emitter.emitDeviceOp(ops[2]));
  EXPECT_EQ(out(), "    int16_t bitcast0 = *(int16_t*)&h;\n"
                   "    int16_t bitcast1 = __half_as_short(h);\n");
}

// The scalar 8-bit float conversions, which the module check keeps out of
// a whole translation: one call with the saturation and kind constants.
TEST_F(SimtPointerFormsTest, ScalarFp8Conversion) {
  parseBody(R"mlir(
    %0 = "orvsimt.cast"(%x) <{rounding = 0 : i32, saturate = false}> : (f32) -> f8E5M2
    %1 = "orvsimt.cast"(%x) <{rounding = 0 : i32, saturate = true}> : (f32) -> f8E4M3FN
  )mlir");
  for (Operation *op : bodyOps())
    EXPECT_TRUE(emitter.emitDeviceOp(op));
  std::string text = out();
  EXPECT_NE(text.find(" cast0 = ("), std::string::npos) << text;
  EXPECT_NE(text.find(")__orv_cvt_float_to_fp8(x, __ORV_NOSAT, __ORV_E5M2);\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find(")__orv_cvt_float_to_fp8(x, __ORV_SATFINITE, __ORV_E4M3);\n"),
      std::string::npos)
      << text;
}

// Thread geometry binds its name before it checks the axis: a rejected axis
// still consumes a number.
TEST_F(SimtPointerFormsTest, RejectedAxisConsumesAName) {
  parseBody(R"mlir(
    %0 = orvsimt.thread_idx {axis = "w"} : i32
    %1 = orvsimt.thread_idx {axis = "xy"} : i32
    %2 = orvsimt.block_idx {axis = 1 : i32} : i32
    %3 = orvsimt.thread_idx {axis = ""} : i32
    %4 = orvsimt.lane_id : i32
  )mlir");
  SmallVector<Operation *> ops = bodyOps();
  for (Operation *op : ArrayRef(ops).drop_back()) {
    errors.clear();
    EXPECT_FALSE(emitter.emitDeviceOp(op));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "'" + op->getName().getStringRef().str() +
                             "' op invalid axis");
  }
  EXPECT_EQ(out(), "");
  EXPECT_TRUE(emitter.emitDeviceOp(ops.back()));
  EXPECT_EQ(out(), "    uint32_t lane_id4 = laneid();\n");
}

// The declared type of thread geometry is "uint32_t" whatever the result
// type; the verifier refuses other result types, so the module is not
// verified here.
TEST_F(SimtPointerFormsTest, GeometryDeclaresUnsigned32) {
  ParserConfig config(&ctx, /*verifyAfterParse=*/false);
  owned = parseSourceString<ModuleOp>(R"mlir(
    func.func @k() {
      %0 = "orvsimt.block_dim"() : () -> i64
      %1 = "orvsimt.thread_dim"() {axis = "y"} : () -> i16
      return
    }
  )mlir",
                                      config);
  ASSERT_TRUE(owned);
  emitter.module = *owned;
  for (Operation *op : bodyOps())
    EXPECT_TRUE(emitter.emitDeviceOp(op));
  EXPECT_EQ(out(), "uint32_t blocks0 = gridDim.x;\n"
                   "uint32_t thread_dim1 = blockDim.y;\n");
}

} // namespace

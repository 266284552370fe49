//===- OrvaneCTypesTest.cpp - C text of MLIR types ------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "AllDialectsTestSupport.h"

#include "tools/registration/RegisterDialects.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::orvanec;

namespace {

// Compares the C text chosen for MLIR types with fixed tables. Each table row is type text that
// the fixture parses in its shared context before one mapping function turns it into a name. The
// mappings for elements, vectors and whole values are checked apart, because the same type can get
// a different name in each. The ABI check yields acceptance or one error instead of a name, and
// the last test has an emitter write whole structures to a string.
class OrvaneCTypesTest : public ::tolvern::test::AllDialectsTest {
protected:
  // A parse failure is recorded but doesn't stop the test: the null type is still returned and
  // reaches the function under test, so the first failure printed is the one to read.
  Type type(llvm::StringRef text) {
    Type parsed = parseType(text, &ctx);
    EXPECT_TRUE(parsed) << text.str();
    return parsed;
  }
};

// An empty `expected` means that the mapping has no name for the type.
struct TypeCase {
  const char *type;
  const char *expected;
};

// Signless and signed integers share a name, and only unsigned ones differ: i8 and si8 give
// int8_t, ui8 gives uint8_t. As element types, i1 and index both become int8_t, unlike in
// ValueTypeNames, where they are bool and int64_t.
TEST_F(OrvaneCTypesTest, ScalarNames) {
  const TypeCase cases[] = {
      {"i1", "int8_t"},         {"i8", "int8_t"},
      {"si8", "int8_t"},        {"ui8", "uint8_t"},
      {"i16", "int16_t"},       {"ui16", "uint16_t"},
      {"si32", "int32_t"},      {"ui32", "uint32_t"},
      {"i64", "int64_t"},       {"si64", "int64_t"},
      {"ui64", "uint64_t"},     {"f32", "float"},
      {"f16", "half"},          {"bf16", "bfloat16_t"},
      {"f8E4M3FN", "fp8_e4m3fn_t"},
      {"f8E5M2", "fp8_e5m2_t"}, {"!velkir.fp8_e8m0", "fp8_e8m0_t"},
      {"!velkir.zufloat8", "zufloat8_t"},
      {"!velkir.fp4x2_e2m1", "fp4x2_e2m1_t"},
      {"!velkir.fp4x2_e1m2", "fp4x2_e1m2_t"},
      {"!velkir.int4x2", "int4x2_t"},
      {"f64", "double"},        {"index", "int8_t"},
  };
  for (const TypeCase &c : cases)
    EXPECT_EQ(getOrvScalarTypeName(type(c.type)), c.expected) << c.type;
}

// Each expected name is "vector_" followed by the scalar name of the same element type, so a
// change to one table usually needs the matching change in the other.
TEST_F(OrvaneCTypesTest, VectorNames) {
  const TypeCase cases[] = {
      {"f32", "vector_float"},
      {"f16", "vector_half"},
      {"bf16", "vector_bfloat16_t"},
      {"ui8", "vector_uint8_t"},
      {"i8", "vector_int8_t"},
      {"si16", "vector_int16_t"},
      {"ui32", "vector_uint32_t"},
      {"i32", "vector_int32_t"},
      // Unsigned 64-bit before the general 64-bit case.
      {"ui64", "vector_uint64_t"},
      {"si64", "vector_int64_t"},
      {"i64", "vector_int64_t"},
      {"f8E4M3FN", "vector_fp8_e4m3fn_t"},
      {"!velkir.fp8_e8m0", "vector_fp8_e8m0_t"},
      {"!velkir.zufloat8", "vector_zufloat8_t"},
      {"!velkir.fp4x2_e1m2", "vector_fp4x2_e1m2_t"},
      {"!velkir.int4x2", "vector_int4x2_t"},
      {"f64", "vector_double"},
  };
  for (const TypeCase &c : cases)
    EXPECT_EQ(getOrvVectorTypeName(type(c.type)), c.expected) << c.type;
}

// Names a whole value, so a memref or pointer becomes a qualified pointer to its element and the
// shape is dropped: memref<16xi32, 2> takes the qualifier of space 2 and gives "__cbuf__
// int32_t*". A memref without a memory space counts as space 0, hence __gm__. Handles are plain
// uint64_t and lose their element type. A datastruct is named by its own string, while a reference
// to one is a byte pointer.
TEST_F(OrvaneCTypesTest, ValueTypeNames) {
  const TypeCase cases[] = {
      {"i1", "bool"},
      {"ui1", "bool"},
      {"i8", "int8_t"},
      {"ui16", "uint16_t"},
      {"si32", "int32_t"},
      {"index", "int64_t"},
      {"f64", "double"},
      {"bf16", "bfloat16_t"},
      {"!orvsimt.simt_vector<\"half2\">", "half2"},
      {"!orvvec.vreg<ui64>", "vector_uint64_t"},
      {"!orvvec.mask", "vector_bool"},
      {"!orvvec.uload_reg", "vector_load_unalign"},
      {"!orvvec.ustore_reg", "vector_store_unalign"},
      {"!velkir.datastruct<\"Params\", [\"n\"], [i32], [0], 4, 4>", "Params"},
      {"!velkir.datastruct_ref<gm, readwrite, !velkir.datastruct<\"P\", "
       "[\"n\"], [i32], [0], 4, 4>>",
       "__gm__ uint8_t*"},
      // Memrefs by memory space: 6 to 8 are integer handles, spaces past
      // FBUF get the UB qualifier.
      {"memref<16xf16>", "__gm__ half*"},
      {"memref<16xf16, 1>", "__ubuf__ half*"},
      {"memref<16xi32, 2>", "__cbuf__ int32_t*"},
      {"memref<16xf32, 5>", "__cc__ float*"},
      {"memref<16xf16, 8>", "uint64_t"},
      {"memref<16xf16, 6>", "uint64_t"},
      {"memref<16xf16, 9>", "__ssbuf__ half*"},
      {"memref<16xf16, 10>", "__fbuf__ half*"},
      {"memref<16xf16, 12>", "__ubuf__ half*"},
      // Pointers by location: reg and the MX views are handles; bias, ssbuf
      // and fbuf use their memory space's qualifier.
      {"!velkir.ptr<gm, f16>", "__gm__ half*"},
      {"!velkir.ptr<l0c, f32>", "__cc__ float*"},
      {"!velkir.ptr<reg, f32>", "uint64_t"},
      {"!velkir.ptr<l0a_mx, f32>", "uint64_t"},
      {"!velkir.ptr<bias, f32>", "__biasbuf__ float*"},
      {"!velkir.ptr<ssbuf, i32>", "__ssbuf__ int32_t*"},
      {"!velkir.ptr<fbuf, ui64>", "__fbuf__ uint64_t*"},
  };
  for (const TypeCase &c : cases)
    EXPECT_EQ(getOrvaneCTypeName(type(c.type)), c.expected) << c.type;
}

// The position in the table is the memory space number. Spaces 6, 7 and 11 have no qualifier of
// their own and fall back to __ubuf__. Space 8 does have one here, although a memref in that space
// is printed as a uint64_t handle.
TEST_F(OrvaneCTypesTest, AddressSpaceQualifiers) {
  const char *expected[] = {"__gm__",   "__ubuf__",    "__cbuf__",
                            "__ca__",   "__cb__",      "__cc__",
                            "__ubuf__", "__ubuf__",    "__biasbuf__",
                            "__ssbuf__", "__fbuf__",   "__ubuf__"};
  for (uint32_t space = 0; space < std::size(expected); ++space)
    EXPECT_EQ(getOrvAddressSpaceQualifier(space), expected[space]) << space;
  // The largest number must take the fallback too, so the lookup can't index a table without a
  // bound.
  EXPECT_EQ(getOrvAddressSpaceQualifier(UINT32_MAX), "__ubuf__");
}

// Widths without a short name (i1, i7) and types that aren't MLIR integers (f32, index) give an
// empty string, not an error, so a caller has to test for it.
TEST_F(OrvaneCTypesTest, IntegerShortNames) {
  const TypeCase cases[] = {
      {"ui8", "uchar"}, {"i8", "char"},   {"ui16", "ushort"}, {"si16", "short"},
      {"ui32", "uint"}, {"i32", "int"},   {"ui64", "ull"},    {"si64", "ll"},
      {"i7", ""},       {"i1", ""},       {"f32", ""},        {"index", ""},
  };
  for (const TypeCase &c : cases)
    EXPECT_EQ(getIntegerShortTypeName(type(c.type)), c.expected) << c.type;
}

// A type that has a C name can still be refused: si32 prints as int32_t but has no ABI mapping.
// Acceptance also depends on the position. index passes as a value but not as a pointer element,
// f64 passes as a value but not as a scalar pointer element, and vreg takes si64 but not si32. An
// array is judged by its element, so its error names the element type alone.
TEST_F(OrvaneCTypesTest, CAbiCheck) {
  OwningOpRef<ModuleOp> module = ModuleOp::create(UnknownLoc::get(&ctx));
  struct AbiCase {
    const char *type;
    const char *error; // null when accepted
  };
  const AbiCase cases[] = {
      {"!orvvec.vreg<si64>", nullptr},
      {"!orvvec.vreg<ui64>", nullptr},
      {"!orvvec.vreg<f16>", nullptr},
      {"index", nullptr},
      {"f64", nullptr},
      {"i1", nullptr},
      {"!orvsimt.simt_vector<\"float4\">", nullptr},
      {"!orvvec.mask", nullptr},
      {"!orvvec.addr_reg", nullptr},
      {"!velkir.array<4xf32>", nullptr},
      {"memref<4x!velkir.fp8_e8m0, 1>", nullptr},
      {"!velkir.ptr<gm, !velkir.int4x2>", nullptr},
      {"!orvscalar.scalar_ptr<ub, f32>", nullptr},
      {"!orvvec.vreg<i1>",
       "OrvaneC codegen does not support vector element type 'i1'"},
      {"!orvvec.vreg<si32>",
       "OrvaneC codegen does not support vector element type 'si32'"},
      {"si32", "OrvaneC codegen has no C/C++ ABI mapping for type 'si32'"},
      {"i7", "OrvaneC codegen has no C/C++ ABI mapping for type 'i7'"},
      {"f8E4M3FN",
       "OrvaneC codegen has no C/C++ ABI mapping for type 'f8E4M3FN'"},
      {"!velkir.zufloat8",
       "OrvaneC codegen has no C/C++ ABI mapping for type '!velkir.zufloat8'"},
      {"!velkir.array<4xf8E4M3FN>",
       "OrvaneC codegen has no C/C++ ABI mapping for type 'f8E4M3FN'"},
      {"memref<4xsi32>",
       "OrvaneC codegen does not support memref element type 'si32'"},
      {"!velkir.ptr<gm, index>",
       "OrvaneC codegen does not support pointer element type 'index'"},
      {"!orvscalar.scalar_ptr<ub, f64>",
       "OrvaneC codegen does not support scalar pointer element type 'f64'"},
      {"tuple<i32>",
       "OrvaneC codegen has no C/C++ ABI mapping for type 'tuple<i32>'"},
  };
  for (const AbiCase &c : cases) {
    // Errors pile up across cases; without this, the second refused type would already see two.
    errors.clear();
    bool accepted = mapCAbiType(type(c.type), *module);
    // Acceptance must also be silent: a true result with a diagnostic fails the case.
    if (!c.error) {
      EXPECT_TRUE(accepted) << c.type;
      EXPECT_TRUE(errors.empty()) << c.type;
      continue;
    }
    EXPECT_FALSE(accepted) << c.type;
    // Stops the test here when the count is wrong, since the next line would otherwise index an
    // empty list.
    ASSERT_EQ(errors.size(), 1u) << c.type;
    EXPECT_EQ(errors[0], c.error) << c.type;
  }
}

TEST_F(OrvaneCTypesTest, KernelArgTensorStructures) {
  // The shape ((2, 4), 8) has two top-level modes but three leaves, 2, 4 and 8, so the name ends
  // in 3d. With the identity layout no physical part is added.
  auto nested = llvm::cast<velkir::TensorType>(type(
      "!velkir.tensor<<gm, f16>, <<((2, 4), 8)>, <((32, 8), 1)>>, "
      "<<((2, 4), 8)>, <((32, 8), 1)>>, identity>"));
  // Ranks count leaves, not top-level modes.
  EXPECT_EQ(getKernelArgTensorStructName(nested), "KernelArgTensor_half_3d");

  // The logical shape (16, 32) has two leaves and the physical shape (2, 1, 16, 16) has four,
  // which gives "2d_nz4d" and, below, the two extra physical arrays of length 4.
  auto nz = llvm::cast<velkir::TensorType>(
      type("!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, "
           "<<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>"));
  EXPECT_EQ(getKernelArgTensorStructName(nz),
            "KernelArgTensor_half_2d_nz4d");

  std::string text;
  llvm::raw_string_ostream os(text);
  OrvaneCEmitter emitter(os);
  emitter.emitKernelArgTensorStruct(nz);
  emitter.emitKernelArgTensorStruct(nested);
  // Equal types (and equal names) give one structure.
  emitter.emitKernelArgTensorStruct(nz);
  // This structure has a fixed form, a byte pointer with rank 1, and asking for it twice must also
  // write it once.
  emitter.emitDataStructRefArgStruct();
  emitter.emitDataStructRefArgStruct();
  os.flush();
  // Structures appear in the order of their first request, so the nz one precedes the nested one
  // although its type was built later.
  EXPECT_EQ(text, "struct KernelArgTensor_half_2d_nz4d {\n"
                  "    __gm__ half* ptr;\n"
                  "    int64_t shape[2];\n"
                  "    int64_t stride[2];\n"
                  "    int64_t physical_shape[4];\n"
                  "    int64_t physical_stride[4];\n"
                  "};\n\n"
                  "struct KernelArgTensor_half_3d {\n"
                  "    __gm__ half* ptr;\n"
                  "    int64_t shape[3];\n"
                  "    int64_t stride[3];\n"
                  "};\n\n"
                  "struct KernelArgTensor_uint8_t_1d {\n"
                  "    __gm__ uint8_t* ptr;\n"
                  "    int64_t shape[1];\n"
                  "    int64_t stride[1];\n"
                  "};\n\n");
}

} // namespace

//===- VfFunctionsTest.cpp - SIMD VF function prologue and naming --------===//

#include "EmitterTestSupport.h"

#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using ::tolvern::test::EmitterTest;

namespace {

class VfFunctionsTest : public EmitterTest {};

// The prologue declares one cursor per store base, one status pointer per
// post-update status base and one post-update pointer per base (typed by
// the first access met), before the body.
TEST_F(VfFunctionsTest, PrologueDeclaresStateOncePerBase) {
  parse(R"mlir(
    func.func @k(%ub: memref<256xf32, 1>, %uh: memref<256xf16, 1>, %i: index, %v: !orvvec.vreg<f32>, %w: !orvvec.vreg<ui32>, %m: !orvvec.mask) {
      orvvec.vf(%ub, %uh, %i, %v, %w, %m : memref<256xf32, 1>, memref<256xf16, 1>, index, !orvvec.vreg<f32>, !orvvec.vreg<ui32>, !orvvec.mask) {
      ^bb0(%b: memref<256xf32, 1>, %h: memref<256xf16, 1>, %o: index, %x: !orvvec.vreg<f32>, %y: !orvvec.vreg<ui32>, %mask: !orvvec.mask):
        orvvec.store_unalign_begin %h : memref<256xf16, 1>
        orvvec.store_unalign_begin %h : memref<256xf16, 1>
        orvvec.storealign_squeeze_status %b[%o] {post_update = true} : memref<256xf32, 1>
        orvvec.storealign_squeeze_status %b[%o] {post_update = true} : memref<256xf32, 1>
        orvvec.storealign_squeeze_status %h[%o] : memref<256xf16, 1>
        orvvec.storealign %b[%o], %x, %mask {post_update = true} : memref<256xf32, 1>, index, !orvvec.vreg<f32>
        orvvec.storealign %b[%o], %y, %mask {post_update = true} : memref<256xf32, 1>, index, !orvvec.vreg<ui32>
        orvvec.vf_yield
      }
      return
    }
  )mlir");
  const std::string prologue =
      "__simd_vf__ inline void k_vf0(__ubuf__ float* buf0, "
      "__ubuf__ half* buf1, int64_t arg2, vector_float arg3, "
      "vector_uint32_t arg4, vector_bool arg5)\n"
      "{\n"
      "    vector_bool vmask;\n"
      "    vector_store_unalign _sua_buf1;\n"
      "    __ubuf__ uint32_t* _sqsts_buf0 = (__ubuf__ uint32_t*)(buf0);\n"
      "    __ubuf__ float* _pu_buf0 = (__ubuf__ float*)(buf0);\n";
  // Whether or not the body's operations have their forms in this build,
  // the prologue stands complete before them.
  (void)emitter.emitSimdVfFunction(first<orvvec::VfOp>(), "k_vf0");
  std::string written = out();
  EXPECT_EQ(written.substr(0, prologue.size()), prologue);
  EXPECT_EQ(written.find("vector_store_unalign", prologue.size()),
            std::string::npos);
  // The status set holds the base names the status printer looks up.
  emitter.squeezeStatusPointerNames.clear();
  emitter.valueNames[first<orvvec::VfOp>().getBody().getArgument(0)] = "buf0";
  SmallVector<std::pair<std::string, std::string>> pointers;
  emitter.collectSqueezeStatusPointers(
      first<orvvec::StoreAlignSqueezeStatusOp>(), pointers);
  EXPECT_EQ(emitter.squeezeStatusPointerNames,
            std::set<std::string>({"buf0"}));
  ASSERT_EQ(pointers.size(), 1u);
  EXPECT_EQ(pointers[0].first, "_sqsts_buf0");
  EXPECT_EQ(pointers[0].second, "buf0");
  ASSERT_EQ(emitter.postUpdatePointerDecls.count("buf0"), 1u);
  EXPECT_EQ(emitter.postUpdatePointerDecls["buf0"].first, "float");
  EXPECT_EQ(emitter.postUpdatePointerDecls["buf0"].second, "_pu_buf0");
}

TEST_F(VfFunctionsTest, SqueezeStoreRegisterNeedsOneStoreUser) {
  parse(R"mlir(
    func.func @k(%x: !orvvec.vreg<f16>, %m: !orvvec.mask, %b: memref<256xf16, 1>, %o: index) {
      %r = orvvec.squeeze_store_reg %x, %m : !orvvec.vreg<f16>, !orvvec.mask -> <f16>
      orvvec.store_unalign %b[%o], %r : memref<256xf16, 1>, <f16>
      %s = orvvec.squeeze_store_reg %x, %m : !orvvec.vreg<f16>, !orvvec.mask -> <f16>
      return
    }
  )mlir");
  auto regs =
      llvm::to_vector(func("k").getBody().getOps<orvvec::SqueezeStoreRegOp>());
  ASSERT_EQ(regs.size(), 2u);
  emitter.indentLevel = 1;
  EXPECT_TRUE(succeeded(emitter.emitSqueezeStoreRegOp(regs[0])));
  EXPECT_EQ(out(), "    vector_half v0;\n");
  EXPECT_TRUE(failed(emitter.emitSqueezeStoreRegOp(regs[1])));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "'orvvec.squeeze_store_reg' op VELK 9.2 squeeze-store "
                       "result must have exactly one store_unalign user");
  EXPECT_EQ(out(), "    vector_half v0;\n");
}

// The kernel's names are the same before and after its VF functions, and
// the counter never goes back.
TEST_F(VfFunctionsTest, FunctionsKeepTheKernelNames) {
  parse(R"mlir(
    func.func @k(%ub: memref<64xf32, 1>) {
      orvvec.vf(%ub : memref<64xf32, 1>) {
      ^bb0(%b: memref<64xf32, 1>):
        orvvec.vf_yield
      }
      orvsimt.vf(%ub : memref<64xf32, 1>) {
      ^bb0(%c: memref<64xf32, 1>):
        orvsimt.vf_yield
      } {threads = 32 : i64}
      return
    }
  )mlir");
  bindArguments("k", {"kernel_ub"});
  emitter.nameCounter = 10;
  ASSERT_TRUE(emitter.emitVfFunctions(func("k"), "k"));
  EXPECT_EQ(emitter.valueNames.size(), 1u);
  EXPECT_EQ(emitter.getSsaName(func("k").getArgument(0)), "kernel_ub");
  EXPECT_EQ(emitter.nameCounter, 12u);
  EXPECT_EQ(out(), "__simd_vf__ inline void k_vf0(__ubuf__ float* buf10)\n"
                   "{\n"
                   "    vector_bool vmask;\n"
                   "}\n\n"
                   "__simt_vf__ __launch_bounds__(32) inline void "
                   "k_vf1(__ubuf__ float* buf11)\n"
                   "{\n"
                   "}\n\n");
  // Calls name the functions; a VF the kernel writer did not collect has
  // none.
  emitter.indentLevel = 1;
  ASSERT_TRUE(emitter.emitVfCall(first<orvvec::VfOp>()));
  ASSERT_TRUE(emitter.emitSimtVfCall(first<orvsimt::VfOp>()));
  emitter.vfFunctionNames.clear();
  EXPECT_FALSE(emitter.emitVfCall(first<orvvec::VfOp>()));
  EXPECT_FALSE(emitter.emitSimtVfCall(first<orvsimt::VfOp>()));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "'orvvec.vf' op orvvec.vf has no assigned __simd_vf__ "
                       "name");
  EXPECT_EQ(errors[1], "'orvsimt.vf' op orvsimt.vf has no assigned "
                       "__simt_vf__ name");
}

// Every VF function starts with no state variable in scope, SIMT ones
// included. The verifier keeps vector-unit operations out of a SIMT body,
// but the translation also takes modules nobody verified: here each SIMT
// function starts an unaligned store on its buffer, and the state variable
// names of both functions are already in the table when the functions are
// written (as the kernel written before, or a function left them), so a
// function that does not start from an empty table declares nothing.
TEST_F(VfFunctionsTest, SimtFunctionsStartWithoutStateVariables) {
  verifyAfterParse = false;
  parse(R"mlir(
    func.func @k(%ub: memref<256xf32, 1>) {
      orvsimt.vf(%ub : memref<256xf32, 1>) {
      ^bb0(%b: memref<256xf32, 1>):
        orvvec.store_unalign_begin %b : memref<256xf32, 1>
        orvsimt.vf_yield
      } {threads = 32 : i64}
      orvsimt.vf(%ub : memref<256xf32, 1>) {
      ^bb0(%b: memref<256xf32, 1>):
        orvvec.store_unalign_begin %b : memref<256xf32, 1>
        orvsimt.vf_yield
      } {threads = 32 : i64}
      return
    }
  )mlir");
  bindArguments("k", {"kernel_ub"});
  emitter.nameCounter = 10;
  emitter.storeUnalignStateNames.insert("_sua_buf10");
  emitter.storeUnalignStateNames.insert("_sua_buf11");
  emitter.unalignedLoadRegisters.insert("_ul_0_o0");
  ASSERT_TRUE(emitter.emitVfFunctions(func("k"), "k"));
  auto function = [](const char *name, const char *buffer) {
    return std::string("__simt_vf__ __launch_bounds__(32) inline void ") +
           name + "(__ubuf__ float* " + buffer +
           ")\n"
           "{\n"
           "    tolverndsl_92::tolverndsl_squeeze_store_init();\n"
           "    vector_store_unalign _sua_" +
           buffer + ";\n}\n\n";
  };
  EXPECT_EQ(out(), function("k_vf0", "buf10") + function("k_vf1", "buf11"));
  EXPECT_TRUE(errors.empty());
}

} // namespace

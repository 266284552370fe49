//===- DeviceKernelTest.cpp - launched kernels, GM slots, debug counters -===//
//
// Kernels launched from host functions take their parameters from the
// launch; the module driver cannot write host functions yet, so these cases
// call the kernel writer directly.
//
//===----------------------------------------------------------------------===//

#include "EmitterTestSupport.h"

#include "llvm/ADT/StringExtras.h"

using namespace mlir;
using ::tolvern::test::EmitterTest;

namespace {

class DeviceKernelTest : public EmitterTest {
protected:
  bool hasLine(StringRef line) {
    return llvm::is_contained(lines(), line.str());
  }
};

constexpr const char *kLaunchedKernel = R"mlir(
  !f16t = !velkir.tensor<<gm, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
  !f32t = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
  module {
    func.func @host(%a: !f16t, %n: i32, %b: !f32t, %blocks: i64) attributes {velkir.host} {
      velkir.kernel_launch @k(%blocks) [%a, %n, %b] : !f16t, i32, !f32t
      return
    }
    func.func @k(%a: !f16t, %n: i32, %b: !f32t) attributes {velkir.core = "aiv", velkir.device, velkir.debug_counter_stores = [[0, 3], [2, 1, 7], [1, 5], [0], [0, 2, 9], "x"]} {
      %gb = memref.alloc() {velkir.arg_index = 2 : i64} : memref<64xf32>
      %ga = memref.alloc() : memref<64xf16>
      %cnt = memref.alloc() {velkir.debug_counter_id = 7 : i64} : memref<8xi32, 1>
      return
    }
  }
)mlir";

TEST_F(DeviceKernelTest, ParametersComeFromTheFirstLaunch) {
  parse(kLaunchedKernel);
  ASSERT_TRUE(emitter.emitDeviceKernel(func("k")));
  std::vector<std::string> text = lines();
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text[0], "__vector__ __global__ __aicore__ void "
                     "k(KernelArgTensor_half_1d gm0_arg, int32_t arg1, "
                     "KernelArgTensor_float_1d gm2_arg)");
  EXPECT_EQ(text[1], "{");
  EXPECT_EQ(text[2], "    __gm__ half* gm0 = gm0_arg.ptr;");
  EXPECT_EQ(text[3], "    __gm__ float* gm2 = gm2_arg.ptr;");
  // The allocations stand for the tensors: by argument index, and by order
  // for the one without.
  EXPECT_EQ(emitter.getSsaName(func("k").getArgument(1)), "arg1");
  EXPECT_TRUE(errors.empty());
  std::pair<uint32_t, uint32_t> vectorKind(2, 0);
  EXPECT_EQ(emitter.KernelKindTable["k"], vectorKind);
}

// The entries [0, 3] and [2, 1, 7] (a counter allocation without a core)
// are written; a position that is not a tensor, a short entry, a counter of
// no known identifier (value 1) and a non-array entry are handled as the
// table says.
TEST_F(DeviceKernelTest, DebugCounterStores) {
  parse(kLaunchedKernel);
  ASSERT_TRUE(emitter.emitDeviceKernel(func("k")));
  EXPECT_TRUE(hasLine("    gm0[((3 * static_cast<int64_t>(block_num) + "
                      "static_cast<int64_t>(block_idx)) * 2 + "
                      "orv_get_sub_block_id()) * 8] = 1;"));
  std::vector<std::string> text = lines();
  auto store = llvm::find_if(text, [](const std::string &line) {
    return StringRef(line).starts_with("    gm2[((1 * ");
  });
  ASSERT_NE(store, text.end());
  EXPECT_TRUE(StringRef(*store).ends_with("* 8] = buf3[0];")) << *store;
  EXPECT_TRUE(hasLine("    gm0[((2 * static_cast<int64_t>(block_num) + "
                      "static_cast<int64_t>(block_idx)) * 2 + "
                      "orv_get_sub_block_id()) * 8] = 1;"));
  EXPECT_EQ(llvm::count_if(text,
                           [](const std::string &line) {
                             return StringRef(line).contains("block_num");
                           }),
            3);
}

// Of several launches, which all pass the kernel its parameters, the first
// one in module order gives them.
TEST_F(DeviceKernelTest, FirstLaunchDecides) {
  parse(R"mlir(
    module {
      func.func @other(%blocks: i64, %x: i16) attributes {velkir.host} {
        velkir.kernel_launch @j(%blocks) [%x] : i16
        return
      }
      func.func @host(%blocks: i64, %x: i32, %y: i32) attributes {velkir.host} {
        velkir.kernel_launch @k(%blocks) [%x] : i32
        velkir.kernel_launch @k(%blocks) [%y] : i32
        return
      }
      func.func @late(%blocks: i64, %y: i32) attributes {velkir.host} {
        velkir.kernel_launch @k(%blocks) [%y] : i32
        return
      }
      func.func @j(%x: i16) attributes {velkir.device} {
        return
      }
      func.func @k(%x: i32) attributes {velkir.device} {
        return
      }
    }
  )mlir");
  ASSERT_TRUE(emitter.emitDeviceKernel(func("k")));
  EXPECT_TRUE(StringRef(out()).starts_with(
      "__vector__ __global__ __aicore__ void k(int32_t arg0)\n{\n"));
}

// The control modes the kernel's operations need are set after the
// prologue and restored at the end, each once. The body's operations have
// no forms in this build, so only the set-up is checked.
TEST_F(DeviceKernelTest, ControlModesAreSetOnce) {
  parse(R"mlir(
    func.func @k(%f: !orvvec.vreg<f32>, %m: !orvvec.mask, %c: memref<16384xf32, 5>, %a: memref<16384xf16, 3>, %b: memref<16384xf16, 4>, %i: index, %n: i32, %sa: memref<1024xi8, 3>, %sb: memref<1024xi8, 4>) attributes {velkir.core = "aic"} {
      %0 = orvvec.cast %f, %m {rounding = 0 : i32, saturate = true} : <f32> -> <f16>
      %1 = orvvec.cast %f, %m {rounding = 0 : i32, saturate = true} : <f32> -> <f16>
      orvcube.mmad %c[%i], %a, %b scale(%sa, %sb), %n, %n, %n, %n {c_matrix_init_val = true, mx_mode = true} : memref<16384xf32, 5>, memref<16384xf16, 3>, memref<16384xf16, 4>, memref<1024xi8, 3>, memref<1024xi8, 4>
      return
    }
  )mlir");
  (void)emitter.emitDeviceKernel(func("k"));
  std::string written = out();
  StringRef setUp = "    uint64_t tolverndsl_fp8_ctrl = orv_get_ctrl();\n"
                    "    orv_set_ctrl(tolverndsl_fp8_ctrl & ~(1ULL << 48));  "
                    "// FP8_SAT_MODE_BIT\n\n"
                    "    orv_set_ctrl(orv_get_ctrl() | (1ULL << 51));  "
                    "// MM_LAYOUT_MODE_BIT\n\n";
  size_t at = written.find(setUp.str());
  ASSERT_NE(at, std::string::npos) << written;
  EXPECT_EQ(written.find("tolverndsl_fp8_ctrl = ", at + setUp.size()),
            std::string::npos);
  EXPECT_EQ(written.find("ZUFLOAT8"), std::string::npos);
  // A cube kernel declares no vector mask.
  EXPECT_EQ(written.find("vmask"), std::string::npos);
}

// Post-update pointers declared in line by earlier code are out of scope in
// a new kernel.
TEST_F(DeviceKernelTest, KernelStartsWithoutPostUpdatePointers) {
  parse("func.func @k() { return }");
  emitter.postUpdatePointerDecls["buf0"] = {"float", "_pu_buf0"};
  ASSERT_TRUE(emitter.emitDeviceKernel(func("k")));
  EXPECT_TRUE(emitter.postUpdatePointerDecls.empty());
}

// A counter of the other core is not written in a cube kernel.
TEST_F(DeviceKernelTest, DebugCounterOfTheOtherCoreIsSkipped) {
  parse(R"mlir(
    !t = !velkir.tensor<<gm, i32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
    module {
      func.func @host(%a: !t, %blocks: i64) attributes {velkir.host} {
        velkir.kernel_launch @k(%blocks) [%a] : !t
        return
      }
      func.func @k(%a: !t) attributes {velkir.core = "aic", velkir.device, velkir.debug_counter_stores = [[0, 3, 7]]} {
        %cnt = memref.alloc() {velkir.debug_counter_id = 7 : i64, velkir.core = "aiv"} : memref<8xi32, 1>
        return
      }
    }
  )mlir");
  ASSERT_TRUE(emitter.emitDeviceKernel(func("k")));
  EXPECT_EQ(out().find("block_num"), std::string::npos);
  std::pair<uint32_t, uint32_t> cubeKind(0, 0);
  EXPECT_EQ(emitter.KernelKindTable["k"], cubeKind);
}

// An allocation left over for a tensor slot must hold the tensor's
// elements; an f16 buffer is no float tensor.
TEST_F(DeviceKernelTest, LeftOverAllocationOfAnotherElementTypeIsAnError) {
  parse(R"mlir(
    !t = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
    module {
      func.func @host(%a: !t, %blocks: i64) attributes {velkir.host} {
        velkir.kernel_launch @k(%blocks) [%a] : !t
        return
      }
      func.func @k(%a: !t) attributes {velkir.device} {
        %g = memref.alloc() : memref<64xf16>
        return
      }
    }
  )mlir");
  EXPECT_FALSE(emitter.emitDeviceKernel(func("k")));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "GM allocation of element type 'f16' cannot stand for "
                       "kernel tensor argument 0 of element type 'f32'");
  EXPECT_EQ(out(), "");
}

TEST_F(DeviceKernelTest, TwoAllocationsForOneArgumentIndex) {
  parse(R"mlir(
    !t = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
    module {
      func.func @host(%a: !t, %blocks: i64) attributes {velkir.host} {
        velkir.kernel_launch @k(%blocks) [%a] : !t
        return
      }
      func.func @k(%a: !t) attributes {velkir.device} {
        %g = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
        %h = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
        return
      }
    }
  )mlir");
  EXPECT_FALSE(emitter.emitDeviceKernel(func("k")));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "multiple GM allocations map to argument index 0");
  EXPECT_EQ(out(), "");
}

// An element type without a bit width has no declaration (the module's
// type check refuses it earlier; the buffer writer does not rely on that).
TEST_F(DeviceKernelTest, BufferWithoutElementWidthIsAnError) {
  parse(R"mlir(
    func.func @k() {
      %b = memref.alloc() : memref<8xindex, 1>
      return
    }
  )mlir");
  EXPECT_FALSE(emitter.emitBufferDeclaration(first<memref::AllocOp>(), "b"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "on-chip allocation of element type 'index' has no "
                       "bit width for its OrvaneC declaration");
  EXPECT_EQ(out(), "");
}

} // namespace

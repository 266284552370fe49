//===- MixedKernelTest.cpp - mixed kernels, intra-block arrays, dumps ----===//
//
// The intra-block operations do not parse with the velkir dialect loaded,
// so the cases that use them build them here; so do the dumps the
// operation verifiers refuse.
//
//===----------------------------------------------------------------------===//

#include "EmitterTestSupport.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "target/orvanec/kernels/HelperLibrary.h"

#include "mlir/IR/Builders.h"
#include "llvm/ADT/StringExtras.h"

using namespace mlir;
using ::tolvern::test::EmitterTest;

namespace {

class MixedKernelTest : public EmitterTest {
protected:
  /// The index of `line` in the text, or -1.
  int find(StringRef line) {
    std::vector<std::string> text = lines();
    auto it = llvm::find(text, line.str());
    return it == text.end() ? -1 : static_cast<int>(it - text.begin());
  }
  /// Builds an intra-block operation before the terminator of `function`.
  Operation *build(StringRef function, StringRef name, ValueRange operands,
                   ArrayRef<std::pair<StringRef, StringRef>> attrs) {
    Block &entry = func(function).getBody().front();
    OpBuilder builder(&ctx);
    builder.setInsertionPoint(entry.getTerminator());
    OperationState state(builder.getUnknownLoc(), name);
    state.addOperands(operands);
    for (auto [key, value] : attrs)
      state.addAttribute(key, builder.getStringAttr(value));
    state.addAttribute(velkir::attr::kIntraBlock, builder.getUnitAttr());
    return builder.create(state);
  }
  /// The `index`-th value of class `OpT` in `function`, in order.
  template <typename OpT>
  Value nth(StringRef function, unsigned index) {
    SmallVector<Value> found;
    func(function).walk([&](OpT op) { found.push_back(op->getResult(0)); });
    return found[index];
  }
};

constexpr const char *kIntraBlockGroup = R"mlir(
  module {
    func.func @k_aic() attributes {velkir.kernel_group = "k", velkir.core = "aic"} {
      %q = arith.constant 0 : i64
      %i = arith.constant 1 : index
      %id0 = arith.constant 3 : i32
      %id1 = arith.constant 4 : i32
      %a = velkir.alloc_array {velkir.intrablock} : <2xi32>
      return
    }
    func.func @k_aiv() attributes {velkir.kernel_group = "k", velkir.core = "aiv"} {
      %q = arith.constant 0 : i64
      %i = arith.constant 1 : index
      %b = velkir.alloc_array {velkir.intrablock} : <2xi32>
      %c = velkir.alloc_array {velkir.intrablock} : <3xi32>
      return
    }
  }
)mlir";

TEST_F(MixedKernelTest, IntraBlockArraysAndCallsByBranch) {
  parse(kIntraBlockGroup);
  Value aicArray = nth<velkir::AllocArrayOp>("k_aic", 0);
  Value aicIndex = nth<arith::ConstantOp>("k_aic", 1);
  build("k_aic", "velkir.intrablock_init",
        {aicArray, aicIndex, nth<arith::ConstantOp>("k_aic", 2),
         nth<arith::ConstantOp>("k_aic", 3)},
        {});
  build("k_aic", "velkir.intrablock_call",
        {nth<arith::ConstantOp>("k_aic", 0), aicArray, aicIndex},
        {{"method", "consumer_wait"}, {"pipe", "fixpipe"}, {"core_type", "aic"}});
  Value aivArray = nth<velkir::AllocArrayOp>("k_aiv", 0);
  Value aivIndex = nth<arith::ConstantOp>("k_aiv", 1);
  build("k_aiv", "velkir.intrablock_call",
        {nth<arith::ConstantOp>("k_aiv", 0), aivArray, aivIndex},
        {{"method", "consumer_wait"}, {"pipe", "fixpipe"}, {"core_type", "aic"}});
  build("k_aiv", "velkir.intrablock_call",
        {nth<arith::ConstantOp>("k_aiv", 0), aivArray, aivIndex},
        {{"method", "producer_commit"}, {"pipe", "p_null"}, {"core_type", "aiv"}});

  ASSERT_TRUE(emitter.emitMixKernel(func("k_aic"), func("k_aiv")));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(emitter.KernelKindTable["k"], std::make_pair(4u, 2u));

  // The cube half's array is declared once and set up at kernel scope; the
  // vector half's first array shares it, its surplus one is declared anew.
  std::string aicName = emitter.valueNames.lookup(aicArray);
  ASSERT_TRUE(StringRef(aicName).starts_with("intrablocknbuf")) << aicName;
  EXPECT_EQ(emitter.valueNames.lookup(aivArray), aicName);
  std::string surplus =
      emitter.valueNames.lookup(nth<velkir::AllocArrayOp>("k_aiv", 1));
  EXPECT_TRUE(StringRef(surplus).starts_with("intrablocknbuf")) << surplus;
  EXPECT_NE(surplus, aicName);

  int declared = find("    IntraBlock " + aicName + "[2];");
  int setUp = find("    " + aicName + "[1].set_id(3, 4);");
  int surplusDeclared = find("    IntraBlock " + surplus + "[3];");
  int aicBranch = find("    if ORVANE_IS_AIC {");
  int aicCall = find("        " + aicName + "[1].consumer_wait<PIPE_FIX>();");
  int aivBranch = find("    if ORVANE_IS_AIV {");
  int aivClone = find("        " + aicName + "[1].consumer_wait_clone();");
  int aivOwn = find("        " + aicName + "[1].producer_commit<P_NULL>();");
  ASSERT_GE(declared, 0) << out();
  EXPECT_EQ(setUp, declared + 1) << out();
  EXPECT_EQ(surplusDeclared, setUp + 1) << out();
  EXPECT_EQ(aicBranch, surplusDeclared + 1) << out();
  EXPECT_GT(aicCall, aicBranch) << out();
  EXPECT_GT(aivBranch, aicCall) << out();
  EXPECT_GT(aivClone, aivBranch) << out();
  EXPECT_EQ(aivOwn, aivClone + 1) << out();
  // Only the set-up is written for the arrays: no declaration per use.
  EXPECT_EQ(llvm::count_if(lines(),
                           [](const std::string &line) {
                             return StringRef(line).contains("IntraBlock ");
                           }),
            2);
  // The guard is only set inside the branches.
  EXPECT_EQ(emitter.currentCoreGuard, "");
}

TEST_F(MixedKernelTest, IntraBlockTextDeclaresTheStructOnce) {
  StringRef text = orvanec::getIntraBlockText();
  EXPECT_EQ(text.count("struct IntraBlock {"), 1u);
  for (StringRef method :
       {"producer_acquire", "producer_commit", "consumer_wait",
        "consumer_release"}) {
    EXPECT_TRUE(text.contains(("inline void " + method + "()").str()))
        << method.str();
    EXPECT_TRUE(text.contains(("inline void " + method + "_clone()").str()))
        << method.str();
  }
}

TEST_F(MixedKernelTest, FailingCubeBranchEndsTheKernel) {
  parse(R"mlir(
    module {
      func.func @k_aic() attributes {velkir.kernel_group = "k", velkir.core = "aic"} {
        "test.unknown"() : () -> ()
        return
      }
      func.func @k_aiv() attributes {velkir.kernel_group = "k", velkir.core = "aiv"} {
        %c = orvscalar.get_core_id
        return
      }
    }
  )mlir");
  EXPECT_FALSE(emitter.emitMixKernel(func("k_aic"), func("k_aiv")));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "unsupported device op in OrvaneC translation: 'test.unknown'");
  // The cube branch is closed; the vector branch is never written.
  EXPECT_GE(find("    if ORVANE_IS_AIC {"), 0);
  EXPECT_EQ(find("    if ORVANE_IS_AIV {"), -1);
  EXPECT_EQ(emitter.currentCoreGuard, "");
}

// The verifier refuses f64 register dumps; the dump form refuses them too.
TEST_F(MixedKernelTest, RegisterDumpOfF64IsRefused) {
  verifyAfterParse = false;
  parse(R"mlir(
    func.func @k(%r: !orvvec.vreg<f64>, %n: i64) {
      orvvec.dump_reg %r %n, %n {dump_dtype = f64} : <f64>
      return
    }
  )mlir");
  bindArguments("k", {"r", "n"});
  EXPECT_FALSE(emitter.emitDeviceOp(first<orvvec::DumpRegOp>()));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "unsupported native register dump dtype");
  EXPECT_EQ(out(), "");
}

// A device memref of another element type than i64 is declared by the
// kernel writers (or stands for a tensor), never by the allocation form.
TEST_F(MixedKernelTest, OnlyI64DeviceMemrefsAreDeclaredInPlace) {
  parse(R"mlir(
    func.func @k() {
      %f = memref.alloc() : memref<4xf32>
      %i = memref.alloc() {velkir.arg_index = 0 : i64} : memref<4xi64>
      %m = memref.alloc() : memref<2x3xi64>
      return
    }
  )mlir");
  for (Operation &op : func("k").getBody().front().without_terminator())
    ASSERT_TRUE(emitter.emitDeviceOp(&op));
  EXPECT_EQ(out(), "int64_t m0[6];\n");
}

} // namespace

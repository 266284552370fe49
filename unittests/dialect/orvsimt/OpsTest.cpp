//===- OpsTest.cpp - models of the orvsimt operations ---------------------===//
//
// What IR cannot show: the registry, trait queries, the effect instances
// and the builders and accessors the VF lowering and the emitter use.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvsimt/OrvSimtOps.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/AsmState.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "llvm/Support/SourceMgr.h"
#include "gtest/gtest.h"

using namespace mlir;

namespace {

class OrvSimtOpsTest : public ::testing::Test {
protected:
  OrvSimtOpsTest() : builder(&context) {
    context.loadDialect<orvsimt::OrvSimtDialect, arith::ArithDialect>();
    context.allowUnregisteredDialects();
    // Returning success marks a diagnostic as handled, so the errors from verify calls that are
    // expected to fail do not reach stderr.
    context.getDiagEngine().registerHandler([](Diagnostic &) {
      return success();
    });
    module = ModuleOp::create(builder.getUnknownLoc());
    builder.setInsertionPointToEnd(module->getBody());
  }

  /// Parses `text` into the module without verifying it and returns its
  /// first operation. Values come from unregistered `test.src` operations.
  Operation *parseFirst(StringRef text) {
    llvm::SourceMgr sourceMgr;
    // The lexer relies on a terminating null character, which a StringRef does not promise; the
    // copy adds one.
    sourceMgr.AddNewSourceBuffer(llvm::MemoryBuffer::getMemBufferCopy(text),
                                 llvm::SMLoc());
    // Verification stays off so that a test can hold IR the verifier rejects, such as the vf with
    // threads = -1 in Accessors.
    ParserConfig config(&context, /*verifyAfterParse=*/false);
    Block *block = module->getBody();
    if (failed(parseAsmSourceFile(sourceMgr, block, config)) ||
        block->empty())
      return nullptr;
    // This is the first operation of `text` only while the module was empty before the call, so a
    // test parses once and before building anything else.
    return &block->front();
  }

  // Declared first because the builder and the module refer to it: members are constructed in this
  // order and destroyed in reverse, so the context outlives both.
  MLIRContext context;
  OpBuilder builder;
  OwningOpRef<ModuleOp> module;
};

TEST_F(OrvSimtOpsTest, RegistersSixtyFiveOperations) {
  size_t count = llvm::count_if(
      context.getRegisteredOperations(), [](RegisteredOperationName name) {
        // The trailing dot limits the count to this dialect, since arith and builtin operations
        // are registered in the same context. Adding or removing an orvsimt operation means
        // updating the number below.
        return name.getStringRef().starts_with("orvsimt.");
      });
  EXPECT_EQ(count, 65u);
}

TEST_F(OrvSimtOpsTest, TypedResultTraits) {
  auto abs = RegisteredOperationName::lookup("orvsimt.abs", &context);
  auto lane = RegisteredOperationName::lookup("orvsimt.lane_id", &context);
  auto load = RegisteredOperationName::lookup("orvsimt.load", &context);
  // A lookup of an unregistered name gives an empty optional, so the test must stop here before
  // the dereferences below.
  ASSERT_TRUE(abs && lane && load);
  // OneTypedResult is a separate trait for each result type, so asking with another type answers
  // false instead of converting.
  EXPECT_TRUE(abs->hasTrait<OpTrait::OneTypedResult<FloatType>::Impl>());
  EXPECT_FALSE(abs->hasTrait<OpTrait::OneTypedResult<IntegerType>::Impl>());
  EXPECT_TRUE(lane->hasTrait<OpTrait::OneTypedResult<IntegerType>::Impl>());
  EXPECT_FALSE(lane->hasTrait<OpTrait::OneTypedResult<FloatType>::Impl>());
  EXPECT_TRUE(load->hasTrait<OpTrait::OneTypedResult<Type>::Impl>());
  EXPECT_TRUE(load->hasTrait<OpTrait::NOperands<2>::Impl>());
  EXPECT_FALSE(abs->hasTrait<OpTrait::SameOperandsAndResultType>());
}

// Which operations have which interfaces: pure ones are speculatable without
// effects, memory ones report effects only, the rest have neither.
TEST_F(OrvSimtOpsTest, Interfaces) {
  struct Case {
    const char *name;
    bool effects, speculatable, bytecode;
  };
  const Case cases[] = {
      {"orvsimt.abs", true, true, false},
      {"orvsimt.cast", true, true, true},
      {"orvsimt.load", true, false, false},
      {"orvsimt.atomic", true, false, true},
      {"orvsimt.vf", false, false, true},
      {"orvsimt.vf_yield", false, false, false},
      {"orvsimt.shfl", false, false, false},
      {"orvsimt.reduce_add", false, false, false},
      {"orvsimt.syncthreads", false, false, false},
      {"orvsimt.nop", false, false, false},
      {"orvsimt.warp_size", true, true, false},
  };
  for (const Case &c : cases) {
    auto name = RegisteredOperationName::lookup(c.name, &context);
    ASSERT_TRUE(name) << c.name;
    EXPECT_EQ(name->hasInterface<MemoryEffectOpInterface>(), c.effects)
        << c.name;
    EXPECT_EQ(name->hasInterface<ConditionallySpeculatable>(),
              c.speculatable)
        << c.name;
    EXPECT_EQ(name->hasInterface<BytecodeOpInterface>(), c.bytecode)
        << c.name;
  }
  auto vf = RegisteredOperationName::lookup("orvsimt.vf", &context);
  // The table above has vf without the effects interface; through this trait its effects are those
  // of the operations nested in its body.
  EXPECT_TRUE(vf->hasTrait<OpTrait::HasRecursiveMemoryEffects>());
  // Isolation keeps the body from using outer values directly, which is why Builders passes the
  // buffer as an operand and reads it through a block argument.
  EXPECT_TRUE(vf->hasTrait<OpTrait::IsIsolatedFromAbove>());
}

TEST_F(OrvSimtOpsTest, DeclaredEffects) {
  Operation *src = parseFirst(
      "%m, %i = \"test.src\"() : () -> (memref<4xf32>, index)\n"
      "%r = orvsimt.load %m[%i] : memref<4xf32> -> f32\n"
      "%a = \"orvsimt.atomic\"(%m) <{function = \"atomicAdd\"}> : "
      "(memref<4xf32>) -> f32");
  ASSERT_TRUE(src);
  Operation *load = src->getNextNode();
  Operation *atomic = load->getNextNode();

  SmallVector<MemoryEffects::EffectInstance> effects;
  cast<MemoryEffectOpInterface>(load).getEffects(effects);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_TRUE(isa<MemoryEffects::Read>(effects[0].getEffect()));

  // getEffects appends to the vector, so without this the load's read would still be at index 0
  // and the size would be 3.
  effects.clear();
  cast<MemoryEffectOpInterface>(atomic).getEffects(effects);
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_TRUE(isa<MemoryEffects::Read>(effects[0].getEffect()));
  EXPECT_TRUE(isa<MemoryEffects::Write>(effects[1].getEffect()));

  // The effects name no value or operand, so an analysis cannot tie them to the memref `%m` and
  // has to assume that other memory may be touched.
  for (auto &effect : effects) {
    EXPECT_TRUE(isa<SideEffects::DefaultResource>(effect.getResource()));
    EXPECT_FALSE(effect.getValue());
    EXPECT_FALSE(effect.getEffectValue<OpOperand *>());
    EXPECT_EQ(effect.getStage(), 0);
    EXPECT_FALSE(effect.getEffectOnFullRegion());
  }
}

TEST_F(OrvSimtOpsTest, InherentAttributeNames) {
  auto cast = RegisteredOperationName::lookup("orvsimt.cast", &context);
  auto abs = RegisteredOperationName::lookup("orvsimt.abs", &context);
  ArrayRef<StringAttr> castNames = cast->getAttributeNames();
  ASSERT_EQ(castNames.size(), 2u);
  EXPECT_EQ(castNames[0].getValue(), "rounding");
  EXPECT_EQ(castNames[1].getValue(), "saturate");
  EXPECT_TRUE(abs->getAttributeNames().empty());
}

// The builders of the VF lowering, and a cast without attributes taking the
// defaults.
TEST_F(OrvSimtOpsTest, Builders) {
  Location loc = builder.getUnknownLoc();
  auto memrefType = MemRefType::get({4}, builder.getF32Type());
  OperationState srcState(loc, "test.src");
  srcState.addTypes({memrefType});
  Value buf = builder.create(srcState)->getResult(0);

  auto vf = builder.create<orvsimt::VfOp>(loc, ValueRange{buf},
                                          builder.getI64IntegerAttr(128));
  EXPECT_EQ(vf->getNumRegions(), 1u);
  EXPECT_TRUE(vf.getBody().empty());
  EXPECT_EQ(vf.getThreads(), 128u);
  // Verification fails while the region has no block; the same call succeeds below once the body
  // and its vf_yield exist.
  EXPECT_TRUE(failed(verify(vf)));

  // createBlock also moves the insertion point into the new block, so the operations created from
  // here on land in the vf body. The argument type repeats that of the `buf` operand.
  Block *body = builder.createBlock(&vf.getBody(), {}, {memrefType}, {loc});
  Value index = builder.create<arith::ConstantIndexOp>(loc, 0);
  auto load = builder.create<orvsimt::LoadOp>(
      loc, builder.getF32Type(), body->getArgument(0), index);
  EXPECT_EQ(load->getNumOperands(), 2u);
  auto store = builder.create<orvsimt::StoreOp>(loc, body->getArgument(0),
                                                index, load);
  EXPECT_EQ(store->getOperand(2), load.getResult());
  builder.create<orvsimt::VfYieldOp>(loc);
  // Verified before the cast is created, because the cast is appended behind the vf_yield.
  EXPECT_TRUE(succeeded(verify(vf)));

  // A cast created without attributes takes the defaults.
  auto castOp = builder.create<orvsimt::CastOp>(loc, builder.getI32Type(),
                                                load.getResult());
  EXPECT_EQ(castOp.getRounding(), orvenum::RoundingMode::rn);
  EXPECT_FALSE(castOp.getSaturate());
  // Nothing folds, even with constant operands.
  builder.setInsertionPoint(castOp);
  Value folded = builder.createOrFold<orvsimt::BitcastOp>(
      loc, builder.getIndexType(), index);
  // Had the bitcast folded, the value would come from the arith constant or another operation.
  // Index to index on constant 0 is about the easiest case to fold, so it makes a strong check.
  EXPECT_TRUE(isa_and_nonnull<orvsimt::BitcastOp>(folded.getDefiningOp()));
}

// Accessors read the properties as the emitter needs them.
TEST_F(OrvSimtOpsTest, Accessors) {
  Operation *src = parseFirst(
      "%h, %x = \"test.src\"() : () -> (!orvsimt.simt_vector<\"half2\">, "
      "f16)\n"
      "\"orvsimt.vf\"() <{threads = -1 : i64}> ({\n"
      "  \"orvsimt.vf_yield\"() : () -> ()\n"
      "}) : () -> ()\n"
      "%l = \"orvsimt.vector_extract\"(%h) <{lane = 3 : i64}> : "
      "(!orvsimt.simt_vector<\"half2\">) -> f16\n"
      "%p = \"orvsimt.vector_pack\"(%x, %x, %x, %x, %x) <{dtype = \"t\"}> : "
      "(f16, f16, f16, f16, f16) -> i32\n"
      "%a = \"orvsimt.atomic\"() <{function = \"g\"}> : () -> i32");
  ASSERT_TRUE(src);
  auto vf = cast<orvsimt::VfOp>(src->getNextNode());
  // The accessor returns the 64-bit pattern as unsigned, so -1 reads as 2^64 - 1. Code using it
  // sees a huge count, not a negative one.
  EXPECT_EQ(vf.getThreads(), 18446744073709551615ull);
  EXPECT_TRUE(failed(verify(vf)));
  auto extract = cast<orvsimt::VectorExtractOp>(vf->getNextNode());
  // The lane is read back as written, although half2 has only lanes 0 and 1; the accessor does no
  // range check.
  EXPECT_EQ(extract.getLane(), 3u);
  auto pack = cast<orvsimt::VectorPackOp>(extract->getNextNode());
  // The pair is start index and length: the five `%x` operands form one variadic group starting at
  // 0. The atomic below has no operands, so its group is (0, 0).
  EXPECT_EQ(pack.getODSOperandIndexAndLength(0),
            std::make_pair(0u, 5u));
  EXPECT_EQ(pack.getDtype(), "t");
  auto atomic = cast<orvsimt::AtomicOp>(pack->getNextNode());
  EXPECT_EQ(atomic.getODSOperandIndexAndLength(0),
            std::make_pair(0u, 0u));
  EXPECT_EQ(atomic.getFunction(), "g");
}

// Setting `function` to an attribute of another kind clears it.
TEST_F(OrvSimtOpsTest, WrongKindClearsProperty) {
  Operation *src = parseFirst(
      "%x = \"test.src\"() : () -> f32\n"
      "%r = orvsimt.math_unary %x, \"expf\" : f32 -> f32");
  ASSERT_TRUE(src);
  Operation *op = src->getNextNode();
  EXPECT_TRUE(succeeded(verify(op)));
  // `function` is inherent, so setAttr writes to the properties. An integer does not fit the
  // string property, which becomes null, and the verifier then misses the attribute.
  op->setAttr("function", builder.getI32IntegerAttr(1));
  EXPECT_FALSE(cast<orvsimt::MathUnaryOp>(op).getProperties().function);
  EXPECT_TRUE(failed(verify(op)));
}

} // namespace

//===- RawRegOpsTest.cpp - raw vector register operations -----------------===//
//
// What textual IR cannot reach: the dialect dependency behind the inferred
// mask type, the builders other code calls, the defaults of operations
// created without their attributes, and the mask-width walk over producers
// that may be unverified, unregistered or cyclic.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/RawRegRules.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <memory>
#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Builds raw register operations directly through an OpBuilder and checks their accessors,
// verifier rule and width queries without parsing a module. The fixture keeps operands as
// arguments of one block and inserts operations into another, so tests can wire up producers
// freely, including by operation name alone. The mask tests build small producer chains, ask
// inferMaskElementBits for the width, where 0 means unknown, and then show how the store verifier
// uses it.
constexpr llvm::StringLiteral kTensorF32 =
    "!velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>";

// Neither block belongs to a region or a parent operation, so nothing verifies the operations
// unless a test calls verify itself.
class RawRegOpsTest : public ::testing::Test {
protected:
  // The order matters: the dialect is loaded before types are parsed or built, and the insertion
  // point is set before a test creates an operation.
  RawRegOpsTest() : builder(&ctx) {
    // Only velkir: orvvec must come with it.
    ctx.loadDialect<VelkirDialect>();
    builder.setInsertionPointToEnd(&body);
    tensor = arg(parseType(kTensorF32, &ctx));
    offset = arg(builder.getIndexType());
    maskArg = arg(maskType());
  }
  // Block::clear also drops the operand references of the operations before it destroys them,
  // which the cyclic masks of one test depend on.
  ~RawRegOpsTest() override {
    // The operations go before the arguments they use.
    body.clear();
  }

  // Returns a value without a defining operation, which the mask walk therefore cannot trace any
  // further.
  Value arg(Type type) {
    EXPECT_TRUE(type);
    return args.addArgument(type, builder.getUnknownLoc());
  }
  // Built from the orvvec types directly, so it can be compared with the type that velkir
  // operations infer for their mask results.
  Type maskType() { return orvvec::MaskType::get(&ctx); }
  Type vreg(Type element) { return orvvec::VRegType::get(&ctx, element); }

  /// An operation by name, which need not be registered, with a mask result.
  Operation *createNamed(StringRef name, ValueRange operands,
                         std::optional<Attribute> elemBits = std::nullopt) {
    // Going through OperationState avoids the typed builders, so a test can give an operation
    // operands or attributes that those builders would not accept.
    OperationState state(builder.getUnknownLoc(), name);
    state.addOperands(operands);
    state.addTypes(maskType());
    // An absent elem_bits is left off the operation entirely instead of being stored as a null
    // attribute.
    if (elemBits)
      state.addAttribute("elem_bits", *elemBits);
    return builder.create(state);
  }

  // Yields a registered velkir producer for the mask walk, in contrast to the orvvec producers
  // that are made by name.
  Value maskLoad(uint32_t elemBits) {
    return builder
        .create<RawRegMaskLoadOp>(builder.getUnknownLoc(), tensor, offset,
                                  elemBits, "norm")
        .getResult();
  }

  MLIRContext ctx;
  OpBuilder builder;
  Block args;
  Block body;
  Value tensor, offset, maskArg;
};

TEST_F(RawRegOpsTest, LoadingVelkirLoadsOrvVecAndMaskLoadInfersTheMask) {
  // getLoadedDialect does not load anything itself, so a non-null result shows that the
  // constructor's load of velkir brought orvvec along.
  EXPECT_NE(ctx.getLoadedDialect<orvvec::OrvVecDialect>(), nullptr);
  // The inferring builder, without `elem_bits`.
  auto load = builder.create<RawRegMaskLoadOp>(builder.getUnknownLoc(), tensor,
                                               offset, IntegerAttr(),
                                               builder.getStringAttr("norm"));
  EXPECT_EQ(load.getResult().getType(), maskType());
  // Passing a null attribute to the builder leaves elem_bits unset, and both the value and the
  // attribute accessor must then report 32.
  EXPECT_EQ(load.getElemBits(), 32u);
  EXPECT_EQ(load.getElemBitsAttr(), builder.getI32IntegerAttr(32));
  EXPECT_EQ(load.getDist(), "norm");
}

TEST_F(RawRegOpsTest, BuildersFillOperandsAndProperties) {
  Location loc = builder.getUnknownLoc();
  Type result = vreg(builder.getF32Type());

  auto load = builder.create<RawRegLoadOp>(loc, result, tensor, offset, true);
  // The raw operand list is compared, since the operand order is what code that indexes operands
  // relies on.
  EXPECT_EQ(load->getOperands(), (SmallVector<Value>{tensor, offset}));
  EXPECT_EQ(load.getResult().getType(), result);
  EXPECT_EQ(load.getPostUpdateAttr(), builder.getBoolAttr(true));

  Value value = arg(result);
  // The value comes before the mask, and a store has operands but no results, even when it is
  // given a post-update flag.
  auto store =
      builder.create<RawRegStoreOp>(loc, tensor, offset, value, maskArg, false);
  EXPECT_EQ(store->getOperands(),
            (SmallVector<Value>{tensor, offset, value, maskArg}));
  EXPECT_EQ(store->getNumResults(), 0u);
  EXPECT_EQ(store.getPostUpdateAttr(), builder.getBoolAttr(false));

  // The barrier has neither operands nor results, so its mode is carried by the attribute alone.
  auto bar =
      builder.create<RawRegMemBarOp>(loc, builder.getStringAttr("vld_vst"));
  EXPECT_EQ(bar->getNumOperands(), 0u);
  EXPECT_EQ(bar->getNumResults(), 0u);
  EXPECT_EQ(bar.getMode(), "vld_vst");
}

TEST_F(RawRegOpsTest, OperationsCreatedWithoutDefaultsHoldThem) {
  Location loc = builder.getUnknownLoc();
  // A null BoolAttr stands for a flag that the caller did not give. Both accessors must then agree
  // on false instead of the attribute accessor returning null.
  auto load = builder.create<RawRegLoadOp>(loc, vreg(builder.getF32Type()),
                                           tensor, offset, BoolAttr());
  EXPECT_FALSE(load.getPostUpdate());
  EXPECT_EQ(load.getPostUpdateAttr(), builder.getBoolAttr(false));

  auto brc =
      builder.create<RawRegLoadBrcOp>(loc, vreg(builder.getF32Type()), tensor,
                                      offset, StringAttr(), BoolAttr());
  // Unlike the flags, the broadcast width has no default value: it stays empty until the setter
  // gives it one.
  EXPECT_FALSE(brc.getBrcWidth().has_value());
  brc.setBrcWidth("b16");
  EXPECT_EQ(brc.getBrcWidth(), "b16");

  // This builder takes a plain bool, and the setter has to be able to change the flag after
  // creation.
  auto begin = builder.create<RawRegStoreUnalignBeginOp>(loc, tensor, false);
  EXPECT_FALSE(begin.getNoClearAr());
  begin.setNoClearAr(true);
  EXPECT_TRUE(begin.getNoClearAr());
}

// A result of -1 means that the type has no fixed element width, as with null, index and the mask
// type. Signedness does not matter, and int4x2 counts as 4 bits, not as a byte.
TEST_F(RawRegOpsTest, RawElementBitWidths) {
  struct Case {
    const char *what;
    Type type;
    int64_t bits;
  } cases[] = {
      {"null", Type(), -1},
      {"index", builder.getIndexType(), -1},
      {"fp8_e8m0", parseType("!velkir.fp8_e8m0", &ctx), 8},
      {"int4x2", parseType("!velkir.int4x2", &ctx), 4},
      {"ui16", builder.getIntegerType(16, /*isSigned=*/false), 16},
      {"i1", builder.getI1Type(), 1},
      {"tf32", builder.getTF32Type(), 32},
      {"f64", builder.getF64Type(), 64},
      {"mask", maskType(), -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(getRawElementBitWidth(c.type), c.bits) << c.what;
}

// Producers that carry elem_bits end the walk, and logical mask operations pass it on to their
// operands. The last link, mask_and, reaches mask_not, then mask_load, and returns 8.
TEST_F(RawRegOpsTest, MaskWidthFollowsProducersByName) {
  auto i32 = [&](int64_t v) { return builder.getI32IntegerAttr(v); };
  Value fromCreate =
      createNamed("orvvec.create_mask", {}, i32(16))->getResult(0);
  Value fromUpdate =
      createNamed("orvvec.update_mask", {}, i32(8))->getResult(0);
  Value notOfLoad = createNamed("orvvec.mask_not", {maskLoad(8)})->getResult(0);
  // The second operand is a block argument with unknown width, and it must not hide the 8 found
  // through the first.
  Value andOfNot =
      createNamed("orvvec.mask_and", {notOfLoad, maskArg})->getResult(0);
  // The value 2^40 is stored in a 64-bit attribute and does not fit the uint32_t result, so the
  // width counts as unknown.
  Value wide = createNamed("orvvec.create_mask", {},
                           builder.getIntegerAttr(builder.getIntegerType(64),
                                                  int64_t(1) << 40))
                   ->getResult(0);
  Value notAnInteger =
      createNamed("orvvec.update_mask", {}, builder.getStringAttr("16"))
          ->getResult(0);
  // It carries a well-formed elem_bits of 16 and still yields 0, because the attribute is read for
  // known producer names and not wherever it appears.
  Value other = createNamed("orvvec.other_mask", {}, i32(16))->getResult(0);
  // A logical operation takes its width from its operands, so without operands there is nothing to
  // follow.
  Value emptyNot = createNamed("orvvec.mask_or", {})->getResult(0);

  struct Case {
    const char *what;
    Value mask;
    uint32_t bits;
  } cases[] = {
      {"null", Value(), 0},
      {"block argument", maskArg, 0},
      {"create_mask", fromCreate, 16},
      {"update_mask", fromUpdate, 8},
      {"mask_load", maskLoad(16), 16},
      {"mask_not of mask_load", notOfLoad, 8},
      {"mask_and of mask_not", andOfNot, 8},
      {"elem_bits beyond 32 bits", wide, 0},
      {"elem_bits not an integer", notAnInteger, 0},
      {"other producer", other, 0},
      {"logical op without operands", emptyNot, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(inferMaskElementBits(c.mask), c.bits) << c.what;
}

TEST_F(RawRegOpsTest, MaskWidthWalkEndsOnCycles) {
  // Verification runs before dominance: logical mask operations may feed
  // each other.
  Operation *self = createNamed("orvvec.mask_not", {maskArg});
  // An operation's result does not exist until the operation does, so it is created with a
  // placeholder operand that is then replaced by its own result.
  self->setOperand(0, self->getResult(0));
  EXPECT_EQ(inferMaskElementBits(self->getResult(0)), 0u);

  Operation *a = createNamed("orvvec.mask_xor", {maskArg, maskArg});
  Operation *b = createNamed("orvvec.mask_not", {a->getResult(0)});
  // This closes a loop of two operations, a to b and back to a, which a check for direct
  // self-reference alone would not catch. The other operand of a is a block argument, so no width
  // is found and the walk must return 0.
  a->setOperand(0, b->getResult(0));
  EXPECT_EQ(inferMaskElementBits(a->getResult(0)), 0u);
}

// The stored f32 register has 32-bit elements, and both masks say 16. The width walk reports 16
// for create_mask as well, so the exemption belongs to the store's rule and not to the walk.
TEST_F(RawRegOpsTest, MaskRuleExemptsCreateMaskOperands) {
  std::string message;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  Location loc = builder.getUnknownLoc();
  Value value = arg(vreg(builder.getF32Type()));
  auto i16 = builder.getI32IntegerAttr(16);

  Value created = createNamed("orvvec.create_mask", {}, i16)->getResult(0);
  auto exempt =
      builder.create<RawRegStoreOp>(loc, tensor, offset, value, created);
  // verify is called directly, which runs the operation's own checks without a surrounding
  // function or module.
  EXPECT_TRUE(succeeded(exempt.verify()));
  // Checked before the second store is verified, because the handler keeps the latest message in
  // the same string.
  EXPECT_EQ(message, "");

  Value updated = createNamed("orvvec.update_mask", {}, i16)->getResult(0);
  auto checked =
      builder.create<RawRegStoreOp>(loc, tensor, offset, value, updated);
  EXPECT_TRUE(failed(checked.verify()));
  EXPECT_EQ(message, "'velkir.raw_reg.store' op raw mask elem bits 16 do not "
                     "match raw vreg dtype bit-width 32");
}

} // namespace

//===- PropertiesTest.cpp - orvvec properties and builders ----------------===//
//
// What text cannot reach: a defaulted property emptied through
// setInherentAttr, the property dictionaries of newly built operations, and
// the region-argument forwarding of orvvec.vf.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"
#include "unittests/OpsTestSupport.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::orvvec;

namespace {

class OrvVecPropertiesTest : public ::tolvern::test::OpsTest<OrvVecDialect> {};

// A wrong-class attribute set through the inherent-attribute hook empties a
// defaulted slot; verification does not object, and the value getters
// return the default instead of dereferencing the empty slot.
TEST_F(OrvVecPropertiesTest, EmptiedDefaultedSlotReadsAsDefault) {
  Location loc = builder.getUnknownLoc();
  Attribute wrongClass = builder.getStringAttr("x");
  Value i32 = value(builder.getI32Type());
  Value i64 = value(builder.getI64Type());
  Value index = value(builder.getIndexType());
  Value buffer = value(MemRefType::get({8}, builder.getF32Type()));

  auto vf = builder.create<VfOp>(loc, ValueRange{}, uint64_t{4});
  vf.getBody().push_back(new Block());
  OpBuilder::atBlockEnd(&vf.getBody().front()).create<VfYieldOp>(loc);
  vf->setInherentAttr(vf.getUnrollAttrName(), wrongClass);
  EXPECT_FALSE(vf.getUnrollAttr());
  EXPECT_EQ(vf.getUnroll(), 1u);
  EXPECT_TRUE(succeeded(verify(vf)));

  auto copy = builder.create<CopyUB2GMOp>(loc, buffer, index, buffer, index,
                                          i32, i32, i32, i64, i32, Value(),
                                          /*atomic_add=*/true);
  copy->setInherentAttr(copy.getAtomicAddAttrName(), wrongClass);
  EXPECT_FALSE(copy.getAtomicAddAttr());
  EXPECT_FALSE(copy.getAtomicAdd());
  EXPECT_TRUE(succeeded(verify(copy)));

  auto arrive = builder.create<SyncBlockArriveOp>(
      loc, orvenum::Pipe::v, i64, /*mode=*/1u);
  auto wait = builder.create<SyncBlockWaitOp>(loc, orvenum::Pipe::v, i64,
                                              /*mode=*/1u);
  // Each operation names its own slot: the generated name lookup asserts
  // that the operation is of its class.
  arrive->setInherentAttr(arrive.getModeAttrName(), wrongClass);
  wait->setInherentAttr(wait.getModeAttrName(), wrongClass);
  EXPECT_EQ(arrive.getMode(), 2u);
  EXPECT_EQ(wait.getMode(), 2u);
  EXPECT_TRUE(succeeded(verify(arrive)));

  // The adaptor reads the same way.
  SyncBlockArriveOp::Adaptor adaptor(arrive);
  EXPECT_EQ(adaptor.getMode(), 2u);
}

// The NDDMA copy's `nearest` has no builder of its own: it is built from a
// generic state like the lowering does.
TEST_F(OrvVecPropertiesTest, NddmaFromGenericState) {
  Value i32 = value(builder.getI32Type());
  Value i64 = value(builder.getI64Type());
  Value index = value(builder.getIndexType());
  Value buffer = value(MemRefType::get({8}, builder.getF16Type()));
  Value pad = value(builder.getF16Type());

  OperationState state(builder.getUnknownLoc(),
                       CopyGM2UBNDDMAOp::getOperationName());
  state.addOperands({buffer, index, buffer, index, i32});
  state.addOperands(SmallVector<Value>(5, i32));
  state.addOperands(SmallVector<Value>(10, i64));
  state.addOperands(SmallVector<Value>(10, i32));
  state.addOperands(pad);
  auto &props = state.getOrAddProperties<CopyGM2UBNDDMAOp::Properties>();
  SmallVector<int32_t> sizes(20, 1);
  sizes.append({5, 5, 1});
  llvm::copy(sizes, props.operandSegmentSizes.begin());
  auto copy = cast<CopyGM2UBNDDMAOp>(builder.create(state));
  EXPECT_FALSE(copy.getNearest());
  EXPECT_EQ(copy.getLeftPadding().size(), 5u);
  EXPECT_EQ(copy.getPadValue(), pad);

  // The dictionary always holds the segment sizes, and the default.
  auto dict = dyn_cast_if_present<DictionaryAttr>(
      CopyGM2UBNDDMAOp::getPropertiesAsAttr(&ctx, copy.getProperties()));
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict.get("operandSegmentSizes"));
  EXPECT_EQ(dict.get("nearest"), builder.getBoolAttr(false));

  copy->setInherentAttr(copy.getNearestAttrName(), builder.getUnitAttr());
  EXPECT_FALSE(copy.getNearest());
  EXPECT_TRUE(succeeded(verify(copy)));
}

TEST_F(OrvVecPropertiesTest, PropertyDictionaries) {
  Location loc = builder.getUnknownLoc();
  // No property set: no dictionary.
  OperationState state(loc, GetBufOp::getOperationName());
  state.addOperands(value(builder.getI64Type()));
  Operation *bare = builder.create(state);
  EXPECT_FALSE(bare->getPropertiesAsAttribute());

  // Slots follow the byte-wise order of the names.
  auto notify = builder.create<SyncNotifyOp>(loc, 99u, 2u, 7u);
  auto dict = cast<DictionaryAttr>(notify->getPropertiesAsAttribute());
  std::vector<std::string> names;
  for (NamedAttribute entry : dict)
    names.push_back(entry.getName().str());
  EXPECT_EQ(names,
            (std::vector<std::string>{"dst_pipe", "event_id", "src_pipe"}));
  EXPECT_EQ(notify.getSrcPipe(), 99u);

  // A pipe out of range is refused by the inherent-attribute hook.
  auto pipe = builder.create<SyncPipeOp>(loc, orvenum::Pipe::v);
  pipe->setInherentAttr(pipe.getPipeAttrName(),
                        builder.getI32IntegerAttr(21));
  EXPECT_FALSE(pipe.getPipeAttr());
  pipe->setInherentAttr(pipe.getPipeAttrName(),
                        builder.getI32IntegerAttr(5));
  EXPECT_EQ(pipe.getPipe(), orvenum::Pipe::mte2);
}

// Entry-block argument i of the body receives operand i; arguments past the
// operands and of other blocks receive nothing.
TEST_F(OrvVecPropertiesTest, VfForwardsOperandsToItsBody) {
  Location loc = builder.getUnknownLoc();
  Value a = value(builder.getIndexType());
  Value b = value(builder.getI32Type());
  Value c = value(builder.getF32Type());
  auto vf = builder.create<VfOp>(loc, ValueRange{a, b, c}, uint64_t{1});
  Block *entry = new Block();
  vf.getBody().push_back(entry);
  for (Value operand : {a, b, c, c})
    entry->addArgument(operand.getType(), loc);
  Block *other = new Block();
  vf.getBody().push_back(other);
  other->addArgument(builder.getIndexType(), loc);

  auto forwarding = cast<velkir::RegionArgumentForwardingOpInterface>(
      vf.getOperation());
  EXPECT_EQ(forwarding.getForwardedOperand(entry->getArgument(2)), c);
  EXPECT_FALSE(forwarding.getForwardedOperand(entry->getArgument(3)));
  EXPECT_FALSE(forwarding.getForwardedOperand(other->getArgument(0)));
}

} // namespace

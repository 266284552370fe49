//===- LoadStoreMaskTest.cpp - register moves, masks, element generation --===//
//
// What text cannot reach for the register loads and stores, the mask
// operations and the element generation: defaulted slots emptied through
// setInherentAttr, the builders the lowerings call and the operand groups
// the code emitter reads.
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

class OrvVecLoadStoreMaskTest : public ::tolvern::test::OpsTest<OrvVecDialect> {
protected:
  OrvVecLoadStoreMaskTest() {
    mask = value(MaskType::get(&ctx));
    vreg = value(VRegType::get(&ctx, builder.getF32Type()));
    index = value(builder.getIndexType());
    i32 = value(builder.getI32Type());
    buffer = value(MemRefType::get({64}, builder.getF32Type()));
  }

  /// Empties the slot of `name` with an attribute of the wrong class.
  void empty(Operation *op, StringRef name) {
    op->setInherentAttr(builder.getStringAttr(name), builder.getUnitAttr());
    EXPECT_FALSE(op->getInherentAttr(name).value_or(Attribute()));
  }

  /// Verifies each built operation (their operands are defined outside the
  /// module, so the module itself does not verify).
  void expectAllVerify() {
    for (Operation &op : *module.getBody())
      EXPECT_TRUE(succeeded(verify(&op))) << op.getName().getStringRef().str();
  }

  /// The names of the properties as a dictionary holds them.
  static std::vector<std::string> propertyNames(Operation *op) {
    std::vector<std::string> names;
    if (auto dict =
            dyn_cast_if_present<DictionaryAttr>(op->getPropertiesAsAttribute()))
      for (NamedAttribute entry : dict)
        names.push_back(entry.getName().str());
    return names;
  }

  Location loc = UnknownLoc::get(&ctx);
  Value mask, vreg, index, i32, buffer;
};

// Every defaulted property of these families: after a wrong-class
// setInherentAttr the getters (and adaptors) return the default, and
// verification, the shuffle's elem_bits rule included, still passes.
TEST_F(OrvVecLoadStoreMaskTest, EmptiedDefaultedSlotsReadAsDefault) {
  Type vregType = vreg.getType();

  auto load = builder.create<LoadAlignOp>(loc, vregType, buffer, index,
                                          /*post_update=*/true);
  auto store = builder.create<StoreAlignPackOp>(
      loc, buffer, index, vreg, mask, StringAttr(), /*post_update=*/true);
  auto status = builder.create<StoreAlignSqueezeStatusOp>(
      loc, buffer, index, /*post_update=*/true);
  for (Operation *op : {load.getOperation(), store.getOperation(),
                        status.getOperation()})
    empty(op, "post_update");
  EXPECT_FALSE(load.getPostUpdate());
  EXPECT_FALSE(LoadAlignOp::Adaptor(load).getPostUpdate());
  EXPECT_FALSE(store.getPostUpdate());
  EXPECT_FALSE(status.getPostUpdate());

  auto create = builder.create<CreateMaskOp>(loc, mask.getType(), 16u, "X");
  empty(create, "elem_bits");
  empty(create, "pat_mode");
  EXPECT_EQ(create.getElemBits(), 32u);
  EXPECT_EQ(create.getPatMode(), "PAT_ALL");

  auto update = builder.create<UpdateMaskOp>(
      loc, mask.getType(), i32.getType(), i32, builder.getI32IntegerAttr(8));
  auto intlv = builder.create<MaskInterleaveOp>(
      loc, mask.getType(), mask.getType(), mask, mask, 64u);
  auto addrGen = builder.create<AddrGenOp>(
      loc, AddrRegType::get(&ctx), ValueRange{index}, 16u);
  for (Operation *op : {update.getOperation(), intlv.getOperation(),
                        addrGen.getOperation()})
    empty(op, "elem_bits");
  EXPECT_EQ(update.getElemBits(), 32u);
  EXPECT_EQ(intlv.getElemBits(), 32u);
  EXPECT_EQ(MaskInterleaveOp::Adaptor(intlv).getElemBits(), 32u);
  EXPECT_EQ(addrGen.getElemBits(), 32u);

  auto duplicate = builder.create<DuplicateOp>(loc, vregType, vreg, mask,
                                               Value(), "highest", "merging");
  empty(duplicate, "mode");
  empty(duplicate, "pos");
  EXPECT_EQ(duplicate.getMode(), "zeroing");
  EXPECT_EQ(duplicate.getPos(), "lowest");
  auto scalar = builder.create<DuplicateScalarOp>(loc, vregType, i32, mask,
                                                  Value(), "merging");
  empty(scalar, "mode");
  EXPECT_EQ(scalar.getMode(), "zeroing");
  auto arange = builder.create<VArangeOp>(loc, vregType, i32, "dec");
  empty(arange, "order");
  EXPECT_EQ(arange.getOrder(), "inc");

  expectAllVerify();
}

// The builders of the raw-register lowering and of the UB-copy expansion.
TEST_F(OrvVecLoadStoreMaskTest, Builders) {
  Type vregType = vreg.getType();

  // An absent attribute is filled with the default at creation; a given
  // one is stored.
  auto update = builder.create<UpdateMaskOp>(loc, mask.getType(),
                                             i32.getType(), i32,
                                             IntegerAttr());
  EXPECT_EQ(update.getElemBits(), 32u);
  EXPECT_EQ(update->getOperands(), ValueRange{i32});
  EXPECT_EQ(update.getMask().getType(), mask.getType());
  EXPECT_EQ(update.getRemainingOut().getType(), i32.getType());
  auto update8 = builder.create<UpdateMaskOp>(
      loc, mask.getType(), i32.getType(), i32, builder.getI32IntegerAttr(8));
  EXPECT_EQ(update8.getElemBits(), 8u);

  auto load = builder.create<LoadAlignOp>(loc, vregType, buffer, index,
                                          BoolAttr());
  EXPECT_EQ(load.getPostUpdateAttr(), builder.getBoolAttr(false));
  auto brc = builder.create<LoadAlignBrcOp>(loc, vregType, buffer, index,
                                            StringAttr(), BoolAttr());
  EXPECT_FALSE(brc.getBrcWidth());
  EXPECT_EQ(propertyNames(brc), std::vector<std::string>{"post_update"});

  // loadalign_unpack takes `post_update` as a plain bool.
  auto unpack = builder.create<LoadAlignUnpackOp>(
      loc, vregType, buffer, index, builder.getStringAttr("b8_to_b16"), true);
  EXPECT_TRUE(unpack.getPostUpdate());
  EXPECT_EQ(unpack.getMode(), "b8_to_b16");

  // store_unalign_begin takes `no_clear_ar` as a plain bool; false leaves
  // it unset, and the setter stores or removes it.
  auto begin = builder.create<StoreUnalignBeginOp>(loc, buffer, false);
  EXPECT_FALSE(begin.getNoClearAr());
  EXPECT_TRUE(propertyNames(begin).empty());
  begin.setNoClearAr(true);
  EXPECT_TRUE(begin.getNoClearAr());
  EXPECT_EQ(propertyNames(begin), std::vector<std::string>{"no_clear_ar"});
  begin.setNoClearAr(false);
  EXPECT_TRUE(propertyNames(begin).empty());
  auto beginSet = builder.create<StoreUnalignBeginOp>(loc, buffer, true);
  EXPECT_TRUE(beginSet.getNoClearAr());

  auto maskStore = builder.create<StoreAlignMaskOp>(loc, buffer, index, mask,
                                                    "pack");
  EXPECT_EQ(maskStore.getDist(), "pack");

  // Properties in byte-wise name order.
  auto create = builder.create<CreateMaskOp>(loc, mask.getType(),
                                             IntegerAttr(), StringAttr());
  EXPECT_EQ(propertyNames(create),
            (std::vector<std::string>{"elem_bits", "pat_mode"}));
  auto duplicate = builder.create<DuplicateOp>(
      loc, vregType, vreg, mask, Value(), StringAttr(), StringAttr());
  EXPECT_EQ(propertyNames(duplicate),
            (std::vector<std::string>{"mode", "pos"}));

  expectAllVerify();
}

// Group 2 of the duplicates tells whether `merge_src` is there.
TEST_F(OrvVecLoadStoreMaskTest, MergeSourceGroup) {
  Type vregType = vreg.getType();
  auto without = builder.create<DuplicateOp>(loc, vregType, vreg, mask,
                                             Value(), "lowest", "zeroing");
  auto with = builder.create<DuplicateScalarOp>(loc, vregType, i32, mask,
                                                vreg, "merging");
  EXPECT_EQ(without.getODSOperandIndexAndLength(2),
            (std::pair<unsigned, unsigned>(2, 0)));
  EXPECT_EQ(with.getODSOperandIndexAndLength(2),
            (std::pair<unsigned, unsigned>(2, 1)));
  EXPECT_FALSE(without.getMergeSrc());
  EXPECT_EQ(with.getMergeSrc(), vreg);
}

} // namespace

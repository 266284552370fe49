//===- CubeMovementOpsTest.cpp - raw copy, SSBUF and convolution models ---===//
//
// Registration, interfaces, property defaults, builders and the SSBUF result
// inference of the raw cube copies, the SSBUF accesses and the convolution
// movers; and the physical format of a tensor.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/PhysicalFormat.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "unittests/OpsTestSupport.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Compares the registered form of the movement operations with a table, then checks attribute
// defaults, operand order, result inference for the SSBUF loads and the mapping from layout maps
// to physical formats. The table drives only the registration test; the others create operations
// through the fixture. The fixture adds a tensor helper to a shared base that supplies the
// context, the builder and the placeholder values. Several tests install a scoped diagnostic
// handler to inspect an error or to prove that none was raised.
struct OpRow {
  const char *name;
  TypeID id;
  // Registered inherent attribute names, in storage order.
  std::vector<const char *> attributes;
  // Whether the operation runs on a pipe and infers its result type.
  bool pipe;
  // When set, the registration test expects one result and the type inference interface; otherwise
  // it expects neither.
  bool infers;
};

// The 22 operations: 16 raw copies and SSBUF accesses, 6 convolution movers.
std::vector<OpRow> cubeMovementOps() {
  std::vector<const char *> none;
  // Shared by `velkir.conv_load3d` and `velkir.raw_conv_load3d`, which carry the same attributes
  // and differ in this table only by class and pipe. The names must stay sorted, since they are
  // compared in order.
  std::vector<const char *> window = {
      "dilation_h", "dilation_w", "filter_h",  "filter_w", "input_width",
      "pad_left",   "pad_right",  "stride_h", "stride_w"};
  return {
      {"velkir.raw_gm2l1", TypeID::get<RawGM2L1Op>(), {"l2_cache_ctl"}, true,
       false},
      {"velkir.raw_gm2l1_highdim", TypeID::get<RawGM2L1HighDimOp>(),
       {"pad_value"}, true, false},
      {"velkir.raw_l12ub", TypeID::get<RawL12UBOp>(), none, true, false},
      {"velkir.raw_l12bt_size", TypeID::get<RawL12BTSizeOp>(), none, true,
       false},
      {"velkir.raw_l12fb", TypeID::get<RawL12FBOp>(), none, true, false},
      {"velkir.raw_l12fb_size", TypeID::get<RawL12FBSizeOp>(), {"sync"}, true,
       false},
      {"velkir.raw_l1_to_l0a", TypeID::get<RawL1ToL0AOp>(), {"transpose"},
       true, false},
      {"velkir.raw_l1_to_l0a_mx", TypeID::get<RawL1ToL0AMxOp>(), none, true,
       false},
      {"velkir.raw_l1_to_l0b", TypeID::get<RawL1ToL0BOp>(), {"transpose"},
       true, false},
      {"velkir.raw_l1_to_l0b_mx", TypeID::get<RawL1ToL0BMxOp>(), none, true,
       false},
      {"velkir.raw_l1_to_l0b_trans", TypeID::get<RawL1ToL0BTransOp>(), none,
       true, false},
      {"velkir.raw_fill_l1", TypeID::get<RawFillL1Op>(), none, true, false},
      {"velkir.cube_ssbuf_load", TypeID::get<CubeSSBufLoadOp>(), none, true,
       true},
      {"velkir.cube_ssbuf_store", TypeID::get<CubeSSBufStoreOp>(), none, true,
       false},
      {"velkir.vec_ssbuf_load", TypeID::get<VecSSBufLoadOp>(), none, true,
       true},
      {"velkir.vec_ssbuf_store", TypeID::get<VecSSBufStoreOp>(), none, true,
       false},
      {"velkir.conv_filter_gm2l1", TypeID::get<ConvFilterGM2L1Op>(),
       {"bn", "filter_h", "filter_w", "input_channels_per_group",
        "l2_cache_ctl"},
       true, false},
      {"velkir.conv_fmap_gm2l1", TypeID::get<ConvFmapGM2L1Op>(),
       {"input_height", "input_width", "l2_cache_ctl"}, true, false},
      {"velkir.conv_load3d", TypeID::get<ConvLoad3DOp>(), window, false,
       false},
      {"velkir.raw_conv_load3d", TypeID::get<RawConvLoad3DOp>(), window, true,
       false},
      {"velkir.conv_zero_l1_to_l0a", TypeID::get<ConvZeroL1ToL0AOp>(), none,
       true, false},
      {"velkir.conv_store_gm", TypeID::get<ConvStoreGMOp>(),
       {"l2_cache_ctl", "output_spatial_stride"}, true, false},
  };
}

class CubeMovementOpsTest : public ::tolvern::test::OpsTest<VelkirDialect> {
protected:
  // Builds a one-dimensional tensor of 16 elements. Only the memory location and element type
  // vary, which is enough for operand identity and for inferring a scalar type.
  Value tensor(StringRef memloc, StringRef dtype) {
    std::string text = ("!velkir.tensor<<" + memloc + ", " + dtype +
                        ">, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>")
                           .str();
    return value(text);
  }
};

TEST_F(CubeMovementOpsTest, RegistrationAndInterfaces) {
  // The totals guard the table itself: a row with a wrong flag and an equally wrong registration
  // would pass its own checks but shift a count.
  int bytecode = 0, pipes = 0, inferring = 0, effects = 0;
  for (const OpRow &row : cubeMovementOps()) {
    SCOPED_TRACE(row.name);
    std::optional<RegisteredOperationName> info =
        RegisteredOperationName::lookup(row.name, &ctx);
    ASSERT_TRUE(info.has_value());
    ::tolvern::test::expectLeafOp(*info, row.id, row.infers ? 1 : 0);

    // Inherent attributes are properties, registered in name order; only
    // operations with some have the bytecode interface.
    EXPECT_EQ(::tolvern::test::attributeNames(*info),
              std::vector<std::string>(row.attributes.begin(),
                                       row.attributes.end()));
    // The attribute list decides three expectations at once: the registered names, the bytecode
    // interface and a nonzero property size. An operation given its first attribute must change
    // all of them, and the `bytecode` total below.
    bool hasProperties = !row.attributes.empty();
    EXPECT_EQ(info->hasInterface<BytecodeOpInterface>(), hasProperties);
    EXPECT_EQ(info->getOpPropertyByteSize() != 0, hasProperties);

    EXPECT_EQ(info->hasInterface<VelkirOrvPipeOpInterface>(), row.pipe);
    EXPECT_EQ(info->hasInterface<InferTypeOpInterface>(), row.infers);
    EXPECT_TRUE(info->hasInterface<MemoryEffectOpInterface>());
    EXPECT_FALSE(info->hasTrait<OpTrait::ConstantLike>());

    bytecode += hasProperties;
    pipes += row.pipe;
    inferring += row.infers;
    effects += info->hasInterface<MemoryEffectOpInterface>();
  }
  EXPECT_EQ(bytecode, 10);
  // `velkir.conv_load3d` is the one row without a pipe, hence 21 of 22.
  EXPECT_EQ(pipes, 21);
  EXPECT_EQ(inferring, 2);
  EXPECT_EQ(effects, 22);
}

TEST_F(CubeMovementOpsTest, DefaultsAreFilledInAtCreation) {
  Value l1 = tensor("l1", "f16"), gm = tensor("gm", "f16");
  Value i32 = value(builder.getI32Type());
  Value i64 = value(builder.getI64Type());
  Value index = value(builder.getIndexType());

  // Created from a bare operation state, without any attribute.
  auto create = [&](StringRef name, ValueRange operands) {
    // The state names the operation by string and holds operands only, so an attribute found
    // afterwards was filled in during creation.
    OperationState state(loc(), name);
    state.addOperands(operands);
    return builder.create(state);
  };
  auto gm2l1 = cast<RawGM2L1Op>(
      create("velkir.raw_gm2l1", {l1, gm, i32, i32, i32, i32, i32}));
  // Comparing attributes rather than plain numbers checks the type too: a zero of another integer
  // width would be a different attribute.
  EXPECT_EQ(gm2l1.getL2CacheCtlAttr(), builder.getI32IntegerAttr(0));
  auto highdim = cast<RawGM2L1HighDimOp>(create(
      "velkir.raw_gm2l1_highdim", {l1, gm, i32, i32, i32, i64, i32}));
  EXPECT_EQ(highdim.getPadValueAttr(), builder.getI32IntegerAttr(0));
  auto fbSize =
      cast<RawL12FBSizeOp>(create("velkir.raw_l12fb_size", {l1, l1, i32}));
  EXPECT_EQ(fbSize.getSyncAttr(), builder.getBoolAttr(false));
  auto toL0b = cast<RawL1ToL0BOp>(create(
      "velkir.raw_l1_to_l0b", {l1, l1, index, i32, i32, i32, i32, i32, i32}));
  EXPECT_EQ(toL0b.getTransposeAttr(), builder.getBoolAttr(false));
  auto fmap = cast<ConvFmapGM2L1Op>(
      create("velkir.conv_fmap_gm2l1", {l1, gm, index, index, index}));
  EXPECT_EQ(fmap.getL2CacheCtlAttr(), builder.getI32IntegerAttr(0));
  // A required attribute has no default.
  EXPECT_FALSE(fmap.getInputHeightAttr());
  std::string message;
  // The handler overwrites `message` on each diagnostic and unregisters itself at the end of the
  // test. `message` is declared first so that it outlives the handler.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  // Neither `input_height` nor `input_width` is set at this point. As the last message is the one
  // kept, finding `input_height` shows that no different error followed it.
  EXPECT_TRUE(failed(fmap.verifyInvariants()));
  EXPECT_EQ(message, "'velkir.conv_fmap_gm2l1' op requires attribute "
                     "'input_height'");

  // Accessors read 32-bit attributes unsigned.
  fmap.setInputWidth(0xFFFFFFFFu);
  EXPECT_EQ(fmap.getInputWidth(), 0xFFFFFFFFu);
  // The attribute stores 32 one bits. Read as unsigned they are 4294967295, while `getInt`
  // sign-extends them to -1.
  EXPECT_EQ(fmap.getInputWidthAttr().getInt(), -1);
}

TEST_F(CubeMovementOpsTest, BuildersTakeOperandsInOrder) {
  Value l1 = tensor("l1", "f16"), ub = tensor("ub", "f16");
  Value l0a = tensor("l0a", "f16");
  Value index = value(builder.getIndexType());
  Value fill = value(builder.getF16Type());
  // Five separate values of one type: operands are compared by identity, so two swapped parameters
  // are noticed even though their types match.
  SmallVector<Value> params;
  for (int i = 0; i < 5; ++i)
    params.push_back(value(builder.getI32Type()));

  auto fillOp = builder.create<RawFillL1Op>(loc(), l1, index, fill, params[0],
                                            params[1], params[2]);
  EXPECT_EQ(SmallVector<Value>(fillOp->getOperands()),
            SmallVector<Value>({l1, index, fill, params[0], params[1],
                                params[2]}));

  auto toUb = builder.create<RawL12UBOp>(loc(), ub, l1, params[0], params[1],
                                         params[2], params[3], params[4]);
  EXPECT_EQ(SmallVector<Value>(toUb->getOperands()),
            SmallVector<Value>({ub, l1, params[0], params[1], params[2],
                                params[3], params[4]}));

  // A second index value is needed because passing `index` twice would hide a swap of the last two
  // operands.
  Value index1 = value(builder.getIndexType());
  auto zero = builder.create<ConvZeroL1ToL0AOp>(loc(), l0a, l1, index, index1);
  EXPECT_EQ(SmallVector<Value>(zero->getOperands()),
            SmallVector<Value>({l0a, l1, index, index1}));

  // The attribute builders take plain values too.
  auto gm2l1 = builder.create<RawGM2L1Op>(
      loc(), l1, tensor("gm", "f16"), params[0], params[1], params[2],
      params[3], params[4], /*l2_cache_ctl=*/2u);
  EXPECT_EQ(gm2l1.getL2CacheCtl(), 2u);
}

TEST_F(CubeMovementOpsTest, SsbufLoadInference) {
  // The tensor's element type, bf16, is what a load must return. It differs from the f32 of `x`,
  // so the two cannot be confused.
  Value t = tensor("ssbuf", "bf16");
  Value c = value("!velkir.coord<(3)>");
  Value x = value(builder.getF32Type());

  // Inference fails silently on every operand list but (tensor, coord).
  int diagnostics = 0;
  // Counts instead of printing, so that a failed inference which also reports an error is caught
  // by the zero check below.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &) {
    ++diagnostics;
    return success();
  });
  // In order: no operands, a missing coordinate, the two swapped, a tensor in place of the
  // coordinate, a scalar in place of the tensor, and one operand too many.
  const std::vector<SmallVector<Value>> rejected = {
      {}, {t}, {c, t}, {t, t}, {x, c}, {t, c, c}};
  for (const SmallVector<Value> &operands : rejected) {
    SmallVector<Type> types;
    // Inference is a static function, so it can be tried on operand lists without creating an
    // operation from them.
    EXPECT_TRUE(failed(CubeSSBufLoadOp::inferReturnTypes(
        &ctx, loc(), operands, DictionaryAttr(), nullptr, {}, types)));
    EXPECT_TRUE(failed(VecSSBufLoadOp::inferReturnTypes(
        &ctx, loc(), operands, DictionaryAttr(), nullptr, {}, types)));
    // Both calls append to the same vector, so one check shows that neither left a partial result
    // behind.
    EXPECT_TRUE(types.empty());
  }
  EXPECT_EQ(diagnostics, 0);

  SmallVector<Type> types;
  // The success path is split between the two classes: the vector load is inferred directly here,
  // the cube load through its builder below.
  ASSERT_TRUE(succeeded(VecSSBufLoadOp::inferReturnTypes(
      &ctx, loc(), ValueRange{t, c}, DictionaryAttr(), nullptr, {}, types)));
  EXPECT_EQ(types, SmallVector<Type>({builder.getBF16Type()}));

  // The inferring builder, for callers with valid operands.
  auto load = builder.create<CubeSSBufLoadOp>(loc(), t, c);
  EXPECT_EQ(load.getType(), builder.getBF16Type());
}

TEST_F(CubeMovementOpsTest, PhysicalFormat) {
  // The result cannot be read off the name of the map: `dn2nz` gives `zn`, not `nz`. Both maps
  // that end in `nd` give `nd`.
  const std::pair<LayoutMapKind, PhysicalFormat> table[] = {
      {LayoutMapKind::identity, PhysicalFormat::nd},
      {LayoutMapKind::nd2nz, PhysicalFormat::nz},
      {LayoutMapKind::dn2nz, PhysicalFormat::zn},
      {LayoutMapKind::nz2nd, PhysicalFormat::nd},
      {LayoutMapKind::zn2nd, PhysicalFormat::nd},
  };
  for (auto [kind, format] : table)
    EXPECT_EQ(getPhysicalFormat(kind), format) << stringifyLayoutMapKind(kind).str();

  // The second shape and stride pair describes the blocked layout: with inner strides 16 and 1, a
  // block of 16 by 16 spans 256 elements, which is the stride of both outer dimensions.
  auto nz = cast<velkir::TensorType>(parseType(
      "!velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, "
      "<(256, 256, 16, 1)>>, nd2nz>",
      &ctx));
  // The tensor overload must agree with the table entry for the tensor's own map, `nd2nz`.
  EXPECT_EQ(getPhysicalFormat(nz), PhysicalFormat::nz);

  // `dn` and `zz` are not produced by the maps in the table above, so they are covered only here.
  EXPECT_FALSE(isFractalFormat(PhysicalFormat::nd));
  EXPECT_FALSE(isFractalFormat(PhysicalFormat::dn));
  EXPECT_TRUE(isFractalFormat(PhysicalFormat::nz));
  EXPECT_TRUE(isFractalFormat(PhysicalFormat::zz));
  EXPECT_TRUE(isFractalFormat(PhysicalFormat::zn));
}

} // namespace

//===- OrvCubeOpsTest.cpp - orvcube registry, builders, effects, printing -===//
//
// What the text cannot reach: the registry count, the builders the lowering
// calls, the effect lists, and printing operations that have not been
// verified (C API, Python) with assume-verified flags.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/velkir/VelkirResources.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "llvm/Support/SourceMgr.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::orvcube;

namespace {

/// A module whose body holds values of the types the tests ask for.
class OrvCubeOpsTest : public ::testing::Test {
protected:
  // Member order matters here: `ctx` is declared before `builder` and `module`, so it exists when
  // they are set up and is destroyed after them. The dialect has to be loaded before a test
  // creates one of its operations, because MLIR aborts when an unregistered operation is built
  // through its class.
  OrvCubeOpsTest() : builder(&ctx) {
    ctx.loadDialect<OrvCubeDialect>();
    // Returning success marks the diagnostic as handled, so it is kept in `messages` and not
    // printed. The list grows over the whole test; a test that checks `back()` or `front()` clears
    // it first so that the text belongs to the step being checked.
    ctx.getDiagEngine().registerHandler([&](Diagnostic &diag) {
      messages.push_back(diag.str());
      return success();
    });
    module = ModuleOp::create(UnknownLoc::get(&ctx));
    // Operations created through `builder` are appended to the module, which owns and frees them.
    // Creation order is therefore the order in which a later walk or print of the module sees
    // them.
    builder.setInsertionPointToEnd(module->getBody());
  }

  /// A fresh value of `type`.
  Value value(Type type) {
    // A cast without inputs yields a value of any requested type, so no producer operation has to
    // be declared. It belongs to the builtin dialect, which each context has loaded.
    return builder
        .create<UnrealizedConversionCastOp>(builder.getUnknownLoc(),
                                            TypeRange{type}, ValueRange{})
        .getResult(0);
  }
  // One-dimensional, 256 elements, f16 unless `element` is given: `memref(5)` is `memref<256xf16,
  // 5>`. The null default stands for f16 because the builder is needed to make that type.
  Value memref(int64_t space, Type element = {}) {
    if (!element)
      element = builder.getF16Type();
    return value(MemRefType::get({256}, element, AffineMap(),
                                 builder.getI64IntegerAttr(space)));
  }
  Value i32() { return value(builder.getI32Type()); }
  Value i64() { return value(builder.getI64Type()); }
  Value index() { return value(builder.getIndexType()); }

  // Without `assumeVerified` the printer verifies the operation first and falls back to the
  // generic form when that fails, so the custom printer would not run for the invalid operations
  // tested below.
  static std::string print(Operation *op) {
    std::string text;
    llvm::raw_string_ostream os(text);
    op->print(os, OpPrintingFlags().assumeVerified());
    return text;
  }

  MLIRContext ctx;
  OpBuilder builder;
  OwningOpRef<ModuleOp> module;
  std::vector<std::string> messages;
};

using Effects = SmallVector<SideEffects::EffectInstance<MemoryEffects::Effect>>;

// An empty result has two meanings: the operation declares that it has no effects, or it lacks the
// interface and its effects are unknown. A test that must tell them apart has to query the
// interface itself, as the copy check below does.
Effects getEffects(Operation *op) {
  Effects effects;
  if (auto iface = dyn_cast<MemoryEffectOpInterface>(op))
    iface.getEffects(effects);
  return effects;
}

TEST_F(OrvCubeOpsTest, RegistryHoldsTheSixtyTwoOperations) {
  int count = 0;
  // The context also holds the operations of the builtin dialect, hence the namespace filter; each
  // match adds one. Adding or removing an orvcube operation requires changing the expected 62.
  for (RegisteredOperationName name : ctx.getRegisteredOperations())
    count += name.getDialectNamespace() == "orvcube";
  EXPECT_EQ(count, 62);
  std::optional<RegisteredOperationName> init =
      RegisteredOperationName::lookup("orvcube.init", &ctx);
  // The optional is dereferenced next, so a failed lookup has to end the test here.
  ASSERT_TRUE(init);
  EXPECT_TRUE(init->getAttributeNames().empty());
  // Seven matches the six attributes that the mmad builder takes plus the `operandSegmentSizes`
  // property.
  EXPECT_EQ(RegisteredOperationName::lookup("orvcube.mmad", &ctx)
                ->getAttributeNames()
                .size(),
            7u);
}

TEST_F(OrvCubeOpsTest, EverySetterWritesTheCubeControlState) {
  // One operand per type the setters take: i64 `x`, i32 `y`, i1 `p` and f32 `f`. The same value
  // may fill several operands, since the effects checked below do not depend on them.
  Value x = i64(), y = i32(), p = value(builder.getI1Type()),
        f = value(builder.getF32Type());
  Location loc = builder.getUnknownLoc();
  // This list is written by hand and not derived from the registry. A new setter has to be added
  // here and to the count below, or its effect goes unchecked.
  SmallVector<Operation *> setters = {
      builder.create<EnableFp8Op>(loc),
      builder.create<EnableZf32Op>(loc),
      builder.create<EnableZuf8Op>(loc),
      builder.create<SetFp32ModeOp>(loc),
      builder.create<SetZf32RoundModeOp>(
          loc, orvenum::ZF32RoundModeAttr::get(
                   &ctx, orvenum::ZF32RoundMode::nearest_even)),
      builder.create<SetMmadDirectionOp>(
          loc,
          orvenum::MmadDirectionAttr::get(&ctx, orvenum::MmadDirection::n)),
      builder.create<SetGM2L1Loop1StrideOp>(loc, x, x),
      builder.create<SetGM2L1Loop2StrideOp>(loc, x, x),
      builder.create<SetGM2L1LoopSizeOp>(loc, x, x),
      builder.create<SetGM2L1NzParaOp>(loc, y, y, y, y),
      builder.create<SetGM2L1PadOp>(loc, y),
      builder.create<SetL0C2GMChannelParaOp>(loc, x),
      builder.create<SetL0C2GMConfigOp>(loc, x, x, p),
      builder.create<SetL0C2GMLreluAlphaOp>(loc, f),
      builder.create<SetL0C2GMNz2ndOp>(loc, x, x, x),
      builder.create<SetL0C2GMQuantPostOp>(loc, x),
      builder.create<SetL0C2GMReluAlphaOp>(loc, x),
      builder.create<SetL0CCopyChannelParaOp>(loc, y),
      builder.create<SetL0CCopyNzParaOp>(loc, y, y, y),
      builder.create<SetL0CCopyParamsOp>(loc, y, y, y),
      builder.create<SetL0CCopyPrequantOp>(loc, x),
      builder.create<SetL0CCopyPrequantScaleOp>(loc, f, y, p),
      builder.create<SetL12L0A3DPaddingOp>(loc, x),
      builder.create<SetL12L0PaddingValOp>(loc, x),
      builder.create<SetL13DFmatrixOp>(loc, x),
      builder.create<SetL13DFmatrixBOp>(loc, x),
      builder.create<SetL13DPaddingOp>(loc, x),
      builder.create<SetL13DRptOp>(loc, x),
      builder.create<SetL13DSizeOp>(loc, x),
      builder.create<SetL3DRptBOp>(loc, x),
  };
  ASSERT_EQ(setters.size(), 30u);
  for (Operation *op : setters) {
    // Names the operation in a failure message; the assertions in the loop are otherwise identical
    // for all thirty.
    SCOPED_TRACE(op->getName().getStringRef().str());
    EXPECT_TRUE(succeeded(verify(op)));
    // A setter has no results, so this write is what keeps it from being erased as dead. It also
    // orders the setter against mmad, which reads the same resource.
    Effects effects = getEffects(op);
    // Has to be fatal, because `effects[0]` is read right after it.
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_TRUE(isa<MemoryEffects::Write>(effects[0].getEffect()));
    // Resources are singletons, so comparing the pointers identifies them; the name check pins the
    // text as well.
    EXPECT_EQ(effects[0].getResource(), CubeControlResource::get());
    EXPECT_EQ(effects[0].getResource()->getName(), "<OrvCubeControl>");
    // No value is attached: the state is global to the resource and not tied to an operand.
    EXPECT_FALSE(effects[0].getValue());
  }

  // The copies declare no effects (unknown), the scalar buffer one each.
  Operation *copy = builder.create<CopyL12GMOp>(loc, memref(0), index(),
                                                memref(2), index(), y, y, y, y);
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(copy));
  Value ss = memref(9, builder.getI32Type());
  auto load =
      builder.create<SsbufLoadOp>(loc, builder.getI32Type(), ss, index());
  auto store = builder.create<SsbufStoreOp>(loc, y, ss, index());
  Effects loadEffects = getEffects(load), storeEffects = getEffects(store);
  ASSERT_EQ(loadEffects.size(), 1u);
  EXPECT_TRUE(isa<MemoryEffects::Read>(loadEffects[0].getEffect()));
  // The read names no buffer, so alias analysis cannot narrow it to `ss`; it stands for the whole
  // default resource.
  EXPECT_FALSE(loadEffects[0].getValue());
  ASSERT_EQ(storeEffects.size(), 1u);
  EXPECT_TRUE(isa<MemoryEffects::Write>(storeEffects[0].getEffect()));
  // The default resource and not the control state, so the scalar buffer store is kept apart from
  // what the setters write.
  EXPECT_EQ(storeEffects[0].getResource(), SideEffects::DefaultResource::get());
}

// The rule behind the table: `c` is written in each case, but read first only when the product
// accumulates into it, that is with neither the init flag nor a bias. The input reads follow in
// operand order and the control read comes last.
TEST_F(OrvCubeOpsTest, MmadEffectsFollowInitAndBias) {
  Location loc = builder.getUnknownLoc();
  Value c = memref(5, builder.getF32Type()), a = memref(3), b = memref(4);
  Value sa = memref(3, builder.getI8Type()),
        sb = memref(4, builder.getI8Type());
  Value bias = memref(8, builder.getF32Type()), off = index(), x = i32();
  // The null value plays two roles: it leaves an optional operand out of the builder call, and it
  // marks the control-state entry in the expected lists.
  Value none;

  // `init`, `scales` and `withBias` choose the builder arguments. "scales and bias" expects seven
  // effects: the write of `c`, then reads of `a`, `b`, `sa`, `sb`, `bias` and the control state.
  struct Case {
    const char *name;
    bool init, scales, withBias;
    // Expected (is read, value) pairs; a null value is the control read.
    SmallVector<std::pair<bool, Value>> effects;
  } cases[] = {
      {"accumulate",
       false,
       false,
       false,
       {{true, c}, {false, c}, {true, a}, {true, b}, {true, none}}},
      {"initialise",
       true,
       false,
       false,
       {{false, c}, {true, a}, {true, b}, {true, none}}},
      {"bias",
       false,
       false,
       true,
       {{false, c}, {true, a}, {true, b}, {true, bias}, {true, none}}},
      {"scales and bias",
       false,
       true,
       true,
       {{false, c},
        {true, a},
        {true, b},
        {true, sa},
        {true, sb},
        {true, bias},
        {true, none}}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // The scales come as a pair and `mx_mode` is switched on together with them; the bias buffer
    // and its offset are likewise both given or both null.
    auto mmad = builder.create<MmadOp>(
        loc, c, index(), a, b, test.scales ? sa : none, test.scales ? sb : none,
        test.withBias ? bias : none, test.withBias ? off : none, x, x, x, x,
        test.init,
        /*mx_mode=*/test.scales, /*disable_gemv=*/true,
        orvenum::ZF32ComputeModeAttr(), orvenum::Cube8BitModeAttr(),
        orvenum::MmadDirectionAttr());
    // The handler in the fixture has swallowed the diagnostic, so the latest message is streamed
    // here; the empty check protects `back()`.
    EXPECT_TRUE(succeeded(verify(mmad)))
        << (messages.empty() ? "" : messages.back());
    Effects effects = getEffects(mmad);
    // `llvm::zip` stops at the shorter range, so without this size check an extra or absent effect
    // at the end could pass unseen.
    ASSERT_EQ(effects.size(), test.effects.size());
    for (auto [effect, expected] : llvm::zip(effects, test.effects)) {
      EXPECT_EQ(isa<MemoryEffects::Read>(effect.getEffect()), expected.first);
      EXPECT_EQ(effect.getValue(), expected.second);
      // The two `get()` calls return pointers to different classes; casting one side to the base
      // class gives the conditional expression a common type.
      EXPECT_EQ(effect.getResource(),
                expected.second ? SideEffects::DefaultResource::get()
                                : static_cast<SideEffects::Resource *>(
                                      CubeControlResource::get()));
    }
    // A query appends behind what the caller holds.
    Effects twice = getEffects(mmad);
    // For "accumulate" the list grows from 5 to 10 entries. An implementation that cleared or
    // assigned the list would stay at 5 and lose effects the caller had collected from other
    // operations.
    cast<MemoryEffectOpInterface>(mmad.getOperation()).getEffects(twice);
    EXPECT_EQ(twice.size(), 2 * test.effects.size());
  }
}

TEST_F(OrvCubeOpsTest, BuildersStoreTheirPropertiesAndSegments) {
  Location loc = builder.getUnknownLoc();
  Value x = i32(), w = i64(), s = value(builder.getF32Type());

  auto copy = builder.create<CopyGM2L1Op>(
      loc, memref(2), index(), memref(0), index(), x, x, x, w, x, w, w, x,
      /*nd2nz=*/true, /*dn2nz=*/false, /*mx_scale=*/false,
      /*dst_n_stride=*/16, /*m_start=*/0, /*k_start=*/0, /*dst_stride=*/0,
      /*smallc0_en=*/false);
  // The getter unwraps the attribute to its bool value, unlike the handle test two lines down.
  EXPECT_TRUE(copy.getNd2nz());
  EXPECT_EQ(copy.getDstNStride(), 16u);
  // The property is an attribute handle, so this tests that it is non-null. The value stored in it
  // is false, as passed for `dn2nz` above.
  EXPECT_TRUE(copy.getProperties().dn2nz) << "every builder field is stored";

  // Only the second optional group: eleven operands, %s is operand #10.
  auto l0c = builder.create<CopyL0C2GMOp>(
      loc, memref(0), index(), memref(5, builder.getF32Type()), index(), x, x,
      x, x, x, x, Value(), s, Value(), /*relu_en=*/false, /*nz2nd_en=*/true,
      /*nz2dn_en=*/false, /*atomic_add=*/false, llvm::APFloat(1.0f));
  EXPECT_EQ(l0c->getNumOperands(), 11u);
  EXPECT_EQ(l0c->getOperand(10), s);
  // One entry per operand group: ten required groups of 1, then the three optional ones as 0, 1,
  // 0. The sum is 11, the operand count. The second optional value is group 11 but operand 10,
  // because the absent group before it takes no operand slot.
  EXPECT_EQ(ArrayRef<int32_t>(l0c.getProperties().operandSegmentSizes),
            ArrayRef<int32_t>({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0}));
  EXPECT_TRUE(succeeded(verify(l0c)));

  // Defaults are filled at creation; required properties are not.
  auto wait = builder.create<SyncBlockWaitOp>(
      loc, orvenum::PipeAttr::get(&ctx, orvenum::Pipe::mte3), w, IntegerAttr());
  // The null `IntegerAttr` passed for `mode` has been replaced by an i32 attribute holding 2.
  EXPECT_EQ(wait.getMode(), 2u);
  EXPECT_EQ(wait.getModeAttr().getType(), builder.getI32Type());

  // This builder overload takes the bare enum value and wraps it in an attribute itself; `wait`
  // above passes a ready-made attribute.
  auto intra = builder.create<SyncIntraWaitOp>(loc, orvenum::Pipe::s, w);
  EXPECT_EQ(intra.getPipe(), orvenum::Pipe::s);
  EXPECT_TRUE(succeeded(verify(intra)));

  auto pipe = builder.create<SyncPipeOp>(
      loc, orvenum::PipeAttr::get(&ctx, orvenum::Pipe::fixpipe));
  EXPECT_EQ(pipe.getPipe(), orvenum::Pipe::fixpipe);

  auto mmad = builder.create<MmadOp>(
      loc, memref(5), index(), memref(3), memref(4), Value(), Value(), Value(),
      Value(), x, x, x, x, /*c_matrix_init_val=*/true,
      /*mx_mode=*/false, /*disable_gemv=*/false, orvenum::ZF32ComputeModeAttr(),
      orvenum::Cube8BitModeAttr(), orvenum::MmadDirectionAttr());
  // An explicit false has to survive: mmad parsed without this attribute answers true, so a
  // builder that dropped the argument would show up here.
  EXPECT_FALSE(mmad.getDisableGemv());
  // This attribute is optional and has no default, so a null argument stays null.
  EXPECT_FALSE(mmad.getZf32ModeAttr());
  // A store of the wrong kind empties the defaulted mx_mode; the rules read
  // it as false rather than dereferencing it.
  mmad->setInherentAttr(builder.getStringAttr("mx_mode"),
                        builder.getI32IntegerAttr(1));
  EXPECT_FALSE(mmad.getMxModeAttr());
  EXPECT_TRUE(succeeded(verify(mmad)));
  // The same null `mode` as for `SyncBlockWaitOp`, but here the property is required: nothing
  // fills it in and the verifier has to refuse the operation.
  auto getBuf = builder.create<GetBufOp>(
      loc, orvenum::PipeAttr::get(&ctx, orvenum::Pipe::mte2), w, IntegerAttr());
  messages.clear();
  EXPECT_TRUE(failed(verify(getBuf)));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "'orvcube.get_buf' op requires attribute 'mode'");
}

// Printing what the builders allow but verification refuses must neither
// crash nor lose operands.
TEST_F(OrvCubeOpsTest, UnverifiedOperationsPrintWithoutLoss) {
  Location loc = builder.getUnknownLoc();
  Value x = i32(), w = i64();
  // Each call supplies one half of a pair: a second scale without the first, or a bias offset
  // without its buffer. Both results have nine operands, so the count alone does not tell them
  // apart.
  auto mmad = [&](Value scaleB, Value biasOffset) {
    return builder.create<MmadOp>(
        loc, memref(5), index(), memref(3), memref(4), Value(), scaleB, Value(),
        biasOffset, x, x, x, x, true, false, true,
        orvenum::ZF32ComputeModeAttr(), orvenum::Cube8BitModeAttr(),
        orvenum::MmadDirectionAttr());
  };
  auto onlyScaleB = mmad(memref(4, builder.getI8Type()), Value());
  auto onlyOffset = mmad(Value(), index());
  std::string scaleText = print(onlyScaleB);
  // The empty place before the comma stands for the absent first scale. Without it, the text would
  // read back as a first scale alone.
  EXPECT_NE(scaleText.find(" scale(, %"), std::string::npos) << scaleText;
  // The type list keeps the same hole, with two commas in a row, so types and operands still pair
  // up by position.
  EXPECT_NE(scaleText.find("memref<256xf16, 4>, , memref<256xi8, 4>"),
            std::string::npos)
      << scaleText;
  std::string biasText = print(onlyOffset);
  EXPECT_NE(biasText.find(" bias([%"), std::string::npos) << biasText;
  // The absent buffer leaves nothing after the colon; the offset is an index and its type is not
  // spelled out.
  EXPECT_NE(biasText.find("] : )"), std::string::npos) << biasText;

  // Missing enumeration attributes print as an empty string, which reads
  // back as absent; the buffer locks print MLIR's null attribute.
  EXPECT_EQ(print(builder.create<SyncPipeOp>(loc, orvenum::PipeAttr())),
            "orvcube.sync_pipe \"\"");
  EXPECT_EQ(print(builder.create<SetMmadDirectionOp>(
                loc, orvenum::MmadDirectionAttr())),
            "orvcube.set_mmad_direction \"\"");
  EXPECT_EQ(print(builder.create<SetZf32RoundModeOp>(
                loc, orvenum::ZF32RoundModeAttr())),
            "orvcube.set_zf32_round_mode \"\"");
  std::string intra =
      print(builder.create<SyncIntraArriveOp>(loc, orvenum::PipeAttr(), w));
  // `rfind(prefix, 0) == 0` means "starts with". The comparison ends at `%` because the SSA name
  // after it depends on numbering.
  EXPECT_EQ(intra.rfind("orvcube.sync_intra_arrive \"\", %", 0), 0u) << intra;
  auto getBuf =
      builder.create<GetBufOp>(loc, orvenum::PipeAttr(), w, IntegerAttr());
  std::string lock = print(getBuf);
  EXPECT_EQ(lock.rfind("orvcube.get_buf <<NULL ATTRIBUTE>>, %", 0), 0u) << lock;
  // The second null attribute is `mode`, which comes after the operand.
  EXPECT_NE(lock.find(", <<NULL ATTRIBUTE>>"), std::string::npos) << lock;
  getBuf->erase(); // Its text does not parse.

  // The whole module reads back with the same operand groups.
  std::string text;
  llvm::raw_string_ostream os(text);
  module->print(os, OpPrintingFlags().assumeVerified());
  // Ensures that `messages.front()` below is the first parse error and not something left from an
  // earlier step.
  messages.clear();
  // The module is invalid on purpose, so verification after parsing would reject it and hide
  // whether the text itself reads back.
  ParserConfig config(&ctx, /*verifyAfterParse=*/false);
  llvm::SourceMgr sourceMgr;
  // `getMemBuffer` refers to the characters without copying them, so `text` has to stay alive and
  // unchanged until parsing is done.
  sourceMgr.AddNewSourceBuffer(llvm::MemoryBuffer::getMemBuffer(text),
                               llvm::SMLoc());
  Block parsed;
  ASSERT_TRUE(succeeded(parseAsmSourceFile(sourceMgr, &parsed, config)))
      << (messages.empty() ? text : messages.front());
  // The printed text is one top-level module, so that is the first operation in the block, and
  // `parsed` owns it.
  auto reread = dyn_cast<ModuleOp>(parsed.front());
  ASSERT_TRUE(reread);
  // `getOps` walks in block order, so index 0 is `onlyScaleB` and index 1 is `onlyOffset`, as they
  // were created.
  SmallVector<MmadOp> mmads(reread.getOps<MmadOp>());
  ASSERT_EQ(mmads.size(), 2u);
  // Comparing the segment sizes shows which optional group the operand landed in; a scale read
  // back as the wrong half would still give nine operands.
  EXPECT_EQ(ArrayRef<int32_t>(mmads[0].getProperties().operandSegmentSizes),
            ArrayRef<int32_t>(onlyScaleB.getProperties().operandSegmentSizes));
  EXPECT_EQ(ArrayRef<int32_t>(mmads[1].getProperties().operandSegmentSizes),
            ArrayRef<int32_t>(onlyOffset.getProperties().operandSegmentSizes));
  SmallVector<SyncPipeOp> pipes(reread.getOps<SyncPipeOp>());
  ASSERT_EQ(pipes.size(), 1u);
  // Closes the round trip: the null pipe was printed as an empty string and comes back as null,
  // not as some enumerator.
  EXPECT_FALSE(pipes[0].getPipeAttr());
}

} // namespace

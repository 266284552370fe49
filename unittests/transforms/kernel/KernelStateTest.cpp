//===- KernelStateTest.cpp - identities of carried Tensors, VF summaries --===//
//
// The C++ entries of the Channel normalization and the VF effect summary
// that the passes reach only in part: resource identities of selections and
// unwrapped allocations, the Buffer builders, summaries of ops that are
// about to become a VF body, and the completeness rule of the summary.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/CarriedBufferState.h"
#include "transforms/kernel/ChannelStateNormalization.h"
#include "transforms/kernel/ResourceIdentity.h"
#include "transforms/kernel/VfEffects.h"

#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Kept as text because it serves two uses: `parse` pastes it in as the `!ub` alias, and
// `OnChipPositions` parses it alone as a type.
constexpr const char *kUb =
    "!velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>";

class KernelStateTest : public ::testing::Test {
protected:
  KernelStateTest() {
    ctx.loadDialect<VelkirDialect, orvvec::OrvVecDialect, arith::ArithDialect,
                    func::FuncDialect, scf::SCFDialect>();
    // The `test.*` operations belong to no loaded dialect; without this the parser would reject
    // them. They must be written in the quoted generic form.
    ctx.allowUnregisteredDialects();
  }

  /// Parses `body` as the body of `func.func @f` over `args`; `!ub` stands
  /// for a UB tensor.
  func::FuncOp parse(const std::string &args, const std::string &body) {
    // The alias comes first because the arguments and the body may use it. The return is appended
    // here, so `body` must not end with a terminator of its own; an empty body gives a function
    // holding only the return.
    std::string text = "!ub = " + std::string(kUb) + "\nfunc.func @f(" + args +
                       ") {\n" + body + "\n  return\n}\n";
    // The fixture owns the module, so a second call in the same test destroys the earlier one and
    // leaves its functions, operations and values dangling.
    module = parseSourceString<ModuleOp>(text, &ctx);
    EXPECT_TRUE(module);
    return cast<func::FuncOp>(module->getBody()->front());
  }

  /// The value named by `test.id = name` on its defining op.
  Value byId(func::FuncOp f, StringRef name) {
    // The value is always result 0, so a matching operation needs at least one result. This is why
    // marker operations such as `test.anchor` and `test.region` return an i1 that nobody uses.
    // With duplicate ids the last one in walk order wins.
    Value found;
    f.walk([&](Operation *op) {
      auto id = op->getAttrOfType<StringAttr>("test.id");
      if (id && id.getValue() == name)
        found = op->getResult(0);
    });
    EXPECT_TRUE(found) << name.str();
    return found;
  }

  // Declared before `module` because members are destroyed in reverse order: the IR has to go
  // before the context that holds its types and attributes.
  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
};

//===----------------------------------------------------------------------===//
// Resource identities
//===----------------------------------------------------------------------===//

TEST_F(KernelStateTest, SelectionsMapToSelectionsOfIdentities) {
  func::FuncOp f = parse(
      "%a: !ub, %b: !ub, %s: i64, %c: i1",
      "  %r0 = velkir.buffer_resource %a {test.id = \"r0\"} : !ub\n"
      "  %r1 = velkir.buffer_resource %b {test.id = \"r1\"} : !ub\n"
      "  %b0 = velkir.make_buf %a, %r0 {test.id = \"b0\"} : !ub\n"
      "  %b1 = velkir.make_buf %b, %r1 : !ub\n"
      "  %t = velkir.tensor_select %s, %b0, %b1 {test.id = \"t\"} : !ub\n"
      "  %x = arith.select %c, %b0, %t {test.id = \"x\"} : !ub\n"
      "  \"test.anchor\"() {test.id = \"anchor\"} : () -> i1");
  ChannelNormalizationState state;
  // New operations go in front of the anchor, after every definition in the body, so they may use
  // any of the identities, the selector and the condition.
  OpBuilder builder(byId(f, "anchor").getDefiningOp());

  // A Buffer gives its resource operand; a tensor selection an int_select
  // of the candidates' identities by the same selector.
  EXPECT_EQ(resolveTensorResourceIdentity(state, builder, byId(f, "b0")),
            byId(f, "r0"));
  Value picked = resolveTensorResourceIdentity(state, builder, byId(f, "t"));
  auto intSelect = picked.getDefiningOp<IntSelectOp>();
  ASSERT_TRUE(intSelect);
  // Operand 0 is the selector %s, argument 2 of the function; the identities follow in the order
  // of the candidates, r0 for %b0 and r1 for %b1.
  EXPECT_EQ(intSelect->getOperand(0), f.getArgument(2));
  EXPECT_EQ(intSelect->getOperand(1), byId(f, "r0"));
  EXPECT_EQ(intSelect->getOperand(2), byId(f, "r1"));

  // An arith.select keeps its condition; its false arm is a new int_select.
  Value chosen = resolveTensorResourceIdentity(state, builder, byId(f, "x"));
  auto select = chosen.getDefiningOp<arith::SelectOp>();
  ASSERT_TRUE(select);
  EXPECT_EQ(select.getCondition(), f.getArgument(3));
  EXPECT_EQ(select.getTrueValue(), byId(f, "r0"));
  EXPECT_TRUE(select.getFalseValue().getDefiningOp<IntSelectOp>());
  // %t was already resolved above, yet resolving it again as an arm of %x builds a separate
  // int_select instead of reusing `picked`.
  EXPECT_NE(select.getFalseValue(), picked);
  EXPECT_FALSE(state.failed);
  EXPECT_TRUE(succeeded(verify(*module)));
}

TEST_F(KernelStateTest, AllocationIsWrappedOnce) {
  func::FuncOp f = parse(
      "%l: !velkir.layout<<(64)>, <(1)>>",
      "  %t = \"velkir.onchip_alloc\"(%l) {test.id = \"t\"} : "
      "(!velkir.layout<<(64)>, <(1)>>) -> !ub\n"
      "  \"test.use\"(%t) : (!ub) -> ()");
  ChannelNormalizationState state;
  Value alloc = byId(f, "t");
  // The builder points in front of the allocation, where its result cannot be used yet. The
  // wrapping operations must still land after it, so their place cannot come from this insertion
  // point.
  OpBuilder builder(alloc.getDefiningOp());
  Value identity = resolveTensorResourceIdentity(state, builder, alloc);
  ASSERT_TRUE(identity);

  // alloc, buffer_resource, make_buf, then the former user of the alloc.
  Operation *resource = alloc.getDefiningOp()->getNextNode();
  ASSERT_TRUE(isa<BufferResourceOp>(resource));
  EXPECT_EQ(resource->getResult(0), identity);
  auto buffer = dyn_cast<MakeBufOp>(resource->getNextNode());
  ASSERT_TRUE(buffer);
  // The wrapper made during resolution carries this marker attribute, whereas a Buffer from
  // `createMakeBuf` has no discardable attributes, as `BufferBuildersCreateOneBareOp` checks.
  EXPECT_TRUE(buffer->hasAttr(attr::kBufferLogical));
  Operation *user = buffer->getNextNode();
  EXPECT_EQ(user->getOperand(0), buffer.getResult());
  // Former users must move to the Buffer, but the two wrapping operations have to keep the raw
  // allocation as operand; replacing those uses too would make the Buffer depend on itself.
  EXPECT_TRUE(llvm::all_of(alloc.getUsers(), [&](Operation *u) {
    return u == resource || u == buffer.getOperation();
  }));

  // Asking again, through either the allocation or its Buffer, must give the first identity. A
  // second wrapper would give one piece of memory two identities, and the count below would become
  // 2.
  EXPECT_EQ(resolveTensorResourceIdentity(state, builder, alloc), identity);
  EXPECT_EQ(resolveTensorResourceIdentity(state, builder, buffer.getResult()),
            identity);
  int wrapped = 0;
  f.walk([&](BufferResourceOp) { ++wrapped; });
  EXPECT_EQ(wrapped, 1);
  EXPECT_TRUE(succeeded(verify(*module)));
}

TEST_F(KernelStateTest, UntrackableTensorReportsOnce) {
  // %a is a bare function argument with neither a Buffer nor an allocation behind it, so it has no
  // identity to give. %bb has one, which makes the selection trackable on one side only.
  func::FuncOp f = parse(
      "%a: !ub, %b: !ub, %s: i64",
      "  %r = velkir.buffer_resource %b : !ub\n"
      "  %bb = velkir.make_buf %b, %r : !ub\n"
      "  %t = velkir.tensor_select %s, %a, %bb {test.id = \"t\"} : !ub");
  ChannelNormalizationState state;
  OpBuilder builder(f.getBody().front().getTerminator());
  int errors = 0;
  std::string message;
  // Returning success marks the diagnostic as handled, so it is counted here and not passed on to
  // another handler.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    ++errors;
    message = diag.str();
    return success();
  });
  EXPECT_FALSE(resolveTensorResourceIdentity(state, builder, byId(f, "t")));
  EXPECT_TRUE(state.failed);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(message, "cannot track the resource identity of a Tensor carried "
                     "through control flow");
  // Although %bb can be resolved, the failed selection must not leave a partly built int_select in
  // the IR.
  int selects = 0;
  f.walk([&](IntSelectOp) { ++selects; });
  EXPECT_EQ(selects, 0);
}

TEST_F(KernelStateTest, BufferBuildersCreateOneBareOp) {
  func::FuncOp f = parse("%a: !ub, %id: i64", "");
  OpBuilder builder(f.getBody().front().getTerminator());
  Location loc = builder.getUnknownLoc();
  // With an empty body the block holds only the return, so the count goes from 1 to 2. Any helper
  // operation made along the way would show up here.
  unsigned before = f.getBody().front().getOperations().size();
  MakeBufOp buffer = createMakeBuf(builder, loc, f.getArgument(0).getType(),
                                   f.getArgument(0), f.getArgument(1));
  EXPECT_EQ(f.getBody().front().getOperations().size(), before + 1);
  EXPECT_TRUE(buffer->getDiscardableAttrDictionary().empty());
  EXPECT_EQ(buffer->getOperand(1), f.getArgument(1));

  // A null `UnitAttr` leaves the cross-core flag unset, and a real one sets it; a unit attribute
  // carries its meaning by being present.
  BufferResourceOp plain = createBufferResource(
      builder, loc, builder.getI64Type(), f.getArgument(0), UnitAttr());
  BufferResourceOp crossCore =
      createBufferResource(builder, loc, builder.getI64Type(),
                           f.getArgument(0), builder.getUnitAttr());
  EXPECT_FALSE(plain.getCrossCore());
  EXPECT_TRUE(crossCore.getCrossCore());
  EXPECT_TRUE(succeeded(verify(*module)));
}

TEST_F(KernelStateTest, OnChipPositions) {
  Type ub = parseType(kUb, &ctx);
  Type gm = parseType("!velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, "
                      "<<(64)>, <(1)>>, identity>",
                      &ctx);
  Type ssbuf = parseType("!velkir.tensor<<ssbuf, f32>, <<(64)>, <(1)>>, "
                         "<<(64)>, <(1)>>, identity>",
                         &ctx);
  Type index = IndexType::get(&ctx);
  // Positions count every type, not just the tensors: gm is 0, ub 1, index 2, ssbuf 3 and ub 4.
  // Only the two ub tensors are reported, hence {1, 4}; the index is passed over and ssbuf does
  // not count as on-chip here.
  SmallVector<Type> types = {gm, ub, index, ssbuf, ub};
  EXPECT_EQ(collectOnChipTensorIndices(types),
            (SmallVector<unsigned, 12>{1, 4}));
}

//===----------------------------------------------------------------------===//
// VF effect summaries
//===----------------------------------------------------------------------===//

TEST_F(KernelStateTest, SummaryOfOpsAboutToFormABody) {
  func::FuncOp f = parse(
      "%a: !ub, %s: !velkir.datastruct<\"P\", [\"n\"], [i32], [0], 4, 4>, "
      "%n: i32",
      "  %c0 = arith.constant 0 : index\n"
      "  %v = velkir.raw_reg.load %a[%c0] {test.id = \"load\"} : !ub, index "
      "-> <f32>\n"
      "  velkir.raw_reg.mem_bar \"vld_vst\"\n"
      "  velkir.datastruct_set %n, %s[\"n\"] : i32, "
      "<\"P\", [\"n\"], [i32], [0], 4, 4>\n"
      "  %vf = \"test.region\"() : () -> i1");
  // The barrier and the set have no results, so `byId` cannot find them. They are reached by
  // stepping on from the load, which ties this code to the order of the lines in the parsed body.
  Operation *load = byId(f, "load").getDefiningOp();
  Operation *barrier = load->getNextNode();
  Operation *set = barrier->getNextNode();
  // This operation has no region. It only carries the attributes that the summary writes, while
  // the body is passed separately as a list of operations still lying in the function.
  Operation *region = set->getNextNode();

  struct Case {
    SmallVector<Value> operands;
    SmallVector<Operation *> body;
    std::string masks;
    bool unknown;
  };
  // Each mask stands for the operand at the same position, so the array is as long as `operands`.
  // An effect that cannot be tied to an operand sets no bit and marks the summary unknown instead.
  Case cases[] = {
      // The load reads operand 0; the exempt barrier leaves it complete.
      {{f.getArgument(0)}, {load, barrier}, "[1 : i8]", false},
      // Nothing to attribute the load to.
      {{}, {load}, "[]", true},
      // A value-less write of an op that is not exempt.
      {{f.getArgument(0)}, {set}, "[0 : i8]", true},
      // One value passed twice gets the bits at both positions.
      {{f.getArgument(0), f.getArgument(0)}, {load}, "[1 : i8, 1 : i8]",
       false},
  };
  for (const Case &c : cases) {
    // The marker is set before each round so that a stale one is present. The first and last cases
    // pass only if the summary removes it, not merely refrains from adding it.
    region->setAttr(attr::kVfUnknownEffects, UnitAttr::get(&ctx));
    summarizeVfEffects(region, c.operands, c.body);
    std::string masks;
    llvm::raw_string_ostream os(masks);
    region->getAttr(attr::kVfArgEffects).print(os);
    EXPECT_EQ(os.str(), c.masks);
    EXPECT_EQ(region->hasAttr(attr::kVfUnknownEffects), c.unknown) << c.masks;
  }
}

TEST_F(KernelStateTest, CompletenessRuleOfTheReader) {
  func::FuncOp f = parse(
      "%a: !ub, %b: !ub",
      "  \"test.vf\"(%a, %b, %a) {test.id = \"vf\"} : (!ub, !ub, !ub) -> i1");
  // The operand list is %a, %b, %a, so a complete summary has exactly three i8 masks.
  Operation *vf = byId(f, "vf").getDefiningOp();
  Builder b(&ctx);
  // Builds the i8 array form that the reader accepts, so the cases using it differ only in length
  // or in mask values.
  auto masks = [&](ArrayRef<int> values) {
    SmallVector<Attribute> attrs;
    for (int v : values)
      attrs.push_back(b.getIntegerAttr(b.getI8Type(), v));
    return b.getArrayAttr(attrs);
  };

  EXPECT_FALSE(readVfArgEffects(vf)) << "no summary";
  vf->setAttr(attr::kVfArgEffects, masks({1, 2}));
  EXPECT_FALSE(readVfArgEffects(vf)) << "one mask missing";
  vf->setAttr(attr::kVfArgEffects, b.getI64IntegerAttr(1));
  EXPECT_FALSE(readVfArgEffects(vf)) << "not an array";
  // The length of three is right here, so the i64 element type alone causes the rejection.
  vf->setAttr(attr::kVfArgEffects,
              b.getArrayAttr({b.getI64IntegerAttr(1), b.getI64IntegerAttr(1),
                              b.getI64IntegerAttr(1)}));
  EXPECT_FALSE(readVfArgEffects(vf)) << "not i8 masks";
  // The accepted masks use only the bits 1 and 2. One mask of 4 makes the reader drop the whole
  // summary, including the valid entries beside it.
  vf->setAttr(attr::kVfArgEffects, masks({1, 4, 0}));
  EXPECT_FALSE(readVfArgEffects(vf)) << "a bit no summary sets";
  vf->setAttr(attr::kVfArgEffects, masks({1, 2, 2}));
  std::optional<SmallVector<uint8_t, 8>> known = readVfArgEffects(vf);
  ASSERT_TRUE(known);
  // %a is passed at positions 0 and 2, whose masks 1 and 2 combine to 3. %b appears only at
  // position 1 and keeps its 2.
  EXPECT_EQ(getVfEffectMaskOf(vf, *known, f.getArgument(0)), 3);
  EXPECT_EQ(getVfEffectMaskOf(vf, *known, f.getArgument(1)), 2);
  // The valid masks stay in place, so the marker by itself is enough to make the reader return
  // nothing.
  vf->setAttr(attr::kVfUnknownEffects, b.getUnitAttr());
  EXPECT_FALSE(readVfArgEffects(vf)) << "unknown effects";
}

} // namespace

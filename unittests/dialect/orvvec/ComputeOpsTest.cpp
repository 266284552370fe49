//===- ComputeOpsTest.cpp - the orvvec computations on registers ----------===//
//
// The printed example of every form, run over all members of the form
// through custom text, generic text and bytecode (current and version 5);
// the builders the lowerings call; and the defaulted properties read back
// after a wrong-class setInherentAttr has emptied their slots.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"
#include "unittests/OpsTestSupport.h"

#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <set>

using namespace mlir;
using namespace mlir::orvvec;

namespace {

//===----------------------------------------------------------------------===//
// Printed examples
//===----------------------------------------------------------------------===//

/// One printed example; `@` stands for the name of each member in turn.
struct FormCase {
  // Has to be written just as the printer writes it, with the same spacing, attribute order and
  // result names, because the test searches the output for this very text.
  const char *example;
  // Names without the "orvvec." prefix. A member may stand under several forms, as `div` does with
  // and without `precision_mode`.
  std::vector<const char *> members;
};

// Optional parts get an entry for each case: `addc` with and without a carry input,
// `gather_datablock` with and without a mask. An operation left out of all entries brings the
// count of distinct names at the end of PrintedExamplesRoundTrip below 75.
const FormCase kForms[] = {
    // Unary form, also the rounding operations and six reductions.
    {"%0 = orvvec.@ %arg0, %arg2 : <f32>",
     {"abs", "exp", "ln", "neg", "not", "relu", "sqrt", "ceil", "floor",
      "rint", "round", "trunc", "copy", "squeeze", "reduce_sum", "reduce_max",
      "reduce_min", "reduce_max_datablock", "reduce_min_datablock",
      "pair_reduce_sum"}},
    // Two-source form, also select.
    {"%0 = orvvec.@ %arg0, %arg1, %arg2 : <f32>",
     {"abs_sub", "add", "max", "min", "mul", "prelu", "sub", "div",
      "select"}},
    {"%0 = orvvec.@ %arg0, %arg1, %arg2 {precision_mode = true} : <f32>",
     {"div"}},
    {"%0 = orvvec.@ %arg4, %arg8, %arg2 : <i32>, <i16> -> <i8>",
     {"and", "or", "xor", "exp_sub"}},
    {"%0 = orvvec.@ %arg0, %arg3, %arg2 : <f32>, f32",
     {"add_scalar", "leakyrelu", "max_scalar", "min_scalar", "mul_scalar"}},
    // The scalar may be of any type, a register included.
    {"%0 = orvvec.@ %arg0, %arg7, %arg2 : <f32>, !orvvec.vreg<f16>",
     {"mul_scalar"}},
    {"%carry, %dst = orvvec.@ %arg4, %arg8, %arg2 : <i32>, <i16> -> "
     "!orvvec.mask, <i32>",
     {"addc", "subc"}},
    {"%carry, %dst = orvvec.@ %arg4, %arg4, %arg2, %arg2 : <i32>, <i32> -> "
     "!orvvec.mask, <i32>",
     {"addc", "subc"}},
    {"%dst0, %dst1 = orvvec.@ %arg4, %arg8, %arg2 : <i32>, <i16> -> <i32>, "
     "<i16>",
     {"mull"}},
    {"%0 = orvvec.@ %arg0, %arg1, %arg3, %arg2 : <f32>, f32",
     {"axpy", "axpy_two_address"}},
    {"%0 = orvvec.@ %arg0, %arg1, %arg0, %arg2 : <f32>",
     {"madd", "mula", "madd_two_address", "mula_two_address"}},
    {"%0 = orvvec.@ %arg4, 3, %arg2 : <i32> -> <i32>", {"shl", "shr"}},
    {"%0 = orvvec.@ %arg0, %arg1, %arg2 : <f32>, <f32> -> !orvvec.mask",
     {"cmp_eq", "cmp_ne", "cmp_gt", "cmp_ge", "cmp_lt", "cmp_le"}},
    {"%0 = orvvec.@ %arg0, %arg3, %arg2 : <f32>, f32 -> !orvvec.mask",
     {"cmp_eq_scalar", "cmp_ne_scalar", "cmp_gt_scalar", "cmp_ge_scalar",
      "cmp_lt_scalar", "cmp_le_scalar"}},
    {"%0 = orvvec.@ %arg0, %arg2 : <f32> -> <f16>", {"cast"}},
    {"%0 = orvvec.@ %arg0, %arg2 partial %arg7 : !orvvec.vreg<f16> "
     "{rounding = 2 : i32} : <f32> -> <f16>",
     {"cast"}},
    {"%0 = orvvec.@ %arg0, %arg2 {reg_layout = 3 : i32, rounding = 7 : i32, "
     "saturate = true} : <f32> -> <f16>",
     {"cast"}},
    {"%0 = orvvec.@ %arg4 src_elem_bits 32 dst_elem_bits 16 {part = "
     "\"high\"} : <i32> -> <i16>",
     {"pack"}},
    {"%0 = orvvec.@ %arg8 {part = \"upper\"} : <i16> -> <i32>", {"unpack"}},
    {"%0 = orvvec.@ %arg8 : <i16> -> <i32>", {"reinterpret"}},
    {"%0 = orvvec.@ %arg2 : !orvvec.mask -> <i16>", {"unsqueeze"}},
    {"%low, %high = orvvec.@ %arg4, %arg8 : <i32>, <i16> -> <f32>, <f16>",
     {"intlv"}},
    {"%result0, %result1 = orvvec.@ %arg8, %arg8 : <i16>, <i16> -> <i16>, "
     "<i16>",
     {"deintlv"}},
    {"%0 = orvvec.@ %arg5[%arg6], %arg4, %arg2 : memref<256xf32>, <i32>, "
     "!orvvec.mask -> <f32>",
     {"gather"}},
    {"%0 = orvvec.@ %arg5[%arg6], %arg4, %arg2 : !orvvec.mask : "
     "memref<256xf32>, <i32> -> <f32>",
     {"gather_datablock"}},
    {"%0 = orvvec.@ %arg5[%arg6], %arg4 : memref<256xf32>, <i32> -> <f32>",
     {"gather_datablock"}},
    {"%0 = orvvec.@ %arg0, %arg4 : <f32>, <i32> -> <f32>", {"gather_reg"}},
    {"orvvec.@ %arg5[%arg6], %arg0, %arg4, %arg2 : memref<256xf32>, <f32>, "
     "<i32>, !orvvec.mask",
     {"scatter"}},
    {"%0 = orvvec.@ %arg7, %arg2 : <f16> -> <f32>", {"reduce_sum_datablock"}},
    {"%0 = orvvec.@ %arg10, %arg9, %arg2 : <ui16>, <ui8>, !orvvec.mask -> "
     "<ui16>",
     {"cumulative_histogram"}},
    {"%0 = orvvec.@ %arg9, %arg2 {bin = 1 : i32} : <ui8>, !orvvec.mask -> "
     "<ui16>",
     {"frequency_histogram"}},
};

/// The values the examples use, as entry-block arguments of a generic
/// wrapper operation.
constexpr const char *kPrologue =
    "\"test.wrap\"() ({\n"
    "^bb0(%arg0: !orvvec.vreg<f32>, %arg1: !orvvec.vreg<f32>, "
    "%arg2: !orvvec.mask, %arg3: f32, %arg4: !orvvec.vreg<i32>, "
    "%arg5: memref<256xf32>, %arg6: index, %arg7: !orvvec.vreg<f16>, "
    "%arg8: !orvvec.vreg<i16>, %arg9: !orvvec.vreg<ui8>, "
    "%arg10: !orvvec.vreg<ui16>):\n  ";
// Closes the region that kPrologue opens, so the two give valid text only together. The leading
// newline ends the example's line, which is why the examples carry none.
constexpr const char *kEpilogue =
    "\n  \"test.end\"() : () -> ()\n}) : () -> ()\n";

// Holds the parse, print and write helpers of the round trips; the tests for builders and
// properties derive from it as well.
class OrvVecComputeTest : public ::tolvern::test::OpsTest<OrvVecDialect> {
protected:
  // `test.wrap` and `test.end` belong to no registered dialect, and the parser would reject them
  // without this.
  OrvVecComputeTest() { ctx.allowUnregisteredDialects(); }

  // Serves text and bytecode alike, since the MLIR parser recognises bytecode by its first bytes.
  // Text without a module around it is placed in an implicit one. Input that does not parse or
  // verify gives a null reference, which callers must test before use.
  OwningOpRef<ModuleOp> parse(StringRef text) {
    return parseSourceString<ModuleOp>(text, ParserConfig(&ctx));
  }

  // With default flags this gives the custom form, the common text that the round trips are
  // compared in.
  static std::string print(ModuleOp module,
                           OpPrintingFlags flags = OpPrintingFlags()) {
    std::string text;
    llvm::raw_string_ostream os(text);
    module->print(os, flags);
    return text;
  }

  /// The module as bytecode of `version` (the current one when negative).
  static std::string writeBytecode(ModuleOp module, int64_t version) {
    // Used as a byte container: the string keeps its length, so zero bytes in the stream survive
    // when it is passed to parse as a StringRef.
    std::string bytes;
    llvm::raw_string_ostream os(bytes);
    BytecodeWriterConfig config;
    if (version >= 0)
      config.setDesiredBytecodeVersion(version);
    EXPECT_TRUE(succeeded(writeBytecodeToFile(module, os, config)));
    return bytes;
  }
};

// The first parse and its custom print give the reference text. The generic form and each bytecode
// version then start from that same module and must print back to the same text.
TEST_F(OrvVecComputeTest, PrintedExamplesRoundTrip) {
  std::set<std::string> names;
  for (const FormCase &form : kForms) {
    for (const char *member : form.members) {
      names.insert(member);
      // A copy, because the next line edits it and the form is needed again for its other members.
      std::string line = form.example;
      // For `abs` the first form becomes "%0 = orvvec.abs %arg0, %arg2 : <f32>". Only the first
      // `@` is replaced, and an example without one makes replace throw std::out_of_range.
      line.replace(line.find('@'), 1, member);
      SCOPED_TRACE(line);

      OwningOpRef<ModuleOp> module =
          parse(std::string(kPrologue) + line + kEpilogue);
      // ASSERT because the module is dereferenced next. It leaves the whole test, so the forms
      // after a broken one are not run.
      ASSERT_TRUE(module);
      std::string custom = print(*module);
      // The added newline pins the end of the line, so extra text printed after the example fails
      // the search; indentation before it does not matter. The parser does not keep the names of
      // the input, so `%carry, %dst` has to come from the operation's own result naming.
      EXPECT_NE(custom.find(line + "\n"), std::string::npos) << custom;

      // The generic form goes around the operation's own parser and printer, so this shows that
      // both spellings lead to the same operation.
      OwningOpRef<ModuleOp> fromGeneric =
          parse(print(*module, OpPrintingFlags().printGenericOpForm()));
      ASSERT_TRUE(fromGeneric);
      EXPECT_EQ(print(*fromGeneric), custom);

      for (int64_t version : {int64_t(-1), int64_t(5)}) {
        OwningOpRef<ModuleOp> fromBytecode =
            parse(writeBytecode(*module, version));
        ASSERT_TRUE(fromBytecode) << "bytecode version " << version;
        EXPECT_EQ(print(*fromBytecode), custom) << "bytecode version "
                                                << version;
      }
    }
  }
  // Every operation of the family has an example.
  EXPECT_EQ(names.size(), 75u);
}

//===----------------------------------------------------------------------===//
// Builders and properties
//===----------------------------------------------------------------------===//

class OrvVecComputeBuildTest : public OrvVecComputeTest {
protected:
  // Types are uniqued in their context, so these handles compare equal to the same type obtained
  // elsewhere; the result type checks below depend on it.
  OrvVecComputeBuildTest() {
    f32Reg = VRegType::get(&ctx, builder.getF32Type());
    i32Reg = VRegType::get(&ctx, builder.getI32Type());
    maskType = MaskType::get(&ctx);
  }
  VRegType f32Reg, i32Reg;
  MaskType maskType;
};

// The builders of the two-address legalization, the register copy and the
// VF lowering's buffer accesses: operands in the given order, no
// properties.
TEST_F(OrvVecComputeBuildTest, BuildersKeepOperandOrder) {
  Location loc = builder.getUnknownLoc();
  // Three distinct values of one type: with a single value used three times, swapped operands
  // would go unnoticed.
  Value a = value(f32Reg), b = value(f32Reg), c = value(f32Reg);
  Value scalar = value(builder.getF32Type());
  Value mask = value(maskType);
  Value indices = value(i32Reg);
  Value buffer = value(MemRefType::get({256}, builder.getF32Type()));
  Value offset = value(builder.getIndexType());

  SmallVector<Operation *> built;
  built.push_back(
      builder.create<VAxpyTwoAddressOp>(loc, f32Reg, a, b, scalar, mask));
  built.push_back(builder.create<VMaddTwoAddressOp>(loc, f32Reg, a, b, c, mask));
  built.push_back(builder.create<VMulaTwoAddressOp>(loc, f32Reg, a, b, c, mask));
  // Operand 2 is left out because it differs: `scalar` for the first operation, `c` for the other
  // two. The mask is at index 3 in all of them.
  for (Operation *op : built) {
    EXPECT_EQ(op->getResult(0).getType(), f32Reg);
    EXPECT_EQ(op->getOperand(0), a);
    EXPECT_EQ(op->getOperand(1), b);
    EXPECT_EQ(op->getOperand(3), mask);
  }

  auto copy = builder.create<VCopyOp>(loc, f32Reg, a, mask);
  EXPECT_EQ(copy.getSrc(), a);
  EXPECT_EQ(copy.getMask(), mask);

  auto gather =
      builder.create<VGatherOp>(loc, f32Reg, buffer, offset, indices, mask);
  EXPECT_EQ(gather->getOperands(),
            (ValueRange{buffer, offset, indices, mask}));

  // A null mask leaves the mask group empty.
  auto noMask = builder.create<VGatherDatablockOp>(loc, f32Reg, buffer,
                                                   offset, indices, Value());
  // Buffer, offset and indices remain. Group 3 then starts at index 3, just past the last operand,
  // and has length 0; with a mask the same group is (3, 1).
  EXPECT_EQ(noMask->getNumOperands(), 3u);
  EXPECT_EQ(noMask.getODSOperandIndexAndLength(3),
            (std::pair<unsigned, unsigned>(3, 0)));
  EXPECT_FALSE(noMask.getMask());
  auto withMask = builder.create<VGatherDatablockOp>(loc, f32Reg, buffer,
                                                     offset, indices, mask);
  EXPECT_EQ(withMask.getODSOperandIndexAndLength(3),
            (std::pair<unsigned, unsigned>(3, 1)));

  // The stored register `a` comes before the indices, whereas the gather operations have the
  // indices straight after the offset.
  auto scatter =
      builder.create<VScatterOp>(loc, buffer, offset, a, indices, mask);
  EXPECT_EQ(scatter->getOperands(),
            (ValueRange{buffer, offset, a, indices, mask}));
  EXPECT_EQ(scatter->getNumResults(), 0u);

  // The checks above only read operands back; verification also applies the type constraints of
  // each operation in the module.
  for (Operation &op : *module.getBody())
    EXPECT_TRUE(succeeded(verify(&op))) << op.getName().getStringRef().str();
}

// The operand groups the emitter reads: the carry input of the carry form
// and the partial operand of the cast.
TEST_F(OrvVecComputeBuildTest, OptionalOperandGroups) {
  Location loc = builder.getUnknownLoc();
  Value a = value(i32Reg), mask = value(maskType), carryIn = value(maskType);
  using Group = std::pair<unsigned, unsigned>;

  // Four operands: `a`, `a`, `carryIn`, `mask`. Three groups are fixed, so the optional carry
  // group has 4 - 3 = 1 operand and the mask follows at index 3.
  auto addc = builder.create<VAddcOp>(loc, maskType, i32Reg, a, a, carryIn,
                                      mask);
  EXPECT_EQ(addc.getODSOperandIndexAndLength(2), Group(2, 1));
  EXPECT_EQ(addc.getODSOperandIndexAndLength(3), Group(3, 1));
  EXPECT_EQ(addc.getMask(), mask);
  // Without the carry input there are 3 - 3 = 0 operands in group 2, and the mask moves up from
  // index 3 to index 2. Code that needs the mask has to go through its group or getMask, not
  // through a fixed index.
  auto subc =
      builder.create<VSubcOp>(loc, maskType, i32Reg, a, a, Value(), mask);
  EXPECT_EQ(subc.getODSOperandIndexAndLength(2), Group(2, 0));
  EXPECT_EQ(subc.getODSOperandIndexAndLength(3), Group(2, 1));
  EXPECT_EQ(subc.getMask(), mask);

  // Null attributes stand for "not given"; the null Value leaves out the partial operand.
  auto cast = builder.create<VCastOp>(loc, f32Reg, a, mask, Value(),
                                      orvenum::RoundingModeAttr(),
                                      velkir::RegLayoutAttr(), BoolAttr());
  EXPECT_EQ(cast.getODSOperandIndexAndLength(2), Group(2, 0));
  // Unset properties take their defaults; the register layout stays absent.
  EXPECT_EQ(cast.getRounding(), orvenum::RoundingMode::rn);
  EXPECT_FALSE(cast.getSaturate());
  EXPECT_FALSE(cast.getRegLayout());
  // The defaults are stored in the operation when it is built, not just supplied by the value
  // getters: these attribute getters return what is in the slot, and it is filled.
  EXPECT_TRUE(cast.getRoundingAttr());
  EXPECT_TRUE(cast.getSaturateAttr());
}

// A wrong-class attribute set through the inherent-attribute hook empties a
// defaulted slot; verification does not object, and the value getters
// return the default instead of dereferencing the empty slot.
TEST_F(OrvVecComputeBuildTest, EmptiedDefaultedSlotReadsAsDefault) {
  Location loc = builder.getUnknownLoc();
  // The slots written below hold a boolean, an enum value or an integer, so a string attribute is
  // the wrong class for each of them.
  Attribute wrongClass = builder.getStringAttr("x");
  Value a = value(f32Reg), mask = value(maskType);
  Value i32 = value(i32Reg);

  // Built with true, the opposite of the default, so that reading false afterwards proves the old
  // value is gone.
  auto div = builder.create<VDivOp>(loc, f32Reg, a, a, mask,
                                    /*precision_mode=*/true);
  div->setInherentAttr(div.getPrecisionModeAttrName(), wrongClass);
  EXPECT_FALSE(div.getPrecisionModeAttr());
  EXPECT_FALSE(div.getPrecisionMode());
  EXPECT_TRUE(succeeded(verify(div)));

  // `rz` and true both differ from the defaults `rn` and false, for the same reason.
  auto cast = builder.create<VCastOp>(loc, VRegType::get(&ctx, builder.getF16Type()),
                                      a, mask, Value(),
                                      orvenum::RoundingMode::rz,
                                      /*reg_layout=*/nullptr,
                                      /*saturate=*/true);
  cast->setInherentAttr(cast.getRoundingAttrName(), wrongClass);
  cast->setInherentAttr(cast.getSaturateAttrName(), wrongClass);
  EXPECT_FALSE(cast.getRoundingAttr());
  EXPECT_EQ(cast.getRounding(), orvenum::RoundingMode::rn);
  EXPECT_FALSE(cast.getSaturate());
  EXPECT_TRUE(succeeded(verify(cast)));

  // The bin is 5 here because the default is 0; a getter that still saw the old value would return
  // 5.
  auto frequency =
      builder.create<VFrequencyHistogramOp>(loc, i32Reg, i32, mask, 5u);
  auto cumulative = builder.create<VCumulativeHistogramOp>(loc, i32Reg, i32,
                                                           i32, mask, 5u);
  frequency->setInherentAttr(frequency.getBinAttrName(), wrongClass);
  cumulative->setInherentAttr(cumulative.getBinAttrName(), wrongClass);
  EXPECT_EQ(frequency.getBin(), 0u);
  EXPECT_EQ(cumulative.getBin(), 0u);
  EXPECT_TRUE(succeeded(verify(cumulative)));

  // The adaptor reads the same way.
  VCastOp::Adaptor adaptor(cast);
  // The adaptor was made from the operation after its slot had been emptied, so `rn` can only come
  // from the default in the adaptor's own getter.
  EXPECT_EQ(adaptor.getRounding(), orvenum::RoundingMode::rn);
}

} // namespace

//===- CatalogueTest.cpp - the orvvec operation catalogue -----------------===//
//
// One row per orvvec operation: its inherent attribute names, interfaces,
// result and operand counts, memory effects and whether it may stand in a
// VF body. Every registered operation is checked against its row; rows of
// operations that are not registered yet are skipped, and no registered
// operation may be missing from the table.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecRules.h"
#include "unittests/OpsTestSupport.h"

#include "mlir/Interfaces/InferTypeOpInterface.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OperationSupport.h"
#include "gtest/gtest.h"

#include "llvm/ADT/DenseSet.h"

#include <set>

using namespace mlir;
using namespace mlir::orvvec;

namespace {

// Code for what an operation declares about memory, shared by the table and effectsOf so that the
// two compare directly. Unknown and None must stay apart: an operation without the interface has
// to be assumed to touch memory, while one that has it and lists nothing is known not to.
enum class Effects {
  /// No MemoryEffectOpInterface: unknown effects.
  Unknown,
  /// The interface with no effect (the pure operations).
  None,
  Read,
  Write,
  /// Read, then Write.
  ReadWrite,
  /// Effects of the body (`orvvec.vf`).
  Recursive,
};

// Expected shape of one operation. In the table some fields move together: 'B' stands exactly
// where `attributeNames` is not empty, 'S' exactly where `effects` is None, 'A' exactly where
// `results` is 2, and `typedResult` is '-' exactly where `results` is not 1. No test enforces
// these patterns; a row is only compared with its operation.
struct CatalogueRow {
  // Name without the dialect prefix; the tests prepend "orvvec." before the lookup, so "abs" is
  // looked up as "orvvec.abs".
  const char *name;
  // Compared element by element, so the order counts as well as the names.
  std::vector<const char *> attributeNames;
  /// B bytecode, S speculatable, E memory effects, A result names,
  /// F region-argument forwarding.
  const char *interfaces;
  unsigned results;
  /// "N" exactly N operands, "+N" at least N, "*" any number.
  const char *operands;
  /// Type of the single result: V vreg, M mask, A addr_reg, T any, - none.
  char typedResult;
  // Has to agree with `interfaces`: a row without 'E' can only say Unknown, or Recursive for an
  // operation that takes its effects from its body.
  Effects effects;
  bool allowedInVf;
};

// Rows stand in alphabetical order. A new operation needs a row here and new totals in
// TableCoversTheWholeDialect, or that test fails.
const std::vector<CatalogueRow> &catalogue() {
  // Built on the first call and then shared, so the returned reference stays valid for the whole
  // run. As an example, the `div` row reads: one inherent attribute, the bytecode, speculation and
  // effect interfaces, one vreg result, exactly three operands, no effects, allowed in a VF body.
  static const std::vector<CatalogueRow> rows = {
    {"abs", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"abs_sub", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"add", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"add_scalar", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"addc", {}, "SEA", 2, "+3", '-', Effects::None, true},
    {"addr_gen", {"elem_bits"}, "BSE", 1, "*", 'A', Effects::None, true},
    {"and", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"arange", {"order"}, "BSE", 1, "1", 'V', Effects::None, true},
    {"axpy", {}, "SE", 1, "4", 'V', Effects::None, true},
    {"axpy_two_address", {}, "", 1, "4", 'V', Effects::Unknown, true},
    {"cast", {"reg_layout", "rounding", "saturate"}, "BSE", 1, "+2", 'V', Effects::None, true},
    {"ceil", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"cmp_eq", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"cmp_eq_scalar", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"cmp_ge", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"cmp_ge_scalar", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"cmp_gt", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"cmp_gt_scalar", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"cmp_le", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"cmp_le_scalar", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"cmp_lt", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"cmp_lt_scalar", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"cmp_ne", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"cmp_ne_scalar", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"copy", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"copy_gm2ub", {}, "", 0, "11", '-', Effects::Unknown, false},
    {"copy_gm2ub_loop", {}, "", 0, "13", '-', Effects::Unknown, false},
    {"copy_gm2ub_nddma", {"nearest", "operandSegmentSizes"}, "B", 0, "+21", '-', Effects::Unknown, false},
    {"copy_ub2gm", {"atomic_add"}, "B", 0, "+9", '-', Effects::Unknown, false},
    {"copy_ub2l1", {}, "", 0, "5", '-', Effects::Unknown, false},
    {"copy_ub2l1_strided", {}, "", 0, "8", '-', Effects::Unknown, false},
    {"create_mask", {"elem_bits", "pat_mode"}, "BSE", 1, "0", 'M', Effects::None, true},
    {"cumulative_histogram", {"bin"}, "BSE", 1, "3", 'V', Effects::None, true},
    {"deintlv", {}, "SEA", 2, "2", '-', Effects::None, true},
    {"div", {"precision_mode"}, "BSE", 1, "3", 'V', Effects::None, true},
    {"dump_reg", {"dump_dtype"}, "BE", 0, "3", '-', Effects::Write, true},
    {"dump_tensor", {"dump_dtype"}, "BE", 0, "4", '-', Effects::ReadWrite, true},
    {"duplicate", {"mode", "pos"}, "BSE", 1, "+2", 'V', Effects::None, true},
    {"duplicate_scalar", {"mode"}, "BSE", 1, "+2", 'V', Effects::None, true},
    {"duplicate_scalar_nomask", {}, "SE", 1, "1", 'V', Effects::None, true},
    {"exp", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"exp_sub", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"floor", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"frequency_histogram", {"bin"}, "BSE", 1, "2", 'V', Effects::None, true},
    {"gather", {}, "E", 1, "4", 'V', Effects::Read, true},
    {"gather_datablock", {}, "E", 1, "+3", 'V', Effects::Read, true},
    {"gather_reg", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"get_buf", {"mode", "pipe"}, "B", 0, "1", '-', Effects::Unknown, false},
    {"init", {}, "", 0, "0", '-', Effects::Unknown, false},
    {"intlv", {}, "SEA", 2, "2", '-', Effects::None, true},
    {"leakyrelu", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"ln", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"loadalign", {"post_update"}, "B", 1, "2", 'V', Effects::Unknown, true},
    {"loadalign_brc", {"brc_width", "post_update"}, "B", 1, "2", 'V', Effects::Unknown, true},
    {"loadalign_deintlv", {"dintlv_width", "post_update"}, "BA", 2, "2", '-', Effects::Unknown, true},
    {"loadalign_downsample", {"post_update"}, "B", 1, "2", 'V', Effects::Unknown, true},
    {"loadalign_mask", {"dist"}, "B", 1, "2", 'M', Effects::Unknown, true},
    {"loadalign_strided", {}, "", 1, "5", 'V', Effects::Unknown, true},
    {"loadalign_unpack", {"mode", "post_update"}, "B", 1, "2", 'V', Effects::Unknown, true},
    {"loadalign_upsample", {"post_update"}, "B", 1, "2", 'V', Effects::Unknown, true},
    {"loadunalign", {}, "", 1, "2", 'V', Effects::Unknown, true},
    {"loadunalign_init", {}, "E", 0, "2", '-', Effects::ReadWrite, true},
    {"madd", {}, "SE", 1, "4", 'V', Effects::None, true},
    {"madd_two_address", {}, "", 1, "4", 'V', Effects::Unknown, true},
    {"mask_and", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"mask_deintlv", {"elem_bits"}, "BSEA", 2, "2", '-', Effects::None, true},
    {"mask_intlv", {"elem_bits"}, "BSEA", 2, "2", '-', Effects::None, true},
    {"mask_not", {}, "SE", 1, "2", 'M', Effects::None, true},
    {"mask_or", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"mask_xor", {}, "SE", 1, "3", 'M', Effects::None, true},
    {"max", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"max_scalar", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"mem_bar", {"mode"}, "B", 0, "0", '-', Effects::Unknown, true},
    {"min", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"min_scalar", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"mul", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"mul_scalar", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"mula", {}, "SE", 1, "4", 'V', Effects::None, true},
    {"mula_two_address", {}, "", 1, "4", 'V', Effects::Unknown, true},
    {"mull", {}, "SEA", 2, "3", '-', Effects::None, true},
    {"neg", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"not", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"or", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"pack", {"dst_elem_bits", "part", "src_elem_bits"}, "BSE", 1, "1", 'V', Effects::None, true},
    {"pair_reduce_sum", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"prelu", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"reduce_max", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"reduce_max_datablock", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"reduce_min", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"reduce_min_datablock", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"reduce_sum", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"reduce_sum_datablock", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"reinterpret", {}, "SE", 1, "1", 'V', Effects::None, true},
    {"release_buf", {"mode", "pipe"}, "B", 0, "1", '-', Effects::Unknown, false},
    {"relu", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"rint", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"round", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"scatter", {}, "E", 0, "5", '-', Effects::Write, true},
    {"select", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"set_copy_pad_val", {}, "", 0, "1", '-', Effects::Unknown, false},
    {"shl", {"shift_bits"}, "BSE", 1, "2", 'V', Effects::None, true},
    {"shr", {"shift_bits"}, "BSE", 1, "2", 'V', Effects::None, true},
    {"sqrt", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"squeeze", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"squeeze_store_reg", {}, "E", 1, "2", 'V', Effects::ReadWrite, true},
    {"ssbuf_load", {}, "E", 1, "2", 'T', Effects::Read, false},
    {"ssbuf_store", {}, "E", 0, "3", '-', Effects::Write, false},
    {"store_unalign", {}, "E", 0, "3", '-', Effects::ReadWrite, true},
    {"store_unalign_begin", {"no_clear_ar"}, "BE", 0, "1", '-', Effects::Write, true},
    {"store_unalign_post", {}, "E", 0, "2", '-', Effects::ReadWrite, true},
    {"storealign", {"post_update"}, "B", 0, "4", '-', Effects::Unknown, true},
    {"storealign_1st", {"post_update"}, "B", 0, "3", '-', Effects::Unknown, true},
    {"storealign_intlv", {"intlv_width"}, "B", 0, "4", '-', Effects::Unknown, true},
    {"storealign_mask", {"dist"}, "B", 0, "3", '-', Effects::Unknown, true},
    {"storealign_pack", {"mode", "post_update"}, "B", 0, "4", '-', Effects::Unknown, true},
    {"storealign_squeeze_status", {"post_update"}, "BE", 0, "2", '-', Effects::Write, true},
    {"storealign_strided", {}, "", 0, "6", '-', Effects::Unknown, true},
    {"sub", {}, "SE", 1, "3", 'V', Effects::None, true},
    {"subc", {}, "SEA", 2, "+3", '-', Effects::None, true},
    {"sync_all", {}, "", 0, "0", '-', Effects::Unknown, false},
    {"sync_block_arrive", {"mode", "pipe"}, "B", 0, "1", '-', Effects::Unknown, false},
    {"sync_block_wait", {"mode", "pipe"}, "B", 0, "1", '-', Effects::Unknown, false},
    {"sync_intra_arrive", {"pipe"}, "B", 0, "1", '-', Effects::Unknown, false},
    {"sync_intra_wait", {"pipe"}, "B", 0, "1", '-', Effects::Unknown, false},
    {"sync_notify", {"dst_pipe", "event_id", "src_pipe"}, "B", 0, "0", '-', Effects::Unknown, false},
    {"sync_pipe", {"pipe"}, "B", 0, "0", '-', Effects::Unknown, false},
    {"sync_wait", {"dst_pipe", "event_id", "src_pipe"}, "B", 0, "0", '-', Effects::Unknown, false},
    {"trunc", {}, "SE", 1, "2", 'V', Effects::None, true},
    {"unpack", {"part"}, "BSE", 1, "1", 'V', Effects::None, true},
    {"unsqueeze", {}, "SE", 1, "1", 'V', Effects::None, true},
    {"update_mask", {"elem_bits"}, "BA", 2, "1", '-', Effects::Unknown, true},
    {"vf", {"unroll"}, "BF", 0, "*", '-', Effects::Recursive, false},
    {"vf_yield", {}, "", 0, "0", '-', Effects::Unknown, true},
    {"xor", {}, "SE", 1, "3", 'V', Effects::None, true},
  };
  return rows;
}

/// The 25 operations of the dialect core and its first families.
const char *const kCoreOperations[] = {
    "vf", "vf_yield", "dump_reg", "dump_tensor", "init",
    "copy_gm2ub", "copy_gm2ub_loop", "copy_gm2ub_nddma", "copy_ub2gm",
    "copy_ub2l1", "copy_ub2l1_strided", "set_copy_pad_val", "ssbuf_load",
    "ssbuf_store", "get_buf", "release_buf", "sync_pipe", "sync_notify",
    "sync_wait", "sync_intra_arrive", "sync_intra_wait", "sync_block_arrive",
    "sync_block_wait", "sync_all", "mem_bar"};

/// The register loads and stores, the mask operations and the element
/// generation (`init` is among the core operations).
const char *const kRegisterMoveAndMaskOperations[] = {
    "loadalign", "loadalign_brc", "loadalign_deintlv",
    "loadalign_downsample", "loadalign_upsample", "loadalign_unpack",
    "loadalign_mask", "loadalign_strided", "loadunalign_init", "loadunalign",
    "storealign", "storealign_1st", "storealign_intlv", "storealign_pack",
    "storealign_strided", "storealign_squeeze_status", "storealign_mask",
    "squeeze_store_reg", "store_unalign_begin", "store_unalign",
    "store_unalign_post", "mask_and", "mask_or", "mask_xor", "mask_not",
    "mask_intlv", "mask_deintlv", "create_mask", "update_mask", "addr_gen",
    "duplicate", "duplicate_scalar", "duplicate_scalar_nomask", "arange"};

// Turns a row's operand code into one trait query. The code must name the very trait the operation
// carries: one with NOperands<3> fails against "+3", although three operands would satisfy "at
// least three".
bool hasOperandCountTrait(OperationName name, StringRef operands) {
  // "*", "0" and "1" have traits of their own in MLIR and are answered before any number is
  // parsed.
  if (operands == "*")
    return name.hasTrait<OpTrait::VariadicOperands>();
  if (operands == "0")
    return name.hasTrait<OpTrait::ZeroOperands>();
  if (operands == "1")
    return name.hasTrait<OpTrait::OneOperand>();
  // Strips the sign when there is one: "+21" leaves "21" with `atLeast` true, while "3" stays as
  // it is with `atLeast` false.
  bool atLeast = operands.consume_front("+");
  unsigned count = 0;
  // getAsInteger returns true on failure, so a mistyped code ends here and fails its row instead
  // of passing unnoticed.
  if (operands.getAsInteger(10, count))
    return false;
// N is a template argument of both traits and must be known at compile time, so a count read at
// run time needs one case per value. The macro writes the exact and the at-least query for it.
#define ORVVEC_COUNT_CASE(N)                                                   \
  case N:                                                                      \
    return atLeast ? name.hasTrait<OpTrait::AtLeastNOperands<N>::Impl>()       \
                   : name.hasTrait<OpTrait::NOperands<N>::Impl>();
  // A count without a case, such as "7", reaches the default and fails its row even if the
  // operation is right, so a new count needs a new line here. "+1" would end there too, because
  // the shortcut above matches only the bare "1".
  switch (count) {
    ORVVEC_COUNT_CASE(2)
    ORVVEC_COUNT_CASE(3)
    ORVVEC_COUNT_CASE(4)
    ORVVEC_COUNT_CASE(5)
    ORVVEC_COUNT_CASE(6)
    ORVVEC_COUNT_CASE(8)
    ORVVEC_COUNT_CASE(9)
    ORVVEC_COUNT_CASE(11)
    ORVVEC_COUNT_CASE(13)
    ORVVEC_COUNT_CASE(21)
  default:
    return false;
  }
#undef ORVVEC_COUNT_CASE
}

// Checks the result count and, for a single result, its type. With zero or two results `typed` is
// not looked at, which is why those rows carry '-'.
bool hasResultTraits(OperationName name, unsigned results, char typed) {
  switch (results) {
  case 0:
    return name.hasTrait<OpTrait::ZeroResults>();
  case 2:
    return name.hasTrait<OpTrait::NResults<2>::Impl>();
  // Taken for one result and for a count that has no case; an operation with three results then
  // fails the OneResult query below.
  default:
    break;
  }
  if (!name.hasTrait<OpTrait::OneResult>())
    return false;
  switch (typed) {
  case 'V':
    return name.hasTrait<OpTrait::OneTypedResult<VRegType>::Impl>();
  case 'M':
    return name.hasTrait<OpTrait::OneTypedResult<MaskType>::Impl>();
  case 'A':
    return name.hasTrait<OpTrait::OneTypedResult<AddrRegType>::Impl>();
  // Asks for the trait of a result that is not narrowed to one type class. An operation typed as
  // vreg fails against 'T', although a vreg is a Type.
  case 'T':
    return name.hasTrait<OpTrait::OneTypedResult<Type>::Impl>();
  // '-' ends here: a row that claims one result but gives no type for it contradicts itself and
  // fails.
  default:
    return false;
  }
}

/// The effects `op` declares, as a row's code.
Effects effectsOf(Operation *op) {
  // Must come first. `orvvec.vf` has this trait but not the memory effect interface, so with the
  // cast tried first it would come out as Unknown.
  if (op->hasTrait<OpTrait::HasRecursiveMemoryEffects>())
    return Effects::Recursive;
  auto iface = dyn_cast<MemoryEffectOpInterface>(op);
  if (!iface)
    return Effects::Unknown;
  SmallVector<MemoryEffects::EffectInstance> effects;
  iface.getEffects(effects);
  // One letter per effect in the declared order, so a Read followed by a Write gives "RW". The
  // order is part of the check: "WR" matches none of the comparisons below.
  std::string kinds;
  for (const MemoryEffects::EffectInstance &effect : effects) {
    // Every declared effect is on the default resource, tied to nothing.
    EXPECT_EQ(effect.getResource(), SideEffects::DefaultResource::get());
    // These are EXPECT and not ASSERT because a failing ASSERT does a plain return, which does not
    // compile in a function that returns a value.
    EXPECT_FALSE(effect.getValue());
    EXPECT_FALSE(effect.getParameters());
    EXPECT_EQ(effect.getStage(), 0);
    EXPECT_FALSE(effect.getEffectOnFullRegion());
    kinds += isa<MemoryEffects::Read>(effect.getEffect()) ? 'R' : 'W';
  }
  if (kinds.empty())
    return Effects::None;
  if (kinds == "R")
    return Effects::Read;
  if (kinds == "W")
    return Effects::Write;
  if (kinds == "RW")
    return Effects::ReadWrite;
  // Reached for letters such as "WR" or "RR". The recorded failure stands even if the row says
  // Unknown and the caller's comparison then holds.
  ADD_FAILURE() << op->getName().getStringRef().str() << " declares " << kinds;
  return Effects::Unknown;
}

// gtest builds a new fixture object for each test, so each one gets its own context and nothing
// carries over.
class OrvVecCatalogueTest : public ::testing::Test {
protected:
  // Loading the dialect registers its operations in the context. Without it each lookup would come
  // back empty and the row loop would skip every row.
  OrvVecCatalogueTest() { context.loadDialect<OrvVecDialect>(); }
  MLIRContext context;
};

// Compares traits and interfaces through the registered name alone, then builds an instance for
// the checks that need one. At the end it counts in the other direction, from the dialect to the
// table.
TEST_F(OrvVecCatalogueTest, EveryRegisteredOperationMatchesItsRow) {
  unsigned checked = 0;
  // Classes seen so far, used to check that no two operation names share one C++ class.
  llvm::DenseSet<TypeID> classes;
  for (const CatalogueRow &row : catalogue()) {
    std::string fullName = std::string("orvvec.") + row.name;
    // Empty when nothing is registered under the name; such a row is skipped and not counted in
    // `checked`.
    std::optional<RegisteredOperationName> name =
        RegisteredOperationName::lookup(fullName, &context);
    if (!name)
      continue;
    ++checked;
    // Adds the operation name to each failure message of this iteration, including those raised
    // inside effectsOf.
    SCOPED_TRACE(fullName);
    StringRef interfaces = row.interfaces;

    EXPECT_EQ(name->getDialect().getNamespace(), "orvvec");
    EXPECT_TRUE(classes.insert(name->getTypeID()).second);

    // Both sides are vectors of std::string; left as `const char *`, the row's names would be
    // compared by address and not by text.
    EXPECT_EQ(::tolvern::test::attributeNames(*name),
              std::vector<std::string>(row.attributeNames.begin(),
                                       row.attributeNames.end()));

    // Comparing two booleans catches both directions: an interface that is missing and one that is
    // there without its letter. For "BE" the B and E checks expect true, the S, A and F checks
    // false.
    EXPECT_EQ(name->hasInterface<BytecodeOpInterface>(),
              interfaces.contains('B'));
    EXPECT_EQ(name->hasInterface<ConditionallySpeculatable>(),
              interfaces.contains('S'));
    // 'S' demands this trait as well as the interface, so an operation that is speculatable only
    // under some condition fails here.
    EXPECT_EQ(name->hasTrait<OpTrait::AlwaysSpeculatableImplTrait>(),
              interfaces.contains('S'));
    EXPECT_EQ(name->hasInterface<MemoryEffectOpInterface>(),
              interfaces.contains('E'));
    EXPECT_EQ(name->hasInterface<OpAsmOpInterface>(),
              interfaces.contains('A'));
    EXPECT_EQ(name->hasInterface<velkir::RegionArgumentForwardingOpInterface>(),
              interfaces.contains('F'));
    // Has no letter in the rows because the answer must be no for the whole dialect.
    EXPECT_FALSE(name->hasInterface<InferTypeOpInterface>());

    bool isVf = fullName == "orvvec.vf";
    EXPECT_TRUE(name->hasTrait<B64Support>());
    // Read together with the next line: only `vf` has a region, and another operation with two
    // regions would pass here but fail there.
    EXPECT_EQ(name->hasTrait<OpTrait::OneRegion>(), isVf);
    EXPECT_EQ(name->hasTrait<OpTrait::ZeroRegions>(), !isVf);
    EXPECT_TRUE(name->hasTrait<OpTrait::ZeroSuccessors>());
    EXPECT_TRUE(name->hasTrait<OpTrait::OpInvariants>());
    EXPECT_EQ(name->hasTrait<OpTrait::IsTerminator>(),
              fullName == "orvvec.vf_yield");
    // An operation with a single optional group can work out its length from the operand count.
    // This one stores its group sizes instead, in the `operandSegmentSizes` its row names.
    EXPECT_EQ(name->hasTrait<OpTrait::AttrSizedOperandSegments>(),
              fullName == "orvvec.copy_gm2ub_nddma");
    EXPECT_TRUE(hasResultTraits(*name, row.results, row.typedResult));
    EXPECT_TRUE(hasOperandCountTrait(*name, row.operands));

    // Effects and the VF rule need an instance; an empty one will do.
    OperationState state(UnknownLoc::get(&context), *name);
    // The number of regions is fixed at creation, so the body of `vf` has to be requested now. It
    // stays without a block.
    if (isVf)
      state.addRegion();
    // Creation runs no verifier, which is why an operation can be made without the operands its
    // traits demand. What is called on it below must therefore not read operands.
    Operation *op = Operation::create(state);
    EXPECT_EQ(effectsOf(op), row.effects);
    EXPECT_EQ(isAllowedInVfBody(op), row.allowedInVf);
    // The operation was never inserted into a block, so nothing else would free it.
    op->destroy();
  }

  // The operations of this library are there; nothing outside the table is.
  EXPECT_GE(checked, std::size(kCoreOperations));
  // The count alone could be reached by other operations, so the core ones are also looked up by
  // name.
  for (const char *core : kCoreOperations)
    EXPECT_TRUE(RegisteredOperationName::lookup(
        std::string("orvvec.") + core, &context))
        << core;
  // Filtered by namespace because the context also holds the operations of the builtin dialect.
  unsigned registered = 0;
  for (RegisteredOperationName name : context.getRegisteredOperations())
    if (name.getDialect().getNamespace() == "orvvec")
      ++registered;
  // An operation without a row makes `registered` larger than `checked`. This relies on distinct
  // rows, since a repeated one would count twice in `checked`; TableCoversTheWholeDialect makes
  // sure of that.
  EXPECT_EQ(registered, checked);
}

// Their rows are checked by EveryRegisteredOperationMatchesItsRow once
// they are registered; they must be.
TEST_F(OrvVecCatalogueTest, RegisterMoveAndMaskOperationsAreRegistered) {
  // The three name lists add up to the table: 25 core operations, these 34 and 75 computations
  // give 134.
  EXPECT_EQ(std::size(kRegisterMoveAndMaskOperations), 34u);
  for (const char *name : kRegisterMoveAndMaskOperations)
    EXPECT_TRUE(RegisteredOperationName::lookup(
        std::string("orvvec.") + name, &context))
        << name;
}

// Looks at the table alone, not at the dialect, so a lost or repeated row shows up even where the
// row loop would have skipped it.
TEST_F(OrvVecCatalogueTest, TableCoversTheWholeDialect) {
  EXPECT_EQ(catalogue().size(), 134u);
  std::set<std::string> names;
  unsigned allowed = 0;
  for (const CatalogueRow &row : catalogue()) {
    names.insert(row.name);
    // The flag adds 1 when true. 21 rows hold false, which leaves 134 - 21 = 113.
    allowed += row.allowedInVf;
  }
  // A set drops repeats: two rows under one name would leave 133 here while the vector still has
  // 134.
  EXPECT_EQ(names.size(), 134u);
  EXPECT_EQ(allowed, 113u);
}

/// The 75 operations that compute on vector data registers.
const char *const kComputeOperations[] = {
    "abs", "exp", "ln", "neg", "not", "relu", "sqrt", "abs_sub", "add", "max",
    "min", "mul", "prelu", "sub", "div", "and", "or", "xor", "exp_sub",
    "add_scalar", "leakyrelu", "max_scalar", "min_scalar", "mul_scalar",
    "addc", "subc", "mull", "axpy", "axpy_two_address", "madd", "mula",
    "madd_two_address", "mula_two_address", "shl", "shr", "cmp_eq", "cmp_ne",
    "cmp_gt", "cmp_ge", "cmp_lt", "cmp_le", "cmp_eq_scalar", "cmp_ne_scalar",
    "cmp_gt_scalar", "cmp_ge_scalar", "cmp_lt_scalar", "cmp_le_scalar",
    "select", "ceil", "floor", "rint", "round", "trunc", "cast", "copy",
    "pack", "unpack", "reinterpret", "squeeze", "unsqueeze", "intlv",
    "deintlv", "gather", "gather_datablock", "gather_reg", "scatter",
    "reduce_sum", "reduce_max", "reduce_min", "reduce_sum_datablock",
    "reduce_max_datablock", "reduce_min_datablock", "pair_reduce_sum",
    "cumulative_histogram", "frequency_histogram"};

// Their rows are checked by EveryRegisteredOperationMatchesItsRow once
// they are registered; they must be.
TEST_F(OrvVecCatalogueTest, ComputeOperationsAreRegistered) {
  // Counted through a set, so a name listed twice is not taken for two operations.
  EXPECT_EQ(std::set<std::string>(std::begin(kComputeOperations),
                                  std::end(kComputeOperations))
                .size(),
            75u);
  // EXPECT lets the loop go on, so one run lists every name that is not registered.
  for (const char *name : kComputeOperations)
    EXPECT_TRUE(RegisteredOperationName::lookup(
        std::string("orvvec.") + name, &context))
        << name;
}

} // namespace

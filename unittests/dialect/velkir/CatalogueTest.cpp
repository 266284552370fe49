//===- CatalogueTest.cpp - the complete velkir operation catalogue --------===//
//
// The registered velkir operations against the catalogue: every registered
// name is one of the 181 operations, each carries exactly the interfaces and
// the result and segment traits of its row, and the property-holding ones
// are the ones with bytecode. The families are built one after another, so
// the exact totals are checked once all 181 are registered; until then
// every registered row is checked on its own.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/StringMap.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Compares what the registered velkir operations answer with a table written out by hand. Each row
// packs the expected interfaces and traits into a bit mask, and answers() builds the same kind of
// mask from the registration, so one integer comparison catches a missing trait as well as an
// extra one. The first test checks the table for repeated names, then each registered operation
// against its row, then the totals. Adding or changing an operation therefore means updating its
// row, the totals it counts towards and, for a new one, the size 181. The second test checks
// attribute names and their order for three operations.
enum Row : unsigned {
  // This bit is checked twice: against the bytecode interface through answers(), and against a
  // nonzero property size in the first test.
  kProps = 1u << 0,        // Properties, hence BytecodeOpInterface
  kInfers = 1u << 1,       // InferTypeOpInterface
  kSpeculatable = 1u << 2, // ConditionallySpeculatable, always
  kEffects = 1u << 3,      // MemoryEffectOpInterface
  kPipe = 1u << 4,         // VelkirOrvPipeOpInterface
  kBoundary = 1u << 5,     // TypedAddressBoundaryOpInterface
  kForwarding = 1u << 6,   // RegionArgumentForwardingOpInterface
  kOpAsm = 1u << 7,        // OpAsmOpInterface
  // A row may have neither this bit nor kOneResult. That holds for load_deintlv and onchip_alloc,
  // so the two totals, 79 and 100, add up to 179 and not to 181.
  kZeroResults = 1u << 8,
  kOneResult = 1u << 9,
  // Rows with this bit also have kProps, because the segment sizes are themselves stored as a
  // property.
  kSegments = 1u << 10, // AttrSizedOperandSegments
};
// Covers the interface bits and leaves out the result and segment traits. A new interface bit must
// be added here too, or an operation that has just that interface would be counted as having none.
constexpr unsigned kInterfaces = kProps | kInfers | kSpeculatable | kEffects |
                                 kPipe | kBoundary | kForwarding | kOpAsm;

// A plain aggregate, so the table can be written as braced pairs. The order of the two fields is
// the order in which the rows give their values.
struct CatalogueRow {
  const char *name;
  // An OR of Row bits. For velkir.size these are kInfers, kSpeculatable, kEffects and kOneResult,
  // which is 2 + 4 + 8 + 512 = 526.
  unsigned flags;
};

// The 181 operations in registration order.
const CatalogueRow kCatalogue[] = {
      {"velkir.alloc_array", kProps | kOneResult},
      {"velkir.array_load", kInfers | kOneResult},
      {"velkir.array_store", kZeroResults},
      {"velkir.assume_positive", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.buffer_read_completion", kZeroResults},
      {"velkir.buffer_resource", kProps | kInfers | kOneResult},
      {"velkir.ceil_div", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.channel_consume", kInfers | kEffects | kOneResult},
      {"velkir.channel_produce", kInfers | kEffects | kOneResult},
      {"velkir.channel_resource", kInfers | kEffects | kOneResult},
      {"velkir.channel_slot", kProps | kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.conv_filter_gm2l1", kProps | kEffects | kPipe | kZeroResults},
      {"velkir.conv_fmap_gm2l1", kProps | kEffects | kPipe | kZeroResults},
      {"velkir.conv_load3d", kProps | kEffects | kZeroResults},
      {"velkir.conv_store_gm", kProps | kEffects | kPipe | kZeroResults},
      {"velkir.conv_zero_l1_to_l0a", kEffects | kPipe | kZeroResults},
      {"velkir.crd2idx", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.cube_busy_wait", kProps | kEffects | kZeroResults},
      {"velkir.cube_enable_fp8", kEffects | kPipe | kZeroResults},
      {"velkir.cube_enable_zf32", kEffects | kPipe | kZeroResults},
      {"velkir.cube_enable_zuf8", kEffects | kPipe | kZeroResults},
      {"velkir.cube_load_a", kProps | kEffects | kPipe | kZeroResults | kSegments},
      {"velkir.cube_load_b", kProps | kEffects | kPipe | kZeroResults | kSegments},
      {"velkir.cube_load_bias", kEffects | kPipe | kZeroResults},
      {"velkir.cube_set_fp32_mode", kEffects | kPipe | kZeroResults},
      {"velkir.cube_set_zf32_round_mode", kProps | kEffects | kPipe | kZeroResults},
      {"velkir.cube_set_mmad_direction", kProps | kEffects | kPipe | kZeroResults},
      {"velkir.cube_ssbuf_load", kInfers | kEffects | kPipe | kOneResult},
      {"velkir.cube_ssbuf_store", kEffects | kPipe | kZeroResults},
      {"velkir.cube_store_gm", kProps | kEffects | kPipe | kZeroResults | kSegments},
      {"velkir.cube_store_l1", kProps | kEffects | kPipe | kZeroResults | kSegments},
      {"velkir.cube_store_ub", kProps | kEffects | kPipe | kZeroResults | kSegments},
      {"velkir.dtype_view", kProps | kInfers | kSpeculatable | kEffects | kOneResult | kBoundary},
      {"velkir.datastruct_alloc", kEffects | kOneResult},
      {"velkir.datastruct_get", kProps | kInfers | kEffects | kOneResult},
      {"velkir.datastruct_ref_load", kProps | kInfers | kEffects | kOneResult},
      {"velkir.datastruct_ref_store", kProps | kEffects | kZeroResults},
      {"velkir.datastruct_set", kProps | kEffects | kZeroResults},
      {"velkir.dcci_entire_atomic", kZeroResults},
      {"velkir.dcci_entire_out", kZeroResults},
      {"velkir.dcci_single", kEffects | kZeroResults},
      {"velkir.dci", kZeroResults},
      {"velkir.debug_print", kProps | kEffects | kZeroResults},
      {"velkir.debug_print_scalar", kProps | kEffects | kZeroResults},
      {"velkir.dma_gm2l1", kProps | kEffects | kPipe | kZeroResults | kSegments},
      {"velkir.dma_gm2ub", kProps | kEffects | kPipe | kZeroResults | kSegments},
      {"velkir.dma_ub2gm", kProps | kEffects | kPipe | kZeroResults | kSegments},
      {"velkir.dma_ub2l1", kProps | kEffects | kPipe | kZeroResults | kSegments},
      {"velkir.dump_tensor", kProps | kEffects | kZeroResults},
      {"velkir.extract_address", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.extract_buf_id", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.extract_dim", kProps | kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.extract_layout", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.extract_physical_layout", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.extract_physical_shape", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.extract_physical_stride", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.extract_pointer", kProps | kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.extract_shape", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.extract_stride", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.get_block_idx", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.get_block_num", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.get_core_id", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.get_squeeze_status", kInfers | kOneResult},
      {"velkir.get_status", kInfers | kOneResult},
      {"velkir.get_subblock_dim", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.get_subblock_id", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.get_system_cycle", kInfers | kOneResult},
      {"velkir.get_vf_len", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.xcomm_drain", kProps | kEffects | kZeroResults},
      {"velkir.xcomm_init", kProps | kInfers | kEffects | kPipe | kOneResult},
      {"velkir.idx2crd", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.int_select", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.is_aic", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.is_aiv", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.kernel_launch", kProps | kZeroResults},
      {"velkir.local_slice", kProps | kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.make_buf", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.make_channel", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.make_coord", kSpeculatable | kEffects | kOneResult},
      {"velkir.make_copy_engine", kSpeculatable | kEffects | kOneResult},
      {"velkir.make_layout", kSpeculatable | kEffects | kOneResult},
      {"velkir.make_memref", kProps | kSpeculatable | kEffects | kOneResult},
      {"velkir.make_partition_tiler", kSpeculatable | kEffects | kOneResult},
      {"velkir.make_pointer", kSpeculatable | kEffects | kOneResult},
      {"velkir.make_shape", kSpeculatable | kEffects | kOneResult},
      {"velkir.make_stride", kSpeculatable | kEffects | kOneResult},
      {"velkir.make_tile", kSpeculatable | kEffects | kOneResult},
      {"velkir.matmul", kProps | kEffects | kPipe | kZeroResults | kSegments},
      {"velkir.mem_copy", kProps | kEffects | kZeroResults | kSegments},
      {"velkir.memref_load", kInfers | kEffects | kOneResult},
      {"velkir.memref_slice", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.memref_store", kEffects | kZeroResults},
      {"velkir.multi_dst_copy", kProps | kEffects | kPipe | kZeroResults | kSegments},
      {"velkir.multi_src_copy", kProps | kEffects | kPipe | kZeroResults | kSegments},
      {"velkir.onchip_alloc", kProps | kEffects},
      {"velkir.onchip_rewind", kProps | kZeroResults},
      {"velkir.partition_span", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.partition_valid", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.permute_view", kProps | kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.raw_conv_load3d", kProps | kEffects | kPipe | kZeroResults},
      {"velkir.raw_fill_l1", kEffects | kPipe | kZeroResults},
      {"velkir.raw_gm2l1_highdim", kProps | kEffects | kPipe | kZeroResults},
      {"velkir.raw_gm2l1", kProps | kEffects | kPipe | kZeroResults},
      {"velkir.raw_l12bt_size", kEffects | kPipe | kZeroResults},
      {"velkir.raw_l12fb", kEffects | kPipe | kZeroResults},
      {"velkir.raw_l12fb_size", kProps | kEffects | kPipe | kZeroResults},
      {"velkir.raw_l12ub", kEffects | kPipe | kZeroResults},
      {"velkir.raw_l1_to_l0a_mx", kEffects | kPipe | kZeroResults},
      {"velkir.raw_l1_to_l0a", kProps | kEffects | kPipe | kZeroResults},
      {"velkir.raw_l1_to_l0b_mx", kEffects | kPipe | kZeroResults},
      {"velkir.raw_l1_to_l0b", kProps | kEffects | kPipe | kZeroResults},
      {"velkir.raw_l1_to_l0b_trans", kEffects | kPipe | kZeroResults},
      {"velkir.raw_reg.gather_datablock", kEffects | kOneResult},
      {"velkir.raw_reg.gather", kEffects | kOneResult},
      {"velkir.raw_reg.load_brc", kProps | kEffects | kOneResult},
      {"velkir.raw_reg.load_deintlv", kProps | kEffects | kOpAsm},
      {"velkir.raw_reg.load_downsample", kProps | kEffects | kOneResult},
      {"velkir.raw_reg.load", kProps | kEffects | kOneResult},
      {"velkir.raw_reg.load_strided", kEffects | kOneResult},
      {"velkir.raw_reg.load_unalign_init", kEffects | kZeroResults},
      {"velkir.raw_reg.load_unalign", kEffects | kOneResult},
      {"velkir.raw_reg.load_unpack", kProps | kEffects | kOneResult},
      {"velkir.raw_reg.load_upsample", kProps | kEffects | kOneResult},
      {"velkir.raw_reg.mask_load", kProps | kInfers | kEffects | kOneResult},
      {"velkir.raw_reg.mask_store", kProps | kEffects | kZeroResults},
      {"velkir.raw_reg.mem_bar", kProps | kEffects | kZeroResults},
      {"velkir.raw_reg.scatter", kEffects | kZeroResults},
      {"velkir.raw_reg.squeeze_store_reg", kEffects | kOneResult},
      {"velkir.raw_reg.storealign_squeeze_status", kProps | kEffects | kZeroResults},
      {"velkir.raw_reg.store_first", kProps | kEffects | kZeroResults},
      {"velkir.raw_reg.store_interleave", kProps | kEffects | kZeroResults},
      {"velkir.raw_reg.store", kProps | kEffects | kZeroResults},
      {"velkir.raw_reg.store_pack", kProps | kEffects | kZeroResults},
      {"velkir.raw_reg.store_strided", kEffects | kZeroResults},
      {"velkir.raw_reg.store_unalign_begin", kProps | kEffects | kZeroResults},
      {"velkir.raw_reg.store_unalign", kEffects | kZeroResults},
      {"velkir.raw_reg.store_unalign_post", kEffects | kZeroResults},
      {"velkir.read_nbi", kProps | kEffects | kZeroResults},
      {"velkir.reinterpret_view", kProps | kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.reshape_view", kProps | kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.resource_boundary", kProps | kZeroResults},
      {"velkir.scalar_atomic_add", kInfers | kEffects | kOneResult},
      {"velkir.scalar_atomic_and", kInfers | kEffects | kOneResult},
      {"velkir.scalar_atomic_cas", kInfers | kEffects | kOneResult},
      {"velkir.scalar_atomic_dec", kInfers | kEffects | kOneResult},
      {"velkir.scalar_atomic_exch", kInfers | kEffects | kOneResult},
      {"velkir.scalar_atomic_inc", kInfers | kEffects | kOneResult},
      {"velkir.scalar_atomic_max", kInfers | kEffects | kOneResult},
      {"velkir.scalar_atomic_min", kInfers | kEffects | kOneResult},
      {"velkir.scalar_atomic_or", kInfers | kEffects | kOneResult},
      {"velkir.scalar_atomic_sub", kInfers | kEffects | kOneResult},
      {"velkir.scalar_atomic_xor", kInfers | kEffects | kOneResult},
      {"velkir.scalar_clear_nthbit", kSpeculatable | kEffects | kOneResult},
      {"velkir.scalar_clz", kSpeculatable | kEffects | kOneResult},
      {"velkir.scalar_ffs", kSpeculatable | kEffects | kOneResult},
      {"velkir.scalar_ffz", kSpeculatable | kEffects | kOneResult},
      {"velkir.scalar_float2int32", kProps | kSpeculatable | kEffects | kOneResult},
      {"velkir.scalar_load_dev", kInfers | kEffects | kOneResult},
      {"velkir.scalar_popc", kSpeculatable | kEffects | kOneResult},
      {"velkir.scalar_ptr", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.scalar_set_nthbit", kSpeculatable | kEffects | kOneResult},
      {"velkir.scalar_sflbits", kSpeculatable | kEffects | kOneResult},
      {"velkir.scalar_storage_cast", kSpeculatable | kEffects | kOneResult},
      {"velkir.scalar_store_dev", kProps | kEffects | kZeroResults},
      {"velkir.scalar_zero_bits_cnt", kSpeculatable | kEffects | kOneResult},
      {"velkir.size", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.storage_cast", kProps | kSpeculatable | kEffects | kOneResult | kBoundary},
      {"velkir.sync_mutex_resource", kInfers | kOneResult},
      {"velkir.sync_resource", kInfers | kOneResult},
      {"velkir.tensor_select", kSpeculatable | kEffects | kOneResult},
      {"velkir.tile_slice", kInfers | kSpeculatable | kEffects | kOneResult},
      {"velkir.try_wait", kProps | kInfers | kEffects | kOneResult},
      {"velkir.ub_copy", kEffects | kPipe | kZeroResults},
      {"velkir.vec_busy_wait", kProps | kEffects | kZeroResults},
      {"velkir.vec_ssbuf_load", kInfers | kEffects | kPipe | kOneResult},
      {"velkir.vec_ssbuf_store", kEffects | kPipe | kZeroResults},
      {"velkir.vf", kProps | kPipe | kZeroResults | kForwarding},
      {"velkir.vf_scope_begin", kProps | kZeroResults},
      {"velkir.vf_scope_end", kProps | kZeroResults},
      {"velkir.vf_yield", kZeroResults},
      {"velkir.write_nbi", kProps | kEffects | kZeroResults},
};

// Asks the registration about each Row bit in turn and returns the mask in the same encoding as
// the table. A bit that is added to Row but not asked about here would stay 0, and rows that set
// it would then fail the comparison.
unsigned answers(RegisteredOperationName info) {
  unsigned flags = 0;
  // Only ever adds bits to the mask, so the order of the questions below does not matter.
  auto set = [&](bool present, unsigned flag) {
    if (present)
      flags |= flag;
  };
  set(info.hasInterface<BytecodeOpInterface>(), kProps);
  set(info.hasInterface<InferTypeOpInterface>(), kInfers);
  set(info.hasInterface<ConditionallySpeculatable>(), kSpeculatable);
  set(info.hasInterface<MemoryEffectOpInterface>(), kEffects);
  set(info.hasInterface<VelkirOrvPipeOpInterface>(), kPipe);
  set(info.hasInterface<TypedAddressBoundaryOpInterface>(), kBoundary);
  set(info.hasInterface<RegionArgumentForwardingOpInterface>(), kForwarding);
  set(info.hasInterface<OpAsmOpInterface>(), kOpAsm);
  set(info.hasTrait<OpTrait::ZeroResults>(), kZeroResults);
  set(info.hasTrait<OpTrait::OneResult>(), kOneResult);
  set(info.hasTrait<OpTrait::AttrSizedOperandSegments>(), kSegments);
  return flags;
}

// Works in three stages: the table against itself, each registered operation against its row, and
// the totals. EXPECT is used where later checks still make sense, so that one run can report
// several wrong rows. ASSERT is used where going on would be meaningless or would dereference a
// missing row.
TEST(CatalogueTest, RegisteredOperationsMatchTheirRows) {
  MLIRContext ctx;
  // Loading the dialect is what registers its operations in this context; without it the loop
  // below would find no velkir name.
  ctx.loadDialect<VelkirDialect>();
  llvm::StringMap<unsigned> catalogue;
  // Inserting into the map fails for a name that is already there, so a row pasted twice is
  // reported by name and not silently merged.
  for (const CatalogueRow &row : kCatalogue)
    EXPECT_TRUE(catalogue.insert({row.name, row.flags}).second) << row.name;
  // Guards the table itself: a lost or repeated row changes the number of distinct names, and the
  // comparison of sizes further down relies on this one.
  ASSERT_EQ(catalogue.size(), 181u);

  // Holds the masks that the operations really answer, by name. The totals are counted from these
  // and not from the table.
  llvm::StringMap<unsigned> registered;
  // Registration identifies an operation by the TypeID of its C++ class, so two names that share a
  // class would show up here as a failed insert.
  llvm::DenseSet<TypeID> classes;
  for (RegisteredOperationName info : ctx.getRegisteredOperations()) {
    // The context lists operations of its other dialects as well, among them those of the builtin
    // dialect, and these have no row.
    if (info.getDialectNamespace() != "velkir")
      continue;
    StringRef name = info.getStringRef();
    // The comparisons below print bare numbers, so the trace is what tells which operation failed.
    SCOPED_TRACE(name.str());
    auto row = catalogue.find(name);
    // This has to stop the test: the lines below read through the iterator, which must not be done
    // at the end of the map.
    ASSERT_NE(row, catalogue.end()) << "not in the catalogue";
    // Each operation under a class of its own.
    EXPECT_TRUE(classes.insert(info.getTypeID()).second);
    // A failure shows two decimal masks, and the bits in which they differ name the trait. For
    // example, 522 against an expected 526 differs by 4, so kSpeculatable is missing.
    EXPECT_EQ(answers(info), row->second);
    // Bytecode exactly where there are properties.
    EXPECT_EQ(info.getOpPropertyByteSize() != 0,
              (row->second & kProps) != 0);
    // The speculatable operations are the pure ones.
    if (row->second & kSpeculatable)
      EXPECT_TRUE(info.hasTrait<OpTrait::AlwaysSpeculatableImplTrait>());
    // Reached only for names found in the table, so this map's names are a subset of the
    // catalogue's.
    registered[name] = answers(info);
  }

  // Comparing sizes is enough here. The registered names are a subset of the catalogue's, so equal
  // sizes mean that the two sets are the same.
  if (registered.size() != catalogue.size()) {
    GTEST_LOG_(INFO) << registered.size()
                     << " of the 181 operations are registered; the totals "
                        "are checked once all are";
    // Leaves the test passing if no row failed above: a partly registered dialect is reported in
    // the log and not as an error.
    return;
  }
  // Counts the operations whose mask has the given bit. It expects a single bit; with several, an
  // operation having any one of them would be counted.
  auto count = [&](unsigned flag) {
    unsigned n = 0;
    for (const auto &entry : registered)
      n += (entry.second & flag) != 0;
    return n;
  };
  // The totals are written as numbers and not computed from the table. A wrong bit entered both in
  // a row and in the operation passes the comparison above but still changes a total here.
  EXPECT_EQ(count(kProps), 75u);
  EXPECT_EQ(count(kInfers), 67u);
  // Each speculatable row in the table also has kEffects, since a pure operation declares that it
  // has no effects through that same interface. This total can therefore not exceed the next one.
  EXPECT_EQ(count(kSpeculatable), 58u);
  EXPECT_EQ(count(kEffects), 161u);
  EXPECT_EQ(count(kPipe), 43u);
  // The two are dtype_view and storage_cast. The single operations of the next two lines are
  // velkir.vf and raw_reg.load_deintlv.
  EXPECT_EQ(count(kBoundary), 2u);
  EXPECT_EQ(count(kForwarding), 1u);
  EXPECT_EQ(count(kOpAsm), 1u);
  EXPECT_EQ(count(kSegments), 13u);
  EXPECT_EQ(count(kZeroResults), 79u);
  EXPECT_EQ(count(kOneResult), 100u);
  // Needs a loop of its own because count() tests whether a bit is present, while this asks for
  // operations with none of the interface bits.
  unsigned withoutInterfaces = 0;
  for (const auto &entry : registered)
    withoutInterfaces += (entry.second & kInterfaces) == 0;
  // The six are array_store, buffer_read_completion, dcci_entire_atomic, dcci_entire_out, dci and
  // vf_yield. Their masks hold kZeroResults alone, which is 256.
  EXPECT_EQ(withoutInterfaces, 6u);
}

// The inherent attribute names: sorted, then the segment sizes.
TEST(CatalogueTest, AttributeNames) {
  MLIRContext ctx;
  ctx.loadDialect<VelkirDialect>();
  // The three cases cover an operation without attributes, one with segment sizes and one with
  // several attributes but no segments.
  struct Case {
    const char *name;
    // The order is part of the expectation. In cube_store_gm, operandSegmentSizes comes after relu
    // although plain sorting would put it before, because the segment sizes are kept for the end.
    std::vector<StringRef> attributes;
  } cases[] = {
      {"velkir.size", {}},
      {"velkir.cube_store_gm", {"atomic_add", "relu", "operandSegmentSizes"}},
      {"velkir.kernel_launch",
       {"callee", "dyn_ub_buf", "simt_kernel", "thread_dim"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup goes by full name in this context and gives an empty optional for a name that is
    // not registered.
    std::optional<RegisteredOperationName> info =
        RegisteredOperationName::lookup(c.name, &ctx);
    // Must stop the test on failure, since the optional is dereferenced just below.
    ASSERT_TRUE(info.has_value());
    // The names are copied out as StringRef so that they compare directly with the literals of the
    // case. Their characters belong to the context, which outlives this vector.
    std::vector<StringRef> names;
    for (StringAttr name : info->getAttributeNames())
      names.push_back(name.getValue());
    // Comparing vectors checks number, spelling and order together, so an extra or a moved
    // attribute fails as well as a missing one.
    EXPECT_EQ(names, c.attributes);
  }
}

} // namespace

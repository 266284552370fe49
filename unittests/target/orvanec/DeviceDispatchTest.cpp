//===- DeviceDispatchTest.cpp - the device operation dispatcher ----------===//

#include "EmitterTestSupport.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/Builders.h"
#include "llvm/ADT/StringSet.h"

using namespace mlir;
using ::tolvern::test::EmitterTest;

namespace {

// Checks the dispatcher that turns one device operation into OrvaneC text, first as a table and
// then by behaviour. The table test compares the two name lists above with the handlers looked up
// by operation class, in both directions. The other tests parse a small function, give its
// arguments printed names, hand a single operation to emitter.emitDeviceOp, and then compare three
// results: the returned flag, the text from out() and the messages in errors. Intra-block
// operations are assembled by a builder helper instead of being parsed, and their text also
// depends on the core guard and indentation set on the emitter before the call.
class DeviceDispatchTest : public EmitterTest {};

/// Every operation class the dispatcher has a form for.
constexpr const char *kDispatchClasses[] = {
    "arith.addf", "arith.addi", "arith.andi", "arith.bitcast", "arith.cmpf",
    "arith.cmpi", "arith.constant", "arith.divf", "arith.divsi", "arith.divui",
    "arith.extf", "arith.extsi", "arith.extui", "arith.fptosi", "arith.fptoui",
    "arith.index_cast", "arith.index_castui", "arith.maxnumf", "arith.maxsi",
    "arith.maxui", "arith.minnumf", "arith.minsi", "arith.minui", "arith.mulf",
    "arith.muli", "arith.negf", "arith.ori", "arith.remf", "arith.remsi",
    "arith.remui", "arith.select", "arith.sitofp", "arith.subf", "arith.subi",
    "arith.truncf", "arith.trunci", "arith.uitofp", "arith.xori",
    "arith.shli", "arith.shrui", "arith.shrsi", "arith.ceildivui",
    "arith.ceildivsi", "arith.floordivsi", "arith.maximumf", "arith.minimumf",
    "memref.alloc", "memref.load", "memref.store", "orvcube.copy_gm2l1",
    "orvcube.copy_gm2l1_burst", "orvcube.copy_gm2l1_burst_loop",
    "orvcube.copy_gm2l1_highdim", "orvcube.copy_l0c2gm", "orvcube.copy_l0c2l1",
    "orvcube.copy_l0c2ub", "orvcube.copy_l12bt", "orvcube.copy_l12bt_size",
    "orvcube.copy_l12fb", "orvcube.copy_l12fb_size", "orvcube.copy_l12gm",
    "orvcube.copy_l12l0a", "orvcube.copy_l12l0b", "orvcube.copy_l12l0b_trans",
    "orvcube.copy_l12ub", "orvcube.copy_l13d_l0a", "orvcube.enable_fp8",
    "orvcube.enable_zf32", "orvcube.enable_zuf8", "orvcube.fill_l1",
    "orvcube.get_buf", "orvcube.init", "orvcube.mmad", "orvcube.release_buf",
    "orvcube.set_fp32_mode", "orvcube.set_gm2l1_loop1_stride",
    "orvcube.set_gm2l1_loop2_stride", "orvcube.set_gm2l1_loop_size",
    "orvcube.set_gm2l1_nz_para", "orvcube.set_gm2l1_pad",
    "orvcube.set_l0c2gm_channel_para", "orvcube.set_l0c2gm_config",
    "orvcube.set_l0c2gm_lrelu_alpha", "orvcube.set_l0c2gm_nz2nd",
    "orvcube.set_l0c2gm_quant_post", "orvcube.set_l0c2gm_relu_alpha",
    "orvcube.set_l0c_copy_channel_para", "orvcube.set_l0c_copy_nz_para",
    "orvcube.set_l0c_copy_params", "orvcube.set_l0c_copy_prequant",
    "orvcube.set_l0c_copy_prequant_scale", "orvcube.set_l12l0_padding_val",
    "orvcube.set_l12l0a_3d_padding", "orvcube.set_l13d_fmatrix",
    "orvcube.set_l13d_fmatrix_b", "orvcube.set_l13d_padding",
    "orvcube.set_l13d_rpt", "orvcube.set_l13d_size", "orvcube.set_l3d_rpt_b",
    "orvcube.set_mmad_direction", "orvcube.set_zf32_round_mode",
    "orvcube.ssbuf_load", "orvcube.ssbuf_store", "orvcube.sync_all",
    "orvcube.sync_block_arrive", "orvcube.sync_block_wait",
    "orvcube.sync_intra_arrive", "orvcube.sync_intra_wait",
    "orvcube.sync_notify", "orvcube.sync_pipe", "orvcube.sync_wait",
    "orvscalar.atomic_add", "orvscalar.atomic_and", "orvscalar.atomic_cas",
    "orvscalar.atomic_dec", "orvscalar.atomic_exch", "orvscalar.atomic_inc",
    "orvscalar.atomic_max", "orvscalar.atomic_min", "orvscalar.atomic_or",
    "orvscalar.atomic_sub", "orvscalar.atomic_xor", "orvscalar.bind_gm_ptr",
    "orvscalar.bind_local_ptr", "orvscalar.bitcast_memref",
    "orvscalar.clear_nthbit", "orvscalar.clz", "orvscalar.cube_busy_wait",
    "orvscalar.dcci_entire_atomic", "orvscalar.dcci_entire_out",
    "orvscalar.dcci_single", "orvscalar.dci", "orvscalar.debug_store_scalar",
    "orvscalar.dump_tensor", "orvscalar.ffs", "orvscalar.ffz",
    "orvscalar.float2int32", "orvscalar.get_block_idx",
    "orvscalar.get_block_num", "orvscalar.get_core_id",
    "orvscalar.get_squeeze_status", "orvscalar.get_status",
    "orvscalar.get_subblock_dim", "orvscalar.get_subblock_id",
    "orvscalar.get_system_cycle", "orvscalar.get_vf_len", "orvscalar.is_aic",
    "orvscalar.is_aiv", "orvscalar.load_dev", "orvscalar.memref_store",
    "orvscalar.popc", "orvscalar.read_nbi", "orvscalar.scalar_ptr",
    "orvscalar.set_nthbit", "orvscalar.sflbits", "orvscalar.store_dev",
    "orvscalar.try_wait", "orvscalar.vec_busy_wait", "orvscalar.write_nbi",
    "orvscalar.xcomm_drain", "orvscalar.xcomm_init", "orvscalar.zero_bits_cnt",
    "orvsimt.abs", "orvsimt.activemask", "orvsimt.all", "orvsimt.any",
    "orvsimt.atan2", "orvsimt.atomic", "orvsimt.ballot", "orvsimt.bitcast",
    "orvsimt.block_dim", "orvsimt.block_idx", "orvsimt.cache_load",
    "orvsimt.cache_store", "orvsimt.cast", "orvsimt.ceil", "orvsimt.cos",
    "orvsimt.dcci_single", "orvsimt.exp", "orvsimt.exp10", "orvsimt.exp2",
    "orvsimt.floor", "orvsimt.fmax", "orvsimt.fmin", "orvsimt.fmod",
    "orvsimt.lane_id", "orvsimt.lanemask_eq", "orvsimt.lanemask_ge",
    "orvsimt.lanemask_gt", "orvsimt.lanemask_le", "orvsimt.lanemask_lt",
    "orvsimt.load", "orvsimt.log", "orvsimt.log10", "orvsimt.log2",
    "orvsimt.math_binary", "orvsimt.math_multi", "orvsimt.math_quaternary",
    "orvsimt.math_ternary", "orvsimt.math_unary", "orvsimt.nan", "orvsimt.nop",
    "orvsimt.pow", "orvsimt.reduce_add", "orvsimt.reduce_max",
    "orvsimt.reduce_min", "orvsimt.rsqrt", "orvsimt.shfl", "orvsimt.shfl_down",
    "orvsimt.shfl_up", "orvsimt.shfl_xor", "orvsimt.sin", "orvsimt.sqrt",
    "orvsimt.store", "orvsimt.syncthreads", "orvsimt.tan", "orvsimt.tanh",
    "orvsimt.thread_dim", "orvsimt.thread_idx", "orvsimt.threadfence",
    "orvsimt.threadfence_block", "orvsimt.trunc", "orvsimt.vector_extract",
    "orvsimt.vector_pack", "orvsimt.vf", "orvsimt.warp_size", "orvvec.abs",
    "orvvec.abs_sub", "orvvec.add", "orvvec.add_scalar", "orvvec.addc",
    "orvvec.addr_gen", "orvvec.and", "orvvec.arange", "orvvec.axpy",
    "orvvec.axpy_two_address", "orvvec.cast", "orvvec.ceil", "orvvec.cmp_eq",
    "orvvec.cmp_eq_scalar", "orvvec.cmp_ge", "orvvec.cmp_ge_scalar",
    "orvvec.cmp_gt", "orvvec.cmp_gt_scalar", "orvvec.cmp_le",
    "orvvec.cmp_le_scalar", "orvvec.cmp_lt", "orvvec.cmp_lt_scalar",
    "orvvec.cmp_ne", "orvvec.cmp_ne_scalar", "orvvec.copy",
    "orvvec.copy_gm2ub", "orvvec.copy_gm2ub_loop", "orvvec.copy_gm2ub_nddma",
    "orvvec.copy_ub2gm", "orvvec.copy_ub2l1", "orvvec.copy_ub2l1_strided",
    "orvvec.create_mask", "orvvec.cumulative_histogram", "orvvec.deintlv",
    "orvvec.div", "orvvec.dump_reg", "orvvec.dump_tensor", "orvvec.duplicate",
    "orvvec.duplicate_scalar", "orvvec.duplicate_scalar_nomask", "orvvec.exp",
    "orvvec.exp_sub", "orvvec.floor", "orvvec.frequency_histogram",
    "orvvec.gather", "orvvec.gather_datablock", "orvvec.gather_reg",
    "orvvec.get_buf", "orvvec.init", "orvvec.intlv", "orvvec.leakyrelu",
    "orvvec.ln", "orvvec.loadalign", "orvvec.loadalign_brc",
    "orvvec.loadalign_deintlv", "orvvec.loadalign_downsample",
    "orvvec.loadalign_mask", "orvvec.loadalign_strided",
    "orvvec.loadalign_unpack", "orvvec.loadalign_upsample",
    "orvvec.loadunalign", "orvvec.loadunalign_init", "orvvec.madd",
    "orvvec.madd_two_address", "orvvec.mask_and", "orvvec.mask_deintlv",
    "orvvec.mask_intlv", "orvvec.mask_not", "orvvec.mask_or",
    "orvvec.mask_xor", "orvvec.max", "orvvec.max_scalar", "orvvec.mem_bar",
    "orvvec.min", "orvvec.min_scalar", "orvvec.mul", "orvvec.mul_scalar",
    "orvvec.mula", "orvvec.mula_two_address", "orvvec.mull", "orvvec.neg",
    "orvvec.not", "orvvec.or", "orvvec.pack", "orvvec.pair_reduce_sum",
    "orvvec.prelu", "orvvec.reduce_max", "orvvec.reduce_max_datablock",
    "orvvec.reduce_min", "orvvec.reduce_min_datablock", "orvvec.reduce_sum",
    "orvvec.reduce_sum_datablock", "orvvec.reinterpret", "orvvec.release_buf",
    "orvvec.relu", "orvvec.rint", "orvvec.round", "orvvec.scatter",
    "orvvec.select", "orvvec.set_copy_pad_val", "orvvec.shl", "orvvec.shr",
    "orvvec.sqrt", "orvvec.squeeze", "orvvec.squeeze_store_reg",
    "orvvec.ssbuf_load", "orvvec.ssbuf_store", "orvvec.store_unalign",
    "orvvec.store_unalign_begin", "orvvec.store_unalign_post",
    "orvvec.storealign", "orvvec.storealign_1st", "orvvec.storealign_intlv",
    "orvvec.storealign_mask", "orvvec.storealign_pack",
    "orvvec.storealign_squeeze_status", "orvvec.storealign_strided",
    "orvvec.sub", "orvvec.subc", "orvvec.sync_all", "orvvec.sync_block_arrive",
    "orvvec.sync_block_wait", "orvvec.sync_intra_arrive",
    "orvvec.sync_intra_wait", "orvvec.sync_notify", "orvvec.sync_pipe",
    "orvvec.sync_wait", "orvvec.trunc", "orvvec.unpack", "orvvec.unsqueeze",
    "orvvec.update_mask", "orvvec.vf", "orvvec.xor", "scf.for", "scf.if",
    "scf.while", "scf.yield", "velkir.alloc_array", "velkir.array_load",
    "velkir.array_store", "velkir.datastruct_alloc", "velkir.datastruct_get",
    "velkir.datastruct_ref_load", "velkir.datastruct_ref_store",
    "velkir.datastruct_set", "velkir.extract_address", "velkir.extract_dim",
    "velkir.extract_pointer", "velkir.scalar_storage_cast"
};

/// Rows whose forms are built with the dispatcher: VF calls, structured
/// control flow, the unit initialisations, the cube and vector control
/// forms, the functional multiply-accumulate errors and scf.yield. The
/// printers add the other rows.
constexpr const char *kDispatcherRows[] = {
    "orvvec.vf", "orvsimt.vf", "scf.for", "scf.if", "scf.while", "scf.yield",
    "orvvec.init", "orvcube.init", "orvvec.create_mask",
    "orvvec.squeeze_store_reg", "orvvec.sync_notify", "orvvec.sync_wait",
    "orvcube.sync_notify", "orvcube.sync_wait", "orvvec.sync_pipe",
    "orvcube.sync_pipe", "orvvec.mem_bar", "orvvec.sync_all",
    "orvcube.sync_all", "orvcube.enable_zf32", "orvcube.set_zf32_round_mode",
    "orvcube.set_fp32_mode", "orvcube.enable_zuf8", "orvcube.enable_fp8",
    "orvcube.set_mmad_direction", "orvvec.madd", "orvvec.mula", "orvvec.axpy",
    // Scalar arithmetic, vector memory, binary and data movement printers.
    "arith.addf", "arith.addi", "arith.andi", "arith.bitcast", "arith.cmpf",
    "arith.cmpi", "arith.constant", "arith.divf", "arith.divsi", "arith.divui",
    "arith.extf", "arith.extsi", "arith.extui", "arith.fptosi", "arith.fptoui",
    "arith.index_cast", "arith.index_castui", "arith.maxnumf", "arith.maxsi",
    "arith.maxui", "arith.minnumf", "arith.minsi", "arith.minui", "arith.mulf",
    "arith.muli", "arith.negf", "arith.ori", "arith.remf", "arith.remsi",
    "arith.remui", "arith.select", "arith.sitofp", "arith.subf", "arith.subi",
    "arith.truncf", "arith.trunci", "arith.uitofp", "arith.xori",
    "orvvec.addr_gen", "orvvec.loadalign", "orvvec.loadalign_brc",
    "orvvec.loadalign_deintlv", "orvvec.loadalign_downsample",
    "orvvec.loadalign_mask", "orvvec.loadalign_strided",
    "orvvec.loadalign_unpack", "orvvec.loadalign_upsample",
    "orvvec.storealign", "orvvec.storealign_1st", "orvvec.storealign_intlv",
    "orvvec.storealign_mask", "orvvec.storealign_pack",
    "orvvec.storealign_strided", "orvvec.add", "orvvec.sub", "orvvec.mul",
    "orvvec.div", "orvvec.max", "orvvec.min", "orvvec.abs_sub",
    "orvvec.prelu", "orvvec.exp_sub", "orvvec.and", "orvvec.or", "orvvec.xor",
    "orvvec.select", "orvvec.shl", "orvvec.shr", "orvvec.copy_gm2ub",
    "orvvec.copy_gm2ub_loop", "orvvec.copy_gm2ub_nddma",
    "orvvec.set_copy_pad_val", "orvvec.copy_ub2gm", "orvvec.copy_ub2l1",
    "orvvec.copy_ub2l1_strided",
    // Cube multiply, L0C, GM to L1 and L1 outbound printers.
    "orvcube.mmad", "orvcube.copy_l0c2gm", "orvcube.copy_l0c2ub",
    "orvcube.copy_l0c2l1", "orvcube.copy_gm2l1", "orvcube.copy_gm2l1_burst",
    "orvcube.copy_gm2l1_burst_loop", "orvcube.copy_gm2l1_highdim",
    "orvcube.fill_l1", "orvcube.copy_l12gm", "orvcube.copy_l12l0a",
    "orvcube.copy_l13d_l0a", "orvcube.copy_l12l0b", "orvcube.copy_l12l0b_trans",
    "orvcube.copy_l12bt", "orvcube.copy_l12bt_size", "orvcube.copy_l12fb",
    "orvcube.copy_l12fb_size", "orvcube.copy_l12ub",
    // Vector two-address, compare, mask, pack, carry, unary, reduction,
    // duplicate, scalar-operand, cast, interleave, arange and histogram
    // printers.
    "orvvec.madd_two_address", "orvvec.mula_two_address", "orvvec.cmp_gt",
    "orvvec.cmp_ge", "orvvec.cmp_eq", "orvvec.cmp_le", "orvvec.cmp_lt",
    "orvvec.cmp_ne", "orvvec.mask_and", "orvvec.mask_or", "orvvec.mask_xor",
    "orvvec.mask_not", "orvvec.pack", "orvvec.unpack", "orvvec.unsqueeze",
    "orvvec.addc", "orvvec.subc", "orvvec.mull", "orvvec.exp", "orvvec.ln",
    "orvvec.sqrt", "orvvec.relu", "orvvec.abs", "orvvec.neg", "orvvec.not",
    "orvvec.copy", "orvvec.ceil", "orvvec.floor", "orvvec.trunc",
    "orvvec.round", "orvvec.rint", "orvvec.reduce_max", "orvvec.reduce_sum",
    "orvvec.reduce_min", "orvvec.reduce_max_datablock",
    "orvvec.reduce_sum_datablock", "orvvec.reduce_min_datablock",
    "orvvec.pair_reduce_sum", "orvvec.duplicate", "orvvec.duplicate_scalar",
    "orvvec.duplicate_scalar_nomask", "orvvec.mul_scalar",
    "orvvec.add_scalar", "orvvec.max_scalar", "orvvec.min_scalar",
    "orvvec.leakyrelu", "orvvec.cmp_eq_scalar", "orvvec.cmp_gt_scalar",
    "orvvec.cmp_ge_scalar", "orvvec.cmp_lt_scalar", "orvvec.cmp_le_scalar",
    "orvvec.cmp_ne_scalar", "orvvec.axpy_two_address", "orvvec.cast",
    "orvvec.reinterpret", "orvvec.intlv", "orvvec.deintlv",
    "orvvec.mask_intlv", "orvvec.mask_deintlv", "orvvec.squeeze",
    "orvvec.arange", "orvvec.frequency_histogram",
    "orvvec.cumulative_histogram",
    // Data-struct access, busy waits, unaligned and indexed vector access,
    // synchronization and locks, and cube setters.
    "velkir.datastruct_get", "velkir.datastruct_set",
    "velkir.datastruct_ref_load", "velkir.datastruct_ref_store",
    "orvscalar.cube_busy_wait", "orvscalar.vec_busy_wait",
    "orvvec.loadunalign_init", "orvvec.loadunalign",
    "orvvec.store_unalign_begin", "orvvec.store_unalign",
    "orvvec.store_unalign_post", "orvvec.storealign_squeeze_status",
    "orvvec.update_mask", "orvvec.gather", "orvvec.gather_reg",
    "orvvec.gather_datablock", "orvvec.scatter", "orvvec.sync_intra_arrive",
    "orvvec.sync_intra_wait", "orvvec.get_buf", "orvvec.release_buf",
    "orvvec.sync_block_arrive", "orvvec.sync_block_wait",
    "orvcube.sync_intra_arrive", "orvcube.sync_intra_wait", "orvcube.get_buf",
    "orvcube.release_buf", "orvcube.sync_block_arrive",
    "orvcube.sync_block_wait", "orvcube.set_gm2l1_loop1_stride",
    "orvcube.set_gm2l1_loop2_stride", "orvcube.set_gm2l1_loop_size",
    "orvcube.set_gm2l1_nz_para", "orvcube.set_gm2l1_pad",
    "orvcube.set_l0c_copy_nz_para", "orvcube.set_l0c_copy_channel_para",
    "orvcube.set_l0c2gm_channel_para", "orvcube.set_l0c2gm_config",
    "orvcube.set_l0c2gm_nz2nd", "orvcube.set_l0c2gm_quant_post",
    "orvcube.set_l0c2gm_relu_alpha", "orvcube.set_l0c_copy_params",
    "orvcube.set_l0c_copy_prequant", "orvcube.set_l0c_copy_prequant_scale",
    "orvcube.set_l12l0_padding_val", "orvcube.set_l12l0a_3d_padding",
    "orvcube.set_l13d_padding", "orvcube.set_l13d_size",
    "orvcube.set_l3d_rpt_b", "orvcube.set_l0c2gm_lrelu_alpha",
    "orvcube.set_l13d_fmatrix", "orvcube.set_l13d_fmatrix_b",
    "orvcube.set_l13d_rpt",
    // SIMT operation, math and conversion forms.
    "orvsimt.thread_idx", "orvsimt.thread_dim", "orvsimt.block_idx",
    "orvsimt.block_dim", "orvsimt.load", "orvsimt.store",
    "orvsimt.syncthreads", "orvsimt.threadfence", "orvsimt.threadfence_block",
    "orvsimt.reduce_add", "orvsimt.reduce_max", "orvsimt.reduce_min",
    "orvsimt.shfl", "orvsimt.shfl_up", "orvsimt.shfl_down", "orvsimt.shfl_xor",
    "orvsimt.all", "orvsimt.any", "orvsimt.ballot", "orvsimt.activemask",
    "orvsimt.lane_id", "orvsimt.lanemask_eq", "orvsimt.lanemask_le",
    "orvsimt.lanemask_lt", "orvsimt.lanemask_ge", "orvsimt.lanemask_gt",
    "orvsimt.cache_load", "orvsimt.cache_store", "orvsimt.nop",
    "orvsimt.warp_size", "orvsimt.dcci_single", "orvsimt.atomic",
    "orvsimt.pow", "orvsimt.atan2", "orvsimt.fmin", "orvsimt.fmax",
    "orvsimt.fmod", "orvsimt.math_unary", "orvsimt.math_binary",
    "orvsimt.math_ternary", "orvsimt.math_multi", "orvsimt.math_quaternary",
    "orvsimt.sqrt", "orvsimt.rsqrt", "orvsimt.exp", "orvsimt.log",
    "orvsimt.abs", "orvsimt.sin", "orvsimt.cos", "orvsimt.tan", "orvsimt.tanh",
    "orvsimt.floor", "orvsimt.ceil", "orvsimt.trunc", "orvsimt.exp2",
    "orvsimt.exp10", "orvsimt.log2", "orvsimt.log10", "orvsimt.nan",
    "orvsimt.vector_pack", "orvsimt.vector_extract", "orvsimt.bitcast",
    "orvsimt.cast",
};

// The comparison runs both ways. Each listed name must have a handler, and the number of handlers
// must equal the number of listed names that have one, so a handler for an unlisted class fails as
// well. Adding a form therefore means adding its name to kDispatchClasses and raising the literal
// counts in this test.
TEST_F(DeviceDispatchTest, TableCoversTheClassesOfTheSystem) {
  // Holds the names of kDispatchClasses for two uses: finding duplicates while it is filled, and
  // the membership check on kDispatcherRows afterwards.
  llvm::StringSet<> listed;
  for (const char *name : kDispatchClasses) {
    // insert returns a pair whose second member is false when the name was already present. A
    // repeated name is reported here and does not grow the set, which keeps the size check below a
    // count of distinct names.
    EXPECT_TRUE(listed.insert(name).second) << name << " listed twice";
    // The lookup is empty for a name that no dialect loaded in ctx defines, so a misspelt entry
    // shows up here. EXPECT instead of ASSERT lets one run report all such names.
    EXPECT_TRUE(RegisteredOperationName::lookup(name, &ctx))
        << name << " is not a registered operation";
  }
  // The literal guards against silent shrinking: if a name and its handler were both removed, the
  // comparisons between list and handlers would still agree, but this count would not.
  EXPECT_EQ(listed.size(), 375u);

  // Checks the second list row by row, so that a lost handler is reported under its operation
  // name; the totals further down could only show that some number is off.
  for (const char *name : kDispatcherRows) {
    EXPECT_TRUE(listed.contains(name)) << name;
    // The handler query takes the TypeID of an operation class, not its name, so the name has to
    // be resolved through the context first.
    std::optional<RegisteredOperationName> info =
        RegisteredOperationName::lookup(name, &ctx);
    // This has to be an ASSERT, because the next check dereferences the optional. On failure it
    // leaves the whole test, and the totals below are not compared in that run.
    ASSERT_TRUE(info) << name;
    EXPECT_TRUE(orvanec::hasDeviceOpHandler(info->getTypeID())) << name;
  }
  // Every row is a class of the table.
  unsigned rows = 0;
  // Counts the listed names that have a handler. Names that are not registered are skipped, since
  // the first loop has already reported them. The query's result adds 0 or 1, so 375 names of
  // which one lacks a handler give 374 rows.
  for (const char *name : kDispatchClasses)
    if (std::optional<RegisteredOperationName> info =
            RegisteredOperationName::lookup(name, &ctx))
      rows += orvanec::hasDeviceOpHandler(info->getTypeID());
  // Catches handlers for classes missing from kDispatchClasses. With one such extra handler the
  // dispatcher would report 376 while the loop above still found 375.
  EXPECT_EQ(orvanec::getDeviceOpHandlerCount(), rows);
  // Only a lower bound, because kDispatcherRows may be shorter than the full table; a name that is
  // in kDispatchClasses alone is still covered by the totals.
  EXPECT_GE(rows, std::size(kDispatcherRows));
  // Every class of the system has its form.
  EXPECT_EQ(orvanec::getDeviceOpHandlerCount(), 375u);
  // Read together with the set size: 375 distinct names and 375 hits leave no listed name without
  // a handler.
  EXPECT_EQ(rows, 375u);
}

// The loop is there only to give scf.yield a valid parent. It carries no iteration values, so the
// yield has no operands to pass on, and the yield is emitted by itself, which keeps text of the
// loop out of the output.
TEST_F(DeviceDispatchTest, YieldWritesNothing) {
  parse(R"mlir(
    func.func @k(%lb: index, %ub: index, %step: index) {
      scf.for %i = %lb to %ub step %step {
        scf.yield
      }
      return
    }
  )mlir");
  // The returned flag tells an operation that is handled but writes nothing from one that is
  // refused, since empty output alone would fit both.
  EXPECT_TRUE(emitter.emitDeviceOp(first<scf::YieldOp>()));
  EXPECT_EQ(out(), "");
  EXPECT_TRUE(errors.empty());
}

// A pointer that a non-descriptor operation reads is not folded away: it
// reaches its class, the alias form, and stands for the argument's pointer
// (the name less "_arg"; a name of just "_arg" stays whole).
TEST_F(DeviceDispatchTest, ExtractPointerWithOtherUsersReachesItsClass) {
  // Both arguments have the same tensor type, so the two extracts differ only in the name bound to
  // their source. Each result has its own "test.use" reader, which is what keeps the pointer from
  // being folded away.
  parse(R"mlir(
    !t = !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
    func.func @k(%t: !t, %u: !t) {
      %p = velkir.extract_pointer %t : !t
      "test.use"(%p) : (!velkir.ptr<ub, f16>) -> ()
      %q = velkir.extract_pointer %u : !t
      "test.use"(%q) : (!velkir.ptr<ub, f16>) -> ()
      return
    }
  )mlir");
  // Names are given in argument order: %t becomes "gm3_arg" and %u becomes "_arg".
  bindArguments("k", {"gm3_arg", "_arg"});
  SmallVector<velkir::ExtractPointerOp> extracts;
  // The walk meets the operations in block order, so index 0 is the extract from %t and index 1
  // the one from %u. The name checks below rely on that order.
  func("k").walk([&](velkir::ExtractPointerOp op) { extracts.push_back(op); });
  for (velkir::ExtractPointerOp extract : extracts)
    EXPECT_TRUE(emitter.emitDeviceOp(extract));
  // The alias form works through valueNames: the result is mapped to a name and no statement is
  // written. Dropping the four characters of "_arg" from "gm3_arg" leaves "gm3".
  EXPECT_EQ(emitter.valueNames.lookup(extracts[0].getResult()), "gm3");
  // Dropping the suffix here would leave an empty name, which could not be printed as an
  // identifier, so the whole name is kept.
  EXPECT_EQ(emitter.valueNames.lookup(extracts[1].getResult()), "_arg");
  // Two successful emissions without any text show that the alias exists only as an entry in the
  // name map.
  EXPECT_EQ(out(), "");
  EXPECT_TRUE(errors.empty());
}

/// The intra-block operations do not parse with velkir loaded, so they are
/// built here, with the array and element index as operands 1 and 2.
class IntraBlockTest : public DeviceDispatchTest {
protected:
  // Parses a function k with three arguments and puts the operation called name at the start of
  // its body, with those arguments as operands 0 to 2. The operation is created without running a
  // verifier, which is what lets tests build one with missing or malformed attributes. Pass marked
  // as false to leave out the intra-block marker.
  Operation *build(StringRef name, ArrayRef<NamedAttribute> attrs,
                   bool marked = true) {
    // All arguments are plain i64, including the one that plays the array. The expected texts
    // depend on the names bound to them, not on their types.
    parse("func.func @k(%q: i64, %a: i64, %i: i64) { return }");
    // Operands 1 and 2 print as "blocks" and "idx", which gives the "blocks[idx]" of the expected
    // calls. The name "q" of operand 0 appears in none of the expected texts.
    bindArguments("k", {"q", "blocks", "idx"});
    Block &entry = func("k").getBody().front();
    OpBuilder builder(&ctx);
    // The body holds only the return, which must stay last as the terminator, so the new operation
    // goes in front of it.
    builder.setInsertionPointToStart(&entry);
    // A generic state takes the operation by name with free operands and attributes, so the same
    // helper serves both the init and the call operation.
    OperationState state(builder.getUnknownLoc(), name);
    state.addOperands(entry.getArguments());
    state.addAttributes(attrs);
    // A unit attribute carries no value, so its presence alone is the mark.
    if (marked)
      state.addAttribute(velkir::attr::kIntraBlock, builder.getUnitAttr());
    // Creating through the builder also inserts the operation, so the function's block owns it.
    // Callers must not delete the returned pointer, and it is valid only as long as that function
    // is.
    return builder.create(state);
  }
  // Shortens the attribute lists of the tests. Both strings are stored in ctx, so the arguments
  // need not outlive the call.
  NamedAttribute str(StringRef name, StringRef value) {
    return NamedAttribute(StringAttr::get(&ctx, name),
                          StringAttr::get(&ctx, value));
  }
};

// The two operations differ only in the marker, so the marker alone decides between silent success
// and refusal. The intra-block names are not in kDispatchClasses and thus are not part of the 375
// counted above.
TEST_F(IntraBlockTest, InitWritesNothingOnlyWhenMarked) {
  Operation *marked = build("velkir.intrablock_init", {});
  EXPECT_TRUE(emitter.emitDeviceOp(marked));
  EXPECT_EQ(out(), "");
  // Without the marker the operation ends in the general message for unsupported operations, which
  // quotes its name.
  Operation *unmarked = build("velkir.intrablock_init", {}, /*marked=*/false);
  EXPECT_FALSE(emitter.emitDeviceOp(unmarked));
  // An ASSERT, because errors[0] is read next. A size of exactly one also shows that the marked
  // operation before it reported nothing.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "unsupported device op in OrvaneC translation: "
                       "'velkir.intrablock_init'");
}

// One row of the call test: two attributes of the operation, the core branch being written, and
// the exact text. An empty expected text still means success, with nothing to write in that place.
struct CallCase {
  const char *pipe; // nullptr: no pipe attribute
  const char *coreType;
  // Becomes emitter.currentCoreGuard; an empty string stands for code outside both core branches.
  const char *guard;
  // Compared in full, so it includes the four leading spaces of one indentation level and the
  // final newline.
  const char *expected;
};

// Joins the operation builder with the value parameter. The test framework creates a new fixture
// object for each CallCase, so the guard and indentation set for one case do not carry over to the
// next.
class IntraBlockCallTest : public IntraBlockTest,
                           public ::testing::WithParamInterface<CallCase> {};

// The method is written with its pipe only in the branch of the core that core_type selects; the
// other branch gets the method name with "_clone" appended and no pipe. For example, "fixpipe"
// with "aic" gives consumer_wait<PIPE_FIX>() under ORVANE_IS_AIC and consumer_wait_clone() under
// ORVANE_IS_AIV.
TEST_P(IntraBlockCallTest, CallByCoreBranch) {
  const CallCase &c = GetParam();
  SmallVector<NamedAttribute> attrs = {str("method", "consumer_wait"),
                                       str("core_type", c.coreType)};
  // A null pipe leaves the attribute out altogether, which is different from an empty string; the
  // call then falls back to PIPE_ALL.
  if (c.pipe)
    attrs.push_back(str("pipe", c.pipe));
  Operation *op = build("velkir.intrablock_call", attrs);
  // Guard and indentation are emitter state, not part of the operation, so they must be set before
  // emitDeviceOp writes the call.
  emitter.currentCoreGuard = c.guard;
  emitter.indentLevel = 1;
  // Success is expected for every row, including the one with an empty guard: having nothing to
  // write outside a core branch is no error.
  EXPECT_TRUE(emitter.emitDeviceOp(op));
  EXPECT_EQ(out(), c.expected);
  EXPECT_TRUE(errors.empty());
}

// The rows cover the pipe spellings and the choice of core. "fixpipe" becomes PIPE_FIX and "mte2"
// becomes PIPE_MTE2, while "p_null" becomes P_NULL without the PIPE_ prefix. An empty core type
// counts as the vector core, so its call under ORVANE_IS_AIV is the full one and not the clone.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntraBlockCallTest,
    ::testing::Values(
        CallCase{"fixpipe", "aic", "ORVANE_IS_AIC",
                 "    blocks[idx].consumer_wait<PIPE_FIX>();\n"},
        CallCase{"fixpipe", "aic", "ORVANE_IS_AIV",
                 "    blocks[idx].consumer_wait_clone();\n"},
        CallCase{"fixpipe", "aic", "", ""},
        CallCase{"p_null", "aiv", "ORVANE_IS_AIV",
                 "    blocks[idx].consumer_wait<P_NULL>();\n"},
        CallCase{nullptr, "aiv", "ORVANE_IS_AIV",
                 "    blocks[idx].consumer_wait<PIPE_ALL>();\n"},
        CallCase{"mte2", "", "ORVANE_IS_AIV",
                 "    blocks[idx].consumer_wait<PIPE_MTE2>();\n"},
        // Only "aic" exactly is the cube core.
        CallCase{"mte2", "AIC", "ORVANE_IS_AIC",
                 "    blocks[idx].consumer_wait_clone();\n"}));

// Method and pipe become part of the C text, so each must be a plain identifier. "wait(); x" would
// turn one call into two pieces of code, and "mte2>" would close the template argument early. Each
// refusal must return false and give exactly one message.
TEST_F(IntraBlockTest, CallNeedsIdentifierMethodAndPipe) {
  // Holds a ready attribute list instead of separate fields, so that a case can leave out a
  // required attribute entirely.
  struct Bad {
    SmallVector<NamedAttribute> attrs;
    const char *message;
  };
  // The same message serves for either missing attribute; it names both and does not say which one
  // is absent.
  const char *missing = "intra-block call requires the string attributes "
                        "'method' and 'core_type'";
  // Each row breaks one rule and keeps its other attributes valid. The last one, for example, has
  // a proper method and core type, so the pipe is the only thing left to refuse.
  Bad cases[] = {
      {{str("core_type", "aic")}, missing},
      {{str("method", "consumer_wait")}, missing},
      {{str("method", "wait(); x"), str("core_type", "aic")},
       "intra-block method 'wait(); x' is not a C identifier"},
      {{str("method", "wait"), str("core_type", "aic"), str("pipe", "mte2>")},
       "intra-block pipe must be a string naming a C identifier"},
  };
  for (Bad &bad : cases) {
    // Messages collect in errors from one emission to the next, so without this the size check
    // would fail from the second case on.
    errors.clear();
    Operation *op = build("velkir.intrablock_call", bad.attrs);
    // Matches core_type "aic", so a valid call would be written here. With an empty guard nothing
    // is written even for a good call, and the empty output at the end would prove nothing.
    emitter.currentCoreGuard = "ORVANE_IS_AIC";
    EXPECT_FALSE(emitter.emitDeviceOp(op));
    // Stops before errors[0] is read if no message was given. More than one message for a single
    // bad call is a failure too.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], bad.message);
  }
  // Checked once after the loop for all four cases: a refused call must not leave a partial
  // statement such as "blocks[idx]." behind.
  EXPECT_EQ(out(), "");
}

} // namespace

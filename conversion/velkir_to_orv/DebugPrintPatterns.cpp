//===- DebugPrintPatterns.cpp - debug printing and tensor dumps -----------===//
//
// The debug-print protocol: a GM debug buffer holds, per printer and core,
// a slot of 64 records of 1024 bytes; the slot of a print is
// (printer_id x block_num + block_idx) x 2 + subblock_id and starts at that
// index x 65536 bytes. Every print keeps a counter of the records it wrote
// in a one-element local buffer at the head of the kernel; "ring" prints
// wrap around after 64 records, "stop" prints write nothing once 64 are
// written. The kernel's `velkir.debug_counter_stores` table tells the
// emitter which counter to write back into which counter buffer argument.
//
// `velkir.debug_print` copies the tensor's bytes into the record as raw
// bytes (the record offset counts bytes whatever the element type);
// `velkir.debug_print_scalar` stores one value; `velkir.dump_tensor`
// outside vector functions becomes `orvscalar.dump_tensor`.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/DmaPatterns.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/cube/CubeOperandFormats.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/ops/CopySemantics.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

using namespace mlir;
using namespace mlir::velkir;
using copy_rules::saturatingMul;

/// The framework debug-print byte budget: the only accepted `max_bytes`,
/// the size of one record and the largest payload of one print.
static constexpr int64_t kRecordBytes = 1024;
/// Records per slot, and bytes per slot.
static constexpr int64_t kSlotRecords = 64;
static constexpr int64_t kSlotBytes = kSlotRecords * kRecordBytes;

namespace {

/// The print properties shared by both prints.
struct PrintConfig {
  StringRef mode;
  int64_t maxBytes;
  int64_t printerId;
  bool stop() const { return mode == "stop"; }
};

/// The first problem of a print's properties, or null.
const char *checkPrintConfig(const PrintConfig &config) {
  if (config.mode != "ring" && config.mode != "stop")
    return "only supports mode=\"ring\" or mode=\"stop\"";
  if (config.maxBytes != kRecordBytes)
    return "requires the framework debug-print byte budget";
  // The slot index grows with the printer: a negative one would write
  // before the debug buffer.
  if (config.printerId < 0)
    return "requires a non-negative printer_id";
  return nullptr;
}

/// Reports the kernel's first lowering error on the print `op`.
LogicalResult failPrint(KernelLoweringState &state, Operation *op,
                        const Twine &message) {
  reportFirstLoweringError(state, op, message, LoweringErrorStyle::OpError);
  return failure();
}

/// The print properties of `op`; none for a print that already reported,
/// and after reporting their first problem.
template <typename PrintOpT>
std::optional<PrintConfig> readPrintConfig(PrintOpT op,
                                           KernelLoweringState &state) {
  if (isLoweringReported(state, op))
    return std::nullopt;
  PrintConfig config{op.getMode(), static_cast<int64_t>(op.getMaxBytes()),
                     static_cast<int64_t>(op.getPrinterId())};
  if (const char *problem = checkPrintConfig(config)) {
    (void)failPrint(state, op, problem);
    return std::nullopt;
  }
  return config;
}

/// The shared part of both print lowerings: the buffers' typed addresses,
/// the counter and the record byte offset.
struct PrintLowering {
  Operation *op;
  PatternRewriter &rewriter;
  KernelLoweringState &state;
  Location loc;
  PrintConfig config;
  Value debugAddress;
  Value counterAddress;
  func::FuncOp function;

  /// The typed addresses of the debug and counter buffers and the enclosing
  /// function; false (nothing reported) when one is missing.
  bool prepare(Value debugBuffer, Value counterBuffer) {
    function = op->getParentOfType<func::FuncOp>();
    if (!function || function.isExternal())
      return false;
    debugAddress = materializeTypedAddress(debugBuffer, loc, rewriter, state);
    counterAddress =
        materializeTypedAddress(counterBuffer, loc, rewriter, state);
    return debugAddress && counterAddress;
  }

  /// Builds the counter, registers it and returns the record byte offset
  /// (index); `count` receives the counter's value before this print (i64).
  Value buildRecordOffset(Value &count, memref::AllocOp &counter);
};

} // namespace

Value PrintLowering::buildRecordOffset(Value &count, memref::AllocOp &counter) {
  MLIRContext *context = rewriter.getContext();
  auto counterBufferAlloc = counterAddress.getDefiningOp<memref::AllocOp>();
  if (counterBufferAlloc)
    rewriter.modifyOpInPlace(counterBufferAlloc, [&] {
      counterBufferAlloc->setAttr(attr::kKeepWriterOnly,
                                  UnitAttr::get(context));
    });

  // The counter, zeroed at the head of the kernel.
  {
    OpBuilder::InsertionGuard restore(rewriter);
    rewriter.setInsertionPointToStart(&function.getBody().front());
    auto type = MemRefType::get({1}, rewriter.getI64Type());
    counter = rewriter.create<memref::AllocOp>(loc, type);
    Value zeroIndex = rewriter.create<arith::ConstantIndexOp>(loc, 0);
    Value zero = rewriter.create<arith::ConstantIntOp>(loc, 0, 64);
    rewriter.create<memref::StoreOp>(loc, zero, counter, zeroIndex);
  }
  Value zeroIndex = rewriter.create<arith::ConstantIndexOp>(loc, 0);

  // Registered for the write-back when the counter buffer is a kernel
  // argument.
  IntegerAttr argIndex =
      counterBufferAlloc
          ? counterBufferAlloc->getAttrOfType<IntegerAttr>(attr::kArgIndex)
          : IntegerAttr();
  if (argIndex) {
    SmallVector<Attribute> entries;
    if (auto table =
            function->getAttrOfType<ArrayAttr>(attr::kDebugCounterStores))
      entries.assign(table.begin(), table.end());
    int64_t id = entries.size();
    rewriter.modifyOpInPlace(counter, [&] {
      counter->setAttr(attr::kDebugCounterId, rewriter.getI64IntegerAttr(id));
    });
    entries.push_back(
        rewriter.getArrayAttr({rewriter.getI64IntegerAttr(argIndex.getInt()),
                               rewriter.getI64IntegerAttr(config.printerId),
                               rewriter.getI64IntegerAttr(id)}));
    rewriter.modifyOpInPlace(function, [&] {
      function->setAttr(attr::kDebugCounterStores,
                        rewriter.getArrayAttr(entries));
    });
  }

  // The slot of this printer on this core.
  Type i64 = rewriter.getI64Type();
  auto asIndex = [&](Value value) -> Value {
    return rewriter.create<arith::IndexCastOp>(loc, rewriter.getIndexType(),
                                               value);
  };
  Value blockIdx = asIndex(rewriter.create<orvscalar::GetBlockIdxOp>(loc, i64));
  Value blockNum = asIndex(rewriter.create<orvscalar::GetBlockNumOp>(loc, i64));
  Value subBlock =
      asIndex(rewriter.create<orvscalar::GetSubBlockIdOp>(loc, i64));
  Value printer = createIndexConstant(config.printerId, loc, rewriter);
  Value slot = rewriter.create<arith::MulIOp>(loc, printer, blockNum);
  slot = rewriter.create<arith::AddIOp>(loc, slot, blockIdx);
  slot = rewriter.create<arith::MulIOp>(loc, slot,
                                        createIndexConstant(2, loc, rewriter));
  slot = rewriter.create<arith::AddIOp>(loc, slot, subBlock);
  Value slotBase = rewriter.create<arith::MulIOp>(
      loc, slot, createIndexConstant(kSlotBytes, loc, rewriter));

  // Advance the counter before the record is written, in both modes.
  count = rewriter.create<memref::LoadOp>(loc, counter, zeroIndex);
  Value next = rewriter.create<arith::AddIOp>(
      loc, count, createI64Constant(1, loc, rewriter));
  rewriter.create<memref::StoreOp>(loc, next, counter, zeroIndex);
  Value record = asIndex(count);
  if (!config.stop())
    record = rewriter.create<arith::AndIOp>(
        loc, record, createIndexConstant(kSlotRecords - 1, loc, rewriter));
  Value recordBytes = rewriter.create<arith::MulIOp>(
      loc, record, createIndexConstant(kRecordBytes, loc, rewriter));
  return rewriter.create<arith::AddIOp>(loc, slotBase, recordBytes);
}

/// The root and offset of the view `tensor` of `op`; invalid after the
/// resolver reported, which fails the kernel.
static ResolvedView resolveRootAndOffset(ViewLayoutResolver &resolver,
                                         Value tensor, Operation *op,
                                         KernelLoweringState &state) {
  ResolveRequest request;
  request.needRoot = true;
  request.wantOffset = true;
  ResolvedView view = resolver.resolvePhysicalLayout(tensor, request);
  if (!view.valid) {
    state.failed = true;
    state.reportedOps.insert(op);
  }
  return view;
}

/// Runs `build` directly, or for a "stop" print inside `scf.if` on the
/// counter being below the records of a slot.
static void emitWhileRecordsLeft(bool stop, Value count, Location loc,
                                 RewriterBase &rewriter,
                                 function_ref<void()> build) {
  if (!stop) {
    build();
    return;
  }
  Value left = rewriter.create<arith::CmpIOp>(
      loc, arith::CmpIPredicate::ult, count,
      createI64Constant(kSlotRecords, loc, rewriter));
  OpBuilder::InsertionGuard restore(rewriter);
  auto ifOp = rewriter.create<scf::IfOp>(loc, left, /*withElseRegion=*/false);
  rewriter.setInsertionPoint(ifOp.thenBlock()->getTerminator());
  build();
}

//===----------------------------------------------------------------------===//
// velkir.debug_print_scalar
//===----------------------------------------------------------------------===//

LogicalResult
LowerDebugPrintScalar::matchAndRewrite(DebugPrintScalarOp op,
                                       PatternRewriter &rewriter) const {
  std::optional<PrintConfig> config = readPrintConfig(op, *state);
  if (!config)
    return failure();
  auto fail = [&](const Twine &message) {
    return failPrint(*state, op, message);
  };
  Value value = op->getOperand(0);
  if (!isa<IntegerType, FloatType>(value.getType()))
    return fail("only supports numeric scalar values");
  // A local scalar has no Tensor: its location reads as GM.
  MemLoc source = getTensorMemLoc(op->getOperand(1));
  if (source != MemLoc::gm && source != MemLoc::ub)
    return fail("only supports local, GM, and UB scalar values");

  LoweringScratch scratch(rewriter);
  Location loc = op.getLoc();
  PrintLowering print{op, rewriter, *state, loc, *config};
  if (!print.prepare(op->getOperand(2), op->getOperand(3))) {
    state->reportedOps.insert(op);
    return failure();
  }
  Value count;
  memref::AllocOp counter;
  Value recordOffset = print.buildRecordOffset(count, counter);
  rewriter.modifyOpInPlace(counter, [&] {
    counter->setAttr(attr::kCore, rewriter.getStringAttr("aiv"));
  });
  emitWhileRecordsLeft(config->stop(), count, loc, rewriter, [&] {
    rewriter.create<orvscalar::DebugStoreScalarOp>(
        loc, print.debugAddress, recordOffset, value,
        CoreRoleAttr::get(rewriter.getContext(), CoreRole::aiv));
  });
  rewriter.eraseOp(op);
  scratch.commit();
  return success();
}

//===----------------------------------------------------------------------===//
// velkir.debug_print
//===----------------------------------------------------------------------===//

LogicalResult
LowerDebugPrint::matchAndRewrite(DebugPrintOp op,
                                 PatternRewriter &rewriter) const {
  std::optional<PrintConfig> config = readPrintConfig(op, *state);
  if (!config)
    return failure();
  auto fail = [&](const Twine &message) {
    return failPrint(*state, op, message);
  };
  Value tensor = op->getOperand(0);
  MemLoc memloc = getTensorMemLoc(tensor);
  if (memloc != MemLoc::ub && memloc != MemLoc::l1 && memloc != MemLoc::l0c)
    return fail("only supports UB, L1, and L0C tensors");
  Type elementType =
      cast<velkir::TensorType>(tensor.getType()).getPointer().getDtype();
  // The payload is counted in bytes: elements narrower than a byte have
  // none.
  int64_t eb = getByteAddressableElementSize(elementType);
  if (eb == 0)
    return fail("requires byte-addressable elements");

  Location loc = op.getLoc();
  ViewLayoutResolver resolver(eb * 8, loc, "debug_print source address",
                              /*reportFailures=*/true);
  ResolvedView view = resolveRootAndOffset(resolver, tensor, op, *state);
  if (!view.valid)
    return failure();
  if (!ViewExpr::isConstant(view.offset))
    return fail("requires a statically known source view offset");
  int64_t elementOffset = view.offset->getConstant();

  // Payload P and start O in bytes; a UB copy starts on a 32-byte block.
  // Sizes beyond the budget are cut to it, so products that overflow
  // saturate; the start wraps as the device's address arithmetic does.
  TensorGeometry geometry(tensor);
  int64_t payload = saturatingMul(geometry.elementCount, eb);
  auto start = static_cast<int64_t>(static_cast<uint64_t>(elementOffset) *
                                    static_cast<uint64_t>(eb));
  if (memloc == MemLoc::ub) {
    int64_t below = start & 31;
    if (payload < INT64_MAX - below)
      payload += below;
    start -= below;
  }
  int64_t size = payload >= config->maxBytes ? config->maxBytes
                 : payload <= 0              ? 32
                                             : (payload + 31) / 32 * 32;

  L0CMatrixGeometry matrix;
  if (memloc == MemLoc::l0c) {
    matrix = getL0CMatrixGeometry(tensor, getPhysicalFormat(*state, tensor));
    if (saturatingMul(saturatingMul(matrix.cols, matrix.rows), eb) >
        config->maxBytes)
      return fail("L0C debug_print currently requires the physical payload to "
                  "fit in the framework debug-print byte budget");
  }

  LoweringScratch scratch(rewriter);
  PrintLowering print{op, rewriter, *state, loc, *config};
  Value rootAddress =
      print.prepare(op->getOperand(1), op->getOperand(2))
          ? materializeTypedAddress(view.root, loc, rewriter, *state)
          : Value();
  if (!rootAddress) {
    state->reportedOps.insert(op);
    return failure();
  }
  Value count;
  memref::AllocOp counter;
  Value recordOffset = print.buildRecordOffset(count, counter);
  auto i32 = [&](int64_t value) {
    return createI32Constant(loc, rewriter, static_cast<int32_t>(value));
  };
  emitWhileRecordsLeft(config->stop(), count, loc, rewriter, [&] {
    Operation *copy;
    if (memloc == MemLoc::ub) {
      copy = rewriter.create<orvvec::CopyUB2GMOp>(
          loc, print.debugAddress, recordOffset, rootAddress,
          createIndexConstant(start, loc, rewriter), i32(0), i32(1), i32(size),
          createI64Constant(0, loc, rewriter), i32(size), Value(),
          rewriter.getBoolAttr(false));
    } else if (memloc == MemLoc::l1) {
      copy = rewriter.create<orvcube::CopyL12GMOp>(
          loc, print.debugAddress, recordOffset, rootAddress,
          createIndexConstant(start, loc, rewriter), i32(1),
          i32((size + 31) / 32), i32(0), i32(0));
    } else {
      copy = rewriter.create<orvcube::CopyL0C2GMOp>(
          loc, print.debugAddress, recordOffset, rootAddress,
          createIndexConstant(elementOffset, loc, rewriter), i32(0),
          i32(matrix.cols), i32(matrix.rows), i32(matrix.cols),
          i32(matrix.paddedRows), i32(0), Value(), Value(), Value(),
          /*relu_en=*/false, /*nz2nd_en=*/false, /*nz2dn_en=*/false,
          /*atomic_add=*/false, llvm::APFloat(1.0f));
    }
    // The record offset and the start count bytes, not elements.
    copy->setAttr(attr::kRawByteCopy, rewriter.getUnitAttr());
  });
  rewriter.eraseOp(op);
  scratch.commit();
  return success();
}

//===----------------------------------------------------------------------===//
// velkir.dump_tensor
//===----------------------------------------------------------------------===//

/// The static byte address of the root `root`: a `velkir.make_memref` over
/// a `velkir.make_pointer` of an integer constant.
static std::optional<int64_t> getStaticRootAddress(Value root) {
  auto makeMemRef = root ? root.getDefiningOp<MakeMemRefOp>() : MakeMemRefOp();
  if (!makeMemRef || makeMemRef->getNumOperands() == 0)
    return std::nullopt;
  auto makePointer = makeMemRef->getOperand(0).getDefiningOp<MakePointerOp>();
  if (!makePointer || makePointer->getNumOperands() == 0)
    return std::nullopt;
  Value address = makePointer->getOperand(0);
  if (!isa<IntegerType>(address.getType()))
    return std::nullopt;
  return copy_rules::matchConstantInt(address);
}

LogicalResult
LowerDumpTensor::matchAndRewrite(DumpTensorOp op,
                                 PatternRewriter &rewriter) const {
  // Dumps inside vector functions belong to the vector function lowering.
  if (op->getParentOfType<VfOp>() || isLoweringReported(*state, op))
    return failure();
  Value tensor = op->getOperand(0);
  Value offset = op->getOperand(1);
  Type elementType = getTensorElementType(tensor);
  int64_t eb = elementType && elementType.isInteger(1)
                   ? 1
                   : getElementBitWidth(elementType) / 8;

  Location loc = op.getLoc();
  ViewLayoutResolver resolver(eb * 8, loc, "native dump source",
                              /*reportFailures=*/true);
  ResolvedView view = resolveRootAndOffset(resolver, tensor, op, *state);
  if (!view.valid)
    return failure();

  int64_t alignment = 0;
  MemLoc memloc = getTensorMemLoc(tensor);
  if (memloc == MemLoc::l0c)
    alignment = 1024;
  else if (memloc == MemLoc::ub || memloc == MemLoc::l1)
    alignment = 32;
  std::optional<int64_t> constantOffset =
      offset.getType().isIndex() ? copy_rules::matchConstantInt(offset)
                                 : std::nullopt;
  std::optional<int64_t> base = getStaticRootAddress(view.root);
  if (alignment && ViewExpr::isConstant(view.offset) && constantOffset &&
      base) {
    // Wrapping arithmetic, as the address is computed on the device.
    uint64_t address = (static_cast<uint64_t>(view.offset->getConstant()) +
                        static_cast<uint64_t>(*constantOffset)) *
                           static_cast<uint64_t>(eb) +
                       static_cast<uint64_t>(*base);
    if (address % static_cast<uint64_t>(alignment) != 0) {
      reportLoweringError(*state, op,
                          "native source address requires " + Twine(alignment) +
                              "-byte alignment",
                          LoweringErrorStyle::OpError);
      return failure();
    }
  }

  LoweringScratch scratch(rewriter);
  Value rootAddress = materializeTypedAddress(view.root, loc, rewriter, *state);
  if (!rootAddress) {
    state->reportedOps.insert(op);
    return failure();
  }
  CopyOperandView operand = resolveCopyOperandView(resolver, view, rewriter);
  if (!operand.offset) {
    state->reportedOps.insert(op);
    return failure();
  }
  Value elementOffset =
      rewriter.create<arith::AddIOp>(loc, operand.offset, offset);
  rewriter.replaceOpWithNewOp<orvscalar::DumpTensorOp>(
      op, rootAddress, elementOffset, op->getOperand(2), op->getOperand(3),
      op.getShapeAttr(), op.getDumpDtypeAttr());
  scratch.commit();
  return success();
}

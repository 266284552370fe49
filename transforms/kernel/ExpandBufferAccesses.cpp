//===- ExpandBufferAccesses.cpp - expose composite Buffer accesses --------===//
//
// Buffer synchronization reasons about the accesses that ops declare. A
// `velkir.conv_load3d` stands for one of two access patterns chosen at run
// time from its operands, so this pass makes both explicit, with the
// control flow that selects between them:
//
//   if (index4 > 0 && index5 > 0) {
//     if (index0 > 0)
//       raw_conv_load3d (same operands and attributes)
//     else {
//       raw_fill_l1 src[0], 0, ceil(index4 / 16), index5, 0
//       conv_zero_l1_to_l0a dst, src, index4, index5
//     }
//   }
//
// (index0, index4 and index5 are operands 2, 6 and 7.) The transpose and MX
// metadata of the function's matmuls is prepared first. A function whose
// synchronization was already analyzed is refused unchanged.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/MxMetadata.h"
#include "transforms/kernel/Passes.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Builders.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_EXPANDBUFFERACCESSESPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Replaces `load` by its guarded explicit accesses.
void expandConvLoad3D(ConvLoad3DOp load) {
  Operation *op = load.getOperation();
  Location loc = op->getLoc();
  OpBuilder builder(op);
  Value dst = op->getOperand(0);
  Value src = op->getOperand(1);
  Value hasFeatureMap = op->getOperand(2);
  Value rows = op->getOperand(6);
  Value columns = op->getOperand(7);

  Value zero = builder.create<arith::ConstantIndexOp>(loc, 0);
  Value rowsPositive = builder.create<arith::CmpIOp>(
      loc, arith::CmpIPredicate::ugt, rows, zero);
  Value columnsPositive = builder.create<arith::CmpIOp>(
      loc, arith::CmpIPredicate::ugt, columns, zero);
  Value nonEmpty =
      builder.create<arith::AndIOp>(loc, rowsPositive, columnsPositive);
  auto outer = builder.create<scf::IfOp>(loc, TypeRange(), nonEmpty,
                                         /*withElseRegion=*/false);

  builder.setInsertionPointToStart(outer.thenBlock());
  Value loadsFeatureMap = builder.create<arith::CmpIOp>(
      loc, arith::CmpIPredicate::ugt, hasFeatureMap, zero);
  auto inner = builder.create<scf::IfOp>(loc, TypeRange(), loadsFeatureMap,
                                         /*withElseRegion=*/true);

  // The raw load is created by name: its window attributes go into the
  // properties and every discardable attribute is carried over as it is.
  builder.setInsertionPointToStart(inner.thenBlock());
  OperationState rawState(loc, RawConvLoad3DOp::getOperationName());
  rawState.addOperands(op->getOperands());
  rawState.addAttributes(op->getAttrs());
  builder.create(rawState);

  builder.setInsertionPointToStart(inner.elseBlock());
  Value fifteen = builder.create<arith::ConstantIndexOp>(loc, 15);
  Value sixteen = builder.create<arith::ConstantIndexOp>(loc, 16);
  Value padded = builder.create<arith::AddIOp>(loc, rows, fifteen);
  Value blocks = builder.create<arith::DivUIOp>(loc, padded, sixteen);
  Type i32 = builder.getI32Type();
  Value blocksI32 = builder.create<arith::IndexCastOp>(loc, i32, blocks);
  Value columnsI32 = builder.create<arith::IndexCastOp>(loc, i32, columns);
  Value zeroI32 = builder.create<arith::ConstantIntOp>(loc, 0, 32);
  builder.create<RawFillL1Op>(loc, src, zero, zeroI32, blocksI32, columnsI32,
                              zeroI32);
  builder.create<ConvZeroL1ToL0AOp>(loc, dst, src, rows, columns);

  op->erase();
}

struct ExpandBufferAccessesPass
    : public velkir::impl::ExpandBufferAccessesPassBase<
          ExpandBufferAccessesPass> {
  void runOnOperation() override {
    func::FuncOp function = getOperation();
    if (function->getAttr(attr::kBufferSyncAnalyzed)) {
      function->emitError(
          "resource accesses must be expanded before Buffer synchronization");
      return signalPassFailure();
    }
    bool preparing = needsMxMetadataPreparation(function);
    if (preparing && failed(prepareMxMetadata(function)))
      return signalPassFailure();
    SmallVector<ConvLoad3DOp, 4> loads;
    function->walk([&](ConvLoad3DOp load) { loads.push_back(load); });
    for (ConvLoad3DOp load : loads)
      expandConvLoad3D(load);
    if (!preparing && loads.empty())
      markAllAnalysesPreserved();
  }
};

} // namespace

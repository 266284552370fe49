//===- TestViewResolver.cpp - view resolutions as remarks -----------------===//
//
// --test-velkir-view-resolver: for every operation carrying the dictionary
// attribute `test.resolve`, a resolver resolves result 0 (or operand N with
// `operand = N`) and one remark shows the answer:
//
//   invalid                          after a failed resolution, else
//   rank <n>[; root <v>; root rank <n>][; offset <e>][; residual <e>]
//   [; origins [<i>: <e>, ...]][; extents [...]][; strides [...]]
//   [; root strides [...]][; compact extents [...]][; compact origins [...]]
//   [; map kind <n>][; physical <layout>][; mode compact=<0|1>
//   full_slot=<0|1>][; axes [<a>: <m|none>, ...]]
//
// Keys of `test.resolve`: `width` (element width in bits; else the width of
// the value's tensor element type, else 0), `requester` (a string), the unit
// keys `root`, `offset`, `residual`, `map_kind`, `physical`, `stride_mode`,
// the axis lists `origins`, `extents`, `strides`, `root_strides`,
// `compact_extents`, `compact_origins`, and `axes` (root axes mapped with
// `mapRootAxisToView` after the resolution). Failures are reported as
// errors at the operation; the pass itself never fails.
//
// Expressions print as decimal constants, values (the `test.name` of their
// producer, else `arg<N>` for block argument N, else the producer's name),
// `op(l, r)` for the binary nodes, `select(c, t, f)`, `extent(v, i)` and
// `stride(v, i)`.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "transforms/layout/ViewLayoutResolver.h"

#include "dialect/velkir/LayoutUtils.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

namespace {

void printValue(llvm::raw_ostream &os, Value value) {
  if (!value) {
    os << "null";
    return;
  }
  if (auto arg = dyn_cast<BlockArgument>(value)) {
    os << "arg" << arg.getArgNumber();
    return;
  }
  Operation *def = value.getDefiningOp();
  if (auto name = def->getAttrOfType<StringAttr>("test.name"))
    os << name.getValue();
  else
    os << def->getName();
}

StringRef getBinaryName(ViewExprKind kind) {
  switch (kind) {
  case ViewExprKind::Add:
    return "add";
  case ViewExprKind::Sub:
    return "sub";
  case ViewExprKind::Mul:
    return "mul";
  case ViewExprKind::StrideMul:
    return "smul";
  case ViewExprKind::DivU:
    return "divu";
  case ViewExprKind::RemU:
    return "remu";
  case ViewExprKind::MinU:
    return "minu";
  case ViewExprKind::CmpUgt:
    return "ugt";
  case ViewExprKind::CmpUle:
    return "ule";
  case ViewExprKind::CmpEq:
    return "eq";
  case ViewExprKind::And:
    return "and";
  default:
    return "?";
  }
}

void printExpr(llvm::raw_ostream &os, const ViewExprRef &expr) {
  if (!expr) {
    os << "empty";
    return;
  }
  switch (expr->getKind()) {
  case ViewExprKind::Constant:
    os << expr->getConstant();
    return;
  case ViewExprKind::Value:
    printValue(os, expr->getValue());
    return;
  case ViewExprKind::Select:
    os << "select(";
    printExpr(os, expr->getCondition());
    os << ", ";
    printExpr(os, expr->getLhs());
    os << ", ";
    printExpr(os, expr->getRhs());
    os << ")";
    return;
  case ViewExprKind::RootExtent:
  case ViewExprKind::RootStride:
    os << (expr->getKind() == ViewExprKind::RootExtent ? "extent(" : "stride(");
    printValue(os, expr->getValue());
    os << ", " << expr->getAxis() << ")";
    return;
  default:
    os << getBinaryName(expr->getKind()) << "(";
    printExpr(os, expr->getLhs());
    os << ", ";
    printExpr(os, expr->getRhs());
    os << ")";
    return;
  }
}

void printLeaves(llvm::raw_ostream &os, StringRef label,
                 const ViewLeafMap &leaves) {
  SmallVector<int64_t> keys;
  for (const auto &entry : leaves)
    keys.push_back(entry.first);
  llvm::sort(keys);
  os << "; " << label << " [";
  llvm::interleaveComma(keys, os, [&](int64_t key) {
    os << key << ": ";
    printExpr(os, leaves.lookup(key));
  });
  os << "]";
}

/// The non-negative entries of an integer array attribute.
SmallVector<int64_t> getAxisList(DictionaryAttr dict, StringRef key) {
  SmallVector<int64_t> axes;
  if (auto list = dict.getAs<ArrayAttr>(key))
    for (Attribute entry : list)
      if (auto axis = dyn_cast<IntegerAttr>(entry))
        if (axis.getInt() >= 0)
          axes.push_back(axis.getInt());
  return axes;
}

llvm::BitVector toBitVector(ArrayRef<int64_t> axes) {
  llvm::BitVector bits;
  for (int64_t axis : axes) {
    if (static_cast<int64_t>(bits.size()) <= axis)
      bits.resize(axis + 1);
    bits.set(axis);
  }
  return bits;
}

struct TestViewResolverPass
    : PassWrapper<TestViewResolverPass, OperationPass<>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestViewResolverPass)

  StringRef getArgument() const final { return "test-velkir-view-resolver"; }
  StringRef getDescription() const final {
    return "Resolve the views of marked operations and report them as "
           "remarks";
  }

  void runOnOperation() override {
    getOperation()->walk([](Operation *op) {
      if (auto dict = op->getAttrOfType<DictionaryAttr>("test.resolve"))
        report(op, dict);
    });
    markAllAnalysesPreserved();
  }

  static void report(Operation *op, DictionaryAttr dict) {
    Value value;
    if (auto operand = dict.getAs<IntegerAttr>("operand")) {
      if (operand.getInt() >= 0 && operand.getInt() < op->getNumOperands())
        value = op->getOperand(operand.getInt());
    } else if (op->getNumResults() > 0) {
      value = op->getResult(0);
    }

    int64_t width = 0;
    if (auto attr = dict.getAs<IntegerAttr>("width"))
      width = attr.getInt();
    else if (velkir::TensorType tensor =
                 value ? getUnderlyingTensorType(value.getType())
                       : velkir::TensorType())
      if (tensor.getPointer())
        width = getElementBitWidth(tensor.getPointer().getDtype());
    StringRef requester;
    if (auto attr = dict.getAs<StringAttr>("requester"))
      requester = attr.getValue();

    ResolveRequest request;
    request.needRoot = dict.contains("root");
    request.wantOffset = dict.contains("offset");
    request.wantResidualOffset = dict.contains("residual");
    request.wantRootLayoutMapKind = dict.contains("map_kind");
    request.wantRootPhysicalLayout = dict.contains("physical");
    request.wantStorageStrideMode = dict.contains("stride_mode");
    request.originAxes = toBitVector(getAxisList(dict, "origins"));
    request.extentAxes = toBitVector(getAxisList(dict, "extents"));
    request.strideAxes = toBitVector(getAxisList(dict, "strides"));
    request.rootStrideAxes = toBitVector(getAxisList(dict, "root_strides"));
    request.compactExtentAxes =
        toBitVector(getAxisList(dict, "compact_extents"));
    request.compactOriginAxes =
        toBitVector(getAxisList(dict, "compact_origins"));

    ViewLayoutResolver resolver(width, op->getLoc(), requester,
                                /*reportFailures=*/true);
    ResolvedView view = resolver.resolvePhysicalLayout(value, request);

    std::string text;
    llvm::raw_string_ostream os(text);
    if (!view.valid) {
      os << "invalid";
      op->emitRemark() << os.str();
      return;
    }
    os << "rank " << view.rank;
    if (view.root) {
      os << "; root ";
      printValue(os, view.root);
      os << "; root rank " << view.rootRank;
    }
    if (request.wantOffset) {
      os << "; offset ";
      printExpr(os, view.offset);
    }
    if (request.wantResidualOffset) {
      os << "; residual ";
      printExpr(os, view.residualOffset);
    }
    if (dict.contains("origins"))
      printLeaves(os, "origins", view.origins);
    if (dict.contains("extents"))
      printLeaves(os, "extents", view.extents);
    if (dict.contains("strides"))
      printLeaves(os, "strides", view.strides);
    if (dict.contains("root_strides"))
      printLeaves(os, "root strides", view.rootStrides);
    if (dict.contains("compact_extents"))
      printLeaves(os, "compact extents", view.compactExtents);
    if (dict.contains("compact_origins"))
      printLeaves(os, "compact origins", view.compactOrigins);
    if (request.wantRootLayoutMapKind)
      os << "; map kind " << static_cast<uint32_t>(view.rootLayoutMapKind);
    if (request.wantRootPhysicalLayout)
      os << "; physical " << view.rootPhysicalLayout;
    if (request.wantStorageStrideMode)
      os << "; mode compact=" << view.compact
         << " full_slot=" << view.fullSlotSourceStride;
    if (dict.contains("axes")) {
      os << "; axes [";
      llvm::interleaveComma(getAxisList(dict, "axes"), os, [&](int64_t a) {
        os << a << ": ";
        if (std::optional<int64_t> m = resolver.mapRootAxisToView(value, a))
          os << *m;
        else
          os << "none";
      });
      os << "]";
    }
    op->emitRemark() << os.str();
  }
};

} // namespace

void mlir::velkir::test::registerTestViewResolverPass() {
  PassRegistration<TestViewResolverPass>();
}

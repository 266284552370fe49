//===- CubeOperandCoverage.cpp - cube reads of never-written elements -----===//
//
// Boxes are united per resource by coordinate compression: the bounds of
// the written boxes and of the read box cut each axis into intervals, and
// a read is covered when every cell of the grid inside it lies in some
// written box. Equal boxes are kept once, a read of a written window or
// inside one is covered without the grid, and only the written boxes that
// meet the read cut it.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/insert/CubeOperandCoverage.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/ViewLayoutResolver.h"
#include "transforms/sync/proofs/ResourceRoots.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Half-open element ranges of a resource's rows and columns.
struct ElementBox {
  int64_t rows[2] = {0, 0};
  int64_t cols[2] = {0, 0};

  bool contains(const ElementBox &other) const {
    return rows[0] <= other.rows[0] && other.rows[1] <= rows[1] &&
           cols[0] <= other.cols[0] && other.cols[1] <= cols[1];
  }
};

/// What the writes of the function cover of one resource.
struct ResourceWrites {
  /// Some write covers an unknown part: nothing is refused.
  bool whole = false;
  llvm::SmallVector<ElementBox, 4> boxes;
  /// The bounds of `boxes`, each box once.
  std::set<std::array<int64_t, 4>> distinct;

  void add(const ElementBox &box) {
    if (distinct.insert({box.rows[0], box.rows[1], box.cols[0], box.cols[1]})
            .second)
      boxes.push_back(box);
  }
};

std::optional<int64_t> constantOf(const ViewExprRef &expr) {
  if (!ViewExpr::isConstant(expr))
    return std::nullopt;
  return expr->getConstant();
}

/// The box `tensor` views of `resource`, in the resource's logical rows and
/// columns; none when the view walk does not reach `resource` as a plain
/// rank-2 chain of static origins and extents.
std::optional<ElementBox> resolveBox(Value tensor, Value resource) {
  std::optional<int64_t> bytes =
      getStorageScalarByteWidth(getTensorElementType(tensor));
  if (!bytes)
    return std::nullopt;
  ViewLayoutResolver resolver(*bytes * 8, tensor.getLoc(), "",
                              /*reportFailures=*/false);
  Value root = resolver.findViewChainRoot(tensor);
  if (!root || root != resource)
    return std::nullopt;
  std::optional<int64_t> rank = resolver.getEffectiveRank(tensor);
  std::optional<int64_t> rootRank = resolver.getEffectiveRank(root);
  if (!rank || !rootRank || *rank != 2 || *rootRank != 2)
    return std::nullopt;
  for (int64_t axis = 0; axis < 2; ++axis) {
    std::optional<int64_t> mapped = resolver.mapRootAxisToView(tensor, axis);
    if (!mapped || *mapped != axis)
      return std::nullopt;
  }
  ResolvedView view =
      resolver.resolvePhysicalLayout(tensor, ResolveRequest::window(2));
  if (!view.valid || view.root != resource ||
      (view.residualOffset &&
       !ViewExpr::isConstantValue(view.residualOffset, 0)))
    return std::nullopt;
  ElementBox box;
  int64_t *ranges[2] = {box.rows, box.cols};
  for (int64_t axis = 0; axis < 2; ++axis) {
    std::optional<int64_t> origin = constantOf(view.origins.lookup(axis));
    std::optional<int64_t> extent = constantOf(view.extents.lookup(axis));
    if (!origin || !extent || *origin < 0 || *extent <= 0)
      return std::nullopt;
    ranges[axis][0] = *origin;
    ranges[axis][1] = *origin + *extent;
  }
  return box;
}

/// `box` cut, from its origin, to the extents of `limit` on each axis.
ElementBox clipExtents(ElementBox box, const ElementBox &limit) {
  box.rows[1] =
      std::min(box.rows[1], box.rows[0] + limit.rows[1] - limit.rows[0]);
  box.cols[1] =
      std::min(box.cols[1], box.cols[0] + limit.cols[1] - limit.cols[0]);
  return box;
}

bool isPlainCubeLoad(Operation *op) {
  if (auto load = dyn_cast<CubeLoadAOp>(op))
    return !load.getTranspose() && !load.getMxScale();
  if (auto load = dyn_cast<CubeLoadBOp>(op))
    return !load.getTranspose() && !load.getMxScale();
  return false;
}

/// The box the write of `access` covers; none when it may cover any part of
/// its resource.
std::optional<ElementBox> writtenBox(const BufferAccess &access) {
  Operation *op = access.op;
  Value dst = op->getNumOperands() ? op->getOperand(0) : Value();
  if (access.tensor != dst)
    return std::nullopt;
  if (isPlainCubeLoad(op))
    return resolveBox(dst, access.resource);
  if (auto copy = dyn_cast<DmaGM2L1Op>(op)) {
    if (copy.getPadValue() || !copy.getLeftPadding().empty() ||
        !copy.getRightPadding().empty())
      return std::nullopt;
    std::optional<ElementBox> box = resolveBox(dst, access.resource);
    if (!box)
      return std::nullopt;
    // An nd2nz copy places the source's rows and columns at the view's
    // origin; a source that fits writes only its own extents.
    auto engine = copy.getEngine()
                      ? dyn_cast<CopyEngineType>(copy.getEngine().getType())
                      : CopyEngineType();
    SmallVector<int64_t, 6> srcShape;
    if (!engine || engine.getFormatTransform() != CopyFormatTransform::nd2nz ||
        !getLogicalShapeLeaves(copy.getSrc(), srcShape) ||
        srcShape.size() != 2 || llvm::any_of(srcShape, [](int64_t extent) {
          return isDynamicLeaf(extent) || extent <= 0;
        }))
      return box;
    if (srcShape[0] > box->rows[1] - box->rows[0] ||
        srcShape[1] > box->cols[1] - box->cols[0])
      return box;
    box->rows[1] = box->rows[0] + srcShape[0];
    box->cols[1] = box->cols[0] + srcShape[1];
    return box;
  }
  if (auto copy = dyn_cast<DmaUB2L1Op>(op)) {
    if (copy.getPartition() ||
        copy.getLayoutTransform() != CopyLayoutTransform::none)
      return std::nullopt;
    return resolveBox(dst, access.resource);
  }
  if (auto copy = dyn_cast<MemCopyOp>(op)) {
    if (copy.getPartition())
      return std::nullopt;
    return resolveBox(dst, access.resource);
  }
  return std::nullopt;
}

/// The box the read of `access` takes, when it is one this check follows.
std::optional<ElementBox> readBox(const BufferAccess &access) {
  Operation *op = access.op;
  if (auto matmul = dyn_cast<MatMulOp>(op)) {
    if (matmul.getMxMode().value_or(false) ||
        (access.tensor != matmul.getLhs() && access.tensor != matmul.getRhs()))
      return std::nullopt;
    return resolveBox(access.tensor, access.resource);
  }
  if (isPlainCubeLoad(op) && access.tensor == op->getOperand(1)) {
    // The load fills its L0 view from the L1 view's origin.
    std::optional<ElementBox> box = resolveBox(access.tensor, access.resource);
    SmallVector<int64_t, 6> dstShape;
    if (!box || !getLogicalShapeLeaves(op->getOperand(0), dstShape) ||
        dstShape.size() != 2 || isDynamicLeaf(dstShape[0]) ||
        isDynamicLeaf(dstShape[1]))
      return box;
    ElementBox limit;
    limit.rows[1] = dstShape[0];
    limit.cols[1] = dstShape[1];
    return clipExtents(*box, limit);
  }
  return std::nullopt;
}

/// The smallest box holding the cells of `read` no box of `writes` covers;
/// none when they cover all of it.
std::optional<ElementBox> findUncovered(const ElementBox &read,
                                        const ResourceWrites &written) {
  // Reads mostly take a window some write wrote.
  if (written.distinct.count(
          {read.rows[0], read.rows[1], read.cols[0], read.cols[1]}))
    return std::nullopt;
  // Only the writes that meet the read cut its grid.
  SmallVector<ElementBox, 8> writes;
  for (const ElementBox &write : written.boxes) {
    if (write.contains(read))
      return std::nullopt;
    if (write.rows[0] < read.rows[1] && read.rows[0] < write.rows[1] &&
        write.cols[0] < read.cols[1] && read.cols[0] < write.cols[1])
      writes.push_back(write);
  }
  auto cuts = [&](auto range) {
    SmallVector<int64_t, 8> bounds = {range(read)[0], range(read)[1]};
    for (const ElementBox &write : writes)
      for (int64_t bound : {range(write)[0], range(write)[1]})
        if (bound > range(read)[0] && bound < range(read)[1])
          bounds.push_back(bound);
    llvm::sort(bounds);
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    return bounds;
  };
  SmallVector<int64_t, 8> rowCuts =
      cuts([](const ElementBox &box) { return box.rows; });
  SmallVector<int64_t, 8> colCuts =
      cuts([](const ElementBox &box) { return box.cols; });
  std::optional<ElementBox> uncovered;
  for (size_t r = 0; r + 1 < rowCuts.size(); ++r)
    for (size_t c = 0; c + 1 < colCuts.size(); ++c) {
      int64_t row = rowCuts[r], col = colCuts[c];
      bool covered = llvm::any_of(writes, [&](const ElementBox &write) {
        return write.rows[0] <= row && row < write.rows[1] &&
               write.cols[0] <= col && col < write.cols[1];
      });
      if (covered)
        continue;
      if (!uncovered) {
        uncovered = ElementBox{{row, rowCuts[r + 1]}, {col, colCuts[c + 1]}};
        continue;
      }
      uncovered->rows[0] = std::min(uncovered->rows[0], row);
      uncovered->rows[1] = std::max(uncovered->rows[1], rowCuts[r + 1]);
      uncovered->cols[0] = std::min(uncovered->cols[0], col);
      uncovered->cols[1] = std::max(uncovered->cols[1], colCuts[c + 1]);
    }
  return uncovered;
}

std::string describeRange(StringRef axis, const int64_t range[2]) {
  if (range[1] - range[0] == 1)
    return (axis.drop_back() + " " + Twine(range[0])).str();
  return (axis + " " + Twine(range[0]) + "-" + Twine(range[1] - 1)).str();
}

} // namespace

bool mlir::velkir::checkCubeOperandCoverage(
    Operation *function, llvm::ArrayRef<BufferAccess> accesses) {
  llvm::DenseMap<Value, ResourceWrites> writes;
  for (const BufferAccess &access : accesses) {
    if (!access.writes)
      continue;
    auto entry = writes.try_emplace(access.resource).first;
    if (entry->second.whole)
      continue;
    if (std::optional<ElementBox> box = writtenBox(access))
      entry->second.add(*box);
    else
      entry->second.whole = true;
  }
  llvm::SetVector<Value> resources;
  for (const BufferAccess &access : accesses)
    resources.insert(access.resource);
  // A resource that may share bytes with another may be written through it.
  llvm::DenseMap<Value, llvm::SmallVector<Value, 2>> sharing =
      mapRootsSharingBytes(resources.getArrayRef());

  bool ok = true;
  llvm::DenseSet<Operation *> reported;
  for (const BufferAccess &access : accesses) {
    if (!access.reads || reported.contains(access.op))
      continue;
    auto found = writes.find(access.resource);
    // A resource nothing writes is the initialization check's to report.
    if (found == writes.end() || found->second.whole ||
        found->second.boxes.empty())
      continue;
    auto shared = sharing.find(access.resource);
    if (shared != sharing.end() && shared->second.size() > 1)
      continue;
    Value resource = access.resource;
    if (isa<BlockArgument>(resource))
      continue;
    Value addressRoot = findAddressRoot(resource);
    if (!addressRoot || isa<BlockArgument>(addressRoot))
      continue;
    std::optional<ElementBox> read = readBox(access);
    if (!read)
      continue;
    std::optional<ElementBox> uncovered =
        findUncovered(*read, found->second);
    if (!uncovered)
      continue;
    reported.insert(access.op);
    ok = false;
    InFlightDiagnostic diagnostic =
        access.op->emitError("provably uninitialized local Tensor read: no "
                             "write of the function covers ")
        << describeRange("rows", uncovered->rows) << ", "
        << describeRange("columns", uncovered->cols) << " of this buffer";
    diagnostic.attachNote(resource.getLoc())
        << "resource whose writes do not cover the read: " << resource;
    diagnostic.attachNote(access.op->getLoc())
        << (isa<MatMulOp>(access.op)
                ? "load those columns, or run the matmul on tile_slice views "
                  "of the loaded K"
                : "write those columns into L1, or load a tile_slice view of "
                  "the columns written");
  }
  return ok;
}

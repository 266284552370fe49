//===- TestUbPoolBounds.cpp - accesses inside the pooled UB array ---------===//
//
// --test-orvanec-ub-pool-bounds, on a lowered module: translates it to
// OrvaneC and reads from the text the UB storage array in which each kernel
// with SIMT code pools its placed UB buffers (the first UB array its body
// declares, "__ubuf__ <type> <name>[<count>];", which comes before the
// arrays of unplaced buffers). Every UB access of the kernel's IR through a
// placed buffer must lie inside that array: from the buffer's byte offset
// plus the offsets of the windows on the way to it, over the bytes of the
// accessed memref type. The text reaches the buffers through re-typed
// pointers into the array, which the compiler's array-bounds warnings do
// not follow.
//
// An access past the array, or one whose buffer the check cannot place, is
// an error on its operation; each checked kernel gets a remark with the
// array's size and the end of its furthest access.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "target/orvanec/OrvaneCTranslation.h"

#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/PhysicalLayout.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Interfaces/ControlFlowInterfaces.h"
#include "mlir/Pass/Pass.h"
#include "llvm/ADT/StringSwitch.h"
#include "llvm/Support/Regex.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The pooled array a kernel's text declares.
struct PoolDeclaration {
  std::string name;
  int64_t bytes = 0;
};

/// Bytes of one element of a C scalar type the pool may be declared with.
std::optional<int64_t> getCTypeBytes(StringRef name) {
  int64_t bytes =
      llvm::StringSwitch<int64_t>(name)
          .Cases("uint8_t", "int8_t", "fp8_e4m3fn_t", "fp8_e5m2_t", 1)
          .Cases("fp8_e8m0_t", "zufloat8_t", 1)
          .Cases("half", "bfloat16_t", "uint16_t", "int16_t", 2)
          .Cases("float", "uint32_t", "int32_t", 4)
          .Cases("double", "uint64_t", "int64_t", 8)
          .Default(0);
  if (bytes == 0)
    return std::nullopt;
  return bytes;
}

/// The first UB array declared in the body of kernel `kernel` in `text`.
std::optional<PoolDeclaration> findPoolDeclaration(StringRef text,
                                                   StringRef kernel) {
  llvm::Regex array(
      "^ *__ubuf__ ([A-Za-z0-9_]+) ([A-Za-z0-9_]+)\\[([0-9]+)\\];$");
  bool inKernel = false;
  SmallVector<StringRef> lines;
  text.split(lines, '\n');
  for (StringRef line : lines) {
    if (line.contains("__global__")) {
      inKernel = line.contains((" void " + kernel + "(").str());
      continue;
    }
    SmallVector<StringRef, 4> match;
    if (!inKernel || !array.match(line, &match))
      continue;
    std::optional<int64_t> unit = getCTypeBytes(match[1]);
    int64_t count;
    if (!unit || match[3].getAsInteger(10, count))
      return std::nullopt;
    return PoolDeclaration{match[2].str(), count * *unit};
  }
  return std::nullopt;
}

/// Bytes of a static memref as the emitter lays it out (an i1 is a byte).
std::optional<int64_t> getMemRefBytes(MemRefType type) {
  std::optional<unsigned> bits =
      getMemoryElementBitWidth(type.getElementType());
  if (!type.hasStaticShape() || !bits)
    return std::nullopt;
  return (type.getNumElements() * *bits + 7) / 8;
}

/// The UB byte ranges [begin, end) an access through `memref` may cover in
/// placed buffers, appended to `ranges`; false when a way to it cannot be
/// followed to an allocation or a dynamically bound pointer (neither an
/// unplaced allocation nor a bound pointer is in the pool).
bool collectPlacedRanges(Value memref,
                         SmallVectorImpl<std::pair<int64_t, int64_t>> &ranges) {
  auto type = dyn_cast<MemRefType>(memref.getType());
  std::optional<int64_t> bytes = type ? getMemRefBytes(type) : std::nullopt;
  if (!bytes)
    return false;
  llvm::DenseSet<std::pair<Value, int64_t>> visited;
  SmallVector<std::pair<Value, int64_t>, 8> worklist{{memref, 0}};
  while (!worklist.empty()) {
    auto [value, offset] = worklist.pop_back_val();
    if (!visited.insert({value, offset}).second)
      continue;
    if (auto argument = dyn_cast<BlockArgument>(value)) {
      Operation *owner = argument.getOwner()->getParentOp();
      if (isa_and_nonnull<orvsimt::VfOp, orvvec::VfOp>(owner) &&
          argument.getArgNumber() < owner->getNumOperands()) {
        worklist.push_back(
            {owner->getOperand(argument.getArgNumber()), offset});
        continue;
      }
    }
    SmallVector<Value, 4> incoming;
    if (collectScfIncomingValues(value, incoming)) {
      for (Value next : incoming)
        worklist.push_back({next, offset});
      continue;
    }
    Operation *def = value.getDefiningOp();
    if (auto alloc = dyn_cast_or_null<memref::AllocOp>(def)) {
      // An unplaced buffer is declared as an array of its own.
      auto placed = alloc->getAttrOfType<IntegerAttr>(attr::kByteOffset);
      if (!placed)
        continue;
      int64_t begin = placed.getInt() + offset;
      ranges.push_back({begin, begin + *bytes});
      continue;
    }
    if (auto view = dyn_cast_or_null<orvscalar::BitcastMemRefOp>(def)) {
      worklist.push_back({view.getInput(), offset + view.getByteOffset()});
      continue;
    }
    if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
      worklist.push_back({select.getTrueValue(), offset});
      worklist.push_back({select.getFalseValue(), offset});
      continue;
    }
    if (isa_and_nonnull<orvscalar::BindLocalPtrOp>(def))
      continue;
    return false;
  }
  return true;
}

/// Operations that only pass a memref on: views, selections, structured
/// control flow and vector functions, whose uses are checked instead.
bool passesMemRefOn(Operation *op) {
  return isa<memref::AllocOp, orvscalar::BitcastMemRefOp, arith::SelectOp,
             orvsimt::VfOp, orvvec::VfOp, RegionBranchOpInterface,
             RegionBranchTerminatorOpInterface>(op);
}

struct TestUbPoolBoundsPass
    : PassWrapper<TestUbPoolBoundsPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestUbPoolBoundsPass)

  StringRef getArgument() const final { return "test-orvanec-ub-pool-bounds"; }
  StringRef getDescription() const final {
    return "Check that every UB access of a SIMT kernel lies inside the "
           "pooled UB array its OrvaneC text declares";
  }

  void runOnOperation() override {
    std::string text;
    if (!orvanec::translateModuleToOrvaneC(getOperation(), text))
      return signalPassFailure();
    bool failed = false;
    for (auto kernel : getOperation().getOps<func::FuncOp>())
      if (!kernel.isExternal() && !checkKernel(kernel, text))
        failed = true;
    if (failed)
      signalPassFailure();
  }

  bool checkKernel(func::FuncOp kernel, StringRef text) {
    // Only placed UB buffers of a kernel with SIMT code are pooled.
    bool simt =
        kernel.walk([](orvsimt::VfOp) { return WalkResult::interrupt(); })
            .wasInterrupted();
    auto isPlacedUb = [](memref::AllocOp alloc) {
      return orvenum::hasMemRefSpace(alloc.getType(),
                                     orvenum::memref_space::kUB) &&
             alloc->hasAttr(attr::kByteOffset);
    };
    bool placed = kernel
                      .walk([&](memref::AllocOp alloc) {
                        return isPlacedUb(alloc) ? WalkResult::interrupt()
                                                 : WalkResult::advance();
                      })
                      .wasInterrupted();
    if (!simt || !placed)
      return true;
    std::optional<PoolDeclaration> pool =
        findPoolDeclaration(text, kernel.getSymName());
    bool ok = true;
    int64_t furthest = 0;
    unsigned accesses = 0;
    kernel.walk([&](Operation *op) {
      if (passesMemRefOn(op))
        return;
      for (Value operand : op->getOperands()) {
        auto type = dyn_cast<MemRefType>(operand.getType());
        if (!type || !orvenum::hasMemRefSpace(type, orvenum::memref_space::kUB))
          continue;
        SmallVector<std::pair<int64_t, int64_t>, 2> ranges;
        if (!collectPlacedRanges(operand, ranges)) {
          op->emitError("UB access the pool check cannot place");
          ok = false;
          continue;
        }
        for (auto [begin, end] : ranges) {
          ++accesses;
          furthest = std::max(furthest, end);
          if (!pool) {
            op->emitError("UB access [")
                << begin << ", " << end << ") in a kernel whose text "
                << "declares no pooled UB array";
            ok = false;
          } else if (begin < 0 || end > pool->bytes) {
            op->emitError("UB access [")
                << begin << ", " << end << ") reaches past the "
                << pool->bytes << "-byte array " << pool->name;
            ok = false;
          }
        }
      }
    });
    if (ok && pool)
      kernel.emitRemark("pooled UB array ")
          << pool->name << " of " << pool->bytes << " bytes holds " << accesses
          << " accesses, the furthest ending at " << furthest;
    return ok;
  }
};

} // namespace

void mlir::velkir::test::registerTestUbPoolBoundsPass() {
  PassRegistration<TestUbPoolBoundsPass>();
}

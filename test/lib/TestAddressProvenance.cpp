//===- TestAddressProvenance.cpp - address answers as remarks -------------===//
//
// --test-velkir-address-provenance: for every operation carrying the unit
// attribute `test.provenance`, one remark on the answers for its first
// result:
//
//   step <kind>, root <r>, origin <bytes|none>, ranges [(<r>, <offset>,
//   <size>), ...] or none
//
// A root <r> is named by the string attribute `test.name` of its defining
// operation when it has one, else by that operation's name, or as
// "argument <n>"; "none" when there is no root.
//
// --test-velkir-pointer-pair-rewrite: rewrites the dtype-changing pointer
// pairs under the operation it runs on.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "dialect/velkir/AddressProvenance.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

StringRef stringifyStepKind(AddressStepKind kind) {
  switch (kind) {
  case AddressStepKind::Root:
    return "Root";
  case AddressStepKind::Forward:
    return "Forward";
  case AddressStepKind::Boundary:
    return "Boundary";
  case AddressStepKind::Opaque:
    return "Opaque";
  }
  return "?";
}

void printRoot(llvm::raw_ostream &os, Value root) {
  if (!root) {
    os << "none";
    return;
  }
  if (auto arg = dyn_cast<BlockArgument>(root)) {
    os << "argument " << arg.getArgNumber();
    return;
  }
  Operation *def = root.getDefiningOp();
  if (auto name = def->getAttrOfType<StringAttr>("test.name"))
    os << name.getValue();
  else
    os << def->getName();
}

struct TestAddressProvenancePass
    : PassWrapper<TestAddressProvenancePass, OperationPass<>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestAddressProvenancePass)

  StringRef getArgument() const final {
    return "test-velkir-address-provenance";
  }
  StringRef getDescription() const final {
    return "Report the address provenance of marked operations' first "
           "results as remarks";
  }

  void runOnOperation() override {
    getOperation()->walk([](Operation *op) {
      if (!op->hasAttr("test.provenance") || op->getNumResults() == 0)
        return;
      Value value = op->getResult(0);
      std::string text;
      llvm::raw_string_ostream os(text);
      os << "step " << stringifyStepKind(traceTypedAddressRoot(value).first)
         << ", root ";
      printRoot(os, findAddressRoot(value));
      os << ", origin ";
      if (std::optional<int64_t> origin = computeAddressByteOffset(value))
        os << *origin;
      else
        os << "none";
      os << ", ranges ";
      std::optional<AddressRootRanges> ranges = collectAddressRootRanges(value);
      if (!ranges) {
        os << "none";
      } else {
        os << "[";
        llvm::interleaveComma(*ranges, os, [&](const AddressRootRange &r) {
          os << "(";
          printRoot(os, r.root);
          os << ", " << r.offset << ", " << r.size << ")";
        });
        os << "]";
      }
      op->emitRemark() << os.str();
    });
  }
};

struct TestPointerPairRewritePass
    : PassWrapper<TestPointerPairRewritePass, OperationPass<>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestPointerPairRewritePass)

  StringRef getArgument() const final {
    return "test-velkir-pointer-pair-rewrite";
  }
  StringRef getDescription() const final {
    return "Rewrite the dtype-changing pointer pairs under the operation";
  }

  void runOnOperation() override {
    rewriteDtypeChangingPointerPairs(getOperation());
  }
};

} // namespace

void mlir::velkir::test::registerTestAddressProvenancePasses() {
  PassRegistration<TestAddressProvenancePass>();
  PassRegistration<TestPointerPairRewritePass>();
}

//===- VectorUnalignedPrinters.cpp - unaligned loads and squeeze stores --===//
//
// The unaligned accesses keep state in variables the dialect does not
// carry as values: an unaligned-load register primed once per base and
// offset, an unaligned-store cursor per base, and a squeeze-status pointer
// per base. Their names are built from the C texts of those operands
// (PrinterSupport.h), so every operation on the same base finds the same
// variable. Each variable is declared once per C scope: by the SIMD VF
// prologue (cursors and status pointers of the whole function), or in line
// by the first operation that needs it; the in-line tables are restored
// when a C scope closes. An access whose state is not declared in scope is
// an error, never a use of an undeclared name.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/PrinterSupport.h"
#include "target/orvanec/vector/VectorRegisterText.h"

#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// The cursor of the store sequence on the base of `op`, or failure after
/// an error when no begin on that base declared one in scope.
FailureOr<std::string> findStoreCursor(OrvaneCEmitter &emitter, Operation *op,
                                       StringRef base) {
  std::string cursor = getUnalignedStoreCursorName(base);
  if (!emitter.storeUnalignStateNames.count(cursor))
    return op->emitOpError("unaligned store has no store_unalign_begin on the "
                           "same base in scope");
  return cursor;
}
} // namespace

LogicalResult OrvaneCEmitter::emitLoadUnalignInitOp(Operation *op) {
  std::string base = getSsaName(op->getOperand(0));
  std::string offset = getSsaName(op->getOperand(1));
  std::string reg = getUnalignedLoadRegisterName(base, offset);
  if (unalignedLoadRegisters.insert(reg).second)
    indent() << "vector_load_unalign " << reg << ";\n";
  indent() << "orv_loadunalign_pre(" << reg << ", "
           << castAddressExpr("__ubuf__", "uint8_t", base, offset) << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitLoadUnalignOp(Operation *op) {
  std::string base = getSsaName(op->getOperand(0));
  std::string offset = getSsaName(op->getOperand(1));
  std::string reg = getUnalignedLoadRegisterName(base, offset);
  if (!unalignedLoadRegisters.count(reg))
    return op->emitOpError("unaligned load has no loadunalign_init on the "
                           "same base and offset in scope");
  Type element = getVRegElementType(op->getResult(0));
  StringRef vectorType = getOrvVectorTypeName(element);
  std::string name = declareVectorResult(*this, op->getResult(0));
  std::string destination = name;
  StringRef scalarType = vectorType;
  scalarType.consume_front("vector_");
  // Unsigned 64-bit registers load through the signed view.
  if (element && element.isUnsignedInteger(64)) {
    destination = "(vector_int64_t&)" + name;
    scalarType = "int64_t";
  }
  indent() << "orv_loadunalign(" << destination << ", " << reg
           << ", " << castAddressExpr("__ubuf__", scalarType, base, offset)
           << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitStoreUnalignBeginOp(Operation *op) {
  auto begin = cast<orvvec::StoreUnalignBeginOp>(op);
  std::string cursor =
      getUnalignedStoreCursorName(getSsaName(begin.getBase()));
  if (!begin.getNoClearAr())
    indent() << "tolverndsl_92::tolverndsl_squeeze_store_init();\n";
  if (storeUnalignStateNames.insert(cursor).second)
    indent() << "vector_store_unalign " << cursor << ";\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitStoreUnalignOp(Operation *op) {
  Value value = op->getOperand(2);
  auto squeeze = value.getDefiningOp<orvvec::SqueezeStoreRegOp>();
  if (!squeeze)
    return op->emitOpError("VELK 9.2 store_unalign value must be defined by "
                           "squeeze_store_reg");
  std::string base = getSsaName(op->getOperand(0));
  FailureOr<std::string> cursor = findStoreCursor(*this, op, base);
  if (mlir::failed(cursor))
    return failure();
  indent() << "tolverndsl_92::tolverndsl_squeeze_store(" << base << " + "
           << getSsaName(op->getOperand(1)) << ", " << getSsaName(value)
           << ", " << *cursor << ", " << getSsaName(squeeze->getOperand(0))
           << ", " << getSsaName(squeeze->getOperand(1)) << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitStoreUnalignPostOp(Operation *op) {
  std::string base = getSsaName(op->getOperand(0));
  FailureOr<std::string> cursor = findStoreCursor(*this, op, base);
  if (mlir::failed(cursor))
    return failure();
  indent() << "tolverndsl_92::tolverndsl_squeeze_store_finalize(" << base
           << " + " << getSsaName(op->getOperand(1)) << ", " << *cursor
           << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitStoreAlignSqueezeStatusOp(Operation *op) {
  auto status = cast<orvvec::StoreAlignSqueezeStatusOp>(op);
  std::string base = getSsaName(status.getBase());
  std::string offset = getSsaName(status.getOffset());
  if (!status.getPostUpdate()) {
    indent() << "sprsts(SPR_AR, (__ubuf__ uint32_t*)(" << base << " + "
             << offset << "), 0);\n";
    return success();
  }
  std::string pointer = getSqueezeStatusPointerName(base);
  if (squeezeStatusPointerNames.insert(base).second)
    indent() << "__ubuf__ uint32_t* " << pointer << " = (__ubuf__ uint32_t*)("
             << base << ");\n";
  indent() << "tolverndsl_92::tolverndsl_storealign_squeeze_status_postupdate("
           << pointer << ", (" << offset << ") * 4);\n";
  return success();
}

//===- PrinterHelpers.cpp - helpers shared by the operation printers -----===//
//
// The unsigned view of an integer value, and the walk steps with which a
// SIMD VF function declares at its top the state variables its vector
// printers use: post-update pointers, unaligned-store cursors and
// squeeze-status pointers. The printers form the same names from the C
// names of the same operands, so they find these declarations.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"
#include "target/orvanec/PrinterSupport.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecTypes.h"


using namespace mlir;
using namespace mlir::orvanec;

std::string OrvaneCEmitter::getUnsignedOperand(Value value, bool promote) {
  std::string name = getSsaName(value);
  StringRef unsignedType = "uint64_t";
  bool narrow = false;
  if (auto integer = dyn_cast<IntegerType>(value.getType())) {
    unsigned width = integer.getWidth();
    if (width >= 1 && width <= 15) {
      unsignedType = "uint8_t";
      narrow = true;
    } else if (width == 16) {
      unsignedType = "uint16_t";
      narrow = true;
    } else if (width == 32) {
      unsignedType = "uint32_t";
    }
  }
  std::string text = ("(" + unsignedType + ")" + name).str();
  if (promote && narrow)
    return "(uint32_t)" + text;
  return text;
}

std::string OrvaneCEmitter::getSignedOperand(Value value) {
  std::string name = getSsaName(value);
  // An i1 is a C `bool` (0 or 1): sign-extended, true reads as -1.
  if (value.getType().isInteger(1))
    return "-(int32_t)" + name;
  // A value declared unsigned would turn the whole operation unsigned.
  if (unsignedDeclarations.contains(value))
    return "(" + getOrvaneCTypeName(value.getType()) + ")" + name;
  return name;
}

void OrvaneCEmitter::addPostUpdatePointerDecl(
    SmallVectorImpl<std::string> &prologue, Value base, StringRef scalarType) {
  std::string baseName = getSsaName(base);
  if (postUpdatePointerDecls.count(baseName))
    return;
  std::string pointer = "_pu_" + baseName;
  prologue.push_back(("__ubuf__ " + scalarType + "* " + pointer +
                      " = (__ubuf__ " + scalarType + "*)(" + baseName + ");")
                         .str());
  postUpdatePointerDecls[baseName] = {scalarType.str(), pointer};
}

namespace {
/// The scalar C type of the elements of a vector register value.
std::string getRegisterScalarType(Value reg) {
  if (auto type = dyn_cast<orvvec::VRegType>(reg.getType()))
    return getOrvScalarTypeName(type.getElementType()).str();
  return getOrvScalarTypeName(reg.getType()).str();
}
} // namespace

void OrvaneCEmitter::collectPostUpdatePointers(
    Operation *op, SmallVectorImpl<std::string> &prologue) {
  std::string scalarType;
  if (auto load = dyn_cast<orvvec::LoadAlignOp>(op)) {
    if (!load.getPostUpdate())
      return;
    scalarType = getRegisterScalarType(op->getResult(0));
  } else if (auto load = dyn_cast<orvvec::LoadAlignUpsampleOp>(op)) {
    if (!load.getPostUpdate())
      return;
    scalarType = getRegisterScalarType(op->getResult(0));
  } else if (auto load = dyn_cast<orvvec::LoadAlignDownsampleOp>(op)) {
    if (!load.getPostUpdate())
      return;
    scalarType = getRegisterScalarType(op->getResult(0));
  } else if (auto load = dyn_cast<orvvec::LoadAlignDeintlvOp>(op)) {
    if (!load.getPostUpdate())
      return;
    scalarType = getRegisterScalarType(op->getResult(0));
  } else if (auto load = dyn_cast<orvvec::LoadAlignBrcOp>(op)) {
    if (!load.getPostUpdate())
      return;
    std::optional<StringRef> width = load.getBrcWidth();
    if (width && *width == "b8")
      scalarType = "uint8_t";
    else if (width && *width == "b16")
      scalarType = "uint16_t";
    else
      scalarType = getRegisterScalarType(op->getResult(0));
  } else if (auto store = dyn_cast<orvvec::StoreAlignOp>(op)) {
    if (!store.getPostUpdate())
      return;
    scalarType = getRegisterScalarType(op->getOperand(2));
  } else if (auto store = dyn_cast<orvvec::StoreAlignFirstOp>(op)) {
    if (!store.getPostUpdate())
      return;
    scalarType = getRegisterScalarType(op->getOperand(2));
  } else {
    return;
  }
  addPostUpdatePointerDecl(prologue, op->getOperand(0), scalarType);
}

void OrvaneCEmitter::collectUnalignedStoreCursors(
    Operation *op, SmallVectorImpl<std::string> &cursors) {
  if (!isa<orvvec::StoreUnalignBeginOp>(op))
    return;
  std::string cursor = getUnalignedStoreCursorName(getSsaName(op->getOperand(0)));
  if (storeUnalignStateNames.insert(cursor).second)
    cursors.push_back(std::move(cursor));
}

void OrvaneCEmitter::collectSqueezeStatusPointers(
    Operation *op,
    SmallVectorImpl<std::pair<std::string, std::string>> &pointers) {
  auto status = dyn_cast<orvvec::StoreAlignSqueezeStatusOp>(op);
  if (!status || !status.getPostUpdate())
    return;
  // The set holds the base names, which the status printer looks up.
  std::string base = getSsaName(op->getOperand(0));
  if (squeezeStatusPointerNames.insert(base).second)
    pointers.emplace_back(getSqueezeStatusPointerName(base), base);
}

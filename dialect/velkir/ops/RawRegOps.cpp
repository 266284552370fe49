//===- RawRegOps.cpp - raw vector register operation classes --------------===//
//
// The generated classes of ops/RawRegOps.td, the effect lists that ODS
// cannot order and the result names of `load_deintlv`. The verifiers live
// in RawRegSemantics.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

using EffectList =
    SmallVectorImpl<SideEffects::EffectInstance<MemoryEffects::Effect>>;

/// An effect on the tensor (operand 0), then one tied to no value: the
/// hidden state of the unaligned sequences (the alignment register, the
/// squeeze status).
template <typename TensorEffect, typename StateEffect>
static void addTensorThenStateEffects(Operation *op, EffectList &effects) {
  effects.emplace_back(TensorEffect::get(), &op->getOpOperand(0));
  effects.emplace_back(StateEffect::get());
}

void RawRegLoadUnalignInitOp::getEffects(EffectList &effects) {
  addTensorThenStateEffects<MemoryEffects::Read, MemoryEffects::Write>(*this,
                                                                       effects);
}

void RawRegStoreUnalignBeginOp::getEffects(EffectList &effects) {
  addTensorThenStateEffects<MemoryEffects::Write, MemoryEffects::Write>(
      *this, effects);
}

void RawRegStoreUnalignOp::getEffects(EffectList &effects) {
  addTensorThenStateEffects<MemoryEffects::Write, MemoryEffects::Read>(*this,
                                                                       effects);
}

void RawRegStoreUnalignPostOp::getEffects(EffectList &effects) {
  addTensorThenStateEffects<MemoryEffects::Write, MemoryEffects::Read>(*this,
                                                                       effects);
}

void RawRegStoreAlignSqueezeStatusOp::getEffects(EffectList &effects) {
  addTensorThenStateEffects<MemoryEffects::Write, MemoryEffects::Read>(*this,
                                                                       effects);
}

void RawRegLoadDeintlvOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  setNameFn(getResult0(), "result0");
  setNameFn(getResult1(), "result1");
}

/// `mode` and `dist`: a string attribute written without its type. The
/// string is read on its own (a `:` after it starts the type list); a number
/// or any other attribute value there is of the wrong kind.
static ParseResult parseQuotedString(OpAsmParser &parser, StringAttr &attr) {
  SMLoc loc = parser.getCurrentLocation();
  std::string text;
  if (succeeded(parser.parseOptionalString(&text))) {
    attr = parser.getBuilder().getStringAttr(text);
    return success();
  }
  // A number is read alone, so that the type list after it is not taken
  // for its type.
  APInt number;
  OptionalParseResult integer = parser.parseOptionalInteger(number);
  if (integer.has_value() && failed(*integer))
    return failure();
  Attribute other;
  if (!integer.has_value() && parser.parseAttribute(other))
    return failure();
  return parser.emitError(loc, "invalid kind of attribute specified");
}

static void printQuotedString(OpAsmPrinter &printer, Operation *,
                              StringAttr attr) {
  printer.printAttributeWithoutType(attr);
}

#define GET_OP_CLASSES
#include "dialect/velkir/RawRegOps.cpp.inc"

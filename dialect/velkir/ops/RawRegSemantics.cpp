//===- RawRegSemantics.cpp - rules of the raw register operations ---------===//
//
// Hand-written verifiers of the `velkir.raw_reg.*` operations and the width
// queries they share (RawRegRules.h). The rules compare element types and
// raw element widths only: of the tensor, of the data registers and of the
// mask registers; memory locations, layouts and offsets are not looked at.
// Each verifier reports the first violated rule.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/RawRegRules.h"

#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewRoot.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringSwitch.h"

using namespace mlir;
using namespace mlir::velkir;

/// Both gathers report a source whose dtype is not the register's.
static constexpr llvm::StringLiteral kGatherDtypeMismatch =
    "source tensor dtype must match result raw_vreg dtype";

//===----------------------------------------------------------------------===//
// Width queries
//===----------------------------------------------------------------------===//

int64_t mlir::velkir::getRawElementBitWidth(Type type) {
  // A type without a storage width gives -1 instead of an error. Callers that compare with 8, 16
  // or 32 reject it without a separate test, while verifyRawMaskElementBits tests for `<= 0`.
  std::optional<unsigned> width = getStorageElementBitWidth(type);
  return width ? static_cast<int64_t>(*width) : -1;
}

/// The element type of a tensor type, null when it has no pointer.
static Type elementTypeOf(velkir::TensorType tensor) {
  // The null test on `tensor` comes first because callers pass on lookup results that may have
  // found no tensor type.
  if (!tensor || !tensor.getPointer())
    return {};
  return tensor.getPointer().getDtype();
}

// Gather and scatter use this instead of getTensorElement because their message names the operand:
// `name` is text such as "gather source", placed at the head of the diagnostic.
FailureOr<Type> mlir::velkir::getRawTensorElementType(Operation *op,
                                                      Value value,
                                                      StringRef name) {
  Type element = elementTypeOf(getUnderlyingTensorType(value.getType()));
  if (!element)
    return op->emitOpError() << name
                             << " must be a VELKIR memref or channel tensor, "
                                "got "
                             << value.getType();
  return element;
}

/// An `elem_bits` read from an operation that may not have been verified:
/// its value when it is an integer attribute of at most 32 active bits,
/// else 0.
static uint32_t readElemBits(Attribute attr) {
  // A missing attribute arrives as null, which dyn_cast_or_null accepts, and so ends as 0 like an
  // attribute of another kind.
  auto integer = dyn_cast_or_null<IntegerAttr>(attr);
  // Guards the narrowing below: a 64-bit -1 has 64 active bits and gives 0, where a plain cast
  // would yield 4294967295.
  if (!integer || integer.getValue().getActiveBits() > 32)
    return 0;
  return static_cast<uint32_t>(integer.getValue().getZExtValue());
}

// Walks from the mask back through its defining operations until one states `elem_bits`. The
// answer 0 means unknown, not an error, and callers let it pass.
uint32_t mlir::velkir::inferMaskElementBits(Value mask) {
  // The orvvec mask producers are matched by registered name: the rule holds
  // without depending on their classes.
  llvm::SmallPtrSet<void *, 8> visited;
  // The visited set ends the walk if the operand chain loops back on itself, which IR that is not
  // yet verified may do. A repeated value leaves the loop and gives 0.
  while (mask && visited.insert(mask.getAsOpaquePointer()).second) {
    Operation *def = mask.getDefiningOp();
    // A block argument has no defining operation, so a mask passed into a block or function has
    // unknown width.
    if (!def)
      return 0;
    StringRef name = def->getName().getStringRef();
    if (name == "orvvec.create_mask" || name == "orvvec.update_mask" ||
        name == RawRegMaskLoadOp::getOperationName()) {
      // A mask_load created without `elem_bits` holds its default 32.
      Attribute bits = def->getAttr("elem_bits");
      if (!bits && isa<RawRegMaskLoadOp>(def))
        return 32;
      return readElemBits(bits);
    }
    // Logical operations carry the width of their inputs, and only operand 0 is followed. For a
    // mask_and of a 32-bit and a 16-bit mask, in that order, the answer is 32.
    bool logical = llvm::StringSwitch<bool>(name)
                       .Cases("orvvec.mask_and", "orvvec.mask_or",
                              "orvvec.mask_xor", "orvvec.mask_not", true)
                       .Default(false);
    if (!logical || def->getNumOperands() == 0)
      return 0;
    mask = def->getOperand(0);
  }
  return 0;
}

LogicalResult mlir::velkir::verifyRawMaskElementBits(Operation *op, Value mask,
                                                     Type elementType) {
  // The width to match is that of `elementType`, which need not be the element type of the stored
  // or loaded register: the 8-bit gather passes its index type.
  int64_t width = getRawElementBitWidth(elementType);
  if (width <= 0)
    return op->emitOpError()
           << "raw register dtype must be integer or float, got "
           << elementType;
  uint32_t maskBits = inferMaskElementBits(mask);
  // Unknown width passes. With an f32 register, a mask_load of elem_bits 32 also returns here,
  // while one of elem_bits 16 goes on to the exemption below and then to the error. The exemption
  // looks at the direct operands of `op`, so a create_mask behind a mask_and does not count.
  if (maskBits == 0 || maskBits == width)
    return success();
  // A mask made by create_mask for another width is deliberate.
  for (Value operand : op->getOperands())
    if (Operation *def = operand.getDefiningOp())
      if (def->getName().getStringRef() == "orvvec.create_mask")
        return success();
  return op->emitOpError() << "raw mask elem bits " << maskBits
                           << " do not match raw vreg dtype bit-width "
                           << width;
}

//===----------------------------------------------------------------------===//
// Shared rules
//===----------------------------------------------------------------------===//

namespace {

Type getRegisterElementType(Value value) {
  // The cast asserts on any other type, so call this only on operands and results known to be data
  // registers.
  return cast<orvvec::VRegType>(value.getType()).getElementType();
}

/// The tensor rule: the element type of the tensor behind operand 0.
FailureOr<Type> getTensorElement(Operation *op) {
  // Operand 0 is taken by position, so an operation that uses this rule must keep its tensor
  // first.
  Type element = elementTypeOf(
      getUnderlyingTensorType(op->getOperand(0).getType()));
  if (!element)
    return op->emitOpError(
        "requires tensor to be a !velkir.tensor or !velkir.channel type");
  return element;
}

LogicalResult verifyDtypeMatches(Operation *op, Type result, Type tensor) {
  // Types are compared whole, not by width: ui32 against i32 is a mismatch although both have 32
  // bits.
  if (result != tensor)
    return op->emitOpError("result dtype must match tensor element type");
  return success();
}

/// The tensor rule, then result 0 against the tensor element; answers the
/// tensor element.
FailureOr<Type> verifyPlainLoad(Operation *op) {
  FailureOr<Type> element = getTensorElement(op);
  // The order matters: `*element` may be read only once the first test has shown that the lookup
  // succeeded.
  if (failed(element) ||
      failed(verifyDtypeMatches(op, getRegisterElementType(op->getResult(0)),
                                *element)))
    return failure();
  return element;
}

/// The element type of the tensor a chain of views reads from; null when
/// there is none.
Type getViewRootElementType(Value value) {
  // Unlike getTensorElement, this reports nothing when the root has no element type. Each caller
  // decides what a null answer means.
  return elementTypeOf(getViewRootTensorType(value));
}

bool isIntegerOfWidth(Type type, unsigned width) {
  // Accepts signed, unsigned and signless integers alike, and answers false for a null type.
  // isUnsignedOfWidth is the strict form that takes `ui` types alone.
  return type && type.isInteger(width);
}

bool isSixteenBitValue(Type type) {
  return type && (type.isF16() || type.isBF16() || type.isInteger(16));
}

bool isUnsignedOfWidth(Type type, unsigned width) {
  return type && type.isUnsignedInteger(width);
}

} // namespace

//===----------------------------------------------------------------------===//
// Loads
//===----------------------------------------------------------------------===//

/// Up- and down-sampling move 8-bit or 16-bit elements.
static LogicalResult verifySampledElement(Operation *op, Type element,
                                          StringRef kind) {
  int64_t width = getRawElementBitWidth(element);
  // A type of unknown width has -1 here and is refused with the same message.
  if (width != 8 && width != 16)
    return op->emitOpError()
           << kind << " requires an 8-bit or 16-bit tensor element type";
  return success();
}

LogicalResult RawRegLoadOp::verify() {
  // verifyPlainLoad answers the element type, which is not needed here, so the result is reduced
  // to success or failure.
  return success(succeeded(verifyPlainLoad(*this)));
}

LogicalResult RawRegLoadUpsampleOp::verify() {
  FailureOr<Type> element = verifyPlainLoad(*this);
  if (failed(element))
    return failure();
  return verifySampledElement(*this, *element, "load_upsample");
}

LogicalResult RawRegLoadDownsampleOp::verify() {
  // Down-sampling reads the root buffer: the element type comes from the end
  // of the view chain.
  Type result = getRegisterElementType(getResult());
  Type element = getViewRootElementType(getTensor());
  // With no root type to compare, the register's own element stands in. The dtype check then
  // passes trivially, but the width rule still applies: an f32 result is refused either way.
  if (!element)
    element = result;
  if (failed(verifyDtypeMatches(*this, result, element)))
    return failure();
  return verifySampledElement(*this, element, "load_downsample");
}

LogicalResult RawRegLoadUnalignOp::verify() {
  Type element = getViewRootElementType(getTensor());
  // Without a root element type there is nothing to compare, so the load is accepted.
  // Down-sampling goes on in the same case because it also has a width rule.
  if (!element)
    return success();
  return verifyDtypeMatches(*this, getRegisterElementType(getResult()),
                            element);
}

// Any tensor may start an unaligned load sequence.
LogicalResult RawRegLoadUnalignInitOp::verify() { return success(); }

LogicalResult RawRegLoadStridedOp::verify() {
  // The dtype rule runs first, so by the time the mask is checked the width of the result is also
  // the width of the tensor element.
  if (failed(verifyPlainLoad(*this)))
    return failure();
  return verifyRawMaskElementBits(*this, getMask(),
                                  getRegisterElementType(getResult()));
}

LogicalResult RawRegLoadBrcOp::verify() {
  FailureOr<Type> element = getTensorElement(*this);
  if (failed(element))
    return failure();
  Type result = getRegisterElementType(getResult());
  std::optional<StringRef> brcWidth = getBrcWidth();
  // Without `brc_width` the broadcast follows the plain load rule, whole types being equal. The
  // named widths below replace that rule instead of adding to it.
  if (!brcWidth)
    return verifyDtypeMatches(*this, result, *element);
  StringRef w = *brcWidth;
  // These two modes compare widths alone, so for `e2b_b32` an f32 tensor may feed an i32 register,
  // while an f16 tensor is refused because 16 is not 32.
  if (w == "e2b_b16" || w == "e2b_b32") {
    int64_t n = w == "e2b_b16" ? 16 : 32;
    if (getRawElementBitWidth(result) != n)
      return emitOpError() << "brc_width " << w << " requires a " << n
                           << "-bit result register";
    if (getRawElementBitWidth(*element) != n)
      return emitOpError() << "brc_width " << w << " requires a " << n
                           << "-bit source buffer element";
    return success();
  }
  if (w == "b8" || w == "b16") {
    // Both sides must be 32-bit integers of any signedness, whichever of b8 and b16 is named. A
    // 32-bit float fails here although its width fits.
    if (!isIntegerOfWidth(result, 32))
      return emitOpError("brc_width b8/b16 requires a 32-bit result register");
    if (!isIntegerOfWidth(*element, 32))
      return emitOpError(
          "brc_width b8/b16 requires a 32-bit source buffer element");
    return success();
  }
  return emitOpError() << "brc_width must be 'b8', 'b16', 'e2b_b16', or "
                          "'e2b_b32', got '"
                       << w << "'";
}

/// The width `width` of the interleave attribute `attr` names, checked
/// against the element type of the registers it splits or joins; 0 when the
/// attribute is absent.
static FailureOr<int64_t> verifyInterleaveWidth(Operation *op, StringRef attr,
                                                std::optional<StringRef> width,
                                                Type element,
                                                StringRef registers) {
  // Zero tells the caller that no width was asked for. It cannot be confused with a bad name,
  // which fails below.
  if (!width)
    return 0;
  int64_t n = llvm::StringSwitch<int64_t>(*width)
                  .Case("b8", 8)
                  .Case("b16", 16)
                  .Case("b32", 32)
                  .Default(0);
  // An absent attribute has already returned, so zero here can only come from a string outside the
  // three cases.
  if (n == 0)
    return op->emitOpError()
           << attr << " must be 'b8', 'b16', or 'b32', got '" << *width << "'";
  if (getRawElementBitWidth(element) != n)
    return op->emitOpError() << attr << ' ' << *width << " requires " << n
                             << "-bit " << registers;
  return n;
}

LogicalResult RawRegLoadDeintlvOp::verify() {
  Type result = getRegisterElementType(getResult0());
  // Checked first because the width rule below looks at result0 alone and relies on result1 having
  // the same type.
  if (result != getRegisterElementType(getResult1()))
    return emitOpError("result0 and result1 must have the same dtype");
  FailureOr<int64_t> n = verifyInterleaveWidth(
      *this, "dintlv_width", getDintlvWidth(), result, "result registers");
  // One exit for two cases: a failed check returns failure, and an absent `dintlv_width` returns
  // success without looking at the tensor. `*n` is read only when the check succeeded.
  if (failed(n) || *n == 0)
    return success(succeeded(n));
  FailureOr<Type> element = getTensorElement(*this);
  if (failed(element))
    return failure();
  // The source may be wider than the registers but not narrower: `b8` accepts a 32-bit tensor
  // element, `b32` refuses a 16-bit one. An unknown width, -1, is refused too.
  if (getRawElementBitWidth(*element) < *n)
    return emitOpError() << "dintlv_width " << *getDintlvWidth()
                         << " requires source element bit-width >= " << *n;
  return success();
}

LogicalResult RawRegLoadUnpackOp::verify() {
  FailureOr<Type> element = getTensorElement(*this);
  if (failed(element))
    return failure();
  Type d = *element;
  Type r = getRegisterElementType(getResult());
  StringRef mode = getMode();
  if (mode == "b16_to_b32") {
    // The register may keep the tensor's type or be i32 or ui32, so an f16 tensor may load into
    // f16, i32 or ui32, but not si32 or f32. An f32 tensor with an f32 result passes this test and
    // is caught by the next one.
    if (r != d && !r.isSignlessInteger(32) && !isUnsignedOfWidth(r, 32))
      return emitOpError(
          "mode 'b16_to_b32' result dtype must match tensor element type");
    if (!isSixteenBitValue(d))
      return emitOpError(
          "mode 'b16_to_b32' requires a 16-bit tensor element type");
    return success();
  }
  if (mode == "b8_to_b16" || mode == "b8_to_b32") {
    // The tensor side is judged by width alone, so i8 and ui8 both pass. The result side is
    // strict: `b8_to_b16` takes ui16 and refuses i16.
    if (getRawElementBitWidth(d) != 8)
      return emitOpError() << "mode '" << mode
                           << "' requires an 8-bit tensor element type";
    if (mode == "b8_to_b16" && !isUnsignedOfWidth(r, 16))
      return emitOpError("mode 'b8_to_b16' requires a u16 result register");
    if (mode == "b8_to_b32" && !isUnsignedOfWidth(r, 32))
      return emitOpError("mode 'b8_to_b32' requires a u32 result register");
    return success();
  }
  return emitOpError() << "unsupported load_unpack mode '" << mode << "'";
}

//===----------------------------------------------------------------------===//
// Mask registers
//===----------------------------------------------------------------------===//

LogicalResult RawRegMaskLoadOp::verify() {
  FailureOr<Type> element = getTensorElement(*this);
  if (failed(element))
    return failure();
  // The kind of type and its width must both fit: i32, ui32 and f32 pass, while an i16 tensor
  // fails whatever `elem_bits` says.
  if (!isa<IntegerType, FloatType>(*element) ||
      getRawElementBitWidth(*element) != 32)
    return emitOpError("mask_load tensor element type must be 32-bit");
  // The same attribute is what inferMaskElementBits later reads for users of this mask, so the
  // values allowed here bound the widths a verified mask_load can report.
  uint32_t bits = getElemBits();
  if (bits != 8 && bits != 16 && bits != 32)
    return emitOpError("elem_bits must be 8, 16, or 32");
  StringRef dist = getDist();
  if (dist != "norm" && dist != "upsample" && dist != "downsample")
    return emitOpError("dist must be 'norm', 'upsample', or 'downsample'");
  return success();
}

LogicalResult RawRegMaskStoreOp::verify() {
  FailureOr<Type> element = getTensorElement(*this);
  if (failed(element))
    return failure();
  int64_t width = getRawElementBitWidth(*element);
  // Stricter in kind than mask_load, which also takes floats, but wider in size: i8 and i16 pass
  // here, f32 does not.
  if (!isa<IntegerType>(*element) || (width != 8 && width != 16 && width != 32))
    return emitOpError("mask_store tensor element type must be an 8-bit, "
                       "16-bit, or 32-bit integer");
  uint32_t bits = inferMaskElementBits(getMask());
  // Zero is the unknown width and passes. A known width is held to the three sizes but is not
  // compared with the tensor element.
  if (bits != 0 && bits != 8 && bits != 16 && bits != 32)
    return emitOpError("mask_store mask elem bits must be 8, 16, or 32");
  StringRef dist = getDist();
  if (dist != "norm" && dist != "pack")
    return emitOpError("dist must be 'norm' or 'pack'");
  return success();
}

//===----------------------------------------------------------------------===//
// Stores
//===----------------------------------------------------------------------===//

/// The masked stores: operand 2 is the stored register, operand 3 its mask.
static LogicalResult verifyMaskedStore(Operation *op) {
  // The lookup only proves that operand 0 is a tensor or channel; its element type is not compared
  // with the stored register.
  if (failed(getTensorElement(op)))
    return failure();
  // Positions are used because two operation classes share this rule. Reordering the operands of
  // either one would make it check the wrong values.
  return verifyRawMaskElementBits(op, op->getOperand(3),
                                  getRegisterElementType(op->getOperand(2)));
}

LogicalResult RawRegStoreOp::verify() { return verifyMaskedStore(*this); }

LogicalResult RawRegStoreStridedOp::verify() {
  return verifyMaskedStore(*this);
}

LogicalResult RawRegStoreFirstOp::verify() {
  // This store has no mask rule; having a tensor element type is all that is asked.
  return success(succeeded(getTensorElement(*this)));
}

LogicalResult RawRegStorePackOp::verify() {
  FailureOr<Type> element = getTensorElement(*this);
  if (failed(element))
    return failure();
  int64_t d = getRawElementBitWidth(*element);
  Type v = getRegisterElementType(getValue());
  int64_t vBits = getRawElementBitWidth(v);
  uint32_t m = inferMaskElementBits(getMask());
  StringRef mode = getMode();
  // The packs into bytes: a tensor of 8-bit elements, a value of the wide
  // width or already of 8 bits, a mask of the wide width.
  int64_t wide = mode == "b16_to_b8" ? 16 : mode == "b32_to_b8" ? 32 : 0;
  // Traced for `b32_to_b8`: wide is 32, so the tensor element must have 8 bits, the value 32 or 8,
  // and the mask 32 or an unknown width. Zero means the mode is not a pack into bytes and is
  // judged further down.
  if (wide != 0) {
    if (d != 8)
      return emitOpError() << "mode '" << mode
                           << "' requires 8-bit tensor element type";
    if (vBits != wide && vBits != 8)
      return emitOpError() << "mode '" << mode << "' requires " << wide
                           << "-bit or 8-bit raw register value";
    // The mask is held to the wide width even when the value already has 8 bits.
    if (m != 0 && m != wide)
      return emitOpError() << "store_pack " << mode
                           << " mask elem bits must be " << wide;
    return success();
  }
  if (mode == "b32_to_b16") {
    // The value is already in its narrow form here: f16, bf16 or a 16-bit integer. The mask still
    // counts 32-bit elements, so a known width of 16 is refused.
    if (!isSixteenBitValue(v))
      return emitOpError(
          "mode 'b32_to_b16' requires a 16-bit raw register value");
    if (m != 0 && m != 32)
      return emitOpError("store_pack b32_to_b16 mask elem bits must be 32");
    return success();
  }
  // Named apart from the unknown modes so that the user is told why this one is refused.
  if (mode == "b64_to_b32")
    return emitOpError("mode 'b64_to_b32' is not supported: arch3510 exposes "
                       "no b64 mask update");
  return emitOpError() << "unsupported store_pack mode '" << mode << "'";
}

LogicalResult RawRegStoreInterleaveOp::verify() {
  if (failed(getTensorElement(*this)))
    return failure();
  Type src = getRegisterElementType(getSrc0());
  // Equal source types let the width rule below check src0 alone and hold for both.
  if (src != getRegisterElementType(getSrc1()))
    return emitOpError("src0 and src1 raw_vreg dtypes must match");
  // The width itself is not used. An absent `intlv_width` answers 0, which still counts as
  // success, so it adds no rule.
  return success(succeeded(verifyInterleaveWidth(
      *this, "intlv_width", getIntlvWidth(), src, "src registers")));
}

LogicalResult RawRegSqueezeStoreRegOp::verify() {
  // No tensor takes part here: the source register, the result register and the mask must agree
  // among themselves.
  Type src = getRegisterElementType(getSrc());
  if (src != getRegisterElementType(getResult()))
    return emitOpError("src and result raw_vreg dtypes must match");
  return verifyRawMaskElementBits(*this, getMask(), src);
}

//===----------------------------------------------------------------------===//
// Gather and scatter
//===----------------------------------------------------------------------===//

LogicalResult RawRegGatherOp::verify() {
  FailureOr<Type> element =
      getRawTensorElementType(*this, getSource(), "gather source");
  if (failed(element))
    return failure();
  Type index = getRegisterElementType(getIndices());
  // The element width picks the index rule. An 8-bit source is checked against 16-bit indices, and
  // its mask follows the index too: with ui16 indices a mask_load of elem_bits 16 passes and one
  // of 8 does not.
  int64_t width = getRawElementBitWidth(*element);
  if (width == 8) {
    if (failed(verifyIndexFitsUnsigned(*this, index, 16, "gather")))
      return failure();
  } else if (width == 16) {
    // The one source width with a choice of two index types. Signless i16 and i32 are refused.
    if (!isUnsignedOfWidth(index, 16) && !isUnsignedOfWidth(index, 32))
      return emitOpError() << "gather b16 index must be ui16 or ui32, got "
                           << index;
  } else if (width == 32) {
    if (failed(verifyIndexFitsUnsigned(*this, index, 32, "gather")))
      return failure();
  } else {
    return emitOpError() << "gather supports only 8/16/32-bit source dtypes, "
                            "got "
                         << *element;
  }
  Type result = getRegisterElementType(getResult());
  if (result != *element)
    return emitOpError(kGatherDtypeMismatch);
  // An 8-bit gather runs its mask at the width of the 16-bit indices.
  return verifyRawMaskElementBits(*this, getMask(),
                                  width == 8 ? index : result);
}

LogicalResult RawRegGatherDatablockOp::verify() {
  FailureOr<Type> element =
      getRawTensorElementType(*this, getSource(), "gather_datablock source");
  if (failed(element))
    return failure();
  Type result = getRegisterElementType(getResult());
  // The dtype is compared before the indices, the reverse of the plain gather, so with both wrong
  // this is the error reported.
  if (result != *element)
    return emitOpError(kGatherDtypeMismatch);
  // Indices are checked against 32 bits whatever the source width, unlike the plain gather, where
  // the source width decides.
  if (failed(verifyIndexFitsUnsigned(
          *this, getRegisterElementType(getIndices()), 32, "gather_datablock")))
    return failure();
  // The mask is optional and its Value is null when absent; the width rule is then skipped
  // entirely.
  if (Value mask = getMask())
    return verifyRawMaskElementBits(*this, mask, result);
  return success();
}

LogicalResult RawRegScatterOp::verify() {
  FailureOr<Type> element =
      getRawTensorElementType(*this, getDestination(), "scatter destination");
  if (failed(element))
    return failure();
  Type src = getRegisterElementType(getSrc());
  // After this check the source register and the destination share one element type, so the width
  // taken from `element` below also describes `src`.
  if (src != *element)
    return emitOpError(
        "destination tensor dtype must match src raw_vreg dtype");
  int64_t width = getRawElementBitWidth(*element);
  // Left without a value because each branch either sets it or returns. A new branch must do the
  // same. For example, f16 elements give 16 and f32 elements give 32.
  unsigned indexWidth;
  if (width == 8 || width == 16)
    indexWidth = 16;
  else if (width == 32)
    indexWidth = 32;
  else
    return emitOpError() << "scatter supports only 8/16/32-bit raw_vreg "
                            "dtypes, got "
                         << src;
  if (failed(verifyIndexFitsUnsigned(
          *this, getRegisterElementType(getIndices()), indexWidth, "scatter")))
    return failure();
  // The mask is held to the width of the data even for 8-bit elements, where the gather uses the
  // index width instead.
  return verifyRawMaskElementBits(*this, getMask(), src);
}

//===----------------------------------------------------------------------===//
// Barrier
//===----------------------------------------------------------------------===//

LogicalResult RawRegMemBarOp::verify() {
  // The mode is the only thing to check. The match is exact, so any other spelling or an empty
  // string is refused.
  StringRef mode = getMode();
  if (mode != "vst_vld" && mode != "vld_vst")
    return emitOpError("mode must be 'vst_vld' or 'vld_vst'");
  return success();
}

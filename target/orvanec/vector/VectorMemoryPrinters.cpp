//===- VectorMemoryPrinters.cpp - aligned vector loads and stores ---------===//
//
// The address texts of the vector unit's unified-buffer accesses, the
// address-register generator, the post-update pointers, and the printers of
// the aligned register loads and stores.
//
// An offset is an address register when its type is `!orvvec.addr_reg`, an
// index scalar otherwise. A post-update access passes a pointer variable
// per base ("_pu_<base>") that the intrinsic advances by the offset, which
// then is the stride. Inside a SIMD VF function the prologue declares those
// pointers; elsewhere the first access declares it in line, and the
// enclosing C scope's end forgets it again (see `emitScopedRegionBody`).
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"
#include "target/orvanec/PrinterSupport.h"
#include "target/orvanec/vector/VectorRegisterText.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/LayoutUtils.h"

#include "mlir/IR/BuiltinTypes.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
// The operand's type alone picks the address form. The "ar" prefix of a generated name plays no
// part, so an address register is recognised wherever its value comes from.
bool isAddrReg(Value offset) {
  return isa<orvvec::AddrRegType>(offset.getType());
}

/// A post-update access strides by its offset, which therefore must be a
/// scalar.
LogicalResult checkPostUpdateStride(Operation *op) {
  // Operand 1 is the offset in the ops whose printers call this check. Those printers call it
  // before they bind a result name or write a line, so a refused op leaves no half-printed
  // statement behind.
  if (!isAddrReg(op->getOperand(1)))
    return success();
  return op->emitOpError("post_update stride must be an index scalar (the "
                         "offset operand is the stride), not addr_reg");
}

/// The load forms that cast the address to another pointer type have no
/// place for an address register.
LogicalResult checkIndexOffsetForCast(Operation *op, StringRef form) {
  // These forms print "(T*)(base + offset)". With an address register the address text is "base,
  // offset", which inside the cast's parentheses becomes a C comma expression: the base would be
  // dropped and the offset itself cast to a pointer.
  if (!isAddrReg(op->getOperand(1)))
    return success();
  return op->emitOpError() << form << " requires an index offset, not "
                                      "addr_reg";
}
} // namespace

//===----------------------------------------------------------------------===//
// Addresses and post-update pointers
//===----------------------------------------------------------------------===//

std::string OrvaneCEmitter::loadAddressText(Value base, Value offset) {
  std::string b = getSsaName(base);
  std::string o = getSsaName(offset);
  // For base v1 and offset v2 this gives "v1, v2" with an address register, which is two call
  // arguments, and "v1 + v2" with an index, which is one. A caller can place either text straight
  // into an argument list, but only the sum can stand inside a cast.
  return isAddrReg(offset) ? b + ", " + o : b + " + " + o;
}

// Builds the destination of a store whose register holds `elementType`, which may differ from the
// element type of the memory behind `base`. The result is one argument for an index offset and two
// for an address register.
std::string OrvaneCEmitter::storeAddressText(Value base, Value offset,
                                             Type elementType) {
  std::string b = getSsaName(base);
  std::string o = getSsaName(offset);
  std::string scalar = getOrvScalarTypeName(elementType).str();
  // An address register cannot be added to the pointer in the text, so only the base is cast and
  // the register follows as its own argument, as in "((__ubuf__ T*)v1), v2".
  if (isAddrReg(offset))
    return "((__ubuf__ " + scalar + "*)" + b + "), " + o;
  // No cast is needed when memory and register agree on the element type.
  if (elementType == getMemRefElementType(base))
    return b + " + " + o;
  // The sum sits inside the parentheses, so the offset is added before the cast and counts in
  // elements of the base's own pointer type. For a base of 4-byte elements and a byte register,
  // offset 4 moves the address by 16 bytes, not 4.
  return "(__ubuf__ " + scalar + "*)(" + b + " + " + o + ")";
}

// Returns the expression to pass as the pointer argument of a post-update call. It may first write
// a declaration line of its own, so call it between complete lines and before starting the line
// that uses the result.
std::string OrvaneCEmitter::usePostUpdatePointer(Value base,
                                                 StringRef scalarType) {
  std::string b = getSsaName(base);
  // The lookup goes by the printed name of the base, so accesses that print the same base name
  // share one pointer and each continues where the previous update left it.
  auto it = postUpdatePointerDecls.find(b);
  if (it != postUpdatePointerDecls.end()) {
    const auto &[declaredType, pointer] = it->second;
    // The entry keeps the type the pointer was declared with. If _pu_v3 was declared for float, a
    // float access gets "_pu_v3", while a uint8_t access gets "*(__ubuf__ uint8_t**)&_pu_v3",
    // which is still an lvalue the call can advance.
    if (declaredType == scalarType)
      return pointer;
    // The same variable seen through another element type, so that the
    // update lands in the one pointer every access of this base shares.
    return ("*(__ubuf__ " + scalarType + "**)&" + pointer).str();
  }
  std::string pointer = "_pu_" + b;
  indent() << "__ubuf__ " << scalarType << "* " << pointer << " = (__ubuf__ "
           << scalarType << "*)(" << b << ");\n";
  // Recording the pointer makes the next access of this base reuse it. Without the entry that
  // access would declare the same variable again in the same C scope and restart from the base
  // address.
  postUpdatePointerDecls[b] = {scalarType.str(), pointer};
  return pointer;
}

// Prints the call that creates an address register from a list of index offsets; loads and stores
// then take the result as their offset operand.
LogicalResult OrvaneCEmitter::emitAddrGenOp(Operation *op) {
  auto gen = cast<orvvec::AddrGenOp>(op);
  std::string name = bindValueName(op->getResult(0), "ar");
  int32_t bits = static_cast<int32_t>(gen.getElemBits());
  // Only 8 and 16 are tested, so every other element width prints the b32 suffix.
  StringRef suffix = bits == 8 ? "b8" : bits == 16 ? "b16" : "b32";
  // Operand group 0 holds the offsets and can have a varying length, so its start and length are
  // asked for instead of assuming fixed operand positions.
  auto [start, length] = gen.getODSOperandIndexAndLength(0);
  std::string offsets;
  for (unsigned i = start; i < start + length; ++i) {
    // The separator goes before every offset but the first. Offsets v1 and v2 give "(uint32_t)v1,
    // (uint32_t)v2", and an empty group gives an empty argument list.
    if (i != start)
      offsets += ", ";
    offsets += "(uint32_t)" + getSsaName(op->getOperand(i));
  }
  // With "auto" the C variable takes whatever type the called function returns, so no type name
  // has to be chosen here.
  indent() << "auto " << name << " = tolverndsl_92::tolverndsl_update_addr_reg_"
           << suffix << "(" << offsets << ");\n";
  return success();
}

//===----------------------------------------------------------------------===//
// Loads
//===----------------------------------------------------------------------===//

namespace {
/// `orvvec.loadalign` and its up- and downsampling forms.
LogicalResult emitPlainLoad(OrvaneCEmitter &emitter, Operation *op,
                            bool postUpdate, StringRef intrinsic,
                            StringRef postUpdateIntrinsic) {
  // The stride check comes before the result is bound and declared, so a failure writes nothing.
  if (postUpdate && mlir::failed(checkPostUpdateStride(op)))
    return failure();
  Value result = op->getResult(0);
  Type element = getVRegElementType(result);
  std::string name = emitter.bindValueName(result, "v");
  emitter.indent() << getOrvVectorTypeName(element) << " " << name << ";\n";
  if (!postUpdate) {
    // The address text may expand to one or two arguments, so the same intrinsic name serves index
    // offsets and address registers.
    std::string address =
        emitter.loadAddressText(op->getOperand(0), op->getOperand(1));
    emitter.indent() << intrinsic << "(" << name << ", " << address << ");\n";
    return success();
  }
  // The first post-update access of a base may write the pointer's declaration here, between the
  // register's declaration and the call. Fetching the pointer inside the call's output chain would
  // put that line into the middle of the call.
  std::string pointer = emitter.usePostUpdatePointer(
      op->getOperand(0), getOrvScalarTypeName(element));
  // In the post-update form the offset operand is not added to the address; it is passed
  // separately as the amount to advance by.
  std::string stride = emitter.getSsaName(op->getOperand(1));
  emitter.indent() << postUpdateIntrinsic << "(" << name << ", " << pointer
                   << ", (int32_t)(" << stride << "));\n";
  return success();
}
} // namespace

LogicalResult OrvaneCEmitter::emitLoadAlignOp(Operation *op) {
  return emitPlainLoad(*this, op, cast<orvvec::LoadAlignOp>(op).getPostUpdate(),
                       "orv_loadalign", "orv_loadalign_postupdate");
}

LogicalResult OrvaneCEmitter::emitLoadAlignUpsampleOp(Operation *op) {
  return emitPlainLoad(*this, op,
                       cast<orvvec::LoadAlignUpsampleOp>(op).getPostUpdate(),
                       "orv_loadalign_upsample",
                       "orv_loadalign_upsample_postupdate");
}

LogicalResult OrvaneCEmitter::emitLoadAlignDownsampleOp(Operation *op) {
  return emitPlainLoad(*this, op,
                       cast<orvvec::LoadAlignDownsampleOp>(op).getPostUpdate(),
                       "orv_loadalign_downsample",
                       "orv_loadalign_downsample_postupdate");
}

// Chooses between three outputs by the optional width: none prints the ordinary broadcast load,
// the two e2b widths print a vlds call, and the rest load through a byte or half-word view of the
// register.
LogicalResult OrvaneCEmitter::emitLoadAlignBrcOp(Operation *op) {
  auto load = cast<orvvec::LoadAlignBrcOp>(op);
  std::optional<StringRef> width = load.getBrcWidth();
  bool postUpdate = load.getPostUpdate();
  if (!width)
    return emitPlainLoad(*this, op, postUpdate, "orv_loadalign_brc",
                         "orv_loadalign_brc_postupdate");

  Value result = op->getResult(0);
  StringRef vectorType = getOrvVectorTypeName(getVRegElementType(result));
  if (*width == "e2b_b16" || *width == "e2b_b32") {
    if (postUpdate)
      return op->emitOpError("post_update is not supported with e2b brc mode "
                             "(vlds has no post-update form)");
    // The address goes into a pointer cast below, which needs the single "base + offset"
    // expression.
    if (mlir::failed(checkIndexOffsetForCast(op, "e2b brc mode")))
      return failure();
    bool b16 = *width == "e2b_b16";
    std::string name = bindValueName(result, "v");
    std::string address = loadAddressText(op->getOperand(0), op->getOperand(1));
    indent() << vectorType << " " << name << ";\n";
    // For e2b_b16 with result v3, base v1 and offset v2 the line reads "vlds(v3, (__ubuf__
    // uint16_t*)(v1 + v2), 0, E2B_B16);". The pointer type and the mode constant both follow the
    // same flag and must stay in step.
    indent() << "vlds(" << name << ", (__ubuf__ "
             << (b16 ? "uint16_t" : "uint32_t") << "*)(" << address << "), 0, "
             << (b16 ? "E2B_B16" : "E2B_B32") << ");\n";
    return success();
  }

  // The register is filled as bytes or half-words of its own storage.
  bool b8 = *width == "b8";
  // The view is used only in the call argument. The register is still declared with the type of
  // its result, so later uses of the name see the type they expect.
  StringRef viewType = b8 ? "vector_uint8_t" : "vector_uint16_t";
  StringRef scalar = b8 ? "uint8_t" : "uint16_t";
  // Both paths refuse an address register but for different reasons: one needs a scalar stride,
  // the other a sum that can be cast. Each therefore reports its own error.
  if (postUpdate) {
    if (mlir::failed(checkPostUpdateStride(op)))
      return failure();
  } else if (mlir::failed(checkIndexOffsetForCast(op, "brc_width load"))) {
    return failure();
  }
  std::string name = bindValueName(result, "v");
  indent() << vectorType << " " << name << ";\n";
  if (!postUpdate) {
    std::string address = loadAddressText(op->getOperand(0), op->getOperand(1));
    indent() << "orv_loadalign_brc(*(" << viewType << "*)&" << name
             << ", (__ubuf__ " << scalar << "*)(" << address << "));\n";
    return success();
  }
  // The pointer is requested with the view's scalar type, not the register's element type. If the
  // base's pointer was declared with another type, the returned text is the reinterpreting form.
  std::string pointer = usePostUpdatePointer(op->getOperand(0), scalar);
  std::string stride = getSsaName(op->getOperand(1));
  indent() << "orv_loadalign_brc_postupdate(*(" << viewType << "*)&" << name
           << ", " << pointer << ", (int32_t)(" << stride << "));\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitLoadAlignDeintlvOp(Operation *op) {
  auto load = cast<orvvec::LoadAlignDeintlvOp>(op);
  bool postUpdate = load.getPostUpdate();
  // Only the presence of the width matters here; its value is not read. It makes the
  // non-post-update form cast the address to the register's scalar type, and the post-update form
  // prints the same text with or without it.
  bool castAddress = load.getDintlvWidth().has_value();
  if (postUpdate) {
    if (mlir::failed(checkPostUpdateStride(op)))
      return failure();
  } else if (castAddress &&
             mlir::failed(checkIndexOffsetForCast(op, "dintlv_width load"))) {
    return failure();
  }
  Type element = getVRegElementType(op->getResult(0));
  // Both registers are declared with the type of the first result.
  StringRef vectorType = getOrvVectorTypeName(element);
  StringRef scalar = getOrvScalarTypeName(element);
  std::string first = bindValueName(op->getResult(0), "v");
  std::string second = bindValueName(op->getResult(1), "v");
  indent() << vectorType << " " << first << ";\n";
  indent() << vectorType << " " << second << ";\n";
  if (postUpdate) {
    std::string pointer = usePostUpdatePointer(op->getOperand(0), scalar);
    std::string stride = getSsaName(op->getOperand(1));
    indent() << "orv_loadalign_deintlv_postupdate(" << first << ", " << second
             << ", " << pointer << ", (int32_t)(" << stride << "));\n";
    return success();
  }
  std::string address = loadAddressText(op->getOperand(0), op->getOperand(1));
  indent() << "orv_loadalign_deintlv(" << first << ", " << second << ", ";
  // The output continues the line begun above, so it goes to `os` directly; another indent() would
  // insert indentation inside the argument list.
  if (castAddress)
    os << "(__ubuf__ " << scalar << "*)(" << address << ")";
  else
    os << address;
  os << ");\n";
  return success();
}

// Derives three types from the mode and the memory element: the wide type the register is declared
// with, the narrow view the intrinsic fills, and the scalar the address is cast to. All refusals
// come before the result is bound.
LogicalResult OrvaneCEmitter::emitLoadAlignUnpackOp(Operation *op) {
  auto load = cast<orvvec::LoadAlignUnpackOp>(op);
  std::optional<StringRef> mode = load.getMode();
  Type element = getMemRefElementType(op->getOperand(0));
  auto integer = dyn_cast_or_null<IntegerType>(element);
  StringRef declared, view, scalar, intrinsic = "orv_loadalign_unpack";
  // A missing mode means b16_to_b32.
  if (!mode || *mode == "b16_to_b32") {
    if (element && element.isBF16()) {
      declared = "vector_float";
      view = "vector_bfloat16_t";
      scalar = "bfloat16_t";
    } else if (element && element.isF16()) {
      declared = "vector_float";
      view = "vector_half";
      // Unsigned has to be tested first, because the next branch takes every remaining 16-bit
      // integer, signless ones included. So ui16 declares vector_uint32_t and fills it as
      // vector_uint16_t, while i16 declares vector_int32_t and fills it as vector_int16_t.
      scalar = "half";
    } else if (integer && integer.getWidth() == 16 && integer.isUnsigned()) {
      declared = "vector_uint32_t";
      view = "vector_uint16_t";
      scalar = "uint16_t";
    } else if (integer && integer.getWidth() == 16) {
      declared = "vector_int32_t";
      view = "vector_int16_t";
      scalar = "int16_t";
    } else {
      return op->emitOpError("unsupported b16_to_b32 unpack element type");
    }
  } else if (*mode == "b8_to_b16" || *mode == "b8_to_b32") {
    // Eight-bit integers and the three 8-bit float types are all handled as raw uint8_t, so
    // neither signedness nor float format shows in the printed call.
    bool byte = (integer && integer.getWidth() == 8) ||
                (element && (element.isFloat8E4M3FN() ||
                             element.isFloat8E5M2() ||
                             isa<velkir::FP8E8M0Type>(element)));
    if (!byte)
      return op->emitOpError("unsupported b8 unpack element type");
    view = "vector_uint8_t";
    scalar = "uint8_t";
    if (*mode == "b8_to_b16") {
      declared = "vector_uint16_t";
    } else {
      // Widening by four needs a different function as well as a wider declaration. For result v3,
      // base v1 and offset v2 the call is
      // "tolverndsl_92::tolverndsl_loadalign_unpack4(*(vector_uint8_t*)&v3, (__ubuf__ uint8_t*)(v1
      // + v2));".
      declared = "vector_uint32_t";
      intrinsic = "tolverndsl_92::tolverndsl_loadalign_unpack4";
    }
  } else {
    return op->emitOpError("unsupported unpack mode");
  }
  if (mlir::failed(checkIndexOffsetForCast(op, "unpack load")))
    return failure();
  std::string name = bindValueName(op->getResult(0), "v");
  std::string b = getSsaName(op->getOperand(0));
  std::string o = getSsaName(op->getOperand(1));
  indent() << declared << " " << name << ";\n";
  indent() << intrinsic << "(*(" << view << "*)&" << name << ", (__ubuf__ "
           << scalar << "*)(" << b << " + " << o << "));\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitLoadAlignMaskOp(Operation *op) {
  std::optional<StringRef> dist = cast<orvvec::LoadAlignMaskOp>(op).getDist();
  StringRef intrinsic;
  // A missing dist means downsample, not the plain "norm" load.
  if (!dist || *dist == "downsample")
    intrinsic = "orv_loadalign_downsample";
  else if (*dist == "norm")
    intrinsic = "orv_loadalign";
  else if (*dist == "upsample")
    intrinsic = "orv_loadalign_upsample";
  else
    return op->emitOpError("unsupported mask load dist");
  std::string name = bindValueName(op->getResult(0), "vm");
  std::string address = loadAddressText(op->getOperand(0), op->getOperand(1));
  indent() << "vector_bool " << name << ";\n";
  indent() << intrinsic << "(" << name << ", (__ubuf__ uint32_t*)(" << address
           << "));\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitLoadAlignStridedOp(Operation *op) {
  Value result = op->getResult(0);
  std::string name = bindValueName(result, "v");
  std::string b = getSsaName(op->getOperand(0));
  std::string o = getSsaName(op->getOperand(1));
  std::string mask = getSsaName(op->getOperand(2));
  // The mask is operand 2 of the op but the last argument of the call, after these two values,
  // which are narrowed to uint16_t.
  std::string x = getSsaName(op->getOperand(3));
  std::string y = getSsaName(op->getOperand(4));
  indent() << getOrvVectorTypeName(getVRegElementType(result)) << " " << name
           << ";\n";
  indent() << "orv_loadalign(" << name << ", " << b << " + " << o
           << ", (uint16_t)" << x << ", (uint16_t)" << y << ", " << mask
           << ");\n";
  return success();
}

//===----------------------------------------------------------------------===//
// Stores
//===----------------------------------------------------------------------===//

LogicalResult OrvaneCEmitter::emitStoreAlignOp(Operation *op) {
  // Operands are base, offset, value and mask, in that order. Three forms follow: post-update,
  // address register, and a plain address built from an index.
  auto store = cast<orvvec::StoreAlignOp>(op);
  Value base = op->getOperand(0);
  Value offset = op->getOperand(1);
  Type element = getVRegElementType(op->getOperand(2));
  StringRef prefix = getOrvExtPrefix(element);
  if (store.getPostUpdate()) {
    if (mlir::failed(checkPostUpdateStride(op)))
      return failure();
    // The pointer takes the scalar type of the stored register, since that is the type the call
    // writes through.
    std::string pointer =
        usePostUpdatePointer(base, getOrvScalarTypeName(element));
    std::string value = getSsaName(op->getOperand(2));
    std::string stride = getSsaName(offset);
    std::string mask = getSsaName(op->getOperand(3));
    indent() << prefix << "orv_storealign_postupdate(" << pointer << ", "
             << value << ", (int32_t)(" << stride << "), " << mask << ");\n";
    return success();
  }
  // This case cannot use the general store address text, which puts the offset register right
  // after the base; this call expects it after the value.
  if (isAddrReg(offset)) {
    if (is64BitInteger(element))
      return op->emitOpError("b64 store with addr_reg is not supported");
    std::string b = getSsaName(base);
    std::string value = getSsaName(op->getOperand(2));
    std::string o = getSsaName(offset);
    std::string mask = getSsaName(op->getOperand(3));
    // The base is passed as a byte pointer whatever the element type, and no extension prefix is
    // printed in this form.
    indent() << "orv_storealign((__ubuf__ uint8_t*)(" << b << "), " << value
             << ", " << o << ", " << mask << ");\n";
    return success();
  }
  std::string address = storeAddressText(base, offset, element);
  std::string value = getSsaName(op->getOperand(2));
  std::string mask = getSsaName(op->getOperand(3));
  indent() << prefix << "orv_storealign(" << address << ", " << value << ", "
           << mask << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitStoreAlignFirstOp(Operation *op) {
  // Unlike the general aligned store, this op passes no mask and prints no extension prefix;
  // operand 2 is the last one read.
  auto store = cast<orvvec::StoreAlignFirstOp>(op);
  Type element = getVRegElementType(op->getOperand(2));
  if (store.getPostUpdate()) {
    if (mlir::failed(checkPostUpdateStride(op)))
      return failure();
    std::string pointer =
        usePostUpdatePointer(op->getOperand(0), getOrvScalarTypeName(element));
    std::string value = getSsaName(op->getOperand(2));
    std::string stride = getSsaName(op->getOperand(1));
    indent() << "orv_storealign_1st_postupdate(" << pointer << ", " << value
             << ", (int32_t)(" << stride << "));\n";
    return success();
  }
  std::string address =
      storeAddressText(op->getOperand(0), op->getOperand(1), element);
  std::string value = getSsaName(op->getOperand(2));
  indent() << "orv_storealign_1st(" << address << ", " << value << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitStoreAlignPackOp(Operation *op) {
  auto store = cast<orvvec::StoreAlignPackOp>(op);
  Value base = op->getOperand(0);
  Value offset = op->getOperand(1);
  Type element = getVRegElementType(op->getOperand(2));
  // The register's element type alone gives the pointer type here, and the function returns before
  // the mode is read. As in the plain store, the offset register follows the value.
  if (isAddrReg(offset)) {
    std::string b = getSsaName(base);
    std::string value = getSsaName(op->getOperand(2));
    std::string o = getSsaName(offset);
    std::string mask = getSsaName(op->getOperand(3));
    indent() << "orv_storealign_pack((__ubuf__ "
             << getOrvScalarTypeName(element) << "*)(" << b << "), " << value
             << ", " << o << ", " << mask << ");\n";
    return success();
  }

  enum class Form { Quarter, FloatPack, B16ToB8, B16ToB8Scale, B32ToB16 };
  Form form;
  std::optional<StringRef> mode = store.getMode();
  // Without a mode the widths decide, and memory is looked at before the register. A 32-bit
  // register stored to 8-bit memory becomes Quarter; stored to 16-bit memory it becomes FloatPack,
  // as does a 16-bit register in that case.
  if (!mode) {
    Type memElement = getMemRefElementType(base);
    if (memElement && velkir::getElementBitWidth(memElement) == 8)
      form = Form::Quarter;
    else if (element && velkir::getElementBitWidth(element) == 16)
      form = Form::FloatPack;
    else if (element && velkir::getElementBitWidth(element) == 8)
      form = Form::Quarter;
    else
      form = Form::FloatPack;
  } else if (*mode == "b16_to_b8") {
    // fp8_e8m0 registers keep their own type in a typed StoreAlign call; every other element is
    // stored through a uint16_t view.
    form = element && isa<velkir::FP8E8M0Type>(element) ? Form::B16ToB8Scale
                                                         : Form::B16ToB8;
  } else if (*mode == "b32_to_b8") {
    form = Form::Quarter;
  } else if (*mode == "b32_to_b16") {
    form = Form::B32ToB16;
  } else {
    return op->emitOpError("unsupported storealign_pack mode");
  }

  // The two text pieces around the address: `head` ends inside the open pointer cast, and `mid`
  // closes it and opens the register view. A new form must set both, as the switch has no default.
  StringRef head, mid;
  switch (form) {
  case Form::Quarter:
    head = "tolverndsl_92::tolverndsl_storealign_pack_quarter((__ubuf__ "
           "float*)(";
    mid = "), *(vector_float*)&";
    break;
  case Form::FloatPack:
    head = "orv_storealign_pack((__ubuf__ float*)(";
    mid = "), *(vector_float*)&";
    break;
  case Form::B16ToB8:
    head = "orv_storealign_pack((__ubuf__ uint16_t*)(";
    mid = "), *(vector_uint16_t*)&";
    break;
  case Form::B16ToB8Scale:
    head = "OrvaneC::Reg::StoreAlign<fp8_e8m0_t, "
           "OrvaneC::Reg::StoreDist::DIST_PACK_B16>((__ubuf__ fp8_e8m0_t*)(";
    mid = "), *(OrvaneC::Reg::RegTensor<fp8_e8m0_t>*)&";
    break;
  case Form::B32ToB16:
    head = "orv_storealign_pack((__ubuf__ uint32_t*)(";
    mid = "), *(vector_uint32_t*)&";
    break;
  }
  std::string b = getSsaName(base);
  std::string o = getSsaName(offset);
  std::string value = getSsaName(op->getOperand(2));
  std::string mask = getSsaName(op->getOperand(3));
  // For b32_to_b16 with base v1, offset v2, value v3 and mask m4 the pieces join to
  // "orv_storealign_pack((__ubuf__ uint32_t*)(v1 + v2), *(vector_uint32_t*)&v3, m4);". The sum is
  // formed before the cast, so the offset counts in the base's own elements.
  indent() << head << b << " + " << o << mid << value << ", " << mask
           << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitStoreAlignInterleaveOp(Operation *op) {
  // The first of the two stored registers decides the pointer type for both.
  Type element = getVRegElementType(op->getOperand(2));
  std::string address =
      storeAddressText(op->getOperand(0), op->getOperand(1), element);
  std::string first = getSsaName(op->getOperand(2));
  std::string second = getSsaName(op->getOperand(3));
  indent() << "orv_storealign_intlv(" << address << ", " << first << ", "
           << second << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitStoreAlignMaskOp(Operation *op) {
  auto store = cast<orvvec::StoreAlignMaskOp>(op);
  auto integer =
      dyn_cast_or_null<IntegerType>(getMemRefElementType(op->getOperand(0)));
  // Zero stands for a missing or non-integer element type, so an f32 buffer is refused by the same
  // test as an i64 one.
  unsigned width = integer ? integer.getWidth() : 0;
  if (width != 8 && width != 16 && width != 32)
    return op->emitOpError("mask store requires 8/16/32-bit integer storage");
  // Only the width counts: signed and signless storage are also written through the unsigned type,
  // so i16 gives uint16_t.
  StringRef scalar =
      width == 8 ? "uint8_t" : width == 16 ? "uint16_t" : "uint32_t";
  // Any dist other than "pack" prints the plain store.
  StringRef intrinsic =
      store.getDist() == "pack" ? "orv_storealign_pack" : "orv_storealign";
  std::string b = getSsaName(op->getOperand(0));
  std::string o = getSsaName(op->getOperand(1));
  std::string mask = getSsaName(op->getOperand(2));
  indent() << intrinsic << "((__ubuf__ " << scalar << "*)(" << b << " + " << o
           << "), " << mask << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitStoreAlignStridedOp(Operation *op) {
  Type element = getVRegElementType(op->getOperand(2));
  std::string address =
      storeAddressText(op->getOperand(0), op->getOperand(1), element);
  std::string value = getSsaName(op->getOperand(2));
  std::string mask = getSsaName(op->getOperand(3));
  // Operands 4 and 5 are printed ahead of the mask, which is operand 3, so the call's argument
  // order differs from the op's operand order.
  std::string x = getSsaName(op->getOperand(4));
  std::string y = getSsaName(op->getOperand(5));
  indent() << "orv_storealign(" << address << ", " << value << ", (uint16_t)"
           << x << ", (uint16_t)" << y << ", " << mask << ");\n";
  return success();
}

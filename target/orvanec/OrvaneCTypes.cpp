//===- OrvaneCTypes.cpp - C text of MLIR types ----------------------------===//

#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvscalar/OrvScalarTypes.h"
#include "dialect/orvsimt/OrvSimtTypes.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/LayoutUtils.h"

#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Operation.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// The velkir storage element types, which exist only as elements.
bool isVelkirStorageElementType(Type type) {
  // The type must not be null, because `isa` asserts on a null type. Both callers,
  // `isSupportedCScalarType` and `checkCAbiType`, test for null first.
  return llvm::isa<velkir::FP8E8M0Type, velkir::ZuFloat8Type,
                   velkir::Fp4x2E2M1Type, velkir::Fp4x2E1M2Type,
                   velkir::Int4x2Type>(type);
}

// Signless integers are not unsigned in MLIR, so i8 fails here and is caught by `isOtherInteger`;
// only ui8 gets the "uint8_t" row.
bool isUnsignedInteger(Type type, unsigned width) {
  auto integer = llvm::dyn_cast<IntegerType>(type);
  return integer && integer.isUnsigned() && integer.getWidth() == width;
}

/// An integer of `width` bits that is not unsigned (signless or signed).
bool isOtherInteger(Type type, unsigned width) {
  auto integer = llvm::dyn_cast<IntegerType>(type);
  return integer && !integer.isUnsigned() && integer.getWidth() == width;
}

/// The memory space of a memref as an unsigned number: a memref without a
/// memory space is GM; a space that is not a small non-negative integer
/// counts as out of range.
uint32_t memRefSpace(BaseMemRefType type) {
  std::optional<int64_t> space = orvenum::getMemRefSpaceNumber(type);
  // The range test has to come before the narrowing cast: 4294967296 would otherwise wrap to 0 and
  // pass for GM. The out-of-range value is no handle space and has no case in the qualifier
  // switch, so such a memref prints as "__ubuf__".
  if (!space || *space < 0 || *space > UINT32_MAX)
    return UINT32_MAX;
  return static_cast<uint32_t>(*space);
}

// Callers ask this before they look up a qualifier, because the two MX views have no case in
// `getOrvAddressSpaceQualifier` and would come out as "__ubuf__" pointers.
bool isHandleSpace(uint32_t space) {
  return space == orvenum::memref_space::kL0AMx ||
         space == orvenum::memref_space::kL0BMx ||
         space == orvenum::memref_space::kBias;
}
} // namespace

llvm::StringRef orvanec::getOrvAddressSpaceQualifier(uint32_t memorySpace) {
  switch (memorySpace) {
  case 0:
    return "__gm__";
  case 1:
    return "__ubuf__";
  case 2:
    return "__cbuf__";
  case 3:
    return "__ca__";
  case 4:
    return "__cb__";
  case 5:
    return "__cc__";
  case 8:
    return "__biasbuf__";
  case 9:
    return "__ssbuf__";
  case 10:
    return "__fbuf__";
  default:
    return "__ubuf__";
  }
}

namespace {
/// The scalar and vector C type names of one element type.
struct ElementTypeNames {
  // Called with non-null types only; the predicates query the type directly, and
  // `lookupElementTypeNames` filters null before the scan.
  bool (*matches)(Type);
  llvm::StringLiteral scalar;
  llvm::StringLiteral vector;
};

// The integer rows compare the exact width, so i1 or i24 matches none and the name getters use
// their fallbacks. No type satisfies two predicates, so the order of the rows does not affect the
// result.
const ElementTypeNames kElementTypeNames[] = {
    {[](Type t) { return t.isF32(); }, "float", "vector_float"},
    {[](Type t) { return t.isF16(); }, "half", "vector_half"},
    {[](Type t) { return t.isBF16(); }, "bfloat16_t", "vector_bfloat16_t"},
    // Buffers of f64 elements only: no vector register holds them.
    {[](Type t) { return t.isF64(); }, "double", "vector_double"},
    {[](Type t) { return isUnsignedInteger(t, 8); }, "uint8_t",
     "vector_uint8_t"},
    {[](Type t) { return isUnsignedInteger(t, 16); }, "uint16_t",
     "vector_uint16_t"},
    {[](Type t) { return isUnsignedInteger(t, 32); }, "uint32_t",
     "vector_uint32_t"},
    {[](Type t) { return isUnsignedInteger(t, 64); }, "uint64_t",
     "vector_uint64_t"},
    {[](Type t) { return isOtherInteger(t, 8); }, "int8_t", "vector_int8_t"},
    {[](Type t) { return isOtherInteger(t, 16); }, "int16_t",
     "vector_int16_t"},
    {[](Type t) { return isOtherInteger(t, 32); }, "int32_t",
     "vector_int32_t"},
    {[](Type t) { return isOtherInteger(t, 64); }, "int64_t",
     "vector_int64_t"},
    {[](Type t) { return t.isFloat8E4M3FN(); }, "fp8_e4m3fn_t",
     "vector_fp8_e4m3fn_t"},
    {[](Type t) { return t.isFloat8E5M2(); }, "fp8_e5m2_t",
     "vector_fp8_e5m2_t"},
    {[](Type t) { return llvm::isa<velkir::FP8E8M0Type>(t); }, "fp8_e8m0_t",
     "vector_fp8_e8m0_t"},
    {[](Type t) { return llvm::isa<velkir::ZuFloat8Type>(t); }, "zufloat8_t",
     "vector_zufloat8_t"},
    {[](Type t) { return llvm::isa<velkir::Fp4x2E2M1Type>(t); },
     "fp4x2_e2m1_t", "vector_fp4x2_e2m1_t"},
    {[](Type t) { return llvm::isa<velkir::Fp4x2E1M2Type>(t); },
     "fp4x2_e1m2_t", "vector_fp4x2_e1m2_t"},
    {[](Type t) { return llvm::isa<velkir::Int4x2Type>(t); }, "int4x2_t",
     "vector_int4x2_t"},
};

/// The names of `type`'s row; null for a null type and for types without
/// one.
const ElementTypeNames *lookupElementTypeNames(Type type) {
  if (!type)
    return nullptr;
  // The returned pointer refers to an entry of the constant table and stays valid for the whole
  // run.
  for (const ElementTypeNames &names : kElementTypeNames)
    if (names.matches(type))
      return &names;
  return nullptr;
}
} // namespace

llvm::StringRef orvanec::getOrvScalarTypeName(Type type) {
  const ElementTypeNames *names = lookupElementTypeNames(type);
  // The fallback gives i1 buffers the element type "int8_t", one byte per element, while an i1
  // value of its own is "bool" in `getOrvaneCTypeName`.
  return names ? llvm::StringRef(names->scalar) : "int8_t";
}

llvm::StringRef orvanec::getOrvVectorTypeName(Type type) {
  const ElementTypeNames *names = lookupElementTypeNames(type);
  // A register type accepted by `checkCAbiType` has a row in the table, so the fallback serves
  // only types that did not go through that check or failed it.
  return names ? llvm::StringRef(names->vector) : "vector_int4x2_t";
}

// Passing `mapCAbiType` does not guarantee a name here: arrays, tensors, layouts and scalar
// pointers pass that check and still end at the marker. The 8-bit floats get the marker too, since
// they are named only as elements, through `getOrvScalarTypeName`.
std::string orvanec::getOrvaneCTypeName(Type type) {
  if (!type)
    return kUnsupportedTypeName.str();
  if (auto vector = llvm::dyn_cast<orvsimt::SimtVectorType>(type))
    return vector.getName().str();
  if (auto integer = llvm::dyn_cast<IntegerType>(type)) {
    unsigned width = integer.getWidth();
    // Width 1 is settled before signedness is read, so i1, si1 and ui1 are all "bool".
    if (width == 1)
      return "bool";
    bool isUnsigned = integer.isUnsigned();
    // Widths are not rounded up to the next C type: i24 gives the marker, not "int32_t".
    switch (width) {
    case 8:
      return isUnsigned ? "uint8_t" : "int8_t";
    case 16:
      return isUnsigned ? "uint16_t" : "int16_t";
    case 32:
      return isUnsigned ? "uint32_t" : "int32_t";
    case 64:
      return isUnsigned ? "uint64_t" : "int64_t";
    default:
      return kUnsupportedTypeName.str();
    }
  }
  if (type.isIndex())
    return "int64_t";
  if (type.isF32())
    return "float";
  if (type.isF16())
    return "half";
  if (type.isBF16())
    return "bfloat16_t";
  if (type.isF64())
    return "double";
  if (auto dataStruct = llvm::dyn_cast<velkir::DataStructType>(type))
    return dataStruct.getCName().getValue().str();
  // A reference is a plain byte pointer into GM; the schema's name is not part of the text.
  if (llvm::isa<velkir::DataStructRefType>(type))
    return "__gm__ uint8_t*";
  if (auto vreg = llvm::dyn_cast<orvvec::VRegType>(type))
    return getOrvVectorTypeName(vreg.getElementType()).str();
  if (llvm::isa<orvvec::MaskType>(type))
    return "vector_bool";
  if (llvm::isa<orvvec::ULoadRegType>(type))
    return "vector_load_unalign";
  if (llvm::isa<orvvec::UStoreRegType>(type))
    return "vector_store_unalign";
  if (auto pointer = llvm::dyn_cast<velkir::PointerType>(type)) {
    // Pointer locations are velkir MemLoc values; the qualifier is looked up
    // by the memory space the location stands for.
    velkir::MemLoc loc = pointer.getMemloc();
    // Values at these locations are integers, so they return before any qualifier or element type
    // is chosen. The memref branch makes the same decision by space number through
    // `isHandleSpace`; a new handle location has to be added in both places.
    if (loc == velkir::MemLoc::reg || loc == velkir::MemLoc::l0a_mx ||
        loc == velkir::MemLoc::l0b_mx)
      return "uint64_t";
    int64_t space =
        orvenum::memorySpaceOfMemLoc(static_cast<uint32_t>(loc));
    return (getOrvAddressSpaceQualifier(static_cast<uint32_t>(space)) + " " +
            getOrvScalarTypeName(pointer.getDtype()) + "*")
        .str();
  }
  if (auto memref = llvm::dyn_cast<BaseMemRefType>(type)) {
    uint32_t space = memRefSpace(memref);
    // Must precede the qualifier lookup, which knows nothing of handles. For the other spaces the
    // shape is dropped and only space and element remain: an f32 memref in space 1 gives "__ubuf__
    // float*", whatever its rank.
    if (isHandleSpace(space))
      return "uint64_t";
    return (getOrvAddressSpaceQualifier(space) + " " +
            getOrvScalarTypeName(memref.getElementType()) + "*")
        .str();
  }
  return kUnsupportedTypeName.str();
}

// Declared early because it and `mapCAbiType` call each other: `mapCAbiType` consults and fills
// `accepted`, while this function examines a single type, reports a rejection and goes back
// through `mapCAbiType` for nested types.
static bool checkCAbiType(Type type, Operation *op,
                          llvm::DenseSet<Type> &accepted);

std::string orvanec::getDiagnosticTypeText(Type type) {
  if (!type)
    return "'<<null type>>'";
  if (auto dataStruct = llvm::dyn_cast<velkir::DataStructType>(type))
    return ("data structure '" + dataStruct.getCName().getValue() + "'").str();
  // References and arrays recurse, and a data structure ends the recursion with its name. An array
  // of four structures named Foo reads "array of 4 x data structure 'Foo'".
  if (auto ref = llvm::dyn_cast<velkir::DataStructRefType>(type))
    return "reference to " + getDiagnosticTypeText(ref.getSchema());
  if (auto array = llvm::dyn_cast<velkir::ArrayType>(type))
    return "array of " + std::to_string(array.getLength()) + " x " +
           getDiagnosticTypeText(array.getElementType());
  std::string text;
  llvm::raw_string_ostream os(text);
  os << "'" << type << "'";
  return text;
}

std::string orvanec::getIntegerShortTypeName(Type type) {
  // The null-tolerant cast makes a null type give the empty text, like a type that is not an
  // integer.
  auto integer = llvm::dyn_cast_or_null<IntegerType>(type);
  if (!integer)
    return "";
  bool isUnsigned = integer.isUnsigned();
  switch (integer.getWidth()) {
  case 8:
    return isUnsigned ? "uchar" : "char";
  case 16:
    return isUnsigned ? "ushort" : "short";
  case 32:
    return isUnsigned ? "uint" : "int";
  case 64:
    return isUnsigned ? "ull" : "ll";
  default:
    return "";
  }
}

// Tensors that agree in C element type and leaf counts share one name. Two logical leaves of f32
// give "KernelArgTensor_float_2d"; as an nd2nz tensor with four physical leaves it is
// "KernelArgTensor_float_2d_nz4d". A ui8 tensor with one leaf gets the same name as
// `kDataStructRefArgStructName`.
std::string orvanec::getKernelArgTensorStructName(velkir::TensorType type) {
  velkir::LeafVector logical, physical;
  velkir::collectShapeLeaves(type.getLogicalLayout().getShape(), logical);
  std::string name = "KernelArgTensor_";
  name += getOrvScalarTypeName(type.getPointer().getDtype());
  name += "_" + std::to_string(logical.size()) + "d";
  if (type.getLayoutMapKind() == velkir::LayoutMapKind::nd2nz) {
    velkir::collectShapeLeaves(type.getPhysicalLayout().getShape(), physical);
    name += "_nz" + std::to_string(physical.size()) + "d";
  }
  return name;
}

bool orvanec::isSupportedCScalarType(Type type) {
  if (!type)
    return false;
  if (type.isF32() || type.isF16() || type.isBF16() ||
      type.isFloat8E4M3FN() || type.isFloat8E5M2() ||
      isVelkirStorageElementType(type))
    return true;
  auto integer = llvm::dyn_cast<IntegerType>(type);
  // Explicitly signed integers are refused here although the name table has rows for them, so an
  // si32 element fails the ABI check. f64 is refused as well; callers that allow it test for it
  // themselves.
  if (!integer || integer.isSigned())
    return false;
  unsigned width = integer.getWidth();
  // Width 1 is missing from the unsigned list: i1 is supported, ui1 is not.
  if (integer.isUnsigned())
    return width == 8 || width == 16 || width == 32 || width == 64;
  return width == 1 || width == 8 || width == 16 || width == 32 || width == 64;
}

// Starts with an empty set, so nothing is remembered between calls; callers that check many types
// should pass a shared set to the other overload.
bool orvanec::mapCAbiType(Type type, Operation *op) {
  llvm::DenseSet<Type> accepted;
  return mapCAbiType(type, op, accepted);
}

bool orvanec::mapCAbiType(Type type, Operation *op,
                          llvm::DenseSet<Type> &accepted) {
  // Null skips the lookup and goes on to `checkCAbiType`, which reports it.
  if (type && accepted.contains(type))
    return true;
  if (!checkCAbiType(type, op, accepted))
    return false;
  // Inserted only after success, so a rejected type is examined and reported again each time it is
  // met. Nested types are entered before the type that holds them.
  accepted.insert(type);
  return true;
}

static bool checkCAbiType(Type type, Operation *op,
                          llvm::DenseSet<Type> &accepted) {
  // `op` must be valid, since errors are attached to it. This is also where a structure field that
  // holds no type ends up.
  if (!type) {
    op->emitError("OrvaneC codegen has no C/C++ ABI mapping for a null type");
    return false;
  }
  if (llvm::isa<orvsimt::SimtVectorType>(type) || type.isIndex() ||
      type.isF64())
    return true;
  // The 8-bit and 4-bit storage formats are elements only: as values of
  // their own they fall through to the final rejection.
  if (!type.isFloat8E4M3FN() && !type.isFloat8E5M2() &&
      !isVelkirStorageElementType(type) && isSupportedCScalarType(type))
    return true;
  if (auto memref = llvm::dyn_cast<BaseMemRefType>(type)) {
    // f64 is added by hand for memref elements; the pointer branch below has no such exception and
    // rejects it.
    if (isSupportedCScalarType(memref.getElementType()) ||
        memref.getElementType().isF64())
      return true;
    op->emitError() << "OrvaneC codegen does not support memref element type "
                    << memref.getElementType();
    return false;
  }
  if (auto pointer = llvm::dyn_cast<velkir::PointerType>(type)) {
    if (isSupportedCScalarType(pointer.getDtype()))
      return true;
    op->emitError() << "OrvaneC codegen does not support pointer element type "
                    << pointer.getDtype();
    return false;
  }
  // Only the tensor's pointer is examined; its layouts have no influence on the answer.
  if (auto tensor = llvm::dyn_cast<velkir::TensorType>(type))
    return mapCAbiType(tensor.getPointer(), op, accepted);
  if (llvm::isa<velkir::CopyEngineType>(type))
    return true;
  if (auto array = llvm::dyn_cast<velkir::ArrayType>(type))
    return mapCAbiType(array.getElementType(), op, accepted);
  if (auto dataStruct = llvm::dyn_cast<velkir::DataStructType>(type)) {
    // Stops at the first bad field, so a structure yields one error. The set matters here: if each
    // of 20 nested levels held the level below it twice, a plain walk would visit the innermost
    // about a million times (2^20), and with the set it is looked into once.
    for (Attribute field : dataStruct.getFieldTypes()) {
      auto fieldType = llvm::dyn_cast<TypeAttr>(field);
      if (!mapCAbiType(fieldType ? fieldType.getValue() : Type(), op,
                       accepted))
        return false;
    }
    return true;
  }
  if (auto ref = llvm::dyn_cast<velkir::DataStructRefType>(type))
    return mapCAbiType(ref.getSchema(), op, accepted);
  if (auto vreg = llvm::dyn_cast<orvvec::VRegType>(type)) {
    Type element = vreg.getElementType();
    auto integer = llvm::dyn_cast_or_null<IntegerType>(element);
    // Any 64-bit integer passes, si64 included, which `isSupportedCScalarType` alone would refuse.
    // i1 elements are excluded; predicate registers have `MaskType` instead. A null element fails
    // the support test first, so `isInteger` is not called on it.
    if ((integer && integer.getWidth() == 64) ||
        (isSupportedCScalarType(element) && !element.isInteger(1)))
      return true;
    op->emitError() << "OrvaneC codegen does not support vector element type "
                    << element;
    return false;
  }
  // Accepted without looking inside. Acceptance does not mean a C name exists: address registers,
  // shapes and layouts still give the marker in `getOrvaneCTypeName`.
  if (llvm::isa<orvvec::MaskType, orvvec::ULoadRegType, orvvec::UStoreRegType,
                orvvec::AddrRegType, velkir::ShapeType, velkir::StrideType,
                velkir::TileType, velkir::CoordType,
                velkir::PartitionTilerType, velkir::LayoutType>(type))
    return true;
  if (auto scalarPtr = llvm::dyn_cast<orvscalar::ScalarPtrType>(type)) {
    auto loc = static_cast<uint32_t>(scalarPtr.getMemloc());
    // The location is tested before the element type, so a pointer that is wrong in both respects
    // gets only the location error.
    if (loc != 0 && loc != 1) {
      op->emitError("SIMT scalar pointer must be GM or UB");
      return false;
    }
    if (isSupportedCScalarType(scalarPtr.getDtype()))
      return true;
    op->emitError()
        << "OrvaneC codegen does not support scalar pointer element type "
        << scalarPtr.getDtype();
    return false;
  }
  // Integers of odd width, explicitly signed integers and the 8-bit and 4-bit formats used as
  // plain values all arrive here.
  op->emitError() << "OrvaneC codegen has no C/C++ ABI mapping for type "
                  << type;
  return false;
}

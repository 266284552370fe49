//===- DataStructTypes.cpp - plain data aggregates ------------------------===//

#include "dialect/velkir/CIdentifier.h"
#include "dialect/velkir/DataStructLayout.h"
#include "dialect/velkir/DataStructPrinting.h"
#include "dialect/velkir/TypeParamParse.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/Support/MathExtras.h"

#include <limits>

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Natural C layout and C names
//===----------------------------------------------------------------------===//

/// Size and alignment of the scalar field types: integers of width 1, 8, 16,
/// 32 or 64 of any signedness, f32 and f64.
static std::optional<std::pair<int64_t, int64_t>> scalarSizeAlign(Type type) {
  // A null type falls through this cast to the null test below, so callers may pass one.
  if (auto intType = llvm::dyn_cast_or_null<IntegerType>(type)) {
    unsigned width = intType.getWidth();
    // A one-bit integer takes a whole byte; the division used for the other widths would give 1 /
    // 8 = 0.
    if (width == 1)
      return std::make_pair(int64_t(1), int64_t(1));
    // Scalars are aligned to their own size, so i64 yields the pair (8, 8). Widths such as 24 have
    // no layout and fall to nullopt.
    if (width == 8 || width == 16 || width == 32 || width == 64)
      return std::make_pair(int64_t(width / 8), int64_t(width / 8));
    return std::nullopt;
  }
  // This must come before the float tests, which call into the type and cannot take a null one.
  if (!type)
    return std::nullopt;
  if (type.isF32())
    return std::make_pair(int64_t(4), int64_t(4));
  if (type.isF64())
    return std::make_pair(int64_t(8), int64_t(8));
  return std::nullopt;
}

// Dispatches on the kind of type: scalars from the table above, nested structures by their
// declared size and alignment, arrays by their element. The pair is (size, alignment) in bytes.
// nullopt means the type cannot be laid out, which verifyParams turns into its unsupported-field
// diagnostic.
std::optional<std::pair<int64_t, int64_t>>
DataStructType::naturalAbiSizeAlign(Type type) {
  if (std::optional<std::pair<int64_t, int64_t>> scalar = scalarSizeAlign(type))
    return scalar;
  if (auto nested = llvm::dyn_cast_or_null<DataStructType>(type)) {
    // A nested structure brings its own declared layout. One built without
    // checks may hold a size or alignment no structure can have; it is not
    // laid out rather than dividing by a zero alignment.
    int64_t size = nested.getSize(), alignment = nested.getAlignment();
    // The sign test has to precede the power-of-two test, which reads its argument as unsigned and
    // would accept the lowest int64 value as 2^63. A size of 12 with alignment 8 fails the last
    // test, since 12 % 8 = 4.
    if (alignment <= 0 || !llvm::isPowerOf2_64(alignment) || size <= 0 ||
        size % alignment != 0)
      return std::nullopt;
    return std::make_pair(size, alignment);
  }
  if (auto array = llvm::dyn_cast_or_null<ArrayType>(type)) {
    // The element goes through the scalar table only, so an array of structures or of arrays has
    // no layout and is refused as a field.
    std::optional<std::pair<int64_t, int64_t>> element =
        scalarSizeAlign(array.getElementType());
    // Only unchecked `get` can make a negative length; such an array has no
    // size at all.
    if (!element || array.getLength() < 0)
      return std::nullopt;
    int64_t total = 0;
    // Three i32 elements give size 12 and alignment 4. A length of zero gives size 0 but keeps the
    // element's alignment, so such a field takes no room yet can still move its offset and raise
    // the structure's alignment.
    if (llvm::MulOverflow(array.getLength(), element->first, total))
      return std::nullopt;
    return std::make_pair(total, element->second);
  }
  return std::nullopt;
}

bool DataStructType::isReservedCIdentifier(StringRef name) {
  return isCxxReservedWord(name);
}

// The emptiness test guards front(), which needs at least one character. Requiring a letter first
// refuses names such as _x.
bool DataStructType::isValidCName(StringRef name) {
  // A plain C identifier that also starts with a letter.
  return !name.empty() && llvm::isAlpha(name.front()) &&
         isPlainCIdentifier(name);
}

//===----------------------------------------------------------------------===//
// DataStructType
//===----------------------------------------------------------------------===//

/// Raises `offset` to a multiple of the power of two `alignment`; false when
/// that does not fit a signed 64-bit integer.
static bool alignUp(int64_t &offset, int64_t alignment) {
  // For offset 5 and alignment 4 the remainder is 1 and the padding 3, giving 8. An offset that is
  // already a multiple is left as it is.
  int64_t remainder = offset % alignment;
  if (remainder == 0)
    return true;
  int64_t padding = alignment - remainder;
  // The limit is compared before adding because signed overflow is undefined behaviour. On failure
  // the offset keeps its old value.
  if (offset > std::numeric_limits<int64_t>::max() - padding)
    return false;
  offset += padding;
  return true;
}

// Recomputes the C layout from the field types and demands that the declared offsets, size and
// alignment equal it. For i8, i64, i32 the offsets come out as 0, 8 and 16; the fields end at 20,
// which tail padding raises to 24, with alignment 8. The checks stop at the first failure, and the
// ones before the loop establish what the loop relies on.
LogicalResult DataStructType::verifyParams(
    function_ref<InFlightDiagnostic()> emitError, StringAttr cName,
    ArrayAttr fieldNames, ArrayAttr fieldTypes, DenseI64ArrayAttr fieldOffsets,
    int64_t size, int64_t alignment) {
  if (!cName)
    return reportParamError(emitError, "datastruct cName must not be null");
  if (!isValidCName(cName.getValue()))
    return reportParamError(emitError,
                            "datastruct cName must be a non-keyword C "
                            "identifier starting with a letter, got ",
                            cName);
  if (!fieldNames || !fieldTypes || !fieldOffsets)
    return reportParamError(emitError,
                            "datastruct field metadata must not be null");
  if (fieldNames.empty())
    return reportParamError(emitError,
                            "datastruct must contain at least one field");
  // The loop below walks names and types in step and indexes the offsets without a bounds check,
  // so unequal lengths have to be refused here.
  if (fieldTypes.size() != fieldNames.size() ||
      static_cast<size_t>(fieldOffsets.size()) != fieldNames.size())
    return reportParamError(emitError, "datastruct fieldNames, fieldTypes, and "
                                       "fieldOffsets must have equal lengths");
  // This also protects the modulo in the size check that follows from a zero divisor. Whether the
  // value suits the fields is decided only after the loop.
  if (alignment <= 0 || !llvm::isPowerOf2_64(alignment))
    return reportParamError(emitError,
                            "datastruct alignment must be a positive power of "
                            "two");
  if (size <= 0 || size % alignment != 0)
    return reportParamError(emitError,
                            "datastruct size must be positive and a multiple "
                            "of alignment");

  // Holds the end of the fields placed so far, and after alignUp the start of the field being
  // placed.
  int64_t offset = 0;
  // Starts at 1, the smallest alignment a field can have, and ends as the strictest one among the
  // fields.
  int64_t maxAlignment = 1;
  llvm::StringSet<> seen;
  ArrayRef<int64_t> declaredOffsets = fieldOffsets.asArrayRef();
  for (auto [index, nameEntry, typeEntry] :
       llvm::enumerate(fieldNames, fieldTypes)) {
    auto name = llvm::dyn_cast_or_null<StringAttr>(nameEntry);
    auto typeAttr = llvm::dyn_cast_or_null<TypeAttr>(typeEntry);
    if (!name || !typeAttr)
      return reportParamError(emitError,
                              "datastruct field names must be StringAttr and "
                              "field types must be TypeAttr");
    if (!isValidCName(name.getValue()))
      return reportParamError(emitError, "datastruct field #", index,
                              " must be a non-keyword C identifier starting "
                              "with a letter, got ",
                              name);
    // insert returns false in its second member when the name is already present. Unique names let
    // a field path select exactly one field.
    if (!seen.insert(name.getValue()).second)
      return reportParamError(emitError, "duplicate datastruct field name ",
                              name);
    Type fieldType = typeAttr.getValue();
    // A nested structure is placed as one block of its declared size and alignment; its own fields
    // are not walked again here.
    std::optional<std::pair<int64_t, int64_t>> layout =
        naturalAbiSizeAlign(fieldType);
    if (!layout)
      return reportParamError(emitError,
                              "unsupported datastruct field type for ", name,
                              ": ", fieldType);
    auto [fieldSize, fieldAlignment] = *layout;
    if (!alignUp(offset, fieldAlignment))
      return reportParamError(emitError, "datastruct layout offset overflow");
    // Only the exact natural offset passes, so packed or extra-spaced layouts are refused. For i8
    // followed by i32 the second offset must be 4; a declared 1 or 8 fails.
    if (declaredOffsets[index] != offset)
      return reportParamError(emitError, "datastruct field ", name,
                              " has offset ", declaredOffsets[index],
                              ", expected natural-ABI offset ", offset);
    // fieldSize is not negative here, so the subtraction itself cannot overflow.
    if (offset > std::numeric_limits<int64_t>::max() - fieldSize)
      return reportParamError(emitError, "datastruct layout size overflow");
    maxAlignment = std::max(maxAlignment, fieldAlignment);
    offset += fieldSize;
  }
  // Tail padding, as in C: the size becomes a multiple of the strictest alignment so that
  // consecutive objects stay aligned.
  if (!alignUp(offset, maxAlignment))
    return reportParamError(emitError, "datastruct layout size overflow");
  if (alignment != maxAlignment)
    return reportParamError(emitError, "datastruct alignment ", alignment,
                            " does not match natural-ABI alignment ",
                            maxAlignment);
  // Compared after the tail padding, so a size that stops at the end of the last field fails
  // whenever padding is due.
  if (size != offset)
    return reportParamError(emitError, "datastruct size ", size,
                            " does not match natural-ABI size ", offset);
  // The unconditional cast relies on the loop above, which has already refused entries that are
  // not a TypeAttr.
  SmallVector<Type> types = llvm::map_to_vector(fieldTypes, [](Attribute field) {
    return llvm::cast<TypeAttr>(field).getValue();
  });
  return VelkirDialect::verifyTypeNesting(emitError, types);
}

// Returns a null type once verifyParams has failed, and builds the type only from parameters that
// passed. verifyParams tests the attributes for null, so callers may pass null ones.
DataStructType DataStructType::getChecked(
    function_ref<InFlightDiagnostic()> emitError, MLIRContext *context,
    StringAttr cName, ArrayAttr fieldNames, ArrayAttr fieldTypes,
    DenseI64ArrayAttr fieldOffsets, int64_t size, int64_t alignment) {
  if (failed(verifyParams(emitError, cName, fieldNames, fieldTypes,
                          fieldOffsets, size, alignment)))
    return {};
  return get(context, cName, fieldNames, fieldTypes, fieldOffsets, size,
             alignment);
}

// Reads the parameters in the order print writes them: name, field names, field types, offsets,
// size, alignment. A change to the order or punctuation in one has to be made in the other. Any
// failure yields a null type.
Type DataStructType::parse(AsmParser &parser) {
  constexpr StringLiteral kClass = "DataStructType";
  // Taken before the opening bracket, so that a layout error found after parsing points at the
  // start of the parameter list.
  SMLoc loc = parser.getCurrentLocation();
  if (parser.parseLess())
    return {};
  FailureOr<StringAttr> cName =
      parseTypeParameter<StringAttr>(parser, kClass, "cName", "StringAttr");
  // Testing the failure first stops the parser from looking for a comma after a parameter that did
  // not parse. The same pattern guards each later parameter.
  if (failed(cName) || parser.parseComma())
    return {};
  FailureOr<ArrayAttr> fieldNames =
      parseTypeParameter<ArrayAttr>(parser, kClass, "fieldNames", "ArrayAttr");
  if (failed(fieldNames) || parser.parseComma())
    return {};
  FailureOr<ArrayAttr> fieldTypes =
      parseTypeParameter<ArrayAttr>(parser, kClass, "fieldTypes", "ArrayAttr");
  if (failed(fieldTypes) || parser.parseComma())
    return {};
  FailureOr<DenseI64ArrayAttr> fieldOffsets =
      parseTypeParameter<DenseI64ArrayAttr>(parser, kClass, "fieldOffsets",
                                            "DenseI64ArrayAttr");
  if (failed(fieldOffsets) || parser.parseComma())
    return {};
  FailureOr<int64_t> size =
      parseTypeParameter<int64_t>(parser, kClass, "size", "int64_t");
  if (failed(size) || parser.parseComma())
    return {};
  FailureOr<int64_t> alignment =
      parseTypeParameter<int64_t>(parser, kClass, "alignment", "int64_t");
  if (failed(alignment) || parser.parseGreater())
    return {};
  // Syntax alone does not make a structure valid: the layout rules are applied here. The
  // dereferences are allowed because each FailureOr was tested above.
  return parser.getChecked<DataStructType>(loc, parser.getContext(), *cName,
                                           *fieldNames, *fieldTypes,
                                           *fieldOffsets, *size, *alignment);
}

//===----------------------------------------------------------------------===//
// Printing without aliases
//===----------------------------------------------------------------------===//

/// The field's type when it is a nested structure, else null.
static DataStructType getNestedDataStruct(Attribute field) {
  // Arrays are not opened, so only a field whose type is itself a structure is found. This agrees
  // with naturalAbiSizeAlign, which gives no layout to arrays of structures.
  auto typeAttr = llvm::dyn_cast_or_null<TypeAttr>(field);
  return typeAttr ? llvm::dyn_cast<DataStructType>(typeAttr.getValue())
                  : DataStructType();
}

/// The fields of `type` that are nested structures, in order.
static SmallVector<DataStructType, 4>
getNestedDataStructs(DataStructType type) {
  // Repeats are kept: a structure used by two fields appears twice, which is how count charges for
  // each use.
  SmallVector<DataStructType, 4> nested;
  if (ArrayAttr fieldTypes = type.getFieldTypes())
    for (Attribute field : fieldTypes)
      if (DataStructType inner = getNestedDataStruct(field))
        nested.push_back(inner);
  return nested;
}

// Each structure is visited twice: first to queue its nested structures, then to add up their
// counts. A structure with none counts 1, one holding it twice counts 1 + 1 + 1 = 3, and one
// holding that twice counts 7. After nine doublings the count is 1023; the tenth would give 2047
// and is capped at 1025.
uint64_t DataStructTextSize::count(DataStructType root) {
  // Post-order over the structures not counted yet, without recursion: a
  // chain of structures may be nested deeper than the stack would allow.
  SmallVector<std::pair<DataStructType, bool>> pending{{root, false}};
  while (!pending.empty()) {
    // The entry is taken out by value, so the pushes below may reallocate the stack without
    // disturbing it.
    auto [type, expanded] = pending.pop_back_val();
    // A structure used by several others can be queued more than once before it is counted; later
    // entries are dropped here.
    if (counts.contains(type))
      continue;
    if (!expanded) {
      // Put back beneath its nested structures, so that it comes off the stack again only after
      // they have been counted.
      pending.push_back({type, true});
      for (DataStructType inner : getNestedDataStructs(type))
        if (!counts.contains(inner))
          pending.push_back({inner, false});
      continue;
    }
    uint64_t total = 1;
    // The lookups find finished counts because of the visiting order. Capping at each step keeps
    // both operands at or below 1025, so the sum cannot overflow however deep the nesting.
    for (DataStructType inner : getNestedDataStructs(type))
      total = std::min(total + counts.lookup(inner), kMaxInlineDataStructs + 1);
    counts[type] = total;
  }
  return counts.lookup(root);
}

// Looks at the direct fields only, each measured on its own; the size of the type itself does not
// matter. A nested structure of exactly 1024 structures is still printed in full. The counts stay
// cached for later calls on the same object.
bool DataStructTextSize::elidesField(DataStructType type) {
  return llvm::any_of(getNestedDataStructs(type), [&](DataStructType inner) {
    return count(inner) > kMaxInlineDataStructs;
  });
}

/// The field types as an array attribute prints them, except that a nested
/// structure without an alias whose text would hold more than
/// `kMaxInlineDataStructs` structures is written elided, with its C name.
static void printFieldTypes(AsmPrinter &printer, ArrayAttr fieldTypes) {
  // A structure built without checks may lack its field types; a null attribute is streamed in
  // their place instead of being dereferenced.
  if (!fieldTypes) {
    printer << Attribute();
    return;
  }
  DataStructTextSize textSize;
  printer << '[';
  llvm::interleaveComma(fieldTypes, printer.getStream(), [&](Attribute field) {
    DataStructType nested = getNestedDataStruct(field);
    if (!nested) {
      printer.printAttribute(field);
      return;
    }
    // Tried before any counting: on success the alias has already been written, and its length
    // does not depend on how much the structure holds.
    if (succeeded(printer.printAlias(nested)))
      return;
    // A structure within the limit holds only structures with smaller counts, so once it is
    // printed in full nothing inside it is elided.
    if (textSize.count(nested) <= kMaxInlineDataStructs) {
      printer.printType(nested);
      return;
    }
    printer << "!velkir.datastruct<" << nested.getCName() << ", ...>";
  });
  printer << ']';
}

// Writes the parameters in the order parse reads them. Only the field types go through
// printFieldTypes, since they are what can make the text grow with nesting.
void DataStructType::print(AsmPrinter &printer) const {
  printer << '<' << getCName() << ", " << getFieldNames() << ", ";
  printFieldTypes(printer, getFieldTypes());
  printer << ", ";
  // The offsets print in the short dense-array form `[0, 8]`.
  if (DenseI64ArrayAttr offsets = getFieldOffsets())
    printer.printStrippedAttrOrType(offsets);
  else
    printer << Attribute();
  printer << ", " << getSize() << ", " << getAlignment() << '>';
}

//===----------------------------------------------------------------------===//
// DataStructRefType
//===----------------------------------------------------------------------===//

LogicalResult
DataStructRefType::verifyParams(function_ref<InFlightDiagnostic()> emitError,
                                MemLoc addressSpace, DataStructRefAccess access,
                                DataStructType schema) {
  // Address space and access are parameters of the type and are printed with it, yet a single
  // value of each passes here.
  if (addressSpace != MemLoc::gm)
    return reportParamError(
        emitError, "datastruct_ref currently requires GM address space");
  if (access != DataStructRefAccess::readwrite)
    return reportParamError(
        emitError, "datastruct_ref currently requires readwrite access");
  // Only a missing schema is refused; the layout rules belong to DataStructType::verifyParams and
  // are not run again.
  if (!schema)
    return reportParamError(emitError,
                            "datastruct_ref schema must be a datastruct type");
  return success();
}

// Follows the same contract as DataStructType::getChecked: a failed check gives a null type, which
// callers have to test for.
DataStructRefType DataStructRefType::getChecked(
    function_ref<InFlightDiagnostic()> emitError, MLIRContext *context,
    MemLoc addressSpace, DataStructRefAccess access, DataStructType schema) {
  if (failed(verifyParams(emitError, addressSpace, access, schema)))
    return {};
  return get(context, addressSpace, access, schema);
}

// Reads address space, access and schema in the order print writes them, and returns a null type
// on any failure.
Type DataStructRefType::parse(AsmParser &parser) {
  constexpr StringLiteral kClass = "DataStructRefType";
  SMLoc loc = parser.getCurrentLocation();
  if (parser.parseLess())
    return {};
  FailureOr<MemLoc> addressSpace =
      parseTypeParameter<MemLoc>(parser, kClass, "addressSpace", "MemLoc");
  if (failed(addressSpace) || parser.parseComma())
    return {};
  FailureOr<DataStructRefAccess> access =
      parseTypeParameter<DataStructRefAccess>(parser, kClass, "access",
                                              "DataStructRefAccess");
  if (failed(access) || parser.parseComma())
    return {};
  // A full `!velkir.datastruct<...>` (or an alias) or the stripped body.
  FailureOr<DataStructType> schema = parseTypeParameter<DataStructType>(
      parser, kClass, "schema", "DataStructType");
  if (failed(schema) || parser.parseGreater())
    return {};
  // An address space or access that parses but is not accepted by verifyParams is refused at this
  // point, with the location of the opening bracket.
  return parser.getChecked<DataStructRefType>(loc, parser.getContext(),
                                              *addressSpace, *access, *schema);
}

void DataStructRefType::print(AsmPrinter &printer) const {
  printer << '<' << stringifyEnum(getAddressSpace()) << ", "
          << stringifyEnum(getAccess()) << ", ";
  // The shorter form can be used because parse takes the stripped body as well as the full type.
  printStrippedType(printer, getSchema());
  printer << '>';
}

//===----------------------------------------------------------------------===//
// Field paths
//===----------------------------------------------------------------------===//

namespace {
/// One field of a structure as the path resolution sees it.
struct FieldEntry {
  Type type;
  // Counted from the start of the structure that directly holds the field, not from the outermost
  // one.
  int64_t offset;
};
} // namespace

/// The field of `schema` named `name`. Entries a checked structure cannot
/// have (a name that is not a string, a missing type or offset) never match.
static std::optional<FieldEntry> findField(DataStructType schema,
                                           StringRef name) {
  ArrayAttr names = schema.getFieldNames();
  ArrayAttr types = schema.getFieldTypes();
  DenseI64ArrayAttr offsets = schema.getFieldOffsets();
  if (!names || !types || !offsets)
    return std::nullopt;
  // A linear scan in which the first match decides. Names are unique in a checked structure, so no
  // later field could match as well.
  for (auto [index, entry] : llvm::enumerate(names)) {
    auto fieldName = llvm::dyn_cast_or_null<StringAttr>(entry);
    if (!fieldName || fieldName.getValue() != name)
      continue;
    // In a structure built without checks the names may outnumber the types or offsets. The lookup
    // then ends without a field instead of reading past the end.
    if (index >= types.size() || index >= size_t(offsets.size()))
      return std::nullopt;
    auto typeAttr = llvm::dyn_cast_or_null<TypeAttr>(types[index]);
    if (!typeAttr)
      return std::nullopt;
    return FieldEntry{typeAttr.getValue(), offsets[index]};
  }
  return std::nullopt;
}

// Walks down one structure per name, adding up offsets. Take an outer structure with an i64 and
// then a field in, whose structure holds an i32 and an array y of four f32. The path in, y gives 8
// + 4 = 12, type f32, length 4 and isArray true.
std::optional<ResolvedDataStructField> mlir::velkir::resolveDataStructFieldPath(
    DataStructType schema, ArrayAttr fieldPath,
    function_ref<InFlightDiagnostic()> emitError) {
  if (!schema) {
    (void)reportParamError(
        emitError, "datastruct field path requires a datastruct schema");
    return std::nullopt;
  }
  if (!fieldPath || fieldPath.empty()) {
    (void)reportParamError(emitError,
                           "field_path must contain at least one field");
    return std::nullopt;
  }

  DataStructType current = schema;
  int64_t byteOffset = 0;
  // Needs the emptiness check above: for an empty path the unsigned subtraction would wrap around.
  size_t last = fieldPath.size() - 1;
  for (auto [k, entry] : llvm::enumerate(fieldPath)) {
    auto name = llvm::dyn_cast_or_null<StringAttr>(entry);
    if (!name) {
      (void)reportParamError(emitError, "field_path[", k,
                             "] must be a StringAttr");
      return std::nullopt;
    }
    // The name is looked up only in the structure reached so far, so the same field name may occur
    // at several levels.
    std::optional<FieldEntry> field = findField(current, name.getValue());
    if (!field) {
      (void)reportParamError(emitError, "unknown field '", name.getValue(),
                             "' in ", current.getCName());
      return std::nullopt;
    }
    // Offsets of checked structures stay within their sizes, so the sum
    // cannot overflow; structures built without checks might.
    if (llvm::AddOverflow(byteOffset, field->offset, byteOffset)) {
      (void)reportParamError(emitError, "datastruct layout offset overflow");
      return std::nullopt;
    }

    // A name before the last has to lead into another structure. An array field fails here too, as
    // a path has no way to pick an element.
    if (k != last) {
      current = llvm::dyn_cast_or_null<DataStructType>(field->type);
      if (!current) {
        (void)reportParamError(
            emitError, "field '", name.getValue(),
            "' is not a nested datastruct and cannot be traversed");
        return std::nullopt;
      }
      continue;
    }

    // The offset is that of the array's first element. The path carries no index, so the length is
    // returned for the caller's use.
    if (auto array = llvm::dyn_cast_or_null<ArrayType>(field->type))
      return ResolvedDataStructField{array.getElementType(), byteOffset,
                                     array.getLength(), /*isArray=*/true};
    // A path that stops at a structure is refused, because the result describes only a scalar or
    // an array of scalars.
    if (llvm::isa_and_nonnull<DataStructType>(field->type)) {
      (void)reportParamError(emitError, "whole nested-datastruct access is not "
                                        "supported; select a scalar field");
      return std::nullopt;
    }
    // With arrays and structures handled above, a checked schema leaves only the scalar types
    // here.
    return ResolvedDataStructField{field->type, byteOffset, 0,
                                   /*isArray=*/false};
  }
  // The path has at least one element, and the pass for the last one returns on each of its
  // branches.
  llvm_unreachable("the loop returns on the last path element");
}

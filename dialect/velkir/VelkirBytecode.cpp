//===- VelkirBytecode.cpp - bytecode encoding of the velkir types ---------===//
//
// Each velkir type is written to MLIR bytecode as a type code followed by its
// parameters. A parameter that is a type is written as a reference to that
// type's own entry (`writeType`), so a type held by many others -- a data
// struct nested twice in each of forty levels, the children shared by the
// nodes of a tuple tree -- is written once and the bytecode grows with the
// number of distinct types, not with the size of their text.
//
// Only the forms the text parser can produce are encoded. A type only
// unchecked `get` can build (a tuple with a null child list, a negative array
// length, a field name that is not a plain string, ...) is left to MLIR's
// textual fallback, which is also how everything written before this
// encoding existed carries velkir types; the reader reads both.
//
// The reader builds each type through the checks the text parser applies
// (`getChecked` where the parser uses it, plain `get` where the parser does)
// and bounds the depth of tuple trees as the parser does, so bytecode yields
// the types text could. Malformed data -- an unknown type code or enumeration
// value, a parameter of the wrong kind, a value out of range, truncation --
// fails with a diagnostic. The dialect's bytecode carries an encoding version;
// a reader refuses one it does not know (bytecode version 0, which has no
// room for it, gets the types as text).
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirBytecode.h"
#include "dialect/velkir/VelkirTypes.h"

#include "dialect/common/BytecodeEncoding.h"

#include "mlir/Bytecode/BytecodeImplementation.h"
#include "llvm/ADT/TypeSwitch.h"

#include <cstdint>
#include <limits>
#include <optional>

using namespace mlir;
using namespace mlir::velkir;
using mlir::tolvern::isEnumCase;
using mlir::tolvern::writeEnum;

namespace {

/// The code that opens the encoding of each type. A code is never reused and
/// an existing encoding never changes under the same encoding version.
enum class TypeCode : uint64_t {
  shape = 1,
  stride = 2,
  coord = 3,
  tile = 4,
  partitionTiler = 5,
  layout = 6,
  fp8E8M0 = 7,
  zuFloat8 = 8,
  fp4x2E2M1 = 9,
  fp4x2E1M2 = 10,
  int4x2 = 11,
  simtVector = 12,
  pointer = 13,
  tensor = 14,
  copyEngine = 15,
  channel = 16,
  array = 17,
  dataStruct = 18,
  dataStructRef = 19,
};

/// The version of the encoding above, written once per bytecode file.
constexpr uint64_t kEncodingVersion = 1;

/// The mnemonic of a tuple class, for diagnostics.
StringRef tupleMnemonic(TypeCode code) {
  switch (code) {
  case TypeCode::shape:
    return "shape";
  case TypeCode::stride:
    return "stride";
  case TypeCode::coord:
    return "coord";
  default:
    return "tile";
  }
}

//===----------------------------------------------------------------------===//
// Nesting
//===----------------------------------------------------------------------===//

/// A child node a tuple node is about to read: its class and its depth in
/// the tree, which the text parser bounds (`kMaxIntTupleDepth`) and so does
/// this reader.
struct ChildRequest {
  TypeCode code;
  unsigned depth;
};

/// Set by a tuple node just before it reads a child and taken by the next
/// velkir type read on this thread, which is that child when its entry is
/// read now. When it is not (the entry was read before, or is another
/// dialect's), the node clears it after the read; a wrong child is rejected
/// by the node either way.
thread_local std::optional<ChildRequest> pendingChild;

//===----------------------------------------------------------------------===//
// Primitives
//===----------------------------------------------------------------------===//

/// A list of signed integers. The count is not trusted for a reservation:
/// corrupted data fails at its end instead of allocating the count.
LogicalResult readSignedList(DialectBytecodeReader &reader,
                             SmallVectorImpl<int64_t> &values) {
  uint64_t count = 0;
  if (failed(reader.readVarInt(count)))
    return failure();
  for (uint64_t i = 0; i < count; ++i) {
    int64_t value = 0;
    if (failed(reader.readSignedVarInt(value)))
      return failure();
    values.push_back(value);
  }
  return success();
}

template <typename EnumT>
FailureOr<EnumT> readEnum(DialectBytecodeReader &reader,
                          tolvern::EnumSymbolizer<EnumT> symbolize,
                          StringRef what) {
  return tolvern::readEnum<EnumT>(reader, symbolize, what, "a velkir type");
}

/// A type reference that must be of class `T`; `what` names the expected
/// kind in the diagnostic.
template <typename T>
FailureOr<T> readTypeOf(DialectBytecodeReader &reader, StringRef what) {
  Type type;
  if (failed(reader.readType(type)))
    return failure();
  if (auto typed = dyn_cast_or_null<T>(type))
    return typed;
  reader.emitError() << "expected " << what << " in a velkir type, got "
                     << type;
  return failure();
}

FailureOr<int32_t> readInt32(DialectBytecodeReader &reader, StringRef what) {
  int64_t value = 0;
  if (failed(reader.readSignedVarInt(value)))
    return failure();
  if (value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max()) {
    reader.emitError() << "copy engine " << what << " " << value
                       << " does not fit 32 bits";
    return failure();
  }
  return static_cast<int32_t>(value);
}

//===----------------------------------------------------------------------===//
// Tuple trees
//===----------------------------------------------------------------------===//

/// The class of a tuple node, when `type` is one.
std::optional<TypeCode> tupleCode(Type type) {
  return llvm::TypeSwitch<Type, std::optional<TypeCode>>(type)
      .Case([](ShapeType) { return TypeCode::shape; })
      .Case([](StrideType) { return TypeCode::stride; })
      .Case([](CoordType) { return TypeCode::coord; })
      .Case([](TileType) { return TypeCode::tile; })
      .Default([](Type) { return std::nullopt; });
}

/// True for what the text parser builds as a child of a `code` node: a node
/// of the same class, without alignment for a tile.
bool isChildNode(Type child, TypeCode code) {
  if (tupleCode(child) != code)
    return false;
  auto tile = dyn_cast<TileType>(child);
  return !tile || tile.getAlignment().empty();
}

/// Encodes a node the text parser can build: a leaf (an empty child list)
/// with its value, or children of its own class with the value 0. The
/// children are references, so a subtree shared within a tree or between
/// trees is written once.
LogicalResult writeTupleNode(TypeCode code, ArrayAttr elements, int64_t value,
                             DialectBytecodeWriter &writer) {
  if (!elements || (!elements.empty() && value != 0))
    return failure();
  for (Attribute entry : elements) {
    auto child = dyn_cast_or_null<TypeAttr>(entry);
    if (!child || !isChildNode(child.getValue(), code))
      return failure();
  }
  writer.writeVarInt(static_cast<uint64_t>(code));
  writer.writeVarInt(elements.size());
  if (elements.empty())
    writer.writeSignedVarInt(value);
  for (Attribute entry : elements)
    writer.writeType(cast<TypeAttr>(entry).getValue());
  return success();
}

/// Reads the body of a `code` node at `depth` in its tree (the root at 0).
Type readTupleNode(DialectBytecodeReader &reader, TypeCode code,
                   unsigned depth) {
  MLIRContext *ctx = reader.getContext();
  uint64_t count = 0;
  if (failed(reader.readVarInt(count)))
    return {};
  int64_t value = 0;
  SmallVector<Attribute> children;
  if (count == 0 && failed(reader.readSignedVarInt(value)))
    return {};
  for (uint64_t i = 0; i < count; ++i) {
    Type child;
    pendingChild = ChildRequest{code, depth + 1};
    LogicalResult read = reader.readType(child);
    pendingChild.reset();
    if (failed(read))
      return {};
    if (!isChildNode(child, code)) {
      reader.emitError() << "a velkir " << tupleMnemonic(code)
                         << " node holds a child that is not a plain "
                         << tupleMnemonic(code) << " node: " << child;
      return {};
    }
    children.push_back(TypeAttr::get(child));
  }
  ArrayAttr elements = ArrayAttr::get(ctx, children);
  switch (code) {
  case TypeCode::shape:
    return ShapeType::get(ctx, elements, value);
  case TypeCode::stride:
    return StrideType::get(ctx, elements, value);
  case TypeCode::coord:
    return CoordType::get(ctx, elements, value);
  default:
    break;
  }
  SmallVector<int64_t> alignment;
  if (failed(readSignedList(reader, alignment)))
    return {};
  if (alignment.empty())
    return TileType::get(ctx, elements, value, alignment);
  // Children carry no alignment of their own (the text has no place for
  // one); a root's is checked against its leaves.
  if (depth != 0) {
    reader.emitError() << "a nested velkir tile node carries an alignment";
    return {};
  }
  return TileType::getWithAlignment([&] { return reader.emitError(); }, ctx,
                                    elements, value, alignment);
}

/// Reads a child node a tuple node asked for.
Type readTupleChild(DialectBytecodeReader &reader, ChildRequest request) {
  if (request.depth > kMaxIntTupleDepth) {
    reader.emitError() << "nested tuple is too deep";
    return {};
  }
  uint64_t code = 0;
  if (failed(reader.readVarInt(code)))
    return {};
  if (code != static_cast<uint64_t>(request.code)) {
    reader.emitError() << "a velkir " << tupleMnemonic(request.code)
                       << " node holds a child that is not a "
                       << tupleMnemonic(request.code) << " node";
    return {};
  }
  return readTupleNode(reader, request.code, request.depth);
}

//===----------------------------------------------------------------------===//
// The other types
//===----------------------------------------------------------------------===//

void writeCode(DialectBytecodeWriter &writer, TypeCode code) {
  writer.writeVarInt(static_cast<uint64_t>(code));
}

LogicalResult writePartitionTiler(PartitionTilerType type,
                                  DialectBytecodeWriter &writer) {
  writeCode(writer, TypeCode::partitionTiler);
  writer.writeSignedVarInts(type.getFullShape());
  writer.writeSignedVarInt(type.getAxis());
  writer.writeSignedVarInt(type.getParts());
  writer.writeSignedVarInt(type.getAlignment());
  return success();
}

Type readPartitionTiler(DialectBytecodeReader &reader) {
  SmallVector<int64_t> fullShape;
  int64_t axis = 0, parts = 0, alignment = 0;
  if (failed(readSignedList(reader, fullShape)) ||
      failed(reader.readSignedVarInt(axis)) ||
      failed(reader.readSignedVarInt(parts)) ||
      failed(reader.readSignedVarInt(alignment)))
    return {};
  return PartitionTilerType::getChecked([&] { return reader.emitError(); },
                                        reader.getContext(), fullShape, axis,
                                        parts, alignment);
}

LogicalResult writeLayout(LayoutType type, DialectBytecodeWriter &writer) {
  if (!type.getShape() || !type.getStride())
    return failure();
  writeCode(writer, TypeCode::layout);
  writer.writeType(type.getShape());
  writer.writeType(type.getStride());
  return success();
}

Type readLayout(DialectBytecodeReader &reader) {
  FailureOr<ShapeType> shape = readTypeOf<ShapeType>(reader, "a shape");
  if (failed(shape))
    return {};
  FailureOr<StrideType> stride = readTypeOf<StrideType>(reader, "a stride");
  if (failed(stride))
    return {};
  // As from text: the nesting of the two is checked where a layout is used
  // (a tensor's checks, `getChecked`), not here.
  return LayoutType::get(reader.getContext(), *shape, *stride);
}

LogicalResult writeSimtVector(SimtVectorType type,
                              DialectBytecodeWriter &writer) {
  writeCode(writer, TypeCode::simtVector);
  writer.writeOwnedString(type.getName());
  return success();
}

Type readSimtVector(DialectBytecodeReader &reader) {
  StringRef name;
  if (failed(reader.readString(name)))
    return {};
  return SimtVectorType::getChecked([&] { return reader.emitError(); },
                                    reader.getContext(), name);
}

LogicalResult writePointer(PointerType type, DialectBytecodeWriter &writer) {
  if (!type.getDtype() || !isEnumCase(type.getMemloc(), symbolizeMemLoc))
    return failure();
  writeCode(writer, TypeCode::pointer);
  writeEnum(writer, type.getMemloc());
  writer.writeType(type.getDtype());
  return success();
}

Type readPointer(DialectBytecodeReader &reader) {
  FailureOr<MemLoc> memloc =
      readEnum<MemLoc>(reader, symbolizeMemLoc, "memory location");
  if (failed(memloc))
    return {};
  Type dtype;
  if (failed(reader.readType(dtype)))
    return {};
  return PointerType::getChecked([&] { return reader.emitError(); },
                                 reader.getContext(), *memloc, dtype);
}

LogicalResult writeTensor(velkir::TensorType type,
                          DialectBytecodeWriter &writer) {
  if (!type.getPointer() || !type.getLogicalLayout() ||
      !type.getPhysicalLayout() ||
      !isEnumCase(type.getLayoutMapKind(), symbolizeLayoutMapKind))
    return failure();
  writeCode(writer, TypeCode::tensor);
  writer.writeType(type.getPointer());
  writer.writeType(type.getLogicalLayout());
  writer.writeType(type.getPhysicalLayout());
  writeEnum(writer, type.getLayoutMapKind());
  return success();
}

Type readTensor(DialectBytecodeReader &reader) {
  FailureOr<PointerType> pointer = readTypeOf<PointerType>(reader, "a pointer");
  if (failed(pointer))
    return {};
  FailureOr<LayoutType> logical = readTypeOf<LayoutType>(reader, "a layout");
  if (failed(logical))
    return {};
  FailureOr<LayoutType> physical = readTypeOf<LayoutType>(reader, "a layout");
  if (failed(physical))
    return {};
  FailureOr<LayoutMapKind> kind = readEnum<LayoutMapKind>(
      reader, symbolizeLayoutMapKind, "layout map kind");
  if (failed(kind))
    return {};
  return velkir::TensorType::getChecked([&] { return reader.emitError(); },
                                        reader.getContext(), *pointer, *logical,
                                        *physical, *kind);
}

LogicalResult writeCopyEngine(CopyEngineType type,
                              DialectBytecodeWriter &writer) {
  if (!isEnumCase(type.getFormatTransform(), symbolizeCopyFormatTransform) ||
      !isEnumCase(type.getLayoutTransform(), symbolizeCopyLayoutTransform) ||
      !isEnumCase(type.getKind(), symbolizeCopyEngineKind) ||
      !isEnumCase(type.getTailAlignment(), symbolizeCopyTailAlignment) ||
      !isEnumCase(type.getPaddingMode(), symbolizeCopyPaddingMode) ||
      !isEnumCase(type.getDstNdArrangement(), symbolizeCopyDstNdArrangement))
    return failure();
  writeCode(writer, TypeCode::copyEngine);
  writeEnum(writer, type.getFormatTransform());
  writeEnum(writer, type.getLayoutTransform());
  writer.writeSignedVarInt(type.getSplitAxis());
  writer.writeSignedVarInt(type.getSplitAlignment());
  writeEnum(writer, type.getKind());
  writeEnum(writer, type.getTailAlignment());
  writer.writeOwnedBool(type.getRelu());
  writeEnum(writer, type.getPaddingMode());
  writer.writeOwnedBool(type.getSmallc0());
  writer.writeSignedVarInts(type.getBlockMapping());
  writeEnum(writer, type.getDstNdArrangement());
  return success();
}

Type readCopyEngine(DialectBytecodeReader &reader) {
  FailureOr<CopyFormatTransform> format = readEnum<CopyFormatTransform>(
      reader, symbolizeCopyFormatTransform, "copy format transform");
  if (failed(format))
    return {};
  FailureOr<CopyLayoutTransform> layout = readEnum<CopyLayoutTransform>(
      reader, symbolizeCopyLayoutTransform, "copy layout transform");
  if (failed(layout))
    return {};
  FailureOr<int32_t> splitAxis = readInt32(reader, "split_axis");
  if (failed(splitAxis))
    return {};
  FailureOr<int32_t> splitAlignment = readInt32(reader, "split_alignment");
  if (failed(splitAlignment))
    return {};
  FailureOr<CopyEngineKind> kind = readEnum<CopyEngineKind>(
      reader, symbolizeCopyEngineKind, "copy engine kind");
  if (failed(kind))
    return {};
  FailureOr<CopyTailAlignment> tail = readEnum<CopyTailAlignment>(
      reader, symbolizeCopyTailAlignment, "copy tail alignment");
  if (failed(tail))
    return {};
  bool relu = false;
  if (failed(reader.readBool(relu)))
    return {};
  FailureOr<CopyPaddingMode> padding = readEnum<CopyPaddingMode>(
      reader, symbolizeCopyPaddingMode, "copy padding mode");
  if (failed(padding))
    return {};
  bool smallc0 = false;
  if (failed(reader.readBool(smallc0)))
    return {};
  SmallVector<int64_t> blockMapping;
  if (failed(readSignedList(reader, blockMapping)))
    return {};
  FailureOr<CopyDstNdArrangement> arrangement = readEnum<CopyDstNdArrangement>(
      reader, symbolizeCopyDstNdArrangement, "copy destination arrangement");
  if (failed(arrangement))
    return {};
  return CopyEngineType::get(reader.getContext(), *format, *layout, *splitAxis,
                             *splitAlignment, *kind, *tail, relu, *padding,
                             smallc0, blockMapping, *arrangement);
}

LogicalResult writeChannel(ChannelType type, DialectBytecodeWriter &writer) {
  if (!type.getElement() || !isEnumCase(type.getKind(), symbolizeChannelKind))
    return failure();
  writeCode(writer, TypeCode::channel);
  writer.writeType(type.getElement());
  writer.writeSignedVarInt(type.getDepth());
  writeEnum(writer, type.getKind());
  return success();
}

Type readChannel(DialectBytecodeReader &reader) {
  Type element;
  int64_t depth = 0;
  if (failed(reader.readType(element)) ||
      failed(reader.readSignedVarInt(depth)))
    return {};
  FailureOr<ChannelKind> kind =
      readEnum<ChannelKind>(reader, symbolizeChannelKind, "channel kind");
  if (failed(kind))
    return {};
  return ChannelType::getChecked([&] { return reader.emitError(); },
                                 reader.getContext(), element, depth, *kind);
}

LogicalResult writeArray(ArrayType type, DialectBytecodeWriter &writer) {
  if (type.getLength() < 0 || !type.getElementType())
    return failure();
  writeCode(writer, TypeCode::array);
  writer.writeSignedVarInt(type.getLength());
  writer.writeType(type.getElementType());
  return success();
}

Type readArray(DialectBytecodeReader &reader) {
  int64_t length = 0;
  if (failed(reader.readSignedVarInt(length)))
    return {};
  if (length < 0) {
    reader.emitError() << "velkir array length must not be negative, got "
                       << length;
    return {};
  }
  Type element;
  if (failed(reader.readType(element)))
    return {};
  return ArrayType::getChecked([&] { return reader.emitError(); },
                               reader.getContext(), length, element);
}

/// A field name as the text parser builds it: a string without a type.
bool isPlainString(Attribute attr) {
  auto string = dyn_cast_or_null<StringAttr>(attr);
  return string && isa<NoneType>(string.getType());
}

LogicalResult writeDataStruct(DataStructType type,
                              DialectBytecodeWriter &writer) {
  ArrayAttr names = type.getFieldNames();
  ArrayAttr types = type.getFieldTypes();
  DenseI64ArrayAttr offsets = type.getFieldOffsets();
  if (!isPlainString(type.getCName()) || !names || !types || !offsets ||
      types.size() != names.size() ||
      static_cast<size_t>(offsets.size()) != names.size())
    return failure();
  for (auto [name, field] : llvm::zip_equal(names, types)) {
    auto typeAttr = dyn_cast_or_null<TypeAttr>(field);
    if (!isPlainString(name) || !typeAttr || !typeAttr.getValue())
      return failure();
  }
  writeCode(writer, TypeCode::dataStruct);
  writer.writeOwnedString(type.getCName().getValue());
  writer.writeVarInt(names.size());
  for (auto [name, field, offset] :
       llvm::zip_equal(names, types, offsets.asArrayRef())) {
    writer.writeOwnedString(cast<StringAttr>(name).getValue());
    writer.writeType(cast<TypeAttr>(field).getValue());
    writer.writeSignedVarInt(offset);
  }
  writer.writeSignedVarInt(type.getSize());
  writer.writeSignedVarInt(type.getAlignment());
  return success();
}

Type readDataStruct(DialectBytecodeReader &reader) {
  MLIRContext *ctx = reader.getContext();
  StringRef cName;
  uint64_t count = 0;
  if (failed(reader.readString(cName)) || failed(reader.readVarInt(count)))
    return {};
  SmallVector<Attribute> names, types;
  SmallVector<int64_t> offsets;
  for (uint64_t i = 0; i < count; ++i) {
    StringRef name;
    Type field;
    int64_t offset = 0;
    if (failed(reader.readString(name)) || failed(reader.readType(field)) ||
        failed(reader.readSignedVarInt(offset)))
      return {};
    names.push_back(StringAttr::get(ctx, name));
    types.push_back(TypeAttr::get(field));
    offsets.push_back(offset);
  }
  int64_t size = 0, alignment = 0;
  if (failed(reader.readSignedVarInt(size)) ||
      failed(reader.readSignedVarInt(alignment)))
    return {};
  return DataStructType::getChecked(
      [&] { return reader.emitError(); }, ctx, StringAttr::get(ctx, cName),
      ArrayAttr::get(ctx, names), ArrayAttr::get(ctx, types),
      DenseI64ArrayAttr::get(ctx, offsets), size, alignment);
}

LogicalResult writeDataStructRef(DataStructRefType type,
                                 DialectBytecodeWriter &writer) {
  if (!type.getSchema() ||
      !isEnumCase(type.getAddressSpace(), symbolizeMemLoc) ||
      !isEnumCase(type.getAccess(), symbolizeDataStructRefAccess))
    return failure();
  writeCode(writer, TypeCode::dataStructRef);
  writeEnum(writer, type.getAddressSpace());
  writeEnum(writer, type.getAccess());
  writer.writeType(type.getSchema());
  return success();
}

Type readDataStructRef(DialectBytecodeReader &reader) {
  FailureOr<MemLoc> space =
      readEnum<MemLoc>(reader, symbolizeMemLoc, "memory location");
  if (failed(space))
    return {};
  FailureOr<DataStructRefAccess> access = readEnum<DataStructRefAccess>(
      reader, symbolizeDataStructRefAccess, "datastruct access");
  if (failed(access))
    return {};
  FailureOr<DataStructType> schema =
      readTypeOf<DataStructType>(reader, "a datastruct");
  if (failed(schema))
    return {};
  return DataStructRefType::getChecked([&] { return reader.emitError(); },
                                       reader.getContext(), *space, *access,
                                       *schema);
}

//===----------------------------------------------------------------------===//
// The interface
//===----------------------------------------------------------------------===//

struct VelkirBytecodeInterface : public tolvern::VersionedBytecodeInterface {
  explicit VelkirBytecodeInterface(Dialect *dialect)
      : VersionedBytecodeInterface(dialect, kEncodingVersion) {}

  LogicalResult writeEncodedType(Type type,
                                 DialectBytecodeWriter &writer) const override {
    return llvm::TypeSwitch<Type, LogicalResult>(type)
        .Case([&](ShapeType t) {
          return writeTupleNode(TypeCode::shape, t.getElements(), t.getValue(),
                                writer);
        })
        .Case([&](StrideType t) {
          return writeTupleNode(TypeCode::stride, t.getElements(), t.getValue(),
                                writer);
        })
        .Case([&](CoordType t) {
          return writeTupleNode(TypeCode::coord, t.getElements(), t.getValue(),
                                writer);
        })
        .Case([&](TileType t) {
          if (failed(writeTupleNode(TypeCode::tile, t.getElements(),
                                    t.getValue(), writer)))
            return failure();
          writer.writeSignedVarInts(t.getAlignment());
          return success();
        })
        .Case([&](PartitionTilerType t) {
          return writePartitionTiler(t, writer);
        })
        .Case([&](LayoutType t) { return writeLayout(t, writer); })
        .Case([&](FP8E8M0Type) {
          writeCode(writer, TypeCode::fp8E8M0);
          return success();
        })
        .Case([&](ZuFloat8Type) {
          writeCode(writer, TypeCode::zuFloat8);
          return success();
        })
        .Case([&](Fp4x2E2M1Type) {
          writeCode(writer, TypeCode::fp4x2E2M1);
          return success();
        })
        .Case([&](Fp4x2E1M2Type) {
          writeCode(writer, TypeCode::fp4x2E1M2);
          return success();
        })
        .Case([&](Int4x2Type) {
          writeCode(writer, TypeCode::int4x2);
          return success();
        })
        .Case([&](SimtVectorType t) { return writeSimtVector(t, writer); })
        .Case([&](PointerType t) { return writePointer(t, writer); })
        .Case([&](velkir::TensorType t) { return writeTensor(t, writer); })
        .Case([&](CopyEngineType t) { return writeCopyEngine(t, writer); })
        .Case([&](ChannelType t) { return writeChannel(t, writer); })
        .Case([&](ArrayType t) { return writeArray(t, writer); })
        .Case([&](DataStructType t) { return writeDataStruct(t, writer); })
        .Case(
            [&](DataStructRefType t) { return writeDataStructRef(t, writer); })
        .Default([](Type) { return failure(); });
  }

  Type readType(DialectBytecodeReader &reader) const override {
    tolvern::BytecodeReadDepthScope depth;
    if (failed(depth.check(reader, dialectName))) {
      pendingChild.reset();
      return {};
    }
    if (std::optional<ChildRequest> request =
            std::exchange(pendingChild, std::nullopt))
      return readTupleChild(reader, *request);

    if (failed(checkVersion(reader)))
      return {};
    uint64_t code = 0;
    if (failed(reader.readVarInt(code)))
      return {};
    MLIRContext *ctx = reader.getContext();
    switch (static_cast<TypeCode>(code)) {
    case TypeCode::shape:
    case TypeCode::stride:
    case TypeCode::coord:
    case TypeCode::tile:
      return readTupleNode(reader, static_cast<TypeCode>(code), 0);
    case TypeCode::partitionTiler:
      return readPartitionTiler(reader);
    case TypeCode::layout:
      return readLayout(reader);
    case TypeCode::fp8E8M0:
      return FP8E8M0Type::get(ctx);
    case TypeCode::zuFloat8:
      return ZuFloat8Type::get(ctx);
    case TypeCode::fp4x2E2M1:
      return Fp4x2E2M1Type::get(ctx);
    case TypeCode::fp4x2E1M2:
      return Fp4x2E1M2Type::get(ctx);
    case TypeCode::int4x2:
      return Int4x2Type::get(ctx);
    case TypeCode::simtVector:
      return readSimtVector(reader);
    case TypeCode::pointer:
      return readPointer(reader);
    case TypeCode::tensor:
      return readTensor(reader);
    case TypeCode::copyEngine:
      return readCopyEngine(reader);
    case TypeCode::channel:
      return readChannel(reader);
    case TypeCode::array:
      return readArray(reader);
    case TypeCode::dataStruct:
      return readDataStruct(reader);
    case TypeCode::dataStructRef:
      return readDataStructRef(reader);
    }
    reader.emitError() << "unknown velkir type code " << code;
    return {};
  }
};

} // namespace

void mlir::velkir::addBytecodeInterface(VelkirDialect *dialect) {
  dialect->addInterfaces<VelkirBytecodeInterface>();
}

//===- Types.cpp - C API of the velkir types ------------------------------===//
//
// Thin C over the type classes: constructors turn their C arguments into the
// parameters the types store and call the types' get functions, accessors
// read one parameter. Checked constructors report through a diagnostic at
// the context's unknown location; argument checks (a null handle, a typed
// parameter of the wrong kind or of another context, a tree the text form
// cannot show) fail without one.
//
//===----------------------------------------------------------------------===//

#include "capi/Velkir.h"

#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Support.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <mutex>

#include <type_traits>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The context of `ctx` with the velkir dialect loaded, or null. A context
/// whose registry holds the dialect need not have loaded it yet, and the
/// types of a dialect that is not loaded cannot be uniqued: every
/// constructor goes through here, as the dialect handle's load hook would.
/// Loading a dialect changes the context's dialect table, which MLIR does
/// not guard, so constructors called from several threads on a fresh
/// context load it under one lock; once it is loaded they only read.
MLIRContext *unwrapLoaded(MlirContext ctx) {
  MLIRContext *context = unwrap(ctx);
  if (!context)
    return nullptr;
  static std::mutex loadMutex;
  std::lock_guard<std::mutex> lock(loadMutex);
  context->getOrLoadDialect<VelkirDialect>();
  return context;
}

/// Emits errors at the context's unknown location; used by the checked gets.
struct UnknownLocError {
  MLIRContext *context;
  InFlightDiagnostic operator()() const {
    return emitError(UnknownLoc::get(context));
  }
};

/// The type behind `handle` when it is a `T` of `context`; null for a null
/// handle, a type of another kind, or a type of another context. Every type
/// parameter of a constructor goes through here: a type holds its parameters
/// by reference, so one built in `context` from another context's types
/// would point into that context's storage, dangling once it is destroyed.
template <typename T = Type>
T unwrapParam(MLIRContext *context, MlirType handle) {
  Type type = unwrap(handle);
  if (!type || type.getContext() != context)
    return T();
  return llvm::dyn_cast<T>(type);
}

/// Whether a child node has a text form inside its parent's: the text shows
/// a tile's alignment only after the root, so a child tile must have none.
template <typename T> bool isPlainChild(T child) {
  if constexpr (std::is_same_v<T, TileType>)
    return child.getAlignment().empty();
  else
    return true;
}

/// The depth of the deepest node below `type`, `type` itself at 0, or more
/// than `budget` when it is deeper than that (the walk then stops). Nodes
/// are uniqued, so a tree may share one subtree many times: `heights`
/// remembers each node's answer and the walk is linear in distinct nodes.
unsigned getTreeHeight(Type type, unsigned budget,
                       llvm::DenseMap<Type, unsigned> &heights) {
  if (auto known = heights.find(type); known != heights.end())
    return known->second;
  std::optional<IntTupleNode> node = getIntTupleNode(type);
  unsigned height = 0;
  if (node && !node->isLeaf()) {
    if (budget == 0)
      return 1;
    for (Attribute entry : node->elements) {
      Type child = getIntTupleChild(entry);
      if (!child)
        continue;
      height = std::max(height, 1 + getTreeHeight(child, budget - 1, heights));
      if (height > budget)
        return height;
    }
  }
  heights[type] = height;
  return height;
}

/// The children of a tree constructor as type attributes, or none when a
/// child is null, not of kind `T` (it would later be read as a tree of the
/// wrong kind), of another context or not plain, when a node with children
/// is given a value (the text of such a node is its children alone, so
/// printing it, or writing it to bytecode, which falls back to the text, and
/// reading it back would give another type), or when the new node would
/// hold a node deeper than the text parser and the bytecode reader accept.
template <typename T>
std::optional<ArrayAttr> getTreeElements(MLIRContext *context,
                                         intptr_t numElements,
                                         const MlirType *elements,
                                         int64_t value) {
  if (numElements < 0 || (numElements > 0 && (!elements || value != 0)))
    return std::nullopt;
  SmallVector<Attribute> children;
  children.reserve(numElements);
  llvm::DenseMap<Type, unsigned> heights;
  for (intptr_t i = 0; i < numElements; ++i) {
    auto child = unwrapParam<T>(context, elements[i]);
    if (!child || !isPlainChild(child))
      return std::nullopt;
    // The child sits at depth 1 of the new node.
    if (getTreeHeight(child, kMaxIntTupleDepth - 1, heights) >
        kMaxIntTupleDepth - 1)
      return std::nullopt;
    children.push_back(TypeAttr::get(child));
  }
  return ArrayAttr::get(context, children);
}

template <typename T>
MlirType getTree(MlirContext ctx, intptr_t numElements,
                 const MlirType *elements, int64_t value) {
  MLIRContext *context = unwrapLoaded(ctx);
  if (!context)
    return wrap(Type());
  std::optional<ArrayAttr> children =
      getTreeElements<T>(context, numElements, elements, value);
  if (!children)
    return wrap(Type());
  return wrap(T::get(context, *children, value));
}

template <typename T> intptr_t getTreeNumElements(MlirType type) {
  ArrayAttr elements = llvm::cast<T>(unwrap(type)).getElements();
  return elements ? static_cast<intptr_t>(elements.size()) : 0;
}

template <typename T> MlirType getTreeElement(MlirType type, intptr_t pos) {
  ArrayAttr elements = llvm::cast<T>(unwrap(type)).getElements();
  return wrap(llvm::cast<TypeAttr>(elements[pos]).getValue());
}

template <typename T> int64_t getTreeValue(MlirType type) {
  return llvm::cast<T>(unwrap(type)).getValue();
}

/// The predicates answer false for a null handle rather than reading
/// through it.
template <typename T> bool isA(MlirType type) {
  return llvm::isa_and_present<T>(unwrap(type));
}

} // namespace

//===----------------------------------------------------------------------===//
// Nested trees
//===----------------------------------------------------------------------===//

#define VELKIR_DEFINE_TREE_TYPE_API(Name)                                      \
  bool velkirTypeIsA##Name(MlirType type) { return isA<Name##Type>(type); }    \
  MlirTypeID velkir##Name##TypeGetTypeID(void) {                               \
    return wrap(Name##Type::getTypeID());                                      \
  }                                                                            \
  MlirType velkir##Name##TypeGet(MlirContext ctx, intptr_t numElements,        \
                                 const MlirType *elements, int64_t value) {    \
    return getTree<Name##Type>(ctx, numElements, elements, value);             \
  }                                                                            \
  intptr_t velkir##Name##TypeGetNumElements(MlirType type) {                   \
    return getTreeNumElements<Name##Type>(type);                               \
  }                                                                            \
  MlirType velkir##Name##TypeGetElement(MlirType type, intptr_t pos) {         \
    return getTreeElement<Name##Type>(type, pos);                              \
  }                                                                            \
  int64_t velkir##Name##TypeGetValue(MlirType type) {                          \
    return getTreeValue<Name##Type>(type);                                     \
  }

VELKIR_DEFINE_TREE_TYPE_API(Shape)
VELKIR_DEFINE_TREE_TYPE_API(Stride)
VELKIR_DEFINE_TREE_TYPE_API(Coord)

#undef VELKIR_DEFINE_TREE_TYPE_API

bool velkirTypeIsATile(MlirType type) { return isA<TileType>(type); }

MlirTypeID velkirTileTypeGetTypeID(void) { return wrap(TileType::getTypeID()); }

MlirType velkirTileTypeGet(MlirContext ctx, intptr_t numElements,
                           const MlirType *elements, int64_t value) {
  MLIRContext *context = unwrapLoaded(ctx);
  if (!context)
    return wrap(Type());
  std::optional<ArrayAttr> children =
      getTreeElements<TileType>(context, numElements, elements, value);
  if (!children)
    return wrap(Type());
  return wrap(TileType::get(context, *children, value, {}));
}

MlirType velkirTileTypeGetWithAlignment(MlirContext ctx, intptr_t numElements,
                                        const MlirType *elements, int64_t value,
                                        intptr_t numAlignments,
                                        const int64_t *alignments) {
  MLIRContext *context = unwrapLoaded(ctx);
  if (!context || numAlignments < 0 || (numAlignments > 0 && !alignments))
    return wrap(Type());
  std::optional<ArrayAttr> children =
      getTreeElements<TileType>(context, numElements, elements, value);
  if (!children)
    return wrap(Type());
  return wrap(TileType::getWithAlignment(
      UnknownLocError{context}, context, *children, value,
      ArrayRef<int64_t>(alignments, numAlignments)));
}

intptr_t velkirTileTypeGetNumElements(MlirType type) {
  return getTreeNumElements<TileType>(type);
}

MlirType velkirTileTypeGetElement(MlirType type, intptr_t pos) {
  return getTreeElement<TileType>(type, pos);
}

int64_t velkirTileTypeGetValue(MlirType type) {
  return getTreeValue<TileType>(type);
}

intptr_t velkirTileTypeGetAlignmentSize(MlirType type) {
  return llvm::cast<TileType>(unwrap(type)).getAlignment().size();
}

int64_t velkirTileTypeGetAlignmentDim(MlirType type, intptr_t pos) {
  return llvm::cast<TileType>(unwrap(type)).getAlignment()[pos];
}

//===----------------------------------------------------------------------===//
// Partition tiler
//===----------------------------------------------------------------------===//

bool velkirTypeIsAPartitionTiler(MlirType type) {
  return isA<PartitionTilerType>(type);
}

MlirTypeID velkirPartitionTilerTypeGetTypeID(void) {
  return wrap(PartitionTilerType::getTypeID());
}

MlirType velkirPartitionTilerTypeGet(MlirContext ctx, intptr_t rank,
                                     const int64_t *fullShape, int64_t axis,
                                     int64_t parts, int64_t alignment) {
  MLIRContext *context = unwrapLoaded(ctx);
  if (!context || rank < 0 || (rank > 0 && !fullShape))
    return wrap(Type());
  return wrap(PartitionTilerType::getChecked(UnknownLocError{context}, context,
                                             ArrayRef<int64_t>(fullShape, rank),
                                             axis, parts, alignment));
}

intptr_t velkirPartitionTilerTypeGetRank(MlirType type) {
  return llvm::cast<PartitionTilerType>(unwrap(type)).getFullShape().size();
}

int64_t velkirPartitionTilerTypeGetFullShapeDim(MlirType type, intptr_t pos) {
  return llvm::cast<PartitionTilerType>(unwrap(type)).getFullShape()[pos];
}

int64_t velkirPartitionTilerTypeGetAxis(MlirType type) {
  return llvm::cast<PartitionTilerType>(unwrap(type)).getAxis();
}

int64_t velkirPartitionTilerTypeGetParts(MlirType type) {
  return llvm::cast<PartitionTilerType>(unwrap(type)).getParts();
}

int64_t velkirPartitionTilerTypeGetAlignment(MlirType type) {
  return llvm::cast<PartitionTilerType>(unwrap(type)).getAlignment();
}

int64_t velkirPartitionTilerTypeGetMaxSpan(MlirType type) {
  return llvm::cast<PartitionTilerType>(unwrap(type)).getMaxSpan();
}

//===----------------------------------------------------------------------===//
// Layout
//===----------------------------------------------------------------------===//

bool velkirTypeIsALayout(MlirType type) { return isA<LayoutType>(type); }

MlirTypeID velkirLayoutTypeGetTypeID(void) {
  return wrap(LayoutType::getTypeID());
}

MlirType velkirLayoutTypeGet(MlirContext ctx, MlirType shape, MlirType stride) {
  MLIRContext *context = unwrapLoaded(ctx);
  if (!context)
    return wrap(Type());
  auto shapeType = unwrapParam<ShapeType>(context, shape);
  auto strideType = unwrapParam<StrideType>(context, stride);
  if (!shapeType || !strideType)
    return wrap(Type());
  return wrap(LayoutType::getChecked(UnknownLocError{context}, context,
                                     shapeType, strideType));
}

MlirType velkirLayoutTypeGetShape(MlirType type) {
  return wrap(llvm::cast<LayoutType>(unwrap(type)).getShape());
}

MlirType velkirLayoutTypeGetStride(MlirType type) {
  return wrap(llvm::cast<LayoutType>(unwrap(type)).getStride());
}

//===----------------------------------------------------------------------===//
// Storage element types
//===----------------------------------------------------------------------===//

#define VELKIR_DEFINE_STORAGE_TYPE_API(Name)                                   \
  bool velkirTypeIsA##Name(MlirType type) { return isA<Name##Type>(type); }    \
  MlirTypeID velkir##Name##TypeGetTypeID(void) {                               \
    return wrap(Name##Type::getTypeID());                                      \
  }                                                                            \
  MlirType velkir##Name##TypeGet(MlirContext ctx) {                            \
    MLIRContext *context = unwrapLoaded(ctx);                                  \
    return context ? wrap(Name##Type::get(context)) : wrap(Type());            \
  }

VELKIR_DEFINE_STORAGE_TYPE_API(FP8E8M0)
VELKIR_DEFINE_STORAGE_TYPE_API(ZuFloat8)
VELKIR_DEFINE_STORAGE_TYPE_API(Fp4x2E2M1)
VELKIR_DEFINE_STORAGE_TYPE_API(Fp4x2E1M2)
VELKIR_DEFINE_STORAGE_TYPE_API(Int4x2)

#undef VELKIR_DEFINE_STORAGE_TYPE_API

//===----------------------------------------------------------------------===//
// Pointer and tensor
//===----------------------------------------------------------------------===//

bool velkirTypeIsAPointer(MlirType type) { return isA<PointerType>(type); }

MlirTypeID velkirPointerTypeGetTypeID(void) {
  return wrap(PointerType::getTypeID());
}

MlirType velkirPointerTypeGet(MlirContext ctx, uint32_t memloc,
                              MlirType dtype) {
  MLIRContext *context = unwrapLoaded(ctx);
  if (!context)
    return wrap(Type());
  Type element = unwrapParam(context, dtype);
  if (!element)
    return wrap(Type());
  return wrap(PointerType::getChecked(UnknownLocError{context}, context,
                                      static_cast<MemLoc>(memloc), element));
}

uint32_t velkirPointerTypeGetMemloc(MlirType type) {
  return static_cast<uint32_t>(
      llvm::cast<PointerType>(unwrap(type)).getMemloc());
}

MlirType velkirPointerTypeGetDtype(MlirType type) {
  return wrap(llvm::cast<PointerType>(unwrap(type)).getDtype());
}

bool velkirTypeIsATensor(MlirType type) {
  return isA<velkir::TensorType>(type);
}

MlirTypeID velkirTensorTypeGetTypeID(void) {
  return wrap(velkir::TensorType::getTypeID());
}

MlirType velkirTensorTypeGet(MlirContext ctx, MlirType pointer,
                             MlirType logicalLayout, MlirType physicalLayout,
                             uint32_t layoutMapKind) {
  MLIRContext *context = unwrapLoaded(ctx);
  if (!context)
    return wrap(Type());
  auto pointerType = unwrapParam<PointerType>(context, pointer);
  auto logical = unwrapParam<LayoutType>(context, logicalLayout);
  auto physical = unwrapParam<LayoutType>(context, physicalLayout);
  if (!pointerType || !logical || !physical)
    return wrap(Type());
  return wrap(velkir::TensorType::get(
      context, pointerType, logical, physical,
      static_cast<LayoutMapKind>(layoutMapKind)));
}

MlirType velkirTensorTypeGetPointer(MlirType type) {
  return wrap(llvm::cast<velkir::TensorType>(unwrap(type)).getPointer());
}

MlirType velkirTensorTypeGetLogicalLayout(MlirType type) {
  return wrap(llvm::cast<velkir::TensorType>(unwrap(type)).getLogicalLayout());
}

MlirType velkirTensorTypeGetPhysicalLayout(MlirType type) {
  return wrap(llvm::cast<velkir::TensorType>(unwrap(type)).getPhysicalLayout());
}

uint32_t velkirTensorTypeGetLayoutMapKind(MlirType type) {
  return static_cast<uint32_t>(
      llvm::cast<velkir::TensorType>(unwrap(type)).getLayoutMapKind());
}

//===----------------------------------------------------------------------===//
// Copy engine
//===----------------------------------------------------------------------===//

bool velkirTypeIsACopyEngine(MlirType type) {
  return isA<CopyEngineType>(type);
}

MlirTypeID velkirCopyEngineTypeGetTypeID(void) {
  return wrap(CopyEngineType::getTypeID());
}

MlirType velkirCopyEngineTypeGet(MlirContext ctx, uint32_t formatTransform,
                                 int32_t splitAxis, int32_t splitAlignment,
                                 uint32_t layoutTransform, uint32_t kind,
                                 uint32_t tailAlignment, bool relu,
                                 uint32_t paddingMode, bool smallc0,
                                 intptr_t numBlockMapping,
                                 const int64_t *blockMapping,
                                 uint32_t dstNdArrangement) {
  if (mlirContextIsNull(ctx) || numBlockMapping < 0 ||
      (numBlockMapping > 0 && !blockMapping))
    return wrap(Type());
  // The type stores the layout transform right after the format transform.
  return wrap(CopyEngineType::get(
      unwrapLoaded(ctx), static_cast<CopyFormatTransform>(formatTransform),
      static_cast<CopyLayoutTransform>(layoutTransform), splitAxis,
      splitAlignment, static_cast<CopyEngineKind>(kind),
      static_cast<CopyTailAlignment>(tailAlignment), relu,
      static_cast<CopyPaddingMode>(paddingMode), smallc0,
      ArrayRef<int64_t>(blockMapping, numBlockMapping),
      static_cast<CopyDstNdArrangement>(dstNdArrangement)));
}

static CopyEngineType castCopyEngine(MlirType type) {
  return llvm::cast<CopyEngineType>(unwrap(type));
}

uint32_t velkirCopyEngineTypeGetFormatTransform(MlirType type) {
  return static_cast<uint32_t>(castCopyEngine(type).getFormatTransform());
}

int32_t velkirCopyEngineTypeGetSplitAxis(MlirType type) {
  return castCopyEngine(type).getSplitAxis();
}

int32_t velkirCopyEngineTypeGetSplitAlignment(MlirType type) {
  return castCopyEngine(type).getSplitAlignment();
}

uint32_t velkirCopyEngineTypeGetLayoutTransform(MlirType type) {
  return static_cast<uint32_t>(castCopyEngine(type).getLayoutTransform());
}

uint32_t velkirCopyEngineTypeGetKind(MlirType type) {
  return static_cast<uint32_t>(castCopyEngine(type).getKind());
}

uint32_t velkirCopyEngineTypeGetTailAlignment(MlirType type) {
  return static_cast<uint32_t>(castCopyEngine(type).getTailAlignment());
}

bool velkirCopyEngineTypeGetRelu(MlirType type) {
  return castCopyEngine(type).getRelu();
}

uint32_t velkirCopyEngineTypeGetPaddingMode(MlirType type) {
  return static_cast<uint32_t>(castCopyEngine(type).getPaddingMode());
}

bool velkirCopyEngineTypeGetSmallc0(MlirType type) {
  return castCopyEngine(type).getSmallc0();
}

intptr_t velkirCopyEngineTypeGetBlockMappingSize(MlirType type) {
  return castCopyEngine(type).getBlockMapping().size();
}

int64_t velkirCopyEngineTypeGetBlockMappingElement(MlirType type,
                                                   intptr_t pos) {
  return castCopyEngine(type).getBlockMapping()[pos];
}

uint32_t velkirCopyEngineTypeGetDstNdArrangement(MlirType type) {
  return static_cast<uint32_t>(castCopyEngine(type).getDstNdArrangement());
}

//===----------------------------------------------------------------------===//
// Channel and array
//===----------------------------------------------------------------------===//

bool velkirTypeIsAChannel(MlirType type) { return isA<ChannelType>(type); }

MlirTypeID velkirChannelTypeGetTypeID(void) {
  return wrap(ChannelType::getTypeID());
}

MlirType velkirChannelTypeGet(MlirContext ctx, MlirType element, int64_t depth,
                              uint32_t kind) {
  MLIRContext *context = unwrapLoaded(ctx);
  if (!context)
    return wrap(Type());
  Type elementType = unwrapParam(context, element);
  if (!elementType)
    return wrap(Type());
  // Checked like the parser: the channel's users divide by its depth.
  return wrap(ChannelType::getChecked(UnknownLocError{context}, context,
                                      elementType, depth,
                                      static_cast<ChannelKind>(kind)));
}

MlirType velkirChannelTypeGetElement(MlirType type) {
  return wrap(llvm::cast<ChannelType>(unwrap(type)).getElement());
}

int64_t velkirChannelTypeGetDepth(MlirType type) {
  return llvm::cast<ChannelType>(unwrap(type)).getDepth();
}

uint32_t velkirChannelTypeGetKind(MlirType type) {
  return static_cast<uint32_t>(llvm::cast<ChannelType>(unwrap(type)).getKind());
}

bool velkirTypeIsAArray(MlirType type) { return isA<ArrayType>(type); }

MlirTypeID velkirArrayTypeGetTypeID(void) {
  return wrap(ArrayType::getTypeID());
}

MlirType velkirArrayTypeGet(MlirContext ctx, int64_t length,
                            MlirType elementType) {
  MLIRContext *context = unwrapLoaded(ctx);
  if (!context)
    return wrap(Type());
  Type element = unwrapParam(context, elementType);
  if (!element)
    return wrap(Type());
  return wrap(
      ArrayType::getChecked(UnknownLocError{context}, context, length, element));
}

int64_t velkirArrayTypeGetLength(MlirType type) {
  return llvm::cast<ArrayType>(unwrap(type)).getLength();
}

MlirType velkirArrayTypeGetElementType(MlirType type) {
  return wrap(llvm::cast<ArrayType>(unwrap(type)).getElementType());
}

//===----------------------------------------------------------------------===//
// Data struct and data-struct reference
//===----------------------------------------------------------------------===//

bool velkirTypeIsADataStruct(MlirType type) {
  return isA<DataStructType>(type);
}

MlirTypeID velkirDataStructTypeGetTypeID(void) {
  return wrap(DataStructType::getTypeID());
}

MlirType velkirDataStructTypeGet(MlirContext ctx, MlirStringRef cName,
                                 intptr_t numFields,
                                 const MlirStringRef *fieldNames,
                                 const MlirType *fieldTypes,
                                 const int64_t *fieldOffsets, int64_t size,
                                 int64_t alignment) {
  MLIRContext *context = unwrapLoaded(ctx);
  if (!context || numFields < 0 || (cName.length != 0 && !cName.data))
    return wrap(Type());
  if (numFields > 0 && (!fieldNames || !fieldTypes || !fieldOffsets))
    return wrap(Type());
  SmallVector<Attribute> names, types;
  names.reserve(numFields);
  types.reserve(numFields);
  for (intptr_t i = 0; i < numFields; ++i) {
    if (fieldNames[i].length != 0 && !fieldNames[i].data)
      return wrap(Type());
    Type fieldType = unwrapParam(context, fieldTypes[i]);
    if (!fieldType)
      return wrap(Type());
    names.push_back(StringAttr::get(context, unwrap(fieldNames[i])));
    types.push_back(TypeAttr::get(fieldType));
  }
  return wrap(DataStructType::getChecked(
      UnknownLocError{context}, context,
      StringAttr::get(context, unwrap(cName)), ArrayAttr::get(context, names),
      ArrayAttr::get(context, types),
      DenseI64ArrayAttr::get(context,
                             ArrayRef<int64_t>(fieldOffsets, numFields)),
      size, alignment));
}

static DataStructType castDataStruct(MlirType type) {
  return llvm::cast<DataStructType>(unwrap(type));
}

MlirStringRef velkirDataStructTypeGetCName(MlirType type) {
  return wrap(castDataStruct(type).getCName().getValue());
}

intptr_t velkirDataStructTypeGetNumFields(MlirType type) {
  return castDataStruct(type).getFieldNames().size();
}

MlirStringRef velkirDataStructTypeGetFieldName(MlirType type, intptr_t pos) {
  return wrap(llvm::cast<StringAttr>(castDataStruct(type).getFieldNames()[pos])
                  .getValue());
}

MlirType velkirDataStructTypeGetFieldType(MlirType type, intptr_t pos) {
  return wrap(llvm::cast<TypeAttr>(castDataStruct(type).getFieldTypes()[pos])
                  .getValue());
}

int64_t velkirDataStructTypeGetFieldOffset(MlirType type, intptr_t pos) {
  return castDataStruct(type).getFieldOffsets()[pos];
}

int64_t velkirDataStructTypeGetSize(MlirType type) {
  return castDataStruct(type).getSize();
}

int64_t velkirDataStructTypeGetAlignment(MlirType type) {
  return castDataStruct(type).getAlignment();
}

bool velkirTypeIsADataStructRef(MlirType type) {
  return isA<DataStructRefType>(type);
}

MlirTypeID velkirDataStructRefTypeGetTypeID(void) {
  return wrap(DataStructRefType::getTypeID());
}

MlirType velkirDataStructRefTypeGet(MlirContext ctx, MlirType schema,
                                    uint32_t addressSpace, uint32_t access) {
  MLIRContext *context = unwrapLoaded(ctx);
  if (!context)
    return wrap(Type());
  auto schemaType = unwrapParam<DataStructType>(context, schema);
  if (!schemaType)
    return wrap(Type());
  return wrap(DataStructRefType::getChecked(
      UnknownLocError{context}, context, static_cast<MemLoc>(addressSpace),
      static_cast<DataStructRefAccess>(access), schemaType));
}

MlirType velkirDataStructRefTypeGetSchema(MlirType type) {
  return wrap(llvm::cast<DataStructRefType>(unwrap(type)).getSchema());
}

uint32_t velkirDataStructRefTypeGetAddressSpace(MlirType type) {
  return static_cast<uint32_t>(
      llvm::cast<DataStructRefType>(unwrap(type)).getAddressSpace());
}

uint32_t velkirDataStructRefTypeGetAccess(MlirType type) {
  return static_cast<uint32_t>(
      llvm::cast<DataStructRefType>(unwrap(type)).getAccess());
}

//===----------------------------------------------------------------------===//
// Physical layout derivation
//===----------------------------------------------------------------------===//

MlirType velkirDerivePhysicalLayout(MlirContext ctx, MlirType pointer,
                                    MlirType logicalLayout,
                                    uint32_t layoutMapKind, int64_t n1Pad) {
  MLIRContext *context = unwrapLoaded(ctx);
  if (!context)
    return wrap(Type());
  auto pointerType = unwrapParam<PointerType>(context, pointer);
  auto logical = unwrapParam<LayoutType>(context, logicalLayout);
  if (!pointerType || !logical)
    return wrap(Type());
  return wrap(derivePhysicalLayout(context, pointerType, logical,
                                   static_cast<LayoutMapKind>(layoutMapKind),
                                   /*explicitLayout=*/{}, n1Pad));
}

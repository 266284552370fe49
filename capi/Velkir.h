/*===- Velkir.h - the C API of the TolvernDSL compiler ------------*- C -*-===*\
|*                                                                            *|
|* The exported functions of libTOLVERNDSLPythonCAPI beside the MLIR C API    *|
|* it also exports: the velkir dialect handle, registration of the dialects   *|
|* and passes, a pipeline run that names the pass that failed, translation   *|
|* to OrvaneC text, the target synchronization snapshot, kernel argument      *|
|* access, and the type API of the velkir types.                              *|
|*                                                                            *|
|* Conventions:                                                               *|
|*  - Failure is a null handle or false. Checks of the arguments (a null      *|
|*    handle, an operation or type of the wrong kind, a count that does not   *|
|*    match) fail without a diagnostic; semantic failures (type verification, *|
|*    translation, capture, verification) report their diagnostics through    *|
|*    the context's handlers first (with none attached, MLIR prints errors to *|
|*    the standard error stream).                                             *|
|*  - Type handles are borrowed: types are uniqued in their context and live  *|
|*    as long as it.                                                          *|
|*  - A type constructor takes type parameters of its own context only: a     *|
|*    null type parameter, or one made in another context, gives null without *|
|*    a diagnostic (a type built from it would point into the other context's *|
|*    storage and dangle once that context is destroyed).                     *|
|*  - Enumeration parameters are passed as their 32-bit codes and are not     *|
|*    range-checked; callers pass codes of the named enumeration.             *|
|*  - Accessors trust their arguments: the type must be of the accessor's     *|
|*    kind and a position below the matching count.                           *|
|*  - The entry points that take an operation (translation, capture,          *|
|*    verification, argument access) run the verifiers over it first, so a    *|
|*    module built operation by operation is read only once it is valid: one  *|
|*    that fails gives false or null after the verifiers' diagnostics.        *|
|*  - Type constructors may be called from several threads on one context,    *|
|*    a fresh one included: the velkir dialect is loaded under a lock.        *|
|*  - Nothing registers itself when the library is loaded; every registration *|
|*    is an explicit call.                                                    *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef TOLVERNDSL_CAPI_VELKIR_H
#define TOLVERNDSL_CAPI_VELKIR_H

#include "mlir-c/IR.h"
#include "mlir-c/Pass.h"
#include "mlir-c/Support.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*===----------------------------------------------------------------------===*\
|* Registration                                                               *|
\*===----------------------------------------------------------------------===*/

/* The dialect handle of `velkir`: inserts the dialect into a registry, loads
 * it into a context (the same dialect on every load in one context), or gives
 * its namespace "velkir". */
MLIR_DECLARE_CAPI_DIALECT_REGISTRATION(Velkir, velkir);

/* Inserts the ten dialects the system's IR uses into `registry`, in this
 * order: velkir, orvvec, orvcube, orvscalar, orvsimt, arith, func, scf,
 * memref, index. Nothing is loaded; the registry is not checked. */
MLIR_CAPI_EXPORTED void velkirRegisterDialects(MlirDialectRegistry registry);

/* Registers, once per process (a second or concurrent call waits for the
 * first and then does nothing), MLIR's standard transformation passes and
 * every pass of the system, so that textual pipelines can name them.
 *
 * Note: the standard passes include `snapshot-op-locations`, whose option
 * `filename` makes the pass write the module to that file. A pipeline text
 * therefore decides about a file write; build pipelines from trusted text. */
MLIR_CAPI_EXPORTED void velkirRegisterAllPasses(void);

/*===----------------------------------------------------------------------===*\
|* Running a pipeline                                                         *|
\*===----------------------------------------------------------------------===*/

/* What velkirRunPassManagerNamingFailure calls when a pass failed: the pass's
 * pipeline name (its argument; its class name when it has none) and the
 * operation it failed on. The name is valid only during the call. */
typedef void (*VelkirFailedPassCallback)(MlirStringRef passName,
                                         MlirOperation operation,
                                         void *userData);

/* Runs the pipeline of `passManager` on `op` like mlirPassManagerRunOnOp
 * and, when a pass fails, calls `callback` once (before returning failure)
 * with the pass whose error the run reported first: a pass manager on
 * functions runs every function on its own, and reports the diagnostics of
 * the ones that failed in the order of the functions in `op`, so the pass
 * named is the one that failed on the first of them (a pass of the nested
 * pipeline, never the pipeline around it). The pipeline runs as a copy in a
 * pass manager of its own (the verifier after every pass, none of
 * `passManager`'s instrumentations), so repeated runs add nothing to
 * `passManager`. A failure that no pass reports (a pipeline anchored on
 * another operation) calls nothing. A null handle or callback gives failure
 * without a diagnostic or a run. */
MLIR_CAPI_EXPORTED MlirLogicalResult velkirRunPassManagerNamingFailure(
    MlirPassManager passManager, MlirOperation op,
    VelkirFailedPassCallback callback, void *userData);

/*===----------------------------------------------------------------------===*\
|* Translation, synchronization snapshot and argument access                  *|
\*===----------------------------------------------------------------------===*/

/* Translates `module` (a registered builtin.module) to OrvaneC source text.
 * On success calls `callback` exactly once with the whole text (its length
 * counts no terminating zero; the text is valid only during the call) and
 * returns true. A null module or callback, or an operation that is not a
 * module, gives false without a diagnostic; a module that fails
 * verification, or a failed translation, gives false after its diagnostics
 * and never calls the callback. The translation refuses, among others, a
 * `velkir.arg_index` that names no argument of its kernel, a
 * `velkir.byte_offset` that is negative or puts its buffer past its memory,
 * launch settings outside their ranges, a module that holds another module,
 * and function names that clash with names the text writes for itself
 * (docs/Emitter.md). */
MLIR_CAPI_EXPORTED bool velkirTranslateToOrvaneC(MlirOperation module,
                                                 MlirStringCallback callback,
                                                 void *userData);

/* An opaque handle to a captured target buffer synchronization. The caller
 * owns it until velkirDestroyTargetBufferSync and must keep the module's
 * context alive for as long as it keeps the handle: the snapshot describes
 * that context's IR but holds no reference to it. */
typedef struct VelkirTargetBufferSyncOpaque *VelkirTargetBufferSync;

/* Captures the target synchronization of the lowered `module`: every kernel
 * marked `velkir.buffer.auto_sync` that has a body is recorded with its
 * buffer accesses and synchronization operations, the functions of a kernel
 * split into cube and vector functions each under its own name. Null without
 * a diagnostic for a null handle or an operation that is not a module; null
 * after the verifiers' diagnostics for a module that fails verification, and
 * after the capture's diagnostic when capture fails (an operation touching on-chip
 * memory without a known effect, or a kernel whose scalar expressions cannot
 * be normalized), and after "... reads the functions of the module it is
 * given" for a module that holds another module (capture and verification
 * read the given module's functions only). A module without such kernels
 * gives an empty snapshot.
 * The snapshot belongs to the module's context. Capture stamps marker
 * attributes on the operations of the kernels it records, and a failed
 * capture may leave the markers it stamped before it failed; a failed
 * capture frees everything it allocated. */
MLIR_CAPI_EXPORTED VelkirTargetBufferSync
velkirCaptureTargetBufferSync(MlirOperation module);

/* Checks that the present synchronization of `module` refines the captured
 * one. False without a diagnostic for a null snapshot, a null handle, an
 * operation that is not a module or a module of another context than the
 * captured one; false after the verifiers' diagnostics for a module that
 * fails verification; false after a diagnostic when the check fails (a
 * captured kernel, split function or event that is gone or changed, an event
 * added, events reordered, a marked kernel that the snapshot does not hold,
 * or a module nested in the module). A function captured after the mixed-kernel split is checked against
 * the function of its name alone, one captured before it against all the
 * functions of its group. The snapshot is not
 * consumed, so the same handle may be verified again, and the markers that
 * capture stamped stay on the module whatever the outcome. */
MLIR_CAPI_EXPORTED bool
velkirVerifyTargetBufferSync(VelkirTargetBufferSync snapshot,
                             MlirOperation module);

/* Frees a snapshot and everything it holds; a null handle is ignored. */
MLIR_CAPI_EXPORTED void
velkirDestroyTargetBufferSync(VelkirTargetBufferSync snapshot);

/* Fills `access[0 .. count)` with one code per argument of the kernel
 * function `function` (a func.func with a body): bit 0 (1) the kernel reads
 * the tensor behind the argument, bit 1 (2) it writes it, 3 both, 0 no
 * access found. Only tensor arguments are marked: an access through a
 * pointer or channel argument leaves its code 0, even for a write. A lowered
 * kernel (after convert-velkir-to-orv, either half of a split mixed kernel
 * included) is answered from its lowered form: its hardware operations'
 * accesses, traced to the GM allocations that name the argument they stand
 * for (`velkir.arg_index`). Returns
 * false and leaves the array untouched for a null handle, a non-zero count
 * with a null array, an operation that is not a func.func, a function
 * without a body, or a count that differs from the number of arguments, and
 * after the verifiers' diagnostics for a function that fails verification. */
MLIR_CAPI_EXPORTED bool velkirInferKernelArgumentAccess(MlirOperation function,
                                                        intptr_t count,
                                                        int32_t *access);

/*===----------------------------------------------------------------------===*\
|* Type API                                                                   *|
|*                                                                            *|
|* For each type: a predicate velkirTypeIsA<T> (false for a null handle),     *|
|* a constructor velkir<T>TypeGet, accessors, and velkir<T>TypeGetTypeID.     *|
|* Lists are a count followed by a pointer that may be null when the count    *|
|* is 0.                                                                      *|
\*===----------------------------------------------------------------------===*/

/* Nested trees: shape, stride, coordinate. `elements` are children of the
 * same kind (none for a leaf, whose value is `value`). Null without a
 * diagnostic for a null child, a child of another kind or context, and for
 * what the text form cannot show, so that text and bytecode read back the
 * same type: a non-zero `value` with children (an inner node has no value
 * of its own), a tree with a node more than 512 levels below its root (the
 * deepest the parser and the bytecode reader accept) or, for tiles, a child
 * with alignment declarations (only the root carries them). */
#define VELKIR_DECLARE_TREE_TYPE_API(Name)                                     \
  MLIR_CAPI_EXPORTED bool velkirTypeIsA##Name(MlirType type);                  \
  MLIR_CAPI_EXPORTED MlirTypeID velkir##Name##TypeGetTypeID(void);             \
  MLIR_CAPI_EXPORTED MlirType velkir##Name##TypeGet(                           \
      MlirContext ctx, intptr_t numElements, const MlirType *elements,         \
      int64_t value);                                                          \
  MLIR_CAPI_EXPORTED intptr_t velkir##Name##TypeGetNumElements(MlirType type); \
  MLIR_CAPI_EXPORTED MlirType velkir##Name##TypeGetElement(MlirType type,      \
                                                           intptr_t pos);      \
  MLIR_CAPI_EXPORTED int64_t velkir##Name##TypeGetValue(MlirType type);

VELKIR_DECLARE_TREE_TYPE_API(Shape)
VELKIR_DECLARE_TREE_TYPE_API(Stride)
VELKIR_DECLARE_TREE_TYPE_API(Coord)
/* velkirTileTypeGet builds a tile without alignment declarations. */
VELKIR_DECLARE_TREE_TYPE_API(Tile)

#undef VELKIR_DECLARE_TREE_TYPE_API

/* A tile with one alignment per flattened leaf (or none); its elements and
 * value are checked as for velkirTileTypeGet, then null after the tile
 * verifier's diagnostic when it rejects the alignments. */
MLIR_CAPI_EXPORTED MlirType velkirTileTypeGetWithAlignment(
    MlirContext ctx, intptr_t numElements, const MlirType *elements,
    int64_t value, intptr_t numAlignments, const int64_t *alignments);
MLIR_CAPI_EXPORTED intptr_t velkirTileTypeGetAlignmentSize(MlirType type);
MLIR_CAPI_EXPORTED int64_t velkirTileTypeGetAlignmentDim(MlirType type,
                                                         intptr_t pos);

/* Partition tiler; null after the verifier's diagnostic when rejected. */
MLIR_CAPI_EXPORTED bool velkirTypeIsAPartitionTiler(MlirType type);
MLIR_CAPI_EXPORTED MlirTypeID velkirPartitionTilerTypeGetTypeID(void);
MLIR_CAPI_EXPORTED MlirType velkirPartitionTilerTypeGet(
    MlirContext ctx, intptr_t rank, const int64_t *fullShape, int64_t axis,
    int64_t parts, int64_t alignment);
MLIR_CAPI_EXPORTED intptr_t velkirPartitionTilerTypeGetRank(MlirType type);
MLIR_CAPI_EXPORTED int64_t
velkirPartitionTilerTypeGetFullShapeDim(MlirType type, intptr_t pos);
MLIR_CAPI_EXPORTED int64_t velkirPartitionTilerTypeGetAxis(MlirType type);
MLIR_CAPI_EXPORTED int64_t velkirPartitionTilerTypeGetParts(MlirType type);
MLIR_CAPI_EXPORTED int64_t velkirPartitionTilerTypeGetAlignment(MlirType type);
/* The largest extent one part can take along the tiler's axis. */
MLIR_CAPI_EXPORTED int64_t velkirPartitionTilerTypeGetMaxSpan(MlirType type);

/* Layout of a shape and a stride. Null without a diagnostic when either is
 * null or of another kind or context; null after a diagnostic when their
 * nesting differs. */
MLIR_CAPI_EXPORTED bool velkirTypeIsALayout(MlirType type);
MLIR_CAPI_EXPORTED MlirTypeID velkirLayoutTypeGetTypeID(void);
MLIR_CAPI_EXPORTED MlirType velkirLayoutTypeGet(MlirContext ctx, MlirType shape,
                                                MlirType stride);
MLIR_CAPI_EXPORTED MlirType velkirLayoutTypeGetShape(MlirType type);
MLIR_CAPI_EXPORTED MlirType velkirLayoutTypeGetStride(MlirType type);

/* Parameterless storage element types: the context's single instance. */
#define VELKIR_DECLARE_STORAGE_TYPE_API(Name)                                  \
  MLIR_CAPI_EXPORTED bool velkirTypeIsA##Name(MlirType type);                  \
  MLIR_CAPI_EXPORTED MlirTypeID velkir##Name##TypeGetTypeID(void);             \
  MLIR_CAPI_EXPORTED MlirType velkir##Name##TypeGet(MlirContext ctx);

VELKIR_DECLARE_STORAGE_TYPE_API(FP8E8M0)
VELKIR_DECLARE_STORAGE_TYPE_API(ZuFloat8)
VELKIR_DECLARE_STORAGE_TYPE_API(Fp4x2E2M1)
VELKIR_DECLARE_STORAGE_TYPE_API(Fp4x2E1M2)
VELKIR_DECLARE_STORAGE_TYPE_API(Int4x2)

#undef VELKIR_DECLARE_STORAGE_TYPE_API

/* Pointer: a memory location code and an element type. Null without a
 * diagnostic when the element type is null or of another context; null after
 * "velkir types nest too deeply" when the pointer would nest velkir types
 * deeper than the type parser reads (VelkirDialect::kMaxTypeNesting, 32
 * levels, the outermost type counting as one). */
MLIR_CAPI_EXPORTED bool velkirTypeIsAPointer(MlirType type);
MLIR_CAPI_EXPORTED MlirTypeID velkirPointerTypeGetTypeID(void);
MLIR_CAPI_EXPORTED MlirType velkirPointerTypeGet(MlirContext ctx,
                                                 uint32_t memloc,
                                                 MlirType dtype);
MLIR_CAPI_EXPORTED uint32_t velkirPointerTypeGetMemloc(MlirType type);
MLIR_CAPI_EXPORTED MlirType velkirPointerTypeGetDtype(MlirType type);

/* Tensor. Null without a diagnostic when the pointer is not a pointer type
 * or a layout not a layout type (a null handle included), or when any of
 * them belongs to another context. The combination itself is not verified:
 * callers pass a physical layout that fits (velkirDerivePhysicalLayout). */
MLIR_CAPI_EXPORTED bool velkirTypeIsATensor(MlirType type);
MLIR_CAPI_EXPORTED MlirTypeID velkirTensorTypeGetTypeID(void);
MLIR_CAPI_EXPORTED MlirType velkirTensorTypeGet(MlirContext ctx,
                                                MlirType pointer,
                                                MlirType logicalLayout,
                                                MlirType physicalLayout,
                                                uint32_t layoutMapKind);
MLIR_CAPI_EXPORTED MlirType velkirTensorTypeGetPointer(MlirType type);
MLIR_CAPI_EXPORTED MlirType velkirTensorTypeGetLogicalLayout(MlirType type);
MLIR_CAPI_EXPORTED MlirType velkirTensorTypeGetPhysicalLayout(MlirType type);
MLIR_CAPI_EXPORTED uint32_t velkirTensorTypeGetLayoutMapKind(MlirType type);

/* Copy engine descriptor; every combination is a type. */
MLIR_CAPI_EXPORTED bool velkirTypeIsACopyEngine(MlirType type);
MLIR_CAPI_EXPORTED MlirTypeID velkirCopyEngineTypeGetTypeID(void);
MLIR_CAPI_EXPORTED MlirType velkirCopyEngineTypeGet(
    MlirContext ctx, uint32_t formatTransform, int32_t splitAxis,
    int32_t splitAlignment, uint32_t layoutTransform, uint32_t kind,
    uint32_t tailAlignment, bool relu, uint32_t paddingMode, bool smallc0,
    intptr_t numBlockMapping, const int64_t *blockMapping,
    uint32_t dstNdArrangement);
MLIR_CAPI_EXPORTED uint32_t
velkirCopyEngineTypeGetFormatTransform(MlirType type);
MLIR_CAPI_EXPORTED int32_t velkirCopyEngineTypeGetSplitAxis(MlirType type);
MLIR_CAPI_EXPORTED int32_t velkirCopyEngineTypeGetSplitAlignment(MlirType type);
MLIR_CAPI_EXPORTED uint32_t
velkirCopyEngineTypeGetLayoutTransform(MlirType type);
MLIR_CAPI_EXPORTED uint32_t velkirCopyEngineTypeGetKind(MlirType type);
MLIR_CAPI_EXPORTED uint32_t velkirCopyEngineTypeGetTailAlignment(MlirType type);
MLIR_CAPI_EXPORTED bool velkirCopyEngineTypeGetRelu(MlirType type);
MLIR_CAPI_EXPORTED uint32_t velkirCopyEngineTypeGetPaddingMode(MlirType type);
MLIR_CAPI_EXPORTED bool velkirCopyEngineTypeGetSmallc0(MlirType type);
MLIR_CAPI_EXPORTED intptr_t
velkirCopyEngineTypeGetBlockMappingSize(MlirType type);
MLIR_CAPI_EXPORTED int64_t
velkirCopyEngineTypeGetBlockMappingElement(MlirType type, intptr_t pos);
MLIR_CAPI_EXPORTED uint32_t
velkirCopyEngineTypeGetDstNdArrangement(MlirType type);

/* Channel of `depth` slots of tensor type `element`. Checked as the parser
 * checks it: null after a diagnostic for a depth below 1 or an element that
 * is not a tensor; null without a diagnostic for a null element or one of
 * another context. */
MLIR_CAPI_EXPORTED bool velkirTypeIsAChannel(MlirType type);
MLIR_CAPI_EXPORTED MlirTypeID velkirChannelTypeGetTypeID(void);
MLIR_CAPI_EXPORTED MlirType velkirChannelTypeGet(MlirContext ctx,
                                                 MlirType element,
                                                 int64_t depth, uint32_t kind);
MLIR_CAPI_EXPORTED MlirType velkirChannelTypeGetElement(MlirType type);
MLIR_CAPI_EXPORTED int64_t velkirChannelTypeGetDepth(MlirType type);
MLIR_CAPI_EXPORTED uint32_t velkirChannelTypeGetKind(MlirType type);

/* Fixed-length array. Null without a diagnostic when the element type is
 * null or of another context; null after "velkir types nest too deeply" past
 * the parser's nesting depth, as for pointers. */
MLIR_CAPI_EXPORTED bool velkirTypeIsAArray(MlirType type);
MLIR_CAPI_EXPORTED MlirTypeID velkirArrayTypeGetTypeID(void);
MLIR_CAPI_EXPORTED MlirType velkirArrayTypeGet(MlirContext ctx, int64_t length,
                                               MlirType elementType);
MLIR_CAPI_EXPORTED int64_t velkirArrayTypeGetLength(MlirType type);
MLIR_CAPI_EXPORTED MlirType velkirArrayTypeGetElementType(MlirType type);

/* C-compatible data struct. Null without a diagnostic for a null context, a
 * negative field count, a null pointer behind a non-empty string, a missing
 * field array, a null field type or one of another context; null after the
 * type's diagnostic when the fields do not have their natural C layout or
 * nest velkir types past the parser's depth, as for pointers. */
MLIR_CAPI_EXPORTED bool velkirTypeIsADataStruct(MlirType type);
MLIR_CAPI_EXPORTED MlirTypeID velkirDataStructTypeGetTypeID(void);
MLIR_CAPI_EXPORTED MlirType velkirDataStructTypeGet(
    MlirContext ctx, MlirStringRef cName, intptr_t numFields,
    const MlirStringRef *fieldNames, const MlirType *fieldTypes,
    const int64_t *fieldOffsets, int64_t size, int64_t alignment);
MLIR_CAPI_EXPORTED MlirStringRef velkirDataStructTypeGetCName(MlirType type);
MLIR_CAPI_EXPORTED intptr_t velkirDataStructTypeGetNumFields(MlirType type);
MLIR_CAPI_EXPORTED MlirStringRef velkirDataStructTypeGetFieldName(MlirType type,
                                                                  intptr_t pos);
MLIR_CAPI_EXPORTED MlirType velkirDataStructTypeGetFieldType(MlirType type,
                                                             intptr_t pos);
MLIR_CAPI_EXPORTED int64_t velkirDataStructTypeGetFieldOffset(MlirType type,
                                                              intptr_t pos);
MLIR_CAPI_EXPORTED int64_t velkirDataStructTypeGetSize(MlirType type);
MLIR_CAPI_EXPORTED int64_t velkirDataStructTypeGetAlignment(MlirType type);

/* Reference to a data struct in global memory. Null without a diagnostic for
 * a null context or schema, a schema that is not a data struct or one of
 * another context; null after a diagnostic when the codes are rejected. */
MLIR_CAPI_EXPORTED bool velkirTypeIsADataStructRef(MlirType type);
MLIR_CAPI_EXPORTED MlirTypeID velkirDataStructRefTypeGetTypeID(void);
MLIR_CAPI_EXPORTED MlirType velkirDataStructRefTypeGet(MlirContext ctx,
                                                       MlirType schema,
                                                       uint32_t addressSpace,
                                                       uint32_t access);
MLIR_CAPI_EXPORTED MlirType velkirDataStructRefTypeGetSchema(MlirType type);
MLIR_CAPI_EXPORTED uint32_t
velkirDataStructRefTypeGetAddressSpace(MlirType type);
MLIR_CAPI_EXPORTED uint32_t velkirDataStructRefTypeGetAccess(MlirType type);

/* The canonical physical layout of a tensor with this pointer, logical
 * layout and layout map kind (no explicit physical layout, `n1Pad` elements
 * of N1 padding, 0 for none). For the identity kind it is the logical layout
 * itself. Null when none can be derived, and without a diagnostic when the
 * pointer or the layout is null or of another kind or context. */
MLIR_CAPI_EXPORTED MlirType velkirDerivePhysicalLayout(MlirContext ctx,
                                                       MlirType pointer,
                                                       MlirType logicalLayout,
                                                       uint32_t layoutMapKind,
                                                       int64_t n1Pad);

#ifdef __cplusplus
}
#endif

#endif /* TOLVERNDSL_CAPI_VELKIR_H */

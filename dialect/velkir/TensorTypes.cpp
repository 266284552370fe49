//===- TensorTypes.cpp - pointer and tensor types -------------------------===//
//
// PointerType is generated but for its check (the element's nesting).
// TensorType is checked when parsed (and by getChecked); plain `get` never
// checks.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/DialectImplementation.h"

// `TensorType` also names the builtin tensor base class in namespace mlir;
// everything here means the velkir one.
namespace mlir {
namespace velkir {

using EmitErrorFn = function_ref<InFlightDiagnostic()>;

// Only the nesting of the element type is checked here. `memloc` is taken as given, so a rule that
// ties a memory location to an element type belongs to the tensor checks, like the L0C rule in
// `verifyFractal`.
LogicalResult PointerType::verify(EmitErrorFn emitError, MemLoc memloc,
                                  Type dtype) {
  return VelkirDialect::verifyTypeNesting(emitError, dtype);
}

/// Same length, and every pair of leaves equal or with a dynamic side.
static bool matchesShape(ArrayRef<int64_t> actual, ArrayRef<int64_t> expected) {
  // A dynamic leaf stands for one unknown extent, not for a missing one, so ranks must agree
  // first; `zip_equal` below also relies on equal lengths.
  if (actual.size() != expected.size())
    return false;
  // For example, [-1, 4, 16, 16] matches [2, 4, 16, 16] because the first leaf is dynamic, while
  // [3, 4, 16, 16] does not.
  for (auto [a, e] : llvm::zip_equal(actual, expected))
    if (a != e && !isDynamicLeaf(a) && !isDynamicLeaf(e))
      return false;
  return true;
}

// Accepts a physical layout that is the logical one, or the logical one with padded extents under
// the same strides.
static LogicalResult verifyIdentity(EmitErrorFn emitError, LayoutType logical,
                                    LayoutType physical,
                                    ArrayRef<int64_t> logicalLeaves,
                                    ArrayRef<int64_t> physicalLeaves) {
  // Types are uniqued, so this compares whole shape and stride trees; an unpadded tensor is done
  // here.
  if (physical == logical)
    return success();
  if (logicalLeaves.size() != physicalLeaves.size())
    return reportParamError(emitError,
                            "identity layout map requires logical and physical "
                            "shapes to share rank (got ",
                            logicalLeaves.size(), " vs ", physicalLeaves.size(),
                            ")");
  // Strides are compared as whole trees, not as flattened leaves, so two that differ only in
  // nesting are refused. The shapes are compared leaf by leaf and may nest differently.
  if (physical.getStride() != logical.getStride())
    return reportParamError(emitError,
                            "identity layout map requires logical_layout and "
                            "physical_layout to share strides (memory walk is "
                            "identical)");
  // A larger physical extent is padding.
  for (auto [index, pair] :
       llvm::enumerate(llvm::zip_equal(logicalLeaves, physicalLeaves))) {
    auto [l, p] = pair;
    // Logical 5 with physical 8 passes as padding, and 8 with 5 fails. A dynamic leaf on either
    // side cannot be judged and passes.
    if (!isDynamicLeaf(l) && !isDynamicLeaf(p) && p < l)
      return reportParamError(
          emitError, "identity layout map requires physical shape leaf [",
          index, "] (", p, ") >= logical (", l, ")");
  }
  return success();
}

// Runs from the narrowest rule to the widest: the forbidden L0C pairing, ranks, batch, the SmallC0
// variant, then the fractal shapes, where one match is enough.
static LogicalResult verifyFractal(EmitErrorFn emitError, PointerType pointer,
                                   LayoutType logical, LayoutType physical,
                                   LayoutMapKind kind,
                                   ArrayRef<int64_t> logicalLeaves,
                                   ArrayRef<int64_t> physicalLeaves) {
  StringRef kindName = stringifyLayoutMapKind(kind);
  bool dn2nz = kind == LayoutMapKind::dn2nz;
  Type dtype = pointer.getDtype();
  // Tested before ranks and shapes so that the diagnostic names the unsupported pairing rather
  // than a shape mismatch. The same elements remain accepted under nd2nz.
  if (dn2nz && pointer.getMemloc() == MemLoc::l0c &&
      isL0cAccumulatorElementType(dtype))
    return reportParamError(emitError,
                            "FP32/signed INT32 L0C requires nd2nz with 16x16 "
                            "physical fractals; dn2nz is unsupported");

  size_t logicalRank = logicalLeaves.size();
  size_t physicalRank = physicalLeaves.size();
  // The two innermost logical axes become four physical ones, and an optional batch axis adds one
  // leaf to both sides. The later indexing of leaf 0 depends on this check.
  if (!(logicalRank == 2 && physicalRank == 4) &&
      !(logicalRank == 3 && physicalRank == 5))
    return reportParamError(emitError, kindName,
                            " requires logical/physical rank 2/4 or 3/5");
  if (logicalRank == 3 && !isDynamicLeaf(logicalLeaves[0]) &&
      !isDynamicLeaf(physicalLeaves[0]) &&
      logicalLeaves[0] != physicalLeaves[0])
    return reportParamError(emitError, kindName,
                            " requires matching logical and physical batch "
                            "extents");

  // A layout that looks like SmallC0 is decided here and never retried as canonical. Equality
  // covers strides too, and a dynamic leaf is no wildcard. With 16-bit elements and logical [3,
  // 10], c0 is 64 / 16 = 4 and k is ceil(10 / 4) = 3, so the shape must be [1, 3, 4, 4] with
  // strides [48, 16, 4, 1].
  if (dn2nz && isSmallC0Layout(pointer, physical)) {
    LayoutType smallC0 = computeSmallC0Layout(pointer, logical);
    if (!smallC0 || smallC0 != physical)
      return reportParamError(emitError,
                              "SmallC0 requires a compact rank-2 L1 DN2NZ "
                              "layout with D in [1, 4]");
    return success();
  }

  std::optional<FractalShapes> shapes =
      computeFractalPhysicalLayout(pointer, logical, kind);
  // Kind and rank have already been checked, which leaves the element type's width as the reason
  // for having no shapes.
  if (!shapes)
    return reportParamError(emitError, "cannot verify ", kindName,
                            " without a static int/float dtype width");
  // Only extents are compared from here on; the physical strides are not, so strides with gaps
  // between blocks can go with the primary shape.
  if (matchesShape(physicalLeaves, shapes->primary))
    return success();
  if (!shapes->mxScale.empty() && matchesShape(physicalLeaves, shapes->mxScale))
    return success();
  // FP8 and FP4 data in GM may keep the C0 side unrounded.
  if (pointer.getMemloc() == MemLoc::gm &&
      isa<Float8E4M3FNType, Float8E5M2Type, Fp4x2E2M1Type>(dtype) &&
      matchesShape(physicalLeaves, shapes->unrounded))
    return success();

  if (dn2nz)
    return reportParamError(emitError,
                            "dn2nz trailing physical shape must match the "
                            "canonical (M1, N1, N0, M0) layout for ",
                            dtype);
  return reportParamError(emitError,
                          "nd2nz trailing physical shape must match the "
                          "canonical (N1, M1, M0, N0) layout for ",
                          dtype);
}

// The shared rule set behind `getChecked`, and through it the text parser and the bytecode reader.
LogicalResult TensorType::verifyParams(EmitErrorFn emitError,
                                       PointerType pointer, LayoutType logical,
                                       LayoutType physical,
                                       LayoutMapKind kind) {
  // The null tests come first because the code below reads the shapes of both layouts.
  if (!pointer)
    return reportParamError(emitError, "pointer is null");
  if (!logical)
    return reportParamError(emitError, "logical_layout is null");
  if (!physical)
    return reportParamError(emitError, "physical_layout is null");

  // Rank means the number of leaves, so a shape nested as ((2, 3), 4) counts as rank 3.
  SmallVector<int64_t> logicalLeaves = getFlattenedLeaves(logical.getShape());
  SmallVector<int64_t> physicalLeaves = getFlattenedLeaves(physical.getShape());
  switch (kind) {
  case LayoutMapKind::identity:
    return verifyIdentity(emitError, logical, physical, logicalLeaves,
                          physicalLeaves);
  case LayoutMapKind::nz2nd:
  case LayoutMapKind::zn2nd:
    // Only the ranks are checked for folding back; the extents are not compared.
    if (logicalLeaves.size() == 4 && physicalLeaves.size() == 2)
      return success();
    return reportParamError(emitError, stringifyLayoutMapKind(kind),
                            " requires logical rank 4 and physical rank 2");
  case LayoutMapKind::nd2nz:
  case LayoutMapKind::dn2nz:
    return verifyFractal(emitError, pointer, logical, physical, kind,
                         logicalLeaves, physicalLeaves);
  }
  // Only a value cast from an out-of-range integer gets here.
  return reportParamError(emitError, "unknown layout map kind ",
                          static_cast<uint32_t>(kind));
}

// Returns a null type once a rule has been reported. Tightening a rule in `verifyParams` also
// makes this refuse types already stored as text or bytecode.
TensorType TensorType::getChecked(EmitErrorFn emitError, MLIRContext *context,
                                  PointerType pointer, LayoutType logical,
                                  LayoutType physical, LayoutMapKind kind) {
  if (failed(verifyParams(emitError, pointer, logical, physical, kind)))
    return {};
  return get(context, pointer, logical, physical, kind);
}

// Reads the parameters in the order `print` writes them, stopping at the first failure with a null
// type.
Type TensorType::parse(AsmParser &parser) {
  // Every rule is reported where the tensor's text begins.
  SMLoc loc = parser.getCurrentLocation();
  if (parser.parseLess())
    return {};
  FailureOr<PointerType> pointer = parseTypeParameter<PointerType>(
      parser, "TensorType", "pointer", "PointerType");
  if (failed(pointer) || parser.parseComma())
    return {};
  FailureOr<LayoutType> logical = parseTypeParameter<LayoutType>(
      parser, "TensorType", "logical_layout", "LayoutType");
  if (failed(logical) || parser.parseComma())
    return {};
  FailureOr<LayoutType> physical = parseTypeParameter<LayoutType>(
      parser, "TensorType", "physical_layout", "LayoutType");
  if (failed(physical) || parser.parseComma())
    return {};
  FailureOr<LayoutMapKind> kind = parseTypeParameter<LayoutMapKind>(
      parser, "TensorType", "layout_map_kind", "LayoutMapKind");
  if (failed(kind) || parser.parseGreater())
    return {};
  return parser.getChecked<TensorType>(loc, parser.getContext(), *pointer,
                                       *logical, *physical, *kind);
}

// Order and separators must stay in step with `parse`, or printed tensors no longer read back.
void TensorType::print(AsmPrinter &printer) const {
  printer << '<';
  printStrippedType(printer, getPointer());
  printer << ", ";
  printStrippedType(printer, getLogicalLayout());
  printer << ", ";
  printStrippedType(printer, getPhysicalLayout());
  printer << ", " << stringifyLayoutMapKind(getLayoutMapKind()) << '>';
}

} // namespace velkir
} // namespace mlir

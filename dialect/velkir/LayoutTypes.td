//===- LayoutTypes.td - layout, tile and partition tiler types -------------===//
//
// A layout pairs a shape with a stride of the same nesting; a tile is a tree
// of extents (the tuple tree form) with optional per-leaf alignments; a
// partition tiler is the static capacity descriptor of a balanced two-way
// split. All three are printed and parsed by hand (LayoutTypes.cpp).
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_LAYOUTTYPES_TD
#define VELKIR_LAYOUTTYPES_TD

def TileType : Velkir_Type<"Tile", "tile"> {
  let summary = "VELKIR Tile type supporting nesting, dynamic values, and "
                "per-leaf alignment declarations";
  let description = [{
    A tree of tile extents in the tuple tree form: `elements` holds the child
    tiles and is empty for a leaf, whose extent is `value`. `alignment` is
    either empty or holds one positive alignment per flattened leaf.

    Example: `!velkir.tile<(64, (16, 2)), align = [16, 8, 1]>`.
  }];
  let parameters = (ins "ArrayAttr":$elements, "int64_t":$value,
                        ArrayRefParameter<"int64_t">:$alignment);
  let hasCustomAssemblyFormat = 1;
  let extraClassDeclaration = [{
    /// True when this node has no children (a null `elements`, which only
    /// plain `get` can store, counts as none).
    bool isLeaf() const { return !getElements() || getElements().empty(); }

    /// Checks `alignment` against the flattened leaves of the tree given by
    /// `elements` and `value`. An empty list is always valid.
    static ::llvm::LogicalResult verifyTileAlignment(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::mlir::ArrayAttr elements, int64_t value,
        ::llvm::ArrayRef<int64_t> alignment);
    static ::llvm::LogicalResult verifyParams(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::mlir::ArrayAttr elements, int64_t value,
        ::llvm::ArrayRef<int64_t> alignment) {
      return verifyTileAlignment(emitError, elements, value, alignment);
    }

    /// The uniqued tile after `verifyTileAlignment`; null when it fails.
    static TileType getWithAlignment(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::mlir::MLIRContext *context, ::mlir::ArrayAttr elements,
        int64_t value, ::llvm::ArrayRef<int64_t> alignment);
    static TileType getChecked(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::mlir::MLIRContext *context, ::mlir::ArrayAttr elements,
        int64_t value, ::llvm::ArrayRef<int64_t> alignment) {
      return getWithAlignment(emitError, context, elements, value, alignment);
    }
  }];
}

def PartitionTilerType : Velkir_Type<"PartitionTiler", "partition_tiler"> {
  let summary = "Runtime balanced partition descriptor with static capacity "
                "bounds";
  let description = [{
    The balanced split of a rank-2 `full_shape` into `parts` (always 2)
    along `axis`, with the part boundary aligned to `alignment`. The part
    actually selected is an operation operand at run time.

    Example: `!velkir.partition_tiler<[128, 256], axis = 0, parts = 2,
    alignment = 16>`.
  }];
  let parameters = (ins ArrayRefParameter<"int64_t">:$full_shape,
                        "int64_t":$axis, "int64_t":$parts,
                        "int64_t":$alignment);
  let hasCustomAssemblyFormat = 1;
  let extraClassDeclaration = [{
    /// The partition tiler rules; the first violated one is reported.
    static ::llvm::LogicalResult verifyParams(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::llvm::ArrayRef<int64_t> fullShape, int64_t axis, int64_t parts,
        int64_t alignment);

    /// The uniqued type after `verifyParams`; null when it fails. This is the
    /// builder to use for anything not already known to be valid.
    static PartitionTilerType getChecked(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::mlir::MLIRContext *context, ::llvm::ArrayRef<int64_t> fullShape,
        int64_t axis, int64_t parts, int64_t alignment);

    /// The largest extent along the partition axis that one part covers:
    /// axis 1 rounds the extent up to whole 32-element groups and takes half
    /// of it; otherwise the extent is split into `parts` and rounded up to
    /// `alignment`. Saturates at INT64_MAX instead of overflowing; 0 for
    /// parameters a verified tiler cannot have.
    int64_t getMaxSpan() const;
  }];
}

def LayoutType : Velkir_Type<"Layout", "layout"> {
  let summary = "VELKIR Layout type with nested shape and stride";
  let description = [{
    A shape and a stride; the stride leaf at a place in the tree goes with
    the shape leaf at the same place. The text parser does not check that
    the two have the same nesting, `getChecked` does.

    Example: `!velkir.layout<<(16, 32)>, <(32, 1)>>`.
  }];
  let parameters = (ins "ShapeType":$shape, "StrideType":$stride);
  let hasCustomAssemblyFormat = 1;
  let extraClassDeclaration = [{
    /// Requires `shape` and `stride` to have the same nesting; the first
    /// mismatch (depth-first) is the only diagnostic.
    static ::llvm::LogicalResult verifyShapeStrideNesting(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ShapeType shape, StrideType stride);

    /// Null (silently) for a null parameter, else the nesting check.
    static ::llvm::LogicalResult verifyParams(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ShapeType shape, StrideType stride);

    /// The uniqued layout after `verifyParams`; null when it fails.
    static LayoutType getChecked(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::mlir::MLIRContext *context, ShapeType shape, StrideType stride);
  }];
}

#endif // VELKIR_LAYOUTTYPES_TD

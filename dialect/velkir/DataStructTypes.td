//===- DataStructTypes.td - plain data aggregates --------------------------===//

#ifndef VELKIR_DATASTRUCTTYPES_TD
#define VELKIR_DATASTRUCTTYPES_TD

def DataStructType : Velkir_Type<"DataStruct", "datastruct"> {
  let summary =
      "Naturally-aligned C-compatible aggregate with a self-contained schema";
  let description = [{
    `!velkir.datastruct<"CName", [names], [types], [offsets], size, align>`:
    a C struct whose offsets, size and alignment must be exactly the natural
    C layout of its field types (checked by `getChecked` and the parser,
    never by plain `get`).
  }];
  let parameters = (ins
    "StringAttr":$cName,
    "ArrayAttr":$fieldNames,
    "ArrayAttr":$fieldTypes,
    "DenseI64ArrayAttr":$fieldOffsets,
    "int64_t":$size,
    "int64_t":$alignment
  );
  let genVerifyDecl = 0;
  let hasCustomAssemblyFormat = 1;
  let extraClassDeclaration = [{
    /// The name and layout rules; the first failing rule is reported alone.
    static ::mlir::LogicalResult
    verifyParams(::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
                 ::mlir::StringAttr cName, ::mlir::ArrayAttr fieldNames,
                 ::mlir::ArrayAttr fieldTypes,
                 ::mlir::DenseI64ArrayAttr fieldOffsets, int64_t size,
                 int64_t alignment);

    /// Runs `verifyParams`, then `get`; null when the checks fail.
    static DataStructType
    getChecked(::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
               ::mlir::MLIRContext *context, ::mlir::StringAttr cName,
               ::mlir::ArrayAttr fieldNames, ::mlir::ArrayAttr fieldTypes,
               ::mlir::DenseI64ArrayAttr fieldOffsets, int64_t size,
               int64_t alignment);

    /// Natural C size (first) and alignment (second) of a field type, in
    /// bytes; nothing for a type that may not be a field.
    static std::optional<std::pair<int64_t, int64_t>>
    naturalAbiSizeAlign(::mlir::Type type);

    /// True when `name` is one of the reserved C/C++ words that may not name
    /// a struct or a field (exact, case-sensitive).
    static bool isReservedCIdentifier(::llvm::StringRef name);

    /// True for a non-empty ASCII letter followed by letters, digits and
    /// underscores that is not a reserved word.
    static bool isValidCName(::llvm::StringRef name);
  }];
}

def DataStructRefType : Velkir_Type<"DataStructRef", "datastruct_ref"> {
  let summary =
      "Provider-backed reference to one naturally-aligned datastruct in device GM";
  let description = [{
    `!velkir.datastruct_ref<gm, readwrite, <schema body>>`: a structure in
    device global memory, provided by the host. The schema prints stripped.
  }];
  let parameters = (ins
    "MemLoc":$addressSpace,
    "DataStructRefAccess":$access,
    "DataStructType":$schema
  );
  let genVerifyDecl = 0;
  let hasCustomAssemblyFormat = 1;
  let extraClassDeclaration = [{
    /// GM address space, read-write access, non-null schema.
    static ::mlir::LogicalResult
    verifyParams(::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
                 MemLoc addressSpace, DataStructRefAccess access,
                 DataStructType schema);

    /// Runs `verifyParams`, then `get`; null when the checks fail.
    static DataStructRefType
    getChecked(::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
               ::mlir::MLIRContext *context, MemLoc addressSpace,
               DataStructRefAccess access, DataStructType schema);
  }];
}

#endif // VELKIR_DATASTRUCTTYPES_TD

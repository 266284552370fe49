//===- ChannelTypes.td - channel and stack array types ---------------------===//

#ifndef VELKIR_CHANNELTYPES_TD
#define VELKIR_CHANNELTYPES_TD

def ChannelType : Velkir_Type<"Channel", "channel"> {
  let summary = "Bounded ring buffer: depth-N slot pool with dual cursors";
  let description = [{
    `!velkir.channel<element, depth, kind>`: a ring of `depth` slots, each a
    tensor of type `element`, handed from a producer to a consumer on the
    same core or across cores. Plain `get` does not check the parameters;
    `getChecked` and the text parser do.
  }];
  let parameters = (ins "Type":$element, "int64_t":$depth, "ChannelKind":$kind);
  let genVerifyDecl = 0;
  let hasCustomAssemblyFormat = 1;
  let extraClassDeclaration = [{
    /// Depth of at least 1, then a non-null tensor element.
    static ::mlir::LogicalResult
    verifyParams(::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
                 ::mlir::Type element, int64_t depth, ChannelKind kind);

    /// Runs `verifyParams`, then `get`; null when the checks fail.
    static ChannelType
    getChecked(::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
               ::mlir::MLIRContext *context, ::mlir::Type element,
               int64_t depth, ChannelKind kind);
  }];
}

def ArrayType : Velkir_Type<"Array", "array"> {
  let summary = "Compile-time-sized scalar stack array of any primitive type";
  let description = [{
    `!velkir.array<NxT>`: `length` elements of `elementType`, held on the
    kernel's stack. The only check is that the element does not nest velkir
    types deeper than the type parser reads.
  }];
  let parameters = (ins "int64_t":$length, "Type":$elementType);
  let genVerifyDecl = 1;
  let hasCustomAssemblyFormat = 1;
}

#endif // VELKIR_CHANNELTYPES_TD

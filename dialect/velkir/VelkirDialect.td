//===- VelkirDialect.td - the velkir dialect -------------------------------===//

#ifndef VELKIR_DIALECT_TD
#define VELKIR_DIALECT_TD

include "mlir/IR/OpBase.td"

def Velkir_Dialect : Dialect {
  let name = "velkir";
  let cppNamespace = "::mlir::velkir";
  let summary = "High-level kernel IR of TolvernDSL";
  let description = [{
    Tensors with logical and physical layouts, nested shape/stride layouts,
    tiles, partition tilers, copy engines, channels between cores, data
    structures, and the operations over them. The raw register operations
    take the vector unit's registers, so loading the dialect loads `orvvec`;
    it depends on no other dialect and defines no attributes of its own.
  }];
  // The type parser is the generated mnemonic dispatch behind a bound on how
  // deeply velkir types nest (VelkirTypes.cpp).
  let useDefaultTypePrinterParser = 0;
  let dependentDialects = ["::mlir::orvvec::OrvVecDialect"];
  let extraClassDeclaration = [{
    /// Parses a `!velkir.` type by mnemonic. A velkir type whose body holds
    /// another velkir type parses it through here again; past
    /// `kMaxTypeNesting` levels the parse fails with "velkir types nest too
    /// deeply" instead of exhausting the stack.
    ::mlir::Type parseType(::mlir::DialectAsmParser &parser) const override;
    /// Prints a velkir type: its mnemonic, then its body.
    void printType(::mlir::Type type,
                   ::mlir::DialectAsmPrinter &printer) const override;

    /// The deepest nesting of velkir types the type parser accepts, counting
    /// the outermost type as level 1.
    static constexpr unsigned kMaxTypeNesting = 32;

    /// Fails with "velkir types nest too deeply" when a velkir type holding
    /// `children` would nest deeper than the type parser reads, counting
    /// levels as the parser does (a child written stripped or inline, such
    /// as a tensor's pointer or a shape's sub-tuples, adds no level). The
    /// checked builders of the types that hold arbitrary types call it, so
    /// no builder makes a type whose text does not parse back.
    static ::mlir::LogicalResult verifyTypeNesting(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::mlir::TypeRange children);

  private:
    /// Registers the velkir types; runs before the operations are added.
    void registerTypes();
    /// Registers the velkir operations, family by family (VelkirOps.cpp).
    void registerOperations();
  public:
  }];
}

#endif // VELKIR_DIALECT_TD

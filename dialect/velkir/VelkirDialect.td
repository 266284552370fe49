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

    /// The deepest nesting of velkir types a type may have counting every
    /// level, also the data structs a module's text writes as aliases
    /// (there the parser's bound holds per alias definition): printing and
    /// the other recursive walks over a type go this deep.
    static constexpr unsigned kMaxTypeDepth = 512;

    /// Fails with "velkir types nest too deeply" when a velkir type holding
    /// `children` would nest deeper than the type parser reads a module's
    /// text, counting levels as the parser does (a child written stripped
    /// or inline, such as a tensor's pointer or a shape's sub-tuples, adds
    /// no level, nor does a data struct written as its alias), or deeper
    /// than `kMaxTypeDepth` counting every level. The checked builders of
    /// the types that hold arbitrary types call it, so no builder makes a
    /// type a module's text cannot carry, nor one whose printing exhausts
    /// the stack.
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

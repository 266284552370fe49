//===- OrvScalarTypes.td - the orvscalar types ----------------------------===//

#ifndef ORVSCALAR_TYPES_TD
#define ORVSCALAR_TYPES_TD

include "mlir/IR/AttrTypeBase.td"
include "dialect/orvscalar/OrvScalarDialect.td"

// The memory location of a scalar pointer, written as a keyword (or a quoted
// string) before the element type; parsed by parseScalarPtrMemLoc.
def OrvScalar_MemLocParameter
    : AttrOrTypeParameter<"::mlir::orvenum::MemLoc", "Orv pointer memory location"> {
  let parser = "::mlir::orvscalar::parseScalarPtrMemLoc($_parser)";
  let printer = "$_printer << ::mlir::orvenum::stringifyMemLoc($_self)";
}

def ScalarPtrType : TypeDef<OrvScalar_Dialect, "ScalarPtr"> {
  let mnemonic = "scalar_ptr";
  let summary = "OrvScalar typed scalar pointer to one buffer element";
  let description = [{
    A pointer to one element of a buffer in global memory (gm) or in the
    unified buffer (ub): `!orvscalar.scalar_ptr<gm, f32>`. The element type
    is any type; the operations restrict it.
  }];
  let parameters = (ins "Type":$dtype, OrvScalar_MemLocParameter:$memloc);
  let assemblyFormat = "`<` $memloc `,` $dtype `>`";
}

#endif // ORVSCALAR_TYPES_TD

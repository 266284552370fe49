//===- LayoutAlgebraOps.cpp - layout-algebra operation classes ------------===//
//
// The generated classes of ops/LayoutAlgebraOps.td and the custom assembly
// directives they use. Their hand-written rules (verifiers and result-type
// inference) live in LayoutAlgebraSemantics.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// custom<IntSelectTypes>: `velkir.int_select` writes only its result type.
// The selector is read as i64 and every candidate as the written type, so a
// mismatch is reported by the generated checks rather than by the parser.
//===----------------------------------------------------------------------===//

static ParseResult
parseIntSelectTypes(OpAsmParser &parser,
                    ArrayRef<OpAsmParser::UnresolvedOperand> candidates,
                    Type &selectorType, SmallVectorImpl<Type> &candidateTypes,
                    Type &resultType) {
  if (parser.parseType(resultType))
    return failure();
  selectorType = parser.getBuilder().getI64Type();
  candidateTypes.assign(candidates.size(), resultType);
  return success();
}

static void printIntSelectTypes(OpAsmPrinter &printer, Operation *,
                                OperandRange, Type, TypeRange,
                                Type resultType) {
  printer << resultType;
}

#define GET_OP_CLASSES
#include "dialect/velkir/LayoutAlgebraOps.cpp.inc"

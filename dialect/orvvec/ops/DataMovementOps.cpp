//===- DataMovementOps.cpp - vector data movement -------------------------===//
//
// The generated classes of ops/DataMovementOps.td and the one custom
// directive their formats use.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvvec;

//===----------------------------------------------------------------------===//
// custom<AtomicAddCond>: ` atomic_add(%c)` only when the condition is there;
// `atomic_add()` with nothing inside reads as no condition.
//===----------------------------------------------------------------------===//

static ParseResult
parseAtomicAddCond(OpAsmParser &parser,
                   std::optional<OpAsmParser::UnresolvedOperand> &cond) {
  if (failed(parser.parseOptionalKeyword("atomic_add")))
    return success();
  if (parser.parseLParen())
    return failure();
  OpAsmParser::UnresolvedOperand operand;
  OptionalParseResult parsed = parser.parseOptionalOperand(operand);
  if (parsed.has_value()) {
    if (failed(*parsed))
      return failure();
    cond = operand;
  }
  return parser.parseRParen();
}

static void printAtomicAddCond(OpAsmPrinter &printer, Operation *,
                               Value cond) {
  if (cond)
    printer << " atomic_add(" << cond << ")";
}

#define GET_OP_CLASSES
#include "dialect/orvvec/DataMovementOps.cpp.inc"

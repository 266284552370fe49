//===- SyncOps.cpp - vector buffer and synchronization --------------------===//
//
// The generated classes of ops/SyncOps.td, the textual form of the buffer
// pair and the pipe rules. The buffer and intra-block pairs define their
// verifiers (and the buffer pair its parser and printer) in the .td, from
// the masks and templates here.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvvec;

//===----------------------------------------------------------------------===//
// Pipe rules
//===----------------------------------------------------------------------===//

/// Accepts `pipe` when bit `pipe` of `mask` is set (a value above 10 is
/// never in a mask), else reports `message` on `op`.
static LogicalResult verifyPipeInMask(Operation *op, orvenum::Pipe pipe,
                                      uint32_t mask, StringRef message) {
  auto value = static_cast<uint32_t>(pipe);
  if (value <= 10 && (mask >> value & 1))
    return success();
  return op->emitOpError(message);
}

// S, V, MTE2, MTE3, ALL.
static constexpr uint32_t kIntraSyncPipes = 0x466;
// V, MTE2, MTE3, ALL.
static constexpr uint32_t kVectorCorePipes = 0x464;
// S, V, MTE2, MTE3.
static constexpr uint32_t kBufferMutexPipes = 0x66;

static constexpr StringLiteral kIntraSyncMessage =
    "invalid pipe for vector intra sync: expected S, V, MTE2, MTE3, or ALL";
static constexpr StringLiteral kBufferMutexMessage =
    "invalid pipe for vector Buffer mutex: expected S, V, MTE2, or MTE3";

//===----------------------------------------------------------------------===//
// get_buf / release_buf: `pipe, %buf_id, mode`
//===----------------------------------------------------------------------===//

/// Reads a bare pipe keyword (a quoted string is refused), the buffer ID
/// and the mode as an i32 integer; the two properties travel as attributes
/// of the state until the operation is created.
template <typename OpT>
static ParseResult parseBufOp(OpAsmParser &parser, OperationState &result) {
  Builder &builder = parser.getBuilder();
  StringRef keyword;
  if (parser.parseKeyword(&keyword))
    return failure();
  std::optional<orvenum::Pipe> pipe = orvenum::symbolizePipe(keyword);
  if (!pipe)
    return parser.emitError(parser.getNameLoc(), "unknown pipe: ") << keyword;
  result.addAttribute(OpT::getPipeAttrName(result.name),
                      orvenum::PipeAttr::get(builder.getContext(), *pipe));

  OpAsmParser::UnresolvedOperand bufId;
  IntegerAttr mode;
  if (parser.parseComma() || parser.parseOperand(bufId) ||
      parser.parseComma() ||
      parser.parseAttribute(mode, builder.getI32Type()))
    return failure();
  result.addAttribute(OpT::getModeAttrName(result.name), mode);

  if (parser.resolveOperand(bufId, builder.getI64Type(), result.operands) ||
      parser.parseOptionalAttrDict(result.attributes))
    return failure();
  return success();
}

/// `pipe, %buf_id, mode` with the mode as an unsigned decimal number, then
/// the discardable attributes.
template <typename OpT>
static void printBufOp(OpT op, OpAsmPrinter &printer) {
  printer << ' ' << orvenum::stringifyPipe(op.getPipe()) << ", "
          << op.getBufId() << ", " << op.getMode();
  // `pipe` and `mode` are the only inherent attributes: what is left to
  // print is the discardable ones, read without building the full
  // dictionary.
  printer.printOptionalAttrDict(
      op->getDiscardableAttrDictionary().getValue(),
      {op.getPipeAttrName(), op.getModeAttrName()});
}

#define GET_OP_CLASSES
#include "dialect/orvvec/SyncOps.cpp.inc"

LogicalResult SyncPipeOp::verify() {
  return verifyPipeInMask(
      *this, getPipe(), kVectorCorePipes,
      "invalid pipe for vector core: expected V, MTE2, MTE3, or ALL");
}

//===- VfRegionOps.cpp - vector-function region operations ----------------===//
//
// The generated classes of ops/VfRegionOps.td, the custom form of `vf` and
// its verifier: the entry block mirrors the operands, a SIMT VF names its
// thread count, and every operation of the body, at any depth, belongs to the
// VF's mode.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"

#include "llvm/ADT/StringSwitch.h"

using namespace mlir;
using namespace mlir::velkir;

#define GET_OP_CLASSES
#include "dialect/velkir/VfRegionOps.cpp.inc"

//===----------------------------------------------------------------------===//
// Custom form
//   ( `(` $args `:` type($args) `)` )? $body attr-dict
// A body ending in a bare `vf_yield` is printed without it; the parser adds
// the terminator where the body lacks one.
//===----------------------------------------------------------------------===//

ParseResult VfOp::parse(OpAsmParser &parser, OperationState &result) {
  SmallVector<OpAsmParser::UnresolvedOperand> args;
  SmallVector<Type> argTypes;
  SMLoc argsLoc = parser.getCurrentLocation();
  if (succeeded(parser.parseOptionalLParen())) {
    argsLoc = parser.getCurrentLocation();
    if (parser.parseOperandList(args) || parser.parseColon() ||
        parser.parseTypeList(argTypes) || parser.parseRParen())
      return failure();
  }

  auto body = std::make_unique<Region>();
  if (parser.parseRegion(*body, /*arguments=*/{}))
    return failure();
  VfOp::ensureTerminator(*body, parser.getBuilder(), result.location);

  SMLoc attrLoc = parser.getCurrentLocation();
  if (parser.parseOptionalAttrDict(result.attributes))
    return failure();
  if (failed(verifyInherentAttrs(result.name, result.attributes, [&]() {
        return parser.emitError(attrLoc)
               << "'" << result.name.getStringRef() << "' op ";
      })))
    return failure();

  result.addRegion(std::move(body));
  return parser.resolveOperands(args, argTypes, argsLoc, result.operands);
}

void VfOp::print(OpAsmPrinter &p) {
  if (!getArgs().empty()) {
    p << '(' << getArgs() << " : ";
    llvm::interleaveComma(getArgs().getTypes(), p);
    p << ')';
  }
  p << ' ';
  // Only a bare terminator is left out: anything else at the end of the
  // body would be lost from the text.
  bool printTerminator = true;
  Block *block = getBody().empty() ? nullptr : &getBody().front();
  if (block && !block->empty()) {
    Operation &last = block->back();
    printTerminator = !isa<VfYieldOp>(last) || last.getNumOperands() != 0 ||
                      last.getNumResults() != 0 ||
                      !last.getAttrDictionary().empty();
  }
  p.printRegion(getBody(), /*printEntryBlockArgs=*/true, printTerminator);

  SmallVector<StringRef, 1> elided;
  if (IntegerAttr unroll = getUnrollAttr())
    if (unroll == Builder(getContext()).getI64IntegerAttr(1))
      elided.push_back(getUnrollAttrName());
  p.printOptionalAttrDict((*this)->getAttrs(), elided);
}

//===----------------------------------------------------------------------===//
// Verification
//===----------------------------------------------------------------------===//

namespace {
/// The kind of code a VF body holds, from `velkir.vf_mode`: "simd", "simt",
/// or the plain mode for anything else.
enum class VfMode { Plain, Simd, Simt };
} // namespace

static constexpr StringLiteral kVfModeAttr = "velkir.vf_mode";
static constexpr StringLiteral kVfThreadsAttr = "velkir.vf_threads";

static VfMode getVfMode(Operation *vf) {
  auto mode = dyn_cast_or_null<StringAttr>(vf->getAttr(kVfModeAttr));
  if (!mode)
    return VfMode::Plain;
  return llvm::StringSwitch<VfMode>(mode.getValue())
      .Case("simd", VfMode::Simd)
      .Case("simt", VfMode::Simt)
      .Default(VfMode::Plain);
}

/// Whether `op` is the registered operation `name`. An operation unknown to
/// the context never is.
static bool isRegisteredAs(Operation *op, ArrayRef<StringLiteral> names) {
  return op->isRegistered() &&
         llvm::is_contained(names, op->getName().getStringRef());
}

/// Whether `op` belongs to the loaded dialect `ns` (for an operation unknown
/// to the context: the loaded dialect named by its prefix).
static bool isInDialect(Operation *op, StringRef ns) {
  Dialect *dialect = op->getDialect();
  return dialect && dialect->getNamespace() == ns;
}

// The velkir operations a SIMD body may hold besides every orvvec one.
static constexpr StringLiteral kSimdVelkirOps[] = {
    "velkir.dump_tensor",
    "velkir.raw_reg.load",
    "velkir.raw_reg.load_brc",
    "velkir.raw_reg.load_upsample",
    "velkir.raw_reg.load_unpack",
    "velkir.raw_reg.load_deintlv",
    "velkir.raw_reg.load_strided",
    "velkir.raw_reg.mask_load",
    "velkir.raw_reg.load_unalign",
    "velkir.raw_reg.load_unalign_init",
    "velkir.raw_reg.load_downsample",
    "velkir.raw_reg.store",
    "velkir.raw_reg.store_strided",
    "velkir.raw_reg.store_first",
    "velkir.raw_reg.store_pack",
    "velkir.raw_reg.store_interleave",
    "velkir.raw_reg.mask_store",
    "velkir.raw_reg.gather",
    "velkir.raw_reg.gather_datablock",
    "velkir.raw_reg.scatter",
    "velkir.raw_reg.mem_bar",
    "velkir.raw_reg.squeeze_store_reg",
    "velkir.raw_reg.store_unalign_begin",
    "velkir.raw_reg.store_unalign",
    "velkir.raw_reg.store_unalign_post",
    "velkir.raw_reg.storealign_squeeze_status",
    "velkir.extract_physical_layout",
    "velkir.extract_layout",
    "velkir.extract_shape",
    "velkir.extract_stride",
    "velkir.extract_dim",
    "velkir.extract_pointer",
    "velkir.size",
    "velkir.vf_yield",
};

// The velkir operations a SIMT body may hold besides the orvsimt ones.
static constexpr StringLiteral kSimtVelkirOps[] = {
    "velkir.make_coord",    "velkir.extract_layout", "velkir.extract_shape",
    "velkir.extract_stride", "velkir.extract_dim",   "velkir.extract_pointer",
    "velkir.size",          "velkir.memref_load",    "velkir.memref_store",
    "velkir.scalar_ptr",    "velkir.vf_yield",
};

// A plain body holds only copies within the unified buffer.
static constexpr StringLiteral kPlainVelkirOps[] = {"velkir.ub_copy",
                                                    "velkir.vf_yield"};

// Structured control flow allowed in every mode (with arith and index).
static constexpr StringLiteral kControlFlowOps[] = {
    "scf.for", "scf.if", "scf.while", "scf.yield", "scf.condition"};

static bool isAllowedByMode(Operation *op, VfMode mode) {
  switch (mode) {
  case VfMode::Simd:
    // The dialect first: most of a SIMD body is orvvec.
    return isInDialect(op, "orvvec") || isRegisteredAs(op, kSimdVelkirOps);
  case VfMode::Simt:
    return (isInDialect(op, "orvsimt") &&
            op->getName().getStringRef() != "orvsimt.vf") ||
           isRegisteredAs(op, kSimtVelkirOps);
  case VfMode::Plain:
    return isRegisteredAs(op, kPlainVelkirOps);
  }
  return false;
}

/// Reports `op`, which the mode of `vf` does not admit: the mode `vf` has
/// (its `velkir.vf_mode`, or none) and the modes that would admit `op`.
static LogicalResult emitNotAdmitted(VfOp vf, Operation *op) {
  InFlightDiagnostic diagnostic = op->emitOpError()
                                  << "is not allowed inside a velkir.vf ";
  if (Attribute attr = vf->getAttr(kVfModeAttr)) {
    diagnostic << "with " << kVfModeAttr << " = " << attr;
    if (getVfMode(vf) == VfMode::Plain)
      diagnostic << " (neither \"simd\" nor \"simt\", so no mode)";
  } else {
    diagnostic << "without " << kVfModeAttr;
  }
  SmallVector<StringRef, 3> admitting;
  if (isAllowedByMode(op, VfMode::Simd))
    admitting.push_back("\"simd\"");
  if (isAllowedByMode(op, VfMode::Simt))
    admitting.push_back("\"simt\"");
  bool plain = isAllowedByMode(op, VfMode::Plain);
  if (admitting.empty() && !plain)
    return diagnostic << "; no velkir.vf admits it, whatever its "
                      << kVfModeAttr;
  diagnostic << "; it needs ";
  if (!admitting.empty()) {
    diagnostic << kVfModeAttr << " = ";
    llvm::interleave(admitting, diagnostic, " or ");
    if (plain)
      diagnostic << ", or ";
  }
  if (plain)
    diagnostic << "a velkir.vf without " << kVfModeAttr;
  return diagnostic;
}

/// The rule for one operation `op` inside the body of `vf`.
static LogicalResult verifyVfBodyOp(VfOp vf, VfMode mode, Operation *op) {
  if (op == vf.getOperation())
    return success();
  if (isa<VfOp>(op))
    return op->emitOpError()
           << "velkir.vf cannot be nested inside another velkir.vf";
  if (isAllowedByMode(op, mode) || isRegisteredAs(op, kControlFlowOps) ||
      isInDialect(op, "arith") || isInDialect(op, "index"))
    return success();
  return emitNotAdmitted(vf, op);
}

LogicalResult VfOp::verify() {
  Block &entry = getBody().front();
  unsigned numArgs = entry.getNumArguments();
  unsigned numOperands = getNumOperands();
  if (numArgs != numOperands)
    return emitOpError() << "entry block argument count (" << numArgs
                         << ") must match operand count (" << numOperands
                         << ")";
  for (auto [index, operand, arg] :
       llvm::enumerate(getArgs(), entry.getArguments()))
    if (operand.getType() != arg.getType())
      return emitOpError() << "operand #" << index << " type "
                           << operand.getType()
                           << " does not match block argument type "
                           << arg.getType();

  VfMode mode = getVfMode(*this);
  if (mode == VfMode::Simt) {
    auto threads =
        dyn_cast_or_null<IntegerAttr>((*this)->getAttr(kVfThreadsAttr));
    if (!threads || !threads.getValue().isStrictlyPositive())
      return emitOpError()
             << "SIMT VF requires a positive velkir.vf_threads attribute";
  }

  // Every operation at any depth, the nested ones before their holder.
  for (Block &block : getBody())
    for (Operation &op : block) {
      WalkResult walked = op.walk<WalkOrder::PostOrder>([&](Operation *nested) {
        return failed(verifyVfBodyOp(*this, mode, nested))
                   ? WalkResult::interrupt()
                   : WalkResult::advance();
      });
      if (walked.wasInterrupted())
        return failure();
    }
  return success();
}

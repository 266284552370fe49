//===- VectorDataMovementPrinters.cpp - vector core DMA copies ------------===//
//
// Copies between GM, UB and L1 on the vector core. Addresses are cast to
// pointers of the copy's element type, so that offsets count elements.
// Hardware state a copy changes only for itself (loop sizes and strides,
// the atomic accumulation mode) is reset by the text right after it.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"
#include "target/orvanec/PrinterSupport.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"

#include "mlir/IR/BuiltinTypes.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// The names of operands `first` to `last` of `op`.
SmallVector<std::string> operandNames(OrvaneCEmitter &emitter, Operation *op,
                                      unsigned first, unsigned last) {
  // Entry k holds the name of operand `first + k`, and `last` is included. The callers here start
  // at 0, so an index into the list is the operand's own number.
  SmallVector<std::string> names;
  for (unsigned i = first; i <= last; ++i)
    names.push_back(emitter.getSsaName(op->getOperand(i)));
  return names;
}

/// The aligned GM to UB copy call from the names of operands 0 to 10.
void printCopyGM2UBAlignCall(OrvaneCEmitter &emitter,
                             ArrayRef<std::string> g, StringRef type) {
  // The call does not follow operand order: operands 9 and 10 come right after 5 and 6, operand 4
  // is narrowed to a byte after the literal `true`, and 7 and 8 close the list. The list needs at
  // least eleven names; the looped copy passes thirteen, and the last two are not read here.
  emitter.indent() << "tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ "
                   << type << "*)" << g[0] << " + " << g[1] << ", (__gm__ "
                   << type << "*)" << g[2] << " + " << g[3] << ", " << g[5]
                   << ", " << g[6] << ", " << g[9] << ", " << g[10]
                   << ", true, static_cast<uint8_t>(" << g[4] << "), (uint64_t)"
                   << g[7] << ", " << g[8] << ");\n";
}

/// The aligned UB to GM copy call; `g` holds the names of groups 0 to 8.
void printCopyUB2GMAlignCall(OrvaneCEmitter &emitter,
                             ArrayRef<std::string> g, StringRef type) {
  // Here destination and source swap address spaces, and the call has neither the literal `true`
  // nor the two operands before it, so nine names are enough.
  emitter.indent() << "tolverndsl_92::tolverndsl_copy_ub2gm_align((__gm__ "
                   << type << "*)" << g[0] << " + " << g[1] << ", (__ubuf__ "
                   << type << "*)" << g[2] << " + " << g[3] << ", " << g[5]
                   << ", " << g[6] << ", static_cast<uint8_t>(" << g[4]
                   << "), (uint64_t)" << g[7] << ", " << g[8] << ");\n";
}
} // namespace

// Picks the C type that both the pointer casts and the offset arithmetic of a copy rely on. The
// tests run from special to general: no element type gives "float", the packed and scale types
// become bytes, then come the scalar names, and last the general C type name. On failure the error
// is already reported, so callers just return.
FailureOr<std::string>
OrvaneCEmitter::getCopyElementType(Operation *op, Type elementType,
                                   bool eightBitFloatsAsBytes) {
  if (!elementType)
    return std::string("float");
  if (isa<velkir::FP8E8M0Type, velkir::Fp4x2E2M1Type, velkir::Fp4x2E1M2Type,
          velkir::Int4x2Type>(elementType))
    return std::string("int8_t");
  // The UB to L1 copies ask for this mapping. The copies to and from GM pass false, so for them
  // these types go on to the name lookups below.
  if (eightBitFloatsAsBytes &&
      (elementType.isFloat8E4M3FN() || elementType.isFloat8E5M2() ||
       isa<velkir::ZuFloat8Type>(elementType)))
    return std::string("int8_t");
  if (isSupportedCScalarType(elementType) && !elementType.isInteger(1))
    return getOrvScalarTypeName(elementType).str();
  // Offsets count elements, so the pointer must have the element's own size:
  // the emitter's C type of the scalar (f64 is "double", i1 "bool"), never
  // a byte pointer standing in for it.
  std::string name = getOrvaneCTypeName(elementType);
  if (name == kUnsupportedTypeName) {
    op->emitError() << "OrvaneC copy has no C element type for "
                    << elementType;
    return failure();
  }
  return name;
}

// Returns the name of the setter that is written before an accumulating copy. A null type, or one
// without a setter, ends at the single error at the bottom.
FailureOr<std::string> OrvaneCEmitter::getAtomicAddSetter(Operation *op,
                                                          Type gmElementType) {
  // Chosen from the type itself: the scalar C name falls back to "int8_t"
  // for types it does not know, which would accumulate them as bytes.
  if (gmElementType) {
    if (gmElementType.isF32())
      return std::string("orv_set_atomic_add_float");
    if (gmElementType.isF16())
      return std::string("orv_set_atomic_add_float16");
    if (gmElementType.isBF16())
      return std::string("orv_set_atomic_add_bfloat");
    // Only signless integers qualify: i16 gets the int16 setter, while si16 and ui16 go to the
    // error.
    if (auto integer = dyn_cast<IntegerType>(gmElementType);
        integer && integer.isSignless()) {
      switch (integer.getWidth()) {
      case 8:
        return std::string("orv_set_atomic_add_int8");
      case 16:
        return std::string("orv_set_atomic_add_int16");
      case 32:
        return std::string("tolverndsl_92::tolverndsl_set_atomic_add_int32");
      default:
        // Other widths, such as i64, leave the switch and reach the error below.
        break;
      }
    }
  }
  op->emitError("unsupported GM element type for atomic_add");
  return failure();
}

// Operand 0, the UB destination, supplies the element type for both pointers.
LogicalResult OrvaneCEmitter::emitCopyGM2UBOp(Operation *op) {
  SmallVector<std::string> g = operandNames(*this, op, 0, 10);
  FailureOr<std::string> type =
      getCopyElementType(op, getMemRefElementType(op->getOperand(0)), false);
  if (mlir::failed(type))
    return failure();
  // Written before every plain copy, so the copy does not depend on a loop size set earlier.
  indent() << "orv_set_gm2ub_loop_size(1, 1);\n";
  printCopyGM2UBAlignCall(*this, g, *type);
  return success();
}

// The aligned copy with operands 11 and 12 added as loop size and stride. With names `n` and `s`
// it writes `orv_set_gm2ub_loop_size(n, 1)` and `orv_set_gm2ub_loop1_stride(0, s)`, then the same
// call as the plain copy.
LogicalResult OrvaneCEmitter::emitCopyGM2UBLoopOp(Operation *op) {
  SmallVector<std::string> g = operandNames(*this, op, 0, 12);
  FailureOr<std::string> type =
      getCopyElementType(op, getMemRefElementType(op->getOperand(0)), false);
  if (mlir::failed(type))
    return failure();
  indent() << "orv_set_gm2ub_loop_size(" << g[11] << ", 1);\n";
  indent() << "orv_set_gm2ub_loop1_stride(0, " << g[12] << ");\n";
  indent() << "orv_set_gm2ub_loop2_stride(0, 0);\n";
  printCopyGM2UBAlignCall(*this, g, *type);
  indent() << "orv_set_gm2ub_loop_size(1, 1);\n";
  indent() << "orv_set_gm2ub_loop1_stride(0, 0);\n";
  indent() << "orv_set_gm2ub_loop2_stride(0, 0);\n";
  return success();
}

// Checks everything before writing any text, then opens a scope, sets strides, pad counts and pad
// value, and writes the copy call last. The call does not take those settings as arguments, so
// they must come before it.
LogicalResult OrvaneCEmitter::emitCopyGM2UBNDDMAOp(Operation *op) {
  auto copy = cast<orvvec::CopyGM2UBNDDMAOp>(op);
  OperandRange left = copy.getLeftPadding();
  OperandRange right = copy.getRightPadding();
  // Slots 0 to 4 of both paddings are indexed below without further checks.
  if (left.size() != 5 || right.size() != 5) {
    op->emitError("NDDMA lowering requires five hardware padding slots");
    return failure();
  }
  Type ubElement = getMemRefElementType(copy.getDst());
  Type gmElement = getMemRefElementType(copy.getSrc());
  // One C type name serves both pointers and the pad value, so the two element types must be
  // equal.
  if (!ubElement || !gmElement || ubElement != gmElement) {
    op->emitError("NDDMA requires matching typed GM and UB buffers");
    return failure();
  }
  FailureOr<std::string> copyType = getCopyElementType(op, ubElement, false);
  if (mlir::failed(copyType))
    return failure();
  StringRef type = *copyType;
  auto name = [&](Value value) { return getSsaName(value); };
  // Groups 0 to 19 are single values, so group k is operand k.
  SmallVector<std::string> g = operandNames(*this, op, 0, 19);
  // The pad count variable has a fixed name; the braces let several of these copies stand in one
  // block without redeclaring it.
  indent() << "{\n";
  ++indentLevel;
  indent() << "orv_ndim_copy_dci();\n";
  // Loop i pairs operand 15 + i with operand 10 + i; loop 2, for example, gets operands 17 and 12,
  // in that order.
  for (unsigned i = 0; i < 5; ++i)
    indent() << "orv_set_ndim_loop" << i << "_stride((uint64_t)" << g[15 + i]
             << ", (uint64_t)" << g[10 + i] << ");\n";
  indent() << "orv_ndim_pad_count_config tolverndsl_nddma_pad_count{};\n";
  // Starts at 1 because slot 0 of each side is passed in the copy call itself.
  for (unsigned i = 1; i < 5; ++i) {
    indent() << "tolverndsl_nddma_pad_count.loop" << i
             << "_lp_count = static_cast<uint8_t>(" << name(left[i]) << ");\n";
    indent() << "tolverndsl_nddma_pad_count.loop" << i
             << "_rp_count = static_cast<uint8_t>(" << name(right[i])
             << ");\n";
  }
  indent() << "orv_set_ndim_pad_count(tolverndsl_nddma_pad_count);\n";
  indent() << "orv_set_ndim_pad_value(static_cast<" << type << ">("
           << name(copy.getPadValue()) << "));\n";
  // The flag is printed inverted: `nearest` set gives "false".
  indent() << "tolverndsl_92::tolverndsl_ndim_copy_gm2ub((__ubuf__ " << type
           << "*)" << g[0] << " + " << g[1] << ", (__gm__ " << type << "*)"
           << g[2] << " + " << g[3] << ", " << g[5] << ", " << g[6] << ", "
           << g[7] << ", " << g[8] << ", " << g[9]
           << ", static_cast<uint8_t>(" << name(left[0])
           << "), static_cast<uint8_t>(" << name(right[0]) << "), "
           << (copy.getNearest() ? "false" : "true")
           << ", static_cast<uint8_t>(" << g[4] << "));\n";
  --indentLevel;
  indent() << "}\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitSetCopyPadValOp(Operation *op) {
  std::string value = getSsaName(op->getOperand(0));
  indent() << "orv_set_copy_pad_val(" << value << ");\n";
  return success();
}

// The pointer type comes from the UB source, operand 2, unless the raw byte attribute is present;
// then both pointers are `int8_t` and the offsets count bytes.
LogicalResult OrvaneCEmitter::emitCopyUB2GMOp(Operation *op) {
  auto copy = cast<orvvec::CopyUB2GMOp>(op);
  SmallVector<std::string> g = operandNames(*this, op, 0, 8);
  FailureOr<std::string> type =
      op->getAttr(velkir::attr::kRawByteCopy)
          ? std::string("int8_t")
          : getCopyElementType(op, getMemRefElementType(op->getOperand(2)),
                               false);
  if (mlir::failed(type))
    return failure();
  indent() << "orv_set_ub2gm_loop_size(1, 1);\n";
  Value condition = copy.getAtomicAddCond();
  // A condition alone is enough to ask for accumulation; when the flag is set too, the condition
  // still decides on the device.
  if (!copy.getAtomicAdd() && !condition) {
    printCopyUB2GMAlignCall(*this, g, *type);
    return success();
  }
  // The setter is chosen from the GM element type, so the destination must be a memref that
  // carries one.
  if (!isa<BaseMemRefType>(op->getOperand(0).getType())) {
    op->emitError("atomic_add requires a typed GM memref");
    return failure();
  }
  FailureOr<std::string> setter =
      getAtomicAddSetter(op, getMemRefElementType(op->getOperand(0)));
  if (mlir::failed(setter))
    return failure();
  if (!condition) {
    indent() << *setter << "();\n";
    printCopyUB2GMAlignCall(*this, g, *type);
    indent() << "orv_set_atomic_none();\n";
    return success();
  }
  // The condition is known only on the device: both branches are written,
  // and the atomic mode is off again before the branch ends.
  std::string test = getSsaName(condition);
  indent() << "if (" << test << ") {\n";
  ++indentLevel;
  indent() << *setter << "();\n";
  printCopyUB2GMAlignCall(*this, g, *type);
  indent() << "orv_set_atomic_none();\n";
  --indentLevel;
  indent() << "} else {\n";
  ++indentLevel;
  // The same copy without the setter: when the condition is false the data is still written, but
  // not accumulated.
  printCopyUB2GMAlignCall(*this, g, *type);
  --indentLevel;
  indent() << "}\n";
  return success();
}

// Only the UB source is cast. The L1 address is printed as its name plus offset, so that offset
// counts in the type the name already has.
LogicalResult OrvaneCEmitter::emitCopyUB2L1Op(Operation *op) {
  SmallVector<std::string> g = operandNames(*this, op, 0, 4);
  FailureOr<std::string> type =
      getCopyElementType(op, getMemRefElementType(op->getOperand(2)), true);
  if (mlir::failed(type))
    return failure();
  indent() << "orv_copy_ub2l1(" << g[0] << " + " << g[1] << ", (__ubuf__ "
           << *type << "*)" << g[2] << " + " << g[3] << ", " << g[4] << ");\n";
  return success();
}

// Same callee as the plain UB to L1 copy, with six arguments instead of three: operands 5 to 7
// follow operand 4 unchanged.
LogicalResult OrvaneCEmitter::emitCopyUB2L1StridedOp(Operation *op) {
  SmallVector<std::string> g = operandNames(*this, op, 0, 7);
  FailureOr<std::string> type =
      getCopyElementType(op, getMemRefElementType(op->getOperand(2)), true);
  if (mlir::failed(type))
    return failure();
  indent() << "orv_copy_ub2l1(" << g[0] << " + " << g[1] << ", (__ubuf__ "
           << *type << "*)" << g[2] << " + " << g[3] << ", " << g[4] << ", "
           << g[5] << ", " << g[6] << ", " << g[7] << ");\n";
  return success();
}

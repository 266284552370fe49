//===- DeviceDispatch.cpp - device operation dispatch --------------------===//
//
// `emitDeviceOp` writes one operation of device code by handing it to the
// form that writes its class: an operation printer, an emitter function of
// the kernel, control-flow or VF writers, or an inline form. The classes are
// recognised by their type identity through one table built once per
// process; an unregistered operation never matches a row, whatever its name.
// An operation of any other class fails with the unsupported-operation
// diagnostic.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/host/HostEmission.h"
#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/CIdentifier.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

#include "llvm/ADT/DenseMap.h"

#include <array>

using namespace mlir;
using namespace mlir::orvanec;

namespace {
using Handler = bool (*)(OrvaneCEmitter &, Operation *);

// Pairs an operation class with the function that writes it. Rows exist only while the dispatch
// table is being built: getDispatchTable copies each pair into a map and lookups go to the map, so
// the position of a row has no effect on how fast it is found.
struct DispatchRow {
  // Identity of the C++ operation class. It is compared as an identity and never as a name, so two
  // dialects may both have a LoadOp or a SyncPipeOp without their rows colliding.
  TypeID id;
  // A plain function pointer, so a row can hold a free function or a lambda without captures.
  // Whatever a row needs beyond the emitter and the operation has to be a constant written into
  // that function.
  Handler handler;
};

// Builds a row from a class named as template argument, so the identity is taken from the type
// itself and a misspelt class fails to compile. The handler has to cope with exactly this class:
// many handlers cast to it without testing first.
template <typename OpTy>
DispatchRow row(Handler handler) {
  // TypeID::get yields the same identity that a registered operation name reports at lookup, which
  // is what lets emitDeviceOp find this row again.
  return {TypeID::get<OpTy>(), handler};
}

/// The forms of the one-line control operations, which share one writer.
bool emitControl(OrvaneCEmitter &emitter, Operation *op) {
  // The result is dereferenced without a test, so emitControlForm must return a value for each
  // class whose row names this function. Give a new class its form there before adding its row
  // here.
  return *emitter.emitControlForm(op);
}

/// The kernel prologue again, in a brace scope of its own: the prologue
/// declares a variable, which the kernel's own prologue already declared in
/// the enclosing scope.
bool emitScopedKernelPrologue(OrvaneCEmitter &emitter, Operation *) {
  // Braces and prologue are written at different depths: the opening brace at the current level,
  // the prologue one level deeper and the closing brace back at the first level.
  emitter.indent() << "{\n";
  // The indentation level is emitter state that later operations also use, so this increment has
  // to be matched by the decrement after the prologue, otherwise all following lines would drift
  // to the right.
  ++emitter.indentLevel;
  emitter.emitKernelPrologue();
  --emitter.indentLevel;
  emitter.indent() << "}\n";
  // The prologue writer gives no result to pass on, so this form reports success unconditionally.
  return true;
}

/// `orvvec.div`: the plain division, or the precision-mode form.
bool emitVectorDivision(OrvaneCEmitter &emitter, Operation *op) {
  // The precision mode is a property of the operation, not a class of its own, so one row covers
  // both forms and the choice is made here. With the mode set, the whole operation goes to the
  // dedicated printer.
  if (cast<orvvec::VDivOp>(op).getPrecisionMode())
    return succeeded(emitter.emitVDivPrecisionOp(op));
  // Without a precision mode, division takes the same route as the other element-wise binary
  // operations. It is printed like orv_add or orv_mul, with only the intrinsic name differing.
  return succeeded(emitter.emitVectorBinaryOp(op, "orv_div"));
}

/// Operations whose functional form must have been rewritten to its
/// two-address form before translation.
bool rejectFunctionalForm(OrvaneCEmitter &, Operation *op) {
  // These classes get a row of their own, rather than none, so that the user is told which pass to
  // run instead of seeing the general unsupported-operation message. The matching two-address
  // classes have ordinary printers in the table.
  op->emitError("functional operation reached OrvaneC translation; run "
                "orvvec-legalize-two-address first");
  // The false result makes emitDeviceOp fail. Since the row was found, the unsupported-operation
  // diagnostic is not reached and the error above stays the only one from the dispatcher.
  return false;
}

/// The scalar-unit, memory and storage forms.
bool emitScalarUnit(OrvaneCEmitter &emitter, Operation *op) {
  // Only the operation is passed on, without an intrinsic name or flag, so emitScalarUnitForm has
  // to tell the classes apart itself. A new row naming this function therefore also needs a
  // matching form in that writer.
  return emitter.emitScalarUnitForm(op);
}

/// The SIMT forms, one writer per form file.
bool emitSimt(OrvaneCEmitter &emitter, Operation *op) {
  // The bool of the form writer is already in the handler's convention, true for written and false
  // for failed, and is returned unchanged.
  return emitter.emitSimtForm(op);
}
// Takes the math classes, from the generic unary, binary and ternary operations to named functions
// such as sqrt or exp2. It is separate from emitSimt because another writer knows these forms; a
// math class routed to emitSimt would reach the wrong one.
bool emitSimtMath(OrvaneCEmitter &emitter, Operation *op) {
  return emitter.emitSimtMathForm(op);
}
// Takes casts and bitcasts together with the NaN constant and the packing and extraction of short
// vectors, all of which share the conversion writer.
bool emitSimtConversion(OrvaneCEmitter &emitter, Operation *op) {
  return emitter.emitSimtConversionForm(op);
}

/// A printer shared by several classes, given the operator, intrinsic name
/// or device flag of one of them.
#define TOLVERN_PRINT_WITH(METHOD, ARGUMENT)                                 \
  [](OrvaneCEmitter &emitter, Operation *op) {                               \
    return succeeded(emitter.METHOD(op, ARGUMENT));                          \
  }

/// The cube setters written as one call with a cast per operand: the
/// class, the intrinsic and the parameter types, in operand order.
struct GenericCubeSetter {
  // Key of the entry. It is used twice: to register the class in the dispatch table, and to find
  // this entry again when an operation of the class is written.
  TypeID id;
  // Callee text as it goes to the call writer. It may carry a namespace qualifier, as the
  // tolverndsl_92 entries do, so it is not necessarily a bare identifier.
  const char *intrinsic;
  // Parameter types in operand order. The array has a fixed size of four, and slots past castCount
  // stay empty, so readers must limit themselves to castCount and not walk the whole array.
  std::array<StringRef, 4> casts;
  // Number of filled slots in casts. It is also the smallest operand count the setter accepts,
  // because each cast consumes one operand.
  unsigned castCount;
};

// Builds one table entry for a class. At most four types may be given, since the copy below writes
// into a four-element array without checking the bound; a setter with five parameters needs a
// larger array first.
template <typename OpTy>
GenericCubeSetter setter(const char *intrinsic,
                         std::initializer_list<StringRef> casts) {
  // The cast array starts empty and the count at zero, so the loop can use castCount both as the
  // write position and as the final length.
  GenericCubeSetter entry{TypeID::get<OpTy>(), intrinsic, {}, 0};
  // For the types uint16_t, uint16_t and uint32_t the loop fills slots 0 to 2 and leaves castCount
  // at 3. The stored references point to string literals, which live as long as the program, so
  // they stay valid after the initializer list is gone.
  for (StringRef type : casts)
    entry.casts[entry.castCount++] = type;
  return entry;
}

// Single source for the generic setters. getDispatchTable walks it to register the classes and
// emitGenericCubeSetter searches it to write them, so a new setter of this kind needs one entry
// here and no row in the dispatch table.
ArrayRef<GenericCubeSetter> getGenericCubeSetters() {
  // Entries are told apart by class, not by intrinsic. The two prequant setters both call
  // orv_set_l0c_copy_prequant, one with a single uint64_t and the other with float, uint16_t and
  // bool.
  static const GenericCubeSetter table[] = {
      setter<orvcube::SetGM2L1Loop1StrideOp>("orv_set_gm2l1_loop1_stride",
                                             {"uint64_t", "uint64_t"}),
      setter<orvcube::SetGM2L1Loop2StrideOp>("orv_set_gm2l1_loop2_stride",
                                             {"uint64_t", "uint64_t"}),
      setter<orvcube::SetGM2L1LoopSizeOp>("orv_set_gm2l1_loop_size",
                                          {"uint64_t", "uint64_t"}),
      setter<orvcube::SetGM2L1NzParaOp>(
          "orv_set_gm2l1_nz_para",
          {"uint16_t", "uint16_t", "uint16_t", "uint16_t"}),
      setter<orvcube::SetGM2L1PadOp>("orv_set_gm2l1_pad", {"uint32_t"}),
      setter<orvcube::SetL0CCopyNzParaOp>(
          "tolverndsl_92::tolverndsl_set_l0c_copy_nz_para",
          {"uint16_t", "uint16_t", "uint32_t"}),
      setter<orvcube::SetL0CCopyChannelParaOp>(
          "tolverndsl_92::tolverndsl_set_l0c_copy_channel_para", {"uint16_t"}),
      setter<orvcube::SetL0C2GMChannelParaOp>("orv_set_l0c2gm_channel_para",
                                              {"uint64_t"}),
      setter<orvcube::SetL0C2GMConfigOp>("orv_set_l0c2gm_config",
                                         {"uint64_t", "uint64_t", "bool"}),
      setter<orvcube::SetL0C2GMNz2ndOp>("orv_set_l0c2gm_nz2nd",
                                        {"uint64_t", "uint64_t", "uint64_t"}),
      setter<orvcube::SetL0C2GMQuantPostOp>("orv_set_l0c2gm_quant_post",
                                            {"uint64_t"}),
      setter<orvcube::SetL0C2GMReluAlphaOp>("orv_set_l0c2gm_relu_alpha",
                                            {"uint64_t"}),
      setter<orvcube::SetL0CCopyParamsOp>("orv_set_l0c_copy_params",
                                          {"uint16_t", "uint16_t", "uint16_t"}),
      setter<orvcube::SetL0CCopyPrequantOp>("orv_set_l0c_copy_prequant",
                                            {"uint64_t"}),
      setter<orvcube::SetL0CCopyPrequantScaleOp>(
          "orv_set_l0c_copy_prequant", {"float", "uint16_t", "bool"}),
      setter<orvcube::SetL12L0PaddingValOp>("orv_set_l12l0_padding_val",
                                            {"uint64_t"}),
      setter<orvcube::SetL12L0A3DPaddingOp>(
          "tolverndsl_92::tolverndsl_set_l12l0a_3d_padding", {"uint64_t"}),
      setter<orvcube::SetL13DPaddingOp>("orv_set_l13d_padding", {"uint64_t"}),
      setter<orvcube::SetL13DSizeOp>("orv_set_l13d_size", {"uint64_t"}),
      setter<orvcube::SetL3DRptBOp>("orv_set_l3d_rpt_b", {"uint64_t"}),
  };
  // The returned view refers to the function-local static array, so callers may keep it, and
  // pointers into it, for the rest of the process.
  return table;
}

/// A setter of the generic table: its first operands, one per cast.
bool emitGenericCubeSetter(OrvaneCEmitter &emitter, Operation *op) {
  // The handler receives only the operation, not the entry that registered it, so the entry is
  // looked up again by the class identity.
  TypeID id = op->getName().getTypeID();
  // The search is linear, which is enough for a table this small, and it ends at the first entry
  // with a matching class. With a duplicated class, only the earlier entry would ever be written.
  for (const GenericCubeSetter &entry : getGenericCubeSetters()) {
    if (entry.id != id)
      continue;
    // Narrows the fixed array to the filled part. For the one-parameter pad setter this gives a
    // view of length 1, so the three empty slots never turn into casts.
    ArrayRef<StringRef> casts(entry.casts.data(), entry.castCount);
    // This check has to come before take_front, which requires that many operands to exist.
    // Operands beyond the last cast are accepted and ignored: a three-cast setter with two
    // operands is rejected, while one with four passes and writes the first three.
    if (op->getNumOperands() < casts.size()) {
      op->emitError() << "cube setter requires " << casts.size()
                      << " operands";
      return false;
    }
    // After the check above, operands and casts have the same length, so the call writer can pair
    // them by position.
    SmallVector<Value, 4> operands(op->getOperands().take_front(casts.size()));
    return succeeded(
        emitter.emitCubeSetterCall(entry.intrinsic, operands, casts));
  }
  // The dispatch table uses this handler only for classes taken from the same table, so the loop
  // finds its entry before control gets here. Another class would fail at this point without a
  // diagnostic.
  return false;
}

/// A staged setter of one operand; a missing operand is reported.
template <LogicalResult (OrvaneCEmitter::*Setter)(StringRef, StringRef, Value)>
bool emitStagedCubeSetter(OrvaneCEmitter &emitter, Operation *op,
                          StringRef intrinsic, StringRef stagingType) {
  // Tested here so that the emitter method always gets an existing operand. Only operand 0 is
  // used; further operands are not looked at.
  if (op->getNumOperands() < 1) {
    op->emitError("cube setter requires an operand");
    return false;
  }
  // Calls the member function given as template argument. Both the scalar and the struct
  // configuration setter have this signature, so one wrapper with one operand check serves them,
  // and the choice between them is fixed at compile time.
  return succeeded((emitter.*Setter)(intrinsic, stagingType,
                                     op->getOperand(0)));
}

// The alpha setter has its own handler because its staging type depends on the operand: an f16
// value is staged as half, any other type as float. The struct setters have a fixed type and come
// from a macro instead.
bool emitLeakyReluAlphaSetter(OrvaneCEmitter &emitter, Operation *op) {
  // The operand count is tested before operand 0 is read, because the check for a missing operand
  // only follows in emitStagedCubeSetter. With no operands the choice falls to float, which is
  // never written, as that call reports the error first.
  StringRef stagingType =
      op->getNumOperands() && op->getOperand(0).getType().isF16() ? "half"
                                                                  : "float";
  return emitStagedCubeSetter<&OrvaneCEmitter::emitCubeScalarConfigSetter>(
      emitter, op, "orv_set_l0c2gm_lrelu_alpha", stagingType);
}

// Makes a handler for a setter staged through a configuration struct. The lambda captures nothing,
// which it needs to convert to a Handler, so both arguments must be constants such as string
// literals. The macro is undefined again right after the table.
#define TOLVERN_STRUCT_SETTER(INTRINSIC, CONFIG)                             \
  [](OrvaneCEmitter &emitter, Operation *op) {                               \
    return emitStagedCubeSetter<                                             \
        &OrvaneCEmitter::emitCubeStructConfigSetter>(emitter, op, INTRINSIC, \
                                                     CONFIG);                \
  }

/// The dispatch table: one row per operation class that can reach device
/// code.
const llvm::DenseMap<TypeID, Handler> &getDispatchTable() {
  // Built on the first call by the immediately invoked lambda and only read afterwards. The
  // language guarantees that initialising a function-local static happens once, even when several
  // threads make the first call together.
  static const llvm::DenseMap<TypeID, Handler> table = [] {
    // The order of rows matters only when a class is listed twice, since insertion keeps the
    // first. Rows are grouped by the writer they use; an emitter method returning LogicalResult is
    // wrapped so that it fits the bool result of a handler.
    const DispatchRow rows[] = {
        // Native dumps.
        row<orvscalar::DumpTensorOp>(
            printWith<&OrvaneCEmitter::emitNativeDumpOp>),
        row<orvvec::DumpTensorOp>(printWith<&OrvaneCEmitter::emitNativeDumpOp>),
        row<orvvec::DumpRegOp>(printWith<&OrvaneCEmitter::emitNativeDumpOp>),
        // Scalar-unit, memory and storage forms.
        row<velkir::ExtractPointerOp>(emitScalarUnit),
        row<orvscalar::GetBlockIdxOp>(emitScalarUnit),
        row<orvscalar::GetBlockNumOp>(emitScalarUnit),
        row<orvscalar::GetSubBlockDimOp>(emitScalarUnit),
        row<orvscalar::GetSubBlockIdOp>(emitScalarUnit),
        row<orvscalar::GetCoreIdOp>(emitScalarUnit),
        row<orvscalar::GetSystemCycleOp>(emitScalarUnit),
        row<orvscalar::GetStatusOp>(emitScalarUnit),
        row<orvscalar::GetVfLenOp>(emitScalarUnit),
        row<orvscalar::IsAicOp>(emitScalarUnit),
        row<orvscalar::IsAivOp>(emitScalarUnit),
        row<orvscalar::DcciSingleOp>(emitScalarUnit),
        row<orvscalar::DcciEntireOutOp>(emitScalarUnit),
        row<orvscalar::DcciEntireAtomicOp>(emitScalarUnit),
        row<orvscalar::GetSqueezeStatusOp>(emitScalarUnit),
        row<orvscalar::DciOp>(emitScalarUnit),
        row<orvscalar::BindGmPtrOp>(emitScalarUnit),
        row<orvscalar::BindLocalPtrOp>(emitScalarUnit),
        row<orvscalar::BitcastMemRefOp>(emitScalarUnit),
        row<orvscalar::DebugStoreScalarOp>(emitScalarUnit),
        row<orvscalar::MemRefStoreOp>(emitScalarUnit),
        row<orvscalar::TryWaitOp>(emitScalarUnit),
        row<orvscalar::PopcOp>(emitScalarUnit),
        row<orvscalar::ClzOp>(emitScalarUnit),
        row<orvscalar::ZeroBitsCntOp>(emitScalarUnit),
        row<orvscalar::FfsOp>(emitScalarUnit),
        row<orvscalar::FfzOp>(emitScalarUnit),
        row<orvscalar::SflbitsOp>(emitScalarUnit),
        row<orvscalar::SetNthbitOp>(emitScalarUnit),
        row<orvscalar::ClearNthbitOp>(emitScalarUnit),
        row<orvscalar::Float2Int32Op>(emitScalarUnit),
        row<orvscalar::ScalarPtrOp>(emitScalarUnit),
        row<orvscalar::LoadDevOp>(emitScalarUnit),
        row<orvscalar::StoreDevOp>(emitScalarUnit),
        row<orvscalar::AtomicAddOp>(emitScalarUnit),
        row<orvscalar::AtomicSubOp>(emitScalarUnit),
        row<orvscalar::AtomicExchOp>(emitScalarUnit),
        row<orvscalar::AtomicMaxOp>(emitScalarUnit),
        row<orvscalar::AtomicMinOp>(emitScalarUnit),
        row<orvscalar::AtomicAndOp>(emitScalarUnit),
        row<orvscalar::AtomicOrOp>(emitScalarUnit),
        row<orvscalar::AtomicXorOp>(emitScalarUnit),
        row<orvscalar::AtomicIncOp>(emitScalarUnit),
        row<orvscalar::AtomicDecOp>(emitScalarUnit),
        row<orvscalar::AtomicCasOp>(emitScalarUnit),
        row<velkir::ExtractAddressOp>(emitScalarUnit),
        row<orvscalar::XcommInitOp>(emitScalarUnit),
        row<orvscalar::WriteNbiOp>(emitScalarUnit),
        row<orvscalar::ReadNbiOp>(emitScalarUnit),
        row<orvscalar::XcommDrainOp>(emitScalarUnit),
        row<memref::AllocOp>(emitScalarUnit),
        row<memref::StoreOp>(emitScalarUnit),
        row<memref::LoadOp>(emitScalarUnit),
        row<orvvec::SsbufLoadOp>(emitScalarUnit),
        row<orvcube::SsbufLoadOp>(emitScalarUnit),
        row<orvvec::SsbufStoreOp>(emitScalarUnit),
        row<orvcube::SsbufStoreOp>(emitScalarUnit),
        row<velkir::ScalarStorageCastOp>(emitScalarUnit),
        row<velkir::AllocArrayOp>(emitScalarUnit),
        row<velkir::ArrayStoreOp>(emitScalarUnit),
        row<velkir::ArrayLoadOp>(emitScalarUnit),
        // VF regions.
        row<orvvec::VfOp>([](OrvaneCEmitter &e, Operation *op) {
          // The cast cannot fail, because the row is found only for operations of this very class.
          // The same holds for the other lambdas in this table, and it breaks if a row's class and
          // the class in its cast are changed separately.
          return e.emitVfCall(cast<orvvec::VfOp>(op));
        }),
        row<orvsimt::VfOp>([](OrvaneCEmitter &e, Operation *op) {
          // Both dialects have a VfOp, and each goes to its own call writer. The qualified names
          // in the row and in the cast must agree.
          return e.emitSimtVfCall(cast<orvsimt::VfOp>(op));
        }),
        // SIMT forms: operations, math, conversions and short vectors.
        row<orvsimt::ThreadIdxOp>(emitSimt),
        row<orvsimt::ThreadDimOp>(emitSimt),
        row<orvsimt::BlockIdxOp>(emitSimt),
        row<orvsimt::BlockDimOp>(emitSimt),
        row<orvsimt::LoadOp>(emitSimt),
        row<orvsimt::StoreOp>(emitSimt),
        row<orvsimt::SyncthreadsOp>(emitSimt),
        row<orvsimt::ThreadfenceOp>(emitSimt),
        row<orvsimt::ThreadfenceBlockOp>(emitSimt),
        row<orvsimt::ReduceAddOp>(emitSimt),
        row<orvsimt::ReduceMaxOp>(emitSimt),
        row<orvsimt::ReduceMinOp>(emitSimt),
        row<orvsimt::ShflOp>(emitSimt),
        row<orvsimt::ShflUpOp>(emitSimt),
        row<orvsimt::ShflDownOp>(emitSimt),
        row<orvsimt::ShflXorOp>(emitSimt),
        row<orvsimt::AllOp>(emitSimt),
        row<orvsimt::AnyOp>(emitSimt),
        row<orvsimt::BallotOp>(emitSimt),
        row<orvsimt::ActivemaskOp>(emitSimt),
        row<orvsimt::LaneIdOp>(emitSimt),
        row<orvsimt::LanemaskEqOp>(emitSimt),
        row<orvsimt::LanemaskLeOp>(emitSimt),
        row<orvsimt::LanemaskLtOp>(emitSimt),
        row<orvsimt::LanemaskGeOp>(emitSimt),
        row<orvsimt::LanemaskGtOp>(emitSimt),
        row<orvsimt::CacheLoadOp>(emitSimt),
        row<orvsimt::CacheStoreOp>(emitSimt),
        row<orvsimt::NopOp>(emitSimt),
        row<orvsimt::WarpSizeOp>(emitSimt),
        row<orvsimt::DcciSingleOp>(emitSimt),
        row<orvsimt::AtomicOp>(emitSimt),
        row<orvsimt::PowOp>(emitSimtMath),
        row<orvsimt::Atan2Op>(emitSimtMath),
        row<orvsimt::FminOp>(emitSimtMath),
        row<orvsimt::FmaxOp>(emitSimtMath),
        row<orvsimt::FmodOp>(emitSimtMath),
        row<orvsimt::MathUnaryOp>(emitSimtMath),
        row<orvsimt::MathBinaryOp>(emitSimtMath),
        row<orvsimt::MathTernaryOp>(emitSimtMath),
        row<orvsimt::MathMultiOp>(emitSimtMath),
        row<orvsimt::MathQuaternaryOp>(emitSimtMath),
        row<orvsimt::SqrtOp>(emitSimtMath),
        row<orvsimt::RsqrtOp>(emitSimtMath),
        row<orvsimt::ExpOp>(emitSimtMath),
        row<orvsimt::LogOp>(emitSimtMath),
        row<orvsimt::AbsOp>(emitSimtMath),
        row<orvsimt::SinOp>(emitSimtMath),
        row<orvsimt::CosOp>(emitSimtMath),
        row<orvsimt::TanOp>(emitSimtMath),
        row<orvsimt::TanhOp>(emitSimtMath),
        row<orvsimt::FloorOp>(emitSimtMath),
        row<orvsimt::CeilOp>(emitSimtMath),
        row<orvsimt::TruncOp>(emitSimtMath),
        row<orvsimt::Exp2Op>(emitSimtMath),
        row<orvsimt::Exp10Op>(emitSimtMath),
        row<orvsimt::Log2Op>(emitSimtMath),
        row<orvsimt::Log10Op>(emitSimtMath),
        row<orvsimt::NanOp>(emitSimtConversion),
        row<orvsimt::VectorPackOp>(emitSimtConversion),
        row<orvsimt::VectorExtractOp>(emitSimtConversion),
        row<orvsimt::BitcastOp>(emitSimtConversion),
        row<orvsimt::CastOp>(emitSimtConversion),
        // Structured control flow.
        row<scf::ForOp>([](OrvaneCEmitter &e, Operation *op) {
          // The control-flow writers take the typed operation and return bool, so they need a cast
          // but no conversion of the result.
          return e.emitForOp(cast<scf::ForOp>(op));
        }),
        row<scf::IfOp>([](OrvaneCEmitter &e, Operation *op) {
          return e.emitIfOp(cast<scf::IfOp>(op));
        }),
        row<scf::WhileOp>([](OrvaneCEmitter &e, Operation *op) {
          // Of the structured control-flow classes, the loops and the conditional have writers. A
          // yield that reaches the dispatcher succeeds without writing anything, so it is not
          // reported as unsupported.
          return e.emitWhileOp(cast<scf::WhileOp>(op));
        }),
        row<scf::YieldOp>([](OrvaneCEmitter &, Operation *) { return true; }),
        // The unit initialisations restate the kernel prologue.
        row<orvvec::InitOp>(emitScopedKernelPrologue),
        row<orvcube::CubeInitOp>(emitScopedKernelPrologue),
        // Cube and vector control forms.
        row<orvvec::CreateMaskOp>([](OrvaneCEmitter &e, Operation *op) {
          return e.emitCreateMask(cast<orvvec::CreateMaskOp>(op));
        }),
        row<orvvec::SqueezeStoreRegOp>([](OrvaneCEmitter &e, Operation *op) {
          // This printer takes the untyped operation and returns LogicalResult, hence the
          // conversion to bool in place of the cast used by its neighbours.
          return succeeded(e.emitSqueezeStoreRegOp(op));
        }),
        row<orvvec::SyncNotifyOp>([](OrvaneCEmitter &e, Operation *op) {
          // The vector and cube notifications print the same intrinsic name but are different
          // classes with separate writers, so the name is passed in while the writer is chosen by
          // the row.
          return e.emitSyncNotifyCall(cast<orvvec::SyncNotifyOp>(op),
                                      "orv_sync_notify");
        }),
        row<orvvec::SyncWaitOp>([](OrvaneCEmitter &e, Operation *op) {
          // The name must stay the counterpart of the one in the notify row above: notify and wait
          // are separate operations whose calls have to pair up in the generated code.
          return e.emitSyncWaitCall(cast<orvvec::SyncWaitOp>(op),
                                    "orv_sync_wait");
        }),
        row<orvcube::CubeSyncNotifyOp>([](OrvaneCEmitter &e, Operation *op) {
          return e.emitCubeSyncNotifyCall(cast<orvcube::CubeSyncNotifyOp>(op),
                                          "orv_sync_notify");
        }),
        row<orvcube::CubeSyncWaitOp>([](OrvaneCEmitter &e, Operation *op) {
          // Same intrinsic as the vector wait, reached through the cube writer because the
          // operation class differs.
          return e.emitCubeSyncWaitCall(cast<orvcube::CubeSyncWaitOp>(op),
                                        "orv_sync_wait");
        }),
        row<orvvec::SyncPipeOp>([](OrvaneCEmitter &e, Operation *op) {
          // SyncPipeOp exists in the vector and in the cube dialect. Each has its own row and its
          // own writer, and only the qualified class name keeps them apart.
          return e.emitSyncPipe(cast<orvvec::SyncPipeOp>(op));
        }),
        row<orvcube::SyncPipeOp>([](OrvaneCEmitter &e, Operation *op) {
          return e.emitCubeSyncPipe(cast<orvcube::SyncPipeOp>(op));
        }),
        row<orvvec::MemBarOp>(emitControl),
        row<orvvec::SyncAllOp>(emitControl),
        row<orvcube::SyncAllOp>(emitControl),
        row<orvcube::EnableZf32Op>(emitControl),
        row<orvcube::SetZf32RoundModeOp>(emitControl),
        row<orvcube::SetFp32ModeOp>(emitControl),
        row<orvcube::EnableZuf8Op>(emitControl),
        row<orvcube::EnableFp8Op>(emitControl),
        row<orvcube::SetMmadDirectionOp>(emitControl),
        // Forms shared with host code.
        row<velkir::ExtractDimOp>([](OrvaneCEmitter &e, Operation *op) {
          // This writer is a free function taking the emitter as an argument rather than an
          // emitter method, so printWith does not fit and the call is spelled out here.
          return succeeded(emitExtractDim(e, cast<velkir::ExtractDimOp>(op)));
        }),
        row<velkir::DataStructAllocOp>([](OrvaneCEmitter &e, Operation *op) {
          // Also a free function. Allocation is the only data-structure operation handled this
          // way; reading and writing fields go through emitter methods with rows further down.
          return succeeded(
              emitDataStructAlloc(e, cast<velkir::DataStructAllocOp>(op)));
        }),
        // Functional forms that must not reach translation.
        row<orvvec::VMaddOp>(rejectFunctionalForm),
        row<orvvec::VMulaOp>(rejectFunctionalForm),
        row<orvvec::VAxpyOp>(rejectFunctionalForm),
        // Scalar arithmetic, constants, casts and comparisons.
        row<arith::MulIOp>(TOLVERN_PRINT_WITH(emitMulIOp, "*")),
        row<arith::AddIOp>(TOLVERN_PRINT_WITH(emitAddIOp, "+")),
        row<arith::SubIOp>(TOLVERN_PRINT_WITH(emitSubIOp, "-")),
        row<arith::MulFOp>(TOLVERN_PRINT_WITH(emitMulFOp, "*")),
        row<arith::AddFOp>(TOLVERN_PRINT_WITH(emitAddFOp, "+")),
        row<arith::SubFOp>(TOLVERN_PRINT_WITH(emitSubFOp, "-")),
        row<arith::DivFOp>(TOLVERN_PRINT_WITH(emitDivFOp, "/")),
        row<arith::RemSIOp>(TOLVERN_PRINT_WITH(emitRemSIOp, "%")),
        row<arith::DivSIOp>(TOLVERN_PRINT_WITH(emitDivSIOp, "/")),
        row<arith::AndIOp>(TOLVERN_PRINT_WITH(emitAndIOp, "&")),
        row<arith::OrIOp>(TOLVERN_PRINT_WITH(emitOrIOp, "|")),
        row<arith::XOrIOp>(TOLVERN_PRINT_WITH(emitXOrIOp, "^")),
        row<arith::RemUIOp>(TOLVERN_PRINT_WITH(emitRemUIOp, "%")),
        row<arith::DivUIOp>(TOLVERN_PRINT_WITH(emitDivUIOp, "/")),
        row<arith::NegFOp>(printWith<&OrvaneCEmitter::emitNegFOp>),
        row<arith::ConstantOp>(printWith<&OrvaneCEmitter::emitConstantOp>),
        row<arith::IndexCastOp>(printWith<&OrvaneCEmitter::emitIndexCastOp>),
        row<arith::TruncIOp>(printWith<&OrvaneCEmitter::emitTruncIOp>),
        row<arith::ExtSIOp>(printWith<&OrvaneCEmitter::emitExtSIOp>),
        row<arith::IndexCastUIOp>(
            printWith<&OrvaneCEmitter::emitIndexCastUIOp>),
        row<arith::ExtUIOp>(printWith<&OrvaneCEmitter::emitExtUIOp>),
        row<arith::UIToFPOp>(printWith<&OrvaneCEmitter::emitUIToFPOp>),
        row<arith::ExtFOp>(printWith<&OrvaneCEmitter::emitExtFOp>),
        row<arith::TruncFOp>(printWith<&OrvaneCEmitter::emitTruncFOp>),
        row<arith::SIToFPOp>(printWith<&OrvaneCEmitter::emitSIToFPOp>),
        row<arith::FPToSIOp>(printWith<&OrvaneCEmitter::emitFPToSIOp>),
        row<arith::FPToUIOp>(printWith<&OrvaneCEmitter::emitFPToUIOp>),
        row<arith::BitcastOp>(printWith<&OrvaneCEmitter::emitBitcastOp>),
        row<arith::CmpFOp>(printWith<&OrvaneCEmitter::emitCmpFOp>),
        row<arith::CmpIOp>(printWith<&OrvaneCEmitter::emitCmpIOp>),
        row<arith::SelectOp>(printWith<&OrvaneCEmitter::emitSelectOp>),
        row<arith::MinUIOp>(TOLVERN_PRINT_WITH(emitMinUIOp, "<")),
        row<arith::MaxUIOp>(TOLVERN_PRINT_WITH(emitMaxUIOp, ">")),
        row<arith::MinSIOp>(TOLVERN_PRINT_WITH(emitMinSIOp, "<")),
        row<arith::MaxSIOp>(TOLVERN_PRINT_WITH(emitMaxSIOp, ">")),
        row<arith::MinNumFOp>(TOLVERN_PRINT_WITH(emitMinNumFOp, true)),
        row<arith::MaxNumFOp>(TOLVERN_PRINT_WITH(emitMaxNumFOp, true)),
        row<arith::RemFOp>(TOLVERN_PRINT_WITH(emitRemFOp, true)),
        row<arith::ShLIOp>(printWith<&OrvaneCEmitter::emitShiftOp>),
        row<arith::ShRUIOp>(printWith<&OrvaneCEmitter::emitShiftOp>),
        row<arith::ShRSIOp>(printWith<&OrvaneCEmitter::emitShiftOp>),
        row<arith::CeilDivUIOp>(
            printWith<&OrvaneCEmitter::emitRoundedDivisionOp>),
        row<arith::CeilDivSIOp>(
            printWith<&OrvaneCEmitter::emitRoundedDivisionOp>),
        row<arith::FloorDivSIOp>(
            printWith<&OrvaneCEmitter::emitRoundedDivisionOp>),
        row<arith::MinimumFOp>(
            printWith<&OrvaneCEmitter::emitMinimumMaximumFOp>),
        row<arith::MaximumFOp>(
            printWith<&OrvaneCEmitter::emitMinimumMaximumFOp>),
        // Vector addressing, aligned loads and stores.
        row<orvvec::AddrGenOp>(printWith<&OrvaneCEmitter::emitAddrGenOp>),
        row<orvvec::LoadAlignOp>(printWith<&OrvaneCEmitter::emitLoadAlignOp>),
        row<orvvec::LoadAlignUpsampleOp>(
            printWith<&OrvaneCEmitter::emitLoadAlignUpsampleOp>),
        row<orvvec::LoadAlignDownsampleOp>(
            printWith<&OrvaneCEmitter::emitLoadAlignDownsampleOp>),
        row<orvvec::LoadAlignBrcOp>(
            printWith<&OrvaneCEmitter::emitLoadAlignBrcOp>),
        row<orvvec::LoadAlignDeintlvOp>(
            printWith<&OrvaneCEmitter::emitLoadAlignDeintlvOp>),
        row<orvvec::LoadAlignUnpackOp>(
            printWith<&OrvaneCEmitter::emitLoadAlignUnpackOp>),
        row<orvvec::LoadAlignMaskOp>(
            printWith<&OrvaneCEmitter::emitLoadAlignMaskOp>),
        row<orvvec::LoadAlignStridedOp>(
            printWith<&OrvaneCEmitter::emitLoadAlignStridedOp>),
        row<orvvec::StoreAlignOp>(printWith<&OrvaneCEmitter::emitStoreAlignOp>),
        row<orvvec::StoreAlignFirstOp>(
            printWith<&OrvaneCEmitter::emitStoreAlignFirstOp>),
        row<orvvec::StoreAlignPackOp>(
            printWith<&OrvaneCEmitter::emitStoreAlignPackOp>),
        row<orvvec::StoreAlignInterleaveOp>(
            printWith<&OrvaneCEmitter::emitStoreAlignInterleaveOp>),
        row<orvvec::StoreAlignMaskOp>(
            printWith<&OrvaneCEmitter::emitStoreAlignMaskOp>),
        row<orvvec::StoreAlignStridedOp>(
            printWith<&OrvaneCEmitter::emitStoreAlignStridedOp>),
        // Vector element-wise binary operations.
        row<orvvec::VAddOp>(TOLVERN_PRINT_WITH(emitVectorBinaryOp, "orv_add")),
        row<orvvec::VSubOp>(TOLVERN_PRINT_WITH(emitVectorBinaryOp, "orv_sub")),
        row<orvvec::VMulOp>(TOLVERN_PRINT_WITH(emitVectorBinaryOp, "orv_mul")),
        row<orvvec::VDivOp>(emitVectorDivision),
        row<orvvec::VMaxOp>(TOLVERN_PRINT_WITH(emitVectorBinaryOp, "orv_max")),
        row<orvvec::VMinOp>(TOLVERN_PRINT_WITH(emitVectorBinaryOp, "orv_min")),
        row<orvvec::VAbsSubOp>(
            TOLVERN_PRINT_WITH(emitVectorBinaryOp, "orv_abs_sub")),
        row<orvvec::VPreluOp>(
            TOLVERN_PRINT_WITH(emitVectorBinaryOp, "orv_prelu")),
        row<orvvec::VExpSubOp>(
            TOLVERN_PRINT_WITH(emitVectorBinaryOp, "orv_exp_sub")),
        row<orvvec::VAndOp>(printWith<&OrvaneCEmitter::emitVectorAndOp>),
        row<orvvec::VXorOp>(printWith<&OrvaneCEmitter::emitVectorXorOp>),
        row<orvvec::VSelectOp>(printWith<&OrvaneCEmitter::emitVectorSelectOp>),
        row<orvvec::VOrOp>(printWith<&OrvaneCEmitter::emitVectorOrOp>),
        row<orvvec::VShlOp>(printWith<&OrvaneCEmitter::emitVShlOp>),
        row<orvvec::VShrOp>(printWith<&OrvaneCEmitter::emitVShrOp>),
        // Vector two-address multiply-accumulates, compares and mask logic,
        // pack and carry forms, unary operations and reductions, duplicates,
        // scalar operands, casts, interleaves, arange and histograms.
        row<orvvec::VMaddTwoAddressOp>(
            printWith<&OrvaneCEmitter::emitMaddTwoAddressOp>),
        row<orvvec::VMulaTwoAddressOp>(
            printWith<&OrvaneCEmitter::emitMulaTwoAddressOp>),
        row<orvvec::VCmpGtOp>(
            TOLVERN_PRINT_WITH(emitVectorCompareOp, "orv_gt")),
        row<orvvec::VCmpGeOp>(
            TOLVERN_PRINT_WITH(emitVectorCompareOp, "orv_ge")),
        row<orvvec::VCmpEqOp>(
            TOLVERN_PRINT_WITH(emitVectorCompareOp, "orv_eq")),
        row<orvvec::VCmpLeOp>(
            TOLVERN_PRINT_WITH(emitVectorCompareOp, "orv_le")),
        row<orvvec::VCmpLtOp>(
            TOLVERN_PRINT_WITH(emitVectorCompareOp, "orv_lt")),
        row<orvvec::VCmpNeOp>(
            TOLVERN_PRINT_WITH(emitVectorCompareOp, "orv_ne")),
        row<orvvec::MaskAndOp>(printWith<&OrvaneCEmitter::emitMaskAndOp>),
        row<orvvec::MaskOrOp>(printWith<&OrvaneCEmitter::emitMaskOrOp>),
        row<orvvec::MaskXorOp>(printWith<&OrvaneCEmitter::emitMaskXorOp>),
        row<orvvec::MaskNotOp>(printWith<&OrvaneCEmitter::emitMaskNotOp>),
        row<orvvec::VPackOp>(printWith<&OrvaneCEmitter::emitVPackOp>),
        row<orvvec::VUnpackOp>(printWith<&OrvaneCEmitter::emitVUnpackOp>),
        row<orvvec::VUnsqueezeOp>(printWith<&OrvaneCEmitter::emitUnsqueezeOp>),
        row<orvvec::VAddcOp>(printWith<&OrvaneCEmitter::emitAddcOp>),
        row<orvvec::VSubcOp>(printWith<&OrvaneCEmitter::emitSubcOp>),
        row<orvvec::VMullOp>(printWith<&OrvaneCEmitter::emitMullOp>),
        row<orvvec::VExpOp>(TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_exp")),
        row<orvvec::VLnOp>(TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_ln")),
        row<orvvec::VSqrtOp>(TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_sqrt")),
        row<orvvec::VReluOp>(TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_relu")),
        row<orvvec::VAbsOp>(TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_abs")),
        row<orvvec::VNegOp>(TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_neg")),
        row<orvvec::VNotOp>(TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_not")),
        row<orvvec::VCopyOp>(TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_copy")),
        row<orvvec::VCeilOp>(TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_ceil")),
        row<orvvec::VFloorOp>(
            TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_floor")),
        row<orvvec::VTruncOp>(
            TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_trunc")),
        row<orvvec::VRoundOp>(
            TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_round")),
        row<orvvec::VRintOp>(TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_rint")),
        row<orvvec::ReduceMaxOp>(
            TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_reduce_max")),
        row<orvvec::ReduceSumOp>(
            TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_reduce_sum")),
        row<orvvec::ReduceMinOp>(
            TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_reduce_min")),
        row<orvvec::ReduceMaxDatablockOp>(
            TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_reduce_max_datablock")),
        row<orvvec::ReduceSumDatablockOp>(
            TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_reduce_sum_datablock")),
        row<orvvec::ReduceMinDatablockOp>(
            TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_reduce_min_datablock")),
        row<orvvec::PairReduceSumOp>(
            TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_pair_reduce_sum")),
        row<orvvec::DuplicateOp>(printWith<&OrvaneCEmitter::emitDuplicateOp>),
        row<orvvec::DuplicateScalarOp>(
            printWith<&OrvaneCEmitter::emitDuplicateScalarOp>),
        row<orvvec::DuplicateScalarNomaskOp>(
            printWith<&OrvaneCEmitter::emitDuplicateScalarNoMaskOp>),
        row<orvvec::VMulScalarOp>(
            TOLVERN_PRINT_WITH(emitVectorScalarOp, "orv_mul_scalar")),
        row<orvvec::VAddScalarOp>(
            TOLVERN_PRINT_WITH(emitVectorScalarOp, "orv_add_scalar")),
        row<orvvec::VMaxScalarOp>(
            TOLVERN_PRINT_WITH(emitVectorScalarOp, "orv_max_scalar")),
        row<orvvec::VMinScalarOp>(
            TOLVERN_PRINT_WITH(emitVectorScalarOp, "orv_min_scalar")),
        row<orvvec::VLeakyReluOp>(
            TOLVERN_PRINT_WITH(emitVectorScalarOp, "orv_leakyrelu")),
        row<orvvec::VCmpEqScalarOp>(
            TOLVERN_PRINT_WITH(emitVectorCompareScalarOp, "orv_eq_scalar")),
        row<orvvec::VCmpGtScalarOp>(
            TOLVERN_PRINT_WITH(emitVectorCompareScalarOp, "orv_gt_scalar")),
        row<orvvec::VCmpGeScalarOp>(
            TOLVERN_PRINT_WITH(emitVectorCompareScalarOp, "orv_ge_scalar")),
        row<orvvec::VCmpLtScalarOp>(
            TOLVERN_PRINT_WITH(emitVectorCompareScalarOp, "orv_lt_scalar")),
        row<orvvec::VCmpLeScalarOp>(
            TOLVERN_PRINT_WITH(emitVectorCompareScalarOp, "orv_le_scalar")),
        row<orvvec::VCmpNeScalarOp>(
            TOLVERN_PRINT_WITH(emitVectorCompareScalarOp, "orv_ne_scalar")),
        row<orvvec::VAxpyTwoAddressOp>(
            printWith<&OrvaneCEmitter::emitAxpyTwoAddressOp>),
        row<orvvec::VCastOp>(printWith<&OrvaneCEmitter::emitVCastOp>),
        row<orvvec::VReinterpretOp>(
            printWith<&OrvaneCEmitter::emitReinterpretOp>),
        row<orvvec::IntlvOp>(printWith<&OrvaneCEmitter::emitInterleaveOp>),
        row<orvvec::DeintlvOp>(printWith<&OrvaneCEmitter::emitDeinterleaveOp>),
        row<orvvec::MaskInterleaveOp>(
            printWith<&OrvaneCEmitter::emitMaskInterleaveOp>),
        row<orvvec::MaskDeinterleaveOp>(
            printWith<&OrvaneCEmitter::emitMaskDeinterleaveOp>),
        row<orvvec::VSqueezeOp>(
            TOLVERN_PRINT_WITH(emitVectorUnaryOp, "orv_squeeze")),
        row<orvvec::VArangeOp>(printWith<&OrvaneCEmitter::emitVArangeOp>),
        row<orvvec::VFrequencyHistogramOp>(
            printWith<&OrvaneCEmitter::emitVFrequencyHistogramOp>),
        row<orvvec::VCumulativeHistogramOp>(
            printWith<&OrvaneCEmitter::emitVCumulativeHistogramOp>),
        // Vector data movement.
        row<orvvec::CopyGM2UBOp>(printWith<&OrvaneCEmitter::emitCopyGM2UBOp>),
        row<orvvec::CopyGM2UBLoopOp>(
            printWith<&OrvaneCEmitter::emitCopyGM2UBLoopOp>),
        row<orvvec::CopyGM2UBNDDMAOp>(
            printWith<&OrvaneCEmitter::emitCopyGM2UBNDDMAOp>),
        row<orvvec::SetCopyPadValOp>(
            printWith<&OrvaneCEmitter::emitSetCopyPadValOp>),
        row<orvvec::CopyUB2GMOp>(printWith<&OrvaneCEmitter::emitCopyUB2GMOp>),
        row<orvvec::CopyUB2L1Op>(printWith<&OrvaneCEmitter::emitCopyUB2L1Op>),
        row<orvvec::CopyUB2L1StridedOp>(
            printWith<&OrvaneCEmitter::emitCopyUB2L1StridedOp>),
        // Cube multiply-accumulate and L0C output copies.
        row<orvcube::MmadOp>(printWith<&OrvaneCEmitter::emitMmadOp>),
        row<orvcube::CopyL0C2GMOp>(
            printWith<&OrvaneCEmitter::emitCopyL0C2GMOp>),
        row<orvcube::CopyL0C2UBOp>(
            printWith<&OrvaneCEmitter::emitCopyL0C2UBOp>),
        row<orvcube::CopyL0C2L1Op>(
            printWith<&OrvaneCEmitter::emitCopyL0C2L1Op>),
        // Cube GM to L1 copies and L1 fills.
        row<orvcube::CopyGM2L1Op>(printWith<&OrvaneCEmitter::emitCopyGM2L1Op>),
        row<orvcube::CopyGM2L1BurstOp>(
            printWith<&OrvaneCEmitter::emitCopyGM2L1BurstOp>),
        row<orvcube::CopyGM2L1BurstLoopOp>(
            printWith<&OrvaneCEmitter::emitCopyGM2L1BurstLoopOp>),
        row<orvcube::CopyGM2L1HighDimOp>(
            printWith<&OrvaneCEmitter::emitCopyGM2L1HighDimOp>),
        row<orvcube::FillL1Op>(printWith<&OrvaneCEmitter::emitFillL1Op>),
        // Cube L1 outbound copies.
        row<orvcube::CopyL12GMOp>(printWith<&OrvaneCEmitter::emitCopyL12GMOp>),
        row<orvcube::CopyL12L0AOp>(
            printWith<&OrvaneCEmitter::emitCopyL12L0AOp>),
        row<orvcube::CopyL13DToL0AOp>(
            printWith<&OrvaneCEmitter::emitCopyL13DToL0AOp>),
        row<orvcube::CopyL12L0BOp>(
            printWith<&OrvaneCEmitter::emitCopyL12L0BOp>),
        row<orvcube::CopyL12L0BTransOp>(
            printWith<&OrvaneCEmitter::emitCopyL12L0BTransOp>),
        row<orvcube::CopyL12BTOp>(printWith<&OrvaneCEmitter::emitCopyL12BTOp>),
        row<orvcube::CopyL12BTSizeOp>(
            printWith<&OrvaneCEmitter::emitCopyL12BTSizeOp>),
        row<orvcube::CopyL12FBOp>(printWith<&OrvaneCEmitter::emitCopyL12FBOp>),
        row<orvcube::CopyL12FBSizeOp>(
            printWith<&OrvaneCEmitter::emitCopyL12FBSizeOp>),
        row<orvcube::CopyL12UBOp>(printWith<&OrvaneCEmitter::emitCopyL12UBOp>),
        // Data-struct access, busy waits, unaligned and indexed vector
        // access, synchronization and locks, and the staged cube setters
        // (the generic setters follow from their own table below).
        row<velkir::DataStructGetOp>(
            printWith<&OrvaneCEmitter::emitDataStructGetOp>),
        row<velkir::DataStructSetOp>(
            printWith<&OrvaneCEmitter::emitDataStructSetOp>),
        row<velkir::DataStructRefLoadOp>(
            printWith<&OrvaneCEmitter::emitDataStructRefLoadOp>),
        row<velkir::DataStructRefStoreOp>(
            printWith<&OrvaneCEmitter::emitDataStructRefStoreOp>),
        row<orvscalar::CubeBusyWaitOp>(
            printWith<&OrvaneCEmitter::emitCubeBusyWaitOp>),
        row<orvscalar::VecBusyWaitOp>(
            printWith<&OrvaneCEmitter::emitVecBusyWaitOp>),
        row<orvvec::LoadUnalignInitOp>(
            printWith<&OrvaneCEmitter::emitLoadUnalignInitOp>),
        row<orvvec::LoadUnalignOp>(
            printWith<&OrvaneCEmitter::emitLoadUnalignOp>),
        row<orvvec::StoreUnalignBeginOp>(
            printWith<&OrvaneCEmitter::emitStoreUnalignBeginOp>),
        row<orvvec::StoreUnalignOp>(
            printWith<&OrvaneCEmitter::emitStoreUnalignOp>),
        row<orvvec::StoreUnalignPostOp>(
            printWith<&OrvaneCEmitter::emitStoreUnalignPostOp>),
        row<orvvec::StoreAlignSqueezeStatusOp>(
            printWith<&OrvaneCEmitter::emitStoreAlignSqueezeStatusOp>),
        row<orvvec::UpdateMaskOp>(printWith<&OrvaneCEmitter::emitUpdateMaskOp>),
        row<orvvec::VGatherOp>(printWith<&OrvaneCEmitter::emitGatherOp>),
        row<orvvec::VGatherRegOp>(printWith<&OrvaneCEmitter::emitGatherRegOp>),
        row<orvvec::VGatherDatablockOp>(
            printWith<&OrvaneCEmitter::emitGatherDatablockOp>),
        row<orvvec::VScatterOp>(printWith<&OrvaneCEmitter::emitScatterOp>),
        row<orvvec::SyncIntraArriveOp>(
            TOLVERN_PRINT_WITH(emitSyncIntraArriveOp, "orv_sync_intra_arrive")),
        row<orvvec::SyncIntraWaitOp>(
            TOLVERN_PRINT_WITH(emitSyncIntraWaitOp, "orv_sync_intra_wait")),
        row<orvvec::GetBufOp>(TOLVERN_PRINT_WITH(emitGetBufOp, "orv_lock")),
        row<orvvec::ReleaseBufOp>(
            TOLVERN_PRINT_WITH(emitReleaseBufOp, "orv_unlock")),
        row<orvvec::SyncBlockArriveOp>(
            printWith<&OrvaneCEmitter::emitSyncBlockArriveOp>),
        row<orvvec::SyncBlockWaitOp>(
            printWith<&OrvaneCEmitter::emitSyncBlockWaitOp>),
        row<orvcube::SyncIntraArriveOp>(TOLVERN_PRINT_WITH(
            emitCubeSyncIntraArriveOp, "orv_sync_intra_arrive")),
        row<orvcube::SyncIntraWaitOp>(
            TOLVERN_PRINT_WITH(emitCubeSyncIntraWaitOp, "orv_sync_intra_wait")),
        row<orvcube::GetBufOp>(
            TOLVERN_PRINT_WITH(emitCubeGetBufOp, "orv_lock")),
        row<orvcube::ReleaseBufOp>(
            TOLVERN_PRINT_WITH(emitCubeReleaseBufOp, "orv_unlock")),
        row<orvcube::SyncBlockArriveOp>(
            printWith<&OrvaneCEmitter::emitCubeSyncBlockArriveOp>),
        row<orvcube::SyncBlockWaitOp>(
            printWith<&OrvaneCEmitter::emitCubeSyncBlockWaitOp>),
        row<orvcube::SetL0C2GMLreluAlphaOp>(emitLeakyReluAlphaSetter),
        row<orvcube::SetL13DFmatrixOp>(TOLVERN_STRUCT_SETTER(
            "orv_set_l13d_fmatrix", "orv_l13d_fmatrix_config")),
        row<orvcube::SetL13DFmatrixBOp>(TOLVERN_STRUCT_SETTER(
            "orv_set_l13d_fmatrix_b", "orv_l13d_fmatrix_config")),
        row<orvcube::SetL13DRptOp>(
            TOLVERN_STRUCT_SETTER("orv_set_l13d_rpt", "orv_load3d_v2_config")),
    };
    // The map is filled as a local variable and then becomes the static table, so no caller can
    // see it half built.
    llvm::DenseMap<TypeID, Handler> map;
    // try_emplace leaves an existing entry alone, so if a class has two rows the first one wins
    // and the second is dropped without notice. The size of the map is then smaller than the
    // number of rows.
    for (const DispatchRow &entry : rows)
      map.try_emplace(entry.id, entry.handler);
    // The generic setters are added after the explicit rows, and again an existing entry is kept.
    // A class with a row above therefore keeps its special handler even if it also appears in the
    // setter table.
    for (const GenericCubeSetter &entry : getGenericCubeSetters())
      map.try_emplace(entry.id, emitGenericCubeSetter);
    return map;
  }();
  return table;
}
#undef TOLVERN_PRINT_WITH
#undef TOLVERN_STRUCT_SETTER

// Tells whether an operation carries the intra-block attribute. Only its presence counts: the
// value is never read, so an attribute holding false marks the operation just as well as one
// holding true.
bool hasIntraBlockMarker(Operation *op) {
  return static_cast<bool>(op->getAttr(velkir::attr::kIntraBlock));
}

/// The pipe template argument of an intra-block method: the pipe's C name
/// as the synchronization intrinsics take it.
std::string getIntraBlockPipeText(StringRef pipe) { return getPipeCName(pipe); }

/// A call of one method of an element of an intra-block array, written only
/// inside the core branches of a mixed kernel.
bool emitIntraBlockCall(OrvaneCEmitter &emitter, Operation *op) {
  // getAttrOfType gives null both for a missing attribute and for one of another type, so the
  // single test below covers both cases, and the message asks for string attributes.
  auto method = op->getAttrOfType<StringAttr>("method");
  auto coreType = op->getAttrOfType<StringAttr>("core_type");
  if (!method || !coreType) {
    op->emitError("intra-block call requires the string attributes 'method' "
                  "and 'core_type'");
    return false;
  }
  // The method name is pasted into the output as a member name, so anything but an identifier
  // would produce broken C. A name such as "a b" is stopped here with a diagnostic instead of
  // surfacing later in the device compiler.
  if (!velkir::isPlainCIdentifier(method.getValue())) {
    op->emitError() << "intra-block method '" << method.getValue()
                    << "' is not a C identifier";
    return false;
  }
  // Template argument used when the operation names no pipe. The attribute is optional, so its
  // absence is not an error.
  std::string pipeText = "PIPE_ALL";
  // Reads the attribute without asking for a type, so that a pipe of the wrong kind can be told
  // from a missing one. With getAttrOfType, an integer pipe would look absent and silently become
  // PIPE_ALL.
  if (Attribute pipeAttr = op->getAttr("pipe")) {
    auto pipe = dyn_cast<StringAttr>(pipeAttr);
    // The null test comes first because the cast yields null for a non-string attribute, and the
    // value must not be read in that case.
    if (!pipe || !velkir::isPlainCIdentifier(pipe.getValue())) {
      op->emitError("intra-block pipe must be a string naming a C "
                    "identifier");
      return false;
    }
    // Replaces the default only after the name has passed the identifier check, so the text placed
    // between the angle brackets comes either from a checked name or from PIPE_ALL.
    pipeText = getIntraBlockPipeText(pipe.getValue());
  }
  // The array is operand 1 and the element index operand 2, so at least three operands are needed.
  // Operand 0 has to be present but is not used for the call text.
  if (op->getNumOperands() < 3) {
    op->emitError("intra-block call requires the array and the element "
                  "index as operands 1 and 2");
    return false;
  }
  // The comparison is exact. "aic" selects the cube side, and every other string, including "AIC",
  // is handled as the vector side.
  bool cube = coreType.getValue() == "aic";
  // The own guard is the branch of the core type named by the operation; the other guard is the
  // opposite branch. For "aic" these are ORVANE_IS_AIC and ORVANE_IS_AIV, and for "aiv" they are
  // swapped.
  StringRef ownGuard = cube ? "ORVANE_IS_AIC" : "ORVANE_IS_AIV";
  StringRef otherGuard = cube ? "ORVANE_IS_AIV" : "ORVANE_IS_AIC";
  // Outside both branches there is no core to write the call for, so it is skipped and counts as
  // success. The attribute and operand checks come earlier, which means a malformed call fails
  // even where nothing would be written.
  if (emitter.currentCoreGuard != ownGuard &&
      emitter.currentCoreGuard != otherGuard)
    return true;
  // Text of the array element on which the method is called. An array named arr and an index named
  // i give arr[i]. Both names are taken from values bound before, so their definitions must
  // already have been written.
  std::string element = emitter.getSsaName(op->getOperand(1)) + "[" +
                        emitter.getSsaName(op->getOperand(2)) + "]";
  // The line start is written once for both forms, and the chosen branch completes the line on the
  // same stream.
  emitter.indent();
  // The own core calls the method with its pipe, the other core calls the variant with the suffix
  // _clone and no template argument. With core type "aic", method notify and no pipe, the AIC
  // branch gets arr[i].notify<PIPE_ALL>(); and the AIV branch gets arr[i].notify_clone();.
  if (emitter.currentCoreGuard == ownGuard)
    emitter.os << element << "." << method.getValue() << "<" << pipeText
               << ">();\n";
  else
    emitter.os << element << "." << method.getValue() << "_clone();\n";
  return true;
}
} // namespace

// Recognises operations that build, view or take apart descriptors. emitDeviceOp accepts them
// without writing a line and does so before the table lookup, so adding a class here silences it
// even if it has a row. ExtractDimOp is deliberately absent from the list, because it has a writer
// in the table.
bool mlir::orvanec::isDescriptorOp(Operation *op) {
  return isa<velkir::MakePointerOp, velkir::MakeShapeOp, velkir::MakeStrideOp,
             velkir::MakeLayoutOp, velkir::MakeMemRefOp, velkir::MakeBufOp,
             velkir::DTypeViewOp, velkir::StorageCastOp,
             velkir::ExtractLayoutOp, velkir::ExtractShapeOp,
             velkir::ExtractStrideOp, velkir::ExtractPhysicalLayoutOp>(op);
}

// True when each user of the value is one of the descriptor operations listed, in which case no
// pointer variable is needed in the output. A value without users also qualifies, since the test
// over an empty range holds. One other user, such as a device load, makes it false and the pointer
// is written.
bool mlir::orvanec::isDescriptorOnlyPointer(Value value) {
  return llvm::all_of(value.getUsers(), [](Operation *user) {
    return isa<velkir::MakeMemRefOp, velkir::MakeBufOp,
               velkir::ExtractPointerOp, velkir::ExtractLayoutOp,
               velkir::ExtractShapeOp, velkir::ExtractStrideOp,
               velkir::ExtractPhysicalLayoutOp>(user);
  });
}

// Answers from the table alone, which is not the same as what emitDeviceOp accepts. Descriptor
// operations give false although they are accepted, and the functional multiply-accumulate classes
// give true although their handler always fails.
bool mlir::orvanec::hasDeviceOpHandler(TypeID id) {
  return getDispatchTable().contains(id);
}

// Counts distinct classes, generic cube setters included. A class listed twice counts once, and
// operations recognised by name or folded away are not part of the number.
size_t mlir::orvanec::getDeviceOpHandlerCount() {
  return getDispatchTable().size();
}

// Tries the cases in a fixed order: operations folded into other text, then the table, then the
// two intra-block operations known by name, and finally the error. The folding tests must precede
// the lookup, since ExtractPointerOp and SelectOp also have rows and would otherwise write a line.
// True means handled, possibly with no output; false means failed.
bool OrvaneCEmitter::emitDeviceOp(Operation *op) {
  // Only registered operations are tested by class; an unregistered one is
  // never taken for the class whose name it carries.
  if (std::optional<RegisteredOperationName> info = op->getRegisteredInfo()) {
    // Values folded into the text of other operations write nothing.
    if (isa<velkir::ExtractPointerOp>(op) && op->getNumResults() == 1 &&
        isDescriptorOnlyPointer(op->getResult(0)))
      return true;
    // The value of a descriptor operation is not bound to a variable here, so later operations
    // cannot rely on a declaration having been written for it.
    if (isDescriptorOp(op))
      return true;
    // A select between tensors produces a descriptor and not a scalar, so it has no variable to
    // declare. Selects of other types continue to the table and get the ordinary select printer.
    // The result count is tested first because the type of result 0 is read next.
    if (isa<arith::SelectOp>(op) && op->getNumResults() == 1 &&
        isa<velkir::TensorType>(op->getResult(0).getType()))
      return true;

    // The first call builds the table; each later one returns the same map, so the reference costs
    // nothing to fetch per operation.
    const llvm::DenseMap<TypeID, Handler> &table = getDispatchTable();
    // Looks up the identity of the registered class, the same key that row stored from the C++
    // type. The name of the operation plays no part in this step.
    auto it = table.find(info->getTypeID());
    // The handler's result is final. When it returns false the function returns as well, without
    // trying the names below, so one failure does not also produce the unsupported-operation
    // message.
    if (it != table.end())
      return it->second(*this, op);
  }

  // Reached by unregistered operations and by registered ones without a row. From here on the name
  // decides, because an unregistered operation has no class to test.
  StringRef name = op->getName().getStringRef();
  // The initialisation writes nothing in device code. The name alone is not enough: without the
  // marker attribute the operation falls through to the error below.
  if (name == "velkir.intrablock_init" && hasIntraBlockMarker(op))
    return true;
  // Needs both the name and the marker, like the initialisation. Its attributes and operands are
  // checked in emitIntraBlockCall, since an unregistered operation has no verifier that could have
  // done so earlier.
  if (name == "velkir.intrablock_call" && hasIntraBlockMarker(op))
    return emitIntraBlockCall(*this, op);

  // The message carries the full name with its dialect prefix, which identifies the operation even
  // when its class is not registered.
  op->emitError() << "unsupported device op in OrvaneC translation: '" << name
                  << "'";
  return false;
}

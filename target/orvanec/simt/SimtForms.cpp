//===- SimtForms.cpp - SIMT operation forms -------------------------------===//
//
// The in-place text of the `orvsimt` operations other than math and
// conversions: thread geometry, lane and warp queries, barriers, fences,
// warp collectives, element loads and stores, cache-controlled access and
// atomics. Every value-producing form writes one line
// "<T> <name> = <expression>;". The cache and atomic forms check their
// pointer (and, first of all, the strings they paste into the text) before
// they bind anything; thread geometry binds its name before its axis check.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/simt/SimtForms.h"
#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvscalar/OrvScalarTypes.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/velkir/CIdentifier.h"
#include "dialect/velkir/VelkirTypes.h"

#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace mlir::orvanec;

std::string simt::operandName(OrvaneCEmitter &emitter, Operation *op,
                              unsigned index) {
  return emitter.getSsaName(index < op->getNumOperands() ? op->getOperand(index)
                                                         : Value());
}

bool simt::checkIdentifier(Operation *op, StringRef what, StringRef text) {
  if (velkir::isPlainCIdentifier(text))
    return true;
  op->emitOpError() << what << " '" << text << "' is not a C identifier";
  return false;
}

bool simt::rejectOperation(Operation *op) {
  op->emitError() << "unsupported device op in OrvaneC translation: '"
                  << op->getName() << "'";
  return false;
}

namespace {
/// The memory location number (gm 0, ub 1, ...) of a velkir pointer or an
/// orvscalar scalar pointer; none for any other type.
std::optional<uint32_t> getPointerLocation(Type type) {
  if (auto pointer = dyn_cast<velkir::PointerType>(type))
    return static_cast<uint32_t>(pointer.getMemloc());
  if (auto pointer = dyn_cast<orvscalar::ScalarPtrType>(type))
    return static_cast<uint32_t>(pointer.getMemloc());
  return std::nullopt;
}

constexpr uint32_t kGmLocation = 0;
constexpr uint32_t kUbLocation = 1;

/// "<T> <name> = <expression>;" for the one result of `op`, <T> being the
/// given C type, or the C type of the result when `type` is empty.
void writeResultLine(OrvaneCEmitter &emitter, Operation *op, StringRef prefix,
                     StringRef type, StringRef expression) {
  Value result = op->getResult(0);
  std::string name = emitter.bindValueName(result, prefix);
  if (type.starts_with("uint"))
    emitter.unsignedDeclarations.insert(result);
  emitter.indent() << (type.empty() ? emitter.getCTypeName(result.getType(), op)
                                    : type.str())
                   << " " << name << " = " << expression << ";\n";
}

/// `threadIdx`, `blockDim`, `blockIdx` or `gridDim` along the optional
/// `axis` attribute ("x" without it).
bool emitThreadGeometry(OrvaneCEmitter &emitter, Operation *op,
                        StringRef prefix, StringRef variable) {
  std::string name = emitter.bindValueName(op->getResult(0), prefix);
  emitter.unsignedDeclarations.insert(op->getResult(0));
  StringRef axis = "x";
  if (Attribute attr = op->getAttr("axis")) {
    auto text = dyn_cast<StringAttr>(attr);
    if (!text || text.getValue().size() != 1 ||
        !StringRef("xyz").contains(text.getValue().front())) {
      op->emitOpError("invalid axis");
      return false;
    }
    axis = text.getValue();
  }
  emitter.indent() << "uint32_t " << name << " = " << variable << "." << axis
                   << ";\n";
  return true;
}

/// A call of the device intrinsic "orv_<short name>" with the operands in
/// order, its result named after the short name of the operation.
bool emitCollective(OrvaneCEmitter &emitter, Operation *op) {
  StringRef shortName = op->getName().stripDialect();
  std::string call;
  llvm::raw_string_ostream stream(call);
  stream << "orv_" << shortName << "(";
  emitter.printOperandNames(op->getOperands(), stream);
  stream << ")";
  writeResultLine(emitter, op, shortName, "", call);
  return true;
}

/// The pointer expression of a cache access: cast to a GM pointer of the
/// short vector transferred, unchanged for scalars.
std::string cachePointer(OrvaneCEmitter &emitter, Operation *op,
                         Type transferred) {
  std::string pointer = simt::operandName(emitter, op, 0);
  if (auto vector = dyn_cast<orvsimt::SimtVectorType>(transferred))
    return ("(__gm__ " + vector.getName() + "*)").str() + pointer;
  return pointer;
}

/// The device function of a cache access: the mode as written, or the
/// L2-cache intrinsic for its two renamed modes. Fails (reported) when the
/// mode is pasted as written and is not a C identifier.
std::optional<StringRef> getCacheFunction(Operation *op, StringRef mode,
                                          bool load) {
  if (load && (mode == "l2cache_load" || mode == "l2cache_vload"))
    return StringRef("orv_ldcg");
  if (!load && (mode == "l2cache_store" || mode == "l2cache_vstore"))
    return StringRef("orv_stcg");
  if (!simt::checkIdentifier(op, "cache mode", mode))
    return std::nullopt;
  return mode;
}

bool checkCachePointer(Operation *op) {
  std::optional<uint32_t> location =
      op->getNumOperands() ? getPointerLocation(op->getOperand(0).getType())
                           : std::nullopt;
  if (location == kGmLocation)
    return true;
  op->emitOpError("cache operations require a GM pointer");
  return false;
}

bool emitCacheLoad(OrvaneCEmitter &emitter, orvsimt::CacheLoadOp op) {
  std::optional<StringRef> function =
      getCacheFunction(op, op.getMode(), /*load=*/true);
  if (!function || !checkCachePointer(op))
    return false;
  writeResultLine(emitter, op, "simt_load", "",
                  (*function + "(" +
                   cachePointer(emitter, op, op.getResult().getType()) + ")")
                      .str());
  return true;
}

bool emitCacheStore(OrvaneCEmitter &emitter, orvsimt::CacheStoreOp op) {
  std::optional<StringRef> function =
      getCacheFunction(op, op.getMode(), /*load=*/false);
  if (!function || !checkCachePointer(op))
    return false;
  emitter.indent() << *function << "("
                   << cachePointer(emitter, op, op.getValue().getType())
                   << ", " << simt::operandName(emitter, op, 1) << ");\n";
  return true;
}

bool emitAtomic(OrvaneCEmitter &emitter, orvsimt::AtomicOp op) {
  StringRef function = op.getFunction();
  if (!simt::checkIdentifier(op, "atomic function", function))
    return false;
  std::optional<uint32_t> location =
      op->getNumOperands() ? getPointerLocation(op->getOperand(0).getType())
                           : std::nullopt;
  if (location != kGmLocation && location != kUbLocation) {
    op.emitOpError("requires a GM or UB pointer operand");
    return false;
  }
  Type resultType = op.getResult().getType();
  std::string type = emitter.getCTypeName(resultType, op);
  std::string name = emitter.bindValueName(op.getResult(), "simt_atomic");
  llvm::raw_ostream &os = emitter.indent();
  os << type << " " << name << " = orv_" << function << "(";
  for (auto [index, operand] : llvm::enumerate(op->getOperands())) {
    if (index != 0)
      os << ", ";
    if (index == 0 && isa<orvsimt::SimtVectorType>(resultType))
      os << "(" << getOrvAddressSpaceQualifier(*location) << " " << type
         << "*)";
    os << emitter.getSsaName(operand);
  }
  os << ");\n";
  return true;
}

/// A statement without a result.
bool emitStatement(OrvaneCEmitter &emitter, StringRef statement) {
  emitter.indent() << statement << "\n";
  return true;
}
} // namespace

bool OrvaneCEmitter::emitSimtForm(Operation *op) {
  return llvm::TypeSwitch<Operation *, bool>(op)
      // Thread geometry.
      .Case([&](orvsimt::ThreadIdxOp) {
        return emitThreadGeometry(*this, op, "tid", "threadIdx");
      })
      .Case([&](orvsimt::ThreadDimOp) {
        return emitThreadGeometry(*this, op, "thread_dim", "blockDim");
      })
      .Case([&](orvsimt::BlockIdxOp) {
        return emitThreadGeometry(*this, op, "block_idx", "blockIdx");
      })
      .Case([&](orvsimt::BlockDimOp) {
        return emitThreadGeometry(*this, op, "blocks", "gridDim");
      })
      // Lane and warp queries: the lane functions carry no prefix.
      .Case<orvsimt::LaneIdOp>([&](auto) {
        writeResultLine(*this, op, "lane_id", "uint32_t", "laneid()");
        return true;
      })
      .Case<orvsimt::LanemaskEqOp, orvsimt::LanemaskLeOp,
            orvsimt::LanemaskLtOp, orvsimt::LanemaskGeOp,
            orvsimt::LanemaskGtOp>([&](auto) {
        StringRef shortName = op->getName().stripDialect();
        writeResultLine(*this, op, shortName, "uint32_t",
                        (shortName + "()").str());
        return true;
      })
      .Case<orvsimt::ActivemaskOp>([&](auto) {
        writeResultLine(*this, op, "activemask", "uint32_t",
                        "orv_activemask()");
        return true;
      })
      .Case<orvsimt::WarpSizeOp>([&](auto) {
        writeResultLine(*this, op, "warp_size", "uint32_t", "warpSize");
        return true;
      })
      // Barriers, fences and cache maintenance.
      .Case<orvsimt::SyncthreadsOp>(
          [&](auto) { return emitStatement(*this, "orv_syncthreads();"); })
      .Case<orvsimt::ThreadfenceOp>(
          [&](auto) { return emitStatement(*this, "orv_threadfence();"); })
      .Case<orvsimt::ThreadfenceBlockOp>([&](auto) {
        return emitStatement(*this, "orv_threadfence_block();");
      })
      .Case<orvsimt::NopOp>(
          [&](auto) { return emitStatement(*this, "orv_nop();"); })
      .Case<orvsimt::DcciSingleOp>([&](auto) {
        return emitStatement(*this, "orv_dcci_single((__gm__ void*)" +
                                        simt::operandName(*this, op, 0) +
                                        ");");
      })
      // Warp collectives.
      .Case<orvsimt::ReduceAddOp, orvsimt::ReduceMaxOp, orvsimt::ReduceMinOp,
            orvsimt::AllOp, orvsimt::AnyOp, orvsimt::BallotOp, orvsimt::ShflOp,
            orvsimt::ShflUpOp, orvsimt::ShflDownOp, orvsimt::ShflXorOp>(
          [&](auto) { return emitCollective(*this, op); })
      // Memory.
      .Case<orvsimt::LoadOp>([&](auto) {
        writeResultLine(*this, op, "ld", "",
                        simt::operandName(*this, op, 0) + "[" +
                            simt::operandName(*this, op, 1) + "]");
        return true;
      })
      .Case<orvsimt::StoreOp>([&](auto) {
        return emitStatement(*this, simt::operandName(*this, op, 0) + "[" +
                                        simt::operandName(*this, op, 1) +
                                        "] = " +
                                        simt::operandName(*this, op, 2) + ";");
      })
      .Case([&](orvsimt::CacheLoadOp load) {
        return emitCacheLoad(*this, load);
      })
      .Case([&](orvsimt::CacheStoreOp store) {
        return emitCacheStore(*this, store);
      })
      .Case([&](orvsimt::AtomicOp atomic) { return emitAtomic(*this, atomic); })
      .Default([](Operation *other) { return simt::rejectOperation(other); });
}

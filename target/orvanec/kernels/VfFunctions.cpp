//===- VfFunctions.cpp - SIMD and SIMT VF functions ----------------------===//
//
// Every VF region of a kernel becomes one inline C function written before
// the kernel: an `orvvec.vf` a `__simd_vf__` function, an `orvsimt.vf` a
// `__simt_vf__` function with launch bounds. The kernel body calls them where
// the VF operations stand. A function body is written with its own name
// table: the kernel's table is set aside (moved, not copied) and put back
// afterwards, while the name counter runs on so that names stay unique.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// "<qualifier> <element type>" of a memref passed to a VF function.
std::string getVfPointeeText(MemRefType type) {
  int64_t space = orvenum::getMemRefSpaceNumber(type).value_or(
      orvenum::memref_space::kUB);
  return (getOrvAddressSpaceQualifier(static_cast<uint32_t>(space)) + " " +
          getOrvScalarTypeName(type.getElementType()))
      .str();
}

/// Writes the parameter list of a VF function and binds the block arguments
/// to the parameter names.
void emitVfParameters(OrvaneCEmitter &emitter, Block &block) {
  llvm::interleave(
      block.getArguments(), emitter.os,
      [&](BlockArgument arg) {
        if (auto memref = dyn_cast<MemRefType>(arg.getType())) {
          std::string name = emitter.freshName("buf");
          emitter.os << getVfPointeeText(memref) << "* " << name;
          emitter.valueNames[arg] = name;
          return;
        }
        std::string name = emitter.freshName("arg");
        emitter.os << emitter.getCTypeName(arg.getType(), block.getParentOp())
                   << " " << name;
        emitter.valueNames[arg] = name;
      },
      ", ");
}

/// Writes the call arguments of a VF operation: memrefs cast to the pointer
/// type of the function's parameter, other values by their names.
void emitVfArguments(OrvaneCEmitter &emitter, ValueRange operands,
                     bool leadingSeparator) {
  for (auto [index, operand] : llvm::enumerate(operands)) {
    if (index > 0 || leadingSeparator)
      emitter.os << ", ";
    if (auto memref = dyn_cast<MemRefType>(operand.getType()))
      emitter.os << "(" << getVfPointeeText(memref) << "*)"
                 << emitter.getSsaName(operand);
    else
      emitter.os << emitter.getSsaName(operand);
  }
}

/// Sets the name table aside for a VF function body and puts it back, with
/// the name counter never going backwards, when the scope ends.
class VfNameScope {
public:
  explicit VfNameScope(OrvaneCEmitter &emitter)
      : emitter(emitter), savedNames(std::move(emitter.valueNames)),
        savedCounter(emitter.nameCounter) {
    emitter.valueNames.clear();
  }
  ~VfNameScope() {
    emitter.valueNames = std::move(savedNames);
    emitter.nameCounter = std::max(emitter.nameCounter, savedCounter);
  }

private:
  OrvaneCEmitter &emitter;
  ValueNameTable savedNames;
  unsigned savedCounter;
};

/// Every operation nested in `region`, each after the operations nested in
/// it, in block order.
void forEachNestedPostOrder(Region &region,
                            function_ref<void(Operation *)> callback) {
  region.walk<WalkOrder::PostOrder>(callback);
}
} // namespace

bool OrvaneCEmitter::emitSimdVfFunction(orvvec::VfOp vf, StringRef name) {
  VfNameScope scope(*this);
  Block &body = vf.getBody().front();

  os << "__simd_vf__ inline void " << name << "(";
  emitVfParameters(*this, body);
  os << ")\n{\n";
  ++indentLevel;
  indent();
  os << "vector_bool vmask;\n";

  clearInLineDeclarations();
  SmallVector<std::string> cursors;
  forEachNestedPostOrder(vf.getBody(), [&](Operation *op) {
    collectUnalignedStoreCursors(op, cursors);
  });
  for (const std::string &cursor : cursors) {
    indent();
    os << "vector_store_unalign " << cursor << ";\n";
  }

  SmallVector<std::pair<std::string, std::string>> statusPointers;
  forEachNestedPostOrder(vf.getBody(), [&](Operation *op) {
    collectSqueezeStatusPointers(op, statusPointers);
  });
  for (const auto &[pointer, base] : statusPointers) {
    indent();
    os << "__ubuf__ uint32_t* " << pointer << " = (__ubuf__ uint32_t*)("
       << base << ");\n";
  }

  SmallVector<std::string> pointerDecls;
  forEachNestedPostOrder(vf.getBody(), [&](Operation *op) {
    collectPostUpdatePointers(op, pointerDecls);
  });
  for (const std::string &decl : pointerDecls) {
    indent();
    os << decl << "\n";
  }

  for (Operation &op : body) {
    if (isa<orvvec::VfYieldOp>(op))
      continue;
    if (!emitDeviceOp(&op))
      return false;
  }
  --indentLevel;
  os << "}\n\n";
  storeUnalignStateNames.clear();
  squeezeStatusPointerNames.clear();
  unalignedLoadRegisters.clear();
  return true;
}

bool OrvaneCEmitter::emitVfCall(orvvec::VfOp vf) {
  auto it = vfFunctionNames.find(vf.getOperation());
  if (it == vfFunctionNames.end()) {
    vf.emitOpError("orvvec.vf has no assigned __simd_vf__ name");
    return false;
  }
  bool dumps = vf.getBody()
                   .walk([](Operation *op) {
                     return isa<orvvec::DumpTensorOp, orvvec::DumpRegOp>(op)
                                ? WalkResult::interrupt()
                                : WalkResult::advance();
                   })
                   .wasInterrupted();
  indent();
  if (dumps)
    os << "__orv_aicore::tolverndsl_vf_call<" << it->second << ">(";
  else
    os << it->second << "(";
  emitVfArguments(*this, vf->getOperands(), /*leadingSeparator=*/false);
  os << ");\n";
  return true;
}

bool OrvaneCEmitter::emitSimtVfFunction(orvsimt::VfOp vf, StringRef name) {
  VfNameScope scope(*this);
  // A new C function: no state variable declared by earlier code is in
  // scope here.
  clearInLineDeclarations();
  Block &body = vf.getBody().front();
  os << "__simt_vf__ __launch_bounds__(" << static_cast<uint64_t>(vf.getThreads())
     << ") inline void " << name << "(";
  emitVfParameters(*this, body);
  os << ")\n{\n";
  ++indentLevel;
  for (Operation &op : body) {
    if (isa<orvsimt::VfYieldOp>(op))
      continue;
    if (!emitDeviceOp(&op))
      return false;
  }
  --indentLevel;
  os << "}\n\n";
  return true;
}

bool OrvaneCEmitter::emitVfFunctions(func::FuncOp kernel, StringRef baseName) {
  if (pureSimt)
    return true;
  SmallVector<Operation *> vfs;
  kernel.walk<WalkOrder::PostOrder>([&](Operation *op) {
    if (isa<orvvec::VfOp, orvsimt::VfOp>(op))
      vfs.push_back(op);
  });
  for (auto [index, vf] : llvm::enumerate(vfs))
    vfFunctionNames[vf] = (baseName + "_vf" + Twine(index)).str();
  for (Operation *vf : vfs) {
    StringRef name = vfFunctionNames[vf];
    bool ok = isa<orvvec::VfOp>(vf)
                  ? emitSimdVfFunction(cast<orvvec::VfOp>(vf), name)
                  : emitSimtVfFunction(cast<orvsimt::VfOp>(vf), name);
    if (!ok)
      return false;
  }
  return true;
}

bool OrvaneCEmitter::emitSimtVfCall(orvsimt::VfOp vf) {
  Block &body = vf.getBody().front();
  if (pureSimt) {
    for (auto [arg, operand] : llvm::zip(body.getArguments(), vf->getOperands()))
      valueNames[arg] = getSsaName(operand);
    for (Operation &op : body) {
      if (isa<orvsimt::VfYieldOp>(op))
        continue;
      if (!emitDeviceOp(&op))
        return false;
    }
    return true;
  }
  auto it = vfFunctionNames.find(vf.getOperation());
  if (it == vfFunctionNames.end()) {
    vf.emitOpError("orvsimt.vf has no assigned __simt_vf__ name");
    return false;
  }
  indent();
  os << "orv_vf_call<" << it->second << ">(dim3("
     << static_cast<uint64_t>(vf.getThreads()) << ")";
  emitVfArguments(*this, vf->getOperands(), /*leadingSeparator=*/true);
  os << ");\n";
  return true;
}

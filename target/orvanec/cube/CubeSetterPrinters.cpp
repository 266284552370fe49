//===- CubeSetterPrinters.cpp - cube configuration setters ---------------===//
//
// The setters write special registers of the cube unit's data movers and
// fixpipe. Most are one call with each operand cast to the parameter type
// of the intrinsic (the dispatcher's table gives the name and the casts);
// two kinds stage the value in a typed temporary first: a scalar of the
// exact parameter type, or a configuration struct whose `config` field
// holds the 64-bit register value.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"

using namespace mlir;
using namespace mlir::orvanec;

LogicalResult
OrvaneCEmitter::emitCubeSetterCall(StringRef intrinsic, ArrayRef<Value> operands,
                                   ArrayRef<StringRef> castTypes) {
  if (operands.size() != castTypes.size())
    return failure();
  indent() << intrinsic << "(";
  for (auto [index, operand] : llvm::enumerate(operands)) {
    if (index)
      os << ", ";
    os << "static_cast<" << castTypes[index] << ">(" << getSsaName(operand)
       << ")";
  }
  os << ");\n";
  return success();
}

namespace {
/// The staged form: in a brace scope of its own, a fresh "cube_cfg<N>"
/// temporary set up by `stage`, then the intrinsic called with it.
LogicalResult
emitStagedSetter(OrvaneCEmitter &emitter, StringRef intrinsic,
                 llvm::function_ref<void(StringRef staged)> stage) {
  std::string staged = emitter.freshName("cube_cfg");
  emitter.indent() << "{\n";
  ++emitter.indentLevel;
  stage(staged);
  emitter.indent() << intrinsic << "(" << staged << ");\n";
  --emitter.indentLevel;
  emitter.indent() << "}\n";
  return success();
}
} // namespace

LogicalResult OrvaneCEmitter::emitCubeScalarConfigSetter(StringRef intrinsic,
                                                         StringRef stagingType,
                                                         Value value) {
  return emitStagedSetter(*this, intrinsic, [&](StringRef staged) {
    indent() << stagingType << " " << staged << " = static_cast<"
             << stagingType << ">(" << getSsaName(value) << ");\n";
  });
}

LogicalResult OrvaneCEmitter::emitCubeStructConfigSetter(StringRef intrinsic,
                                                         StringRef configType,
                                                         Value value) {
  return emitStagedSetter(*this, intrinsic, [&](StringRef staged) {
    indent() << configType << " " << staged << "{};\n";
    indent() << staged << ".config = static_cast<uint64_t>("
             << getSsaName(value) << ");\n";
  });
}

//===- ControlFlow.cpp - structured control flow of device code ----------===//
//
// `scf.for`, `scf.if` and `scf.while` become C statements. A value carried
// into, around or out of a region becomes a C variable declared before the
// statement and assigned at the end of each region; the operation's results
// are bound to these variables. The region terminators are consumed here and
// never reach the dispatcher.
//
// Every body is written in its own C scope: post-update pointers declared in
// line inside a body are forgotten when its brace closes, so that a later
// access outside declares its own.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
constexpr StringLiteral kUnknownName = "<?>";

/// Whether the loop is written in the auto-sync form: its function carries
/// the automatic synchronization marker and, for `scf.for`, it does not sit
/// inside a VF region.
bool usesAutoSyncForm(Operation *loop, bool checkVfNesting) {
  auto func = loop->getParentOfType<func::FuncOp>();
  if (!func || !func->hasAttr(velkir::attr::kBufferAutoSync))
    return false;
  if (checkVfNesting && (loop->getParentOfType<orvvec::VfOp>() ||
                         loop->getParentOfType<orvsimt::VfOp>()))
    return false;
  return true;
}

/// The C type of a value carried by `scf.for`. Registers and masks keep
/// their register types; scalars get their own C type in both loop forms
/// (a fixed 32-bit unsigned type would truncate floats and wide integers).
std::string getCarriedTypeName(OrvaneCEmitter &emitter, Type type,
                               Operation *loop) {
  if (auto reg = dyn_cast<orvvec::VRegType>(type))
    return getOrvVectorTypeName(reg.getElementType()).str();
  if (isa<orvvec::MaskType>(type))
    return "vector_bool";
  return emitter.getCTypeName(type, loop);
}

/// The pairwise update of carried variables at the end of a loop body:
/// `updates[i]` is assigned to `vars[i]`. An update that reads another
/// carried variable is first copied into a temporary, so that a variable is
/// never read after it has been overwritten (as when two variables swap).
void emitCarriedUpdates(OrvaneCEmitter &emitter, ArrayRef<std::string> vars,
                        SmallVectorImpl<std::string> &updates,
                        StringRef tempPrefix) {
  for (auto [var, update] : llvm::zip(vars, updates)) {
    if (var.empty() || update.empty() || update == var ||
        !llvm::is_contained(vars, update))
      continue;
    std::string temp = emitter.freshName(tempPrefix);
    emitter.indent();
    emitter.os << "auto " << temp << " = " << update << ";\n";
    update = temp;
  }
  for (auto [var, update] : llvm::zip(vars, updates)) {
    if (var.empty() || update.empty() || update == var)
      continue;
    emitter.indent();
    emitter.os << var << " = " << update << ";\n";
  }
}

/// The carried updates of a loop body ending in a yield of `yielded`: the
/// i-th yielded value is assigned to `vars[i]` unless that variable is empty
/// (not carried in a C variable); variables past the yielded values keep
/// their value.
void emitYieldedUpdates(OrvaneCEmitter &emitter, ArrayRef<std::string> vars,
                        ValueRange yielded, StringRef tempPrefix) {
  SmallVector<std::string> updates;
  for (auto [index, operand] : llvm::enumerate(yielded)) {
    if (index >= vars.size() || vars[index].empty())
      updates.emplace_back();
    else
      updates.push_back(emitter.getSsaName(operand));
  }
  updates.resize(vars.size());
  emitCarriedUpdates(emitter, vars, updates, tempPrefix);
}
} // namespace

bool OrvaneCEmitter::emitRegionBody(Block &block) {
  for (Operation &op : block.without_terminator())
    if (!emitDeviceOp(&op))
      return false;
  return true;
}

bool OrvaneCEmitter::emitScopedRegionBody(Block &block) {
  // State variables declared in line inside the braces die with them.
  InLineDeclarations saved = saveInLineDeclarations();
  if (!emitRegionBody(block))
    return false;
  restoreInLineDeclarations(std::move(saved));
  return true;
}

bool OrvaneCEmitter::emitLoopUnrollPragma(Operation *loop) {
  Attribute unroll = loop->getAttr(velkir::attr::kLoopUnroll);
  Attribute unrollFull = loop->getAttr(velkir::attr::kLoopUnrollFull);
  if (!unroll && !unrollFull)
    return true;
  if (unroll && unrollFull) {
    loop->emitError("attributes 'velkir.loop_unroll' and "
                    "'velkir.loop_unroll_full' are mutually exclusive");
    return false;
  }
  if (unrollFull) {
    if (!isa<UnitAttr>(unrollFull)) {
      loop->emitError(
          "attribute 'velkir.loop_unroll_full' must be a unit attribute");
      return false;
    }
    indent();
    os << "#pragma unroll\n";
    return true;
  }
  auto count = dyn_cast<IntegerAttr>(unroll);
  if (!count || !count.getType().isInteger(64)) {
    loop->emitError("attribute 'velkir.loop_unroll' must be an i64 integer "
                    "attribute");
    return false;
  }
  int64_t factor = count.getValue().getSExtValue();
  if (factor < 1) {
    loop->emitError("attribute 'velkir.loop_unroll' must be at least 1");
    return false;
  }
  indent();
  os << "#pragma unroll(" << factor << ")\n";
  return true;
}

bool OrvaneCEmitter::emitForOp(scf::ForOp loop) {
  bool autoSync = usesAutoSyncForm(loop, /*checkVfNesting=*/true);

  SmallVector<std::string> vars;
  for (auto [arg, init] :
       llvm::zip(loop.getRegionIterArgs(), loop.getInitArgs())) {
    if (isa<velkir::TensorType>(arg.getType())) {
      vars.emplace_back();
      continue;
    }
    std::string initName = getSsaName(init);
    if (initName == kUnknownName) {
      vars.emplace_back();
      continue;
    }
    std::string var = freshName("iter");
    indent();
    os << getCarriedTypeName(*this, arg.getType(), loop) << " " << var << " = "
       << initName << ";\n";
    valueNames[arg] = var;
    vars.push_back(std::move(var));
  }

  Value iv = loop.getInductionVar();
  std::string ivName = bindValueName(iv, "i");
  std::string lb = getSsaName(loop.getLowerBound());
  // The loop runs while the induction variable is below the bound, compared
  // as signed numbers.
  std::string ub = getSignedOperand(loop.getUpperBound());
  std::string step = getSsaName(loop.getStep());

  if (!emitLoopUnrollPragma(loop))
    return false;

  std::string ivType = getCTypeName(iv.getType(), loop);
  indent();
  os << "for (" << ivType << " " << ivName << " = " << lb << "; " << ivName
     << " < " << ub << "; " << ivName;
  if (autoSync)
    os << " = (" << ivType << ")(" << getUnsignedOperand(iv, true) << " + "
       << getUnsignedOperand(loop.getStep(), true) << ")";
  else
    os << " += " << step;
  os << ") {\n";

  ++indentLevel;
  InLineDeclarations saved = saveInLineDeclarations();
  Block *body = loop.getBody();
  if (!emitRegionBody(*body))
    return false;
  if (auto yield = dyn_cast<scf::YieldOp>(body->getTerminator())) {
    emitYieldedUpdates(*this, vars, yield.getOperands(), "next_iter");
  }
  restoreInLineDeclarations(std::move(saved));
  --indentLevel;
  indent();
  os << "}\n";

  for (auto [result, var] : llvm::zip(loop.getResults(), vars))
    if (!var.empty())
      valueNames[result] = var;
  return true;
}

bool OrvaneCEmitter::emitIfOp(scf::IfOp branch,
                              function_ref<bool(Block &)> emitBranchBody) {
  SmallVector<std::string> vars;
  for (Value result : branch.getResults()) {
    if (isa<velkir::TensorType>(result.getType())) {
      vars.emplace_back();
      continue;
    }
    std::string var = freshName("ifr");
    indent();
    os << getCTypeName(result.getType(), branch) << " " << var << ";\n";
    valueNames[result] = var;
    vars.push_back(std::move(var));
  }

  auto emitBranch = [&](Block &block) {
    ++indentLevel;
    if (!(emitBranchBody ? emitBranchBody(block)
                         : emitScopedRegionBody(block)))
      return false;
    if (auto yield = dyn_cast<scf::YieldOp>(block.getTerminator())) {
      for (auto [var, operand] : llvm::zip(vars, yield.getOperands())) {
        if (var.empty())
          continue;
        indent();
        os << var << " = " << getSsaName(operand) << ";\n";
      }
    }
    --indentLevel;
    return true;
  };

  indent();
  os << "if (" << getSsaName(branch.getCondition()) << ") {\n";
  if (!emitBranch(branch.getThenRegion().front()))
    return false;
  indent();
  os << "}";
  Region &elseRegion = branch.getElseRegion();
  if (!elseRegion.empty() && !elseRegion.front().empty()) {
    os << " else {\n";
    if (!emitBranch(elseRegion.front()))
      return false;
    indent();
    os << "}";
  }
  os << "\n";
  return true;
}

bool OrvaneCEmitter::emitWhileOp(scf::WhileOp loop) {
  Block &before = loop.getBefore().front();
  Block &after = loop.getAfter().front();
  auto condition = loop.getConditionOp();
  auto yield = dyn_cast<scf::YieldOp>(after.getTerminator());

  if (usesAutoSyncForm(loop, /*checkVfNesting=*/false)) {
    SmallVector<std::string> beforeVars;
    for (auto [arg, init] : llvm::zip(before.getArguments(), loop.getInits())) {
      if (isa<velkir::TensorType>(arg.getType())) {
        beforeVars.emplace_back();
        continue;
      }
      std::string var = freshName("wh");
      indent();
      os << getCTypeName(arg.getType(), loop) << " " << var << " = "
         << getSsaName(init) << ";\n";
      valueNames[arg] = var;
      beforeVars.push_back(std::move(var));
    }
    SmallVector<std::string> resultVars;
    for (auto [arg, result] :
         llvm::zip(after.getArguments(), loop.getResults())) {
      if (isa<velkir::TensorType>(arg.getType())) {
        resultVars.emplace_back();
        continue;
      }
      std::string var = freshName("wh_result");
      indent();
      os << getCTypeName(arg.getType(), loop) << " " << var << ";\n";
      valueNames[arg] = var;
      valueNames[result] = var;
      resultVars.push_back(std::move(var));
    }

    indent();
    os << "while (true) {\n";
    ++indentLevel;
    InLineDeclarations saved = saveInLineDeclarations();
    if (!emitRegionBody(before))
      return false;
    for (auto [var, forwarded] : llvm::zip(resultVars, condition.getArgs())) {
      if (var.empty())
        continue;
      indent();
      os << var << " = " << getSsaName(forwarded) << ";\n";
    }
    indent();
    os << "if (!" << getSsaName(condition.getCondition()) << ") break;\n";
    if (!emitRegionBody(after))
      return false;
    if (yield) {
      emitYieldedUpdates(*this, beforeVars, yield.getOperands(), "next_wh");
    }
    restoreInLineDeclarations(std::move(saved));
    --indentLevel;
    indent();
    os << "}\n";
    return true;
  }

  // The basic form pairs initial value, before-region argument and result by
  // position, so it needs an initial value for every result.
  if (loop.getNumResults() > loop.getInits().size()) {
    loop.emitError() << "scf.while with " << loop.getNumResults()
                     << " results but " << loop.getInits().size()
                     << " initial values cannot be translated";
    return false;
  }

  SmallVector<std::string> vars;
  for (unsigned i = 0, e = loop.getNumResults(); i < e; ++i) {
    BlockArgument arg = before.getArgument(i);
    if (isa<velkir::TensorType>(arg.getType())) {
      vars.emplace_back();
      continue;
    }
    std::string initName = getSsaName(loop.getInits()[i]);
    if (initName == kUnknownName) {
      vars.emplace_back();
      continue;
    }
    std::string var = freshName("wh");
    indent();
    os << getCTypeName(arg.getType(), loop) << " " << var << " = "
       << initName << ";\n";
    valueNames[arg] = var;
    valueNames[loop.getResult(i)] = var;
    vars.push_back(std::move(var));
  }

  // The values `operands` assigns to the carried variables, all at once:
  // a variable read for another one is copied first (as when two swap).
  auto emitParallelCopy = [&](ValueRange operands) {
    SmallVector<std::string> updates;
    for (auto [index, operand] : llvm::enumerate(operands)) {
      if (index >= vars.size() || vars[index].empty()) {
        updates.emplace_back();
        continue;
      }
      std::string name = getSsaName(operand);
      updates.push_back(name == kUnknownName ? std::string() : name);
    }
    updates.resize(vars.size());
    emitCarriedUpdates(*this, vars, updates, "next_wh");
  };
  auto emitForwarded = [&]() { emitParallelCopy(condition.getArgs()); };

  indent();
  os << "while (true) {\n";
  ++indentLevel;
  InLineDeclarations saved = saveInLineDeclarations();
  if (!emitRegionBody(before))
    return false;
  indent();
  os << "if (!" << getSsaName(condition.getCondition()) << ") {\n";
  ++indentLevel;
  emitForwarded();
  indent();
  os << "break;\n";
  --indentLevel;
  indent();
  os << "}\n";
  emitForwarded();
  for (auto [index, arg] : llvm::enumerate(after.getArguments()))
    if (index < vars.size() && !vars[index].empty())
      valueNames[arg] = vars[index];
  if (!emitRegionBody(after))
    return false;
  if (yield)
    emitParallelCopy(yield.getOperands());
  restoreInLineDeclarations(std::move(saved));
  --indentLevel;
  indent();
  os << "}\n";
  return true;
}

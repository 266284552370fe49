//===- LockScopePlanning.cpp - lock scopes of multi-PIPE Buffers ----------===//

#include "transforms/sync/insert/LockScopePlanning.h"

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/HandoffBuilders.h"
#include "transforms/sync/proofs/BufferDeclarations.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

using namespace mlir;
using namespace mlir::velkir;

// Folds all accesses `op` makes from one endpoint into a single scope holding several tensors, and
// opens a new scope for each further endpoint. For example, tensors a, b and a again on the same
// core and pipe leave one scope with the list a, b.
void mlir::velkir::addPlannedScopeAccess(ScopedAccessIndex &plannedScopes,
                                         Operation *op, Value tensor,
                                         CoreEndpoint endpoint) {
  // Creates an empty list the first time `op` is seen. The list holds indices into `scopes` rather
  // than pointers, because appending a scope may move the others.
  llvm::SmallVector<uint32_t, 12> &positions = plannedScopes.scopesOfOp[op];
  for (uint32_t position : positions) {
    LockScopeAccesses &scope = plannedScopes.scopes[position];
    // Only a scope that has no acquire yet and covers exactly one operation may take another
    // tensor. One that already has an acquire or spans several operations keeps its tensor list
    // unchanged.
    if (scope.acquire || scope.ops.size() != 1 ||
        scope.core != endpoint.getCore() || scope.pipe != endpoint.getPipe())
      continue;
    if (!llvm::is_contained(scope.tensors, tensor))
      scope.tensors.push_back(tensor);
    return;
  }
  // The index has to be read before the append: with three scopes present, the new one gets
  // position 3.
  positions.push_back(plannedScopes.scopes.size());
  LockScopeAccesses &scope = plannedScopes.scopes.emplace_back();
  scope.core = endpoint.getCore();
  scope.pipe = endpoint.getPipe();
  scope.tensors.push_back(tensor);
  scope.ops.push_back(op);
}

void mlir::velkir::planLockScopes(
    llvm::ArrayRef<BufferAccess> accesses,
    const llvm::DenseSet<Value> &cubeMultiPipeResources,
    const llvm::DenseSet<Value> &vectorMultiPipeResources,
    ScopedAccessIndex &plannedScopes) {
  for (const BufferAccess &access : accesses) {
    const llvm::DenseSet<Value> &multiPipe = access.core == kCubeCore
                                                 ? cubeMultiPipeResources
                                                 : vectorMultiPipeResources;
    // The choice above lumps every core other than `kCubeCore` with the vector side, so values
    // beyond the two sides have to be turned away here.
    if (access.core > kCubeCore || !multiPipe.contains(access.resource))
      continue;
    addPlannedScopeAccess(plannedScopes, access.op, access.tensor,
                          CoreEndpoint(access.core, access.pipe));
  }
}

namespace {

/// One materialization of selected identities at one insertion point. The
/// answers are remembered per value, so a selection shared by several
/// candidates is built once; `onPath` holds the values whose answer is
/// being built, so a provenance cycle ends with no identity.
struct IdentityBuilder {
  OpBuilder &builder;
  Location loc;
  const llvm::DenseMap<Value, Value> &identities;
  // Owned by the caller and outlives one build. It refers to operations created at the builder's
  // position, so it may be shared only between insertion points those operations dominate.
  llvm::DenseMap<Value, Value> &memo;
  llvm::SmallPtrSet<Value, 8> onPath;

  Value build(Value value);
  Value buildUncached(Value value);
};

} // namespace

// Looks for an identity in a fixed order: the given table first, then earlier answers, then a
// fresh build. An entry in the table therefore wins over anything the defining operation would
// yield.
Value IdentityBuilder::build(Value value) {
  if (!value)
    return Value();
  if (Value identity = identities.lookup(value))
    return identity;
  // Uses `find` because a remembered answer may be a null value, meaning that no identity exists;
  // a plain lookup could not tell this from a value not tried yet.
  auto known = memo.find(value);
  if (known != memo.end())
    return known->second;
  if (!onPath.insert(value).second)
    return Value();
  Value identity = buildUncached(value);
  onPath.erase(value);
  // Stored only after the recursion has returned, with a new lookup, since nested builds insert
  // into the same map and may rehash it.
  memo[value] = identity;
  return identity;
}

// Mirrors the way the tensor was chosen: each selection of tensors becomes the same selection over
// their i64 identities, and other address steps are followed to their source.
Value IdentityBuilder::buildUncached(Value value) {
  if (auto buffer = value.getDefiningOp<MakeBufOp>())
    return buffer->getOperand(1);

  if (auto select = value.getDefiningOp<TensorSelectOp>()) {
    llvm::SmallVector<Value, 6> candidates;
    // Operand 0 is the selector, the rest are the candidates.
    for (Value candidate : select->getOperands().drop_front()) {
      Value identity = build(candidate);
      // One candidate without an identity fails the whole selection, as the selector could pick it
      // at run time.
      if (!identity)
        return Value();
      // Equal identities are kept, not merged, so that position k still answers to selector value
      // k.
      candidates.push_back(identity);
    }
    return builder
        .create<IntSelectOp>(loc, builder.getI64Type(), select->getOperand(0),
                             candidates)
        .getResult();
  }

  if (auto select = value.getDefiningOp<arith::SelectOp>()) {
    Value onTrue = build(select.getTrueValue());
    if (!onTrue)
      return Value();
    Value onFalse = build(select.getFalseValue());
    if (!onFalse)
      return Value();
    // Both arms lead to the same value, so the condition does not matter and no operation is
    // needed.
    if (onTrue == onFalse)
      return onTrue;
    return builder
        .create<arith::SelectOp>(loc, builder.getI64Type(),
                                 select.getCondition(), onTrue, onFalse)
        .getResult();
  }

  AddressStep step = traceTypedAddressRoot(value);
  if (step.first == AddressStepKind::Root)
    return Value();
  // Goes back through `build` rather than looping here, so that every step gets the table lookup,
  // the memo and the cycle check.
  return build(step.second);
}

Value mlir::velkir::materializeSelectedIdentity(
    OpBuilder &builder, Location loc, Value tensor,
    const llvm::DenseMap<Value, Value> &identities,
    llvm::DenseMap<Value, Value> &memo) {
  IdentityBuilder identityBuilder{builder, loc, identities, memo, {}};
  return identityBuilder.build(tensor);
}

// Returns the lock operation itself, also when a guard wraps it in an `scf.if`. The builder's
// insertion point is restored on return, so consecutive calls place their locks one after another
// and not inside each other's guard.
Operation *mlir::velkir::emitPlannedLockOp(OpBuilder &builder, Location loc,
                                           uint32_t core, Attribute pipe,
                                           IntegerAttr mode, Value identity,
                                           Value guard, bool acquire) {
  OpBuilder::InsertionGuard restore(builder);
  if (guard) {
    auto guardIf = builder.create<scf::IfOp>(loc, guard,
                                             /*withElseRegion=*/false);
    // The then block already ends in its yield, so the lock has to go in front of it.
    builder.setInsertionPointToStart(guardIf.thenBlock());
  }
  auto pipeAttr = llvm::cast<orvenum::PipeAttr>(pipe);
  Operation *lock;
  if (core == kCubeCore)
    lock = acquire
               ? createOrvcubeGetBufOp(builder, loc, pipeAttr, identity, mode)
               : createOrvcubeReleaseBufOp(builder, loc, pipeAttr, identity,
                                           mode);
  else
    lock = acquire
               ? createOrvvecGetBufOp(builder, loc, pipeAttr, identity, mode)
               : createOrvvecReleaseBufOp(builder, loc, pipeAttr, identity,
                                          mode);
  lock->setAttr(attr::kBufferGeneratedSync, builder.getUnitAttr());
  return lock;
}

// Brackets each planned operation with its locks: identities and guards are computed first, then
// come the acquires, the operation and the releases. The locks take core and pipe from the
// operation's own endpoint. On failure, operations handled earlier keep the locks they were given.
LogicalResult mlir::velkir::materializePlannedScopes(
    llvm::ArrayRef<Operation *> accessOps,
    const ScopedAccessIndex &plannedScopes,
    const llvm::DenseMap<Value, Value> &identities) {
  for (Operation *op : accessOps) {
    std::optional<CoreEndpoint> endpoint = getOpCoreAndPipe(op);
    if (!endpoint)
      continue;
    auto positions = plannedScopes.scopesOfOp.find(op);
    if (positions == plannedScopes.scopesOfOp.end())
      continue;
    // Tensors of all the operation's scopes, without repeats; their first-seen order becomes the
    // acquire order.
    llvm::SmallVector<Value, 6> tensors;
    for (uint32_t position : positions->second)
      for (Value tensor : plannedScopes.scopes[position].tensors)
        if (!llvm::is_contained(tensors, tensor))
          tensors.push_back(tensor);
    if (tensors.empty())
      continue;

    OpBuilder builder(op);
    Location loc = op->getLoc();
    Attribute pipe = orvenum::PipeAttr::get(
        op->getContext(), orvenum::Pipe(endpoint->getPipe()));
    IntegerAttr mode = builder.getI32IntegerAttr(0);

    llvm::SmallVector<Value, 6> ids, conds;
    llvm::SmallVector<llvm::SmallVector<Value, 6>, 6> groups;
    // Made anew for each operation, because the remembered values are built just before `op` and
    // need not dominate another one.
    llvm::DenseMap<Value, Value> memo;
    for (Value tensor : tensors) {
      llvm::SmallVector<Value, 6> declarations;
      (void)collectBufferDeclarations(tensor, declarations);
      // A single declaration needs only the table; several, or none, call for an identity computed
      // from the tensor's selections.
      Value identity =
          declarations.size() == 1
              ? identities.lookup(declarations.front())
              : materializeSelectedIdentity(builder, loc, tensor, identities,
                                            memo);
      if (!identity)
        return op->emitError(kSelectedIdentityMessage);
      // The same SSA value names the same buffer, so one lock covers both tensors.
      if (llvm::is_contained(ids, identity))
        continue;
      // Declarations are compared by their identities: roots that share
      // bytes (a root placed after a rewind over a candidate's bytes) are
      // one identity, and a choice that may name it needs the guard too.
      for (Value &declaration : declarations)
        if (Value declared = identities.lookup(declaration))
          declaration = declared;
      // Stays null, meaning an unconditional lock, unless this tensor may name a buffer that an
      // earlier one may name too. For example, with x locked first and then s = select(c, x, y),
      // the guard is s != x: when c picks x, the second acquire and its release are both skipped.
      Value guard;
      for (auto [earlier, group] : llvm::zip(ids, groups)) {
        const auto &members = group;
        if (llvm::none_of(declarations, [&](Value declaration) {
              return llvm::is_contained(members, declaration);
            }))
          continue;
        Value differs = builder.create<arith::CmpIOp>(
            loc, arith::CmpIPredicate::ne, identity, earlier);
        // The identity has to differ from every overlapping earlier one, so the comparisons are
        // joined with a logical and.
        guard = guard ? builder.create<arith::AndIOp>(loc, guard, differs)
                            .getResult()
                      : differs;
      }
      // The three lists grow together; index k describes one lock in each of them.
      ids.push_back(identity);
      conds.push_back(guard);
      groups.push_back(std::move(declarations));
    }

    for (auto [identity, guard] : llvm::zip(ids, conds))
      emitPlannedLockOp(builder, loc, endpoint->getCore(), pipe, mode,
                        identity, guard, /*acquire=*/true);
    // Every release goes in before the operation that followed `op`, so the
    // first one built stays nearest to it.
    builder.setInsertionPointAfter(op);
    // Counts down so that releases run in the reverse of the acquire order: acquires 0, 1, 2 are
    // followed by releases 2, 1, 0. Each release reuses the guard of its acquire, so a skipped
    // acquire has no release.
    for (size_t k = ids.size(); k-- > 0;)
      emitPlannedLockOp(builder, loc, endpoint->getCore(), pipe, mode, ids[k],
                        conds[k], /*acquire=*/false);
  }
  return success();
}

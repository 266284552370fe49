//===- VelkirOpSupport.h - checks shared by velkir op rules -----*- C++ -*-===//
//
// Hand-written checks that belong to the shared constraint catalogue (the
// generated ones are file-local to each family) and are called by name from
// the hand-written rules of several families.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VELKIROPSUPPORT_H
#define TOLVERNDSL_DIALECT_VELKIR_VELKIROPSUPPORT_H

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/OperationSupport.h"
#include "mlir/IR/Types.h"
#include "mlir/IR/Value.h"
#include "mlir/IR/ValueRange.h"
#include "llvm/ADT/APInt.h"

#include <optional>

namespace mlir {
namespace velkir {

/// Succeeds when `type` is exactly the unsigned integer type of `width`
/// bits; otherwise reports on `op` "<name> index must be ui<width>, got
/// <type>" and fails. Used for the index registers of gathers and scatters.
LogicalResult verifyIndexFitsUnsigned(Operation *op, Type type,
                                      unsigned width, StringRef name);

/// Operand `index` of an inference's operand list when it is present and of
/// type `T`; null otherwise (inference also runs on unverified operand
/// lists).
template <typename T>
T getOperandOfType(ValueRange operands, unsigned index = 0) {
  if (index >= operands.size() || !operands[index])
    return {};
  return dyn_cast<T>(operands[index].getType());
}

/// The inherent attribute `name` as a result-type inference reads it: the
/// entry of the attribute dictionary when it is of kind `AttrT`, else the
/// `member` slot of the properties (null when neither holds it).
template <typename AttrT, typename PropertiesT>
AttrT getInferenceAttr(DictionaryAttr attributes, OpaqueProperties properties,
                       StringRef name, AttrT PropertiesT::*member) {
  if (attributes)
    if (auto attr = dyn_cast_or_null<AttrT>(attributes.get(name)))
      return attr;
  if (auto *props = properties.as<PropertiesT *>())
    return props->*member;
  return {};
}

/// The integer of the constant-like operation that defines `value`, as MLIR's
/// `m_ConstantInt` matches it; none for any other producer. The producer may
/// be unverified (verification follows block order and malformed IR may use
/// a value before its definition): one that lacks an inherent attribute is
/// not folded and counts as no constant.
std::optional<APInt> getConstantIntValue(Value value);

/// Succeeds when `module` holds no other `builtin.module`. The translation
/// and the Buffer synchronization capture read the functions of the module
/// they are given, so a module nested in it would silently be left out; it
/// is refused on the nested module instead, with `reader` (what would have
/// read it) named in the message.
LogicalResult verifyNoNestedModule(Operation *module, StringRef reader);

/// Operand `start` of `op` when the operand group (start, length) is not
/// empty and lies within the operand list; null otherwise. Models read groups
/// this way because they are also asked about operations that have not been
/// verified, whose segment sizes cannot be trusted.
inline OpOperand *getFirstOfGroup(Operation *op,
                                  std::pair<unsigned, unsigned> group) {
  if (group.second == 0 || group.first >= op->getNumOperands())
    return nullptr;
  return &op->getOpOperand(group.first);
}

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_VELKIROPSUPPORT_H

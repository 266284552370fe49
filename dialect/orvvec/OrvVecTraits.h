//===- OrvVecTraits.h - the orvvec dialect trait ----------------*- C++ -*-===//
//
// `B64Support`, carried by every orvvec operation: its verification hook
// applies the dialect's 64-bit element rule (OrvVecRules.cpp).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_ORVVEC_ORVVECTRAITS_H
#define TOLVERNDSL_DIALECT_ORVVEC_ORVVECTRAITS_H

#include "mlir/IR/OpDefinition.h"

namespace mlir::orvvec {

/// The 64-bit element rule: registers of 64-bit integers (`i64`, `si64`,
/// `ui64`) are accepted only by the operations that support them, under
/// their further rules. Keyed by the registered operation name.
LogicalResult verifyB64Support(Operation *op);

/// The dialect trait of every orvvec operation; acts only through its
/// verification hook, which runs after the generated invariants and the
/// operation's other traits and before its own verifier.
template <typename ConcreteType>
class B64Support : public OpTrait::TraitBase<ConcreteType, B64Support> {
public:
  static LogicalResult verifyTrait(Operation *op) {
    return verifyB64Support(op);
  }
};

} // namespace mlir::orvvec

#endif // TOLVERNDSL_DIALECT_ORVVEC_ORVVECTRAITS_H

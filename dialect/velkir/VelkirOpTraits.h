//===- VelkirOpTraits.h - traits of the velkir operations -------*- C++ -*-===//
//
// The system's own operation traits. Both are markers without methods or
// checks; a pass queries them by type identifier:
//  * FormattedGMDataConsumer: the operation may read the data of formatted GM
//    storage (a GM tensor whose layout map is not identity);
//  * FormattedGMMetadataConsumer: the operation takes formatted GM storage
//    only to derive metadata or a view from it.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VELKIROPTRAITS_H
#define TOLVERNDSL_DIALECT_VELKIR_VELKIROPTRAITS_H

#include "mlir/IR/OpDefinition.h"

namespace mlir {
namespace OpTrait {

template <typename ConcreteType>
class FormattedGMDataConsumer
    : public TraitBase<ConcreteType, FormattedGMDataConsumer> {};

template <typename ConcreteType>
class FormattedGMMetadataConsumer
    : public TraitBase<ConcreteType, FormattedGMMetadataConsumer> {};

} // namespace OpTrait
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_VELKIROPTRAITS_H

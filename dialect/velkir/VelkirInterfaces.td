//===- VelkirInterfaces.td - velkir operation interfaces ------------------===//

#ifndef VELKIR_INTERFACES_TD
#define VELKIR_INTERFACES_TD

include "mlir/IR/OpBase.td"

#endif // VELKIR_INTERFACES_TD

//===- VelkirTypes.td - the velkir types -----------------------------------===//
//
// Each family of types lives in its own file below. Conventions shared by all
// of them:
//  * plain `get` never verifies. Types with parameter checks declare
//    `genVerifyDecl = 0`, put their checks in a static `verifyParams` and
//    hand-write `getChecked` and the parse-time check (MLIR's own `get`
//    asserts `verify` in builds without NDEBUG, so the name `verify` is
//    avoided on purpose);
//  * parsers build checked types through `getChecked`, so the checks report
//    through the parser.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_TYPES_TD
#define VELKIR_TYPES_TD

include "mlir/IR/AttrTypeBase.td"
include "mlir/IR/BuiltinTypeInterfaces.td"
include "dialect/velkir/VelkirDialect.td"

class Velkir_Type<string name, string typeMnemonic, list<Trait> traits = []>
    : TypeDef<Velkir_Dialect, name, traits> {
  let mnemonic = typeMnemonic;
}

include "dialect/velkir/IntTupleTypes.td"
include "dialect/velkir/LayoutTypes.td"
include "dialect/velkir/StorageTypes.td"
include "dialect/velkir/TensorTypes.td"
include "dialect/velkir/CopyEngineTypes.td"
include "dialect/velkir/ChannelTypes.td"
include "dialect/velkir/DataStructTypes.td"

#endif // VELKIR_TYPES_TD

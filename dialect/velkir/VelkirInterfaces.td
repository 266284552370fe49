//===- VelkirInterfaces.td - velkir operation interfaces ------------------===//
//
// Questions the analyses and the lowering ask an operation without knowing
// its class, and the named resources operations declare effects on.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_INTERFACES_TD
#define VELKIR_INTERFACES_TD

include "mlir/IR/OpBase.td"
include "mlir/Interfaces/SideEffectInterfaces.td"

def VelkirOrvPipeOpInterface : OpInterface<"VelkirOrvPipeOpInterface"> {
  let cppNamespace = "::mlir::velkir";
  let description = [{
    Where an operation executes: its core (1 = cube core, 0 = vector core;
    not the CoreRole numbering) and its hardware pipe as an `orvenum::Pipe`
    value. The synchronization analyses ask this first.
  }];
  let methods = [
    InterfaceMethod<
      /*desc=*/"The core the operation runs on: 1 = cube, 0 = vector.",
      /*retTy=*/"int32_t", /*methodName=*/"getCoreUnit">,
    InterfaceMethod<
      /*desc=*/"The hardware pipe that executes the operation, as an "
               "orvenum::Pipe value.",
      /*retTy=*/"int32_t", /*methodName=*/"getPipe">,
  ];
}

def RegionArgumentForwardingOpInterface
    : OpInterface<"RegionArgumentForwardingOpInterface"> {
  let cppNamespace = "::mlir::velkir";
  let description = [{
    A region-holding operation that hands its operands to the entry block of
    its region: lets address and layout walks see through the boundary.
  }];
  let methods = [
    InterfaceMethod<
      /*desc=*/[{
        The operand whose value the region receives in `arg`; null when the
        argument is not forwarded. By default entry-block argument i of a
        region of this operation receives operand i, when there is one.
      }],
      /*retTy=*/"::mlir::Value", /*methodName=*/"getForwardedOperand",
      /*args=*/(ins "::mlir::BlockArgument":$arg),
      /*methodBody=*/"",
      /*defaultImplementation=*/[{
        if (!arg)
          return {};
        ::mlir::Block *owner = arg.getOwner();
        if (!owner || owner->getParentOp() != $_op.getOperation() ||
            !owner->isEntryBlock())
          return {};
        unsigned index = arg.getArgNumber();
        if (index >= $_op->getNumOperands())
          return {};
        return $_op->getOperand(index);
      }]>,
  ];
}

def TypedAddressBoundaryOpInterface
    : OpInterface<"TypedAddressBoundaryOpInterface"> {
  let cppNamespace = "::mlir::velkir";
  let description = [{
    An operation that reinterprets an address under another element type;
    address-provenance walks step across it to the reinterpreted value.
  }];
  let methods = [
    InterfaceMethod<
      /*desc=*/"The value whose address the operation reinterprets: by "
               "default its operand 0 (null when it has no operand).",
      /*retTy=*/"::mlir::Value", /*methodName=*/"getTypedAddressSource",
      /*args=*/(ins), /*methodBody=*/"",
      /*defaultImplementation=*/[{
        if ($_op->getNumOperands() == 0)
          return {};
        return $_op->getOperand(0);
      }]>,
  ];
}

//===----------------------------------------------------------------------===//
// Effect resources (C++ classes in VelkirResources.h)
//===----------------------------------------------------------------------===//

def Velkir_DebugOutputResource
    : Resource<"::mlir::velkir::DebugOutputResource">;
def Velkir_ScalarCacheResource
    : Resource<"::mlir::velkir::ScalarCacheResource">;
def Velkir_ChannelWriteCursorResource
    : Resource<"::mlir::velkir::ChannelWriteCursorResource">;
def Velkir_ChannelReadCursorResource
    : Resource<"::mlir::velkir::ChannelReadCursorResource">;
def Orvcube_CubeControlResource
    : Resource<"::mlir::orvcube::CubeControlResource">;

#endif // VELKIR_INTERFACES_TD

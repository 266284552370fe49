// Four operations of a dialect named like the one whose operations need
// examples: described with an example from a test, without a description,
// without an example, and with an example no test holds.
include "mlir/IR/OpBase.td"

def Fixture_Dialect : Dialect {
  let name = "velkir";
  let cppNamespace = "::fixture";
}

class Fixture_Op<string mnemonic> : Op<Fixture_Dialect, mnemonic>;

def Fixture_DescribedOp : Fixture_Op<"described"> {
  let description = [{
    Copies its operand.

    ```mlir
    %r = velkir.described %a : i64
    ```
  }];
}

def Fixture_UndescribedOp : Fixture_Op<"undescribed">;

def Fixture_NoExampleOp : Fixture_Op<"no_example"> {
  let description = [{ Takes nothing and gives nothing. }];
}

def Fixture_StaleExampleOp : Fixture_Op<"stale_example"> {
  let description = [{
    Its example was changed after it was copied.

    ```mlir
    %r = velkir.stale_example %a : i64
    ```
  }];
}

# Velkir types that hold velkir types nest at most 32 deep: deeper text is
# rejected with a diagnostic instead of overflowing the stack, whatever the
# holding types and however the levels are laid out over lines.
#
# RUN: rm -rf %t && %python %s %t
# RUN: velkir-opt %t/array-32.mlir | FileCheck %s --check-prefix=OK
# RUN: not velkir-opt %t/array-33.mlir 2>&1 | FileCheck %s
# RUN: not velkir-opt %t/array.mlir 2>&1 | FileCheck %s
# RUN: not velkir-opt %t/datastruct.mlir 2>&1 | FileCheck %s --check-prefix=DS
# RUN: not velkir-opt %t/channel.mlir 2>&1 | FileCheck %s --check-prefix=CHAN
# RUN: not velkir-opt %t/alternating.mlir 2>&1 | FileCheck %s --check-prefix=ALT
#
# OK: func.func private @f(!velkir.array<2x!velkir.array<2x
# CHECK: error: velkir types nest too deeply (more than 32 levels)
# CHECK-NOT: error:
# DS: :33:9: error: velkir types nest too deeply (more than 32 levels)
# DS: error: failed to parse DataStructType parameter 'fieldTypes' which is to be a `ArrayAttr`
# CHAN: :33:9: error: velkir types nest too deeply (more than 32 levels)
# CHAN: error: failed to parse ChannelType parameter 'element' which is to be a `Type`
# ALT: :17:9: error: velkir types nest too deeply (more than 32 levels)
# ALT: error: failed to parse DataStructType parameter 'fieldTypes' which is to be a `ArrayAttr`

import os
import sys

N = 20000
out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def write(name, type_text):
    with open(os.path.join(out, name), "w") as f:
        f.write("func.func private @f(%a: " + type_text + ")\n")


def array(depth):
    return "!velkir.array<2x" * depth + "i32" + ">" * depth


write("array-32.mlir", array(32))
write("array-33.mlir", array(33))
write("array.mlir", array(N))
write("datastruct.mlir",
      '!velkir.datastruct<"S", ["a"], [\n' * N + "i32" + "], [0], 4, 4>\n" * N)
write("channel.mlir",
      "!velkir.channel<\n" * N + "!velkir.shape<4>" + ", 1, cross_core>\n" * N)
write("alternating.mlir",
      '!velkir.array<2x!velkir.datastruct<"S", ["a"], [\n' * (N // 2) + "i32"
      + "], [0], 4, 4>>\n" * (N // 2))

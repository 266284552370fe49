# RUN: velkir-opt %velkir_src_root/examples/vector_kernel.mlir --pass-pipeline='%velkir_pipeline' -o %t.vector.mlir
# RUN: velkir-opt %velkir_src_root/examples/cube_kernel.mlir --pass-pipeline='%velkir_pipeline' -o %t.cube.mlir
# RUN: velkir-opt %velkir_src_root/examples/simt_kernel.mlir --pass-pipeline='%velkir_pipeline' -o %t.simt.mlir
# RUN: velkir-opt %velkir_src_root/examples/mixed_kernel.mlir --pass-pipeline='%velkir_pipeline' -o %t.mixed.mlir
# RUN: %python -u %s %t.vector.mlir %t.cube.mlir %t.simt.mlir %t.mixed.mlir 2>&1 | FileCheck %s
#
# _velkir given what a new user would give it: the snapshots of lowered
# kernels, split ones included; every property read from a type of another
# kind; trees at and past the depth the text form reads.

import sys

sys.path.insert(0, sys.path[0] + "/Inputs")

from tolverndsl._mlir import ir
from velkir_test_support import CLASS_NAMES, make_context, raises, run

import _velkir

LOWERED = {path.rsplit(".", 2)[-2]: open(path).read() for path in sys.argv[1:]}


# Every lowered example, the split mixed kernel among them, verifies against
# its own snapshot. Without the mixed kernel's last Buffer release, or
# without its cube function, it is refused.
# CHECK-LABEL: TEST: lowered_snapshots
@run
def lowered_snapshots():
    context = make_context()
    for name, text in LOWERED.items():
        module = ir.Module.parse(text, context)
        snapshot = _velkir._capture_target_buffer_sync(module.operation)
        for _ in range(2):
            assert _velkir._verify_target_buffer_sync(
                snapshot, module.operation) is None, name
        print(f"{name} verified")

    mixed = ir.Module.parse(LOWERED["mixed"], context)
    snapshot = _velkir._capture_target_buffer_sync(mixed.operation)
    captured = str(mixed).splitlines()
    release = max(i for i, line in enumerate(captured)
                  if "orvvec.release_buf" in line)
    start = next(i for i, line in enumerate(captured)
                 if line.lstrip().startswith("func.func @mmbias_aic("))
    end = next(i for i in range(start, len(captured))
               if captured[i] == "  }")
    for edited in (captured[:release] + captured[release + 1:],
                   captured[:start] + captured[end + 1:]):
        changed = ir.Module.parse("\n".join(edited), context)
        text = raises(ValueError, _velkir._verify_target_buffer_sync,
                      snapshot, changed.operation)
        assert text == "target Buffer synchronization refinement failed", text
    print("changed mixed kernel refused")
# CHECK: vector verified
# CHECK: cube verified
# CHECK: simt verified
# CHECK: mixed verified
# CHECK: error: target Buffer verification lost an access or synchronization event
# CHECK: error: target Buffer verification lost a checked kernel
# CHECK: changed mixed kernel refused


# Every property of every type class, read through its getter from a builtin
# type and from a velkir type of another kind, raises TypeError naming the
# class and the property.
# CHECK-LABEL: TEST: properties_of_another_kind
@run
def properties_of_another_kind():
    context = make_context()
    with context:
        i32 = ir.Type.parse("i32")
        int4x2 = _velkir.Int4x2Type.get()
        shape = _velkir.ShapeType.get([], 4)
    count = 0
    for name in CLASS_NAMES:
        cls = getattr(_velkir, name)
        for member, value in vars(cls).items():
            if not isinstance(value, property):
                continue
            other = shape if name != "ShapeType" else int4x2
            for wrong in (i32, other):
                text = raises(TypeError, value.fget, wrong)
                assert text == f"{name}.{member} read from a type other " \
                    f"than {name}", text
            count += 1
    assert count > 30, count
    # The right kind still reads.
    assert _velkir.ShapeType.value.fget(shape) == 4
    print(f"{count} properties refused")
# CHECK: {{[0-9]+}} properties refused


# 512 levels below the root build and read back from their text; one more
# is refused.
# CHECK-LABEL: TEST: deep_trees
@run
def deep_trees():
    context = make_context()
    with context:
        for cls in (_velkir.ShapeType, _velkir.StrideType, _velkir.TileType,
                    _velkir.CoordType):
            node = cls.get([], 3)
            for _ in range(512):
                node = cls.get([node])
            assert ir.Type.parse(str(node)) == node, cls.__name__
            text = raises(ValueError, cls.get, [node])
            assert text == f"Failed to verify {cls.__name__}. See MLIR " \
                "diagnostic for details.", text
    print("deep trees checked")
# CHECK: deep trees checked

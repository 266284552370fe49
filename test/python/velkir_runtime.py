# RUN: %python -u %s %velkir_src_root/examples/kernel.mlir 2>&1 | FileCheck %s
#
# _velkir_runtime: importing it makes the system's passes nameable in
# pipelines; register_dialects fills a registry of the bindings.

import sys

sys.path.insert(0, sys.path[0] + "/Inputs")

from tolverndsl._mlir import ir
from tolverndsl._mlir.passmanager import PassManager
from velkir_test_support import raises, run

KERNEL = open(sys.argv[1]).read()

# Pipelines naming passes of the system, with and without options, and
# standard ones that registration brings along.
SYSTEM_PIPELINES = [
    "builtin.module(func.func(velkir-auto-buffer-sync{logical-only=true}))",
    "builtin.module(velkir-intra-block-sync{match-manual=true})",
    "builtin.module(orvcube-plan-state, orvvec-legalize-two-address)",
    "builtin.module(func.func("
    "velkir-normalize-channel-state{auto-buffer-sync=false}))",
]
STANDARD_PIPELINES = [
    "builtin.module(canonicalize, cse)",
    "builtin.module(composite-fixed-point-pass)",
]


# Runs first, in this fresh process, before anything imports the module.
# CHECK-LABEL: TEST: pipelines_before_import
@run
def pipelines_before_import():
    context = ir.Context()
    for pipeline in SYSTEM_PIPELINES + STANDARD_PIPELINES:
        text = raises(ValueError, PassManager.parse, pipeline, context=context)
        assert "does not refer to a registered pass" in text, text


import _velkir_runtime


# CHECK-LABEL: TEST: module_contents
@run
def module_contents():
    assert _velkir_runtime.__doc__ == \
        "TolvernDSL MLIR runtime initialization bridge"
    assert [n for n in dir(_velkir_runtime) if not n.startswith("__")] == \
        ["register_dialects"]


# CHECK-LABEL: TEST: pipelines_after_import
@run
def pipelines_after_import():
    context = ir.Context()
    for pipeline in SYSTEM_PIPELINES + STANDARD_PIPELINES:
        PassManager.parse(pipeline, context=context)


# A registry filled through the object or through its capsule, once or
# twice, lets a context parse and verify the sample kernels of all its
# dialects.
# CHECK-LABEL: TEST: register_dialects_fills_registry
@run
def register_dialects_fills_registry():
    fillers = [
        lambda r: _velkir_runtime.register_dialects(r),
        lambda r: _velkir_runtime.register_dialects(r._CAPIPtr),
        lambda r: _velkir_runtime.register_dialects(registry=r),
        lambda r: [_velkir_runtime.register_dialects(r) for _ in range(2)],
    ]
    for fill in fillers:
        registry = ir.DialectRegistry()
        assert fill(registry) in (None, [None, None])
        context = ir.Context()
        context.append_dialect_registry(registry)
        module = ir.Module.parse(KERNEL, context)
        assert module.operation.verify()


# An empty registry holds no dialect: the same text does not parse.
# CHECK-LABEL: TEST: empty_registry
# CHECK: error: Dialect `func' not found for custom op 'func.func'
@run
def empty_registry():
    context = ir.Context()
    context.append_dialect_registry(ir.DialectRegistry())
    raises(ValueError, ir.Module.parse, KERNEL, context)


# CHECK-LABEL: TEST: register_dialects_rejects
@run
def register_dialects_rejects():
    assert raises(TypeError, _velkir_runtime.register_dialects, 42) == \
        "Expected an MLIR object (got 42)."
    # A context's capsule has another name: no overload matches.
    text = raises(TypeError, _velkir_runtime.register_dialects, ir.Context())
    assert "incompatible function arguments" in text, text
    text = raises(TypeError, _velkir_runtime.register_dialects, None)
    assert text == "Expected an MLIR object (got None).", text


# A failing pass makes PassManager.run raise after its diagnostics. Run alone,
# the optimization of automatic buffer synchronization refuses a kernel that
# asks for it: no synchronization was planned and proved before it.
# CHECK-LABEL: TEST: failing_pipeline
# CHECK: error: Buffer synchronization coverage is missing or stale
@run
def failing_pipeline():
    registry = ir.DialectRegistry()
    _velkir_runtime.register_dialects(registry)
    context = ir.Context()
    context.append_dialect_registry(registry)
    module = ir.Module.parse(KERNEL, context)
    pipeline = PassManager.parse(
        "builtin.module(func.func(velkir-optimize-buffer-sync))",
        context=context)
    assert raises(RuntimeError, pipeline.run, module.operation) == \
        "Failure while executing pass pipeline"

# RUN: %python -u %s %velkir_src_root/examples/kernel.mlir %velkir_python_module_dir 2>&1 | FileCheck %s
#
# _velkir: the module's contents, translation, argument access, the target
# synchronization snapshot, the predicates and physical-layout derivation.

import ctypes
import gc
import os
import subprocess
import sys
import weakref

sys.path.insert(0, sys.path[0] + "/Inputs")

from tolverndsl._mlir import ir
from tolverndsl._mlir.passmanager import PassManager
from velkir_test_support import (
    CLASS_NAMES, check_table, make_context, raises, run)

import _velkir

KERNEL = open(sys.argv[1]).read()
MODULE_DIR = sys.argv[2]

PREDICATE_NAMES = [
    "velkirTypeIsAShape", "velkirTypeIsAStride", "velkirTypeIsATile",
    "velkirTypeIsACoord", "velkirTypeIsAPartitionTiler", "velkirTypeIsALayout",
    "velkirTypeIsAFP8E8M0", "velkirTypeIsAZuFloat8", "velkirTypeIsAFp4x2E2M1",
    "velkirTypeIsAFp4x2E1M2", "velkirTypeIsAInt4x2", "velkirTypeIsAPointer",
    "velkirTypeIsATensor", "velkirTypeIsACopyEngine", "velkirTypeIsAChannel",
    "velkirTypeIsADataStruct", "velkirTypeIsADataStructRef",
]


# CHECK-LABEL: TEST: module_contents
@run
def module_contents():
    assert _velkir.__doc__ == "VELKIR Python Extension"
    for name in CLASS_NAMES:
        cls = getattr(_velkir, name)
        assert issubclass(cls, ir.Type), name
        assert cls.get_static_typeid() == cls.get_static_typeid(), name
    for name in PREDICATE_NAMES:
        assert callable(getattr(_velkir, name)), name
    assert not hasattr(_velkir, "velkirTypeIsAArray")
    text = raises(TypeError, _velkir._TargetBufferSyncSnapshot)
    assert text.endswith(": No constructor defined!"), text
    assert _velkir.translate_to_orvanec.__doc__.rstrip().endswith(
        "Translate a lowered MLIR ModuleOp to OrvaneC C++ source code.")


# Without the bindings package the module cannot make its classes: the import
# fails as a whole.
# CHECK-LABEL: TEST: import_without_bindings
@run
def import_without_bindings():
    result = subprocess.run(
        [sys.executable, "-c",
         "import _velkir\n"],
        env=dict(os.environ, PYTHONPATH=MODULE_DIR),
        capture_output=True, text=True)
    assert result.returncode != 0
    assert "ModuleNotFoundError: No module named 'tolverndsl'" in \
        result.stderr, result.stderr
    assert result.stderr.strip().splitlines()[-1] == \
        "ImportError: initialization failed", result.stderr


context = make_context()
kernel = ir.Module.parse(KERNEL, context)
tile_plan, scale_tile = kernel.body.operations


# CHECK-LABEL: TEST: argument_access
# CHECK-NOT: error
@run
def argument_access():
    declaration = ir.Operation.parse("func.func private @d(i32)", context)
    no_arguments = ir.Operation.parse("func.func @n() { return }", context)
    infer = _velkir.infer_kernel_argument_access
    check_table([
        # src is read, dst written; the scalar factor is no tensor.
        ((scale_tile,), [1, 2, 0]),
        # Layout arithmetic only: no tensor data is touched.
        ((tile_plan,), [0, 0, 0, 0, 0]),
        ((no_arguments,), []),
        ((declaration,),
         (ValueError, "kernel function has no entry block")),
        ((kernel.operation,),
         (ValueError, "cannot infer kernel Tensor argument effects")),
        ((kernel,), (TypeError, "infer_kernel_argument_access(): "
                                "incompatible function arguments")),
        ((42,), (TypeError, "Expected an MLIR object (got 42).")),
    ], infer)
    # An operation with no region at all is no kernel function.
    constant = ir.Operation.parse("%c = arith.constant 1 : i32", context)
    assert raises(ValueError, infer, constant) == \
        "expected a materialized kernel function"


libcapi = ctypes.CDLL(os.path.join(MODULE_DIR, "libTOLVERNDSLPythonCAPI.so"))


class StringRef(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("length", ctypes.c_size_t)]


class Handle(ctypes.Structure):
    _fields_ = [("ptr", ctypes.c_void_p)]


STRING_CALLBACK = ctypes.CFUNCTYPE(None, StringRef, ctypes.c_void_p)
libcapi.velkirTranslateToOrvaneC.argtypes = [
    Handle, STRING_CALLBACK, ctypes.c_void_p]
libcapi.velkirTranslateToOrvaneC.restype = ctypes.c_bool
ctypes.pythonapi.PyCapsule_GetPointer.argtypes = [
    ctypes.py_object, ctypes.c_char_p]
ctypes.pythonapi.PyCapsule_GetPointer.restype = ctypes.c_void_p


def translate_through_c_api(operation):
    """The C API's own answer for `operation`: its text, or None when it
    reports failure. The callback must run once on success, never on
    failure."""
    texts = []
    callback = STRING_CALLBACK(
        lambda text, _: texts.append(ctypes.string_at(text.data, text.length)))
    pointer = ctypes.pythonapi.PyCapsule_GetPointer(
        operation._CAPIPtr, b"tolverndsl._mlir.ir.Operation._CAPIPtr")
    ok = libcapi.velkirTranslateToOrvaneC(Handle(pointer), callback, None)
    assert len(texts) == (1 if ok else 0), texts
    return texts[0].decode("utf-8") if ok else None


# An empty module after the standard clean-up passes translates; the Python
# text is the C API's, decoded.
# CHECK-LABEL: TEST: translate_empty_module
# CHECK-NOT: error
@run
def translate_empty_module():
    module = ir.Module.parse("module {}", context)
    PassManager.parse("builtin.module(canonicalize, cse)", context).run(
        module.operation)
    expected = translate_through_c_api(module.operation)
    assert expected
    text = _velkir.translate_to_orvanec(module.operation)
    assert type(text) is str and text == expected


# A module that still holds a velkir data operation is rejected after the
# emitter's diagnostic; the C API never calls back.
# CHECK-LABEL: TEST: translate_rejects_velkir_op
# CHECK: error: 'velkir.assume_positive' op must be eliminated after data lowering and before OrvaneC translation
# CHECK: error: 'velkir.assume_positive' op must be eliminated after data lowering and before OrvaneC translation
# CHECK-NOT: error
@run
def translate_rejects_velkir_op():
    module = ir.Module.parse("""
      func.func @k(%n: i64) -> i64 {
        %p = velkir.assume_positive %n : i64
        return %p : i64
      }""", context)
    assert raises(RuntimeError, _velkir.translate_to_orvanec,
                  module.operation) == "Translation to OrvaneC failed"
    assert translate_through_c_api(module.operation) is None


# A function is no module: refused before translation, so without a
# diagnostic.
# CHECK-LABEL: TEST: translate_rejects_function
# CHECK-NOT: error
@run
def translate_rejects_function():
    assert translate_through_c_api(scale_tile) is None
    assert raises(RuntimeError, _velkir.translate_to_orvanec,
                  scale_tile) == "Translation to OrvaneC failed"
    text = raises(TypeError, _velkir.translate_to_orvanec, kernel)
    assert "incompatible function arguments" in text, text


# CHECK-LABEL: TEST: capture_rejects_function
# CHECK-NOT: error
@run
def capture_rejects_function():
    assert raises(ValueError, _velkir._capture_target_buffer_sync,
                  scale_tile) == "cannot capture target Buffer synchronization"


# Conversion failures of the operation argument leave the module untouched:
# no capture runs, so no marker is stamped and no snapshot handle is made.
# A bare capsule converts but has no context to keep alive: it is refused
# before the capture.
# CHECK-LABEL: TEST: capture_argument_errors
# CHECK-NOT: error
@run
def capture_argument_errors():
    module = ir.Module.parse(KERNEL, context)
    before = str(module)
    capture = _velkir._capture_target_buffer_sync
    check_table([
        ((module.operation._CAPIPtr,),
         (AttributeError, "'PyCapsule' object has no attribute 'context'")),
        ((42,), (TypeError, "Expected an MLIR object (got 42).")),
        ((module,),
         (RuntimeError, "Unable to cast Python instance of type ")),
    ], capture)
    assert str(module) == before
    # A None snapshot fails as a reference cast (RuntimeError); an object of
    # another kind fails the argument matching.
    verify = _velkir._verify_target_buffer_sync
    text = raises(RuntimeError, verify, None, module.operation)
    assert "Unable to cast None" in text, text
    text = raises(TypeError, verify, module.operation, module.operation)
    assert "incompatible function arguments" in text, text


# A module with no marked kernel body captures an empty snapshot, which
# verifies the module twice, leaves no marker on it, and keeps its context
# alive after every other reference is gone.
# CHECK-LABEL: TEST: capture_module
# CHECK-NOT: error
@run
def capture_module():
    module = ir.Module.parse(
        "func.func @k() { return }\n"
        "func.func private @d() attributes {velkir.buffer.auto_sync}",
        context=make_context())
    snapshot = _velkir._capture_target_buffer_sync(module.operation)
    assert type(snapshot) is _velkir._TargetBufferSyncSnapshot
    for _ in range(2):
        assert _velkir._verify_target_buffer_sync(
            snapshot, module.operation) is None
    assert "velkir.buffer.target_" not in str(module)
    alive = weakref.ref(module.context)
    del module
    gc.collect()
    assert alive() is not None
    del snapshot
    gc.collect()
    assert alive() is None
    print("capture verified")
# CHECK: capture verified


LOWERED_KERNEL = """
func.func @k(%gm: memref<256xf16>, %a: i32, %l: i64)
    attributes {velkir.buffer.auto_sync} {
  %c0 = arith.constant 0 : index
  %ub = memref.alloc() : memref<256xf16, 1>
  orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
  orvvec.sync_pipe mte2
  return
}
"""


# A marked lowered kernel is captured and verifies twice with its markers
# left in place; the captured text without its barrier has lost an event. A
# snapshot that does not hold a marked kernel refuses to verify it, and an
# operation of another context is refused before the C API runs.
# CHECK-LABEL: TEST: capture_and_verify_marked_kernel
@run
def capture_and_verify_marked_kernel():
    context = make_context()
    lowered = ir.Module.parse(LOWERED_KERNEL, context)
    snapshot = _velkir._capture_target_buffer_sync(lowered.operation)
    for _ in range(2):
        _velkir._verify_target_buffer_sync(snapshot, lowered.operation)
    captured = str(lowered)
    assert "velkir.buffer.target_event = 3" in captured, captured
    edited = ir.Module.parse(
        "\n".join(line for line in captured.splitlines()
                  if "orvvec.sync_pipe" not in line), context)
    text = raises(ValueError, _velkir._verify_target_buffer_sync, snapshot,
                  edited.operation)
    assert text == "target Buffer synchronization refinement failed", text

    marked = ir.Module.parse(KERNEL, context)
    empty = ir.Module.parse("module {}", context)
    snapshot = _velkir._capture_target_buffer_sync(empty.operation)
    text = raises(ValueError, _velkir._verify_target_buffer_sync, snapshot,
                  marked.operation)
    assert text == "target Buffer synchronization refinement failed", text
    _velkir._verify_target_buffer_sync(snapshot, empty.operation)
    foreign = ir.Module.parse("module {}", make_context())
    text = raises(ValueError, _velkir._verify_target_buffer_sync, snapshot,
                  foreign.operation)
    assert text == "_verify_target_buffer_sync: operation belongs to another " \
        "MLIR context", text
    print("marked kernel verified")
# CHECK: error: target Buffer verification lost an access or synchronization event
# CHECK: error: target Buffer verification found a kernel with no checked source program
# CHECK: marked kernel verified


def scale_tile_tensor():
    """The tensor type of @scale_tile's first argument."""
    return ir.Type.parse(
        "!velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, "
        "<<(16, 16)>, <(16, 1)>>, identity>", context)


# CHECK-LABEL: TEST: predicates
@run
def predicates():
    with context:
        f16 = ir.Type.parse("f16")
        i32 = ir.Type.parse("i32")
        samples = {
            "Shape": _velkir.ShapeType.get([], 1),
            "Stride": _velkir.StrideType.get([], 1),
            "Tile": _velkir.TileType.get([], 1),
            "Coord": _velkir.CoordType.get([], 1),
            "PartitionTiler": _velkir.PartitionTilerType.get([64, 64]),
            "Layout": _velkir.LayoutType.get(
                _velkir.ShapeType.get([], 4), _velkir.StrideType.get([], 1)),
            "FP8E8M0": _velkir.FP8E8M0Type.get(),
            "ZuFloat8": _velkir.ZuFloat8Type.get(),
            "Fp4x2E2M1": _velkir.Fp4x2E2M1Type.get(),
            "Fp4x2E1M2": _velkir.Fp4x2E1M2Type.get(),
            "Int4x2": _velkir.Int4x2Type.get(),
            "Pointer": _velkir.PointerType.get(0, f16),
            "Tensor": scale_tile_tensor(),
            "CopyEngine": _velkir.CopyEngineType.get(0),
            "DataStruct": _velkir.DataStructType.get("P", ["x"], [i32], [0],
                                                     4, 4),
        }
        samples["Channel"] = _velkir.ChannelType.get(samples["Tensor"], 2)
        samples["DataStructRef"] = _velkir.DataStructRefType.get(
            samples["DataStruct"])
        samples["builtin"] = f16
    for predicate_name in PREDICATE_NAMES:
        predicate = getattr(_velkir, predicate_name)
        for kind, sample in samples.items():
            answer = predicate(sample)
            assert type(answer) is bool
            assert answer == (predicate_name == "velkirTypeIsA" + kind), \
                (predicate_name, kind)
    text = raises(TypeError, _velkir.velkirTypeIsAShape, context)
    assert "incompatible function arguments" in text, text


# CHECK-LABEL: TEST: physical_layout
@run
def physical_layout():
    with context:
        f16 = ir.Type.parse("f16")
        logical = ir.Type.parse("!velkir.layout<<(16, 32)>, <(32, 1)>>")
        fractal = ir.Type.parse(
            "!velkir.layout<<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>")
        l1 = _velkir.PointerType.get(2, f16)
        derive = _velkir.derive_physical_layout
        check_table([
            # The identity kind gives back the logical layout.
            ((l1, logical, 0), logical),
            # nd2nz gives the fractal layout of the sample kernel's L1 tensor.
            ((l1, logical, 1), fractal),
            # N1 padding widens the stride between the fractal columns.
            ((l1, logical, 1, 16), ir.Type.parse(
                "!velkir.layout<<(2, 1, 16, 16)>, <(272, 256, 16, 1)>>")),
            ((l1, logical, 1, -1), (ValueError, "Cannot derive physical "
                                                "layout for the supplied "
                                                "Tensor contract")),
            ((l1, logical, -1), (TypeError, "derive_physical_layout(): "
                                            "incompatible function arguments")),
            ((l1, logical, 2**32), (TypeError, "derive_physical_layout(): "
                                               "incompatible function arguments")),
            ((l1, l1, 1), (ValueError, "Cannot derive physical layout for "
                                       "the supplied Tensor contract")),
        ], derive)
        layout = derive(pointer=l1, logical_layout=logical, layout_map_kind=1,
                        n1_pad=0, context=context)
        assert type(layout) is _velkir.LayoutType
        # Types of another context are refused before the C API runs.
        other = make_context()
        foreign = ir.Type.parse(str(logical), other)
        assert raises(ValueError, derive, l1, foreign, 1) == \
            "derive_physical_layout: logical_layout belongs to another MLIR " \
            "context"
        foreign_l1 = _velkir.PointerType.get(2, ir.Type.parse("f16", other),
                                             context=other)
        assert str(derive(foreign_l1, foreign, 1, context=other)) == \
            str(fractal)

# The default pipeline has one definition, PIPELINE in
# examples/compile_kernel.py: the copy the build reads from it for the C++
# tools (velkir-pass-sweep, the fuzz target) and the tests' substitution are
# the same string, the README quotes it (whitespace aside), velkir-opt runs
# it, and --debug-sync adds velkir-insert-debug-orv-sync after the
# mixed-kernel split and nowhere else.
#
# RUN: velkir-pass-sweep --print-pipeline > %t.sweep
# RUN: %python %s %velkir_src_root %t.sweep '%velkir_pipeline'
# RUN: echo 'module {}' | velkir-opt --pass-pipeline='%velkir_pipeline' -o /dev/null

import os
import sys

root, sweep_file, substituted = sys.argv[1:]
sys.path.insert(0, os.path.join(root, "examples"))
import compile_kernel  # noqa: E402

pipeline = compile_kernel.PIPELINE
with open(sweep_file, encoding="utf-8") as file:
    swept = file.read()
assert swept == pipeline + "\n", (swept, pipeline)
assert substituted == pipeline, (substituted, pipeline)

# The README quotes it in the pipeline section, wrapped over lines.
with open(os.path.join(root, "README.md"), encoding="utf-8") as file:
    readme = "".join(file.read().split())
assert "".join(pipeline.split()) in readme, "the README does not quote PIPELINE"

debug = compile_kernel.with_debug_sync(pipeline)
assert debug.count(compile_kernel.DEBUG_SYNC_PASS) == 1, debug
assert debug.replace(compile_kernel.DEBUG_SYNC_PASS + ", ", "") == pipeline
assert "split-mix-kernel, velkir-insert-debug-orv-sync, " in debug, debug
assert compile_kernel.DEBUG_SYNC_PASS not in pipeline
try:
    compile_kernel.with_debug_sync("builtin.module(canonicalize)")
    raise AssertionError("a pipeline without the split took the debug pass")
except compile_kernel.CompileError as error:
    assert "split-mix-kernel" in str(error), error

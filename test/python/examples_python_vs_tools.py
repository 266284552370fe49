# Every example kernel (examples/*_kernel.mlir) gives the same OrvaneC text,
# byte for byte, compiled from Python by examples/compile_kernel.py (its
# default pipeline through the bindings, then _velkir's translation) and by
# velkir-opt with the default pipeline followed by velkir-translate; where
# clang++-19 is installed, each has host stubs that compile with the
# stand-in launch hooks and pass the good-frame / bad-digest run.
#
# RUN: %python %s %velkir_src_root/examples '%velkir_pipeline' | FileCheck %s
# CHECK-DAG: cube_kernel.mlir: identical
# CHECK-DAG: vector_kernel.mlir: identical

import glob
import os
import subprocess
import sys

examples, pipeline = sys.argv[1], sys.argv[2]
sys.path.insert(0, examples)
import compile_kernel  # noqa: E402

assert compile_kernel.PIPELINE == pipeline
# The sanitizer build preloads the shared sanitizer runtime into this
# interpreter; the instrumented tools carry their own and refuse a second.
tool_env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
clang = compile_kernel.find_clang()
kernels = sorted(glob.glob(os.path.join(examples, "*_kernel.mlir")))
assert len(kernels) >= 2, kernels
for kernel in kernels:
    with open(kernel, encoding="utf-8") as file:
        from_python = compile_kernel.compile_to_orvanec(file.read())
    lowered = subprocess.run(
        ["velkir-opt", kernel, f"--pass-pipeline={pipeline}"],
        capture_output=True, check=True, env=tool_env).stdout
    from_tools = subprocess.run(
        ["velkir-translate", "--mlir-to-orvanec"], input=lowered,
        capture_output=True, check=True, env=tool_env).stdout.decode("utf-8")
    assert from_python == from_tools, f"{kernel}: the two paths differ"
    if clang:
        runs = compile_kernel.run_host_stubs(from_python, clang)
        assert runs and all(passed for _, passed, _ in runs), (kernel, runs)
    print(f"{os.path.basename(kernel)}: identical")

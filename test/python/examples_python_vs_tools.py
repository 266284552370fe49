# Every example kernel (examples/*_kernel.mlir) gives the same OrvaneC text,
# byte for byte, compiled from Python by examples/compile_kernel.py (its
# default pipeline through the bindings, then _velkir's translation) and by
# velkir-opt with the default pipeline followed by velkir-translate.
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
kernels = sorted(glob.glob(os.path.join(examples, "*_kernel.mlir")))
assert len(kernels) >= 2, kernels
for kernel in kernels:
    with open(kernel, encoding="utf-8") as file:
        from_python = compile_kernel.compile_to_orvanec(file.read())
    lowered = subprocess.run(
        ["velkir-opt", kernel, f"--pass-pipeline={pipeline}"],
        capture_output=True, check=True).stdout
    from_tools = subprocess.run(
        ["velkir-translate", "--mlir-to-orvanec"], input=lowered,
        capture_output=True, check=True).stdout.decode("utf-8")
    assert from_python == from_tools, f"{kernel}: the two paths differ"
    print(f"{os.path.basename(kernel)}: identical")

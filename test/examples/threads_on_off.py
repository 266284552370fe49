# Every example kernel (examples/*_kernel.mlir) through the default pipeline
# gives the same IR, byte for byte, with MLIR's multithreading on and off;
# the kernels differ from each other, so the comparison sees real output.
#
# RUN: %python %s %velkir_src_root/examples '%velkir_pipeline' | FileCheck %s
# CHECK-DAG: cube_kernel.mlir: identical
# CHECK-DAG: vector_kernel.mlir: identical

import glob
import os
import subprocess
import sys

examples, pipeline = sys.argv[1], sys.argv[2]
kernels = sorted(glob.glob(os.path.join(examples, "*_kernel.mlir")))
assert len(kernels) >= 2, kernels
outputs = set()
for kernel in kernels:
    results = []
    for threading in ([], ["--mlir-disable-threading"]):
        run = subprocess.run(
            ["velkir-opt", kernel, f"--pass-pipeline={pipeline}", *threading],
            capture_output=True)
        assert run.returncode == 0, (kernel, threading, run.stderr.decode())
        results.append(run.stdout)
    assert results[0] == results[1], f"{kernel}: threaded output differs"
    outputs.add(results[0])
    print(f"{os.path.basename(kernel)}: identical")
assert len(outputs) == len(kernels), "two kernels gave the same output"

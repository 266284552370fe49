# REQUIRES: python311
# RUN: %python -u %s %velkir_python_module_dir %python311 | FileCheck %s
#
# Both extension modules check the interpreter when they are imported: a copy
# under a plain name, imported by Python 3.11, refuses to load before it
# registers or imports anything.

import glob
import os
import shutil
import subprocess
import sys
import tempfile

module_dir, python311 = sys.argv[1], sys.argv[2]

for name in ["_velkir_runtime", "_velkir"]:
    (built,) = glob.glob(os.path.join(module_dir, name + ".cpython-312-*.so"))
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(built, os.path.join(folder, name + ".so"))
        # The copy finds the C API library through the library path instead
        # of its $ORIGIN run path.
        env = dict(os.environ, LD_LIBRARY_PATH=module_dir, PYTHONPATH=folder)
        result = subprocess.run(
            [python311, "-c", f"import {name}"],
            env=env, capture_output=True, text=True)
    assert result.returncode != 0
    print(name, result.stderr.strip().splitlines()[-1])

# CHECK: _velkir_runtime ImportError: Python version mismatch: module was compiled for Python 3.12, but the interpreter version is incompatible: 3.11.7
# CHECK: _velkir ImportError: Python version mismatch: module was compiled for Python 3.12, but the interpreter version is incompatible: 3.11.7

import os

import lit.formats

config.name = "TolvernDSL"
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = [".mlir", ".py"]
config.excludes = ["lit.cfg.py", "lit.site.cfg.py", "Inputs"]
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.path.join(config.velkir_obj_root, "test")

# Tools first from the build, then LLVM's (FileCheck, not).
config.environment["PATH"] = os.pathsep.join(
    [config.velkir_tools_dir, config.llvm_tools_dir, config.environment.get("PATH", "")]
)
config.substitutions.append(("%python", config.python_executable))
config.substitutions.append(("%velkir_src_root", config.velkir_src_root))
config.substitutions.append(("%velkir_obj_root", config.velkir_obj_root))
config.substitutions.append(("%mlir_include_dir", config.mlir_include_dir))
# The default pipeline, read by the build from examples/compile_kernel.py.
config.substitutions.append(("%velkir_pipeline", config.velkir_default_pipeline))

# Every test runs under a time limit (lit parameter velkir_test_timeout, in
# seconds), so that a hang fails its test instead of holding up the run.
import sys

import lit

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "Inputs"))
import lit_timeout

lit_timeout.install(lit_config)
# This lit, for the tests that run a suite of their own.
config.substitutions.append(
    (
        "%lit",
        config.python_executable
        + " "
        + os.path.join(os.path.dirname(os.path.dirname(lit.__file__)), "lit.py"),
    )
)

# The sanitizer build (scripts/run-sanitizer-tests.sh) runs the same tests
# several times slower; a test that guards only how long the release tools
# take says `UNSUPPORTED: sanitizer`.
if getattr(config, "velkir_sanitizer_runtime", ""):
    config.available_features.add("sanitizer")

# The OrvaneC syntax check: clang's GPU-language host-only mode parses the
# emitted text against the stand-in include tree of the device toolkit.
# Tests that use it say `REQUIRES: orvanec-syntax-check` (or `%if`); without
# clang-19 they are unsupported.
import shutil

_clang = shutil.which("clang++-19") or shutil.which(
    "clang++", path=config.llvm_tools_dir
)
if _clang:
    config.available_features.add("orvanec-syntax-check")
    config.substitutions.append(
        (
            "%orvanec-syntax-check",
            " ".join(
                [
                    _clang,
                    "-x cuda --cuda-host-only -nocudainc -nocudalib",
                    "-Wno-unknown-cuda-version -fsyntax-only",
                    "-I",
                    os.path.join(config.velkir_src_root, "test", "orvanec-standin"),
                ]
            ),
        )
    )
    # Compile-and-run tests of host stubs: the same mode compiles emitted
    # text (and the stand-in launch hooks) to objects, clang++ links them.
    _standin = os.path.join(config.velkir_src_root, "test", "orvanec-standin")
    config.substitutions.append(("%orvanec-standin", _standin))
    config.substitutions.append(
        (
            "%orvanec-host-compile",
            " ".join(
                [
                    _clang,
                    "-x cuda --cuda-host-only -nocudainc -nocudalib",
                    "-Wno-unknown-cuda-version -c -I",
                    _standin,
                ]
            ),
        )
    )
    config.substitutions.append(("%orvanec-host-link", _clang))

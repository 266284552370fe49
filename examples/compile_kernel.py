"""Compiles a kernel file to OrvaneC source text from Python.

    python3.12 examples/compile_kernel.py KERNEL.mlir -o OUTPUT.cpp

The way a Python front end drives the system: the MLIR Python bindings
(`tolverndsl._mlir`) hold the IR, `_velkir_runtime` registers the system's
dialects and passes, the pass pipeline lowers the kernel, and `_velkir`
translates the lowered module to OrvaneC text. The text is written to OUTPUT
only when every step succeeded (a failed run leaves no OUTPUT behind, not
even an older one), then syntax-checked with clang-19's GPU-language
host-only mode against the stand-in include tree of the device toolkit in
test/orvanec-standin/, with and without the 3510 architecture level. Prints
three lines: the kernels (and the host functions launching them), the output
file with the outcome of the check, and its line count.

Needs the extension modules (build/python/) and the bindings package on
PYTHONPATH; scripts/run-example.sh sets it. Exits 1 after a diagnostic when
a step fails.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

from tolverndsl._mlir import ir
from tolverndsl._mlir.passmanager import PassManager

import _velkir
import _velkir_runtime

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STANDIN_INCLUDE = os.path.join(ROOT, "test", "orvanec-standin")

# The road's pipeline: the kernels order their own synchronization, so the
# automatic one is off, and velkir-insert-debug-orv-sync orders every step.
PIPELINE = (
    "builtin.module("
    "func.func(velkir-normalize-channel-state{auto-buffer-sync=false}, "
    "velkir-expand-buffer-accesses, velkir-refresh-vf-effects), "
    "velkir-allocate-local-events, "
    "func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids), "
    "convert-velkir-to-orv, split-mix-kernel, velkir-insert-debug-orv-sync, "
    "velkir-verify-target-buffer-sync)"
)

# The architecture levels the text is checked at: the default and 3510.
SYNTAX_CHECK_LEVELS = [[], ["-D__NPU_ARCH__=3510"]]

# Vector and cube kernels say their kind; SIMT kernels their thread bound;
# a mixed kernel (a cube and a vector half in one) says neither.
KERNEL_DEFINITION = re.compile(
    r"^(?:__(vector|cube)__ )?__global__ "
    r"(?:__aicore__|(__launch_bounds__)\(\d+\)) void (\w+)\(",
    re.MULTILINE)
HOST_ENTRY = re.compile(r'^extern "C" int32_t (\w+)__tolvern_invoke_v9\(',
                        re.MULTILINE)


class CompileError(Exception):
    """A step failed; MLIR's diagnostics, if any, are already on stderr."""


def make_context():
    """A context that knows the system's dialects (and, through the import
    of _velkir_runtime, its passes)."""
    registry = ir.DialectRegistry()
    _velkir_runtime.register_dialects(registry)
    context = ir.Context()
    context.append_dialect_registry(registry)
    context.load_all_available_dialects()
    return context


def compile_to_orvanec(kernel_text, pipeline=PIPELINE, context=None):
    """The OrvaneC text of `kernel_text` after `pipeline`; raises
    CompileError naming the step that failed."""
    if context is None:
        context = make_context()
    try:
        module = ir.Module.parse(kernel_text, context)
    except ValueError:
        raise CompileError("the kernel does not parse")
    try:
        pass_manager = PassManager.parse(pipeline, context)
    except ValueError as error:
        # The parser's message comes in the exception, not as a diagnostic.
        print(str(error).rstrip(), file=sys.stderr)
        raise CompileError("the pass pipeline does not parse")
    try:
        pass_manager.run(module.operation)
    except RuntimeError:
        raise CompileError("the pass pipeline failed")
    try:
        return _velkir.translate_to_orvanec(module.operation)
    except RuntimeError:
        raise CompileError("the translation to OrvaneC failed")


def find_clang():
    return shutil.which("clang++-19")


def syntax_check(path, clang):
    """Whether `clang` accepts the OrvaneC text in `path` at every level;
    its diagnostics go to stderr."""
    for level in SYNTAX_CHECK_LEVELS:
        command = [clang, "-x", "cuda", "--cuda-host-only", "-nocudainc",
                   "-nocudalib", "-Wno-unknown-cuda-version", "-fsyntax-only",
                   *level, "-I", STANDIN_INCLUDE, path]
        if subprocess.run(command).returncode != 0:
            return False
    return True


def describe(text):
    """`name (kind), ..., launched by host, ...` for the kernels that
    `text` defines."""
    kernels = ", ".join(
        f"{name} ({kind or ('simt' if bounded else 'mixed')})"
        for kind, bounded, name in KERNEL_DEFINITION.findall(text))
    hosts = ", ".join(HOST_ENTRY.findall(text))
    summary = kernels or "none"
    return f"{summary}, launched by {hosts}" if hosts else summary


def write_text(path, text):
    """Writes `text` to `path` whole: through a temporary file beside it,
    renamed over it. Raises OSError, leaving neither file, when it cannot."""
    temporary = path + ".tmp"
    try:
        with open(temporary, "w", encoding="utf-8", newline="") as file:
            file.write(text)
        os.replace(temporary, path)
    except OSError:
        remove_stale(temporary)
        raise


def remove_stale(path):
    """Removes the file (or link) `path` if there is one."""
    if os.path.isfile(path) or os.path.islink(path):
        os.remove(path)


def main(argv):
    parser = argparse.ArgumentParser(
        description="Compiles a kernel file to OrvaneC source text.")
    parser.add_argument("kernel", help="the kernel module (MLIR text)")
    parser.add_argument("-o", dest="output", required=True,
                        help="where to write the OrvaneC text")
    parser.add_argument("--pipeline", default=PIPELINE,
                        help="the pass pipeline (default: the road's)")
    parser.add_argument("--require-syntax-check", action="store_true",
                        help="fail when clang++-19 is not there to "
                             "syntax-check the text (the main job, whose "
                             "set-up installs it)")
    arguments = parser.parse_args(argv)

    def fail(message):
        print(f"compile_kernel: error: {arguments.kernel}: {message}; "
              f"no OrvaneC text written", file=sys.stderr)
        return 1

    try:
        with open(arguments.kernel, encoding="utf-8") as file:
            kernel_text = file.read()
    except (OSError, UnicodeDecodeError) as error:
        remove_stale(arguments.output)
        return fail(f"cannot read the kernel ({error})")
    try:
        text = compile_to_orvanec(kernel_text, arguments.pipeline)
    except CompileError as error:
        remove_stale(arguments.output)
        return fail(str(error))
    try:
        write_text(arguments.output, text)
    except OSError as error:
        remove_stale(arguments.output)
        return fail(f"cannot write the output ({error})")

    clang = find_clang()
    if not clang and arguments.require_syntax_check:
        remove_stale(arguments.output)
        return fail("clang++-19 is not installed, so the text cannot be "
                    "syntax-checked")
    if not clang:
        check = "not syntax-checked (no clang++-19)"
    elif syntax_check(arguments.output, clang):
        check = "syntax-checked against the stand-in headers"
    else:
        print(f"compile_kernel: error: {arguments.output}: the OrvaneC text "
              f"fails the syntax check", file=sys.stderr)
        return 1
    print(f"kernel: {describe(text)}")
    print(f"output: {arguments.output} ({check})")
    lines = text.count("\n")
    print(f"lines:  {lines}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

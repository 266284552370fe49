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
the kernels (and the host functions launching them), the synchronization
operations the pipeline inserted (by operation), the output file with the
outcome of the check, and its line count; with --run-host-stubs, each host
stub compiled with the stand-in launch hooks is run with a good frame and a
frame with a wrong digest, one line each.

Needs the extension modules (build/python/) and the bindings package on
PYTHONPATH; scripts/run-example.sh sets it. Exits 1 after a diagnostic when
a step fails; when the pass pipeline fails, the message names the pass that
refused the kernel (and, for a pass on functions, the function): the pass
whose error the run printed first, recorded as the pipeline ran.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from tolverndsl._mlir import ir
from tolverndsl._mlir.passmanager import PassManager

import _velkir
import _velkir_runtime

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STANDIN_INCLUDE = os.path.join(ROOT, "test", "orvanec-standin")
# The test-only launch hooks and the driver that calls a host stub with a
# good and a bad frame (--run-host-stubs).
LAUNCH_HOOKS = os.path.join(STANDIN_INCLUDE, "launch_hooks.cpp")
HOST_STUB_DRIVER = os.path.join(STANDIN_INCLUDE, "host_stub_driver.cpp")

# The default pipeline, in the order of the road of one compilation, every
# pass with its default options (automatic Buffer synchronization on). This
# is its one definition: the README quotes it, the build reads it from here
# (cmake/DefaultPipeline.cmake) for the C++ tools and the tests, so it stays
# plain string literals, one a line, between "PIPELINE = (" and ")".
PIPELINE = (
    "builtin.module("
    "func.func(velkir-normalize-reinterpret, velkir-simplify-layout, "
    "velkir-plan-onchip-memory, velkir-normalize-channel-state, "
    "velkir-infer-layout, decompose-mem-copy, velkir-form-vf-regions, "
    "velkir-lower-ub-copy, velkir-expand-buffer-accesses, "
    "velkir-refresh-vf-effects, velkir-auto-buffer-sync, "
    "velkir-verify-buffer-sync, velkir-optimize-buffer-sync, "
    "velkir-eliminate-buffer-sync), "
    "velkir-allocate-local-events, "
    "func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids), "
    "convert-velkir-to-orv, orvcube-plan-state, convert-velkir-host-ops, "
    "split-mix-kernel, orvvec-legalize-two-address, "
    "velkir-verify-target-buffer-sync)"
)

# The debugging aid --debug-sync adds: a full pipe barrier after every
# hardware operation, placed after the mixed-kernel split like the other
# late kernel passes (the target verifier accepts its plain barriers).
DEBUG_SYNC_PASS = "velkir-insert-debug-orv-sync"
DEBUG_SYNC_AFTER = "split-mix-kernel, "

# The architecture levels the text is checked at: the default and 3510.
SYNTAX_CHECK_LEVELS = [[], ["-D__NPU_ARCH__=3510"]]

# Vector and cube kernels say their kind; SIMT kernels their thread bound;
# a mixed kernel (a cube and a vector half in one) says neither.
KERNEL_DEFINITION = re.compile(
    r"^(?:__(vector|cube)__ )?__global__ "
    r"(?:__aicore__|(__launch_bounds__)\(\d+\)) void (\w+)\(",
    re.MULTILINE)
# An operation line of the printed module that carries a marker of inserted
# synchronization: Buffer locks and completions carry
# `velkir.buffer.generated_sync`, the endpoints of the planned cross-core
# counters keep `velkir.sync.banks` once their sync IDs are allocated (their
# prime and drain carry neither and are not counted); group 1 is the
# operation's name.
GENERATED_SYNC = re.compile(
    r'^\s*(?:%[^=\n]*= )?"?([a-z_]+\.[a-z_0-9.]+)"?\b[^\n]*'
    r'\bvelkir\.(?:buffer\.generated_sync|sync\.banks)\b',
    re.MULTILINE)
HOST_ENTRY = re.compile(r'^extern "C" int32_t (\w+)__tolvern_invoke_v9\(',
                        re.MULTILINE)
# A place in text parsed without a file name: the parser names such a
# buffer "-".
UNNAMED_SOURCE = re.compile(r'"-":(\d+):(\d+)')
# A location that is one place in a named file.
FILE_LINE_COLUMN = re.compile(r'loc\("((?:[^"\\]|\\.)*)":(\d+):(\d+)\)')


class CompileError(Exception):
    """A step failed; MLIR's diagnostics, if any, are already on stderr.
    When the pass pipeline failed and the pass that refused the kernel was
    found, `failing_pass` is its pipeline name and `failing_function` the
    function it refused (None for a pass on the whole module)."""

    def __init__(self, message, failing_pass=None, failing_function=None):
        super().__init__(message)
        self.failing_pass = failing_pass
        self.failing_function = failing_function


def make_context():
    """A context that knows the system's dialects (and, through the import
    of _velkir_runtime, its passes)."""
    registry = ir.DialectRegistry()
    _velkir_runtime.register_dialects(registry)
    context = ir.Context()
    context.append_dialect_registry(registry)
    context.load_all_available_dialects()
    return context


def report_diagnostics(context, source_name):
    """Prints every diagnostic of `context` to stderr as velkir-opt does,
    "<file>:<line>:<column>: <severity>: <message>", each note after it the
    same way. The kernel text is parsed without a file name (the bindings
    take none), so its places are given `source_name`. Returns the attached
    handler."""

    def where(location):
        text = UNNAMED_SOURCE.sub(
            lambda match: f'"{source_name}":{match[1]}:{match[2]}',
            str(location))
        place = FILE_LINE_COLUMN.fullmatch(text)
        if place:
            return f"{place[1]}:{place[2]}:{place[3]}: "
        return "" if text == "loc(unknown)" else f"{text}: "

    def show(diagnostic):
        print(f"{where(diagnostic.location)}"
              f"{diagnostic.severity.name.lower()}: {diagnostic.message}",
              file=sys.stderr)
        for note in diagnostic.notes:
            show(note)

    def handle(diagnostic):
        show(diagnostic)
        return True

    return context.attach_diagnostic_handler(handle)


def with_debug_sync(pipeline):
    """`pipeline` with velkir-insert-debug-orv-sync after split-mix-kernel;
    raises CompileError when the pipeline has no such place."""
    if DEBUG_SYNC_AFTER not in pipeline:
        raise CompileError(f"the pipeline has no '{DEBUG_SYNC_AFTER.strip(', ')}' "
                           f"to place {DEBUG_SYNC_PASS} after")
    return pipeline.replace(DEBUG_SYNC_AFTER,
                            DEBUG_SYNC_AFTER + DEBUG_SYNC_PASS + ", ", 1)


def lower(kernel_text, pipeline=PIPELINE, context=None, source_name=None):
    """The module of `kernel_text` after `pipeline`; raises CompileError
    naming the step that failed. With `source_name`, the diagnostics name
    the places of the kernel text in that file (report_diagnostics)."""
    if context is None:
        context = make_context()
    if source_name is not None:
        report_diagnostics(context, source_name)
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
    # The run records the pass that fails (and the function it fails on)
    # as it happens: the one whose error it reported first.
    failing = _velkir.run_pass_manager(pass_manager, module.operation)
    if failing is None:
        return module
    name, function = failing
    if name is None:
        raise CompileError("the pass pipeline failed")
    where = f" on {function}" if function else ""
    raise CompileError(f"the pass pipeline failed in {name}{where}",
                       name, function)


def translate(module):
    """The OrvaneC text of a lowered module; raises CompileError."""
    try:
        return _velkir.translate_to_orvanec(module.operation)
    except RuntimeError:
        raise CompileError("the translation to OrvaneC failed")


def compile_to_orvanec(kernel_text, pipeline=PIPELINE, context=None,
                       source_name=None):
    """The OrvaneC text of `kernel_text` after `pipeline`; raises
    CompileError naming the step that failed."""
    return translate(lower(kernel_text, pipeline, context, source_name))


def count_inserted_sync(module_text):
    """{operation name: count} of the synchronization operations that the
    pipeline inserted (those marked `velkir.buffer.generated_sync` or
    `velkir.sync.banks`) in the printed lowered module."""
    counts = {}
    for match in GENERATED_SYNC.finditer(module_text):
        counts[match.group(1)] = counts.get(match.group(1), 0) + 1
    return dict(sorted(counts.items()))


def describe_sync(counts):
    """`N inserted: name n, ...` for count_inserted_sync's answer."""
    total = sum(counts.values())
    kinds = ", ".join(f"{name} {count}" for name, count in counts.items())
    return f"{total} inserted: {kinds}" if kinds else "none inserted"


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


def host_compile_command(clang, source, output, *defines):
    """clang's GPU-language host-only compile of `source` to an object."""
    return [clang, "-x", "cuda", "--cuda-host-only", "-nocudainc",
            "-nocudalib", "-Wno-unknown-cuda-version", "-c", *defines,
            "-I", STANDIN_INCLUDE, source, "-o", output]


def run_host_stubs(text, clang):
    """Compiles each host stub of the OrvaneC `text` with the stand-in
    launch hooks and the frame-building driver, runs it, and returns
    [(host, passed, what the driver printed)]; compiler diagnostics go to
    stderr."""
    results = []
    with tempfile.TemporaryDirectory(prefix="compile_kernel.") as scratch:
        hooks = os.path.join(scratch, "hooks.o")
        if subprocess.run(host_compile_command(clang, LAUNCH_HOOKS,
                                               hooks)).returncode != 0:
            return [(host, False, "the launch hooks do not compile")
                    for host in HOST_ENTRY.findall(text)]
        with open(HOST_STUB_DRIVER, encoding="utf-8") as file:
            driver = file.read()
        source = os.path.join(scratch, "stub.cpp")
        with open(source, "w", encoding="utf-8", newline="") as file:
            file.write(text + "\n" + driver)
        for host in HOST_ENTRY.findall(text):
            stub = os.path.join(scratch, f"{host}.o")
            program = os.path.join(scratch, host)
            if subprocess.run(host_compile_command(
                    clang, source, stub,
                    f"-DTOLVERNDSL_HOST={host}")).returncode != 0:
                results.append((host, False, "the host stub does not compile"))
                continue
            if subprocess.run([clang, stub, hooks, "-o", program]).returncode:
                results.append((host, False, "the host stub does not link"))
                continue
            try:
                run = subprocess.run([program], capture_output=True,
                                     text=True, timeout=60)
            except subprocess.TimeoutExpired:
                results.append((host, False, "the host stub hangs"))
                continue
            said = "; ".join(run.stdout.splitlines())
            results.append((host, run.returncode == 0, said))
    return results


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
                        help="the pass pipeline (default: PIPELINE)")
    parser.add_argument("--debug-sync", action="store_true",
                        help=f"add {DEBUG_SYNC_PASS} (a full barrier after "
                             "every hardware operation) to the pipeline, "
                             "for debugging synchronization")
    parser.add_argument("--require-syntax-check", action="store_true",
                        help="fail when clang++-19 is not there to "
                             "syntax-check the text (the main job, whose "
                             "set-up installs it)")
    parser.add_argument("--run-host-stubs", action="store_true",
                        help="compile each host stub with the stand-in "
                             "launch hooks and run it with a good frame "
                             "(must return 0 and launch) and a frame with "
                             "a wrong digest (must return 3); needs "
                             "clang++-19")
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
        pipeline = arguments.pipeline
        if arguments.debug_sync:
            pipeline = with_debug_sync(pipeline)
        module = lower(kernel_text, pipeline, source_name=arguments.kernel)
        sync = count_inserted_sync(str(module))
        text = translate(module)
    except CompileError as error:
        remove_stale(arguments.output)
        return fail(str(error))
    try:
        write_text(arguments.output, text)
    except OSError as error:
        remove_stale(arguments.output)
        return fail(f"cannot write the output ({error})")

    clang = find_clang()
    if not clang and (arguments.require_syntax_check or
                      arguments.run_host_stubs):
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
    hosts = run_host_stubs(text, clang) if arguments.run_host_stubs else []
    print(f"kernel: {describe(text)}")
    print(f"sync:   {describe_sync(sync)}")
    print(f"output: {arguments.output} ({check})")
    lines = text.count("\n")
    print(f"lines:  {lines}")
    for host, _, said in hosts:
        print(f"host:   {host}: {said}")
    failed = [host for host, passed, _ in hosts if not passed]
    if failed:
        print(f"compile_kernel: error: {arguments.output}: the host stub of "
              f"{', '.join(failed)} fails its run", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

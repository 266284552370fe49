#!/usr/bin/env python3
"""Compile-time cost of the example kernels against MLIR's own floor.

For each example kernel (every examples/*_kernel.mlir: vector, cube, mixed,
SIMT, ...) and N = 10, 100, 1000, 10000, writes a module holding N copies of
the kernel's functions (every top-level symbol renamed with a `_<copy>`
suffix, the references to it too) and times whole-process runs of:

  (1) round trip  velkir-opt <module> -o <text>        parse, verify, print
  (2) pipeline    velkir-opt <module> --pass-pipeline=<the main pipeline>
  (3) + translate (2), then velkir-translate --mlir-to-orvanec on its output

The pipeline is the one examples/compile_kernel.py runs (its PIPELINE), read
from that file so that the benchmark measures what the main job compiles;
--pipeline overrides it. Each figure is the median of --runs runs (CPU time,
user + system, of the child processes by default; --measure wall for
wall-clock time); the three stages' runs are interleaved, and (3) adds the
translation to the pipeline run of the same round. Peak memory is the
largest resident set of the processes of a stage. The translation also
reports, through --mlir-timing, the time it spends parsing its input: the
table gives that share of the translation's own time.

With --long-kernel the modules are instead one generated kernel of K
stages (K = 100, 200, 400, 800, 1600 by default, or the list given): each
stage copies a GM vector into one of four on-chip allocations, a SIMD vector
function reads it and writes the next allocation, and that one is copied
back to GM; 3K top-level operations plus the vector function bodies, all in
one function, as a fully unrolled kernel is.

With --nested-loops (optionally --nested-loops 2,3,...) the modules are
instead three kernels inside D nested `scf.for` loops of four trips each,
for D = 2 to 12 (or the depths given): a GM -> UB -> GM round trip of one
tile, a three-tile vector kernel (two GM -> UB copies, a SIMD vector
function adding them, a UB -> GM copy), and a mixed kernel (the template
of the counter-model tables of test/transforms/sync/crosscore/Inputs)
whose cube computes a tile by a matmul and stores it to UB, from where the
vector core copies it to GM. The loop body stays the same at every depth,
so the compile time should barely grow with D.

With --shapes (optionally --shapes NAME,NAME,...) the modules are instead
the long kernel shapes of test/transforms/sync/Inputs/long_shapes.py, each
grown by doubling its count: the unrolled copy kernel with every tile under
its tail guard (guarded, 250 to 2000 tiles) and the same tiles without the
guards (unguarded, for comparison), the tiles under `if k != %n0`
(guarded_ne), one loop whose body holds the tiles, tile k under
`if %i == k` (iv_guarded, 125 to 1000), sequential loops copying one tile
each (vector_loops, 64 to 512), sequential loops with one cube -> vector
handoff each (loops, 64 to 512), straight-line vector -> cube handoffs
(handoffs, 125 to 1000), a loop choosing among S double-buffer slots
(slots, 2 to 16), a loop choosing tile i mod S by a chain of selects
(slot_chain, 2 to 16), a two-slot Channel used across iterations in N
sequential loops (channel_loops) and N times in one loop (channel_pairs),
straight-line choices on their own selectors (tile_selects, arith_selects),
loops with their own bounds (bounded_loops), cube handoffs under
`if %i == k` (iv_cube_tiles), double-buffered loops (buffer_loops), mixed
branches (mixed_branches), `n < k` guards (lt_guards), VF regions
(vf_regions), loop-invariant tail guards in a loop (invariant_guards), and
two nests that grow by one level a row: every level draining a handoff
(drain_nest) or choosing its tile by its own induction variable
(choice_nest).

The table gives the ratios (2)/(1) and (3)/(1), the growth of each figure
from the previous size (N/10 to N for copies, K/2 to K for stages, D - 1
to D for nested loops), the
marginal ratio of (3) to (1) over the same step (the difference of (3) over
the difference of (1)), and the peak memory of (3) against (1)'s. The
targets are about how the cost grows: growth of (2) and (3) <= 11x per 10x
copies from N = 100 on, <= 2.3x per doubling of K from K = 200 on, <= 2x
per added loop level from D = 3 on, <= 2.3x per doubling of a shape's count
(<= 1.6x per added level of a nest shape) from its second size on; peak
memory <= 3x the round trip's at every size. Figures above them are flagged
with '!' and the script exits with status 1. The ratios to (1) and the
marginal ratio are not targets: the pipeline's fingerprints, its parse, its
printed output and the translation alone cost several round trips
(bench/pipeline_floor.py counts them).

A kernel that does not lower (the pipeline or the translation fails on one
copy) is reported by name and the benchmark exits with status 2 after the
other kernels; a failure on a larger module stops the benchmark with the
tool's diagnostics (status 2 as well).

Usage: road_kernels_bench.py [--build DIR] [--runs N]
                             [--sizes 10,100,1000,10000] [--kernel NAME=PATH]
                             [--long-kernel [K,K,...]]
                             [--nested-loops [D,D,...]]
                             [--shapes [NAME,NAME,...]]
                             [--pipeline TEXT] [--keep DIR]
                             [--measure cpu|wall] [--threads]
This is a benchmark, not a test.
"""

import argparse
import ast
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = os.path.join(ROOT, "examples")
COMPILE_PROGRAM = os.path.join(EXAMPLES, "compile_kernel.py")

# Kernels in the order the main job compiles them; any other
# examples/*_kernel.mlir follows in name order.
KERNEL_ORDER = ("vector", "cube", "mixed", "simt")

TARGET_MEMORY_RATIO = 3.0
LONG_KERNEL_STAGES = "100,200,400,800,1600"


class Sweep:
    """How the sizes of one table grow and what their growth may be: N
    copies of a kernel grow tenfold per row, a long kernel's K stages
    double, a loop nest's depth D grows by one. Growth above `growth_limit`
    of (2) or (3) from `limit_from` on is flagged."""

    def __init__(self, size_name, step, growth_limit, limit_from,
                 additive=False):
        self.size_name = size_name
        self.step = step
        self.growth_limit = growth_limit
        self.limit_from = limit_from
        self.additive = additive

    def follows(self, prev, n):
        """Whether the size `n` is one step after `prev`."""
        return n == (prev + self.step if self.additive else prev * self.step)

    def step_text(self):
        """The previous size of X, as the header names it."""
        x = self.size_name
        return f"{x} - {self.step}" if self.additive else f"{x}/{self.step}"


COPIES = Sweep("N", 10, 11.0, 100)
STAGES = Sweep("K", 2, 2.3, 200)
DEPTHS = Sweep("D", 1, 2.0, 3, additive=True)
# Each long shape's counts double; growth is flagged from its second count.
DOUBLINGS = Sweep("N", 2, 2.3, 0)

ALIAS_RE = re.compile(r"^[!#][\w.$-]+\s*=")
# The symbol a top-level operation defines: the first `@name` of a line that
# starts in the first column (`func.func private @f(`, `memref.global @g`).
SYMBOL_RE = re.compile(r"^[a-z_][\w.]*\b[^@\n]*@([\w.$-]+)", re.MULTILINE)
MODULE_OPEN_RE = re.compile(r"^module\b.*\{\s*$")


def example_kernels():
    """(name, path) of every examples/*_kernel.mlir."""
    found = {}
    for path in glob.glob(os.path.join(EXAMPLES, "*_kernel.mlir")):
        found[os.path.basename(path)[:-len("_kernel.mlir")]] = path

    def order(name):
        if name in KERNEL_ORDER:
            return (KERNEL_ORDER.index(name), name)
        return (len(KERNEL_ORDER), name)

    return [(name, found[name]) for name in sorted(found, key=order)]


class PipelineNotFound(Exception):
    pass


def _evaluate(node, names):
    """The string value of a constant expression of compile_kernel.py:
    literals, `+`, names of earlier top-level constants, f-strings of
    those, and `"sep".join(<list or tuple>)`."""
    if isinstance(node, ast.Constant) and isinstance(node.value, str):
        return node.value
    if isinstance(node, ast.BinOp) and isinstance(node.op, ast.Add):
        return _evaluate(node.left, names) + _evaluate(node.right, names)
    if isinstance(node, ast.Name) and node.id in names:
        return names[node.id]
    if isinstance(node, ast.JoinedStr):
        parts = []
        for value in node.values:
            if isinstance(value, ast.FormattedValue):
                if value.format_spec is not None or value.conversion != -1:
                    raise PipelineNotFound("formatted value")
                value = value.value
            parts.append(_evaluate(value, names))
        return "".join(parts)
    if (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute)
            and node.func.attr == "join" and len(node.args) == 1
            and not node.keywords
            and isinstance(node.args[0], (ast.List, ast.Tuple))):
        separator = _evaluate(node.func.value, names)
        return separator.join(_evaluate(e, names) for e in node.args[0].elts)
    raise PipelineNotFound(ast.dump(node)[:80])


def read_pipeline_statically(path):
    """PIPELINE of compile_kernel.py, evaluated from its source."""
    with open(path, encoding="utf-8") as file:
        tree = ast.parse(file.read(), path)
    names = {}
    for statement in tree.body:
        if not isinstance(statement, ast.Assign):
            continue
        for target in statement.targets:
            if not isinstance(target, ast.Name):
                continue
            try:
                names[target.id] = _evaluate(statement.value, names)
            except PipelineNotFound:
                names.pop(target.id, None)
    if "PIPELINE" not in names:
        raise PipelineNotFound("no constant PIPELINE")
    return names["PIPELINE"]


def read_pipeline_by_import(path, build):
    """PIPELINE of compile_kernel.py, imported the way the main job runs the
    program: with the extension modules of `build` and the MLIR bindings
    package the build makes on the path, by the build's Python."""
    cache = {}
    cache_path = os.path.join(build, "CMakeCache.txt")
    if os.path.exists(cache_path):
        with open(cache_path, encoding="utf-8") as file:
            for line in file:
                key, _, value = line.rstrip("\n").partition("=")
                cache[key.split(":", 1)[0]] = value
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(
        p for p in (os.path.join(build, "python"),
                    cache.get("VELKIR_STAND_IN_BINDINGS_DIR", ""),
                    os.path.dirname(path), env.get("PYTHONPATH", "")) if p)
    module = os.path.splitext(os.path.basename(path))[0]
    result = subprocess.run(
        [cache.get("VELKIR_PYTHON") or sys.executable, "-c",
         f"import {module}; print({module}.PIPELINE)"],
        env=env, capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout.strip():
        raise PipelineNotFound(
            f"cannot import PIPELINE from {path}: "
            + (result.stderr.strip().splitlines() or ["no output"])[-1])
    return result.stdout.strip()


def read_pipeline(build):
    """The pipeline the main job compiles with, from compile_kernel.py."""
    try:
        return read_pipeline_statically(COMPILE_PROGRAM)
    except (PipelineNotFound, OSError, SyntaxError):
        return read_pipeline_by_import(COMPILE_PROGRAM, build)


def split_kernel(text):
    """Splits a kernel file into its alias definitions (kept once), the
    opening line of a top-level `module ... {` wrapper (None without one)
    and its body (copied N times)."""
    aliases, body = [], []
    header = None
    lines = [l for l in text.splitlines() if not l.lstrip().startswith("//")]
    for line in lines:
        if header is None and not body and MODULE_OPEN_RE.match(line):
            header = line
            continue
        if ALIAS_RE.match(line) and not body:
            aliases.append(line)
        elif line.strip() or body:
            body.append(line)
    if header is not None:
        while body and not body[-1].strip():
            body.pop()
        if not body or body[-1].strip() != "}":
            raise ValueError("unbalanced module wrapper")
        body.pop()
    return aliases, header, "\n".join(body)


def generate(kernel_text, copies, path):
    aliases, header, body = split_kernel(kernel_text)
    # Inside a wrapper the top-level operations are indented by its body's
    # common indentation.
    indent = ""
    if header is not None:
        indents = [len(l) - len(l.lstrip()) for l in body.splitlines()
                   if l.strip()]
        indent = " " * min(indents, default=0)
    flat = "\n".join(l[len(indent):] if l.startswith(indent) else l
                     for l in body.splitlines())
    symbols = sorted(set(SYMBOL_RE.findall(flat)), key=len, reverse=True)
    if not symbols:
        raise ValueError("the kernel defines no top-level symbol")
    pattern = re.compile(
        r"@(" + "|".join(re.escape(s) for s in symbols) + r")(?![\w.$-])")
    with open(path, "w") as out:
        out.write("\n".join(aliases) + "\n\n")
        if header is not None:
            out.write(header + "\n")
        for i in range(copies):
            out.write(pattern.sub(lambda m, i=i: f"@{m.group(1)}_{i}", body))
            out.write("\n\n")
        if header is not None:
            out.write("}\n")


LONG_KERNEL_HEAD = """\
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @long_kernel(%x: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
"""
LONG_KERNEL_ALLOC = """\
  %u{0} = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
"""
LONG_KERNEL_STAGE = """\
  velkir.dma_gm2ub %u{a}, %x l2_cache_ctl %c : !ub, !gm
  velkir.vf(%u{a}, %u{b} : !ub, !ub) {{
  ^bb0(%va: !ub, %vb: !ub):
    %i = arith.constant 0 : index
    %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
    %ra = velkir.raw_reg.load %va[%i] : !ub, index -> <f32>
    %sum = orvvec.add %ra, %ra, %all : <f32>
    velkir.raw_reg.store %vb[%i], %sum, %all : !ub, index, <f32>, !orvvec.mask
    velkir.vf_yield
  }} {{velkir.vf_mode = "simd"}}
  velkir.dma_ub2gm %z, %u{b} l2_cache_ctl %c : !gm, !ub
"""
LONG_KERNEL_TAIL = """\
  return
}

func.func @long_kernel_host(%x: !gm, %z: !gm) attributes {velkir.host} {
  %blocks = arith.constant 8 : i64
  velkir.kernel_launch @long_kernel(%blocks) [%x, %z] : !gm, !gm
  return
}
"""
LONG_KERNEL_BUFFERS = 4


def generate_long_kernel(stages, path):
    """Writes one kernel of `stages` stages: stage i copies GM into on-chip
    allocation i mod 4, a SIMD vector function reads it and writes
    allocation i + 1 mod 4, which is copied back to GM."""
    with open(path, "w") as out:
        out.write(LONG_KERNEL_HEAD)
        for i in range(LONG_KERNEL_BUFFERS):
            out.write(LONG_KERNEL_ALLOC.format(i))
        out.write("  %c = arith.constant 0 : i32\n")
        for i in range(stages):
            out.write(LONG_KERNEL_STAGE.format(
                a=i % LONG_KERNEL_BUFFERS, b=(i + 1) % LONG_KERNEL_BUFFERS))
        out.write(LONG_KERNEL_TAIL)


NESTED_LOOP_DEPTHS = "2,3,4,5,6,7,8,9,10,11,12"
NESTED_LOOP_TRIPS = 4

# The vector kernels' module: NAME and BODY are replaced.
NESTED_VECTOR_TEMPLATE = """\
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @NAME(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %u0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u2 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %c = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
BODY
  return
}

func.func @NAME_host(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.host} {
  %blocks = arith.constant 8 : i64
  velkir.kernel_launch @NAME(%blocks) [%x, %y, %z] : !gm, !gm, !gm
  return
}
"""
# The mixed kernel's module is the template of the counter-model tables
# (16 x 16 tiles; the cube computes %l0c from %a before BODY).
COUNTER_MODEL_TABLES = os.path.join(ROOT, "test", "transforms", "sync",
                                    "crosscore", "Inputs")


def counter_model_template():
    sys.path.insert(0, COUNTER_MODEL_TABLES)
    try:
        import counter_model_table
    finally:
        sys.path.pop(0)
    return counter_model_table.TEMPLATE


# (name, mixed, loop body).
NESTED_LOOP_KERNELS = (
    ("roundtrip", False, """\
velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
velkir.dma_ub2gm %z, %u0 l2_cache_ctl %c : !gm, !ub
"""),
    ("vector", False, """\
velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
velkir.dma_gm2ub %u1, %y l2_cache_ctl %c : !ub, !gm
velkir.vf(%u0, %u1, %u2 : !ub, !ub, !ub) {
^bb0(%va: !ub, %vb: !ub, %vc: !ub):
  %i = arith.constant 0 : index
  %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
  %ra = velkir.raw_reg.load %va[%i] : !ub, index -> <f32>
  %rb = velkir.raw_reg.load %vb[%i] : !ub, index -> <f32>
  %sum = orvvec.add %ra, %rb, %all : <f32>
  velkir.raw_reg.store %vc[%i], %sum, %all : !ub, index, <f32>, !orvvec.mask
  velkir.vf_yield
} {velkir.vf_mode = "simd"}
velkir.dma_ub2gm %z, %u2 l2_cache_ctl %c : !gm, !ub
"""),
    ("mixed", True, """\
velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
"""),
)


def generate_nested_loops(kernel, depth, path):
    """Writes the kernel `kernel` (an entry of NESTED_LOOP_KERNELS) with its
    loop body inside `depth` nested loops of NESTED_LOOP_TRIPS trips."""
    name, mixed, body = kernel
    template = counter_model_template() if mixed else NESTED_VECTOR_TEMPLATE
    lines = [f"  %trips = arith.constant {NESTED_LOOP_TRIPS} : index"]
    for level in range(depth):
        lines.append("  " * (level + 1) + f"scf.for %i{level} = %c0 to "
                     "%trips step %c1 {")
    lines += ["  " * (depth + 1) + line for line in body.splitlines()]
    lines += ["  " * (level + 1) + "}" for level in reversed(range(depth))]
    with open(path, "w") as out:
        out.write(template.replace("NAME", name)
                  .replace("BODY", "\n".join(lines)))


LONG_SHAPES_DIR = os.path.join(ROOT, "test", "transforms", "sync", "Inputs")
# (shape, counts) in the order the table shows them.
LONG_SHAPES = (
    ("guarded", (250, 500, 1000, 2000)),
    ("unguarded", (250, 500, 1000, 2000)),
    ("guarded_ne", (250, 500, 1000, 2000)),
    ("iv_guarded", (125, 250, 500, 1000)),
    ("vector_loops", (64, 128, 256, 512)),
    ("loops", (64, 128, 256, 512)),
    ("handoffs", (125, 250, 500, 1000)),
    ("slots", (2, 4, 8, 16)),
    ("slot_chain", (2, 4, 8, 16)),
    ("channel_loops", (4, 8, 16, 32)),
    ("channel_pairs", (24, 48, 96, 192)),
    ("tile_selects", (125, 250, 500, 1000)),
    ("arith_selects", (62, 125, 250, 500)),
    ("bounded_loops", (125, 250, 500, 1000)),
    ("iv_cube_tiles", (31, 62, 125, 250)),
    ("buffer_loops", (32, 64, 128, 256)),
    ("mixed_branches", (62, 125, 250, 500)),
    ("lt_guards", (125, 250, 500, 1000)),
    ("vf_regions", (125, 250, 500, 1000)),
    ("invariant_guards", (125, 250, 500, 1000)),
    ("drain_nest", (6, 7, 8, 9)),
    ("choice_nest", (3, 4, 5, 6)),
)
# The shapes whose count is a nesting depth: it grows by one level a row,
# and each level may cost at most 1.6 times the one before.
NEST_SHAPES = ("drain_nest", "choice_nest")


def long_shape_writer(shape):
    """The function that writes the shape `shape` of long_shapes.py at a
    count to a path."""
    sys.path.insert(0, LONG_SHAPES_DIR)
    try:
        import long_shapes
    finally:
        sys.path.pop(0)
    generate_shape = long_shapes.SHAPES[shape]

    def write(count, path):
        with open(path, "w") as out:
            out.write(generate_shape(count))
    return write


class Failure(Exception):
    pass


# A line of --mlir-timing's list display: `  1.2345 ( 12.3%)  Parser`.
TIMING_LINE_RE = re.compile(r"^\s*([\d.]+)\s+\(\s*[\d.]+%\)\s+(\S.*?)\s*$")


def parse_timing(stderr):
    """{name: seconds} of the --mlir-timing report in `stderr`."""
    timings = {}
    for line in stderr.decode(errors="replace").splitlines():
        match = TIMING_LINE_RE.match(line)
        if match:
            timings[match.group(2)] = float(match.group(1))
    return timings


def run_process(argv, measure):
    """Runs one process; returns (seconds, peak RSS in KiB, stderr)."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    # wait4 gives this child's own resource usage (CPU time, peak RSS).
    stderr = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        raise Failure(f"{' '.join(argv[:2])} ... exited with "
                      f"{proc.returncode}:\n"
                      + stderr.decode(errors="replace")[:2000])
    cpu = usage.ru_utime + usage.ru_stime
    return (wall if measure == "wall" else cpu), usage.ru_maxrss, stderr


def translation_time(stderr):
    """The translation's own time (parsing, translating, printing) from its
    --mlir-timing report; None when the report has none."""
    return parse_timing(stderr).get("Total")


def parse_time(opt, lowered, extra):
    """The time velkir-opt's parser takes to read `lowered`, from its
    --mlir-timing report (the translation reads the same text with the same
    parser and dialects); None when the report has no parser figure."""
    _, _, stderr = run_process([opt, lowered, "-o", os.devnull,
                                "--mlir-timing",
                                "--mlir-timing-display=list"] + extra, "cpu")
    return parse_timing(stderr).get("Parser")


def measure(round_trip, pipeline, translation, runs, measure_kind):
    """Runs the three stages `runs` times, interleaved so that a change of
    the machine's load falls on all of them alike. Returns the medians of
    (1), (2) and (3) = (2) + translation of the same run, the peak RSS of
    (1), (2) and (3), and the median of the translation's own time as its
    timing report gives it."""
    times = ([], [], [])
    peaks = [0, 0, 0]
    own = []
    for _ in range(runs):
        t1, m1, _ = run_process(round_trip, measure_kind)
        t2, m2, _ = run_process(pipeline, measure_kind)
        tt, mt, timing = run_process(translation, measure_kind)
        total = translation_time(timing)
        if total:
            own.append(total)
        for i, (t, m) in enumerate(((t1, m1), (t2, m2), (t2 + tt, max(m2, mt)))):
            times[i].append(t)
            peaks[i] = max(peaks[i], m)
    return ([statistics.median(t) for t in times], peaks,
            statistics.median(own) if own else None)


def bench_kernel(name, write, opts, workdir, extra):
    """Measures the modules `write(size, path)` writes for each size of
    `opts.sizes`; a Failure when one copy (one stage) does not lower."""
    opt = os.path.join(opts.build, "bin", "velkir-opt")
    translate = os.path.join(opts.build, "bin", "velkir-translate")
    pipeline_option = f"--pass-pipeline={opts.pipeline}"
    timing = ["--mlir-timing", "--mlir-timing-display=list"]
    # The smallest module first: a kernel that does not lower is reported
    # and the others still run, while a failure on a larger module stops
    # the benchmark.
    probe = os.path.join(workdir, f"{name}-probe.mlir")
    try:
        write(1, probe)
    except ValueError as err:
        return Failure(f"{name}: {err}")
    try:
        run_process([opt, probe, pipeline_option,
                     "-o", probe + ".lowered"] + extra, "cpu")
        run_process([translate, "--mlir-to-orvanec", probe + ".lowered",
                     "-o", probe + ".cpp"] + extra, "cpu")
    except Failure as err:
        return err
    rows = {}
    for n in opts.sizes:
        module = os.path.join(workdir, f"{name}-{n}.mlir")
        printed = os.path.join(workdir, f"{name}-{n}.printed.mlir")
        lowered = os.path.join(workdir, f"{name}-{n}.lowered.mlir")
        emitted = os.path.join(workdir, f"{name}-{n}.orvanec.cpp")
        write(n, module)
        round_trip = [opt, module, "-o", printed] + extra
        pipeline = [opt, module, pipeline_option, "-o", lowered] + extra
        translation = [translate, "--mlir-to-orvanec", lowered,
                       "-o", emitted] + extra + timing
        (t1, t2, t3), (m1, m2, m3), own = measure(
            round_trip, pipeline, translation, opts.runs, opts.measure)
        parsing = parse_time(opt, lowered, extra)
        share = parsing / own if parsing is not None and own else None
        rows[n] = dict(rt=t1, pipe=t2, full=t3, mem_rt=m1, mem_pipe=m2,
                       mem_full=m3, parse=share)
    return rows


def cell(value, width, limit=None, fmt="{:.2f}"):
    """A right-aligned table cell; a figure above `limit` gets a '!'."""
    text = fmt.format(value) + ("!" if limit is not None and value > limit
                                else "")
    return text.rjust(width)


HEADER = ("(1) s", "(2) s", "(3) s", "(2)/(1)", "(3)/(1)", "gr(1)",
          "gr(2)", "gr(3)", "marg(3)", "RSS(1)", "RSS(3)", "RSS ratio",
          "parse")
WIDTHS = (6, 8, 8, 8, 8, 8, 7, 7, 7, 8, 8, 8, 10, 6)


def table_rows(rows, sizes, sweep):
    """The cells of each row of one kernel's table, and the number of
    figures above target."""
    over = 0
    lines = []
    prev = None
    for n in sizes:
        r = rows[n]
        mem_ratio = r["mem_full"] / r["mem_rt"]
        over += mem_ratio > TARGET_MEMORY_RATIO
        cells = [str(n),
                 cell(r["rt"], 0, fmt="{:.3f}"),
                 cell(r["pipe"], 0, fmt="{:.3f}"),
                 cell(r["full"], 0, fmt="{:.3f}"),
                 cell(r["pipe"] / r["rt"], 0),
                 cell(r["full"] / r["rt"], 0)]
        if prev is not None and sweep.follows(prev, n):
            p = rows[prev]
            limit = sweep.growth_limit if n >= sweep.limit_from else None
            for key, key_limit in (("rt", None), ("pipe", limit),
                                   ("full", limit)):
                growth = r[key] / p[key]
                over += key_limit is not None and growth > key_limit
                cells.append(cell(growth, 0, key_limit))
            floor = r["rt"] - p["rt"]
            cells.append(cell((r["full"] - p["full"]) / floor, 0)
                         if floor > 0 else "-")
        else:
            cells += ["-"] * 4
        cells += [f"{r['mem_rt'] // 1024} MB", f"{r['mem_full'] // 1024} MB",
                  cell(mem_ratio, 0, TARGET_MEMORY_RATIO),
                  "-" if r["parse"] is None else f"{100 * r['parse']:.0f}%"]
        lines.append(cells)
        prev = n
    return lines, over


def report(name, rows, sizes, sweep, markdown):
    """Prints the table of one kernel; returns the number of figures above
    target."""
    lines, over = table_rows(rows, sizes, sweep)
    if markdown:
        for cells in lines:
            print("| " + " | ".join([name] + cells) + " |")
        return over
    print(f"\n{name} kernel")
    print(" ".join(h.rjust(w) for h, w in
                   zip((sweep.size_name,) + HEADER, WIDTHS)))
    for cells in lines:
        print(" ".join(c.rjust(w) for c, w in zip(cells, WIDTHS)))
    return over


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="build folder holding bin/velkir-opt and "
                             "bin/velkir-translate (default: build/)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default=None,
                        help="comma-separated copy counts (default "
                             "10,100,1000,10000)")
    parser.add_argument("--long-kernel", nargs="?", const=LONG_KERNEL_STAGES,
                        metavar="K,K,...",
                        help="benchmark one generated kernel of K stages "
                             "instead, for each K given (default "
                             f"{LONG_KERNEL_STAGES})")
    parser.add_argument("--nested-loops", nargs="?",
                        const=NESTED_LOOP_DEPTHS, metavar="D,D,...",
                        help="benchmark the round trip, vector and mixed "
                             "kernels inside D nested loops instead, for "
                             "each D given (default "
                             f"{NESTED_LOOP_DEPTHS})")
    parser.add_argument("--shapes", nargs="?",
                        const=",".join(name for name, _ in LONG_SHAPES),
                        metavar="NAME,NAME,...",
                        help="benchmark the long kernel shapes instead "
                             "(guarded, unguarded, guarded_ne, iv_guarded, "
                             "vector_loops, loops, handoffs, slots, "
                             "slot_chain), each at its own doubling counts")
    parser.add_argument("--kernel", action="append", metavar="NAME=PATH",
                        help="benchmark this kernel file instead of the "
                             "example kernels (repeatable)")
    parser.add_argument("--pipeline",
                        help="the pass pipeline (default: PIPELINE of "
                             "examples/compile_kernel.py)")
    parser.add_argument("--keep", help="directory to keep the modules in")
    parser.add_argument("--measure", choices=("cpu", "wall"), default="cpu",
                        help="CPU time of the tools (default; steadier on a "
                             "busy machine) or wall-clock time")
    parser.add_argument("--threads", action="store_true",
                        help="let the tools run on several threads "
                             "(default: --mlir-disable-threading)")
    parser.add_argument("--markdown", action="store_true",
                        help="print the rows as one Markdown table")
    opts = parser.parse_args()
    for option, given in (("--long-kernel", opts.long_kernel),
                          ("--nested-loops", opts.nested_loops),
                          ("--shapes", opts.shapes)):
        if given is not None and (opts.sizes or opts.kernel):
            parser.error(f"{option} takes its own sizes and no --kernel")
    if sum(given is not None for given in (opts.long_kernel,
                                           opts.nested_loops,
                                           opts.shapes)) > 1:
        parser.error("--long-kernel, --nested-loops and --shapes exclude "
                     "each other")
    shape_counts = dict(LONG_SHAPES)
    shapes = []
    if opts.shapes is not None:
        shapes = opts.shapes.split(",")
        unknown = [name for name in shapes if name not in shape_counts]
        if unknown:
            parser.error(f"unknown shape: {', '.join(unknown)}")
    sweep = (STAGES if opts.long_kernel is not None else
             DEPTHS if opts.nested_loops is not None else
             DOUBLINGS if shapes else COPIES)
    sizes = (opts.long_kernel or opts.nested_loops or opts.sizes
             or "10,100,1000,10000")
    try:
        opts.sizes = [int(s) for s in sizes.split(",")]
    except ValueError:
        parser.error(f"not a list of integers: {sizes}")
    if not opts.sizes or min(opts.sizes) < 1 or opts.runs < 1:
        parser.error("--sizes and --runs need positive numbers")
    if opts.pipeline is None:
        try:
            opts.pipeline = read_pipeline(opts.build)
        except PipelineNotFound as err:
            print(f"error: {err}", file=sys.stderr)
            return 2
    kernels = example_kernels()
    if opts.kernel:
        kernels = [tuple(k.split("=", 1)) for k in opts.kernel]
    if sweep is STAGES:
        kernels = [("long", None)]
    if sweep is DEPTHS:
        kernels = [(kernel[0], kernel) for kernel in NESTED_LOOP_KERNELS]
    if sweep is DOUBLINGS:
        kernels = [(name, name) for name in shapes]
    if not kernels:
        print("error: no kernel to benchmark", file=sys.stderr)
        return 2

    workdir = opts.keep or tempfile.mkdtemp(prefix="velkir-road-bench-")
    os.makedirs(workdir, exist_ok=True)
    extra = [] if opts.threads else ["--mlir-disable-threading"]
    x, before = sweep.size_name, sweep.step_text()
    print(f"median {opts.measure} time of {opts.runs} whole-process runs "
          f"({' '.join(extra) or 'threads on'}); (1) round trip, "
          f"(2) pipeline, (3) pipeline + translation; gr = growth from "
          f"{before} to {x}; marg = ((3)({x}) - (3)({before})) / "
          f"((1)({x}) - (1)({before})); RSS = peak resident set; parse = "
          f"share of the translation's time spent parsing; '!' = above "
          f"target (gr(2), gr(3) <= {sweep.growth_limit:g} from {x} = "
          f"{sweep.limit_from} on, RSS ratio <= {TARGET_MEMORY_RATIO:g})")
    if sweep is STAGES:
        print("kernel: one function of K stages (GM -> UB copy, SIMD "
              "vector function, UB -> GM copy)")
    elif sweep is DOUBLINGS:
        print("kernels: the long shapes of test/transforms/sync/Inputs/"
              f"long_shapes.py: {', '.join(shapes)}")
    elif sweep is DEPTHS:
        print(f"kernels: one loop body inside D nested loops of "
              f"{NESTED_LOOP_TRIPS} trips: roundtrip (GM -> UB -> GM), "
              "vector (two GM -> UB copies, SIMD vector function, UB -> GM "
              "copy), mixed (cube matmul stored to UB, vector UB -> GM copy)")
    else:
        print(f"kernels: {', '.join(name for name, _ in kernels)}")
    print(f"pipeline: {opts.pipeline}")
    if opts.markdown:
        print(f"\n| kernel | {x} | " + " | ".join(HEADER) + " |")
        print("|" + "---|" * (len(HEADER) + 2))
    over = 0
    failed = []
    try:
        for name, path in kernels:
            sizes, kernel_sweep = opts.sizes, sweep
            if path is None:
                write = generate_long_kernel
            elif sweep is DOUBLINGS:
                write = long_shape_writer(name)
                opts.sizes = list(shape_counts[name])
                kernel_sweep = (
                    Sweep("N", 1, 1.6, opts.sizes[1], additive=True)
                    if name in NEST_SHAPES else
                    Sweep("N", 2, 2.3, opts.sizes[1]))
            elif sweep is DEPTHS:
                def write(depth, module, kernel=path):
                    generate_nested_loops(kernel, depth, module)
            elif not os.path.exists(path):
                print(f"\nerror: {name} kernel: {path} does not exist",
                      file=sys.stderr)
                failed.append(name)
                continue
            else:
                with open(path) as file:
                    text = file.read()

                def write(n, module, text=text):
                    generate(text, n, module)
            rows = bench_kernel(name, write, opts, workdir, extra)
            if isinstance(rows, Failure):
                print(f"\nerror: {name} kernel: it does not lower: {rows}",
                      file=sys.stderr)
                failed.append(name)
                continue
            over += report(name, rows, opts.sizes, kernel_sweep,
                           opts.markdown)
            opts.sizes = sizes
    except Failure as err:
        print(f"\nfailed: {err}", file=sys.stderr)
        return 2
    finally:
        if not opts.keep:
            shutil.rmtree(workdir, ignore_errors=True)
    if failed:
        print(f"\nnot measured: {', '.join(failed)}", file=sys.stderr)
        return 2
    if over:
        print(f"\n{over} figure(s) above target")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

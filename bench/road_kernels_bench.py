#!/usr/bin/env python3
"""Compile-time cost of the road kernels against MLIR's own floor.

For each road kernel (examples/vector_kernel.mlir, examples/cube_kernel.mlir)
and N = 10, 100, 1000, writes a module holding N copies of the kernel's
functions (every symbol renamed with a `_<copy>` suffix, the references to it
too) and times whole-process runs of:

  (1) round trip  velkir-opt <module> -o <text>        parse, verify, print
  (2) pipeline    velkir-opt <module> --pass-pipeline=<the road's pipeline>
  (3) + translate (2), then velkir-translate --mlir-to-orvanec on its output

Each figure is the median of --runs runs (CPU time, user + system, of the
child processes by default; --measure wall for wall-clock time); the three
stages' runs are interleaved, and (3) adds the translation to the pipeline
run of the same round. Peak memory is the largest resident set of the
processes of a stage. The table gives the
ratios (2)/(1) and (3)/(1), the growth of each figure from N to 10N, and the
peak memory of (3) against (1)'s. Targets: (3) <= 5x (1), growth <= 11x per
10x, peak memory <= 2x the round trip's; figures above them are flagged with
'!' and the script exits with status 1.

A kernel file that does not exist, or that does not lower (the pipeline or
the translation fails on one copy), is reported by name and the benchmark
exits with status 2 after the other kernels; a failure on a larger module
stops the benchmark with the tool's diagnostics (status 2 as well).

Usage: road_kernels_bench.py [--build DIR] [--runs N] [--sizes 10,100,1000]
                             [--keep DIR] [--measure cpu|wall] [--threads]
This is a benchmark, not a test.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

KERNELS = (
    ("vector", os.path.join(ROOT, "examples", "vector_kernel.mlir")),
    ("cube", os.path.join(ROOT, "examples", "cube_kernel.mlir")),
)

PIPELINE = (
    "builtin.module(func.func(velkir-normalize-channel-state"
    "{auto-buffer-sync=false}, velkir-expand-buffer-accesses, "
    "velkir-refresh-vf-effects), velkir-allocate-local-events, "
    "func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids), "
    "convert-velkir-to-orv, split-mix-kernel, velkir-insert-debug-orv-sync, "
    "velkir-verify-target-buffer-sync)")

TARGET_TRANSLATE_RATIO = 5.0
TARGET_GROWTH = 11.0
TARGET_MEMORY_RATIO = 2.0

ALIAS_RE = re.compile(r"^[!#][\w.$-]+\s*=")
SYMBOL_RE = re.compile(r"\bfunc\.func\s+(?:(?:private|public|nested)\s+)?@([\w.$-]+)")
MODULE_OPEN_RE = re.compile(r"^module\b[^{]*\{\s*$")


def split_kernel(text):
    """Splits a kernel file into its alias definitions (kept once) and its
    body (copied N times). A top-level `module {` wrapper is dropped."""
    aliases, body = [], []
    lines = [l for l in text.splitlines() if not l.lstrip().startswith("//")]
    wrapped = False
    for line in lines:
        if not wrapped and not body and MODULE_OPEN_RE.match(line):
            wrapped = True
            continue
        if ALIAS_RE.match(line) and not body:
            aliases.append(line)
        elif line.strip() or body:
            body.append(line)
    if wrapped:
        while body and not body[-1].strip():
            body.pop()
        if not body or body[-1].strip() != "}":
            raise ValueError("unbalanced module wrapper")
        body.pop()
    return aliases, "\n".join(body)


def generate(kernel_text, copies, path):
    aliases, body = split_kernel(kernel_text)
    symbols = sorted(set(SYMBOL_RE.findall(body)), key=len, reverse=True)
    if not symbols:
        raise ValueError("the kernel defines no func.func symbol")
    pattern = re.compile(
        r"@(" + "|".join(re.escape(s) for s in symbols) + r")(?![\w.$-])")
    with open(path, "w") as out:
        out.write("\n".join(aliases) + "\n\n")
        for i in range(copies):
            out.write(pattern.sub(lambda m, i=i: f"@{m.group(1)}_{i}", body))
            out.write("\n\n")


class Failure(Exception):
    pass


def run_process(argv, measure):
    """Runs one process; returns (seconds, peak RSS in KiB)."""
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
    return (wall if measure == "wall" else cpu), usage.ru_maxrss


def measure(round_trip, pipeline, translation, runs, measure_kind):
    """Runs the three stages `runs` times, interleaved so that a change of
    the machine's load falls on all of them alike. Returns the medians of
    (1), (2) and (3) = (2) + translation of the same run, and the peak RSS of
    (1), (2) and (3)."""
    times = ([], [], [])
    peaks = [0, 0, 0]
    for _ in range(runs):
        t1, m1 = run_process(round_trip, measure_kind)
        t2, m2 = run_process(pipeline, measure_kind)
        tt, mt = run_process(translation, measure_kind)
        for i, (t, m) in enumerate(((t1, m1), (t2, m2), (t2 + tt, max(m2, mt)))):
            times[i].append(t)
            peaks[i] = max(peaks[i], m)
    return [statistics.median(t) for t in times], peaks


def bench_kernel(name, path, opts, workdir, extra):
    opt = os.path.join(opts.build, "bin", "velkir-opt")
    translate = os.path.join(opts.build, "bin", "velkir-translate")
    with open(path) as f:
        text = f.read()
    # One copy first: a kernel that does not lower is reported and the
    # others still run, while a failure on a larger module stops the
    # benchmark.
    probe = os.path.join(workdir, f"{name}-probe.mlir")
    generate(text, 1, probe)
    try:
        run_process([opt, probe, f"--pass-pipeline={PIPELINE}",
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
        generate(text, n, module)
        round_trip = [opt, module, "-o", printed] + extra
        pipeline = [opt, module, f"--pass-pipeline={PIPELINE}",
                    "-o", lowered] + extra
        translation = [translate, "--mlir-to-orvanec", lowered,
                       "-o", emitted] + extra
        (t1, t2, t3), (m1, m2, m3) = measure(round_trip, pipeline,
                                             translation, opts.runs,
                                             opts.measure)
        rows[n] = dict(rt=t1, pipe=t2, full=t3, mem_rt=m1, mem_pipe=m2,
                       mem_full=m3)
    return rows


def cell(value, width, limit=None, fmt="{:.2f}"):
    """A right-aligned table cell; a figure above `limit` gets a '!'."""
    text = fmt.format(value) + ("!" if limit is not None and value > limit
                                else "")
    return text.rjust(width)


def report(name, rows, sizes):
    """Prints the table of one kernel; returns the number of figures above
    target."""
    over = 0
    print(f"\n{name} kernel")
    header = ("N", "(1) s", "(2) s", "(3) s", "(2)/(1)", "(3)/(1)",
              "gr(1)", "gr(2)", "gr(3)", "RSS(1)", "RSS(3)", "RSS ratio")
    widths = (6, 8, 8, 8, 8, 8, 7, 7, 7, 8, 8, 10)
    print(" ".join(h.rjust(w) for h, w in zip(header, widths)))
    prev = None
    for n in sizes:
        r = rows[n]
        ratio3 = r["full"] / r["rt"]
        mem_ratio = r["mem_full"] / r["mem_rt"]
        over += (ratio3 > TARGET_TRANSLATE_RATIO) + \
            (mem_ratio > TARGET_MEMORY_RATIO)
        cells = [str(n).rjust(6),
                 cell(r["rt"], 8, fmt="{:.3f}"),
                 cell(r["pipe"], 8, fmt="{:.3f}"),
                 cell(r["full"], 8, fmt="{:.3f}"),
                 cell(r["pipe"] / r["rt"], 8),
                 cell(ratio3, 8, TARGET_TRANSLATE_RATIO)]
        if prev is not None and n == 10 * prev:
            for key, limit in (("rt", None), ("pipe", TARGET_GROWTH),
                               ("full", TARGET_GROWTH)):
                growth = r[key] / rows[prev][key]
                over += limit is not None and growth > limit
                cells.append(cell(growth, 7, limit))
        else:
            cells += ["-".rjust(7)] * 3
        cells += [f"{r['mem_rt'] // 1024} MB".rjust(8),
                  f"{r['mem_full'] // 1024} MB".rjust(8),
                  cell(mem_ratio, 10, TARGET_MEMORY_RATIO)]
        print(" ".join(cells))
        prev = n
    return over


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="build folder holding bin/velkir-opt and "
                             "bin/velkir-translate (default: build/)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="10,100,1000",
                        help="comma-separated copy counts")
    parser.add_argument("--kernel", action="append", metavar="NAME=PATH",
                        help="benchmark this kernel file instead of the road "
                             "kernels (repeatable)")
    parser.add_argument("--keep", help="directory to keep the modules in")
    parser.add_argument("--measure", choices=("cpu", "wall"), default="cpu",
                        help="CPU time of the tools (default; steadier on a "
                             "busy machine) or wall-clock time")
    parser.add_argument("--threads", action="store_true",
                        help="let the tools run on several threads "
                             "(default: --mlir-disable-threading)")
    opts = parser.parse_args()
    opts.sizes = [int(s) for s in opts.sizes.split(",")]
    kernels = KERNELS
    if opts.kernel:
        kernels = [tuple(k.split("=", 1)) for k in opts.kernel]

    workdir = opts.keep or tempfile.mkdtemp(prefix="velkir-road-bench-")
    os.makedirs(workdir, exist_ok=True)
    extra = [] if opts.threads else ["--mlir-disable-threading"]
    print(f"median {opts.measure} time of {opts.runs} whole-process runs "
          f"({' '.join(extra) or 'threads on'}); (1) round trip, "
          f"(2) pipeline, (3) pipeline + translation; gr = growth from N/10 "
          f"to N; RSS = peak resident set; '!' = above target "
          f"((3)/(1) <= {TARGET_TRANSLATE_RATIO:g}, growth <= "
          f"{TARGET_GROWTH:g}, RSS ratio <= {TARGET_MEMORY_RATIO:g})")
    over = 0
    failed = []
    try:
        for name, path in kernels:
            if not os.path.exists(path):
                print(f"\nerror: {name} kernel: {path} does not exist",
                      file=sys.stderr)
                failed.append(name)
                continue
            rows = bench_kernel(name, path, opts, workdir, extra)
            if isinstance(rows, Failure):
                print(f"\nerror: {name} kernel: it does not lower: {rows}",
                      file=sys.stderr)
                failed.append(name)
                continue
            over += report(name, rows, opts.sizes)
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

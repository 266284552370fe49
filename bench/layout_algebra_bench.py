#!/usr/bin/env python3
"""Parse + verify + print time of layout-algebra operations.

Generates modules of 10k and 100k velkir layout-algebra operations and, for
comparison, modules of as many builtin `arith`/`memref` operations with the
same function structure, times `velkir-opt <module> -o /dev/null` on each
(parse, verify and print), and reports the median CPU time of several runs, the time
per operation relative to the builtin module, and the growth from 10k to
100k operations (10x for linear growth). Per-operation figures and growth
are net of the start-up time of velkir-opt (the time of an empty module).

Usage: layout_algebra_bench.py [--velkir-opt PATH] [--runs N] [--keep DIR]
This is a benchmark, not a test: it asserts nothing.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

OPS_PER_FUNC = 1000

# One block of 13 layout-algebra operations; %a, %b are i64 arguments.
VELKIR_BLOCK = """\
    %s{i} = velkir.make_shape(%a) : <(-1, 8)>
    %t{i} = velkir.make_stride() : <(8, 1)>
    %l{i} = velkir.make_layout %s{i}, %t{i} : <(-1, 8)>, <(8, 1)> -> <<(-1, 8)>, <(8, 1)>>
    %ls{i} = velkir.extract_shape %l{i} : <<(-1, 8)>, <(8, 1)>> -> <(-1, 8)>
    %lt{i} = velkir.extract_stride %l{i} : <<(-1, 8)>, <(8, 1)>> -> <(8, 1)>
    %n{i} = velkir.size %l{i} : <<(-1, 8)>, <(8, 1)>>
    %d{i} = velkir.extract_dim %ls{i}[1] : !velkir.shape<(-1, 8)>
    %k{i} = velkir.int_select %b, %d{i}, %n{i} : i64
    %p{i} = velkir.assume_positive %k{i} : i64
    %c{i} = velkir.make_coord(%p{i}) : <(0, -1)>
    %x{i} = velkir.crd2idx %c{i}, %l{i} : <(0, -1)>, <<(-1, 8)>, <(8, 1)>>
    %q{i} = velkir.idx2crd %x{i}, %ls{i} : <(-1, 8)>
    %e{i} = velkir.extract_dim %q{i}[0] : !velkir.coord<(-1, -1)>
"""
VELKIR_ARGS = "%a: i64, %b: i64"

# One block of 13 builtin operations over the same kind of arguments.
BUILTIN_BLOCK = """\
    %c{i} = arith.constant 8 : i64
    %m{i} = arith.muli %a, %c{i} : i64
    %s{i} = arith.addi %m{i}, %b : i64
    %x{i} = arith.index_cast %s{i} : i64 to index
    %v{i} = memref.load %buf[%x{i}] : memref<?xi64>
    %w{i} = arith.subi %v{i}, %a : i64
    %p{i} = arith.cmpi sgt, %w{i}, %b : i64
    %k{i} = arith.select %p{i}, %w{i}, %s{i} : i64
    memref.store %k{i}, %buf[%x{i}] : memref<?xi64>
    %d{i} = memref.dim %buf, %x{i} : memref<?xi64>
    %y{i} = arith.index_cast %d{i} : index to i64
    %z{i} = arith.maxsi %y{i}, %k{i} : i64
    %e{i} = arith.andi %z{i}, %c{i} : i64
"""
BUILTIN_ARGS = "%a: i64, %b: i64, %buf: memref<?xi64>"

BLOCK_OPS = 13


def generate(path, num_ops, block, args):
    blocks_per_func = OPS_PER_FUNC // BLOCK_OPS
    num_blocks = num_ops // BLOCK_OPS
    with open(path, "w") as out:
        out.write("module {\n")
        for f in range(0, num_blocks, blocks_per_func):
            out.write(f"  func.func @f{f}({args}) {{\n")
            for i in range(f, min(f + blocks_per_func, num_blocks)):
                out.write(block.format(i=i))
            out.write("    return\n  }\n")
        out.write("}\n")
    return num_blocks * BLOCK_OPS


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def time_run(opt, path, runs, measure, extra_args):
    """Median over `runs` of the CPU time (user + system) of the child, or of
    the wall-clock time with `measure == "wall"`."""
    times = []
    for _ in range(runs):
        start_wall, start_cpu = time.perf_counter(), cpu_seconds()
        proc = subprocess.run([opt, path, "-o", os.devnull] + extra_args,
                              stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE)
        wall = time.perf_counter() - start_wall
        cpu = cpu_seconds() - start_cpu
        if proc.returncode != 0:
            sys.exit(f"velkir-opt failed on {path}:\n"
                     + proc.stderr.decode(errors="replace"))
        times.append(wall if measure == "wall" else cpu)
    return statistics.median(times), min(times)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--velkir-opt",
                        default=os.path.join(root, "build", "bin", "velkir-opt"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--keep", help="directory to keep the modules in")
    parser.add_argument("--measure", choices=("cpu", "wall"), default="cpu",
                        help="CPU time of velkir-opt (default; steadier on a "
                             "busy machine) or wall-clock time")
    parser.add_argument("--threads", action="store_true",
                        help="let velkir-opt verify on several threads "
                             "(default: --mlir-disable-threading)")
    opts = parser.parse_args()

    workdir = opts.keep or tempfile.mkdtemp(prefix="velkir-bench-")
    os.makedirs(workdir, exist_ok=True)
    extra = [] if opts.threads else ["--mlir-disable-threading"]
    empty = os.path.join(workdir, "empty.mlir")
    with open(empty, "w") as out:
        out.write("module {\n}\n")
    startup, startup_min = time_run(opts.velkir_opt, empty, opts.runs,
                                    opts.measure, extra)
    results = {}
    for size in (10_000, 100_000):
        row = {}
        for kind, block, args in (("velkir", VELKIR_BLOCK, VELKIR_ARGS),
                                  ("builtin", BUILTIN_BLOCK, BUILTIN_ARGS)):
            path = os.path.join(workdir, f"{kind}-{size}.mlir")
            count = generate(path, size, block, args)
            seconds, fastest = time_run(opts.velkir_opt, path, opts.runs,
                                        opts.measure, extra)
            row[kind] = (count, seconds, fastest)
        results[size] = row

    print(f"median {opts.measure} time of {opts.runs} runs of "
          f"velkir-opt <module> -o /dev/null {' '.join(extra)}; "
          f"start-up (empty module) {startup:.3f} s")
    print(f"{'ops':>8} {'velkir s':>10} {'builtin s':>10} "
          f"{'velkir us/op':>13} {'builtin us/op':>14} {'ratio':>6}")
    net, net_min = {}, {}
    for size, row in results.items():
        (vc, vs, vf), (bc, bs, bf) = row["velkir"], row["builtin"]
        vnet, bnet = max(vs - startup, 1e-9), max(bs - startup, 1e-9)
        net[size] = {"velkir": vnet, "builtin": bnet}
        net_min[size] = {"velkir": max(vf - startup_min, 1e-9),
                         "builtin": max(bf - startup_min, 1e-9)}
        print(f"{vc:>8} {vs:>10.3f} {bs:>10.3f} {vnet / vc * 1e6:>13.2f} "
              f"{bnet / bc * 1e6:>14.2f} {(vnet / vc) / (bnet / bc):>6.2f}")
    for kind in ("velkir", "builtin"):
        growth = net[100_000][kind] / net[10_000][kind]
        print(f"growth 10k -> 100k ({kind}): {growth:.2f}x (linear: 10x)")
    print("with the fastest run instead of the median (less noise on a busy "
          "machine):")
    for size in results:
        vc, bc = results[size]["velkir"][0], results[size]["builtin"][0]
        ratio = (net_min[size]["velkir"] / vc) / (net_min[size]["builtin"] / bc)
        print(f"  ratio at {size}: {ratio:.2f}")
    for kind in ("velkir", "builtin"):
        growth = net_min[100_000][kind] / net_min[10_000][kind]
        print(f"  growth 10k -> 100k ({kind}): {growth:.2f}x")
    if not opts.keep:
        for name in os.listdir(workdir):
            os.remove(os.path.join(workdir, name))
        os.rmdir(workdir)


if __name__ == "__main__":
    main()

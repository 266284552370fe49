#!/usr/bin/env python3
"""The least work the main pipeline can do on the example kernels.

road_kernels_bench.py compares the pipeline and the translation with a
round trip of the same module. Part of what the pipeline must do has a cost
fixed by the round trip's own parts, whatever the passes' algorithms:

  parse       the pipeline parses its input, as the round trip does;
  stamps      every pass that rewrites a synchronized function stores a new
              synchronization fingerprint: the SHA-256 of the function
              printed (and verified) again, so each rewriting pass prints
              every synchronized function once;
  print       the pipeline prints the lowered module;
  translate   velkir-translate parses the lowered module and emits it.

This script counts the instructions of each of these (valgrind's callgrind:
the same figures on a busy machine) for N copies of each example kernel
(the modules road_kernels_bench.py writes) and gives them, and the measured
pipeline + translation, as multiples of the round trip's work. Work is the
instruction count above that of the same process on an empty module, so
start-up is left out: the ratios are those the benchmark's marginal ratio
reaches as the module grows.

Usage: pipeline_floor.py [--build DIR] [--copies N] [--kernel NAME=PATH]
                         [--keep DIR]
This is a measurement, not a test.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road_kernels_bench as bench  # noqa: E402

FINGERPRINT_FN = "digestFunction"
STAMP_FN = "mlir::velkir::stampSyncSnapshot("
PARSE_FN = "mlir::parseSourceFile("

TOTALS_RE = re.compile(r"^\s*([\d,]+) \(.*PROGRAM TOTALS")
LINE_RE = re.compile(r"^\s*([\d,]+) \(\s*[\d.]+%\)\s+([<*>])\s+(.*)$")
CALLS_RE = re.compile(r"\((\d+)x\)")


def number(text):
    return int(text.replace(",", ""))


class Profile:
    """Inclusive instruction counts of one callgrind run, with the callers
    of each function."""

    def __init__(self, path):
        result = subprocess.run(
            ["callgrind_annotate", "--inclusive=yes", "--tree=caller",
             "--threshold=100", path],
            capture_output=True, text=True, check=True)
        self.total = 0
        self.inclusive = {}
        self.callers = {}
        pending = []
        for line in result.stdout.splitlines():
            totals = TOTALS_RE.match(line)
            if totals:
                self.total = number(totals.group(1))
                continue
            match = LINE_RE.match(line)
            if not match:
                pending = []
                continue
            count, kind, name = number(match.group(1)), match.group(2), \
                match.group(3)
            if kind == "<":
                pending.append((count, name))
            elif kind == "*":
                self.inclusive[name] = self.inclusive.get(name, 0) + count
                self.callers.setdefault(name, []).extend(pending)
                pending = []

    def find(self, fragment):
        """Inclusive count of the functions whose name holds `fragment`
        (without recursion's second entries)."""
        return sum(count for name, count in self.inclusive.items()
                   if fragment in name and "'2" not in name)

    def from_callers(self, fragment, caller_fragment):
        """Instructions and calls of `fragment` reached from callers whose
        name holds `caller_fragment`."""
        instructions = calls = 0
        for name, callers in self.callers.items():
            if fragment not in name or "'2" in name:
                continue
            for count, caller in callers:
                if caller_fragment in caller:
                    instructions += count
                    found = CALLS_RE.search(caller)
                    calls += int(found.group(1)) if found else 0
        return instructions, calls


def profile(argv, out):
    subprocess.run(["valgrind", "--tool=callgrind",
                    f"--callgrind-out-file={out}"] + argv,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                   check=True)
    return Profile(out)


def measure_kernel(name, path, opts, workdir):
    opt = os.path.join(opts.build, "bin", "velkir-opt")
    translate = os.path.join(opts.build, "bin", "velkir-translate")
    pipeline = f"--pass-pipeline={opts.pipeline}"
    threads = ["--mlir-disable-threading"]
    with open(path, encoding="utf-8") as file:
        text = file.read()
    module = os.path.join(workdir, f"{name}-{opts.copies}.mlir")
    lowered = module + ".lowered"
    empty = os.path.join(workdir, "empty.mlir")
    with open(empty, "w", encoding="utf-8") as file:
        file.write("module {}\n")
    bench.generate(text, opts.copies, module)
    subprocess.run([opt, module, pipeline, "-o", lowered] + threads,
                   check=True)

    def run(tag, argv):
        return profile(argv, os.path.join(workdir, f"{name}.{tag}.out"))

    start_opt = run("start", [opt, empty, "-o", os.devnull] + threads)
    start_pipe = run("start-pipe", [opt, empty, pipeline, "-o",
                                    os.devnull] + threads)
    start_translate = run("start-tr", [translate, "--mlir-to-orvanec",
                                       empty, "-o", os.devnull] + threads)
    round_trip = run("rt", [opt, module, "-o", os.devnull] + threads)
    lowered_trip = run("lrt", [opt, lowered, "-o", os.devnull] + threads)
    translation = run("tr", [translate, "--mlir-to-orvanec", lowered,
                             "-o", os.devnull] + threads)
    full = run("pipe", [opt, module, pipeline, "-o", os.devnull] + threads)

    work = round_trip.total - start_opt.total
    parse = round_trip.find(PARSE_FN)
    stamps, stamp_calls = full.from_callers(FINGERPRINT_FN, STAMP_FN)
    all_fingerprints = full.find(FINGERPRINT_FN)
    printing = lowered_trip.total - start_opt.total - \
        lowered_trip.find(PARSE_FN)
    translating = translation.total - start_translate.total
    measured = (full.total - start_pipe.total) + translating
    parts = dict(parse=parse, stamps=stamps, print=printing,
                 translate=translating)
    return dict(work=work, parts=parts, floor=sum(parts.values()),
                measured=measured, stamp_calls=stamp_calls,
                fingerprints=all_fingerprints)


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(bench.ROOT, "build"))
    parser.add_argument("--copies", type=int, default=100)
    parser.add_argument("--kernel", action="append", default=[],
                        metavar="NAME=PATH")
    parser.add_argument("--pipeline")
    parser.add_argument("--keep")
    opts = parser.parse_args()
    for tool in ("valgrind", "callgrind_annotate"):
        if shutil.which(tool) is None:
            sys.exit(f"pipeline_floor.py: {tool} not found")
    if opts.copies < 1:
        sys.exit("pipeline_floor.py: --copies must be at least 1")
    kernels = []
    for spec in opts.kernel:
        name, sep, path = spec.partition("=")
        if not sep or not name or not path:
            sys.exit(f"pipeline_floor.py: --kernel wants NAME=PATH: {spec}")
        kernels.append((name, path))
    kernels = kernels or bench.example_kernels()
    if not opts.pipeline:
        try:
            opts.pipeline = bench.read_pipeline(opts.build)
        except bench.PipelineNotFound as err:
            sys.exit(f"pipeline_floor.py: {err}")

    workdir = opts.keep or tempfile.mkdtemp(prefix="velkir-floor-")
    os.makedirs(workdir, exist_ok=True)
    print(f"instructions (callgrind) above start-up, {opts.copies} copies, "
          "as multiples of the round trip's work; floor = parse + stamps + "
          "print + translate")
    print("| kernel | round trip (M) | parse | stamps (n) | print | "
          "translate | floor | measured | all fingerprints |")
    print("|---|---|---|---|---|---|---|---|---|")
    try:
        for name, path in kernels:
            try:
                r = measure_kernel(name, path, opts, workdir)
            except (subprocess.CalledProcessError, OSError,
                    ValueError) as err:
                detail = getattr(err, "stderr", None) or ""
                if isinstance(detail, bytes):
                    detail = detail.decode(errors="replace")
                sys.exit(f"pipeline_floor.py: {name}: {err}\n{detail}")
            w = r["work"]
            p = r["parts"]
            print(f"| {name} | {w / 1e6:.1f} | {p['parse'] / w:.2f} | "
                  f"{p['stamps'] / w:.2f} ({r['stamp_calls']}) | "
                  f"{p['print'] / w:.2f} | {p['translate'] / w:.2f} | "
                  f"{r['floor'] / w:.2f} | {r['measured'] / w:.2f} | "
                  f"{r['fingerprints'] / w:.2f} |", flush=True)
    finally:
        if not opts.keep:
            shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()

# Every pass of the system, alone and with its default options, on every
# example kernel as written and as automatic synchronization leaves it:
# each run succeeds or fails with a diagnostic, never with a crash, and no
# diagnostic says a step is not implemented or not available in this build.
#
# RUN: rm -rf %t && mkdir %t
# RUN: %python %s %velkir_src_root %t '%velkir_pipeline' | FileCheck %s
# CHECK: 26 passes on {{[1-9][0-9]*}} inputs ({{[1-9][0-9]*}} synchronized): {{[0-9]+}} succeeded, {{[0-9]+}} refused with a diagnostic; 0 faults

import concurrent.futures
import glob
import os
import subprocess
import sys

ROOT = sys.argv[1]
SCRATCH = sys.argv[2]
PIPELINE = sys.argv[3]


def prefix_through(pipeline, name):
    """The default pipeline up to and including the pass `name`, with the
    nestings open there closed."""
    end = pipeline.index(name) + len(name)
    head = pipeline[:end]
    return head + ")" * (head.count("(") - head.count(")"))


# The pipeline's preparation, automatic synchronization and its proof.
SYNCHRONIZE = prefix_through(PIPELINE, "velkir-verify-buffer-sync")
# The words of a step that was never built, which no diagnostic may carry.
UNBUILT = ("not implemented", "not available in this build")


def main():
    passes = subprocess.run(["velkir-pass-sweep", "--list-passes"],
                            check=True, capture_output=True,
                            text=True).stdout.split()
    inputs = sorted(glob.glob(os.path.join(ROOT, "examples", "*.mlir")))
    # Each example also in its synchronized form, where the later passes
    # (the allocations, the lowering, the target verification) have work.
    synchronized = []
    for path in inputs:
        out = os.path.join(SCRATCH, "synchronized-" + os.path.basename(path))
        run = subprocess.run(["velkir-opt", "--pass-pipeline=" + SYNCHRONIZE,
                              path, "-o", out], capture_output=True, text=True)
        if run.returncode == 0:
            synchronized.append(out)
    inputs += synchronized
    succeeded = refused = faults = 0
    cases = [(name, path) for name in passes for path in inputs]

    def run_case(case):
        name, path = case
        return subprocess.run(
            ["velkir-opt", "--" + name, path, "-o", os.devnull],
            capture_output=True, text=True)

    # The runs are independent processes: as many at a time as this process
    # may use cores, so that this test is not the suite's last one running
    # alone.
    with concurrent.futures.ThreadPoolExecutor(
            len(os.sched_getaffinity(0))) as pool:
        runs = list(pool.map(run_case, cases))
    for (name, path), run in zip(cases, runs):
        where = "%s on %s" % (name, os.path.basename(path))
        said = [w for w in UNBUILT if w in run.stderr]
        if run.returncode == 0 and not said:
            succeeded += 1
        elif run.returncode == 1 and "error:" in run.stderr and not said:
            refused += 1
        else:
            faults += 1
            print("FAULT: %s: exit %d%s\n%s" % (
                where, run.returncode,
                (", says '%s'" % said[0]) if said else "",
                run.stderr[-2000:]))
    print("%d passes on %d inputs (%d synchronized): %d succeeded, %d "
          "refused with a diagnostic; %d faults" % (
              len(passes), len(inputs), len(synchronized), succeeded,
              refused, faults))
    return 1 if faults else 0


sys.exit(main())

# The input-count check of the fuzz run's CI mode (scripts/run-fuzzer.sh,
# from scripts/fuzz-log-checks.sh) on small libFuzzer logs: a run that
# executed every input asked for passes; one the time cap cut short, or whose
# log holds no count, fails with the counts.
#
# RUN: rm -rf %t && mkdir -p %t
# RUN: %python %s %velkir_src_root/scripts/fuzz-log-checks.sh %t | FileCheck %s
# CHECK: complete: status 0: fuzz: executed 60000 of 60000 inputs
# CHECK-NEXT: cut short: status 1: fuzz: FAILED: executed 41234 of the 60000 inputs asked for before the 3600s time cap
# CHECK-NEXT: one short: status 1: fuzz: FAILED: executed 59999 of the 60000 inputs asked for before the 3600s time cap
# CHECK-NEXT: no statistics: status 1: fuzz: FAILED: the log LOG gives no count of executed inputs

import os
import subprocess
import sys

CHECKS, SCRATCH = sys.argv[1], sys.argv[2]
WANTED, SECONDS = 60000, 3600


def log(executed):
    """The end of a libFuzzer log with -print_final_stats=1: the last
    status line, the summary and the statistics."""
    lines = [
        f"#{executed}\tDONE   cov: 4242 ft: 9001 corp: 812/301Kb exec/s: 17",
        f"Done {executed} runs in {SECONDS} second(s)",
        f"stat::number_of_executed_units: {executed}",
        "stat::average_exec_per_sec:     17",
        "stat::new_units_added:          96",
        "stat::slowest_unit_time_sec:    1",
        "stat::peak_rss_mb:              1210",
    ]
    return "\n".join(lines) + "\n"


CRASH = """INFO: Seed: 1
==77== ERROR: libFuzzer: deadly signal
MS: 2 ChangeByte-InsertRepeatedBytes-; base unit: 0000
"""

CASES = [
    ("complete", log(WANTED)),
    ("cut short", log(41234)),
    ("one short", log(WANTED - 1)),
    ("no statistics", CRASH),
]

for index, (name, text) in enumerate(CASES):
    path = os.path.join(SCRATCH, f"case{index}.log")
    with open(path, "w") as file:
        file.write(text)
    result = subprocess.run(
        ["bash", "-c", 'source "$0"; fuzz_check_run_count "$1" "$2" "$3"',
         CHECKS, path, str(WANTED), str(SECONDS)],
        capture_output=True, text=True)
    message = (result.stdout + result.stderr).strip().replace(path, "LOG")
    print(f"{name}: status {result.returncode}: {message}")

# Every CTest entry runs under a time limit: an entry that never ends fails
# as a timeout once its limit is reached, and the others still pass. (The
# outer `timeout` only stops this test should the limit not work; the
# Timeout lines then never come.)
#
# RUN: rm -rf %t
# RUN: %cmake -S %S/Inputs/ctest-looping -B %t -DVELKIR_SOURCE_DIR=%velkir_src_root -DPYTHON=%python > /dev/null
# RUN: not timeout 120 %ctest --test-dir %t 2>&1 | FileCheck %s
# CHECK-DAG: Test #1: loop {{\.+}}***Timeout
# CHECK-DAG: Test #2: quick {{\.+}} Passed
# CHECK-DAG: 1 - loop (Timeout)
#
# And every entry of this build has a limit.
# RUN: %ctest --test-dir %velkir_obj_root --show-only=json-v1 > %t/entries.json
# RUN: %python %s %t/entries.json | FileCheck %s --check-prefix=ENTRIES
# ENTRIES: {{[1-9][0-9]*}} entries, each with a TIMEOUT; among them lit, unittests

import json
import sys

with open(sys.argv[1], encoding="utf-8") as file:
    tests = json.load(file)["tests"]
names = [test["name"] for test in tests]
missing = [
    test["name"]
    for test in tests
    if not any(p["name"] == "TIMEOUT" and float(p["value"]) > 0
               for p in test.get("properties", []))
]
assert not missing, f"entries without a TIMEOUT: {missing}"
print(f"{len(tests)} entries, each with a TIMEOUT; among them "
      + ", ".join(name for name in ("lit", "unittests") if name in names))

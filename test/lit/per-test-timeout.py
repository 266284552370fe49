# Every test runs under a time limit: a test that never ends fails as TIMEOUT
# once the limit is reached instead of holding up the run, and the others
# still pass. (The outer `timeout` only stops this test should the limit not
# work; the TIMEOUT line then never comes.)
#
# RUN: rm -rf %t && mkdir -p %t
# RUN: not timeout 120 %lit -v --param velkir_test_timeout=2 --param exec_root=%t %S/Inputs/looping 2>&1 | FileCheck %s
# CHECK-DAG: TIMEOUT: looping :: loop.test
# CHECK-DAG: PASS: looping :: quick.test
# CHECK-DAG: Reached timeout of 2 seconds

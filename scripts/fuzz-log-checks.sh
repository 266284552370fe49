# The checks the fuzz run (scripts/run-fuzzer.sh) makes on a libFuzzer log:
# that the run executed every input it was asked for, and that its inputs
# reached each stage it covers. Sourced, not run (test/scripts/ feeds them
# small logs).

# Fails, with the counts, when the libFuzzer log $1 shows fewer executed
# inputs than the $2 asked for (the $3-second time cap cut the run short), or
# no count at all.
fuzz_check_run_count() {
  local log="$1" wanted="$2" seconds="$3" executed
  executed="$(sed -n 's/^stat::number_of_executed_units: *\([0-9][0-9]*\).*$/\1/p' "$log" | tail -n 1)"
  if [ -z "$executed" ]; then
    echo "fuzz: FAILED: the log $log gives no count of executed inputs" >&2
    return 1
  fi
  if ((executed < wanted)); then
    echo "fuzz: FAILED: executed $executed of the $wanted inputs asked for" \
      "before the ${seconds}s time cap" >&2
    return 1
  fi
  echo "fuzz: executed $executed of $wanted inputs"
}

# The count named $2 ("verified", "through the pass stage", ...) in the
# stage line the target prints at exit into the log $1.
fuzz_stage_count() {
  grep "^velkir-fuzz: stages:" "$1" | tail -n 1 |
    grep -oE "[0-9]+ $2(,|\$)" | grep -oE "^[0-9]+" || true
}

# Fails unless the log $1 shows a non-zero count for each stage named after
# it.
fuzz_check_stages() {
  local log="$1" stage count
  shift
  grep "^velkir-fuzz: stages:" "$log" | tail -n 1
  for stage in "$@"; do
    count="$(fuzz_stage_count "$log" "$stage")"
    if [ -z "$count" ] || ((count == 0)); then
      echo "fuzz: FAILED: no input reached the stage '$stage'" >&2
      return 1
    fi
  done
}

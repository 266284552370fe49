#!/usr/bin/env bash
# Runs the fuzz target velkir-fuzz of the sanitizer build
# (scripts/run-sanitizer-tests.sh builds it) over a seed corpus made from the
# tests.
#
#   run-fuzzer.sh --ci        CI: libFuzzer on text from a fixed seed for a
#                             fixed number of inputs (VELKIR_FUZZ_RUNS,
#                             default 60000), then every prefix of each
#                             test's bytecode. A fixed seed and count make
#                             the CI run the same on every machine. The time
#                             cap (VELKIR_FUZZ_SECONDS, default 3600) only
#                             stops a run that would never end: a run that
#                             executed fewer inputs than asked fails.
#   run-fuzzer.sh [SECONDS]   by hand: libFuzzer on text for SECONDS
#                             (default 3600); new inputs are kept in
#                             build-sanitize/fuzz/work for the next run.
#
# Any crash, sanitizer report, leak, input slower than 5 s or process over
# 2 GB fails; the input is left in build-sanitize/fuzz/artifacts/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SAN_DIR="${VELKIR_SANITIZER_BUILD_DIR:-$ROOT/build-sanitize}"
source "$ROOT/scripts/common.sh"
source "$ROOT/scripts/sanitizer-env.sh"

ci=0
seconds=3600
case "${1:-}" in
  --ci) ci=1; seconds="${VELKIR_FUZZ_SECONDS:-3600}" ;;
  "") ;;
  *) seconds="$1" ;;
esac

FUZZ="$SAN_DIR/bin/velkir-fuzz"
if [ ! -x "$FUZZ" ]; then
  echo "error: $FUZZ not built (run scripts/run-sanitizer-tests.sh first)" >&2
  exit 1
fi
OUT="$SAN_DIR/fuzz"
mkdir -p "$OUT/work" "$OUT/artifacts"
# The seeds' bytecode comes from the normal build's velkir-opt when there is
# one (several times faster than the instrumented one).
opt="$BUILD_DIR/bin/velkir-opt"
[ -x "$opt" ] || opt="$SAN_DIR/bin/velkir-opt"
"$(find_python312)" "$ROOT/scripts/make-fuzz-corpus.py" \
  --velkir-opt "$opt" --out "$OUT/corpus"

# MLIR parses integer literals in super-linear time, so inputs stay short.
flags=(-dict="$OUT/corpus/velkir.dict" -max_len=4096 -timeout=5
       -rss_limit_mb=2048 -detect_leaks=1 -print_final_stats=1
       -artifact_prefix="$OUT/artifacts/")
log="$OUT/fuzz.log"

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

run() {
  if ! "$@" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz: FAILED (full log: $log)" >&2
    exit 1
  fi
}

if ((ci)); then
  # The CI run starts from the seeds alone, so it is the same on every
  # machine; by hand the inputs found earlier are kept.
  rm -rf "$OUT/work" && mkdir -p "$OUT/work"
fi
limits=(-max_total_time="$seconds")
runs="${VELKIR_FUZZ_RUNS:-60000}"
if ((ci)); then
  limits+=(-seed=1 -runs="$runs")
  echo "fuzz: text, $runs inputs from seed 1 (at most ${seconds}s)"
else
  echo "fuzz: text for ${seconds}s"
fi
VELKIR_FUZZ_MODE=text run "$FUZZ" "${flags[@]}" "${limits[@]}" \
  "$OUT/work" "$OUT/corpus/text"
grep -E "^(stat::number_of_executed_units|Done)" "$log" || true
if ((ci)); then
  # The time cap must not turn a short run into a pass.
  fuzz_check_run_count "$log" "$runs" "$seconds" || exit 1
fi

if ((ci)); then
  shopt -s nullglob
  bytecode=("$OUT/corpus/bytecode"/*)
  echo "fuzz: every prefix of ${#bytecode[@]} bytecode files"
  VELKIR_FUZZ_MODE=prefixes run "$FUZZ" "${flags[@]}" -timeout=60 "${bytecode[@]}"
fi
echo "fuzz: passed"

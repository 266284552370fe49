#!/usr/bin/env bash
# Runs the fuzz target velkir-fuzz of the sanitizer build
# (scripts/run-sanitizer-tests.sh builds it) over a seed corpus made from the
# tests.
#
#   run-fuzzer.sh --ci        CI, three runs, each from a fixed seed for a
#                             fixed number of inputs (the inputs it
#                             reaches still vary from run to run, since
#                             coverage follows addresses and hash order):
#                             libFuzzer on text
#                             (VELKIR_FUZZ_RUNS, default 60000; every input
#                             that verifies goes through the pass stage:
#                             every pass, the pipeline, the translation),
#                             then every prefix of each test's bytecode, then
#                             libFuzzer on the dialects' type encodings
#                             (VELKIR_FUZZ_TYPE_RUNS, default 20000), seeded
#                             with every type of the tests' bytecode. The
#                             time cap (VELKIR_FUZZ_SECONDS, default 3600 per
#                             run) only stops a run that would never end: a
#                             run that executed fewer inputs than asked
#                             fails, and so does one whose inputs did not
#                             reach every stage it covers.
#   run-fuzzer.sh [SECONDS] [text|types]
#                             by hand: libFuzzer on text (or on the type
#                             encodings) for SECONDS (default 3600); new
#                             inputs are kept in build-sanitize/fuzz/work
#                             (work-types) for the next run.
#
# Any crash, sanitizer report, leak, input slower than 5 s or process over
# 2 GB fails; the input is left in build-sanitize/fuzz/artifacts/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SAN_DIR="${VELKIR_SANITIZER_BUILD_DIR:-$ROOT/build-sanitize}"
source "$ROOT/scripts/common.sh"
source "$ROOT/scripts/sanitizer-env.sh"
source "$ROOT/scripts/fuzz-log-checks.sh"

ci=0
seconds=3600
input=text
case "${1:-}" in
  --ci) ci=1; seconds="${VELKIR_FUZZ_SECONDS:-3600}" ;;
  "") ;;
  *) seconds="$1"; input="${2:-text}" ;;
esac
case "$input" in
  text|types) ;;
  *) echo "error: unknown input kind '$input' (text or types)" >&2; exit 2 ;;
esac

FUZZ="$SAN_DIR/bin/velkir-fuzz"
if [ ! -x "$FUZZ" ]; then
  echo "error: $FUZZ not built (run scripts/run-sanitizer-tests.sh first)" >&2
  exit 1
fi
OUT="$SAN_DIR/fuzz"
mkdir -p "$OUT/work" "$OUT/work-types" "$OUT/artifacts"
# The seeds' bytecode and type streams come from the normal build's tools
# when there are (several times faster than the instrumented ones).
opt="$BUILD_DIR/bin/velkir-opt"
streams="$BUILD_DIR/bin/velkir-type-stream"
[ -x "$opt" ] && [ -x "$streams" ] ||
  { opt="$SAN_DIR/bin/velkir-opt"; streams="$SAN_DIR/bin/velkir-type-stream"; }
"$(find_python312)" "$ROOT/scripts/make-fuzz-corpus.py" \
  --velkir-opt "$opt" --velkir-type-stream "$streams" --out "$OUT/corpus"

# MLIR parses integer literals in super-linear time, so inputs stay short.
flags=(-dict="$OUT/corpus/velkir.dict" -max_len=4096 -timeout=5
       -rss_limit_mb=2048 -detect_leaks=1 -print_final_stats=1
       -artifact_prefix="$OUT/artifacts/")

# Runs the command into the stage's log ($log, set by each stage).
run() {
  if ! "$@" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz: FAILED (full log: $log)" >&2
    exit 1
  fi
}

if ((ci)); then
  # The CI run starts from the seeds alone; by hand the inputs found
  # earlier are kept.
  rm -rf "$OUT/work" "$OUT/work-types" && mkdir -p "$OUT/work" "$OUT/work-types"
fi
limits=(-max_total_time="$seconds")

# libFuzzer in the target's mode $1 (fuzzing $2, said in the log) from the
# work folder $3 and the seeds $4: in CI for $5 inputs from seed 1, then
# the count of executed inputs is checked, and that some input reached each
# stage named after it; by hand for the time given.
fuzz_mutating_run() {
  local mode="$1" what="$2" work="$3" seeds="$4" wanted="$5"
  shift 5
  local run_limits=("${limits[@]}")
  if ((ci)); then
    echo "fuzz: $what, $wanted inputs from seed 1 (at most ${seconds}s)"
    run_limits+=(-seed=1 -runs="$wanted")
  else
    echo "fuzz: $what for ${seconds}s"
  fi
  VELKIR_FUZZ_MODE="$mode" run "$FUZZ" "${flags[@]}" "${run_limits[@]}" \
    "$work" "$seeds"
  grep -E "^(stat::number_of_executed_units|Done)" "$log" || true
  if ((ci)); then
    # The time cap must not turn a short run into a pass.
    fuzz_check_run_count "$log" "$wanted" "$seconds" || exit 1
    fuzz_check_stages "$log" "$@" || exit 1
  else
    grep "^velkir-fuzz: stages:" "$log" | tail -n 1 || true
  fi
}

stage_text() {
  local log="$OUT/fuzz-text.log"
  # The seeds must take some inputs through the pipeline to the translation.
  fuzz_mutating_run text text "$OUT/work" "$OUT/corpus/text" \
    "${VELKIR_FUZZ_RUNS:-60000}" verified "through the pass stage" \
    "lowered by the pipeline" translated
}

stage_bytecode() {
  local log="$OUT/fuzz-bytecode.log" bytecode executed
  shopt -s nullglob
  bytecode=("$OUT/corpus/bytecode"/*)
  echo "fuzz: every prefix of ${#bytecode[@]} bytecode files"
  VELKIR_FUZZ_MODE=prefixes run "$FUZZ" "${flags[@]}" -timeout=60 "${bytecode[@]}"
  # Each file is one input, every prefix of it read in turn.
  executed="$(grep -c "^Executed " "$log" || true)"
  if ((executed != ${#bytecode[@]})); then
    echo "fuzz: FAILED: executed $executed of ${#bytecode[@]} bytecode files" >&2
    exit 1
  fi
  echo "fuzz: executed $executed of ${#bytecode[@]} bytecode files"
  fuzz_check_stages "$log" verified || exit 1
}

stage_types() {
  local log="$OUT/fuzz-types.log"
  fuzz_mutating_run types "type encodings" "$OUT/work-types" \
    "$OUT/corpus/types" "${VELKIR_FUZZ_TYPE_RUNS:-20000}" "type streams" \
    "types read"
}

if ((ci)); then
  # The three stages are independent single processes: run them side by
  # side, each into its own log, then report them in order. Any failure
  # fails the run.
  failed=0
  pids=()
  for stage in text bytecode types; do
    ( "stage_$stage" ) >"$OUT/fuzz-$stage.out" 2>&1 &
    pids+=($!)
  done
  index=0
  for stage in text bytecode types; do
    wait "${pids[$index]}" || failed=1
    cat "$OUT/fuzz-$stage.out"
    index=$((index + 1))
  done
  ((failed == 0)) || exit 1
elif [ "$input" = text ]; then
  stage_text
else
  stage_types
fi
echo "fuzz: passed"

#!/usr/bin/env bash
# Builds the system under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang-19, -O1, line tables only as debug information: reports keep their
# file and line, the build stays lean; our code with assertions) in its own
# folder, runs every lit and unit test there, then the fuzz target's CI run
# (scripts/run-fuzzer.sh --ci). Only what the tests and the fuzz target need
# is built, through ccache.
#
# VELKIR_SKIP_SANITIZERS=1 skips it all, for local runs only: CI (CI=true)
# always runs it. `--build-only` stops after the build and `--tests-only`
# starts after it (scripts/run-tests.sh builds beside the release tests).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ "${VELKIR_SKIP_SANITIZERS:-0}" = 1 ] && [ "${CI:-}" != true ]; then
  echo "sanitizer run skipped (VELKIR_SKIP_SANITIZERS=1)"
  exit 0
fi

phase="${1:-all}"
case "$phase" in
  all|--build-only|--tests-only) ;;
  *) echo "usage: $0 [--build-only|--tests-only]" >&2; exit 2 ;;
esac

install_missing
# With -g ccache also hashes the build folder itself; leave it out so that a
# clone in another folder hits the cache (only the debug info's compilation
# directory then names the folder that filled it).
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

SAN_DIR="${VELKIR_SANITIZER_BUILD_DIR:-$ROOT/build-sanitize}"
python="$(find_python312)"
if [ ! -f "$SAN_DIR/build.ninja" ]; then
  CC=clang-19 CXX=clang++-19 cmake -G Ninja -S "$ROOT" -B "$SAN_DIR" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DVELKIR_ENABLE_ASSERTIONS=ON -DVELKIR_SANITIZE=ON -DVELKIR_BUILD_FUZZER=ON \
    -DVELKIR_PYTHON="$python" >/dev/null
fi
if [ "$phase" != --tests-only ]; then
  # velkir-test-depends: the tools the lit tests run.
  cmake --build "$SAN_DIR" --target velkir-test-depends velkir-unittests velkir-fuzz
fi
[ "$phase" = --build-only ] && exit 0

source "$ROOT/scripts/sanitizer-env.sh"
(cd "$SAN_DIR" && ctest --output-on-failure -j "$(nproc)")
VELKIR_SANITIZER_BUILD_DIR="$SAN_DIR" bash "$ROOT/scripts/run-fuzzer.sh" --ci

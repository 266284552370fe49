#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the lit and unit
# tests, then the same again under the sanitizers and the fuzz target's short
# run (scripts/run-sanitizer-tests.sh; VELKIR_SKIP_SANITIZERS=1 skips that
# part locally).
#
# The sanitizer build (its own folder and compiler flags) runs beside the
# release tests, its output held back until they end: on a small machine
# each fills the other's idle moments (the tests' last long ones, the
# build's configure, generated headers and links).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
build
sanitizer_log="$(mktemp)"
trap 'rm -f "$sanitizer_log"' EXIT
# One compile a core (not ninja's cores + 2) while the tests run too.
CMAKE_BUILD_PARALLEL_LEVEL="$(nproc)" \
  bash "$ROOT/scripts/run-sanitizer-tests.sh" --build-only >"$sanitizer_log" 2>&1 &
sanitizer_build=$!
tests=0
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$(nproc)") || tests=$?
sanitizer=0
wait "$sanitizer_build" || sanitizer=$?
cat "$sanitizer_log"
if [ "$tests" -ne 0 ]; then
  echo "release tests failed (ctest exit $tests)" >&2
  exit "$tests"
fi
if [ "$sanitizer" -ne 0 ]; then
  echo "sanitizer build failed (exit $sanitizer)" >&2
  exit "$sanitizer"
fi
bash "$ROOT/scripts/run-sanitizer-tests.sh" --tests-only

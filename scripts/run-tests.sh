#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the lit and unit
# tests, then the same again under the sanitizers and the fuzz target's short
# run (scripts/run-sanitizer-tests.sh; VELKIR_SKIP_SANITIZERS=1 skips that
# part locally).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
build
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$(nproc)")
bash "$ROOT/scripts/run-sanitizer-tests.sh"

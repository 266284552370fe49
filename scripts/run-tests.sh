#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (lit and unit tests).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
build
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)"

#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job:
#  1. examples/kernel.mlir: parse, verify, print, and a round trip through
#     MLIR bytecode that must give back the same text;
#  2. every kernel of KERNELS below (examples/<name>.mlir: a kernel and the
#     host function launching it), compiled from Python by
#     examples/compile_kernel.py through the default pipeline (automatic
#     synchronization) to OrvaneC source text, written under the build
#     folder, syntax-checked with clang++-19 against the test-only stand-in
#     of the device toolkit's headers at both architecture levels, and each
#     host stub compiled with the stand-in launch hooks and run with a good
#     frame (must return 0 and launch) and a frame with a wrong digest (must
#     return 3). Per kernel it prints the kernels, the synchronization
#     operations inserted (by operation), the output file and its line
#     count, and each host stub's run. clang++-19 comes with the set-up;
#     without it the job fails rather than skip a check.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
build

OPT="$BUILD_DIR/bin/velkir-opt"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

echo "== 1. examples/kernel.mlir: parse, verify, print, bytecode round trip"
EXAMPLE="$ROOT/examples/kernel.mlir"
"$OPT" "$EXAMPLE" -o "$TMP/printed.mlir"
"$OPT" "$EXAMPLE" --emit-bytecode -o "$TMP/kernel.mlirbc"
"$OPT" "$TMP/kernel.mlirbc" -o "$TMP/from-bytecode.mlir"
cat "$TMP/printed.mlir"
if cmp -s "$TMP/printed.mlir" "$TMP/from-bytecode.mlir"; then
  echo "// bytecode round trip: identical"
else
  echo "// bytecode round trip: DIFFERS" >&2
  diff "$TMP/printed.mlir" "$TMP/from-bytecode.mlir" >&2 || true
  exit 1
fi

# The kernels of the main job, in the order they are compiled: one name a
# line, examples/<name>.mlir.
KERNELS=(
  vector_kernel
  cube_kernel
  mixed_kernel
  simt_kernel
)

# The Python program imports the extension modules from the build folder and
# the MLIR Python bindings package `tolverndsl._mlir` from the stand-in the
# build makes for the tests (the real package belongs to the Python front
# end, which is not part of this system).
PYTHON="$(find_python312)"
BINDINGS="$(sed -n 's/^VELKIR_STAND_IN_BINDINGS_DIR:INTERNAL=//p' "$BUILD_DIR/CMakeCache.txt")"
if [ ! -d "$BINDINGS/tolverndsl/_mlir" ]; then
  echo "error: the stand-in bindings package is not built (looked in '$BINDINGS')" >&2
  exit 1
fi
OUT_DIR="$BUILD_DIR/examples"
mkdir -p "$OUT_DIR"
for kernel in "${KERNELS[@]}"; do
  echo
  echo "== 2. examples/$kernel.mlir: default pipeline, OrvaneC text, host stubs (from Python)"
  PYTHONPATH="$BUILD_DIR/python:$BINDINGS" "$PYTHON" "$ROOT/examples/compile_kernel.py" \
    --require-syntax-check --run-host-stubs \
    "$ROOT/examples/$kernel.mlir" -o "$OUT_DIR/$kernel.orvanec.cpp"
done

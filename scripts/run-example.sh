#!/usr/bin/env bash
# Installs what is missing, builds, and takes the sample kernels as far along
# the compilation road as the system goes today:
#  1. examples/kernel.mlir: parse, verify, print, and a round trip through
#     MLIR bytecode that must give back the same text;
#  2. examples/vector_kernel.mlir (the road's vector kernel and the host
#     function launching it): the preparation, allocation and lowering pass
#     pipeline, then translation to OrvaneC source text, written under the
#     build folder and syntax-checked against the test-only stand-in of the
#     device toolkit's headers (when clang++-19 is there).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
build

OPT="$BUILD_DIR/bin/velkir-opt"
TRANSLATE="$BUILD_DIR/bin/velkir-translate"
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

echo
echo "== 2. examples/vector_kernel.mlir: pass pipeline, then OrvaneC text"
PIPELINE='builtin.module(func.func(velkir-normalize-channel-state{auto-buffer-sync=false}, velkir-expand-buffer-accesses, velkir-refresh-vf-effects), velkir-allocate-local-events, func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids), convert-velkir-to-orv, split-mix-kernel, velkir-insert-debug-orv-sync, velkir-verify-target-buffer-sync)'
VECTOR="$ROOT/examples/vector_kernel.mlir"
OUT_DIR="$BUILD_DIR/examples"
mkdir -p "$OUT_DIR"
OUT="$OUT_DIR/vector_kernel.orvanec.cpp"
"$OPT" "$VECTOR" --pass-pipeline="$PIPELINE" -o "$OUT_DIR/vector_kernel.lowered.mlir"
"$TRANSLATE" --mlir-to-orvanec "$OUT_DIR/vector_kernel.lowered.mlir" -o "$OUT"
# The device kernel as the emitter wrote it (the helper library text, the
# VF function and the host launch stub are in the file too).
awk '/^__vector__ __global__ __aicore__ void vadd\(/,/^}/' "$OUT"
if command -v clang++-19 >/dev/null 2>&1; then
  for level in "" "-D__NPU_ARCH__=3510"; do
    clang++-19 -x cuda --cuda-host-only -nocudainc -nocudalib \
      -Wno-unknown-cuda-version -fsyntax-only $level \
      -I "$ROOT/test/orvanec-standin" "$OUT"
  done
  check="syntax-checked against the stand-in headers"
else
  check="not syntax-checked (no clang++-19)"
fi
echo "kernel: vadd (vector, launched by vadd_host)"
echo "output: $OUT ($check)"
echo "lines:  $(wc -l < "$OUT")"

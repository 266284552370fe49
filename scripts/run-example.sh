#!/usr/bin/env bash
# Installs what is missing, builds, and takes the sample kernel as far along
# the compilation road as the system goes today: parse, verify, print, and a
# round trip through MLIR bytecode that must give back the same text.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
build

OPT="$BUILD_DIR/bin/velkir-opt"
EXAMPLE="$ROOT/examples/kernel.mlir"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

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

# Shared by the set-up scripts: install what is missing, then configure and
# build. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VELKIR_BUILD_DIR:-$ROOT/build}"
# ccache hashes paths below the base directory relative to the build folder,
# so a clone in another folder (CI's) reuses the objects of this one.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"

APT_PACKAGES=(
  cmake ninja-build ccache g++
  libmlir-19-dev mlir-19-tools llvm-19-dev llvm-19-tools
  libzstd-dev libedit-dev libgtest-dev pybind11-dev
  clang-19 libclang-rt-19-dev
)

install_missing() {
  local missing=()
  for pkg in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" \
      || missing+=("$pkg")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

find_python312() {
  local prefix
  if command -v pyenv >/dev/null 2>&1 && prefix="$(pyenv prefix 3.12.1 2>/dev/null)" \
      && [ -x "$prefix/bin/python3.12" ]; then
    echo "$prefix/bin/python3.12"
    return
  fi
  if [ -x "$HOME/.pyenv/versions/3.12.1/bin/python3.12" ]; then
    echo "$HOME/.pyenv/versions/3.12.1/bin/python3.12"
    return
  fi
  echo "error: Python 3.12 not found ('pyenv prefix 3.12.1' names no installed interpreter)" >&2
  exit 1
}

build() {
  local python
  python="$(find_python312)"
  # clang-19 (the sanitizer build's compiler too) compiles this code base in
  # about three quarters of GCC's time; CC/CXX choose another compiler.
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    CC="${CC:-clang-19}" CXX="${CXX:-clang++-19}" \
      cmake -G Ninja -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release \
      -DVELKIR_PYTHON="$python" >/dev/null
  fi
  cmake --build "$BUILD_DIR"
}

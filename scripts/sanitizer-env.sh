# Runtime options of the sanitizer build. Sourced, not run.
#
# Debian's MLIR archives are not instrumented: LLVM's allocator headers poison
# memory only in instrumented copies of their inline code, so user poisoning
# is ignored (else every test fails with a false use-after-poison in
# mlir::Dialect::addType).
export ASAN_OPTIONS="allow_user_poisoning=0:detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-19/bin/llvm-symbolizer}"

#!/usr/bin/env bash
# Install what is missing, build, and run every test through CTest.
#   ./test.sh             the optimised build with asserts on (build-test/)
#   ./test.sh --sanitize  the same suite on an AddressSanitizer + UBSan build
#                         with asserts on (build-asan/)
set -euo pipefail
cd "$(dirname "$0")"
preset=test
case "${1:-}" in
  "") ;;
  --sanitize) preset=sanitize ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac
source scripts/packages.sh
kerbline_install_packages
kerbline_build "$preset"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
if [ "$preset" = sanitize ]; then
  # Any finding fails the test that made it. Leaks are reported too, except the
  # few inside system libraries listed (with reasons) in the suppressions file.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
fi
cd "$(kerbline_build_dir "$preset")"
exec ctest --output-on-failure -j"$(nproc)"

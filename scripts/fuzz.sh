#!/usr/bin/env bash
# Runs one fuzz target for a while: scripts/fuzz.sh TARGET SECONDS [JOBS]
# TARGET is one of prefs, progress, settings, scene, script. The clang build
# lives in build-fuzz (the "fuzz" preset); the committed seeds are in
# fuzz/corpus/TARGET, what the run finds on top goes to build-fuzz/corpus/TARGET,
# and a crashing input is written to build-fuzz/crashes/ (add it to the seeds
# once fixed, so the replay test keeps it fixed).
set -euo pipefail
cd "$(dirname "$0")/.."
targets="prefs progress settings scene script"
if [ $# -lt 2 ] || ! [[ " $targets " == *" $1 "* ]] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 TARGET SECONDS [JOBS]   (TARGET: ${targets// /, })" >&2
  exit 2
fi
target=$1 seconds=$2 jobs=${3:-1}
source scripts/packages.sh
kerbline_install_packages
cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "fuzz_$target"
mkdir -p "build-fuzz/corpus/$target" build-fuzz/crashes
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536
      -artifact_prefix="build-fuzz/crashes/$target-" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then args+=(-fork="$jobs"); fi
exec "build-fuzz/fuzz/fuzz_$target" "${args[@]}" "build-fuzz/corpus/$target" "fuzz/corpus/$target"

#!/usr/bin/env bash
# Install what is missing, build, and run every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
kerbline_install_packages
kerbline_build
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
cd build
exec ctest --output-on-failure -j"$(nproc)"

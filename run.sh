#!/usr/bin/env bash
# Install what is missing, build, and start the game with the given options.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
kerbline_install_packages
kerbline_build
exec build/kerbline "$@"

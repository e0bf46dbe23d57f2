#!/usr/bin/env bash
# The one list of Debian packages the game needs to build, run and test.
# Sourced by run.sh and test.sh; installs only what is missing.
set -euo pipefail

KERBLINE_PACKAGES=(
  cmake g++ pkg-config
  libsdl2-dev            # window, input, gamepads, touch
  libepoxy-dev           # OpenGL function loading
  libgl1-mesa-dri libegl1-mesa-dev mesa-utils   # software OpenGL when there is no GPU
  libbullet-dev          # rigid-body physics
  libopenal-dev          # 3D sound
  libglm-dev             # vector maths
  nlohmann-json3-dev     # scenes, models, preferences
  libstb-dev             # PNG read/write, font rasteriser, Ogg Vorbis
  libtinygltf-dev        # skinned, animated figures (glTF 2.0)
  fonts-dejavu-core      # the UI font, found at run time
  libgtest-dev libbenchmark-dev   # tests and benchmarks
  xvfb xauth             # render tests without a display
  clang-14 libfuzzer-14-dev llvm-14   # fuzz targets (scripts/fuzz.sh); llvm-symbolizer for reports
  clang-format           # the format check of the test run
)

kerbline_install_packages() {
  local missing=()
  for p in "${KERBLINE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# kerbline_build [PRESET]: configure and build one preset (default: "default").
kerbline_build() {
  local root preset="${1:-default}" dir
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  dir="$(kerbline_build_dir "$preset")"
  cmake --preset "$preset" -S "$root" >/dev/null
  cmake --build "$root/$dir" -j"$(nproc)"
}

# The build folder of a preset, as CMakePresets.json names it.
kerbline_build_dir() {
  case "$1" in
    default) echo build ;;
    test) echo build-test ;;
    sanitize) echo build-asan ;;
    fuzz) echo build-fuzz ;;
    profile) echo build-profile ;;
    debug) echo build-debug ;;
    *) echo "unknown preset $1" >&2; return 1 ;;
  esac
}

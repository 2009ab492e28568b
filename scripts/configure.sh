#!/usr/bin/env bash
# Configures a build folder with its CMake preset when it has no build.ninja
# yet: the first time, and again after a configure that failed half-way (its
# CMakeCache.txt exists, but nothing to build). Quick otherwise: the build
# itself re-runs CMake when a CMakeLists.txt changed.
#   scripts/configure.sh PRESET
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
[ -f "build/$preset/build.ninja" ] && exit 0
log=$(mktemp "${TMPDIR:-/tmp}/kestrava-configure.XXXXXX")
trap 'rm -f "$log"' EXIT
if ! cmake --preset "$preset" >"$log" 2>&1; then
  cat "$log" >&2
  echo "cmake --preset $preset ist fehlgeschlagen (Ausgabe oben)." >&2
  exit 1
fi

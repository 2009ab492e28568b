#!/usr/bin/env bash
# Configures a build folder with its CMake preset when it has no build.ninja
# yet: the first time, and again after a configure that failed half-way (its
# CMakeCache.txt exists, but nothing to build). Quick otherwise: the build
# itself re-runs CMake when a CMakeLists.txt changed.
#   scripts/configure.sh PRESET [CACHE_SCRIPT]
# A CACHE_SCRIPT (cmake -C, e.g. scripts/demo/operator.cmake) is loaded with
# the first configure, and again into an existing folder that has not had it
# since the script last changed.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
script=${2:-}
folder="build/$preset"
stamp="$folder/.cache-script"

log=$(mktemp "${TMPDIR:-/tmp}/kestrava-configure.XXXXXX")
trap 'rm -f "$log"' EXIT
run() {
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "$* ist fehlgeschlagen (Ausgabe oben)." >&2
    exit 1
  fi
}

if [ ! -f "$folder/build.ninja" ]; then
  run cmake --preset "$preset" ${script:+-C "$script"}
elif [ -n "$script" ] && ! { [ -f "$stamp" ] && [ "$stamp" -nt "$script" ] && [ "$(cat "$stamp")" = "$script" ]; }; then
  run cmake -C "$script" "$folder"
else
  exit 0
fi
if [ -n "$script" ]; then
  printf '%s\n' "$script" >"$stamp"
fi

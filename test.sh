#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build (Debug with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/prepare.sh
[ -f build/debug/CMakeCache.txt ] || cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug -j "$(nproc)" "$@"

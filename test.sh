#!/usr/bin/env bash
# Installs what is missing, checks the include layers and the C++ format,
# then builds and runs three suites (the QML module is linted once it is built):
#  - every test in the sanitizer build (Debug with AddressSanitizer and
#    UndefinedBehaviorSanitizer); arguments go to this ctest, e.g. -R NAME;
#  - each libFuzzer target briefly from its seeds (clang build, build/fuzz);
#  - the tests of the worker-thread hand-offs under ThreadSanitizer (build/tsan).
set -euo pipefail
cd "$(dirname "$0")"
scripts/prepare.sh
scripts/check-includes.sh
scripts/check-format.sh
jobs=$(nproc)
[ -f build/debug/CMakeCache.txt ] || cmake --preset debug >/dev/null
cmake --build --preset debug
cmake --build --preset debug --target kestrava_app_qmllint
ctest --preset debug -j "$jobs" "$@"

[ -f build/fuzz/CMakeCache.txt ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz -j 4

[ -f build/tsan/CMakeCache.txt ] || cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan -j "$jobs"

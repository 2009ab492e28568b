#!/usr/bin/env bash
# Installs what is missing, then builds and runs three suites:
#  - every test in the sanitizer build (Debug with AddressSanitizer and
#    UndefinedBehaviorSanitizer); arguments go to this ctest, e.g. -R NAME;
#  - each libFuzzer target briefly from its seeds (clang build, build/fuzz);
#  - the tests of the worker-thread hand-offs under ThreadSanitizer (build/tsan).
set -euo pipefail
cd "$(dirname "$0")"
scripts/prepare.sh test
jobs=$(nproc)
scripts/configure.sh debug
cmake --build --preset debug
ctest --preset debug -j "$jobs" "$@"

scripts/configure.sh fuzz
cmake --build --preset fuzz
ctest --preset fuzz -j 4

scripts/configure.sh tsan
cmake --build --preset tsan
ctest --preset tsan -j "$jobs"

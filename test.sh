#!/usr/bin/env bash
# Installs what is missing, checks the include layers and the C++ format,
# then builds and runs three suites (the QML module is linted once it is built):
#  - every test in the sanitizer build (Debug with AddressSanitizer and
#    UndefinedBehaviorSanitizer); arguments go to this ctest, e.g. -R NAME;
#  - each libFuzzer target briefly from its seeds (clang build, build/fuzz);
#  - the tests of the worker-thread hand-offs under ThreadSanitizer (build/tsan).
set -euo pipefail
cd "$(dirname "$0")"
scripts/prepare.sh test
scripts/check-includes.sh
scripts/check-thread-locals.sh
scripts/check-format.sh
jobs=$(nproc)
scripts/configure.sh debug
cmake --build --preset debug
cmake --build --preset debug --target kestrava_app_qmllint kestrava_app_audio_qmllint kestrava_app_reader_qmllint
ctest --preset debug -j "$jobs" "$@"

scripts/configure.sh fuzz
cmake --build --preset fuzz
ctest --preset fuzz -j 4

scripts/configure.sh tsan
cmake --build --preset tsan
ctest --preset tsan -j "$jobs"

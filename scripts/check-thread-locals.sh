#!/usr/bin/env bash
# Fails on a thread_local in the project's C++ code. With MinGW's emulated TLS
# (the Windows build) a thread's storage can be freed before the destructors
# of its thread_locals run at thread exit, which then read and free freed
# memory; so per-thread state lives in QThreadStorage or is shared under a
# mutex. The one exception is the probe that shows the toolchain's order.
set -euo pipefail
cd "$(dirname "$0")/.."
allowed=tests/windows/ThreadExitCheck.cpp
found=$(git ls-files -co --exclude-standard -- app host tools tests bench \
          | grep -E '\.(c|cc|cpp|cxx|h|hh|hpp)$' | grep -vxF "$allowed" \
          | xargs -r grep -nHE '(^|[^A-Za-z0-9_])(thread_local|__thread|_Thread_local)([^A-Za-z0-9_]|$)' \
          | grep -vE '^[^:]+:[0-9]+:[[:space:]]*//' || true)
if [ -n "$found" ]; then
  printf '%s\n' "$found" >&2
  echo "thread_local ist im Code des Projekts nicht erlaubt (unter MinGW laufen seine Destruktoren auf freigegebenem Speicher): QThreadStorage oder ein geteilter Zustand unter einem Mutex." >&2
  exit 1
fi
echo "keine thread_local-Variablen"

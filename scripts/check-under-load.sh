#!/usr/bin/env bash
# The debug suite while every core is kept busy (stress-ng --cpu 0), three
# times: a test that races the machine instead of waiting for what proves its
# behaviour fails here. Builds first (without the load), then prints each
# run's result and time; the logs land in build/check-under-load/. Slows down
# everything else on the machine while it runs; no part of ./test.sh.
#   scripts/check-under-load.sh [RUNS] [CTEST-ARGUMENTS…]   (default 3 runs of every test)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
shift || true
out=build/check-under-load

scripts/prepare.sh test
scripts/configure.sh debug
cmake --build --preset debug
command -v stress-ng >/dev/null || { echo "stress-ng fehlt (scripts/install-deps.sh test)" >&2; exit 1; }
mkdir -p "$out"

stress-ng --cpu 0 --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null || true; wait "$stress" 2>/dev/null || true' EXIT
echo "Last: stress-ng --cpu 0 ($(nproc) Kerne)"

failed=0
for run in $(seq 1 "$runs"); do
  log="$out/run-$run.log"
  start=$(date +%s)
  status=0
  ctest --preset debug -j "$(nproc)" "$@" >"$log" 2>&1 || status=$?
  seconds=$(($(date +%s) - start))
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n1 || true)
  echo "Lauf $run: ${summary:-kein Ergebnis} (${seconds} s, $(cut -d' ' -f1-3 /proc/loadavg) Last)"
  if [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
    sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "$failed von $runs Läufen unter Last fehlgeschlagen (Protokolle in $out)"
  exit 1
fi
echo "$runs von $runs Läufen unter Last bestanden"

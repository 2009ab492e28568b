#!/usr/bin/env bash
# Installs what is missing, builds the application (Release) and starts it.
# Arguments are passed on to the application.
set -euo pipefail
cd "$(dirname "$0")"
scripts/prepare.sh
[ -f build/release/CMakeCache.txt ] || cmake --preset release >/dev/null
cmake --build --preset release
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
Kein Bildschirm gefunden (DISPLAY und WAYLAND_DISPLAY sind leer).
  Mit einem virtuellen Bildschirm starten:   xvfb-run -a ./run.sh
  Ein Bildschirmfoto ohne Bildschirm:        build/release/kestrava_jugend --screenshot home.png
MSG
  exit 1
fi
exec build/release/kestrava_jugend "$@"

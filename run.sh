#!/usr/bin/env bash
# Installs what is missing, builds the application (Release) and starts it
# with the demo library, which scripts/demo builds once and serves on the
# loopback interface; the demo keeps its own data folder in build/release.
#   ./run.sh [ARGUMENTS…]          the demo; the arguments go to the application
#   ./run.sh --real [ARGUMENTS…]   the operator's configured hosts and the user's data folder
set -euo pipefail
cd "$(dirname "$0")"

real=0
headless=0
arguments=()
for argument in "$@"; do
    case $argument in
        --real) real=1 ;;
        --screenshot|--print-geometry) headless=1; arguments+=("$argument") ;;
        *) arguments+=("$argument") ;;
    esac
done

scripts/prepare.sh run
# The demo builds with made-up operator values (no placeholders on its legal pages).
scripts/configure.sh release scripts/demo/operator.cmake
cmake --build --preset release

# A screenshot or a geometry report renders offscreen; anything else needs a display.
if [ "$headless" -eq 0 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'MSG'
Kein Bildschirm gefunden (DISPLAY und WAYLAND_DISPLAY sind leer).
  Mit einem virtuellen Bildschirm starten:   xvfb-run -a ./run.sh
                   (xvfb-run kommt mit:      apt-get install xvfb xauth)
  Ein Bildschirmfoto ohne Bildschirm:        ./run.sh --screenshot home.png --size 1280x720
  Die Bildschirmfotos der Anleitung:         scripts/demo/screenshots.sh
MSG
    exit 1
fi

if [ "$real" -eq 1 ]; then
    exec build/release/kestrava_jugend ${arguments[@]+"${arguments[@]}"}
fi
exec scripts/demo/start.sh build/release ${arguments[@]+"${arguments[@]}"}

#!/usr/bin/env bash
# Installs the Debian packages that the project needs, in two sets:
#   scripts/install-deps.sh run    building and running the application with
#                                  the demo library (./run.sh)
#   scripts/install-deps.sh test   all of that, and what the tests, the fuzz
#                                  and sanitizer builds, the benchmarks and the
#                                  checks add (./test.sh)
# Idempotent: asks apt only for what is missing, so a second run is quick.
# Prints one line per step; apt's own output goes to a log that is shown in
# full when apt fails.
set -euo pipefail

set_name=${1:-test}

run_packages=(
  # toolchain
  cmake ninja-build g++ pkg-config
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-multimedia-dev qt6-image-formats-plugins qt6-svg-dev libqt6opengl6-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtmultimedia
  # libraries
  qcoro-qt6-dev libgumbo-dev libminizip-dev libglib2.0-dev
  # media playback and TLS at run time; openssl also makes the demo's certificates
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good glib-networking openssl ca-certificates
  # reading aloud: Qt TextToSpeech on speech-dispatcher with a German voice of espeak-ng
  qt6-speech-dev qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng
  # the font's package from the npm registry (scripts/fetch-font.sh)
  curl
  # asset rendering (section pictures, icon)
  librsvg2-bin webp
  # the demo library (scripts/demo): tunes, narration, EPUB archives, the catalog document
  sox lame espeak-ng zip jq
)

test_packages=(
  # the format check (scripts/check-format.sh)
  clang-format
  # the fuzz build (clang with its sanitizer and libFuzzer runtimes) and git for the checks
  clang libclang-rt-dev git
  # the QML test runner and the benchmarks
  qml6-module-qttest libbenchmark-dev
  # headless runs of the real program
  xvfb xauth
  # the media controls test runs its own session bus
  dbus
  # the keyboard journey through the real program: the accessibility bus, key presses and grabs of the screen
  at-spi2-core xdotool imagemagick
  # a sound server with a sink that keeps time and plays nowhere, for the speech tests
  pulseaudio
  # the Windows host's compile check, and its icon
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 icoutils
  # the checks in a fresh Debian system (scripts/check-deb.sh, scripts/check-fresh.sh)
  debootstrap
  # QtCore built with ThreadSanitizer from its Debian source (scripts/tsan-qtcore.sh)
  dpkg-dev libzstd-dev
  # the suite under load (scripts/check-under-load.sh)
  stress-ng
)

case $set_name in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "Aufruf: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Bitte als root ausführen oder sudo installieren." >&2; exit 1; }
  sudo=sudo
fi

log=$(mktemp "${TMPDIR:-/tmp}/kestrava-apt.XXXXXX")
trap 'rm -f "$log"' EXIT
# Runs one apt step with its output in the log; shows the log when it fails.
apt_step() {
  local description=$1
  shift
  echo "$description"
  if ! $sudo env DEBIAN_FRONTEND=noninteractive "$@" >"$log" 2>&1; then
    echo "Fehlgeschlagen: $*" >&2
    cat "$log" >&2
    exit 1
  fi
}

started=$SECONDS
apt_step "Paketlisten werden aktualisiert (apt-get update)" apt-get update
apt_step "${#missing[@]} Pakete werden installiert: ${missing[*]}" \
  apt-get install -y --no-install-recommends "${missing[@]}"
echo "Installiert: ${#missing[@]} Pakete, mit ihren Abhängigkeiten $(grep -c '^Setting up ' "$log" || true), in $((SECONDS - started)) s"

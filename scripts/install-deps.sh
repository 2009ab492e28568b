#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: asks apt only for what is missing, so a second run is quick.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ clang pkg-config git
  # the format check (scripts/check-format.sh)
  clang-format
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-multimedia-dev qt6-image-formats-plugins qt6-svg-dev libqt6opengl6-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtmultimedia qml6-module-qttest
  # libraries
  qcoro-qt6-dev libgumbo-dev libquazip1-qt6-dev libbenchmark-dev libglib2.0-dev
  # media playback and TLS at run time
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good glib-networking openssl
  # the playback test encodes its MP3 at build time
  sox lame
  # asset rendering
  librsvg2-bin webp
  # the demo library (scripts/demo): narration, EPUB archives, the catalog document
  espeak-ng zip jq
  # headless runs
  xvfb xauth
  # the media controls test runs its own session bus
  dbus
  # the Windows host's compile check, and its icon
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 icoutils
  # the package check in a fresh Debian system (scripts/check-deb.sh)
  debootstrap
  # QtCore built with ThreadSanitizer from its Debian source (scripts/tsan-qtcore.sh)
  dpkg-dev libzstd-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The font comes from the npm registry; Debian's npm only when there is none yet.
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Bitte als root ausführen oder sudo installieren." >&2; exit 1; }
  sudo=sudo
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

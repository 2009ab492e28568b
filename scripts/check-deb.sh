#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 system (a debootstrap
# folder, entered with chroot) and takes a screenshot with the installed
# program. Run as root, once, by hand: it needs the Debian mirror through apt
# and is no part of ./test.sh.
#   scripts/check-deb.sh [PACKAGE.deb] [BASE-FOLDER]
# PACKAGE defaults to the newest one in build/*/; BASE-FOLDER (default
# /var/tmp/kestrava-check/root) is made once with debootstrap and copied for
# each run, so that every run starts from an untouched system.
set -euo pipefail
root_dir="$(cd "$(dirname "$0")/.." && pwd)"
deb="${1:-$(ls -t "$root_dir"/build/*/kestrava-jugend_*.deb 2>/dev/null | head -n1)}"
base="${2:-/var/tmp/kestrava-check/root}"
[ -f "$deb" ] || { echo "Kein Paket gefunden; erst: cpack -G DEB im Release-Build" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "Bitte als root ausführen." >&2; exit 1; }

if [ ! -x "$base/bin/sh" ]; then
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
  debootstrap --variant=minbase bookworm "$base" "${mirror:-http://deb.debian.org/debian}"
fi

work=$(mktemp -d /var/tmp/kestrava-check/run.XXXXXX)
target="$work/root"
cleanup() {
  for m in dev/pts dev proc; do mountpoint -q "$target/$m" && umount "$target/$m"; done
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$base" "$target"
mount -t proc proc "$target/proc"
mount --bind /dev "$target/dev"
mount --bind /dev/pts "$target/dev/pts"
cp /etc/resolv.conf "$target/etc/resolv.conf"
cp "$deb" "$target/tmp/package.deb"

chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive sh -eu -c '
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends /tmp/package.deb > /tmp/apt.log 2>&1 || { tail -n 30 /tmp/apt.log; exit 1; }
  mkdir -p /tmp/home
  HOME=/tmp/home kestrava_jugend --screenshot /tmp/home/screenshot.png
  test -s /tmp/home/screenshot.png
  test -f /usr/share/applications/kestrava-jugend.desktop
  test -f /usr/share/icons/hicolor/48x48/apps/kestrava-jugend.png
  test -f /usr/share/metainfo/kestrava-jugend.metainfo.xml
'
mkdir -p "$root_dir/build/check-deb"
cp "$target/tmp/home/screenshot.png" "$root_dir/build/check-deb/screenshot.png"
echo "Paket $(basename "$deb") installiert und gestartet; Bildschirmfoto: build/check-deb/screenshot.png"

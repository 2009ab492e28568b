#!/usr/bin/env bash
# Renders the program icon for Windows (host/windows/kestrava-jugend.ico) from
# packaging/linux/kestrava-jugend.svg: 32-bit images of 16 to 256 pixels.
# Quick when the icon is newer than its source. Needs rsvg-convert and icotool.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
svg="$root/packaging/linux/kestrava-jugend.svg"
ico="$root/host/windows/kestrava-jugend.ico"
[ "$ico" -nt "$svg" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pngs=()
for size in 16 24 32 48 64 128; do
  rsvg-convert --width $size --height $size "$svg" --output "$work/$size.png"
  pngs+=("$work/$size.png")
done
# The largest image stays PNG-compressed, as Windows reads it.
rsvg-convert --width 256 --height 256 "$svg" --output "$work/256.png"
icotool --create --output "$ico" "${pngs[@]}" --raw="$work/256.png"
echo "Rendered $ico"

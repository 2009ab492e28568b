#!/usr/bin/env bash
# Renders the section pictures from their SVG sources in assets/menu/ to WebP.
# Quick when every picture is newer than its source.
set -euo pipefail
cd "$(dirname "$0")/../assets/menu"
for svg in kestrava-jugend-*.svg; do
  webp="${svg%.svg}.webp"
  [ "$webp" -nt "$svg" ] && continue
  png=$(mktemp --suffix=.png)
  rsvg-convert --width 760 --height 400 "$svg" --output "$png"
  cwebp -quiet -q 88 "$png" -o "$webp"
  rm -f "$png"
  echo "Rendered $webp"
done

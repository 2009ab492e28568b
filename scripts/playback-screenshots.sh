#!/usr/bin/env bash
# Takes the pictures of the album screen while it plays and of the now-playing
# bar on the home screen: kestrava_testserver serves the catalog of
# tests/audio/fixtures with the covers of tests/shell/fixtures and the long
# test tone of the build as every audio file.
#   scripts/playback-screenshots.sh [BUILD_FOLDER]   (default build/release)
# The pictures go to docs/screenshots, or to the folder SCREENSHOT_DIR names.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
out=${SCREENSHOT_DIR:-docs/screenshots}
tone="$build/tests/audio/media/lang.mp3"
[ -f "$tone" ] || cmake --build "$build" --target kestrava_audio_test_media
cmake --build "$build" --target kestrava_jugend kestrava_testserver app >/dev/null

root=$(mktemp -d)
data=$(mktemp -d)
server=
cleanup() {
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    rm -rf "$root" "$data"
}
trap cleanup EXIT

mkdir -p "$root/media/audio" "$root/wp-json/kestrava-youth/v1"
cp -r tests/shell/fixtures/media/covers "$root/media/"
for name in mond-1 mond-2 mond-3 meer; do
    cp "$tone" "$root/media/audio/$name.mp3"
done

exec 3< <(exec "$build/kestrava_testserver" --root "$root" 2>/dev/null)
server=$!
read -r _ port <&3
sed "s/PORT/$port/g" tests/audio/fixtures/album-catalog.json >"$root/wp-json/kestrava-youth/v1/catalog"

export LOCALAPPDATA="$data"
export KESTRAVA_SITE_DOMAIN=localhost KESTRAVA_DOWNLOAD_HOST=localhost
export KESTRAVA_CATALOG_HOST="127.0.0.1:$port" KESTRAVA_CA_FILE="$build/testca/ca.pem"
# A sanitizer build need not look for leaks at the end of each picture.
export ASAN_OPTIONS=detect_leaks=0
# Silent: GStreamer plays into a fake sink.
export GST_PLUGIN_FEATURE_RANK="pulsesink:NONE,alsasink:NONE,jackaudiosink:NONE,oss4sink:NONE,osssink:NONE,pipewiresink:NONE,pulsedeviceprovider:NONE,alsadeviceprovider:NONE,pipewiredeviceprovider:NONE"

shoot() {
    local file=$1 size=$2
    shift 2
    "$build/kestrava_jugend" --screenshot "$out/$file" --size "$size" "$@" 2>/dev/null
    echo "$out/$file"
}
album=(--section hoergeschichten --folder 21 --entry jugend-202 --play)
shoot album-playing-1280x720.png 1280x720 "${album[@]}"
shoot album-playing-420x800.png 420x800 "${album[@]}"
shoot home-playing-1280x720.png 1280x720 "${album[@]}" --back
shoot home-playing-900x420.png 900x420 "${album[@]}" --back

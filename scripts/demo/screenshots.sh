#!/usr/bin/env bash
# Takes the pictures of the README from the demo library, without a display:
# every picture is one run of scripts/demo/start.sh with --screenshot, a fresh
# data folder and GStreamer playing into its fake sink.
#   scripts/demo/screenshots.sh [BUILD_FOLDER]   (default build/release)
# The pictures go to docs/screenshots, or to the folder SCREENSHOT_DIR names.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
out=${SCREENSHOT_DIR:-docs/screenshots}
mkdir -p "$out"
cmake --build "$build" --target kestrava_jugend kestrava_testserver_program app >/dev/null

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# A sanitizer build need not look for leaks at the end of each picture.
export ASAN_OPTIONS=detect_leaks=0
# Silent: GStreamer plays into a fake sink.
export GST_PLUGIN_FEATURE_RANK="pulsesink:NONE,alsasink:NONE,jackaudiosink:NONE,oss4sink:NONE,osssink:NONE,pipewiresink:NONE,pulsedeviceprovider:NONE,alsadeviceprovider:NONE,pipewiredeviceprovider:NONE"
scripts/demo/build-content.sh "$build/demo"

shoot() { # FILE SIZE ARGUMENTS...
    shoot_in dunkel "$@"
}
shoot_in() { # SCHEME FILE SIZE ARGUMENTS...: the reader's colours ("dunkel", "hell", "sepia") chosen beforehand
    local scheme=$1 file=$2 size=$3
    shift 3
    local folder
    folder=$(mktemp -d "$data/run.XXXXXX")
    if [ "$scheme" != dunkel ]; then
        mkdir -p "$folder/kestrava-jugend"
        printf '{"scheme":"%s"}' "$scheme" >"$folder/kestrava-jugend/Lesefarben.json"
    fi
    DEMO_DATA=$folder QT_QPA_PLATFORM=offscreen \
        scripts/demo/start.sh "$build" --screenshot "$out/$file" --size "$size" "$@" 2>/dev/null
    echo "$out/$file"
}
shoot overview-1280x720.png 1280x720
shoot overview-420x800.png 420x800
shoot section-1280x720.png 1280x720 --section ebooks --folder 31,311
shoot section-420x800.png 420x800 --section musik --folder 11,111
shoot album-playing-1280x720.png 1280x720 --section musik --folder 12,121 --entry jugend-102 --play
shoot album-playing-420x800.png 420x800 --section hoergeschichten --folder 21,211 --entry jugend-201 --play
shoot home-playing-1280x720.png 1280x720 --section musik --folder 11,111 --entry jugend-101 --play --back
shoot home-playing-900x420.png 900x420 --section musik --folder 11,111 --entry jugend-101 --play --back
shoot book-1280x720.png 1280x720 --section ebooks --folder 31,311 --entry jugend-302
shoot reader-1280x720.png 1280x720 --section ebooks --folder 31,311 --entry jugend-301 --reader
shoot reader-420x800.png 420x800 --section ebooks --folder 31,311 --entry jugend-303 --reader
shoot legal-1280x720.png 1280x720 --legal datenschutz
shoot search-1280x720.png 1280x720 --search zum
shoot settings-1280x720.png 1280x720 --settings
shoot settings-420x800.png 420x800 --settings
shoot_in hell reader-hell-1280x720.png 1280x720 --section ebooks --folder 31,311 --entry jugend-301 --reader
shoot_in hell reader-hell-420x800.png 420x800 --section ebooks --folder 31,311 --entry jugend-303 --reader
shoot_in sepia reader-sepia-1280x720.png 1280x720 --section ebooks --folder 31,311 --entry jugend-301 --reader
shoot_in sepia reader-sepia-420x800.png 420x800 --section ebooks --folder 31,311 --entry jugend-303 --reader

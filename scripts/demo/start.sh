#!/usr/bin/env bash
# Starts the application against the demo library: builds the content when it
# is missing or stale (scripts/demo/build-content.sh), serves it with
# kestrava_testserver on a free loopback port and points the application at
# that server through the deployment settings. The server stops when the
# application ends.
#   scripts/demo/start.sh BUILD_FOLDER [APPLICATION_ARGUMENTS...]
# The demo has a data folder of its own, BUILD_FOLDER/demo-data/kestrava-jugend;
# DEMO_DATA names another parent folder (a fresh one for every screenshot, say).
# The server's log lines go to BUILD_FOLDER/demo-server.log, or to the file
# DEMO_SERVER_LOG names. DEMO_OFFLINE=1 starts the application without the
# server, as if the network were down: its hosts name the port of the last
# run, where nothing answers, and it has the catalog (and whatever else) that
# the data folder kept.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -ge 1 ] || { echo "Aufruf: $0 BUILDORDNER [ARGUMENTE…]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
for program in kestrava_jugend kestrava_testserver; do
    [ -x "$build/$program" ] || { echo "$build/$program fehlt: erst bauen (cmake --build $build)" >&2; exit 1; }
done
[ -f "$build/testca/ca.pem" ] || { echo "$build/testca/ca.pem fehlt: erst bauen (cmake --build $build)" >&2; exit 1; }

demo="$build/demo"
scripts/demo/build-content.sh "$demo"

# Every run serves a folder of its own, so that two demos on different ports
# do not overwrite each other's catalog; the media are hard links (or copies).
run=$(mktemp -d "$build/demo-run.XXXXXX")
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$run/wp-json/kestrava-youth/v1"
cp -al "$demo/root/media" "$run/media" 2>/dev/null || cp -a "$demo/root/media" "$run/media"

data=${DEMO_DATA:-$build/demo-data}
mkdir -p "$data"
data=$(cd "$data" && pwd)
log=${DEMO_SERVER_LOG:-$build/demo-server.log}

# The catalog that the application keeps names the port of the server it came
# from, and the application opens it before it has refreshed. So the demo
# serves on the port of its last run when it is free; on another port the
# kept catalog names a server that is gone, and is removed.
start_server() { # [PORT]
    exec 3< <(exec "$build/kestrava_testserver" --root "$run" ${1:+--port "$1"} 2>>"$log")
    server=$!
    port=
    read -r _ port <&3 || true
    if [ -z "$port" ]; then
        wait "$server" 2>/dev/null || true
        server=
    fi
}
: >"$log"
previous=$(cat "$data/demo-port" 2>/dev/null || true)
port=
if [ "${DEMO_OFFLINE:-}" = 1 ]; then
    [ -n "$previous" ] || { echo "DEMO_OFFLINE braucht einen früheren Lauf mit diesem Datenordner" >&2; exit 1; }
    port=$previous
else
    [ -z "$previous" ] || start_server "$previous"
    [ -n "$port" ] || start_server
    [ -n "$port" ] || { echo "Der Demo-Server ist nicht gestartet, siehe $log" >&2; exit 1; }
    sed "s/@PORT@/$port/g" "$demo/catalog.json" >"$run/wp-json/kestrava-youth/v1/catalog"
    if [ "$port" != "$previous" ]; then
        rm -f "$data/kestrava-jugend/Katalog/jugend.json"
        printf '%s\n' "$port" >"$data/demo-port"
    fi
fi

export LOCALAPPDATA="$data"
export KESTRAVA_SITE_DOMAIN=localhost KESTRAVA_DOWNLOAD_HOST=localhost
export KESTRAVA_CATALOG_HOST="127.0.0.1:$port" KESTRAVA_CA_FILE="$build/testca/ca.pem"
echo "Demo-Bibliothek: https://127.0.0.1:$port/ (Datenordner $LOCALAPPDATA/kestrava-jugend)" >&2

status=0
"$build/kestrava_jugend" "$@" || status=$?
exit "$status"

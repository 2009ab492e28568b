#!/usr/bin/env bash
# Everything a build needs before CMake runs: the Debian packages, the font
# from the npm registry and the rendered section pictures. Idempotent.
#   scripts/prepare.sh run|test   the package set of scripts/install-deps.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh "${1:-test}"
scripts/fetch-font.sh
scripts/render-pictures.sh

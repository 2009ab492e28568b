#!/usr/bin/env bash
# Fetches the fonts (static TTF files, SIL Open Font License) from the npm
# registry into assets/fonts/: the application's typeface "Bricolage
# Grotesque" and the reader's "Atkinson Hyperlegible" and "Lexend". Each
# package is pinned and its checksum checked before anything is unpacked;
# the licence texts of the reader's fonts come from their packages too.
# Quick when the files are there.
# The package's tarball is fetched with curl straight from the registry (npm's
# own setting `registry`, or npm_config_registry, where one is set), so that a
# machine needs no npm for it.
set -euo pipefail
cd "$(dirname "$0")/.."

fonts=assets/fonts
registry=""
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fetch PACKAGE VERSION SHA256 TARGET=PATH_IN_PACKAGE...
fetch() {
  local package=$1 version=$2 sha256=$3
  shift 3
  local complete=1 pair
  for pair in "$@"; do [ -s "$fonts/${pair%%=*}" ] || complete=0; done
  [ "$complete" = 1 ] && return 0

  command -v curl >/dev/null || { echo "curl fehlt: apt-get install curl" >&2; exit 1; }
  if [ -z "$registry" ]; then
    registry=${npm_config_registry:-$(npm config get registry 2>/dev/null || true)}
    registry=${registry:-https://registry.npmjs.org/}
  fi
  local unpacked="$work/${package#*/}"
  local tarball="$unpacked.tgz"
  mkdir -p "$unpacked"
  curl --fail --silent --show-error --location --retry 3 --proto '=https' \
    "${registry%/}/$package/-/${package#*/}-$version.tgz" --output "$tarball"
  echo "$sha256  $tarball" | sha256sum --check --quiet -
  tar -xzf "$tarball" -C "$unpacked"
  for pair in "$@"; do
    install -m 0644 "$unpacked/package/${pair#*=}" "$fonts/${pair%%=*}"
  done
  echo "Fetched $package@$version into $fonts"
}

fetch "@expo-google-fonts/bricolage-grotesque" 0.4.1 \
  7615c33517f80a1e9a11c33bc962b009792a9b22de49ea47aedd982055525ee6 \
  BricolageGrotesque-Regular.ttf=400Regular/BricolageGrotesque_400Regular.ttf \
  BricolageGrotesque-Bold.ttf=700Bold/BricolageGrotesque_700Bold.ttf \
  BricolageGrotesque-ExtraBold.ttf=800ExtraBold/BricolageGrotesque_800ExtraBold.ttf
fetch "@expo-google-fonts/atkinson-hyperlegible" 0.4.1 \
  63613418090ab82c023ebc3e17ab47b66567d9ac28f9f5ec1855bb145126b60d \
  AtkinsonHyperlegible-Regular.ttf=400Regular/AtkinsonHyperlegible_400Regular.ttf \
  AtkinsonHyperlegible-Bold.ttf=700Bold/AtkinsonHyperlegible_700Bold.ttf \
  AtkinsonHyperlegible-OFL.txt=LICENSE_FONT
fetch "@expo-google-fonts/lexend" 0.4.1 \
  87a1cc77220765220868a891d8d30c9f2e3378309d678ee516eacf4cebc899ae \
  Lexend-Regular.ttf=400Regular/Lexend_400Regular.ttf \
  Lexend-Bold.ttf=700Bold/Lexend_700Bold.ttf \
  Lexend-OFL.txt=LICENSE_FONT

#!/usr/bin/env bash
# Fetches the font "Bricolage Grotesque" (static TTF files, SIL Open Font
# License) from the npm registry into assets/fonts/. The package is pinned and
# its checksum checked before anything is unpacked. Quick when the files are there.
# The package's tarball is fetched with curl straight from the registry (npm's
# own setting `registry`, or npm_config_registry, where one is set), so that a
# machine needs no npm for it.
set -euo pipefail
cd "$(dirname "$0")/.."

package="@expo-google-fonts/bricolage-grotesque"
version="0.4.1"
sha256="7615c33517f80a1e9a11c33bc962b009792a9b22de49ea47aedd982055525ee6"
fonts=assets/fonts
declare -A files=(
  [BricolageGrotesque-Regular.ttf]=400Regular/BricolageGrotesque_400Regular.ttf
  [BricolageGrotesque-Bold.ttf]=700Bold/BricolageGrotesque_700Bold.ttf
  [BricolageGrotesque-ExtraBold.ttf]=800ExtraBold/BricolageGrotesque_800ExtraBold.ttf
)

complete=1
for name in "${!files[@]}"; do [ -s "$fonts/$name" ] || complete=0; done
[ "$complete" = 1 ] && exit 0

command -v curl >/dev/null || { echo "curl fehlt: apt-get install curl" >&2; exit 1; }
registry=${npm_config_registry:-$(npm config get registry 2>/dev/null || true)}
registry=${registry:-https://registry.npmjs.org/}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tarball="$work/package.tgz"
curl --fail --silent --show-error --location --retry 3 --proto '=https' \
  "${registry%/}/$package/-/${package#*/}-$version.tgz" --output "$tarball"
echo "$sha256  $tarball" | sha256sum --check --quiet -
tar -xzf "$tarball" -C "$work"
for name in "${!files[@]}"; do
  install -m 0644 "$work/package/${files[$name]}" "$fonts/$name"
done
echo "Fetched $package@$version into $fonts"

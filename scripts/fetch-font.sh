#!/usr/bin/env bash
# Fetches the font "Bricolage Grotesque" (static TTF files, SIL Open Font
# License) from the npm registry into assets/fonts/. The package is pinned and
# its checksum checked before anything is unpacked. Quick when the files are there.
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

command -v npm >/dev/null || { echo "npm fehlt: apt-get install npm" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$package@$version" >/dev/null)
tarball=$(ls "$work"/*.tgz)
echo "$sha256  $tarball" | sha256sum --check --quiet -
tar -xzf "$tarball" -C "$work"
for name in "${!files[@]}"; do
  install -m 0644 "$work/package/${files[$name]}" "$fonts/$name"
done
echo "Fetched $package@$version into $fonts"

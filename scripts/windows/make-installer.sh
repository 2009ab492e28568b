#!/usr/bin/env bash
# Builds the installer from the application folder with NSIS (makensis).
#   scripts/windows/make-installer.sh FOLDER VERSION OUTPUT_FOLDER
# VERSION has four numbers (0.2.3.5); the installer shows it as 0.2.3+5 and
# is written to OUTPUT_FOLDER/kestrava-jugend-0.2.3+5-setup.exe.
set -euo pipefail
stage=$(cd "$1" && pwd)
version=$2
out=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
display_version="${version%.*}+${version##*.}"
lists="$out/installer-files"
[ -s "$stage/LIZENZEN.txt" ] || { echo "$stage/LIZENZEN.txt fehlt (scripts/windows/licenses.py)" >&2; exit 1; }
rm -rf "$lists" && mkdir -p "$lists"

# NSIS wants Windows' separators in the paths inside the installed folder.
winpath() { printf '%s' "$1" | tr / '\\'; }
{
  (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort) | while read -r dir; do
    printf 'CreateDirectory "$INSTDIR\\%s"\n' "$(winpath "$dir")"
  done
  (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
    dir=$(dirname "$file")
    if [ "$dir" = . ]; then printf 'SetOutPath "$INSTDIR"\n'; else printf 'SetOutPath "$INSTDIR\\%s"\n' "$(winpath "$dir")"; fi
    printf 'File "%s"\n' "$stage/$file"
  done
} >"$lists/install-files.nsh"
{
  (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
    printf 'Delete "$INSTDIR\\%s"\n' "$(winpath "$file")"
  done
  # Deepest folders first.
  (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r dir; do
    printf 'RMDir "$INSTDIR\\%s"\n' "$(winpath "$dir")"
  done
} >"$lists/uninstall-files.nsh"

estimated_kib=$(du -sk "$stage" | cut -f1)
outfile="$out/kestrava-jugend-$display_version-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$version" "-DDISPLAY_VERSION=$display_version" \
  "-DOUTFILE=$outfile" "-DFILELISTS=$lists" "-DESTIMATED_KIB=$estimated_kib" "-DICON=$here/../../host/windows/kestrava-jugend.ico" \
  "-DLICENSE=$stage/LIZENZEN.txt" ${KESTRAVA_SIGN_PKCS12:+"-DSIGN=$here/sign.sh"} \
  "$here/installer.nsi"
echo "Installationsprogramm: $outfile ($(du -h "$outfile" | cut -f1))"

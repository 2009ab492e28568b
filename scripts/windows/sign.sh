#!/usr/bin/env bash
# Signs Windows programs and DLLs in place (Authenticode, with Debian's
# osslsigncode) with the certificate that the environment names:
#   KESTRAVA_SIGN_PKCS12    a PKCS #12 file with the certificate and its key
#   KESTRAVA_SIGN_PASSWORD  its password; read from the environment only and
#                           handed to osslsigncode through a pipe, never
#                           written to a file or onto a command line
#   scripts/windows/sign.sh FILE…
# build.sh calls it for the folder's files, NSIS for the uninstaller and the
# installer (installer.nsi).
set -euo pipefail
: "${KESTRAVA_SIGN_PKCS12:?KESTRAVA_SIGN_PKCS12 nennt kein Zertifikat}"
for file in "$@"; do
  signed="$file.signiert"
  osslsigncode sign -pkcs12 "$KESTRAVA_SIGN_PKCS12" -readpass <(printf '%s' "${KESTRAVA_SIGN_PASSWORD-}") \
    -h sha256 -n "KESTRAVA Dadoro- und Rozidizazeririz" -in "$file" -out "$signed" >/dev/null ||
    { rm -f "$signed"; echo "sign.sh: $file konnte nicht signiert werden" >&2; exit 1; }
  mv "$signed" "$file"
done

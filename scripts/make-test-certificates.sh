#!/usr/bin/env bash
# Generates the certificates of the loopback test server into OUTDIR:
#   ca.pem                                  the test CA that tests trust
#   server.pem, server.key                  signed by the test CA for localhost,
#                                           www.localhost, 127.0.0.1 and ::1
#   wrong-host.pem, wrong-host.key          signed by the test CA for another name only
#   untrusted-ca.pem                        a second CA that nobody trusts
#   untrusted-server.pem, untrusted-server.key
#                                           signed by that second CA for the loopback names
# The CAs' private keys live only in a temporary folder and are deleted
# afterwards; nothing here is ever committed. Everything is valid for ten years.
# Usage: make-test-certificates.sh OUTDIR
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
outdir=$1
days=3650
loopback_names="DNS:localhost,DNS:www.localhost,IP:127.0.0.1,IP:::1"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

new_key() {
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null
}

# make_ca NAME "COMMON NAME"
make_ca() {
  new_key "$work/$1.key"
  openssl req -x509 -new -key "$work/$1.key" -sha256 -days "$days" -subj "/O=Kestrava Tests/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash" \
    -out "$work/$1.pem"
}

# make_server NAME CA "COMMON NAME" SUBJECT_ALT_NAMES
make_server() {
  new_key "$work/$1.key"
  openssl req -new -key "$work/$1.key" -subj "/O=Kestrava Tests/CN=$3" -out "$work/$1.csr"
  cat >"$work/$1.ext" <<EOF
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=$4
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EOF
  openssl x509 -req -in "$work/$1.csr" -CA "$work/$2.pem" -CAkey "$work/$2.key" -CAcreateserial \
    -sha256 -days "$days" -extfile "$work/$1.ext" -out "$work/$1.pem" 2>/dev/null
}

make_ca ca "Kestrava Test CA"
make_ca untrusted-ca "Kestrava Untrusted CA"
make_server server ca localhost "$loopback_names"
make_server wrong-host ca wrong-host.invalid "DNS:wrong-host.invalid"
make_server untrusted-server untrusted-ca localhost "$loopback_names"

openssl verify -CAfile "$work/ca.pem" "$work/server.pem" "$work/wrong-host.pem" >/dev/null

mkdir -p "$outdir"
for name in ca untrusted-ca server wrong-host untrusted-server; do
  cp "$work/$name.pem" "$outdir/$name.pem.new"
  mv -f "$outdir/$name.pem.new" "$outdir/$name.pem"
done
for name in server wrong-host untrusted-server; do
  install -m 600 "$work/$name.key" "$outdir/$name.key.new"
  mv -f "$outdir/$name.key.new" "$outdir/$name.key"
done

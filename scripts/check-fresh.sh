#!/usr/bin/env bash
# Tries the README's two commands as a newcomer would: in a brand-new Debian 12
# system (debootstrap --variant=minbase, Debian's own /etc/hosts, entered with
# chroot), on a fresh clone of the current commit, with a clean environment and
# no standard input, first `./run.sh --screenshot`, then `./test.sh`. Prints
# each command's time and result and stops at the first failure. Run as root,
# by hand: it downloads a base system and every package through apt, and is no
# part of ./test.sh.
#   scripts/check-fresh.sh [BASE-FOLDER]
# BASE-FOLDER (default /var/tmp/kestrava-check/root, the one scripts/check-deb.sh
# uses) is made once with debootstrap and copied for each run, so that every run
# starts from an untouched system. The logs and the screenshot land in
# build/check-fresh/.
set -euo pipefail
root_dir="$(cd "$(dirname "$0")/.." && pwd)"
base="${1:-/var/tmp/kestrava-check/root}"
out="$root_dir/build/check-fresh"
[ "$(id -u)" -eq 0 ] || { echo "Bitte als root ausführen." >&2; exit 1; }
commit=$(git -C "$root_dir" rev-parse HEAD)

mkdir -p "$(dirname "$base")" "$out"
if [ ! -x "$base/bin/sh" ]; then
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
  echo "Grundsystem wird angelegt: debootstrap --variant=minbase bookworm $base"
  debootstrap --variant=minbase bookworm "$base" "${mirror:-http://deb.debian.org/debian}" >"$out/debootstrap.log" 2>&1 ||
    { cat "$out/debootstrap.log" >&2; exit 1; }
fi

work=$(mktemp -d "$(dirname "$base")/fresh.XXXXXX")
target="$work/root"
cleanup() {
  if mountpoint -q "$target"; then umount -R "$target" || umount -lR "$target"; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$base" "$target"
# The new system's root is a mount point of its own, as on a real machine
# (the full-disk test makes it private in a mount namespace of its own).
mount --bind "$target" "$target"
mount --make-private "$target"
mount -t proc proc "$target/proc"
mount -t sysfs sysfs "$target/sys"
mount --rbind /dev "$target/dev"
mount --make-rslave "$target/dev"
cp /etc/resolv.conf "$target/etc/resolv.conf"

# The file a Debian installation writes: localhost is 127.0.0.1 and ::1.
cat >"$target/etc/hosts" <<'HOSTS'
127.0.0.1	localhost
::1		localhost ip6-localhost ip6-loopback
ff02::1		ip6-allnodes
ff02::2		ip6-allrouters
HOSTS

# Where this machine reaches the package registries only through a CA of its
# own, the new system trusts it too (ca-certificates picks it up when apt
# installs that package).
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$target/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$target/usr/local/share/ca-certificates/"
fi

git clone --quiet --no-hardlinks "$root_dir" "$target/root/kestrava"
git -C "$target/root/kestrava" checkout --quiet "$commit"
echo "Frischer Klon von $commit in einem neuen Debian 12 ($(cat "$target/etc/debian_version"))"

# Runs one command in the new system, in the clone, with nothing of this
# shell's environment; prints its time and result and stops on a failure.
step() {
  local name=$1 command=$2 started ended status=0
  started=$(date +%s)
  chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    /bin/sh -c "cd /root/kestrava && $command" </dev/null >"$out/$name.log" 2>&1 || status=$?
  ended=$(date +%s)
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$out/$name.log"
    printf '%-40s fehlgeschlagen (Status %d) nach %d s; Protokoll: %s\n' "$command" "$status" \
      "$((ended - started))" "$out/$name.log"
    exit 1
  fi
  printf '%-40s bestanden in %d s\n' "$command" "$((ended - started))"
  grep '^Installiert: ' "$out/$name.log" | sed 's/^/    /' || true
}

step run "./run.sh --screenshot /root/first.png --size 1280x720"
cp "$target/root/first.png" "$out/first.png"
echo "    Bildschirmfoto: $out/first.png"
step test "./test.sh"
grep -E 'tests passed|tests failed' "$out/test.log" | sed 's/^/    /'
echo "Beide Befehle bestanden auf einem neuen Debian 12."

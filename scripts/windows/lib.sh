# Shared by the scripts in scripts/windows: where the cross build's cache lies,
# how a step is skipped once done, and how a command runs in the build chroot.
# Sourced, not run.

# The cache: a Debian trixie chroot with the host tools, and inside it the
# sources, build folders and installed prefixes of the mingw libraries.
KW_CACHE=${KESTRAVA_WINDOWS_CACHE:-/var/tmp/kestrava-windows}
KW_CHROOT="$KW_CACHE/chroot"
KW_STAMPS="$KW_CACHE/stamps"
# Paths inside the chroot.
KW_SOURCES=/build/sources
KW_BUILDS=/build/builds
KW_QT=/opt/mingw/qt
KW_DEPS=/opt/mingw/deps
KW_QT_VERSION=6.8.2
# Parallel jobs of the long builds (the machine is shared).
KW_JOBS=${KESTRAVA_WINDOWS_JOBS:-8}

kw_root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

kw_say() { printf '[windows] %s\n' "$*"; }
kw_die() { printf '[windows] Fehler: %s\n' "$*" >&2; exit 1; }

kw_need_root() {
  [ "$(id -u)" -eq 0 ] || kw_die "bitte als root ausführen (debootstrap, chroot, apt)"
}

# kw_step NAME FUNCTION: runs FUNCTION unless NAME's stamp exists, then sets
# the stamp. A failed step leaves no stamp, so the next run repeats it.
kw_step() {
  local name=$1 fn=$2
  mkdir -p "$KW_STAMPS"
  if [ -e "$KW_STAMPS/$name" ]; then
    kw_say "$name: schon erledigt"
    return 0
  fi
  kw_say "$name ..."
  local start=$SECONDS
  "$fn"
  date -u +%FT%TZ >"$KW_STAMPS/$name"
  kw_say "$name: fertig nach $((SECONDS - start)) s"
}

# kw_chroot COMMAND…: runs a shell command in the chroot, in a mount namespace
# of its own (so that /proc, /dev and the repository mounts vanish with it),
# with the repository at the same path as outside.
kw_chroot() {
  local script=$1
  mkdir -p "$KW_CHROOT$kw_root_dir"
  unshare -m --propagation private sh -euc '
    root=$1 repo=$2; shift 2
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --bind "$repo" "$root$repo"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive "$@"
  ' sh "$KW_CHROOT" "$kw_root_dir" bash -euo pipefail -c "$script"
}

# Installs Debian packages on this machine when they are missing.
kw_host_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  kw_say "installiere ${missing[*]}"
  local try
  for try in 1 2 3 4 5 6; do
    if DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
      return 0
    fi
    sleep 10
  done
  kw_die "apt-get install ${missing[*]} schlug fehl"
}

#!/usr/bin/env bash
# Builds and tests the application against Qt 6.8.2, the Qt of the Windows
# build and of Debian 13: in a Debian trixie chroot (its Qt 6.8.2, QCoro 0.12,
# g++ 14), the debug suite (AddressSanitizer and UndefinedBehaviorSanitizer,
# every test) and the tsan suite (the tests of the worker-thread hand-offs).
# Run as root, by hand, like scripts/check-windows.sh: it makes the chroot with
# debootstrap and installs scripts/install-deps.sh's packages there; no part of
# ./test.sh.
#   scripts/check-qt68.sh [PRESET…]     (default: debug tsan)
# The chroot lies in /var/tmp/kestrava-qt68 (KESTRAVA_QT68_CACHE names another
# folder) and is kept between runs, with a copy of this working tree (the
# uncommitted changes too) and its build folders, so that a second run builds
# only what changed. KESTRAVA_QT68_JOBS (default 6) parallel jobs for the
# build and the tests; KESTRAVA_QT68_TESTS, a ctest -R pattern, runs only the
# tests it matches. Logs land in build/check-qt68.
set -euo pipefail
root_dir="$(cd "$(dirname "$0")/.." && pwd)"
cache=${KESTRAVA_QT68_CACHE:-/var/tmp/kestrava-qt68}
target="$cache/root"
jobs=${KESTRAVA_QT68_JOBS:-6}
out="$root_dir/build/check-qt68"
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(debug tsan)
[ "$(id -u)" -eq 0 ] || { echo "Bitte als root ausführen." >&2; exit 1; }
mkdir -p "$cache" "$out"

say() { printf '[qt68] %s\n' "$*"; }

for p in debootstrap rsync; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null
done

if [ ! -x "$target/bin/sh" ]; then
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
  say "Grundsystem: debootstrap --variant=minbase trixie $target"
  rm -rf "$target.new"
  debootstrap --variant=minbase trixie "$target.new" "${mirror:-http://deb.debian.org/debian}" \
    >"$out/debootstrap.log" 2>&1 || { tail -n 30 "$out/debootstrap.log" >&2; exit 1; }
  # Where this machine reaches the mirror only through a CA of its own, the
  # chroot trusts it too (ca-certificates picks it up when apt installs it).
  if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    mkdir -p "$target.new/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$target.new/usr/local/share/ca-certificates/"
  fi
  # Debian's own /etc/hosts: localhost is 127.0.0.1 and ::1.
  printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$target.new/etc/hosts"
  mv "$target.new" "$target"
fi

# The working tree without its build folders; the fetched font and the
# rendered pictures come along, so prepare.sh finds them. Files are compared
# by their content and copied with the time of the copy: a file whose change
# was undone in the tree must not keep an older time than the object built
# from the changed one, or the build would keep that object.
rsync -rlpD --checksum --delete --exclude=/build/ --exclude=/.git "$root_dir/" "$target/root/kestrava/"
cp /etc/resolv.conf "$target/etc/resolv.conf"

# in_chroot LOG COMMAND: one shell command in the chroot, in the copy, with a
# clean environment, in a mount namespace of its own (the mounts vanish with it).
in_chroot() {
  local log=$1 command=$2
  unshare -m --propagation private sh -euc '
    root=$1; shift
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --rbind /dev "$root/dev"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive CMAKE_BUILD_PARALLEL_LEVEL="$JOBS" \
      KESTRAVA_ASAN_THREAD_RACE=1 QT_NO_GUI_THREADPOOL=1 "$@"
  ' sh "$target" /bin/bash -euo pipefail -c "cd /root/kestrava && $command" </dev/null >"$log" 2>&1
}
export JOBS=$jobs

step() { # NAME COMMAND: prints its time and result; stops on a failure
  local name=$1 command=$2 started=$SECONDS status=0
  in_chroot "$out/$name.log" "$command" || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$out/$name.log" >&2
    say "$name: fehlgeschlagen (Status $status) nach $((SECONDS - started)) s; Protokoll: $out/$name.log"
    exit 1
  fi
  say "$name: bestanden in $((SECONDS - started)) s"
}

step prepare "scripts/prepare.sh test && dpkg-query -W -f='Qt \${Version}, ' qt6-base-dev && g++ --version | head -n1"
say "$(tail -n 1 "$out/prepare.log")"
failed=0
for preset in "${presets[@]}"; do
  step "build-$preset" "scripts/configure.sh $preset && nice cmake --build --preset $preset -- -k 0"
  started=$SECONDS
  status=0
  in_chroot "$out/test-$preset.log" "ctest --preset $preset -j $jobs --output-on-failure ${KESTRAVA_QT68_TESTS:+-R '$KESTRAVA_QT68_TESTS'}" || status=$?
  # GCC 14's AddressSanitizer now and then fails an internal check of its
  # thread registry while threads start ("AddressSanitizer: CHECK failed:
  # sanitizer_thread_registry.cpp" or "sanitizer_common.h:522", a race of the
  # runtime, LLVM issue 87324). When a run shows that, its failed tests run
  # again, twice at most; the line says so, and the earlier logs stay. The
  # crash-safety test, which starts the program two dozen times, counts such
  # an end of a program it aborts anyway as one more abort
  # (KESTRAVA_ASAN_THREAD_RACE). Most of those races came from Qt 6.8 itself:
  # every cover that a decoder thread scales starts threads of Qt's own pool
  # side by side with the others, so the suites run without that pool
  # (QT_NO_GUI_THREADPOOL: a picture is scaled on the thread that asks).
  rerun=0
  while [ "$status" -ne 0 ] && [ "$rerun" -lt 2 ] && grep -q 'AddressSanitizer: CHECK failed' "$out/test-$preset.log"; do
    rerun=$((rerun + 1))
    mv "$out/test-$preset.log" "$out/test-$preset-before-rerun-$rerun.log"
    status=0
    in_chroot "$out/test-$preset.log" "ctest --preset $preset --rerun-failed --output-on-failure" || status=$?
  done
  summary=$(grep -E 'tests passed|tests failed' "$out/test-$preset.log" | tail -n 1)
  [ "$rerun" -eq 0 ] || summary="$summary (nach einem inneren Fehler von AddressSanitizer ${rerun}x wiederholt, siehe test-$preset-before-rerun-*.log)"
  skipped=$(grep -c 'Skipped' "$out/test-$preset.log" || true)
  if [ "$status" -ne 0 ]; then
    failed=1
    grep -A 100 'The following tests FAILED' "$out/test-$preset.log" >&2 || tail -n 40 "$out/test-$preset.log" >&2
    say "ctest $preset: fehlgeschlagen nach $((SECONDS - started)) s: $summary; Protokoll: $out/test-$preset.log"
  else
    say "ctest $preset: $summary ($skipped übersprungen) in $((SECONDS - started)) s"
  fi
done
[ "$failed" -eq 0 ] || exit 1
say "Qt 6.8.2 (Debian trixie): ${presets[*]} bestanden"

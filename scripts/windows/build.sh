#!/usr/bin/env bash
# The Windows build of the application, from this Debian machine: the mingw
# libraries once (build-libraries.sh, into the cache), then the application
# with them in build/windows, its folder with every DLL, plugin and QML module
# it needs (deploy.sh, in build/windows/deploy) with the licences of all of it
# (licenses.py), and the installer
# build/windows/kestrava-jugend-VERSION-setup.exe (NSIS). Run as root.
#   scripts/windows/build.sh [CMAKE_ARGUMENTS…]
# The arguments go to the application's configuration, for example the
# operator's values: -DKESTRAVA_SITE_DOMAIN=example.org (see the README).
# KESTRAVA_WINDOWS_BUILD names another build folder. With KESTRAVA_SIGN_PKCS12
# and KESTRAVA_SIGN_PASSWORD (see sign.sh) the program, its DLLs, the
# uninstaller and the installer are signed.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
kw_need_root

"$kw_root_dir/scripts/windows/build-libraries.sh"
# The fetched font and the rendered section pictures, as for the Linux build.
"$kw_root_dir/scripts/prepare.sh" run

build=${KESTRAVA_WINDOWS_BUILD:-$kw_root_dir/build/windows}
stage="$build/deploy/kestrava-jugend"
mkdir -p "$build"
# Arguments to hand into the chroot, each quoted for the shell there.
extra=""
for argument in "$@"; do extra+=" $(printf '%q' "$argument")"; done

kw_say "Anwendung bauen ($build)"
kw_chroot "
  export PKG_CONFIG_LIBDIR=$KW_DEPS/lib/pkgconfig
  cd $build
  cmake -S $kw_root_dir -B $build -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=$kw_root_dir/scripts/windows/mingw-posix.toolchain.cmake \
    -DQT_MINGW_PREFIX=$KW_QT -DDEPS_MINGW_PREFIX=$KW_DEPS -DCMAKE_PREFIX_PATH='$KW_QT;$KW_DEPS' \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DKESTRAVA_TESTS=OFF $extra >configure.log 2>&1 || { tail -n 60 configure.log; exit 1; }
  cmake --build $build --parallel $KW_JOBS >build.log 2>&1 || { grep -m 10 -A 15 -E 'error|FAILED' build.log | head -n 150; exit 1; }
"

kw_say "Programmordner zusammenstellen ($stage)"
kw_chroot "
  rm -rf $stage
  cmake --install $build --prefix $stage >/dev/null
  QT=$KW_QT DEPS=$KW_DEPS $kw_root_dir/scripts/windows/deploy.sh $stage $kw_root_dir/app
"

# The licences of everything the folder holds, found from its files (an
# unknown file stops the build), with the offer of the source code.
kw_say "Lizenzen zusammenstellen"
kw_host_packages python3
operator_email=$(sed -n 's/^KESTRAVA_OPERATOR_EMAIL:[A-Z]*=//p' "$build/CMakeCache.txt")
python3 "$kw_root_dir/scripts/windows/licenses.py" "$stage" "$KW_CHROOT" "$kw_root_dir" "$operator_email"

# Signed when a certificate is given (sign.sh); without one nothing changes.
if [ -n "${KESTRAVA_SIGN_PKCS12:-}" ]; then
  kw_say "Programmdateien signieren"
  kw_host_packages osslsigncode
  find "$stage" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | xargs -0 "$kw_root_dir/scripts/windows/sign.sh"
fi

kw_say "Installationsprogramm bauen"
version=$(sed -n 's/^project(KestravaJugend VERSION \([0-9.]*\).*/\1/p' "$kw_root_dir/CMakeLists.txt")
kw_host_packages nsis
"$kw_root_dir/scripts/windows/make-installer.sh" "$stage" "$version" "$build"
ls -l "$build"/kestrava-jugend-*-setup.exe

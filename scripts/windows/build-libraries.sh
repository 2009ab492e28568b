#!/usr/bin/env bash
# Builds, once, everything that the Windows build of the application needs and
# Debian does not ship for Windows: a Debian trixie chroot with the host tools
# of Qt 6.8.2 and the mingw-w64 cross compiler, and in it, from Debian's source
# packages, Qt 6.8.2 for x86_64-w64-mingw32 (qtbase, qtdeclarative,
# qtmultimedia with Media Foundation, the WebP image plugin, qtspeech), QCoro, gumbo and
# zlib with minizip. Everything lands in the cache folder (default
# /var/tmp/kestrava-windows, KESTRAVA_WINDOWS_CACHE to change it); each step
# leaves a stamp there and is skipped on the next run. Run as root.
#
# Cost: about 21,000 CPU-seconds (KESTRAVA_WINDOWS_JOBS parallel jobs,
# default 8) and about 18 GB of disk while building; the installed libraries
# take about 300 MB.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
kw_need_root

here="$kw_root_dir/scripts/windows"
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
mirror=${mirror:-http://deb.debian.org/debian}

chroot_system() {
  kw_host_packages debootstrap
  rm -rf "$KW_CHROOT"
  mkdir -p "$KW_CACHE"
  debootstrap --variant=minbase trixie "$KW_CHROOT" "$mirror" >"$KW_CACHE/debootstrap.log" 2>&1 \
    || { tail -n 30 "$KW_CACHE/debootstrap.log"; kw_die "debootstrap trixie schlug fehl"; }
  # Binary packages and sources of trixie; the WebP plugin's source comes from
  # bookworm's qt6-imageformats, since trixie's is not on the mirror.
  rm -f "$KW_CHROOT/etc/apt/sources.list"
  cat >"$KW_CHROOT/etc/apt/sources.list.d/debian.sources" <<SOURCES
Types: deb deb-src
URIs: $mirror
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  # Where the machine reaches the mirror only through a CA of its own, the chroot trusts it too.
  if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
    mkdir -p "$KW_CHROOT/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$KW_CHROOT/usr/local/share/ca-certificates/"
  fi
}

chroot_packages() {
  cp /etc/resolv.conf "$KW_CHROOT/etc/resolv.conf"
  kw_chroot '
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends \
      ca-certificates dpkg-dev xz-utils patch file pkgconf cmake ninja-build openssl \
      g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
      qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools \
      qt6-shadertools-dev qt6-shader-baker libeigen3-dev >/tmp/apt.log 2>&1 || { tail -n 40 /tmp/apt.log; exit 1; }
    update-ca-certificates >/dev/null 2>&1 || true
    dpkg-query -W -f="\${Version}\n" qt6-base-dev-tools | grep -q "^6\.8\.2" || { echo "host Qt is not 6.8.2"; exit 1; }
  '
}

# The upstream tarballs ("orig") of Debian's source packages, unpacked without
# Debian's packaging. The mirror does not serve every package's .dsc (trixie's
# updated revisions of several), but it serves their tarballs.
sources() {
  kw_chroot "
    mkdir -p $KW_SOURCES/download && cd $KW_SOURCES/download
    for p in qt6-base/trixie qt6-declarative/trixie qt6-multimedia/trixie qcoro/trixie \\
             gumbo-parser/trixie zlib/trixie qt6-imageformats/bookworm; do
      apt-get source --download-only -qq \$p >>/tmp/source.log 2>&1 || true
      name=\${p%/*}
      tarball=\$(ls \${name}_*.orig.tar.* 2>/dev/null | head -n1)
      [ -n \"\$tarball\" ] || { tail -n 20 /tmp/source.log; echo \"no source tarball of \$name\"; exit 1; }
      version=\${tarball#\${name}_}; version=\${version%.orig.tar.*}
      rm -rf ../\$name-\$version && mkdir ../\$name-\$version
      tar -xf \$tarball -C ../\$name-\$version --strip-components=1
      echo \"\$name \$version\"
    done
  "
}

# The cross compiler and the search paths; the prefixes are given on the command line.
toolchain_args="-DCMAKE_TOOLCHAIN_FILE=$kw_root_dir/scripts/windows/mingw-posix.toolchain.cmake \
 -DQT_MINGW_PREFIX=$KW_QT -DDEPS_MINGW_PREFIX=$KW_DEPS -DCMAKE_BUILD_TYPE=Release -G Ninja"
qt_host_args="-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake"

# kw_cmake_build NAME SOURCE-FOLDER-GLOB CONFIGURE-ARGS: configures, builds and
# installs one CMake project in the chroot, in a fresh build folder.
kw_cmake_build() {
  local name=$1 source=$2 args=$3
  kw_chroot "
    src=\$(ls -d $KW_SOURCES/$source | head -n1)
    rm -rf $KW_BUILDS/$name && mkdir -p $KW_BUILDS/$name && cd $KW_BUILDS/$name
    cmake -S \"\$src\" -B . $toolchain_args $args >configure.log 2>&1 || { tail -n 60 configure.log; exit 1; }
    cmake --build . --parallel $KW_JOBS >build.log 2>&1 || { grep -m 20 -B 5 -A 20 'error' build.log | head -n 120; exit 1; }
    cmake --install . >install.log 2>&1 || { tail -n 40 install.log; exit 1; }
  "
}

# kw_patch SOURCE-FOLDER-GLOB PATCH: applies one of the patches beside this
# script to an unpacked source unless it is applied already.
kw_patch() {
  kw_chroot "
    src=\$(ls -d $KW_SOURCES/$1 | head -n1)
    cd \"\$src\"
    p=$kw_root_dir/scripts/windows/$2
    patch -p0 -R --dry-run -s -f <\$p >/dev/null 2>&1 || patch -p0 --batch -s <\$p
  "
}

qtbase() {
  # Per-thread objects of QtCore in QThreadStorage instead of thread_locals
  # with destructors, which MinGW's emulated TLS runs on freed memory at
  # thread exit.
  kw_patch 'qt6-base-*' qtbase-thread-storage.patch
  kw_cmake_build qtbase 'qt6-base-*' "-DCMAKE_INSTALL_PREFIX=$KW_QT $qt_host_args \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_tabletevent=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF"
}

qtdeclarative() {
  kw_cmake_build qtdeclarative 'qt6-declarative-*' "-DCMAKE_INSTALL_PREFIX=$KW_QT $qt_host_args -DCMAKE_PREFIX_PATH=$KW_QT \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_quickcontrols2_imagine=OFF -DFEATURE_quickcontrols2_fluentwinui3=OFF \
    -DFEATURE_quickcontrols2_universal=OFF -DFEATURE_qml_xmllistmodel=OFF"
}

# Media Foundation's headers and libraries in mingw-w64 are spelled in lower
# case; qtmultimedia includes and looks them up with Windows' spelling.
mixed_case_headers() {
  kw_chroot "
    dir=$KW_BUILDS/mixed-case-headers && rm -rf \$dir && mkdir -p \$dir
    inc=/usr/x86_64-w64-mingw32/include
    src=\$(ls -d $KW_SOURCES/qt6-multimedia-* | head -n1)
    # Every header name that qtmultimedia includes and mingw-w64 has only in lower case.
    grep -rhoE '#include *[<\"][A-Za-z0-9_]+\\.h[>\"]' \"\$src/src\" | sed -E 's/.*[<\"]([^>\"]+)[>\"]/\\1/' | sort -u |
    while read -r h; do
      lower=\$(printf %s \"\$h\" | tr A-Z a-z)
      if [ \"\$h\" != \"\$lower\" ] && [ ! -e \"\$inc/\$h\" ] && [ -e \"\$inc/\$lower\" ]; then
        ln -s \"\$inc/\$lower\" \"\$dir/\$h\"
      fi
    done
    # Qt's own headers included by class name with a .h, as Windows' file system allows.
    for h in \$(grep -rhoE '#include *\"Q[A-Za-z]+\\.h\"' \"\$src/src\" | sed -E 's/.*\"([^\"]+)\".*/\\1/' | sort -u); do
      lower=\$(printf %s \"\$h\" | tr A-Z a-z)
      f=\$(find $KW_QT/include -name \"\$lower\" | head -n1)
      if [ -n \"\$f\" ]; then ln -sf \"\$f\" \"\$dir/\$h\"; fi
    done
    ls \$dir | tr '\n' ' '; echo
  "
}

qtmultimedia() {
  kw_patch 'qt6-multimedia-*' qtmultimedia-host-shadertools.patch
  local mingw_lib=/usr/x86_64-w64-mingw32/lib
  kw_cmake_build qtmultimedia 'qt6-multimedia-*' "-DCMAKE_INSTALL_PREFIX=$KW_QT $qt_host_args -DCMAKE_PREFIX_PATH=$KW_QT \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_ffmpeg=OFF -DFEATURE_spatialaudio=OFF -DFEATURE_spatialaudio_quick3d=OFF \
    -DFEATURE_wmf=ON \
    -DWMF_MF_LIBRARY=$mingw_lib/libmf.a -DWMF_MFUUID_LIBRARY=$mingw_lib/libmfuuid.a \
    -DWMF_MFPLAT_LIBRARY=$mingw_lib/libmfplat.a -DWMF_MFCORE_LIBRARY=$mingw_lib/libmfcore.a \
    -DWMF_PROPSYS_LIBRARY=$mingw_lib/libpropsys.a \
    -DCMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES=$KW_BUILDS/mixed-case-headers"
}

qtimageformats() {
  kw_cmake_build qtimageformats 'qt6-imageformats-*' "-DCMAKE_INSTALL_PREFIX=$KW_QT $qt_host_args -DCMAKE_PREFIX_PATH=$KW_QT \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_tiff=OFF -DFEATURE_jasper=OFF -DFEATURE_mng=OFF"
}

# Qt TextToSpeech with Windows' own voices (SAPI and WinRT), for reading
# aloud. Its source is fetched here when an earlier run fetched the others.
qtspeech() {
  kw_chroot "
    if ! ls -d $KW_SOURCES/qt6-speech-* >/dev/null 2>&1; then
      cd $KW_SOURCES/download
      apt-get source --download-only -qq qt6-speech/trixie >>/tmp/source.log 2>&1 || true
      tarball=\$(ls qt6-speech_*.orig.tar.* 2>/dev/null | head -n1)
      [ -n \"\$tarball\" ] || { tail -n 20 /tmp/source.log; echo 'no source tarball of qt6-speech'; exit 1; }
      version=\${tarball#qt6-speech_}; version=\${version%.orig.tar.*}
      mkdir ../qt6-speech-\$version && tar -xf \$tarball -C ../qt6-speech-\$version --strip-components=1
    fi
  "
  kw_cmake_build qtspeech 'qt6-speech-*' "-DCMAKE_INSTALL_PREFIX=$KW_QT $qt_host_args -DCMAKE_PREFIX_PATH=$KW_QT \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_flite=OFF"
}

qcoro() {
  kw_cmake_build qcoro 'qcoro-*' "-DCMAKE_INSTALL_PREFIX=$KW_DEPS -DCMAKE_PREFIX_PATH=$KW_QT -DUSE_QT_VERSION=6 \
    -DBUILD_TESTING=OFF -DQCORO_BUILD_EXAMPLES=OFF -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF \
    -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QML=ON -DQCORO_WITH_QTNETWORK=ON -DBUILD_SHARED_LIBS=OFF"
}

gumbo() {
  kw_chroot "
    src=\$(ls -d $KW_SOURCES/gumbo-parser-* | head -n1)
    rm -rf $KW_BUILDS/gumbo && mkdir -p $KW_BUILDS/gumbo && cd $KW_BUILDS/gumbo
    cmake -S $kw_root_dir/scripts/windows/gumbo -B . $toolchain_args -DCMAKE_INSTALL_PREFIX=$KW_DEPS -DGUMBO_SRC=\"\$src\" >configure.log 2>&1 || { tail -n 40 configure.log; exit 1; }
    cmake --build . --parallel $KW_JOBS >build.log 2>&1 || { tail -n 60 build.log; exit 1; }
    cmake --install . >install.log
  "
}

zlib_minizip() {
  kw_chroot "
    src=\$(ls -d $KW_SOURCES/zlib-* | head -n1)
    rm -rf $KW_BUILDS/zlib && mkdir -p $KW_BUILDS/zlib && cd $KW_BUILDS/zlib
    cmake -S $kw_root_dir/scripts/windows/zlib-minizip -B . $toolchain_args -DCMAKE_INSTALL_PREFIX=$KW_DEPS -DZLIB_SRC=\"\$src\" >configure.log 2>&1 || { tail -n 40 configure.log; exit 1; }
    cmake --build . --parallel $KW_JOBS >build.log 2>&1 || { tail -n 60 build.log; exit 1; }
    cmake --install . >install.log
  "
}

only=${1:-}
run_step() { if [ -z "$only" ] || [ "$only" = "$1" ] || [ "$only" = "${1%-*}" ]; then kw_step "$@"; fi; }
run_step chroot-system chroot_system
run_step chroot-packages chroot_packages
run_step sources sources
run_step zlib-minizip zlib_minizip
run_step gumbo gumbo
# A changed patch of qtbase builds it again (the stamp names the patch).
run_step "qtbase-$(sha256sum "$here/qtbase-thread-storage.patch" | cut -c1-12)" qtbase
run_step qtdeclarative qtdeclarative
run_step mixed-case-headers mixed_case_headers
run_step qtmultimedia qtmultimedia
run_step qtimageformats qtimageformats
run_step qtspeech qtspeech
run_step qcoro qcoro

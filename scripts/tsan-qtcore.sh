#!/usr/bin/env bash
# A deeper ThreadSanitizer run than `ctest --preset tsan`: builds Debian's own
# QtCore 6.4.2 source with -fsanitize=thread (QtCore only: its locks, thread
# pool, futures and event posting become visible) and runs the tests labelled
# "threads" of build/tsan against it, without tests/tsan.supp. Takes about
# ten minutes of six cores the first time; the QtCore build is kept.
#
#   cmake --preset tsan && cmake --build --preset tsan
#   scripts/tsan-qtcore.sh [TSAN_BUILD (build/tsan)] [WORK_DIR (build/tsan-qtcore)] [ctest arguments]
#
# Qt's other modules (Network, Gui, Qml) stay uninstrumented, so reports whose
# both sides lie in their internals (the network access manager's thread, the
# QML type loader's mutex) are expected here; reports in our code are not.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=$(cd "${1:-build/tsan}" && pwd)
work=${2:-build/tsan-qtcore}
shift $(($# < 2 ? $# : 2))
mkdir -p "$work"
work=$(cd "$work" && pwd)
version=$(dpkg-query -W -f='${Version}' libqt6core6)

# The source package, through apt with a private source list (no change to the system's).
if [ ! -d "$work/src" ]; then
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
  echo "deb-src http://deb.debian.org/debian bookworm main" >"$work/sources.list"
  apt=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
       -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache")
  apt-get "${apt[@]}" update -qq
  (cd "$work" && apt-get "${apt[@]}" source --download-only "qt6-base=$version" -qq)
  (cd "$work" && dpkg-source -x qt6-base_*.dsc src >/dev/null)
fi

# The resources that Debian's rcc writes need zstd in QtCore.
dpkg-query -W -f='${Status}' libzstd-dev 2>/dev/null | grep -q 'install ok installed' ||
  { echo "libzstd-dev is needed: apt-get install libzstd-dev" >&2; exit 1; }

if [ ! -f "$work/qt/lib/libQt6Core.so.6" ]; then
  cmake -G Ninja -S "$work/src" -B "$work/qt" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
    -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DBUILD_EXAMPLES=OFF \
    -DFEATURE_gui=OFF -DFEATURE_widgets=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF \
    -DFEATURE_testlib=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_glib=ON -DFEATURE_zstd=ON -DFEATURE_mimetype_database=OFF \
    -DFEATURE_rpath=OFF -DFEATURE_relocatable=OFF >"$work/configure.log"
  ninja -C "$work/qt" -j 6 Core
fi

cd "$tests"
LD_LIBRARY_PATH="$work/qt/lib" QT_PLUGIN_PATH=/usr/lib/x86_64-linux-gnu/qt6/plugins \
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=halt_on_error=0 \
  ctest -L threads --output-on-failure --timeout 900 "$@"

#!/usr/bin/env bash
# Completes an installed application folder for Windows (there is no
# windeployqt for a cross build): Qt's plugins and the QML modules that the
# application's QML imports go beside the executable, with a qt.conf that
# names them, and then every DLL that an executable, plugin or QML module
# imports, found by following the imports (objdump) through the mingw Qt, the
# other libraries and the compiler's runtime. DLLs found in none of these are
# the system's. Finally everything is stripped. Runs in the build chroot.
#   QT=PREFIX DEPS=PREFIX scripts/windows/deploy.sh FOLDER QML_SOURCE_FOLDER
set -euo pipefail
stage=$1
qml_sources=$2
: "${QT:?}" "${DEPS:?}"
tool=x86_64-w64-mingw32
[ -f "$stage/kestrava_jugend.exe" ] || { echo "$stage/kestrava_jugend.exe fehlt" >&2; exit 1; }

# Qt's plugins: the platforms (the window system and offscreen rendering),
# the image formats (WebP among them), TLS (schannel), multimedia (Media
# Foundation), the network information backend and the voices (SAPI, WinRT).
# Not the ones no user needs: the Direct2D and minimal platforms, and the
# image formats the application never reads (ICNS, TGA, WBMP).
unneeded="qdirect2d.dll qminimal.dll qicns.dll qtga.dll qwbmp.dll"
for type in platforms imageformats tls multimedia networkinformation texttospeech; do
  [ -d "$QT/plugins/$type" ] || continue
  mkdir -p "$stage/plugins/$type"
  for plugin in "$QT/plugins/$type"/*.dll; do
    case " $unneeded " in *" $(basename "$plugin") "*) continue ;; esac
    cp "$plugin" "$stage/plugins/$type/"
  done
done
# The inspector is a tool for developers.
rm -f "$stage/kestrava_inspect.exe"

# The QML modules that the application's QML imports, directly or through
# other modules, without the modules nested in their folders (those are listed
# on their own when imported).
qmlimportscanner=/usr/lib/qt6/libexec/qmlimportscanner
"$qmlimportscanner" -rootPath "$qml_sources" -importPath "$QT/qml" |
  sed -n 's/^ *"path": "\(.*\)",\{0,1\}$/\1/p' | sort -u |
  while read -r module; do
    case $module in "$QT/qml/"*) ;; *) continue ;; esac
    target="$stage/qml/${module#"$QT/qml/"}"
    mkdir -p "$target"
    find "$module" -maxdepth 1 -type f ! -name '*.a' ! -name '*.prl' ! -name '*.cmake' -exec cp {} "$target/" \;
  done
[ -f "$stage/qml/QtQuick/qmldir" ] || { echo "qmlimportscanner fand kein QtQuick" >&2; exit 1; }

cat >"$stage/qt.conf" <<'CONF'
[Paths]
Prefix = .
Plugins = plugins
QmlImports = qml
CONF

# The DLLs, found by their imports.
runtime_dirs=("$QT/bin" "$DEPS/bin" "$(dirname "$($tool-gcc-posix -print-libgcc-file-name)")" "/usr/$tool/lib")
find_dll() {
  local dir
  for dir in "${runtime_dirs[@]}"; do
    [ -d "$dir" ] || continue
    find "$dir" -maxdepth 1 -iname "$1" -print -quit
  done | head -n1
}
declare -A seen=()
system_dlls=()
queue=()
while IFS= read -r -d '' f; do queue+=("$f"); done < <(find "$stage" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
copied=0
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    # Already beside the executable (a DLL of the application itself).
    if [ -n "$(find "$stage" -maxdepth 1 -iname "$dll" -print -quit)" ]; then continue; fi
    found=$(find_dll "$dll")
    if [ -z "$found" ]; then
      system_dlls+=("$dll")
      continue
    fi
    cp "$found" "$stage/"
    copied=$((copied + 1))
    queue+=("$stage/$(basename "$found")")
  done < <($tool-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done

find "$stage" -type f \( -iname '*.exe' -o -iname '*.dll' \) -exec $tool-strip --strip-unneeded {} +
echo "$copied DLLs kopiert; vom System: $(printf '%s\n' "${system_dlls[@]}" | sort -f | tr '\n' ' ')"
echo "Ordner: $(du -sh "$stage" | cut -f1), $(find "$stage" -type f | wc -l) Dateien"

#!/usr/bin/env bash
# Checks the Windows build under Wine, by hand and as root (like
# scripts/check-deb.sh; it is no part of ./test.sh): builds the installer
# (scripts/windows/build.sh; the first run builds the mingw Qt, which takes
# hours of CPU), then in a fresh Wine prefix on a private Xvfb display
#   1. installs it silently,
#   2. takes a screenshot of the installed program without a catalog,
#   3. serves the demo library with the loopback server on this side and takes
#      screenshots of the overview, a folder and a book in the reader, the
#      catalog fetched over schannel TLS with KESTRAVA_CA_FILE, and looks for
#      the book's reading position in %LOCALAPPDATA%\kestrava-jugend,
#   4. checks the window's place at 100 % and 150 % (LogPixels 96 and 144),
#   5. uninstalls silently and checks that nothing installed is left.
# Every Wine step runs under timeout. Audio is not checked: this Wine plays no
# sound through Media Foundation. The screenshots and logs land in
# build/check-windows.
#   scripts/check-windows.sh [CMAKE_ARGUMENTS…]   (handed to scripts/windows/build.sh)
# It builds in build/windows-demo with the demo's operator values
# (scripts/demo/operator.cmake).
set -euo pipefail
. "$(dirname "$0")/windows/lib.sh"
kw_need_root
root_dir=$kw_root_dir
out="$root_dir/build/check-windows"

passed=0
check() { # DESCRIPTION: one line per passed check
  passed=$((passed + 1))
  printf '[check] ok: %s\n' "$1"
}
fail() {
  printf '[check] FEHLER: %s\n' "$1" >&2
  exit 1
}

# The demo's made-up operator values, in a build folder of its own, so that
# they never reach an installer built for a release in build/windows.
export KESTRAVA_WINDOWS_BUILD="$root_dir/build/windows-demo"
"$root_dir/scripts/windows/build.sh" -C "$root_dir/scripts/demo/operator.cmake" "$@"
setup=$(ls -t "$KESTRAVA_WINDOWS_BUILD"/kestrava-jugend-*-setup.exe | head -n1)
check "Installationsprogramm gebaut: $(basename "$setup") ($(du -h "$setup" | cut -f1))"

# The loopback server and the demo library come from the Linux release build.
scripts_dir="$root_dir/scripts"
"$scripts_dir/configure.sh" release scripts/demo/operator.cmake
cmake --build --preset release --target kestrava_testserver_program kestrava_test_certificates >/dev/null
"$scripts_dir/demo/build-content.sh" "$root_dir/build/release/demo"
kw_host_packages wine wine64 xvfb xauth imagemagick openssl g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64

rm -rf "$out"
mkdir -p "$out"
export WINEPREFIX="$out/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their set-up would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Qt Quick's OpenGL backend, the one that Wine renders with here.
export QSG_RHI_BACKEND=opengl
# A null sound device; Wine has none of its own here.
export ALSA_CONFIG_PATH="$root_dir/scripts/windows/asound-null.conf"
unset LOCALAPPDATA KESTRAVA_SITE_DOMAIN KESTRAVA_DOWNLOAD_HOST KESTRAVA_CATALOG_HOST KESTRAVA_CA_FILE QT_QPA_PLATFORM

server=
xvfb=
xvfb_1080=
cleanup() {
  timeout 20 wineserver -k 2>/dev/null || true
  [ -z "$server" ] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
  [ -z "$xvfb_1080" ] || { kill "$xvfb_1080" 2>/dev/null || true; wait "$xvfb_1080" 2>/dev/null || true; }
}
trap cleanup EXIT

# A display of our own.
exec 4< <(exec Xvfb -displayfd 1 -screen 0 1920x1200x24 -nolisten tcp -noreset 2>"$out/xvfb.log")
xvfb=$!
read -r -t 20 display <&4 || fail "Xvfb ist nicht gestartet (siehe $out/xvfb.log)"
export DISPLAY=":$display"

# wine_run SECONDS LOG COMMAND…: one Wine step with a time limit; then waits
# for the prefix's processes to end (an installer's or uninstaller's child).
# A program that has said its last must end: with $wine_result set (the file
# it writes, or its log), once that file is there and neither it nor the log
# has changed for 10 s, the program hangs; the backtraces of its threads go to
# LOG.threads, and the step ends with 125. The step's time lands in
# $wine_seconds.
wine_result=
wine_seconds=0
wine_run() {
  local seconds=$1 log=$2 status=0 started=$SECONDS pid quiet
  shift 2
  : >"$out/$log"
  timeout -k 5 "$seconds" "$@" >"$out/$log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.5
    quiet=$(($(date +%s) - $(stat -c %Y "$out/$log")))
    if [ -n "$wine_result" ] && [ -e "$wine_result" ]; then
      local result_quiet=$(($(date +%s) - $(stat -c %Y "$wine_result")))
      [ "$result_quiet" -lt "$quiet" ] && quiet=$result_quiet
    fi
    if [ -n "$wine_result" ] && [ -s "$wine_result" ] && [ "$quiet" -ge 10 ]; then
      backtraces "$out/$log.threads"
      kill -- "$pid" 2>/dev/null || true
      timeout 20 wineserver -k 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      wine_seconds=$((SECONDS - started))
      return 125
    fi
  done
  wait "$pid" || status=$?
  timeout 60 wineserver -w || true
  wine_seconds=$((SECONDS - started))
  return "$status"
}

# backtraces FILE: every thread of every Windows process of the prefix.
backtraces() {
  : >"$1"
  local winpid
  for winpid in $(timeout 20 winedbg --command "info process" 2>/dev/null | tr -d '\r' |
                    sed -n 's/^[ =>]*\([0-9a-f]\{8\}\) .*kestrava.*/\1/p'); do
    printf '### Prozess 0x%s\n' "$winpid" >>"$1"
    printf 'attach 0x%s\nbt all\ndetach\nquit\n' "$winpid" | timeout 60 winedbg >>"$1" 2>&1 || true
  done
}
winpath() { winepath -w "$1" 2>/dev/null; }

# program_ended NAME STATUS: fails on a hang or another exit code than 0.
program_ended() {
  case $2 in
    0) ;;
    125) fail "$1: das Programm endete nicht binnen 10 s nach seiner letzten Ausgabe (Threads: $out/$1.log.threads)" ;;
    124) fail "$1: nach $wine_seconds s abgebrochen (siehe $out/$1.log)" ;;
    *) fail "$1: Exit-Code $2 (siehe $out/$1.log)" ;;
  esac
}


wine_run 180 wineboot.log wineboot --init || fail "wineboot (siehe $out/wineboot.log)"
# A crashing program ends with its report instead of waiting on Wine's dialog.
timeout 30 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
local_appdata=$(winepath -u "$(timeout 30 wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')" 2>/dev/null)
program_files=$(winepath -u "$(timeout 30 wine cmd /c 'echo %ProgramW6432%' 2>/dev/null | tr -d '\r')" 2>/dev/null)
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\kestrava-jugend'
install_dir="${program_files%/}/KESTRAVA Jugend"
exe='C:\Program Files\KESTRAVA Jugend\kestrava_jugend.exe'

# The Windows file operations of the data folder (atomic save, reading) on
# their own, with their check program.
cmake -DCXX=/usr/bin/x86_64-w64-mingw32-g++ -DWINDRES=/usr/bin/x86_64-w64-mingw32-windres \
  -DHOST_DIR="$root_dir/host" -DAPP_DIR="$root_dir/app" -DTESTS_DIR="$root_dir/tests" \
  -DOUTPUT_DIR="$out/win32" -P "$root_dir/tests/host/WindowsCompileCheck.cmake" >/dev/null
mkdir -p "$out/win32/work"
wine_run 60 win32files.log wine "$out/win32/win32files_check.exe" "$(winpath "$out/win32/work")" \
  || fail "win32files_check (siehe $out/win32files.log)"
check "Dateioperationen unter Windows: $(grep -a 'passed' "$out/win32files.log" | tr -d '\r')"

# How threads end in the Windows build (tests/windows/ThreadExitCheck.cpp),
# with the application's DLLs: many pool threads that used QtCore's and the
# HTML layer's per-thread state end at once, round after round.
status=0
WINEPATH=$(winpath "$KESTRAVA_WINDOWS_BUILD/deploy/kestrava-jugend")
export WINEPATH
wine_result="$out/thread-exit.log"
wine_run 300 thread-exit.log wine "$KESTRAVA_WINDOWS_BUILD/kestrava_thread_exit_check.exe" || status=$?
wine_result=
program_ended thread-exit "$status"
grep -aq 'Runden mit je' "$out/thread-exit.log" || fail "Threadende-Prüfung ohne Ergebnis (siehe $out/thread-exit.log)"
seconds=$wine_seconds
# The order itself, in a process of its own (it damages that process's heap).
wine_run 60 thread-exit-toolchain.log wine "$KESTRAVA_WINDOWS_BUILD/kestrava_thread_exit_check.exe" --toolchain || true
unset WINEPATH
check "Threadende: $(grep -a 'Runden mit je' "$out/thread-exit.log" | tr -d '\r') ($seconds s); $(grep -a 'Werkzeugkette' "$out/thread-exit-toolchain.log" | tr -d '\r')"

# 1. Silent installation.
wine_run 180 install.log wine "$setup" /S || fail "Installation (siehe $out/install.log)"
[ -f "$install_dir/kestrava_jugend.exe" ] || fail "kestrava_jugend.exe fehlt in $install_dir"
[ -f "$install_dir/uninstall.exe" ] || fail "uninstall.exe fehlt"
[ -f "$start_menu/KESTRAVA Dadoro- und Rozidizazeririz.lnk" ] || fail "Startmenü-Eintrag fehlt"
timeout 30 wine reg query "$uninstall_key" >"$out/uninstall-key.txt" 2>&1 || fail "Uninstall-Schlüssel fehlt"
grep -q 'DisplayVersion.*0\.2\.3+5' "$out/uninstall-key.txt" || fail "DisplayVersion im Uninstall-Schlüssel"
check "still installiert: $(find "$install_dir" -type f | wc -l) Dateien in C:\\Program Files\\KESTRAVA Jugend, Startmenü-Eintrag, Uninstall-Schlüssel"

# screenshot NAME SECONDS [ARGUMENTS…]: the installed program's --screenshot
# (rendered offscreen, as the program does for a screenshot).
screenshot() {
  local name=$1 seconds=$2 status=0
  shift 2
  wine_result="$out/$name.png"
  wine_run "$seconds" "$name.log" wine "$exe" --screenshot "$(winpath "$out/$name.png")" "$@" || status=$?
  wine_result=
  [ -s "$out/$name.png" ] || fail "Bildschirmfoto $name fehlt (Exit-Code $status, siehe $out/$name.log)"
  local size
  size=$(identify -format '%wx%h' "$out/$name.png" 2>/dev/null) || fail "Bildschirmfoto $name ist kein lesbares PNG"
  program_ended "$name" "$status"
  check "Bildschirmfoto $name.png ($size, $wine_seconds s)"
}

# 2. Without a catalog server: the overview with its offline notice.
screenshot offline 120

# 3. The demo library from the loopback server on this side. Qt's schannel
# backend hands further CA certificates to Windows as a PKCS #12 bundle
# without a key, which Wine 8's PFXImportCertStore refuses ("GnuTLS error:
# The requested data were not available"); so the test CA also becomes a
# trusted root of this throwaway prefix, as an operator's CA would be on a
# managed Windows. KESTRAVA_CA_FILE is set all the same.
trust_root() { # PEM: a root certificate in the registry store of the prefix
  local der length thumbprint
  der=$(openssl x509 -in "$1" -outform DER | od -An -v -tx1 | tr -d ' \n')
  length=$(printf '%08x' $((${#der} / 2)) | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/')
  thumbprint=$(openssl x509 -in "$1" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
  # A serialized certificate: property 32 (the encoded certificate), its length, the DER bytes.
  timeout 30 wine reg add "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumbprint" \
    /v Blob /t REG_BINARY /d "2000000001000000$length$der" /f >/dev/null 2>&1
  timeout 60 wineserver -w || true
}
trust_root "$root_dir/build/release/testca/ca.pem"
run="$out/served"
mkdir -p "$run/wp-json/kestrava-youth/v1"
cp -al "$root_dir/build/release/demo/root/media" "$run/media" 2>/dev/null || cp -a "$root_dir/build/release/demo/root/media" "$run/media"
exec 3< <(exec "$root_dir/build/release/kestrava_testserver" --root "$run" 2>"$out/server.log")
server=$!
read -r -t 20 _ port <&3 || fail "der Testserver ist nicht gestartet (siehe $out/server.log)"
sed "s/@PORT@/$port/g" "$root_dir/build/release/demo/catalog.json" >"$run/wp-json/kestrava-youth/v1/catalog"
export KESTRAVA_SITE_DOMAIN=localhost KESTRAVA_DOWNLOAD_HOST=localhost KESTRAVA_CATALOG_HOST="127.0.0.1:$port"
KESTRAVA_CA_FILE=$(winpath "$root_dir/build/release/testca/ca.pem")
export KESTRAVA_CA_FILE

screenshot overview 120
grep -q 'GET /wp-json/kestrava-youth/v1/catalog' "$out/server.log" || fail "kein Katalogabruf im Serverprotokoll"
[ -s "$local_appdata/kestrava-jugend/Katalog/jugend.json" ] || fail "Katalog nicht in %LOCALAPPDATA%\\kestrava-jugend gespeichert"
check "Katalog über schannel-TLS geladen und in %LOCALAPPDATA%\\kestrava-jugend\\Katalog\\jugend.json gespeichert"
screenshot folder 120 --section ebooks --folder 31,311
screenshot reader 180 --section ebooks --entry jugend-301 --reader
[ -s "$local_appdata/kestrava-jugend/EPUB/jugend-301.epub" ] || fail "keine EPUB-Kopie unter %LOCALAPPDATA%\\kestrava-jugend\\EPUB"
check "Buch heruntergeladen: %LOCALAPPDATA%\\kestrava-jugend\\EPUB\\jugend-301.epub ($(stat -c %s "$local_appdata/kestrava-jugend/EPUB/jugend-301.epub") Bytes)"
position="$local_appdata/kestrava-jugend/Lesestand/jugend-301.json"
[ -s "$position" ] || fail "kein Lesestand unter %LOCALAPPDATA%\\kestrava-jugend\\Lesestand (Inhalt: $(find "$local_appdata/kestrava-jugend" -type f | sed "s|$local_appdata/||" | tr '\n' ' '))"
check "Lesestand gespeichert: %LOCALAPPDATA%\\kestrava-jugend\\Lesestand\\jugend-301.json = $(cat "$position")"
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
server=

# 4. The window's place by the monitor's DPI, in a real window of Wine's
# window system. Wine hands no variable that begins with QT_ from this side to
# a Windows program, so QT_QPA_PLATFORM goes into the prefix's environment.
# Qt Quick's software renderer there: with OpenGL or Direct3D a real window
# under Wine hangs when the program quits, and the place does not depend on it.
timeout 30 wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d windows /f >/dev/null 2>&1
timeout 30 wine reg add 'HKCU\Environment' /v QT_QUICK_BACKEND /t REG_SZ /d software /f >/dev/null 2>&1
geometry() { # NAME LABEL LOGPIXELS EXPECTED: the place on the display in $DISPLAY
  local name=geometry-$1 label=$2
  shift
  timeout 30 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null 2>&1
  timeout 60 wineserver -w || true
  local status=0
  wine_result="$out/$name.log"
  wine_run 120 "$name.log" wine "$exe" --print-geometry || status=$?
  wine_result=
  local line
  line=$(grep -a 'physisch' "$out/$name.log" | tr -d '\r' || true)
  case $line in *"physisch $3;"*) ;; *) fail "--print-geometry bei LogPixels $2: „$line“ (Exit-Code $status), erwartet physisch $3" ;; esac
  # The whole window within the work area.
  local x y w h ax ay aw ah
  read -r x y w h < <(sed -n 's/.*physisch \(-\{0,1\}[0-9]*\),\(-\{0,1\}[0-9]*\) \([0-9]*\)x\([0-9]*\);.*/\1 \2 \3 \4/p' <<<"$line")
  read -r ax ay aw ah < <(sed -n 's/.*Arbeitsfläche \(-\{0,1\}[0-9]*\),\(-\{0,1\}[0-9]*\) \([0-9]*\)x\([0-9]*\).*/\1 \2 \3 \4/p' <<<"$line")
  [ -n "${ah:-}" ] || fail "--print-geometry ohne Arbeitsfläche: „$line“"
  if [ "$x" -lt "$ax" ] || [ "$y" -lt "$ay" ] || [ $((x + w)) -gt $((ax + aw)) ] || [ $((y + h)) -gt $((ay + ah)) ]; then
    fail "Fenster ragt über die Arbeitsfläche hinaus: „$line“"
  fi
  program_ended "$name" "$status"
  check "$label (LogPixels $2): $line ($wine_seconds s)"
}
geometry 96 "100 %" 96 "10,10 1280x720"
# On the display of 1920 x 1200 the window of 1920 x 1080 at (15, 15) is cut
# at the right edge; on 1920 x 1080, the usual laptop, at the bottom too.
geometry 144 "150 %" 144 "15,15 1905x1080"
exec 5< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp -noreset 2>"$out/xvfb-1080.log")
xvfb_1080=$!
read -r -t 20 display_1080 <&5 || fail "Xvfb mit 1920x1080 ist nicht gestartet (siehe $out/xvfb-1080.log)"
DISPLAY=":$display_1080" geometry 144-1080 "150 % auf 1920x1080" 144 "15,15 1905x1065"
kill "$xvfb_1080" 2>/dev/null || true
wait "$xvfb_1080" 2>/dev/null || true
xvfb_1080=

# 5. Silent uninstallation: nothing installed is left.
wine_run 120 uninstall.log wine 'C:\Program Files\KESTRAVA Jugend\uninstall.exe' /S || fail "Deinstallation (siehe $out/uninstall.log)"
[ ! -e "$install_dir" ] || fail "nach der Deinstallation noch da: $(find "$install_dir" | head -n 5 | tr '\n' ' ')"
[ ! -e "$start_menu/KESTRAVA Dadoro- und Rozidizazeririz.lnk" ] || fail "Startmenü-Eintrag noch da"
if timeout 30 wine reg query "$uninstall_key" >/dev/null 2>&1; then fail "Uninstall-Schlüssel noch da"; fi
check "still deinstalliert: Programmordner, Startmenü-Eintrag und Uninstall-Schlüssel entfernt (der Datenordner des Benutzers bleibt)"

echo "[check] $passed Prüfungen bestanden; Bildschirmfotos und Protokolle in ${out#"$root_dir/"}"
echo "[check] nicht geprüft: die Tonwiedergabe (Media Foundation spielt unter diesem Wine nichts ab)"

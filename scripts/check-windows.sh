#!/usr/bin/env bash
# Checks the Windows build under Wine, by hand and as root (like
# scripts/check-deb.sh; it is no part of ./test.sh): builds the installer
# (scripts/windows/build.sh; the first run builds the mingw Qt, which takes
# hours of CPU), signed with a throwaway certificate, then in a fresh Wine
# prefix on a private Xvfb display
#   0. runs the checks of the Windows file operations and of how threads end
#      (tests/core/Win32FilesCheck.cpp, tests/windows/ThreadExitCheck.cpp),
#   1. installs it silently and checks the signatures, the licences (complete
#      against the installed files) and that the installer and uninstaller
#      refuse while the program runs,
#   2. takes a screenshot of the installed program without a catalog,
#   3. serves the demo library with the loopback server on this side: refused
#      without KESTRAVA_CA_FILE, trusted with it alone (no CA in the prefix's
#      stores); screenshots of the overview, a folder and a book in the
#      reader, the book's copy and reading position in
#      %LOCALAPPDATA%\kestrava-jugend; a redirected audio file refused, an
#      album's file fetched through the program's own network access; a user
#      profile folder named „Kinderzimmer Übergröße ü“,
#   4. checks the window's place at 100 % and 150 % (LogPixels 96 and 144),
#      also on a display of 1920 x 1080, always within the work area,
#   5. uninstalls silently and checks that nothing installed is left.
# Every Wine step runs under timeout, and a program that does not end within
# 10 s of its last output fails the check (with the backtraces of its
# threads). This Wine plays no sound (see the README's Windows section). The
# screenshots and logs land in build/check-windows.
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
# Signed with a throwaway self-signed certificate of its own, whose key and
# password live only in a private temporary folder and this environment.
signing=$(mktemp -d)
trap 'rm -rf "$signing"' EXIT
KESTRAVA_SIGN_PASSWORD=$(openssl rand -hex 16)
export KESTRAVA_SIGN_PASSWORD KESTRAVA_SIGN_PKCS12="$signing/signatur.p12"
openssl req -x509 -newkey rsa:3072 -nodes -keyout "$signing/schluessel.pem" -out "$signing/zertifikat.pem" \
  -days 2 -subj "/O=KESTRAVA Tests/CN=KESTRAVA Testsignatur" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
openssl pkcs12 -export -inkey "$signing/schluessel.pem" -in "$signing/zertifikat.pem" \
  -out "$KESTRAVA_SIGN_PKCS12" -passout env:KESTRAVA_SIGN_PASSWORD
rm -f "$signing/schluessel.pem"
"$root_dir/scripts/windows/build.sh" -C "$root_dir/scripts/demo/operator.cmake" "$@"
unset KESTRAVA_SIGN_PASSWORD KESTRAVA_SIGN_PKCS12
setup=$(ls -t "$KESTRAVA_WINDOWS_BUILD"/kestrava-jugend-*-setup.exe | head -n1)
check "Installationsprogramm gebaut: $(basename "$setup") ($(du -h "$setup" | cut -f1))"
# verified FILE…: each file's Authenticode signature holds, with the throwaway certificate as its root.
verified() {
  local file
  for file in "$@"; do
    osslsigncode verify -CAfile "$signing/zertifikat.pem" -in "$file" >"$out/signatur.log" 2>&1 ||
      fail "Signatur von $(basename "$file") hält nicht (siehe $out/signatur.log)"
  done
}

# The loopback server and the demo library come from the Linux release build.
scripts_dir="$root_dir/scripts"
"$scripts_dir/configure.sh" release scripts/demo/operator.cmake
cmake --build --preset release --target kestrava_testserver_program kestrava_test_certificates >/dev/null
"$scripts_dir/demo/build-content.sh" "$root_dir/build/release/demo"
kw_host_packages wine wine64 xvfb xauth imagemagick openssl g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 xdotool osslsigncode python3

rm -rf "$out"
mkdir -p "$out"
export WINEPREFIX="$out/prefix" WINEARCH=win64 WINEDEBUG=-all
# Non-ASCII names on the command line and in the registry reach Wine as UTF-8.
export LC_ALL=C.UTF-8
# No Mono or Gecko: nothing here needs them, and their set-up would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Qt Quick's OpenGL backend, the one that Wine renders with here.
export QSG_RHI_BACKEND=opengl
# No sound device: with ALSA's null device (ALSA_CONFIG_PATH naming a
# configuration of "pcm.!default { type null }") this Wine's audio driver
# crashes the process as soon as a player opens its output
# ("handle_syscall_fault" in winealsa.drv); without one, the output has no
# device. The sound is checked under Wine 10 below.
unset ALSA_CONFIG_PATH
unset LOCALAPPDATA KESTRAVA_SITE_DOMAIN KESTRAVA_DOWNLOAD_HOST KESTRAVA_CATALOG_HOST KESTRAVA_CA_FILE QT_QPA_PLATFORM

server=
xvfb=
xvfb_1080=
cleanup() {
  rm -rf "$signing"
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
wine_held= # set while a session is held open (wineserver -p): nothing to wait for then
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
  [ -n "$wine_held" ] || timeout 60 wineserver -w || true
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
# The program's diagnostic lines on standard error, into the logs (Wine hands
# no QT_ variable through; a Windows program without a console would send
# them to the debugger).
timeout 30 wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /t REG_SZ /d 1 /f >/dev/null 2>&1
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

# Signed: the installer, the uninstaller, the program and every DLL.
mapfile -t binaries < <(find "$install_dir" -type f \( -iname '*.exe' -o -iname '*.dll' \))
verified "$setup" "${binaries[@]}"
check "Signaturen geprüft: Installationsprogramm, uninstall.exe und ${#binaries[@]} Programmdateien"

# Nothing that no user needs.
for unneeded in kestrava_inspect.exe plugins/platforms/qdirect2d.dll plugins/platforms/qminimal.dll \
                plugins/imageformats/qicns.dll plugins/imageformats/qtga.dll plugins/imageformats/qwbmp.dll; do
  [ ! -e "$install_dir/$unneeded" ] || fail "ausgeliefert, obwohl niemand es braucht: $unneeded"
done
# The licences: present, complete against what is installed (made again from
# the installed files, they give the same list), and naming what these parts
# of Qt and the runtime hold.
licenses="$install_dir/data/assets/licenses"
[ -s "$install_dir/LIZENZEN.txt" ] && [ -s "$licenses/index.txt" ] || fail "LIZENZEN.txt oder die Lizenzliste fehlt"
while IFS=$'\t' read -r name file; do
  [ -s "$licenses/$file" ] || fail "Lizenztext von $name fehlt: $file"
done <"$licenses/index.txt"
again="$out/licenses-again"
rm -rf "$again" && cp -a "$install_dir" "$again" && rm -f "$again/uninstall.exe"
python3 "$root_dir/scripts/windows/licenses.py" "$again" "$KW_CHROOT" "$root_dir" x >/dev/null ||
  fail "die Lizenzen decken die installierten Dateien nicht ab"
cmp -s "$again/data/assets/licenses/index.txt" "$licenses/index.txt" ||
  fail "die Lizenzliste passt nicht zu den installierten Dateien: $(diff "$licenses/index.txt" "$again/data/assets/licenses/index.txt" | head -n 5 | tr '\n' ' ')"
for needed in FreeType HarfBuzz PCRE2 LibJPEG LibPNG 'IEEE Doubles' MD4C WebP winpthreads GCC zlib QCoro gumbo minizip Quelltext; do
  grep -qi "$needed" "$licenses/index.txt" || fail "keine Lizenz von $needed"
done
grep -q 'Independent JPEG Group' "$install_dir/LIZENZEN.txt" && grep -q 'The FreeType Project' "$install_dir/LIZENZEN.txt" ||
  fail "die Hinweise von FreeType und libjpeg fehlen"
[ -s "$licenses/patches/qtbase-thread-storage.patch" ] && [ -s "$licenses/patches/qtmultimedia-host-shadertools.patch" ] ||
  fail "die Änderungen an Qt fehlen"
check "Lizenzen: $(wc -l <"$licenses/index.txt") Einträge für $(find "$install_dir" -type f \( -iname '*.exe' -o -iname '*.dll' \) | wc -l) Programmdateien, vollständig; Angebot des Quelltexts mit den Änderungen an Qt"

# While the program runs, neither the installer nor the uninstaller touches its files.
exec 6< <(exec wine "$exe" 2>"$out/running.log")
running=$!
for _ in $(seq 1 120); do
  xdotool search --name 'KESTRAVA Dadoro' >/dev/null 2>&1 && break
  sleep 0.5
done
xdotool search --name 'KESTRAVA Dadoro' >/dev/null 2>&1 || fail "das Programm hat kein Fenster geöffnet (siehe $out/running.log)"
before=$(stat -c %Y "$install_dir/kestrava_jugend.exe")
status=0
timeout -k 5 120 wine "$setup" /S >"$out/install-running.log" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "das Installationsprogramm lief trotz laufendem Programm (Exit-Code $status)"
timeout -k 5 120 wine "$install_dir/uninstall.exe" /S >"$out/uninstall-running.log" 2>&1 || true
sleep 1
[ -f "$install_dir/kestrava_jugend.exe" ] && [ -f "$install_dir/Qt6Core.dll" ] || fail "die Deinstallation lief trotz laufendem Programm"
[ "$(stat -c %Y "$install_dir/kestrava_jugend.exe")" = "$before" ] || fail "das laufende Programm wurde überschrieben"
kill "$running" 2>/dev/null || true
timeout 20 wineserver -k 2>/dev/null || true
wait "$running" 2>/dev/null || true
check "Installation und Deinstallation verweigert, solange das Programm läuft"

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

# 3. The demo library from the loopback server on this side, trusted through
# KESTRAVA_CA_FILE alone: the program adds the test CA beside the system's
# roots, nothing enters the prefix's certificate stores. Qt's schannel backend
# hands such CAs to Windows as a PKCS #12 bundle without a key, which Wine 8's
# PFXImportCertStore refuses ("GnuTLS error: The requested data were not
# available"), so the server sends the CA after its certificate (--send-ca),
# as many servers send their chain; the program trusts the chain because its
# root is the CA of the file, and refuses the same server without the file.
# One album's first track redirects to another host (the server's IPv6
# address, which is no allowed host); the player must not follow it.
run="$out/served"
mkdir -p "$run/wp-json/kestrava-youth/v1"
cp -al "$root_dir/build/release/demo/root/media" "$run/media" 2>/dev/null || cp -a "$root_dir/build/release/demo/root/media" "$run/media"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
exec 3< <(exec "$root_dir/build/release/kestrava_testserver" --root "$run" --port "$port" --send-ca \
            --redirect "/media/audio/wilma-1.mp3=https://[::1]:$port/media/audio/umgeleitet.mp3" 2>"$out/server.log")
server=$!
read -r -t 20 _ port <&3 || fail "der Testserver ist nicht gestartet (siehe $out/server.log)"
sed "s/@PORT@/$port/g" "$root_dir/build/release/demo/catalog.json" >"$run/wp-json/kestrava-youth/v1/catalog"
export KESTRAVA_SITE_DOMAIN=localhost KESTRAVA_DOWNLOAD_HOST=localhost KESTRAVA_CATALOG_HOST="127.0.0.1:$port"

# Without the CA file the server's chain is not trusted: no request is sent.
screenshot without-ca 120
if grep -q 'GET /wp-json/kestrava-youth/v1/catalog' "$out/server.log"; then
  fail "Katalog ohne KESTRAVA_CA_FILE abgerufen: die mitgeschickte CA wurde vertraut"
fi
[ ! -e "$local_appdata/kestrava-jugend/Katalog/jugend.json" ] || fail "Katalog ohne KESTRAVA_CA_FILE gespeichert"
check "ohne KESTRAVA_CA_FILE: der Server des Test-CA wird abgelehnt, keine Anfrage gesendet"

KESTRAVA_CA_FILE=$(winpath "$root_dir/build/release/testca/ca.pem")
export KESTRAVA_CA_FILE
screenshot overview 120
grep -q 'GET /wp-json/kestrava-youth/v1/catalog' "$out/server.log" || fail "kein Katalogabruf im Serverprotokoll"
[ -s "$local_appdata/kestrava-jugend/Katalog/jugend.json" ] || fail "Katalog nicht in %LOCALAPPDATA%\\kestrava-jugend gespeichert"
if timeout 30 wine reg query 'HKLM\Software\Microsoft\SystemCertificates\Root\Certificates' 2>/dev/null | grep -qi "$(openssl x509 -in "$root_dir/build/release/testca/ca.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')"; then
  fail "die Test-CA steht im Zertifikatsspeicher des Präfixes"
fi
check "Katalog über schannel-TLS mit KESTRAVA_CA_FILE allein geladen (keine CA im Zertifikatsspeicher) und in %LOCALAPPDATA%\\kestrava-jugend\\Katalog\\jugend.json gespeichert"
screenshot folder 120 --section ebooks --folder 31,311
screenshot reader 180 --section ebooks --entry jugend-301 --reader
[ -s "$local_appdata/kestrava-jugend/EPUB/jugend-301.epub" ] || fail "keine EPUB-Kopie unter %LOCALAPPDATA%\\kestrava-jugend\\EPUB"
check "Buch heruntergeladen: %LOCALAPPDATA%\\kestrava-jugend\\EPUB\\jugend-301.epub ($(stat -c %s "$local_appdata/kestrava-jugend/EPUB/jugend-301.epub") Bytes)"
position="$local_appdata/kestrava-jugend/Lesestand/jugend-301.json"
[ -s "$position" ] || fail "kein Lesestand unter %LOCALAPPDATA%\\kestrava-jugend\\Lesestand (Inhalt: $(find "$local_appdata/kestrava-jugend" -type f | sed "s|$local_appdata/||" | tr '\n' ' '))"
check "Lesestand gespeichert: %LOCALAPPDATA%\\kestrava-jugend\\Lesestand\\jugend-301.json = $(cat "$position")"

# Audio: the redirected track fails and its target is never asked for.
screenshot redirect 120 --section hoergeschichten --entry jugend-202 --play
grep -q 'GET /media/audio/wilma-1.mp3.*-> 302' "$out/server.log" || fail "die umgeleitete Audiodatei wurde nicht angefragt (siehe $out/server.log)"
if grep -q 'umgeleitet.mp3' "$out/server.log"; then fail "der Player ist der Umleitung gefolgt"; fi
grep -aq 'KESTRAVA-Audioplayer: .*umgeleitet' "$out/redirect.log" || fail "keine Meldung des Players zur Umleitung (siehe $out/redirect.log)"
check "umgeleitete Audiodatei abgelehnt: $(grep -a 'KESTRAVA-Audioplayer:' "$out/redirect.log" | head -n1 | tr -d '\r')"

# Audio that plays: an album's first track goes through the program's own
# network access (byte ranges) into Media Foundation. This Wine has no sound
# device and its Media Foundation plays nothing; the line says what happened.
status=0
wine_result="$out/album.log"
wine_run 120 album.log wine "$exe" --screenshot "$(winpath "$out/album.png")" --section musik --entry jugend-101 --play || status=$?
wine_result=
[ "$status" -ne 125 ] || program_ended album "$status"
grep -q 'GET /media/audio/sonnentanz-1.mp3 (range bytes=0-) -> 206' "$out/server.log" ||
  fail "die Audiodatei wurde nicht über den eigenen Netzzugang geladen (siehe $out/server.log)"
check "Wiedergabe unter Wine: sonnentanz-1.mp3 über den eigenen Netzzugang geladen (Bereiche $(grep 'sonnentanz-1.mp3' "$out/server.log" | sed -n 's/.*(range bytes=\([0-9]*\)-).*/\1/p' | tr '\n' ' ' | sed 's/ $//')); $(grep -a 'KESTRAVA-Audioplayer:' "$out/album.log" | head -n1 | tr -d '\r' || true) (Exit-Code $status)"

# A user profile folder whose name is not ASCII: the data folder and the
# screenshot's path on the command line.
# Wine sets a process's profile variables from the user's volatile
# environment, which it writes anew at the start of every session (as Windows
# does at logon); so one session, held open, spans the change and the run.
profile='C:\users\Kinderzimmer Übergröße ü'
volatile='HKCU\Volatile Environment'
volatile_value() { timeout 30 wine reg query "$volatile" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"; }
wineserver -p
old_profile=$(volatile_value USERPROFILE)
old_local_appdata=$(volatile_value LOCALAPPDATA)
timeout 30 wine reg add "$volatile" /v USERPROFILE /t REG_SZ /d "$profile" /f >/dev/null 2>&1
timeout 30 wine reg add "$volatile" /v LOCALAPPDATA /t REG_SZ /d "$profile\AppData\Local" /f >/dev/null 2>&1
profile_unix="$WINEPREFIX/drive_c/users/Kinderzimmer Übergröße ü"
mkdir -p "$profile_unix/AppData/Local"
status=0
wine_result="$profile_unix/Übersicht.png"
wine_held=1
wine_run 120 profile.log wine "$exe" --screenshot "$profile\Übersicht.png" || status=$?
wine_held=
wine_result=
[ -s "$profile_unix/Übersicht.png" ] || fail "Bildschirmfoto im Profil „Kinderzimmer Übergröße ü“ fehlt (Exit-Code $status, siehe $out/profile.log)"
program_ended profile "$status"
[ -s "$profile_unix/AppData/Local/kestrava-jugend/Katalog/jugend.json" ] || fail "Katalog nicht im Profil „Kinderzimmer Übergröße ü“ gespeichert"
check "Profil „Kinderzimmer Übergröße ü“: Bildschirmfoto Übersicht.png und Datenordner dort ($wine_seconds s)"
restore_volatile() { # NAME OLD-VALUE (none: the value goes)
  if [ -n "$2" ]; then
    timeout 30 wine reg add "$volatile" /v "$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1
  else
    timeout 30 wine reg delete "$volatile" /v "$1" /f >/dev/null 2>&1
  fi
}
restore_volatile USERPROFILE "$old_profile"
restore_volatile LOCALAPPDATA "$old_local_appdata"
timeout 20 wineserver -k 2>/dev/null || true

# Sound under Wine 10 (Debian trixie's, in the build chroot): its Media
# Foundation plays through GStreamer into a PulseAudio server with a null
# sink. The folder's program (the installed files), a prefix of its own: an
# album's first track plays, a story's third track (--track 3) starts there,
# which its kept listening position shows afterwards, and an album saved for
# listening offline plays from its files with the catalog host gone.
wine10_packages() {
  kw_chroot 'apt-get install -y -qq --no-install-recommends wine wine64 libwine pulseaudio xvfb xauth \
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav \
    >/tmp/wine10-apt.log 2>&1 || { tail -n 20 /tmp/wine10-apt.log; exit 1; }'
}
kw_step wine10-packages wine10_packages >/dev/null
deploy="$KESTRAVA_WINDOWS_BUILD/deploy/kestrava-jugend"
status=0
kw_chroot "
  export WINEPREFIX=/tmp/kestrava-wine10 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' LC_ALL=C.UTF-8
  export QSG_RHI_BACKEND=opengl XDG_RUNTIME_DIR=/tmp/kestrava-wine10-run
  export KESTRAVA_SITE_DOMAIN=localhost KESTRAVA_DOWNLOAD_HOST=localhost KESTRAVA_CATALOG_HOST=127.0.0.1:$port
  export KESTRAVA_CA_FILE='Z:$root_dir/build/release/testca/ca.pem'
  rm -rf \$WINEPREFIX \$XDG_RUNTIME_DIR && mkdir -m 700 \$XDG_RUNTIME_DIR
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit -L module-null-sink -L module-native-protocol-unix \
    >$out/wine10-pulseaudio.log 2>&1 & sound=\$!
  Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>\$XDG_RUNTIME_DIR/display >$out/wine10-xvfb.log 2>&1 & display=\$!
  for _ in \$(seq 1 40); do [ -s \$XDG_RUNTIME_DIR/display ] && break; sleep 0.5; done
  export DISPLAY=:\$(cat \$XDG_RUNTIME_DIR/display)
  trap 'kill \$sound \$display 2>/dev/null; timeout 20 wineserver -k 2>/dev/null || true' EXIT
  timeout 180 wineboot --init >$out/wine10-wineboot.log 2>&1; timeout 60 wineserver -w || true
  timeout 30 wine reg add 'HKCU\\Environment' /v QT_FORCE_STDERR_LOGGING /t REG_SZ /d 1 /f >/dev/null 2>&1
  timeout 60 wineserver -w || true
  run() { # NAME ARGUMENTS…: a screenshot run; prints its time
    local name=\$1 started=\$SECONDS; shift
    timeout -k 5 120 wine $deploy/kestrava_jugend.exe --screenshot \"Z:$out/wine10-\$name.png\" \"\$@\" >$out/wine10-\$name.log 2>&1
    echo \"\$name \$((SECONDS - started))\"
  }
  run overview
  run album --section musik --entry jugend-101 --play
  run story --section hoergeschichten --entry jugend-201 --play --track 3
  cat /tmp/kestrava-wine10/drive_c/users/root/AppData/Local/kestrava-jugend/Hörstand/jugend-201.json >$out/wine10-story-position.json
  run save --section musik --entry jugend-103 --save
  grep -c 'GET /media/audio/tonleiter' $out/server.log >$out/wine10-saved-requests || true
  ls /tmp/kestrava-wine10/drive_c/users/root/AppData/Local/kestrava-jugend/Offline/jugend-103 >$out/wine10-saved-files 2>&1 || true
  KESTRAVA_CATALOG_HOST=127.0.0.1:9 run offline --section musik --entry jugend-103 --play
  grep -c 'GET /media/audio/tonleiter' $out/server.log >$out/wine10-offline-requests || true
" >"$out/wine10.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "Wine 10: ein Lauf endete nicht (Exit-Code $status, siehe $out/wine10.log)"
for name in album story save offline; do
  [ -s "$out/wine10-$name.png" ] || fail "Wine 10: Bildschirmfoto $name fehlt (siehe $out/wine10-$name.log)"
  if grep -aq 'KESTRAVA-Audioplayer:' "$out/wine10-$name.log"; then
    fail "Wine 10: $name spielt nicht: $(grep -a 'KESTRAVA-Audioplayer:' "$out/wine10-$name.log" | head -n1 | tr -d '\r')"
  fi
done
kept=$(sed -n 's/.*"positionMs":\([0-9]*\).*/\1/p' "$out/wine10-story-position.json")
# The third track of fridolin.mp3 runs from 43.651 s to 70.568 s; it played a second at least.
[ -n "$kept" ] && [ "$kept" -ge 44651 ] && [ "$kept" -lt 70568 ] ||
  fail "Wine 10: die Geschichte begann nicht im dritten Titel (Hörstand: $(cat "$out/wine10-story-position.json" 2>/dev/null))"
# An album saved for listening offline plays from its files on this
# computer: with the catalog host gone, and no request for its audio after the save.
grep -aq 'mp3' "$out/wine10-saved-files" || fail "Wine 10: das Album wurde nicht offline gespeichert (Offline/jugend-103: $(cat "$out/wine10-saved-files"))"
[ "$(cat "$out/wine10-saved-requests")" = "$(cat "$out/wine10-offline-requests")" ] ||
  fail "Wine 10: das offline gespeicherte Album wurde wieder vom Server geladen (Anfragen: $(cat "$out/wine10-saved-requests") → $(cat "$out/wine10-offline-requests"))"
check "Wine 10 (trixie), Media Foundation über GStreamer in eine Null-Senke: sonnentanz-1.mp3 spielt, fridolin.mp3 mit --track 3 spielt ab dem dritten Titel (Hörstand $kept ms), „Kleine Tonleitern“ offline gespeichert ($(grep -c mp3 "$out/wine10-saved-files") Dateien) spielt ohne Katalogserver und ohne eine Anfrage; Zeiten: $(tr '\n' ' ' <"$out/wine10.log" | sed 's/ $//') s"

kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
server=

# 4. The window's place by the monitor's DPI, in a real window of Wine's
# window system. Wine hands no variable that begins with QT_ from this side to
# a Windows program, so QT_QPA_PLATFORM goes into the prefix's environment.
# Drawn with OpenGL, as the screenshots are. (Such a window used to hang the
# program as it quit: the Qt Quick render thread's animation timers were
# thread_locals, whose destructors broke the heap at thread exit.)
timeout 30 wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d windows /f >/dev/null 2>&1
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
echo "[check] nicht geprüft: ob Ton zu hören ist (Wine 10 spielt in eine Null-Senke) und das Programm auf einem echten Windows"

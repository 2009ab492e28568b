#!/usr/bin/env bash
# Checks the #include lines of app/ against the layers of the application and
# draws what it finds: for every folder, the folders it includes and how often.
# It fails on
#  - an include of a folder in the same layer or a higher one (a folder may
#    include its own headers and those of lower layers only),
#  - an include of another folder's private header: one in a "detail" folder,
#    or one whose opening comment says "private to the <folder> module",
#  - a use of another folder's detail:: names (declared in a header of that
#    folder inside a namespace "detail"),
#  - a folder of app/ with sources that is missing from the layers below.
# Tests, benchmarks and tools may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layers from the bottom up; the folders of one layer never include each other.
layers=(
  "core"                  # failures, environment, data folder, atomic save, settings, pending work
  "html net ebook/epub speech ui" # HTML, deployment and HTTP, the EPUB container, speech, the control kit
  "catalog"               # records, sections, post parsing, the youth catalog and its store
  "ebook covers legal offline" # chapters and the book cache; covers; legal documents and pages; saved audio
  "reading audio"         # reading positions and the reader's HTML; playback engine and listening positions
  "desktop album"         # the desktop's media controls; the album screen and the now-playing bar
  "reader"                # the book detail screen and the reader
  "settings"              # the settings for QML and the screen „Einstellungen“
  "home"                  # the home screen: overview, shelves, search, rows of titles
  "shell"                 # start-up, root, screens and wiring
)

declare -A rank=()
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done

failures=0
fail() {
  echo "include check: $*" >&2
  failures=$((failures + 1))
}

# The folders that hold sources, relative to app/.
mapfile -t folders < <(find app -name '*.h' -o -name '*.cpp' | xargs -n1 dirname | sort -u | sed 's|^app/||')
for folder in "${folders[@]}"; do
  [ -n "${rank[$folder]:-}" ] || fail "app/$folder is in no layer of scripts/check-includes.sh"
done

is_private() { # header path relative to app/
  local header=$1
  [[ $header == */detail/* ]] && return 0
  head -n 12 "app/$header" | grep -qE '^//.*private to the [a-z/]+ module'
}

declare -A edges=()
while IFS= read -r file; do
  from=$(dirname "${file#app/}")
  uses_detail=$(grep -oE '\bdetail::[A-Za-z_][A-Za-z0-9_]*' "$file" | sed 's/^detail:://' | sort -u || true)
  while IFS= read -r header; do
    [[ $header == */* ]] || continue          # a header beside the file
    to=$(dirname "$header")
    [ -f "app/$header" ] || continue           # not one of app/ (a library's own path)
    [ "$to" = "$from" ] && continue
    edges["$from $to"]=$((${edges["$from $to"]:-0} + 1))
    if [ -z "${rank[$to]:-}" ] || [ -z "${rank[$from]:-}" ]; then
      continue                                 # reported above
    fi
    if [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
      fail "$file includes $header: $to is not below $from"
    fi
    if is_private "$header"; then
      fail "$file includes $header, which is private to $to"
    fi
    if [ -n "$uses_detail" ] && grep -qE 'namespace ([a-z:]*::)?detail\b' "app/$header"; then
      for name in $uses_detail; do
        if grep -qE "\b$name\b" "app/$header"; then
          fail "$file uses detail::$name of $header, which is internal to $to"
        fi
      done
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$file")
done < <(find app -name '*.h' -o -name '*.cpp' | sort)

# The drawing: the layers from the top down, each folder with what it includes.
echo "Includes between the folders of app/ (layers from the top; folder -> included folders, with the number of includes):"
for ((i = ${#layers[@]} - 1; i >= 0; i--)); do
  for folder in ${layers[$i]}; do
    line=""
    for key in "${!edges[@]}"; do
      read -r from to <<<"$key"
      [ "$from" = "$folder" ] && line+=" $to(${edges[$key]})"
    done
    sorted=$(tr ' ' '\n' <<<"$line" | sed '/^$/d' | sort | tr '\n' ' ')
    printf '  %-2s %-11s -> %s\n' "$i" "$folder" "${sorted:-(nothing)}"
  done
done

if [ "$failures" -gt 0 ]; then
  echo "$failures include rule(s) broken." >&2
  exit 1
fi
echo "No include runs upwards or sideways, and no folder uses another's internals."

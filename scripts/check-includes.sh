#!/usr/bin/env bash
# Checks the #include lines and the QML of app/ against the layers of the
# application and draws what it finds: for every folder, the folders it
# includes and whose QML types it uses, and how often.
# It fails on
#  - an include of a folder in the same layer or a higher one (a folder may
#    include its own headers and those of lower layers only),
#  - an include of another folder's private header: one in a "detail" folder,
#    or one whose opening comment says "private to the <folder> module",
#  - a use of another folder's detail:: names (declared in a header of that
#    folder inside a namespace "detail"),
#  - in a QML file, the same for QML: a use of a QML type (a QML file, or a C++
#    type registered with QML_ELEMENT, QML_NAMED_ELEMENT or QML_VALUE_TYPE) of
#    a folder in the same layer or a higher one, an import of a later module
#    (Kestrava.Jugend.Audio, Kestrava.Jugend.Reader) from below the folder
#    that makes it, a use of a QML file that says it is private to its
#    module, and a use of another folder's _names (what a leading underscore
#    marks as private to the folder that declares it),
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
  echo "layer check: $*" >&2
  failures=$((failures + 1))
}

# The folders that hold sources, relative to app/.
mapfile -t folders < <(find app -name '*.h' -o -name '*.cpp' -o -name '*.qml' | xargs -n1 dirname | sort -u | sed 's|^app/||')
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


# QML. The later modules and the folder that makes each of them; the first
# module, Kestrava.Jugend, is every screen's.
declare -A module_folder=([Kestrava.Jugend.Audio]=album [Kestrava.Jugend.Reader]=reader)

# The QML types and where they are declared: the QML files by their names, the
# C++ types by the name they are registered under.
declare -A type_folder=() type_file=()
declare_type() { # name folder file
  # (A C++ type and its registration as a foreign type lie side by side.)
  if [ -n "${type_folder[$1]:-}" ] && [ "${type_folder[$1]}" != "$2" ]; then
    fail "the QML type $1 is declared twice: ${type_file[$1]} and $3"
  fi
  type_folder[$1]=$2
  type_file[$1]=$3
}
while IFS= read -r file; do
  declare_type "$(basename "$file" .qml)" "$(dirname "${file#app/}")" "$file"
done < <(find app -name '*.qml' | sort)
while IFS= read -r header; do
  while read -r name; do
    declare_type "$name" "$(dirname "${header#app/}")" "$header"
  done < <(awk '
    /^[[:space:]]*(class|struct)[[:space:]]+[A-Za-z_]/ {
      line = $0; sub(/^[[:space:]]*(class|struct)[[:space:]]+/, "", line)
      sub(/[^A-Za-z0-9_].*$/, "", line); current = line }
    /QML_ELEMENT/ && current != "" { print current }
    /QML_(NAMED_ELEMENT|VALUE_TYPE)\(/ {
      line = $0; sub(/.*QML_(NAMED_ELEMENT|VALUE_TYPE)\(/, "", line); sub(/\).*$/, "", line); print line }
  ' "$header" | sort -u)
done < <(grep -lE 'QML_(ELEMENT|NAMED_ELEMENT|VALUE_TYPE)' -r app --include='*.h' | sort)

# The _names that each folder declares: QML functions and properties, C++
# invokables and properties.
declare -A underscore_folders=()
while IFS=: read -r file name; do
  folder=$(dirname "${file#app/}")
  [[ " ${underscore_folders[$name]:-} " == *" $folder "* ]] || underscore_folders[$name]+=" $folder"
done < <(grep -oE '(function|property[[:space:]]+[A-Za-z_.<>]+|Q_INVOKABLE[^(]*[[:space:]])[[:space:]]*_[A-Za-z0-9_]+' -r app --include='*.qml' --include='*.h' |
  sed -E 's/^([^:]+):.*[[:space:]]+(_[A-Za-z0-9_]+)$/\1:\2/; s/^([^:]+):function(_[A-Za-z0-9_]+)$/\1:\2/')

is_private_qml() { # file relative to app/
  head -n 12 "app/$1" | grep -qE '^//.*private to the [a-z/]+ module'
}

# A QML file's code without its comments and with its strings emptied.
qml_code() {
  awk '
    BEGIN { state = "code" }
    {
      out = ""; n = length($0)
      for (i = 1; i <= n; i++) {
        c = substr($0, i, 1); d = substr($0, i, 2)
        if (state == "block") { if (d == "*/") { state = "code"; i++ }; continue }
        if (state == "code") {
          if (d == "//") break
          if (d == "/*") { state = "block"; i++; continue }
          if (c == "\"" || c == "\047" || c == "`") { quote = c; state = "string"; out = out c; continue }
          out = out c; continue
        }
        # in a string
        if (c == "\\") { i++; continue }
        if (c == quote) { state = "code"; out = out c }
      }
      print out
    }' "$1"
}

declare -A qml_edges=()
while IFS= read -r file; do
  from=$(dirname "${file#app/}")
  [ -n "${rank[$from]:-}" ] || continue       # reported above
  code=$(qml_code "$file")
  while read -r module; do
    [[ $module == Kestrava.Jugend.* ]] || continue
    to=${module_folder[$module]:-}
    if [ -z "$to" ]; then
      fail "$file imports $module, which no folder makes"
    elif [ "$to" != "$from" ] && [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
      fail "$file imports $module of $to, which is not below $from"
    fi
  done < <(sed -nE 's/^[[:space:]]*import[[:space:]]+([A-Za-z.]+).*/\1/p' <<<"$code")
  while read -r token; do
    if [[ $token == ._* ]]; then
      name=${token#.}
      owners=${underscore_folders[$name]:-}
      if [ -n "$owners" ] && [[ " $owners " != *" $from "* ]]; then
        fail "$file uses $name, which is private to${owners}"
      fi
      continue
    fi
    [[ $token == .* ]] && continue            # a member of something
    to=${type_folder[$token]:-}
    [ -n "$to" ] && [ "$to" != "$from" ] || continue
    [ -n "${rank[$to]:-}" ] || continue
    qml_edges["$from $to"]=$((${qml_edges["$from $to"]:-0} + 1))
    if [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
      fail "$file uses $token of ${type_file[$token]}: $to is not below $from"
    fi
    if [[ ${type_file[$token]} == *.qml ]] && is_private_qml "${type_file[$token]#app/}"; then
      fail "$file uses $token, which is private to $to"
    fi
  done < <(grep -oE '\.?[A-Za-z_][A-Za-z0-9_]*' <<<"$code" | sort | uniq)
done < <(find app -name '*.qml' | sort)

# The drawing: the layers from the top down, each folder with what it uses.
draw() { # title, then the name of an associative array of edges
  local -n drawn=$2
  echo "$1"
  for ((i = ${#layers[@]} - 1; i >= 0; i--)); do
    for folder in ${layers[$i]}; do
      line=""
      for key in "${!drawn[@]}"; do
        read -r from to <<<"$key"
        [ "$from" = "$folder" ] && line+=" $to(${drawn[$key]})"
      done
      sorted=$(tr ' ' '\n' <<<"$line" | sed '/^$/d' | sort | tr '\n' ' ')
      printf '  %-2s %-11s -> %s\n' "$i" "$folder" "${sorted:-(nothing)}"
    done
  done
}
draw "Includes between the folders of app/ (layers from the top; folder -> included folders, with the number of includes):" edges
draw "QML types used between the folders of app/ (folder -> folders of the types, with the number of types used, counted per file):" qml_edges

if [ "$failures" -gt 0 ]; then
  echo "$failures layer rule(s) broken." >&2
  exit 1
fi
echo "No include and no use of a QML type runs upwards or sideways, and no folder uses another's internals."

#!/usr/bin/env bash
# Builds the demo library from the sources in this folder: two music albums
# (tunes synthesized with sox, encoded with lame), two audio stories narrated
# in German by espeak-ng (one a single file with a chapter list), three EPUB 3
# books with pictures, the covers (SVG rendered to WebP) and the catalog.
#   scripts/demo/build-content.sh OUT
# OUT/root is the folder to serve (media/covers, media/audio, media/books);
# OUT/catalog.json is the youth catalog document, with "@PORT@" where the
# server's port goes. Nothing happens when OUT is up to date with the sources.
# The content is made in a fresh folder beside OUT and moved into place only
# when it is complete.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "Aufruf: $0 ZIELORDNER" >&2; exit 2; }
mkdir -p "$(dirname "$1")"
out="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"

for tool in sox lame espeak-ng rsvg-convert cwebp zip jq sha256sum; do
    command -v "$tool" >/dev/null || { echo "$tool fehlt (scripts/install-deps.sh installiert es)" >&2; exit 1; }
done

stamp=$(cd "$here" && find build-content.sh texts art -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1)
if [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp" ]; then
    exit 0
fi

work=$(mktemp -d "$out.new.XXXXXX")
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir -p "$root/media/covers" "$root/media/audio" "$root/media/books" "$work/tmp"
tmp="$work/tmp"
base='https://localhost:@PORT@'

# ---------------------------------------------------------------- covers
# Card pictures have the aspect 1.9.
cover() { # NAME: art/NAME.svg -> media/covers/NAME.webp
    rsvg-convert -w 760 -h 400 "$here/art/$1.svg" -o "$tmp/$1.png"
    cwebp -quiet -q 82 "$tmp/$1.png" -o "$root/media/covers/$1.webp"
}
for name in sonnentanz sternenstaub fridolin wilma lotta-umschlag robo-umschlag wolken-umschlag; do
    cover "$name"
done

# ---------------------------------------------------------------- music
# A voice is one sox call: a list of notes "NAME:BEATS" (r is a rest, NAME like
# C4, F#5), each a plucked string or a soft sine, at BPM beats per minute.
semitones() { # C4 -> -9 (semitones from A4)
    local name=${1%?} octave=${1: -1} base
    case $name in
        C) base=-9 ;; C#) base=-8 ;; D) base=-7 ;; D#) base=-6 ;; E) base=-5 ;; F) base=-4 ;;
        F#) base=-3 ;; G) base=-2 ;; G#) base=-1 ;; A) base=0 ;; A#) base=1 ;; B) base=2 ;;
        *) echo "unbekannte Note $1" >&2; exit 1 ;;
    esac
    echo $((base + 12 * (octave - 4)))
}
voice() { # OUT BPM INSTRUMENT GAIN NOTES...
    local file=$1 bpm=$2 instrument=$3 gain=$4
    shift 4
    local chain=() note name beats seconds
    for note in "$@"; do
        name=${note%%:*}
        beats=${note##*:}
        seconds=$(awk -v b="$beats" -v t="$bpm" 'BEGIN { printf "%.4f", b * 60 / t }')
        [ ${#chain[@]} -eq 0 ] || chain+=(:)
        if [ "$name" = r ]; then
            chain+=(synth "$seconds" sine 0 gain -100)
        elif [ "$instrument" = pluck ]; then
            chain+=(synth "$seconds" pluck "%$(semitones "$name")" fade 0 "$seconds" 0.04 gain "$gain")
        else
            chain+=(synth "$seconds" sine "%$(semitones "$name")" fade 0.03 "$seconds" 0.08 gain "$gain")
        fi
    done
    sox -n -r 44100 -c 1 "$file" "${chain[@]}"
}
track() { # NAME BPM MELODY BASS: both voices mixed into media/audio/NAME.mp3
    local name=$1 bpm=$2
    # shellcheck disable=SC2086 # the note lists are split on purpose
    voice "$tmp/$name-m.wav" "$bpm" pluck -6 $3 $3
    # shellcheck disable=SC2086
    voice "$tmp/$name-b.wav" "$bpm" sine -16 $4 $4
    sox -m "$tmp/$name-m.wav" "$tmp/$name-b.wav" "$tmp/$name.wav" fade 0 -0 1.5 norm -3
    lame --quiet --cbr -b 96 "$tmp/$name.wav" "$root/media/audio/$name.mp3"
}
track sonnentanz-1 132 \
    "C5:1 E5:1 G5:1 E5:1 F5:1 A5:1 G5:2 E5:1 G5:1 C6:1 G5:1 F5:1 D5:1 C5:2 C5:1 E5:1 G5:1 E5:1 F5:1 A5:1 G5:2 A5:1 G5:1 F5:1 D5:1 C5:2 r:2" \
    "C3:4 F3:4 C3:4 G3:4 C3:4 F3:4 G3:4 C3:4"
track sonnentanz-2 144 \
    "G4:0.5 G4:0.5 A4:1 G4:1 C5:1 B4:2 G4:0.5 G4:0.5 A4:1 G4:1 D5:1 C5:2 E5:1 D5:1 C5:1 B4:1 A4:2 F5:1 E5:1 C5:1 D5:1 C5:2 r:2" \
    "C3:4 G2:4 G2:4 C3:4 A2:4 F2:4 G2:4 C3:2"
track sonnentanz-3 120 \
    "E5:0.5 D5:0.5 C5:1 D5:1 E5:1 E5:1 E5:2 D5:1 D5:1 D5:2 E5:1 G5:1 G5:2 E5:0.5 D5:0.5 C5:1 D5:1 E5:1 E5:1 E5:1 E5:1 D5:1 D5:1 E5:1 D5:1 C5:4" \
    "C3:4 C3:4 G2:4 C3:4 C3:4 C3:4 G2:4 C3:4"
track sternenstaub-1 76 \
    "E5:1 G5:1 C6:2 B5:1 A5:1 G5:2 F5:1 A5:1 G5:1 E5:1 D5:4 E5:1 G5:1 C6:2 D6:1 B5:1 C6:4 r:2" \
    "C3:4 E3:4 F3:4 G3:4 C3:4 G2:4 C3:4"
track sternenstaub-2 84 \
    "A4:1 C5:1 E5:1 A5:1 G5:2 E5:2 F5:1 E5:1 D5:1 C5:1 B4:4 A4:1 C5:1 E5:1 A5:1 B5:2 G#5:2 A5:4 r:2" \
    "A2:4 C3:4 D3:4 E3:4 A2:4 E3:4 A2:4"
track sternenstaub-3 66 \
    "G4:2 E4:1 G4:1 A4:2 G4:2 G4:2 E4:1 G4:1 F4:2 E4:2 D4:2 F4:1 A4:1 G4:2 E4:2 C4:4 r:2" \
    "C3:4 F3:4 C3:4 G2:4 F3:4 C3:4 C3:2"
track tonleiter-1 100 \
    "C4:1 D4:1 E4:1 F4:1 G4:1 A4:1 B4:1 C5:2 B4:1 A4:1 G4:1 F4:1 E4:1 D4:1 C4:3" \
    "C3:8 G2:8"
track tonleiter-2 100 \
    "A4:1 B4:1 C5:1 D5:1 E5:1 F5:1 G#5:1 A5:2 G5:1 F5:1 E5:1 D5:1 C5:1 B4:1 A4:3" \
    "A2:8 E3:8"

# ---------------------------------------------------------------- stories
# A story text: "Titel: …" first, "= HEADING" starts a chapter, every other
# line is read aloud. narrate FILE writes one WAV per chapter and prints
# "SECONDS<TAB>HEADING" for each.
chime() { sox -n -r 22050 -c 1 "$1" synth 0.5 pluck %12 fade 0 0.5 0.3 : synth 0.8 pluck %16 fade 0 0.8 0.5 gain -6; }
narrate() { # TEXT PREFIX
    local text=$1 prefix=$2 number=0 heading="" line part
    chime "$tmp/chime.wav"
    flush() {
        [ -n "$heading" ] || return 0
        part="$prefix-$number"
        espeak-ng -v de -s 140 -w "$tmp/$part-voice.wav" -f "$tmp/$part.txt"
        sox "$tmp/chime.wav" "$tmp/$part-voice.wav" "$tmp/$part.wav" pad 0 0.8
        printf '%s\t%s\n' "$(soxi -D "$tmp/$part.wav")" "$heading"
    }
    while IFS= read -r line || [ -n "$line" ]; do
        case $line in
            Titel:*|'') ;;
            '= '*)
                flush
                number=$((number + 1))
                heading=${line#= }
                printf '%s.\n\n' "$heading" >"$tmp/$prefix-$number.txt" ;;
            *) printf '%s\n\n' "$line" >>"$tmp/$prefix-$number.txt" ;;
        esac
    done <"$text"
    flush
}
mp3_voice() { lame --quiet --cbr -b 48 -m m "$1" "$2"; }

# Fridolin: one file; its chapters are the tracks of the album player.
narrate "$here/texts/fridolin-laterne.txt" fridolin >"$tmp/fridolin.parts"
parts=()
tracks_json='[]'
start=0
while IFS=$'\t' read -r seconds heading; do
    parts+=("$tmp/fridolin-$((${#parts[@]} + 1)).wav")
    tracks_json=$(jq -c --arg t "$heading" --argjson ms "$start" '. + [{title: $t, ms: $ms}]' <<<"$tracks_json")
    start=$(awk -v s="$start" -v d="$seconds" 'BEGIN { printf "%d", s + d * 1000 }')
done <"$tmp/fridolin.parts"
sox "${parts[@]}" "$tmp/fridolin.wav"
mp3_voice "$tmp/fridolin.wav" "$root/media/audio/fridolin.mp3"
fridolin_ms=$start

# Wilma: one file per part.
narrate "$here/texts/wolke-wilma.txt" wilma >"$tmp/wilma.parts"
wilma_json='[]'
number=0
while IFS=$'\t' read -r _ heading; do
    number=$((number + 1))
    mp3_voice "$tmp/wilma-$number.wav" "$root/media/audio/wilma-$number.mp3"
    wilma_json=$(jq -c --arg t "$heading" --arg f "wilma-$number.mp3" '. + [{title: $t, file: $f}]' <<<"$wilma_json")
done <"$tmp/wilma.parts"

# ---------------------------------------------------------------- books
xml_escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g'; }
# A book text: "Titel:", "Autor:", "Umschlag:" (an art name), then chapters
# ("= HEADING"), picture lines "[ART] description" and one paragraph per line.
epub() { # TEXT NAME
    local text=$1 name=$2 dir="$tmp/epub-$2" title="" author="" cover="" line number=0 chapter=""
    local manifest="" spine="" navlist="" navpoints="" pictures=""
    mkdir -p "$dir/META-INF" "$dir/OEBPS/bilder"
    printf 'application/epub+zip' >"$dir/mimetype"
    cat >"$dir/META-INF/container.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>
XML
    close_chapter() {
        [ -n "$chapter" ] || return 0
        printf '</section>\n</body>\n</html>\n' >>"$chapter"
    }
    while IFS= read -r line || [ -n "$line" ]; do
        case $line in
            '') ;;
            Titel:*) title=$(printf '%s' "${line#Titel: }" | xml_escape) ;;
            Autor:*) author=$(printf '%s' "${line#Autor: }" | xml_escape) ;;
            Umschlag:*) cover=${line#Umschlag: } ;;
            '= '*)
                close_chapter
                number=$((number + 1))
                chapter="$dir/OEBPS/kapitel-$number.xhtml"
                local heading
                heading=$(printf '%s' "${line#= }" | xml_escape)
                cat >"$chapter" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" lang="de" xml:lang="de">
<head><meta charset="UTF-8"/><title>$heading</title></head>
<body>
<section epub:type="chapter">
<h1>$heading</h1>
XML
                manifest+="    <item id=\"kapitel-$number\" href=\"kapitel-$number.xhtml\" media-type=\"application/xhtml+xml\"/>"$'\n'
                spine+="    <itemref idref=\"kapitel-$number\"/>"$'\n'
                navlist+="      <li><a href=\"kapitel-$number.xhtml\">$heading</a></li>"$'\n'
                navpoints+="    <navPoint id=\"np-$number\" playOrder=\"$number\"><navLabel><text>$heading</text></navLabel><content src=\"kapitel-$number.xhtml\"/></navPoint>"$'\n' ;;
            '['*)
                local art=${line%%]*} alt
                art=${art#[}
                alt=$(printf '%s' "${line#*] }" | xml_escape)
                rsvg-convert -w 640 -h 400 "$here/art/$art.svg" -o "$dir/OEBPS/bilder/$art.png"
                pictures+="    <item id=\"bild-$art\" href=\"bilder/$art.png\" media-type=\"image/png\"/>"$'\n'
                printf '<figure><img src="bilder/%s.png" alt="%s"/></figure>\n' "$art" "$alt" >>"$chapter" ;;
            *) printf '<p>%s</p>\n' "$(printf '%s' "$line" | xml_escape)" >>"$chapter" ;;
        esac
    done <"$text"
    close_chapter
    rsvg-convert -w 760 -h 400 "$here/art/$cover.svg" -o "$dir/OEBPS/bilder/umschlag.png"
    cat >"$dir/OEBPS/nav.xhtml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" lang="de" xml:lang="de">
<head><meta charset="UTF-8"/><title>Inhalt</title></head>
<body>
  <nav epub:type="toc" id="toc"><h1>Inhalt</h1>
    <ol>
$navlist    </ol>
  </nav>
</body>
</html>
XML
    cat >"$dir/OEBPS/toc.ncx" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
  <head><meta name="dtb:uid" content="urn:kestrava-demo:$name"/></head>
  <docTitle><text>$title</text></docTitle>
  <navMap>
$navpoints  </navMap>
</ncx>
XML
    cat >"$dir/OEBPS/content.opf" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid" xml:lang="de">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
    <dc:identifier id="uid">urn:kestrava-demo:$name</dc:identifier>
    <dc:title>$title</dc:title>
    <dc:creator>$author</dc:creator>
    <dc:language>de</dc:language>
    <meta property="dcterms:modified">2026-01-01T00:00:00Z</meta>
  </metadata>
  <manifest>
    <item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
    <item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
    <item id="umschlag" href="bilder/umschlag.png" media-type="image/png" properties="cover-image"/>
$manifest$pictures  </manifest>
  <spine toc="ncx">
    <itemref idref="nav" linear="no"/>
$spine  </spine>
</package>
XML
    # The media type comes first and uncompressed; fixed times make the file reproducible.
    find "$dir" -exec touch -h -d 2026-01-01T00:00:00Z {} +
    (cd "$dir" && zip -q -X -0 "$root/media/books/$name.epub" mimetype \
        && zip -q -X -9 -r "$root/media/books/$name.epub" META-INF OEBPS)
}
epub "$here/texts/lotta-leuchtturm.txt" lotta
epub "$here/texts/robo-ruebe.txt" robo
epub "$here/texts/wolkenbibliothek.txt" wolken

# ---------------------------------------------------------------- catalog
# Sections 1-3 with two folder levels in each; items 101-103 music (103
# without a cover), 201-202 stories, 301-303 books (301 in two folders).
# Item 399 has its article on a host outside the allowed ones, so the catalog
# rules leave it out.
jq -n --arg base "$base" --argjson fridolinTracks "$tracks_json" --argjson fridolinMs "$fridolin_ms" \
    --argjson wilmaParts "$wilma_json" '
def links($files): ($files | map("<li><a href=\"\($base)/media/audio/\(.file)\">\(.title)</a></li>") | join(""));
def folder($id; $parent; $text): {key: "\($id)", value: {id: $id, parent: $parent, label: $text}};
def item($id; $name; $cats; $html; $cover):
  {id: $id, name: $name, url: "https://localhost/jugend/\($id)/", cats: $cats, html: $html}
  + (if $cover == null then {} else {cover: "\($base)/media/covers/\($cover).webp"} end);
def book($id; $name; $cats; $file; $cover; $about):
  item($id; $name; $cats;
       "<p>\($about)</p><p><a href=\"\($base)/media/books/\($file).epub\">E-Book herunterladen</a></p>"; $cover);
{
  sections: [{id: 1, label: "Musik"}, {id: 2, label: "Hörgeschichten"}, {id: 3, label: "E-Books"}],
  folders: ([
    folder(11; 1; "Zum Tanzen"), folder(111; 11; "Fröhliche Rhythmen"),
    folder(12; 1; "Zum Träumen"), folder(121; 12; "Spieluhr &amp; Sterne"),
    folder(21; 2; "Abenteuer"), folder(211; 21; "Im Wald"),
    folder(22; 2; "Zum Einschlafen"), folder(221; 22; "Gute-Nacht-Geschichten"),
    folder(31; 3; "Selbst lesen"), folder(311; 31; "Abenteuer &amp; Fantasie"),
    folder(32; 3; "Zum Vorlesen"), folder(321; 32; "Am Meer")
  ] | from_entries),
  items: [
    item(101; "Sonnentanz"; [111];
         "<p>Drei fröhliche Melodien zum Hüpfen und Tanzen.</p><ol>" + links([
           {file: "sonnentanz-1.mp3", title: "Morgenhüpfer"}, {file: "sonnentanz-2.mp3", title: "Sonnentanz"},
           {file: "sonnentanz-3.mp3", title: "Seifenblasen"}]) + "</ol>"; "sonnentanz"),
    item(102; "Sternenstaub"; [121];
         "<p>Leise Spieluhr-Melodien für den Abend.</p><ol>" + links([
           {file: "sternenstaub-1.mp3", title: "Mondlicht"}, {file: "sternenstaub-2.mp3", title: "Sternenstaub"},
           {file: "sternenstaub-3.mp3", title: "Schlaf gut"}]) + "</ol>"; "sternenstaub"),
    item(103; "Kleine Tonleitern"; [111];
         "<ol>" + links([{file: "tonleiter-1.mp3", title: "C-Dur"}, {file: "tonleiter-2.mp3", title: "a-Moll"}]) + "</ol>";
         null),
    item(201; "Fuchs Fridolin und die Laterne"; [211];
         "<p>Eine Geschichte in \($fridolinTracks | length) Kapiteln.</p>"
         + "<div class=\"kv-album-player\" data-kv-duration-ms=\"\($fridolinMs)\">"
         + "<audio src=\"\($base)/media/audio/fridolin.mp3\" aria-label=\"Fuchs Fridolin und die Laterne\"></audio><ol>"
         + ($fridolinTracks | map("<li data-kv-track-ms=\"\(.ms)\">\(.title)</li>") | join(""))
         + "</ol></div>"; "fridolin"),
    item(202; "Die Wolke Wilma"; [221]; "<p>Eine Gute-Nacht-Geschichte in zwei Teilen.</p><ol>" + links($wilmaParts) + "</ol>";
         "wilma"),
    book(301; "Lotta und der Leuchtturm"; [311, 321]; "lotta"; "lotta-umschlag";
         "In einer Sturmnacht geht das Licht des Leuchtturms aus."),
    book(302; "Robo Rübe gießt den Garten"; [311]; "robo"; "robo-umschlag";
         "Ein selbst gebauter Roboter lernt, wie viel Wasser Blumen brauchen."),
    book(303; "Die Bibliothek in den Wolken"; [311]; "wolken"; "wolken-umschlag";
         "Eine Leiter führt in eine Bibliothek voller ungeschriebener Geschichten."),
    (book(399; "Ein Buch von anderswo"; [31]; "lotta"; "lotta-umschlag"; "Liegt nicht auf den Seiten des Anbieters.")
     | .url = "https://anderswo.example/buch/")
  ]
}' >"$work/catalog.json"

rm -rf "$tmp"
printf '%s\n' "$stamp" >"$work/stamp"
rm -rf "$out"
mv "$work" "$out"
trap - EXIT

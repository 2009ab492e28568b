#!/usr/bin/env python3
"""Writes the licences of everything that the Windows application folder ships,
found from the files themselves, so that none can be forgotten:

- each Qt DLL or plugin by the SBOM of its Qt module (the SPDX documents that
  Qt's build installs in sbom/): the third-party code that it holds (FreeType,
  HarfBuzz, PCRE2, libjpeg, libpng, double-conversion, md4c, ...) with its
  copyright and the texts of its licences from the Qt sources' LICENSES folder;
- the plugins whose SBOM names no third-party code (qtimageformats from
  bookworm is older) by the qt_attribution.json of their bundled library;
- the application's own files (QCoro, gumbo, minizip and zlib built in), the
  compiler's runtime (libstdc++ and libgcc with the GCC Runtime Library
  Exception, winpthreads) and the zlib inside QtCore by the table below.

A file that none of these explains stops the script. Output, in the folder:
  data/assets/licenses/<name>.txt and index.txt   the licence page's entries
  data/assets/licenses/patches/                     the changes made to Qt
  LIZENZEN.txt                                      everything in one text, with
                                                    the offer of the source code,
                                                    for the installer's page
  licenses.py FOLDER CHROOT APP_SOURCE_DIR OPERATOR_EMAIL
"""

import glob
import json
import os
import re
import shutil
import sys

stage, chroot, source_dir, operator_email = sys.argv[1:5]
sources = os.path.join(chroot, "build/sources")
qt_prefix = os.path.join(chroot, "opt/mingw/qt")
licenses_out = os.path.join(stage, "data/assets/licenses")
assets = os.path.join(source_dir, "assets/licenses")
windows = os.path.join(source_dir, "scripts/windows")


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def one(pattern):
    found = sorted(glob.glob(pattern))
    if not found:
        sys.exit(f"licenses.py: nichts gefunden unter {pattern}")
    return found[0]


# --- Qt's SBOM: packages, the files they contain, what they depend on --------
packages = {}  # SPDX id -> {name, licence, copyright, comment, document}
file_package = {}  # file name (lower case) -> package id
depends = {}
for document in glob.glob(os.path.join(qt_prefix, "sbom/*.spdx")):
    module = os.path.basename(document).split("-")[0]  # qtbase, qtdeclarative, ...
    current = None
    current_file = None
    text = read(document)
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("PackageName: "):
            current = {"name": line[13:], "document": module, "comment": "", "copyright": "", "licence": ""}
            current_file = None
        elif line.startswith("SPDXID: ") and current is not None and "id" not in current:
            current["id"] = line[8:]
            packages[current["id"]] = current
        elif line.startswith("PackageLicenseConcluded: ") and current is not None:
            current["licence"] = line.split(": ", 1)[1]
        elif line.startswith(("PackageCopyrightText: <text>", "PackageComment: <text>")) and current is not None:
            key = "copyright" if line.startswith("PackageCopyrightText") else "comment"
            value = line.split("<text>", 1)[1]
            while "</text>" not in value and i + 1 < len(lines):
                i += 1
                value += "\n" + lines[i]
            current[key] = value.split("</text>", 1)[0].strip()
        elif line.startswith("FileName: "):
            current_file = os.path.basename(line[10:]).lower()
            current = None
        elif line.startswith("Relationship: "):
            parts = line[14:].split()
            if len(parts) >= 3:
                a, relation, b = parts[:3]
                if relation == "DEPENDS_ON":
                    depends.setdefault(a, []).append(b)
                elif relation == "CONTAINS" and current_file and b.startswith("SPDXRef-PackagedFile"):
                    file_package[current_file] = a
        i += 1


def third_party(package, seen):
    """The third-party packages that a Qt module or plugin holds, transitively."""
    found = []
    for dependency in depends.get(package, []):
        if dependency in seen:
            continue
        seen.add(dependency)
        # A bundled library is third-party code itself, its sources may name more.
        if "-qt-3rdparty-sources-" in dependency or "-qt-bundled-3rdparty-module-" in dependency:
            found.append(dependency)
        if "-qt-bundled-3rdparty-module-" in dependency or "-qt-module-" in dependency or "-qt-plugin-" in dependency:
            found += third_party(dependency, seen)
        if "-system-3rdparty-WrapZLIB" in dependency:
            found.append("zlib")
    return found


def display_name(package):
    match = re.search(r"^\s*Name:\s*(.+)$", package["comment"], re.M)
    return match.group(1).strip() if match else package["name"].split("_Attribution_")[-1]


def licence_ids(expression):
    """The licences to reproduce: of alternatives the first that is not
    Qt's commercial one, of a conjunction all."""
    expression = expression.replace("(", " ").replace(")", " ")
    alternatives = [a.strip() for a in expression.split(" OR ")]
    chosen = next((a for a in alternatives if not a.startswith("LicenseRef-Qt-Commercial")), alternatives[0])
    ids = []
    for part in chosen.split(" AND "):
        ids += [p.strip() for p in part.split(" WITH ")]
    return [i for i in ids if i and i != "NOASSERTION"]


def licence_text(identifier, module):
    for folder in [os.path.join(sources, f"qt6-{module[2:]}-*" if module.startswith("qt") else module),
                   os.path.join(sources, "qt6-base-*")]:
        for candidate in glob.glob(os.path.join(folder, "LICENSES", identifier + ".txt")):
            return read(candidate).strip()
    sys.exit(f"licenses.py: kein Text der Lizenz {identifier}")


# The credit lines that these licences ask for in the documentation.
credits = {
    "FreeType": "Portions of this software are copyright © 2024 The FreeType Project (www.freetype.org). "
                "All rights reserved.",
    "libjpeg": "This software is based in part on the work of the Independent JPEG Group.",
}

entries = {}  # name -> text
files_of = {}  # name -> the file it keeps (the delivered assets keep theirs)
sources_used = set()


def add(name, text, file=None):
    if name not in entries:
        entries[name] = text.strip() + "\n"
        if file:
            files_of[name] = file


def add_qt_package(package_id):
    package = packages[package_id]
    name = display_name(package)
    parts = [name]
    for key, line in credits.items():
        if name.lower().startswith(key.lower()):
            parts.append(line)
    if package["copyright"] and package["copyright"] != "NOASSERTION":
        parts.append(package["copyright"])
    ids = licence_ids(package["licence"])
    if ids:
        parts.append("Lizenz: " + " und ".join(ids))
    texts = attribution_texts(package)
    if not texts:
        texts = [licence_text(identifier, package["document"]) for identifier in ids]
    parts += texts
    add(name, "\n\n".join(parts))


def attribution_texts(package):
    """The licence files that the package's qt_attribution.json names, which
    carry its own copyright lines; none when it names none."""
    match = re.search(r"Information extracted from:\s*/src_dir/([^/\s]+)/(\S+qt_attribution\.json)", package["comment"])
    if not match:
        return []
    module, path = match.groups()
    folder = glob.glob(os.path.join(sources, f"qt6-{module[2:]}-*"))
    if not folder:
        return []
    attribution_file = os.path.join(folder[0], path)
    if not os.path.exists(attribution_file):
        return []
    attribution = json.loads(read(attribution_file), strict=False)
    if isinstance(attribution, list):
        index = re.search(r"Entry index:\s*(\d+)", package["comment"])
        attribution = attribution[int(index.group(1)) if index else 0]
    files = attribution.get("LicenseFiles") or ([attribution["LicenseFile"]] if attribution.get("LicenseFile") else [])
    texts = []
    for file in files:
        full = os.path.join(os.path.dirname(attribution_file), file)
        if os.path.exists(full):
            texts.append(read(full).strip())
    return texts


def add_asset(name, file):
    add(name, read(os.path.join(assets, file)), file)


def add_zlib():
    zlib = one(os.path.join(sources, "zlib-*"))
    readme = read(os.path.join(zlib, "README"))
    notice = readme[readme.index("Copyright notice:"):].split("\n", 1)[1]
    add("zlib", "zlib\n\n" + notice.strip())


def add_gcc_runtime():
    copyright_file = read(os.path.join(chroot, "usr/share/doc/gcc-mingw-w64-base/copyright"))
    start = copyright_file.index("GCC RUNTIME LIBRARY EXCEPTION")
    last = "requirements of the license of GCC."
    exception = copyright_file[start:copyright_file.index(last, start) + len(last)].strip()
    gpl = read(os.path.join(chroot, "usr/share/common-licenses/GPL-3")).strip()
    add("GCC-Laufzeitbibliotheken (libstdc++, libgcc)",
        "GCC-Laufzeitbibliotheken (libstdc++, libgcc)\n\nCopyright (C) Free Software Foundation, Inc.\n\n"
        "Lizenz: GPL-3.0-or-later WITH GCC-exception-3.1\n\n" + exception + "\n\n" + gpl)
    sources_used.add("gcc-mingw-w64")


def add_winpthreads():
    copyright_file = read(os.path.join(chroot, "usr/share/doc/mingw-w64-common/copyright"))
    lockless = copyright_file.index("License: BSD-3-clause-Lockless")
    lockless_text = copyright_file[lockless:copyright_file.index("\n\nFiles:", lockless)]
    lockless_text = "\n".join(line[1:] if line.startswith(" ") else line
                              for line in lockless_text.split("\n")[1:]).replace("\n.\n", "\n\n")
    mit = licence_text("MIT", "qtbase")
    add("winpthreads (mingw-w64)",
        "winpthreads (mingw-w64)\n\nCopyright (c) 2011-2016 mingw-w64 project\n\nLizenz: MIT\n\n" + mit
        + "\n\npthread.h und pthread_compat.h: Copyright (c) 2010 Lockless Inc.\n\n" + lockless_text.strip())
    sources_used.add("mingw-w64")


def add_webp():
    folder = one(os.path.join(sources, "qt6-imageformats-*/src/3rdparty/libwebp"))
    attribution = json.loads(read(os.path.join(folder, "qt_attribution.json")))
    add(attribution["Name"], "\n\n".join([attribution["Name"], attribution["Copyright"],
                                          "Lizenz: " + attribution["LicenseId"],
                                          read(os.path.join(folder, attribution["LicenseFile"]))]))


# --- every shipped file ------------------------------------------------------
ours = {
    "kestrava_jugend.exe": [],
    "app.dll": ["QCoro", "gumbo"],
    "app_audio.dll": [],
    "app_reader.dll": [],
    "kestrava_player.dll": ["QCoro"],
    "kestrava_epub.dll": ["QCoro", "gumbo", "minizip"],
    "kestrava_speech.dll": ["QCoro"],
}
unexplained = []
shipped = 0
add_asset("Qt", "Qt.txt")
for root, _, files in os.walk(stage):
    for file in files:
        if not file.lower().endswith((".dll", ".exe")):
            continue
        shipped += 1
        lower = file.lower()
        if lower in ours:
            for name in ours[lower]:
                if name == "minizip":
                    add_asset("minizip", "minizip.txt")
                    add_zlib()
                else:
                    add_asset(name, f"{name}.txt")
        elif lower in ("libstdc++-6.dll", "libgcc_s_seh-1.dll"):
            add_gcc_runtime()
        elif lower == "libwinpthread-1.dll":
            add_winpthreads()
        elif lower == "qwebp.dll":
            add_webp()
        elif lower in file_package:
            for dependency in third_party(file_package[lower], set()):
                if dependency == "zlib":
                    add_zlib()
                else:
                    add_qt_package(dependency)
        else:
            unexplained.append(os.path.relpath(os.path.join(root, file), stage))
if unexplained:
    sys.exit("licenses.py: keine Lizenz bekannt für " + ", ".join(sorted(unexplained)))

# --- the changes made to Qt, and the offer of the source ----------------------
os.makedirs(os.path.join(licenses_out, "patches"), exist_ok=True)
patches = sorted(glob.glob(os.path.join(windows, "*.patch")))
for patch in patches:
    shutil.copy(patch, os.path.join(licenses_out, "patches"))
versions = []
for folder in sorted(glob.glob(os.path.join(sources, "*-*"))):
    base = os.path.basename(folder)
    if base != "download":
        versions.append(base)
offer = "\n".join([
    "Quelltext von Qt und den Bibliotheken",
    "",
    "Qt wird unter der GNU Lesser General Public License, Version 3, genutzt. Den vollständigen Quelltext "
    "von Qt und der anderen hier genannten Bibliotheken, aus dem dieses Programm gebaut ist, erhalten Sie "
    "auf Anfrage an " + operator_email + " (drei Jahre lang nach der letzten Auslieferung dieser Version, "
    "gegen nicht mehr als die Kosten des Versands). Er besteht aus diesen Quellpaketen von Debian "
    "(deb.debian.org, Quelltexte der Ausgaben trixie und bookworm):",
    "",
    *("  " + version for version in versions),
    "  gcc-mingw-w64, mingw-w64 (die Laufzeitbibliotheken des Compilers)",
    "",
    "mit diesen Änderungen, die im Programmordner unter data\\assets\\licenses\\patches liegen:",
    "",
    *("  " + os.path.basename(patch) for patch in patches),
    "",
    "Sie dürfen Qt durch eine eigene, geänderte Fassung derselben Version ersetzen: die Qt-Bibliotheken "
    "liegen als eigene DLL-Dateien im Programmordner.",
])
add("Quelltext von Qt und den Bibliotheken", offer)

# --- output --------------------------------------------------------------------
os.makedirs(licenses_out, exist_ok=True)
names = ["Qt"] + sorted((n for n in entries if n != "Qt"), key=str.lower)
index = []
taken = {f.lower() for f in files_of.values()}
for position, name in enumerate(names):
    file = files_of.get(name)
    if not file:
        # Windows does not tell upper from lower case in file names.
        slug = re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-") or "lizenz"
        file = f"{slug}.txt"
        while file.lower() in taken:
            file = f"{slug}-{position}.txt"
        taken.add(file.lower())
    with open(os.path.join(licenses_out, file), "w", encoding="utf-8") as f:
        f.write(entries[name])
    index.append(f"{name}\t{file}")
with open(os.path.join(licenses_out, "index.txt"), "w", encoding="utf-8") as f:
    f.write("\n".join(index) + "\n")
# With a byte order mark, so that the installer's page and Notepad read it as UTF-8.
with open(os.path.join(stage, "LIZENZEN.txt"), "w", encoding="utf-8-sig", newline="\r\n") as f:
    f.write("KESTRAVA Dadoro- und Rozidizazeririz: Lizenzen der enthaltenen Open-Source-Bestandteile\n\n")
    f.write("Die Schrift Bricolage Grotesque steht unter der SIL Open Font License 1.1 "
            "(data\\assets\\fonts\\OFL.txt).\n\n")
    for name in names:
        f.write("=" * 78 + "\n" + entries[name] + "\n")
print(f"{len(names)} Lizenzeinträge für {shipped} ausgelieferte Programmdateien")

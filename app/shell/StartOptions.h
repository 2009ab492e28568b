#pragma once

#include "catalog/Sections.h"
#include "legal/LegalDocuments.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrava {

// Where the home screen starts, from the application's arguments:
//   --section SLUG     the section with this slug ("musik", "hoergeschichten", "ebooks")
//   --folder ID,ID,…   within it, the folders with these ids, topmost first
//   --entry SLUG       the screen of the section's entry with this slug
//   --reader           for an entry of the books section: its reader, too
//   --play             for an entry of music or stories: its album screen starts playing it
//   --back             with --play: once it plays, back to the home screen
//   --legal NAME       a legal page on top of the home screen ("impressum",
//                      "nutzungsbedingungen", "datenschutz", "lizenzen")
// Other arguments are left to others.
struct StartOptions
{
    std::optional<YouthSection> section;
    QList<qint64> folderIds;
    QString entrySlug;
    bool openReader = false;
    bool startPlayback = false;
    bool backWhenPlaying = false;
    std::optional<LegalDocument> legalDocument;
    QString error; // set when the arguments cannot be read

    static StartOptions parse(const QStringList &arguments);
};

} // namespace kestrava

#pragma once

#include "catalog/Sections.h"
#include "legal/LegalDocuments.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kestrava {

// Where the home screen starts, from the application's arguments:
//   --section SLUG     the section with this slug ("musik", "hoergeschichten", "ebooks")
//   --folder ID,ID,…   within it, the folders with these ids, topmost first
//   --entry SLUG       the screen of the section's entry with this slug
//   --reader           for an entry of the books section: its reader, too
//   --play             for an entry of music or stories: its album screen starts playing it
//   --back             with --play: once it plays, back to the home screen
//   --track N          with --play: it starts at its Nth track, as if picked in the list
//   --save             for an entry of music or stories: its album screen saves
//                      it for listening offline
//   --search TEXT      the home screen with TEXT typed into its search
//   --legal NAME       a legal page on top of the home screen ("impressum",
//                      "nutzungsbedingungen", "datenschutz", "lizenzen")
//   --read-titles      "Titel vorlesen" on from the start (TitleSpeaker.h)
//   --settings         the screen „Einstellungen“ on top of the home screen
// Other arguments are left to others. The screens receive the options as one
// value, from the application entry through the root to the home screen.
struct StartOptions
{
    Q_GADGET
    QML_VALUE_TYPE(startOptions)
    QML_UNCREATABLE("Die Startoptionen kommen von der Befehlszeile.")
    // The section's position in section order; -1: the overview.
    Q_PROPERTY(int section READ sectionPosition CONSTANT)
    // The folder ids within the section, topmost first.
    Q_PROPERTY(QVariantList folders READ folderList CONSTANT)
    // The slug of the section's entry to open; empty: none.
    Q_PROPERTY(QString entry MEMBER entrySlug CONSTANT)
    Q_PROPERTY(bool reader MEMBER openReader CONSTANT)
    Q_PROPERTY(bool play MEMBER startPlayback CONSTANT)
    Q_PROPERTY(bool back MEMBER backWhenPlaying CONSTANT)
    // The track to start at, from 1; 0: the album's start.
    Q_PROPERTY(int track MEMBER startTrack CONSTANT)
    Q_PROPERTY(bool save MEMBER saveOffline CONSTANT)
    // The query to search for; empty: none.
    Q_PROPERTY(QString search MEMBER searchQuery CONSTANT)
    // The legal document (LegalTexts.Document) to show on top; -1: none.
    Q_PROPERTY(int legal READ legalPosition CONSTANT)
    Q_PROPERTY(bool readTitles MEMBER readTitles CONSTANT)
    Q_PROPERTY(bool settings MEMBER openSettings CONSTANT)

public:
    std::optional<YouthSection> section;
    QList<qint64> folderIds;
    QString entrySlug;
    bool openReader = false;
    bool startPlayback = false;
    bool backWhenPlaying = false;
    int startTrack = 0;
    bool saveOffline = false;
    QString searchQuery;
    std::optional<LegalDocument> legalDocument;
    bool readTitles = false;
    bool openSettings = false;
    QString error; // set when the arguments cannot be read

    static StartOptions parse(const QStringList &arguments);

    int sectionPosition() const;
    QVariantList folderList() const;
    int legalPosition() const { return legalDocument ? int(*legalDocument) : -1; }

    bool operator==(const StartOptions &) const = default;
};

} // namespace kestrava

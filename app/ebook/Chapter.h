#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrava {

// One chapter of a book, as the reader shows it. An immutable value, shared freely.
struct Chapter
{
    QString id;             // idref of the spine entry it comes from; the reading position names chapters by it
    QStringList paragraphs; // HTML fragments, one per child element of the chapter's container; never empty
    QString title;          // heading text, "Cover" or "Abschnitt <n>"; may be empty

    bool operator==(const Chapter &) const = default;
};

// How the chapters come out of the complete bytes of an EPUB file (parseEpub):
// a pure function that may run on any thread and throws the reader's errors.
using ChapterExtraction = QList<Chapter> (*)(const QByteArray &bytes);

} // namespace kestrava

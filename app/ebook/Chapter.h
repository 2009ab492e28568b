#pragma once

#include "ebook/BookPictures.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kestrava {

// One chapter of a book, as the reader shows it. An immutable value, shared freely.
struct Chapter
{
    QString id;             // idref of the spine entry it comes from; the reading position names chapters by it
    QStringList paragraphs; // HTML fragments, one per child element of the chapter's container; never empty
    QString title;          // heading text, "Cover" or "Abschnitt <n>"; may be empty
    // The book's pictures, shared by all its chapters, when the paragraphs
    // refer to them (BookPictures::reference); none when every paragraph
    // carries its pictures itself.
    std::shared_ptr<const BookPictures> pictures;

    // The paragraphs as they show: every picture inline as a data URI.
    QStringList inlineParagraphs() const;

    // Chapters are equal when they show the same: id, title and inline paragraphs.
    bool operator==(const Chapter &other) const;
};

// How the chapters come out of the complete bytes of an EPUB file (parseEpub):
// a pure function that may run on any thread and throws the reader's errors.
using ChapterExtraction = QList<Chapter> (*)(const QByteArray &bytes);

} // namespace kestrava

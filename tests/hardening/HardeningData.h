#pragma once

// The contents that the crash test's saver program writes and the test
// expects: two catalog documents and two EPUB files of a few megabytes, which
// differ all along their length so that a file made of parts of both (or of a
// part of one) is told apart from either; the stale local copy that makes the
// book cache download again; and reading positions of different lengths.

#include "EpubFixture.h"
#include "reading/ReadingPosition.h"
#include "support/TestFolder.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>

namespace hardening {

inline const QString bookKey = QStringLiteral("jugend-301");

inline QString catalogPath(int version)
{
    return version == 0 ? QStringLiteral("/katalog/a") : QStringLiteral("/katalog/b");
}

inline QString bookPath(int version)
{
    return version == 0 ? QStringLiteral("/media/books/a.epub") : QStringLiteral("/media/books/b.epub");
}

// Letters that JSON carries as they are, drawn from a fixed seed.
inline QByteArray letters(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char('a' + random.bounded(26));
    return bytes;
}

inline QByteArray noise(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// The test catalog, its links on the server at `port`, with an extra member
// (ignored by the store) that makes it a few megabytes long.
inline QByteArray catalog(int version, const QByteArray &port)
{
    QByteArray document = testing::readFile(KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/youth-catalog.json");
    document.replace("PORT", port);
    if (version == 1)
        document.replace("Das Baumhaus", "Das neue Baumhaus");
    const QByteArray padding = letters(version == 0 ? 3'000'000 : 2'400'000, 11 + version);
    const qsizetype open = document.indexOf('{');
    document.insert(open + 1, "\n \"fuellung\": \"" + padding + "\",");
    return document;
}

// A one-chapter book with a megabyte or two of incompressible data beside it.
inline QByteArray book(int version)
{
    const QString chapter = version == 0 ? QStringLiteral("<h1>Der Plan</h1><p>Mia sammelt Bretter.</p>")
                                         : QStringLiteral("<h1>Das Dach</h1><p>Ole holt Nägel.</p>");
    return testing::bookOf({{"plan", chapter}},
                           QStringLiteral(
                               "<item id=\"fuellung\" href=\"fuellung.bin\" media-type=\"application/octet-stream\"/>"),
                           {{"OEBPS/fuellung.bin", noise(version == 0 ? 1'600'000 : 1'100'000, 21 + version)}});
}

// What the saver writes over the local copy before each opening: no EPUB.
inline QByteArray staleCopy()
{
    return QByteArray("veraltete Kopie ") + letters(64'000, 31);
}

inline QList<kestrava::ReadingPosition> positions()
{
    QList<kestrava::ReadingPosition> list;
    for (int i = 0; i < 5; ++i)
        list.append({QStringLiteral("kapitel-") + QString::fromLatin1(letters(i * 700, 41 + i)), qint64(i * 37)});
    return list;
}

} // namespace hardening

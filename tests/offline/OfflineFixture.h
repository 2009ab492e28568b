#pragma once

// What the tests of the saved audio share: albums of files served by the
// loopback server, and a look at an album's folder.

#include "catalog/CatalogRecords.h"
#include "offline/AlbumManifest.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace testing {

// Bytes that no other file of the test has: `size` of them from `seed`.
inline QByteArray audioBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    for (qsizetype i = size / 4 * 4; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

inline kestrava::CatalogEntry albumOf(const QString &slug, const QList<QUrl> &files)
{
    kestrava::CatalogEntry entry;
    entry.slug = slug;
    entry.title = QStringLiteral("Album ") + slug;
    entry.article = QUrl(QStringLiteral("https://localhost/jugend/") + slug + u'/');
    for (const QUrl &url : files) {
        kestrava::AudioSource source;
        source.url = url;
        entry.audio.append(source);
    }
    return entry;
}

// The names in an album's folder of downloads that are not whole.
inline QStringList partsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.teil"), QStringLiteral("*.teil.json")}, QDir::Files);
}

} // namespace testing

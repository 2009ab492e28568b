#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <limits>
#include <memory>

namespace kestrava::epub {

// Far above any real book, so that only a hostile archive (a ZIP bomb) reaches it.
inline constexpr qint64 defaultInflationLimit = qint64(512) * 1024 * 1024;
// Far above any real package document or table of contents; XML beyond it
// would cost many times its size in memory once parsed.
inline constexpr qint64 maxMarkupSize = qint64(16) * 1024 * 1024;
// Above the chapter documents of real books, single-file books and
// dictionaries among them. A large chapter is parsed piece by piece, so its
// cost stays a small multiple of its size.
inline constexpr qint64 maxChapterSize = qint64(64) * 1024 * 1024;

class ZipArchive;

// One entry of a ZIP archive held in memory. Its bytes are inflated only when
// they are read, and every read counts against the archive's inflation limit.
class ArchiveEntry
{
public:
    // The stored name, decoded as UTF-8 (malformed sequences substituted).
    const QString &name() const { return m_name; }
    // The uncompressed size that the archive's directory claims.
    qint64 declaredSize() const { return m_declaredSize; }

    // Inflates the entry. Throws ArchiveError when the data are damaged, the
    // entry is larger than maxSize, or the archive's inflation limit would be
    // exceeded.
    QByteArray bytes(qint64 maxSize = std::numeric_limits<qint64>::max()) const;

private:
    friend class ZipArchive;
    struct State;

    std::shared_ptr<State> m_state;
    QString m_name;
    qint64 m_declaredSize = 0;
    quint64 m_directoryOffset = 0;
    quint64 m_fileNumber = 0;
};

// A ZIP archive decoded from bytes in memory: its entries in the order of the
// archive's central directory. Copies share the archive and its inflation
// count; an archive and its entries belong to one thread.
class ZipArchive
{
public:
    // Reads the archive's directory. Throws ArchiveError when the bytes are not
    // a readable ZIP archive.
    static ZipArchive open(const QByteArray &bytes, qint64 inflationLimit = defaultInflationLimit);

    const QList<ArchiveEntry> &entries() const { return m_entries; }
    // Bytes inflated from all entries so far.
    qint64 inflatedBytes() const;

private:
    std::shared_ptr<ArchiveEntry::State> m_state;
    QList<ArchiveEntry> m_entries;
};

} // namespace kestrava::epub

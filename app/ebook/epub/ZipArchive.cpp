#include "ebook/epub/ZipArchive.h"

#include "ebook/epub/EpubError.h"

#include <QBuffer>
#include <QStringDecoder>

#include <quazip/quazip.h>
#include <quazip/unzip.h>

namespace kestrava::epub {

// The decoder behind all entries of one archive. minizip keeps one current
// entry, so reads of different entries take turns on it.
struct ArchiveEntry::State
{
    QByteArray bytes;
    QBuffer buffer;
    QuaZip zip;
    qint64 inflationLimit = 0;
    qint64 inflated = 0;

    State(const QByteArray &archiveBytes, qint64 limit)
        : bytes(archiveBytes)
        , zip(&buffer)
        , inflationLimit(limit)
    {
        buffer.setData(bytes);
    }
};

namespace {

QString limitMessage(qint64 limit)
{
    return QStringLiteral("the archive inflates to more than %1 bytes").arg(limit);
}

// Closes the current entry on every way out of a read.
class CurrentEntry
{
public:
    explicit CurrentEntry(unzFile file)
        : m_file(file)
    {
    }
    ~CurrentEntry()
    {
        if (m_open)
            unzCloseCurrentFile(m_file);
    }
    bool open()
    {
        m_open = unzOpenCurrentFile(m_file) == UNZ_OK;
        return m_open;
    }
    // Closing checks the entry's checksum once all of it has been read.
    int close()
    {
        m_open = false;
        return unzCloseCurrentFile(m_file);
    }

private:
    unzFile m_file;
    bool m_open = false;
};

} // namespace

QByteArray ArchiveEntry::bytes(qint64 maxSize) const
{
    State &state = *m_state;
    const ArchiveError tooLarge(QStringLiteral("entry %1 is larger than %2 bytes").arg(m_name).arg(maxSize));
    if (m_declaredSize > maxSize)
        throw tooLarge;
    const qint64 remaining = state.inflationLimit - state.inflated;
    if (m_declaredSize > remaining)
        throw ArchiveError(limitMessage(state.inflationLimit));

    unzFile file = state.zip.getUnzFile();
    unz64_file_pos position{m_directoryOffset, m_fileNumber};
    if (unzGoToFilePos64(file, &position) != UNZ_OK)
        throw ArchiveError(QStringLiteral("entry %1 cannot be found").arg(m_name));
    CurrentEntry entry(file);
    if (!entry.open())
        throw ArchiveError(QStringLiteral("entry %1 cannot be opened").arg(m_name));

    QByteArray result;
    // The declared size may lie; it only sizes the first allocation.
    result.reserve(qMin<qint64>(m_declaredSize, qint64(16) * 1024 * 1024));
    char chunk[64 * 1024];
    for (;;) {
        const int read = unzReadCurrentFile(file, chunk, sizeof chunk);
        if (read < 0)
            throw ArchiveError(QStringLiteral("entry %1 is damaged").arg(m_name));
        if (read == 0)
            break;
        if (read > state.inflationLimit - state.inflated)
            throw ArchiveError(limitMessage(state.inflationLimit));
        if (read > maxSize - result.size())
            throw tooLarge;
        state.inflated += read;
        result.append(chunk, read);
    }
    if (entry.close() != UNZ_OK)
        throw ArchiveError(QStringLiteral("entry %1 is damaged (checksum mismatch)").arg(m_name));
    return result;
}

ZipArchive ZipArchive::open(const QByteArray &bytes, qint64 inflationLimit)
{
    ZipArchive archive;
    archive.m_state = std::make_shared<ArchiveEntry::State>(bytes, inflationLimit);
    QuaZip &zip = archive.m_state->zip;
    if (!zip.open(QuaZip::mdUnzip)) {
        // minizip cannot open an archive that is nothing but an empty directory.
        if (bytes.startsWith(QByteArrayView("PK\x05\x06")) && bytes.size() >= 22 && bytes[10] == 0 && bytes[11] == 0)
            return archive;
        throw ArchiveError(QStringLiteral("not a readable ZIP archive"));
    }

    unzFile file = zip.getUnzFile();
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(file, &global) != UNZ_OK)
        throw ArchiveError(QStringLiteral("not a readable ZIP archive"));
    if (global.number_entry == 0)
        return archive;

    const ArchiveError damaged(QStringLiteral("the ZIP directory is damaged"));
    int status = unzGoToFirstFile(file);
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw damaged;
        QByteArray rawName(qsizetype(info.size_filename), Qt::Uninitialized);
        if (unzGetCurrentFileInfo64(file, &info, rawName.data(), uLong(rawName.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            throw damaged;
        unz64_file_pos position{};
        if (unzGetFilePos64(file, &position) != UNZ_OK)
            throw damaged;

        ArchiveEntry entry;
        entry.m_state = archive.m_state;
        entry.m_name = QStringDecoder(QStringDecoder::Utf8).decode(rawName);
        entry.m_declaredSize = qint64(qMin<quint64>(info.uncompressed_size, quint64(std::numeric_limits<qint64>::max())));
        entry.m_directoryOffset = position.pos_in_zip_directory;
        entry.m_fileNumber = position.num_of_file;
        archive.m_entries.append(std::move(entry));
        status = unzGoToNextFile(file);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE)
        throw damaged;
    return archive;
}

qint64 ZipArchive::inflatedBytes() const
{
    return m_state->inflated;
}

} // namespace kestrava::epub

/*
 * Reads ZIP archives from memory by giving minizip file callbacks that work on a byte array.
 * Opening walks the central directory once and notes each entry's name, claimed size and position;
 * nothing is inflated until an entry is read. A read moves the one shared minizip handle to the
 * noted position and inflates in chunks, checking the caller's size limit and the archive's total.
 * Entries share ownership of the decoder state, so they stay readable after their ZipArchive is
 * gone.
 */
#include "ebook/epub/ZipArchive.h"

#include "ebook/epub/EpubError.h"

#include <QStringDecoder>

#include <minizip/unzip.h>

#include <cstring>

namespace kestrava::epub {

namespace {

// The archive's bytes as minizip's file: reads and seeks on memory, nothing
// written.
struct MemoryFile
{
    const char *data = nullptr;
    quint64 size = 0;
    quint64 position = 0;
};

// The opaque pointer set in State's constructor is the MemoryFile itself. It is returned as the
// stream, so the read, tell and seek callbacks all work on that one object.
voidpf openMemory(voidpf opaque, const void *, int)
{
    auto *file = static_cast<MemoryFile *>(opaque);
    file->position = 0;
    return file;
}

uLong readMemory(voidpf, voidpf stream, void *buffer, uLong size)
{
    auto *file = static_cast<MemoryFile *>(stream);
    // A read near the end is cut short: with size 100 and position 90, a request for 40 bytes
    // copies 10. The subtraction cannot wrap, because position never exceeds size.
    const quint64 count = qMin<quint64>(size, file->size - file->position);
    std::memcpy(buffer, file->data + file->position, count);
    file->position += count;
    return uLong(count);
}

uLong writeMemory(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T tellMemory(voidpf, voidpf stream)
{
    return static_cast<MemoryFile *>(stream)->position;
}

long seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *file = static_cast<MemoryFile *>(stream);
    quint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = file->size; break;
    default: return -1;
    }
    // Comparing with the space left, rather than adding first, avoids overflow and keeps position
    // within size. With size 100 and position 40, a relative seek by 60 lands on 100 and one by 61
    // fails. Offsets are unsigned, so from the end only 0 is accepted.
    if (offset > file->size - base)
        return -1;
    file->position = base + offset;
    return 0;
}

int closeMemory(voidpf, voidpf)
{
    return 0;
}

int memoryError(voidpf, voidpf)
{
    return 0;
}

} // namespace

// The decoder behind all entries of one archive. minizip keeps one current
// entry, so reads of different entries take turns on it.
struct ArchiveEntry::State
{
    // Keeps the buffer alive for as long as file.data points into it.
    QByteArray bytes;
    MemoryFile file;
    unzFile zip = nullptr;
    qint64 inflationLimit = 0;
    qint64 inflated = 0;

    State(const QByteArray &archiveBytes, qint64 limit)
        : bytes(archiveBytes)
        , inflationLimit(limit)
    {
        file.data = bytes.constData();
        file.size = quint64(bytes.size());
        zlib_filefunc64_def functions{};
        functions.zopen64_file = &openMemory;
        functions.zread_file = &readMemory;
        functions.zwrite_file = &writeMemory;
        functions.ztell64_file = &tellMemory;
        functions.zseek64_file = &seekMemory;
        functions.zclose_file = &closeMemory;
        functions.zerror_file = &memoryError;
        // minizip keeps this address, so a State must not move; that is why copying is deleted.
        functions.opaque = &file;
        // minizip wants a name to open; the functions above ignore it.
        zip = unzOpen2_64("", &functions);
    }
    ~State()
    {
        if (zip != nullptr)
            unzClose(zip);
    }
    State(const State &) = delete;
    State &operator=(const State &) = delete;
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
        // Cleared before the call, so that the destructor does not close the entry a second time,
        // even when closing reports an error.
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
    // Both tests on the declared size refuse an entry before any inflating. The loop below repeats
    // them on the bytes that really come out.
    if (m_declaredSize > maxSize)
        throw tooLarge;
    const qint64 remaining = state.inflationLimit - state.inflated;
    if (m_declaredSize > remaining)
        throw ArchiveError(limitMessage(state.inflationLimit));

    // The handle may stand on another entry after an earlier read, so each read first goes back to
    // the position noted by ZipArchive::open.
    unzFile file = state.zip;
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
        // With a limit of 100 and 70 bytes already inflated, an entry that declares 20 passes the
        // test above, but a chunk of 40 fails here because only 30 remain. Nothing of the failing
        // chunk is counted or appended.
        if (read > state.inflationLimit - state.inflated)
            throw ArchiveError(limitMessage(state.inflationLimit));
        if (read > maxSize - result.size())
            throw tooLarge;
        // Counted chunk by chunk, so a read that fails later has still used up part of the
        // archive's limit.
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
    unzFile file = archive.m_state->zip;
    if (file == nullptr) {
        // minizip cannot open an archive that is nothing but an empty directory.
        if (bytes.startsWith(QByteArrayView("PK\x05\x06")) && bytes.size() >= 22 && bytes[10] == 0 && bytes[11] == 0)
            return archive;
        throw ArchiveError(QStringLiteral("not a readable ZIP archive"));
    }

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
        // The first call only learns the length of the name; the second fills a buffer of exactly
        // that length.
        QByteArray rawName(qsizetype(info.size_filename), Qt::Uninitialized);
        if (unzGetCurrentFileInfo64(file, &info, rawName.data(), uLong(rawName.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            throw damaged;
        unz64_file_pos position{};
        if (unzGetFilePos64(file, &position) != UNZ_OK)
            throw damaged;

        ArchiveEntry entry;
        entry.m_state = archive.m_state;
        entry.m_name = QStringDecoder(QStringDecoder::Utf8).decode(rawName);
        // Capped so that a huge unsigned size does not turn negative, which would slip past the
        // size tests in ArchiveEntry::bytes.
        entry.m_declaredSize = qint64(qMin<quint64>(info.uncompressed_size, quint64(std::numeric_limits<qint64>::max())));
        entry.m_directoryOffset = position.pos_in_zip_directory;
        entry.m_fileNumber = position.num_of_file;
        archive.m_entries.append(std::move(entry));
        status = unzGoToNextFile(file);
    }
    // Only running off the end of the list is a normal finish; any other status means that the
    // walk broke off early.
    if (status != UNZ_END_OF_LIST_OF_FILE)
        throw damaged;
    return archive;
}

qint64 ZipArchive::inflatedBytes() const
{
    return m_state->inflated;
}

} // namespace kestrava::epub

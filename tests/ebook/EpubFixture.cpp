/*
 * Builds ZIP archives and small EPUB books in memory for tests. A ZipWriter collects entries, and
 * finish() runs them through minizip, whose file callbacks work on a growing byte array instead of
 * a file. The EPUB helpers build on each other: bookOf() makes chapters, manifest and spine,
 * packageXml() wraps the latter two, and epubOf() adds the container files and packs everything.
 * Separately, deflatedZeros() makes a long compressed run of zeros with its checksum, in the raw
 * form that addDeflated() takes.
 */
#include "EpubFixture.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <cstring>

namespace testing {

namespace {

// A growing archive in memory as minizip's file to write.
struct MemoryArchive
{
    QByteArray bytes;
    // Shared by reading and writing, and moved by seeking.
    qsizetype position = 0;
};

// The returned pointer becomes the stream argument of the other callbacks, so they all work on the
// archive that finish() put into opaque.
voidpf openArchive(voidpf opaque, const void *, int)
{
    return opaque;
}

uLong readArchive(voidpf, voidpf stream, void *buffer, uLong size)
{
    auto *archive = static_cast<MemoryArchive *>(stream);
    // Near the end fewer bytes are delivered than asked for: with 100 bytes and position 90, a
    // request for 20 gives 10.
    const qsizetype count = qMin<qsizetype>(qsizetype(size), archive->bytes.size() - archive->position);
    std::memcpy(buffer, archive->bytes.constData() + archive->position, size_t(count));
    archive->position += count;
    return uLong(count);
}

uLong writeArchive(voidpf, voidpf stream, const void *buffer, uLong size)
{
    auto *archive = static_cast<MemoryArchive *>(stream);
    const qsizetype end = archive->position + qsizetype(size);
    // Grows only when the write passes the end, because minizip goes back to fill in sizes and
    // checksums in headers. With 100 bytes and position 20, writing 10 replaces bytes 20 to 29 and
    // the size stays 100.
    if (end > archive->bytes.size())
        archive->bytes.resize(end);
    std::memcpy(archive->bytes.data() + archive->position, buffer, size);
    archive->position = end;
    return size;
}

ZPOS64_T tellArchive(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<MemoryArchive *>(stream)->position);
}

long seekArchive(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *archive = static_cast<MemoryArchive *>(stream);
    // The offset counts from the current position, the end or the start, so offset 0 from the end
    // gives the archive's size.
    const qsizetype base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? archive->position
                           : origin == ZLIB_FILEFUNC_SEEK_END ? archive->bytes.size()
                                                              : 0;
    archive->position = base + qsizetype(offset);
    return 0;
}

int closeArchive(voidpf, voidpf)
{
    // Nothing is released here: the archive belongs to finish(), which still reads its bytes after
    // zipClose().
    return 0;
}

int archiveError(voidpf, voidpf)
{
    return 0;
}

// Bit 11 of the general purpose flags: the names are UTF-8.
constexpr uLong utf8Names = 1 << 11;

} // namespace

ZipWriter &ZipWriter::add(const QString &name, const QByteArray &bytes, bool compressed)
{
    // Entries are only queued and keep their order, on which epubOf() relies.
    m_entries.append({name, bytes, compressed});
    return *this;
}

// The data must be raw deflate output. The checksum and the uncompressed size go into the archive
// as given, without being compared with the data, so they may differ from it.
ZipWriter &ZipWriter::addDeflated(const QString &name, const QByteArray &deflated, quint32 crc, qint64 declaredSize)
{
    m_entries.append({name, deflated, true, true, crc, declaredSize});
    return *this;
}

QByteArray ZipWriter::finish() const
{
    MemoryArchive archive;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &openArchive;
    functions.zread_file = &readArchive;
    functions.zwrite_file = &writeArchive;
    functions.ztell64_file = &tellArchive;
    functions.zseek64_file = &seekArchive;
    functions.zclose_file = &closeArchive;
    functions.zerror_file = &archiveError;
    // minizip hands this pointer to each callback. The archive is a local that lives until after
    // zipClose().
    functions.opaque = &archive;
    zipFile zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    if (zip == nullptr)
        qFatal("cannot create a ZIP archive");
    for (const Entry &entry : m_entries) {
        // A fixed time, so that the same entries always make the same archive.
        zip_fileinfo info{};
        // The fields run from seconds to year and months count from 0, so this is noon on 1
        // January 2020.
        info.tmz_date = {0, 0, 12, 1, 0, 2020};
        const QByteArray name = entry.name.toUtf8();
        // Method 0 stores the bytes unchanged. Raw entries are marked as compressed, so their
        // header says deflate although minizip does not compress them again.
        const int method = entry.compressed ? Z_DEFLATED : 0;
        const int level = entry.raw ? Z_DEFAULT_COMPRESSION : entry.compressed ? Z_BEST_COMPRESSION : 0;
        // The raw flag makes minizip write the data as they are, and the negative window size
        // means deflate without a zlib header, as ZIP requires.
        if (zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, method, level,
                                    entry.raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                    utf8Names, 0)
                != ZIP_OK
            || zipWriteInFileInZip(zip, entry.data.constData(), unsigned(entry.data.size())) != ZIP_OK)
            qFatal("cannot write a ZIP entry");
        // Raw data are closed with the size and checksum that the entry claims.
        const int closed = entry.raw ? zipCloseFileInZipRaw64(zip, ZPOS64_T(entry.declaredSize), entry.crc)
                                     : zipCloseFileInZip(zip);
        if (closed != ZIP_OK)
            qFatal("cannot close a ZIP entry");
    }
    // Closing writes the central directory, so the bytes form a complete archive only after this.
    if (zipClose(zip, nullptr) != ZIP_OK)
        qFatal("cannot finish a ZIP archive");
    return archive.bytes;
}

QByteArray zipOf(const ZipFiles &files)
{
    ZipWriter writer;
    for (const auto &[name, bytes] : files)
        writer.add(name, bytes);
    return writer.finish();
}

namespace {

// Deflates `count` zeros as blocks that end byte-aligned and refer to nothing
// before them, so that copies of them can follow each other.
QByteArray deflateZeros(qint64 count, bool last)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(qsizetype(count), '\0');
    // There is a single deflate() call and no loop, so the buffer must hold the whole output. The
    // extra 64 bytes leave room for the flush marker.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(count)) + 64), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
    stream.avail_in = uInt(zeros.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    // A full flush aligns the output to a byte and forgets earlier data, which makes the piece
    // repeatable. Only Z_FINISH marks the end of the stream, so it belongs to the last piece
    // alone.
    deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

// Compresses one block of 1 MiB once and repeats the result, so the zeros never exist in memory at
// full length. For 2.5 MiB the output is two copies of the block and a closing piece of 512 KiB.
QByteArray deflatedZeros(qint64 count, quint32 *crc)
{
    constexpr qint64 block = 1024 * 1024;
    const QByteArray zeros(block, '\0');
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(block));
    const QByteArray repeated = deflateZeros(block, false);
    QByteArray out;
    uLong total = crc32(0, nullptr, 0);
    qint64 left = count;
    // Strictly greater, so that a closing piece is left: exactly 2 MiB gives one copy and a final
    // piece of a full block.
    while (left > block) {
        out += repeated;
        // Joins two checksums by the length of the second part, giving the checksum of the
        // uncompressed zeros without reading them again.
        total = crc32_combine64(total, blockCrc, block);
        left -= block;
    }
    out += deflateZeros(left, true);
    total = crc32_combine64(total, crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(left)), left);
    *crc = quint32(total);
    return out;
}

QByteArray containerXml(const QString &fullPath)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                          "<rootfiles><rootfile full-path=\"%1\" media-type=\"application/oebps-package+xml\"/>"
                          "</rootfiles></container>")
        .arg(fullPath)
        .toUtf8();
}

QByteArray packageXml(const QString &manifest, const QString &spine, const QString &version, const QString &metadata,
                      const QString &spineAttributes)
{
    // Attributes follow the word spine directly, so they must begin with a space. The arguments
    // are inserted as markup without escaping.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"%1\" unique-identifier=\"uid\">"
                          "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">%2</metadata>"
                          "<manifest>%3</manifest><spine%4>%5</spine></package>")
        .arg(version, metadata, manifest, spineAttributes, spine)
        .toUtf8();
}

QByteArray xhtml(const QString &body, const QString &head)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>%1</head><body>%2</body></html>")
        .arg(head, body)
        .toUtf8();
}

QByteArray epubOf(const QByteArray &package, const ZipFiles &files)
{
    ZipWriter writer;
    // EPUB wants this entry first and uncompressed, so that readers can recognise the format at a
    // fixed place.
    writer.add(QStringLiteral("mimetype"), "application/epub+zip", false);
    writer.add(QStringLiteral("META-INF/container.xml"), containerXml());
    writer.add(QStringLiteral("OEBPS/content.opf"), package);
    for (const auto &[name, bytes] : files)
        writer.add(name, bytes);
    return writer.finish();
}

// Each chapter is an id and the markup of its body, in reading order. The id "c1" gives the file
// c1.xhtml, a manifest item, a spine reference and the entry OEBPS/c1.xhtml. Ids must be unique,
// as they also name the files.
QByteArray bookOf(const QList<QPair<QString, QString>> &chapters, const QString &extraManifest, const ZipFiles &extraFiles)
{
    QString manifest = extraManifest;
    QString spine;
    ZipFiles files;
    for (const auto &[id, body] : chapters) {
        const QString file = id + QStringLiteral(".xhtml");
        manifest += QStringLiteral("<item id=\"%1\" href=\"%2\" media-type=\"application/xhtml+xml\"/>").arg(id, file);
        spine += QStringLiteral("<itemref idref=\"%1\"/>").arg(id);
        files.append({QStringLiteral("OEBPS/") + file, xhtml(body)});
    }
    // The extra files are added under the names given, so those beside the chapters need the
    // OEBPS/ prefix themselves.
    return epubOf(packageXml(manifest, spine), files + extraFiles);
}

QByteArray pngBytes()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

QByteArray jpegBytes()
{
    return QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9");
}

} // namespace testing

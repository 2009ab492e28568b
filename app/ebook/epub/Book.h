#pragma once

#include "ebook/epub/OrderedMap.h"
#include "ebook/epub/Xitem.h"
#include "ebook/epub/Xml.h"
#include "ebook/epub/ZipArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kestrava::epub {

enum class Version { epub1, epub2, epub3 };

// "Version.epub2"
QString toString(Version version);
// The version of a package's "version" text: "1.…", "2.…" or "3.…". Throws
// Berror "version <text> unimplemented" otherwise.
Version versionFrom(const QString &text);

// One archive file with its media type.
class Bfile
{
public:
    // Without a media type, the type comes from the name's extension, else
    // "application/octet-stream".
    explicit Bfile(ArchiveEntry entry, std::optional<QString> mimeType = std::nullopt);
    virtual ~Bfile() = default;

    const ArchiveEntry &entry() const { return m_entry; }
    const QString &mimeType() const { return m_mimeType; }

    // The inflated bytes (throws ArchiveError).
    QByteArray bytes(qint64 maxSize = std::numeric_limits<qint64>::max()) const { return m_entry.bytes(maxSize); }
    // The file parsed as XML after strict UTF-8 decoding (throws ArchiveError or
    // FormatError). Files larger than maxMarkupSize are refused.
    XmlDocument asXdoc() const;

private:
    ArchiveEntry m_entry;
    QString m_mimeType;
};

// A file that the package's manifest lists. Only such files count as the
// book's own pictures.
class Mfile final : public Bfile
{
public:
    using Bfile::Bfile;
};

// Every archive file under its lower-cased name, in archive order.
class FileMap : public OrderedMap<std::shared_ptr<const Bfile>>
{
public:
    // Bfile.from: one Bfile per entry; a later entry whose lower-cased name
    // equals an earlier one's replaces it in the earlier position.
    static FileMap from(const ZipArchive &archive);

    // MapLowerCaseExt: the file under the lower-cased name, or none.
    std::shared_ptr<const Bfile> get(const QString &name) const;
};

struct Spine
{
    QString idref;
    QString linear; // "yes" when the entry has no "linear" attribute
    std::shared_ptr<const Mfile> item;
};

// An opened EPUB publication. Built by from() and never changed afterwards;
// a book and its files belong to one thread.
class Book
{
public:
    // Opens a book from the complete bytes of an EPUB file. Throws Berror for
    // structural faults, ArchiveError and FormatError for unreadable content.
    static Book from(const QByteArray &bytes, qint64 inflationLimit = defaultInflationLimit);

    const QString &source() const { return m_source; }
    const ZipArchive &archive() const { return m_archive; }
    // The package document's path exactly as META-INF/container.xml names it.
    const QString &rootFilename() const { return m_rootFilename; }
    QString rootFolder() const;
    Version version() const { return m_version; }
    const FileMap &files() const { return m_files; }
    // The items by id; the cover picture (properties "cover-image") also under "cover-image".
    const OrderedMap<std::shared_ptr<const Mfile>> &manifest() const { return m_manifest; }
    const QList<Xitem> &metadata() const { return m_metadata; }
    // The spine entries whose item the manifest holds; the others are left
    // out with the diagnostic line "missing spine item <idref>".
    const QList<Spine> &spine() const { return m_spine; }
    const QString &tocId() const { return m_tocId; }

    QString title() const;  // "No name" without a title item
    QString author() const; // "Unknwown" without a creator item
    std::optional<QString> language() const;

    // Book(title: "…", author: "…", language: "…" or null)
    QString toString() const;

private:
    Book() = default;

    QString rootFile() const;
    void readPackage(const Bfile &package);
    void readManifest(const XmlNode &manifest);
    void readSpine(const XmlNode &spine);
    void readToc(const Bfile &toc) const;

    QString m_source;
    ZipArchive m_archive;
    QString m_rootFilename;
    Version m_version = Version::epub1;
    FileMap m_files;
    OrderedMap<std::shared_ptr<const Mfile>> m_manifest;
    QList<Xitem> m_metadata;
    QList<Spine> m_spine;
    QString m_tocId;
};

} // namespace kestrava::epub

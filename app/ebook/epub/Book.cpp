/*
 * Opens an EPUB from its bytes and builds the book's file index, manifest and spine, throwing when
 * a required part is absent. Control runs through one chain: the archive's entries are indexed by
 * lower-case name, the container document gives the package's path, and the package gives version,
 * metadata, manifest and spine. The order matters, since each step reads members that the one
 * before has filled. Gaps in single manifest or spine entries are mostly logged or skipped, while
 * a missing container, package or package section ends the opening.
 */
#include "ebook/epub/Book.h"

#include "ebook/epub/EpubError.h"
#include "ebook/epub/Log.h"
#include "ebook/epub/MediaTypes.h"
#include "ebook/epub/Paths.h"
#include "ebook/epub/Xnav.h"

namespace kestrava::epub {

namespace {

const QString containerNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:container");
const QString packageNamespace = QStringLiteral("http://www.idpf.org/2007/opf");
const QString ncxNamespace = QStringLiteral("http://www.daisy.org/z3986/2005/ncx/");

// The fallback stands in only for an absent attribute; one that is present but empty gives its
// empty value.
QString valueOr(const OrderedMap<QString> &attr, const QString &key, const QString &fallback)
{
    const QString *value = attr.find(key);
    return value ? *value : fallback;
}

} // namespace

QString toString(Version version)
{
    switch (version) {
    case Version::epub1: return QStringLiteral("Version.epub1");
    case Version::epub2: return QStringLiteral("Version.epub2");
    case Version::epub3: return QStringLiteral("Version.epub3");
    }
    // The switch has no default, so a new enumerator needs its own case; getting here is undefined
    // behaviour.
    Q_UNREACHABLE();
}

Version versionFrom(const QString &text)
{
    // The dot is part of the match: "3.0" and "3.1" both give epub3, while "3", "30.0" and an
    // empty text fall through to the error.
    if (text.startsWith(QLatin1String("1.")))
        return Version::epub1;
    if (text.startsWith(QLatin1String("2.")))
        return Version::epub2;
    if (text.startsWith(QLatin1String("3.")))
        return Version::epub3;
    throw Berror(QStringLiteral("version ") + text + QStringLiteral(" unimplemented"));
}

// The name is read from m_entry because entry has already been moved from; this relies on m_entry
// being declared before m_mimeType. A given type wins even when it is empty, and the name decides
// only when none is given.
Bfile::Bfile(ArchiveEntry entry, std::optional<QString> mimeType)
    : m_entry(std::move(entry))
    , m_mimeType(mimeType ? *mimeType
                          : mediaTypeForName(m_entry.name()).value_or(QStringLiteral("application/octet-stream")))
{
}

XmlDocument Bfile::asXdoc() const
{
    // Reading the bytes is inside the try as well, so a FormatError from either step names the
    // entry it came from. Other exceptions pass unchanged.
    try {
        return xdocFromBytes(bytes(maxMarkupSize));
    } catch (const FormatError &error) {
        throw FormatError(m_entry.name() + QStringLiteral(": ") + error.message());
    }
}

FileMap FileMap::from(const ZipArchive &archive)
{
    FileMap files;
    // Names that differ only in case fall on the same key.
    for (const ArchiveEntry &entry : archive.entries())
        files.insert(entry.name().toLower(), std::make_shared<const Bfile>(entry));
    return files;
}

std::shared_ptr<const Bfile> FileMap::get(const QString &name) const
{
    // The lower-casing happens here and not in find, so code that calls find directly must pass a
    // lower-case key, as readManifest does.
    const auto *file = find(name.toLower());
    return file ? *file : nullptr;
}

Book Book::from(const QByteArray &bytes, qint64 inflationLimit)
{
    ZipArchive archive = ZipArchive::open(bytes, inflationLimit);
    if (archive.entries().isEmpty())
        throw Berror(QStringLiteral("no files (broken epub+zip)"));

    Book book;
    book.m_source = QStringLiteral("Book.from");
    // A default that readSpine replaces when the spine has a toc attribute. It is a manifest id,
    // not a file name.
    book.m_tocId = QStringLiteral("toc.ncx");
    book.m_archive = std::move(archive);
    book.m_files = FileMap::from(book.m_archive);
    book.m_rootFilename = book.rootFile();

    const std::shared_ptr<const Bfile> package = book.m_files.get(book.m_rootFilename);
    if (!package)
        throw Berror(QStringLiteral("package ") + book.m_rootFilename + QStringLiteral(" not found"));
    book.readPackage(*package);

    // Looked up only after readPackage, which may change m_tocId and fills the manifest. A book
    // without this item still opens, but one whose item is not well-formed XML fails here.
    if (const auto *toc = book.m_manifest.find(book.m_tocId))
        book.readToc(**toc);
    return book;
}

QString Book::rootFolder() const
{
    return directoryFromFile(m_rootFilename);
}

QString Book::rootFile() const
{
    const std::shared_ptr<const Bfile> container = m_files.get(QStringLiteral("META-INF/container.xml"));
    if (!container)
        throw Berror(QStringLiteral("no META-INF/container.xml"));
    const XmlDocument document = container->asXdoc();
    // A null passes down the chain, so any missing step ends in an empty path. The caller's lookup
    // of that path then reports the missing package. Only the first rootfile counts.
    const XmlNode *root = document.rootElement(containerNamespace, QStringLiteral("container"));
    const XmlNode *rootfiles = root ? root->firstChildNamed(QStringLiteral("rootfiles")) : nullptr;
    const XmlNode *rootfile = rootfiles ? rootfiles->firstChildNamed(QStringLiteral("rootfile")) : nullptr;
    const XmlAttribute *fullPath = rootfile ? rootfile->attributeNamed(QStringLiteral("full-path")) : nullptr;
    return fullPath ? fullPath->value : QString();
}

void Book::readPackage(const Bfile &packageFile)
{
    const XmlDocument document = packageFile.asXdoc();
    const XmlNode *package = document.rootElement(packageNamespace, QStringLiteral("package"));
    if (!package)
        throw Berror(QStringLiteral("broken package"));
    const XmlAttribute *version = package->attributeNamed(QStringLiteral("version"));
    // A missing version attribute becomes an empty text, which versionFrom rejects.
    m_version = versionFrom(version ? version->value : QString());

    const XmlNode *metadata = package->firstChild(packageNamespace, QStringLiteral("metadata"));
    const XmlNode *manifest = package->firstChild(packageNamespace, QStringLiteral("manifest"));
    const XmlNode *spine = package->firstChild(packageNamespace, QStringLiteral("spine"));
    if (!metadata)
        throw Berror(QStringLiteral("metadata missing"));
    if (!manifest)
        throw Berror(QStringLiteral("manifest missing"));
    if (!spine)
        throw Berror(QStringLiteral("spine missing"));
    // The guide is optional and nothing in it is used.

    m_metadata = Xitem::parse(*metadata);
    // The manifest must come first, because readSpine resolves each idref against it.
    readManifest(*manifest);
    readSpine(*spine);
}

void Book::readManifest(const XmlNode &manifest)
{
    const QString folder = rootFolder();
    for (const Xitem &item : Xitem::parse(manifest)) {
        const QString id = valueOr(item.attr, QStringLiteral("id"), QString());
        const bool cover = valueOr(item.attr, QStringLiteral("properties"), QString()) == QLatin1String("cover-image");
        const QString key = cover ? QStringLiteral("cover-image") : id;
        const QString *href = item.attr.find(QStringLiteral("href"));
        if (!href || key.isEmpty())
            continue;
        // Brings the href to the form of the file keys: with the package in the folder OEBPS,
        // "Text/Ch%201.xhtml" becomes "oebps/text/ch 1.xhtml".
        const QString path = combineHref(decodeUri(*href), folder).toLower();
        const auto *file = m_files.find(path);
        if (!file) {
            qCDebug(epubLog).noquote() << QStringLiteral("missing ") + m_source + QLatin1Char('(') + path
                                              + QLatin1Char(')');
            continue;
        }
        const QString *mediaType = item.attr.find(QStringLiteral("media-type"));
        auto listed = std::make_shared<const Mfile>((*file)->entry(),
                                                    mediaType ? std::optional<QString>(*mediaType) : std::nullopt);
        // Replaces the plain Bfile under this path, so that a lookup by path also finds the
        // manifest's media type. Chapter extraction depends on this: it accepts a picture only if
        // the file found is an Mfile.
        m_files.insert(path, listed);
        m_manifest.insert(key, listed);
        // The cover picture is also reachable under its own id, so that a
        // spine that shows it finds it.
        if (cover && !id.isEmpty())
            m_manifest.insert(id, std::move(listed));
    }
}

void Book::readSpine(const XmlNode &spine)
{
    if (const XmlAttribute *toc = findAttribute(spine, QStringLiteral("toc")))
        m_tocId = toc->value;
    for (const Xitem &item : Xitem::parse(spine)) {
        const QString *idref = item.attr.find(QStringLiteral("idref"));
        // A missing idref is an error, unlike an idref that names no manifest item, which is
        // skipped below.
        if (!idref)
            throw Berror(QStringLiteral("spine error, missing idref"));
        const auto *file = m_manifest.find(*idref);
        if (!file) {
            // Left out of the manifest (its file is missing, such as an href
            // with a fragment) or never listed: the book opens without it.
            qCDebug(epubLog).noquote() << QStringLiteral("missing spine item ") + *idref;
            continue;
        }
        // Entries with linear "no" are kept too; leaving them out is up to the reader of the
        // spine. An idref that occurs twice gives two entries sharing one file.
        m_spine.append({*idref, valueOr(item.attr, QStringLiteral("linear"), QStringLiteral("yes")), *file});
    }
}

void Book::readToc(const Bfile &toc) const
{
    const XmlDocument document = toc.asXdoc();
    const XmlNode *ncx = nullptr;
    for (const XmlNode &node : document.children) {
        // The assignment is intended: the search stops at the first match, and ncx stays null when
        // no node has one, which is not an error.
        if ((ncx = node.firstDescendant(ncxNamespace, QStringLiteral("ncx"))))
            break;
    }
    const XmlNode *navMap = ncx ? ncx->firstChild(ncxNamespace, QStringLiteral("navMap")) : nullptr;
    // Nothing reads the table of contents; reading it only checks that it parses.
    if (navMap)
        Xnav::from(*navMap);
}

QString Book::title() const
{
    const Xitem *item = findItem(m_metadata, QStringLiteral("title"));
    return item ? item->value : QStringLiteral("No name");
}

QString Book::author() const
{
    const Xitem *item = findItem(m_metadata, QStringLiteral("creator"));
    return item ? item->value : QStringLiteral("Unknwown");
}

std::optional<QString> Book::language() const
{
    const Xitem *item = findItem(m_metadata, QStringLiteral("language"));
    return item ? std::optional<QString>(item->value) : std::nullopt;
}

QString Book::toString() const
{
    const std::optional<QString> lang = language();
    // One arg call with all three texts fills the places in a single pass, so a title holding "%2"
    // is not itself substituted.
    return QStringLiteral("Book(title: \"%1\", author: \"%2\", language: \"%3\")")
        .arg(title(), author(), lang.value_or(QStringLiteral("null")));
}

} // namespace kestrava::epub

/*
 * Checks how an EPUB is opened, by building small ZIP archives in memory, handing them to
 * Book::from and comparing what the book reports or the error it throws. Helper functions assemble
 * the archive around a package document, so a test supplies just the part it is about. Expected
 * failures are compared as text through openingError, and diagnostics are announced to Qt Test
 * before the call that prints them. Later tests call the path, XML, metadata and contents parsers
 * directly, and the last ones cover limits on inflated data and damaged entries. The tests share
 * constants but no mutable state, so they can run alone or in any order.
 */
#include "ebook/epub/Book.h"
#include "ebook/epub/EpubError.h"
#include "ebook/epub/Paths.h"
#include "ebook/epub/Xnav.h"

#include "EpubFixture.h"

#include <QTest>

#include <functional>

using namespace kestrava::epub;
using namespace testing;

namespace {

const QString dcMetadata = QStringLiteral("<dc:title>Der Wal</dc:title><dc:creator>H. M.</dc:creator>"
                                          "<dc:language>de</dc:language>");
// The relative href resolves against the package's folder, so it names the OEBPS/c1.xhtml entry
// that bookWithPackage puts into the archive.
const QString chapterItem = QStringLiteral("<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>");
const QString chapterRef = QStringLiteral("<itemref idref=\"c1\"/>");

// Takes bytes rather than a QString so that a test can pass a package document that is not valid
// UTF-8.
QByteArray bookWithPackage(const QByteArray &package)
{
    return epubOf(package, {{QStringLiteral("OEBPS/c1.xhtml"), xhtml(QStringLiteral("<p>x</p>"))}});
}

// The text form of whatever opening the bytes throws; "" when the book opens.
QString openingError(const QByteArray &bytes)
{
    // The book is discarded at once, so errors that arise later, when an entry is read, do not
    // show up here. An exception that is not an EpubError passes through and fails the calling
    // test.
    try {
        Book::from(bytes);
    } catch (const EpubError &error) {
        return error.toString();
    }
    return QString();
}

// Repeats the opening tag depth times, then the inner text, then the closing tag equally often:
// nested("b", 2, "x") gives "<b><b>x</b></b>".
QString nested(const QString &tag, int depth, const QString &inner = QString())
{
    return QStringLiteral("<%1>").arg(tag).repeated(depth) + inner + QStringLiteral("</%1>").arg(tag).repeated(depth);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named like a test plus "_data" fills the
// table that test is run over, once per row. The names and types given to addColumn must match
// those in QFETCH.
class EpubContainerTest : public QObject
{
    Q_OBJECT

private slots:
    void opensABook()
    {
        // Three forms of meta: one with a property, whose value is its text; one with name and
        // content, whose value is the content; and one with neither, which is kept under the name
        // "meta" and reported.
        const QString metadata = dcMetadata
                                 + QStringLiteral("<meta property=\"dcterms:modified\" id=\"m\">2020-01-01T00:00:00Z</meta>"
                                                  "<meta name=\"Cover\" content=\" img1 \"/>"
                                                  "<meta charset=\"utf-8\"/>");
        // The cover's href climbs out of OEBPS to the top-level Images folder, and the item has no
        // media-type, so its image/jpeg below cannot come from the manifest. The item "lost" names
        // a file the archive does not hold and is left out of the book's manifest.
        const QString manifest = chapterItem
                                 + QStringLiteral(
                                     "<item id=\"img1\" href=\"../Images/Cover.JPG\" properties=\"cover-image\"/>"
                                     "<item id=\"lost\" href=\"chapter1.xhtml\" media-type=\"application/xhtml+xml\"/>");
        // The chapter stands in the spine twice, so two entries must share one manifest item. The
        // style sheet is in the archive but not in the manifest.
        const QByteArray bytes = epubOf(packageXml(manifest,
                                                   chapterRef + QStringLiteral("<itemref idref=\"c1\" linear=\"no\"/>"),
                                                   QStringLiteral("2.0.1"), metadata),
                                        {{QStringLiteral("OEBPS/c1.xhtml"), xhtml(QStringLiteral("<p>x</p>"))},
                                         {QStringLiteral("Images/Cover.JPG"), jpegBytes()},
                                         {QStringLiteral("OEBPS/style.css"), "p {}"}});

        // The messages must be announced before the book is opened. Qt Test also fails the test if
        // an announced message does not appear, so these lines are checks too.
        QTest::ignoreMessage(QtDebugMsg, "unimplemented meta: <meta charset=\"utf-8\"/>");
        QTest::ignoreMessage(QtDebugMsg, "missing Book.from(oebps/chapter1.xhtml)");
        const Book book = Book::from(bytes);

        // No name was passed to Book::from, so this is the default one. It is also what the
        // "missing" diagnostic above prints before the path.
        QCOMPARE(book.source(), QStringLiteral("Book.from"));
        QCOMPARE(book.rootFilename(), QStringLiteral("OEBPS/content.opf"));
        QCOMPARE(book.rootFolder(), QStringLiteral("OEBPS"));
        QCOMPARE(toString(book.version()), QStringLiteral("Version.epub2"));
        QCOMPARE(book.toString(), QStringLiteral("Book(title: \"Der Wal\", author: \"H. M.\", language: \"de\")"));

        // The lines fix several rules at once: prefixes such as "dcterms:" are dropped, names are
        // lower-cased, values are trimmed (" img1 " becomes "img1"), and property and content do
        // not reappear among the attributes, whereas name does.
        QStringList items;
        for (const Xitem &item : book.metadata())
            items << item.toString();
        QCOMPARE(items, (QStringList{
                            "Xitem(name: title, value: Der Wal attr: {})",
                            "Xitem(name: creator, value: H. M. attr: {})",
                            "Xitem(name: language, value: de attr: {})",
                            "Xitem(name: modified, value: 2020-01-01T00:00:00Z attr: {id: m})",
                            "Xitem(name: cover, value: img1 attr: {name: Cover})",
                            "Xitem(name: meta, value:  attr: {charset: utf-8})",
                        }));

        // Every archive entry in archive order; the manifest's files replaced in place.
        QCOMPARE(book.files().keys(), (QStringList{"mimetype", "meta-inf/container.xml", "oebps/content.opf",
                                                   "oebps/c1.xhtml", "images/cover.jpg", "oebps/style.css"}));
        // "M" marks an entry the manifest turned into an Mfile, "B" one that stayed a plain
        // archive file, such as the unlisted style sheet.
        QStringList kinds;
        for (const auto &file : book.files().values())
            kinds << (dynamic_cast<const Mfile *>(file.get()) ? "M " : "B ") + file->mimeType();
        QCOMPARE(kinds, (QStringList{"B application/octet-stream", "B application/xml", "B application/oebps-package+xml",
                                     "M application/xhtml+xml", "M image/jpeg", "B text/css"}));
        // The cover picture is there under "cover-image" and under its own id.
        QCOMPARE(book.manifest().keys(), (QStringList{"c1", "cover-image", "img1"}));
        QCOMPARE(*book.manifest().find("img1"), *book.manifest().find("cover-image"));

        QCOMPARE(book.spine().size(), 2);
        QCOMPARE(book.spine()[0].idref, QStringLiteral("c1"));
        // The first itemref has no linear attribute, so "yes" is the default.
        QCOMPARE(book.spine()[0].linear, QStringLiteral("yes"));
        QCOMPARE(book.spine()[1].linear, QStringLiteral("no"));
        QCOMPARE(book.spine()[0].item, *book.manifest().find(QStringLiteral("c1")));
        QCOMPARE(book.spine()[0].item->bytes(), xhtml(QStringLiteral("<p>x</p>")));
        // The spine names no table of contents here, so the fallback id is reported, even though
        // the manifest has no item with that id.
        QCOMPARE(book.tocId(), QStringLiteral("toc.ncx"));
    }

    void fallbackNames()
    {
        // The metadata is empty, so toString prints its substitutes. The "null" exists just in
        // that text; language() itself returns an empty optional.
        const Book book = Book::from(bookWithPackage(packageXml(chapterItem, chapterRef, "3.0", QString())));
        QCOMPARE(book.toString(), QStringLiteral("Book(title: \"No name\", author: \"Unknwown\", language: \"null\")"));
        QCOMPARE(book.language(), std::nullopt);
    }

    // clang-format off
    void versions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1.0") << "1.0" << "Version.epub1";
        QTest::newRow("2.0") << "2.0" << "Version.epub2";
        QTest::newRow("2.0.1") << "2.0.1" << "Version.epub2";
        QTest::newRow("3.0") << "3.0" << "Version.epub3";
        QTest::newRow("3.1") << "3.1" << "Version.epub3";
        // A bare "3" is refused while "3.0" and "3.1" are accepted, so the point is part of what
        // is recognised.
        QTest::newRow("no point") << "3" << "Berror(message: version 3 unimplemented)";
        // The text is not trimmed. Its own blank follows the one in the message, hence the two
        // blanks in the expected text.
        QTest::newRow("leading blank") << " 3.0" << "Berror(message: version  3.0 unimplemented)";
        QTest::newRow("4.0") << "4.0" << "Berror(message: version 4.0 unimplemented)";
    }
    // clang-format on

    void versions()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // One column serves both outcomes. A version that should be refused but is accepted still
        // fails, because its "Version." text cannot equal a "Berror(" text.
        try {
            QCOMPARE(toString(versionFrom(text)), expected);
        } catch (const Berror &error) {
            QCOMPARE(error.toString(), expected);
        }
    }

    // The rows follow the opening from the outside in: archive, container, package document,
    // version, the three required sections, spine entries and table of contents. A row keeps the
    // earlier stages intact so that the error comes from the stage it names.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");

        const QByteArray package = packageXml(chapterItem, chapterRef);
        // For packages written as text. Rows that need raw invalid bytes call bookWithPackage
        // directly.
        const auto withPackage = [](const QString &opf) { return bookWithPackage(opf.toUtf8()); };
        const QString head = QStringLiteral("<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">");

        // The bytes begin with the signature of a ZIP entry, which is not enough without the
        // directory at the end of an archive.
        QTest::newRow("not a zip") << QByteArray("PK\x03\x04 certainly not")
                                   << "ArchiveError: not a readable ZIP archive";
        QTest::newRow("no bytes") << QByteArray() << "ArchiveError: not a readable ZIP archive";
        // An archive without entries is still a readable ZIP, so it gets past the archive reader
        // and is refused by the book with a different error type.
        QTest::newRow("no entries") << ZipWriter().finish() << "Berror(message: no files (broken epub+zip))";
        // Bytes in front of the archive do not make it unreadable: the error is the same as for
        // the empty archive without a stub.
        QTest::newRow("no entries after a stub")
            << QByteArray("#!stub\n") + ZipWriter().finish() << "Berror(message: no files (broken epub+zip))";
        QTest::newRow("no container") << zipOf({{"mimetype", "application/epub+zip"}, {"OEBPS/content.opf", package}})
                                      << "Berror(message: no META-INF/container.xml)";
        QTest::newRow("container not UTF-8") << zipOf({{"META-INF/container.xml", "<container>\xff</container>"}})
                                             << "FormatError: META-INF/container.xml: invalid UTF-8";
        QTest::newRow("container not XML") << zipOf({{"META-INF/container.xml", "<container><rootfiles></container>"}})
                                           << "FormatError: META-INF/container.xml: malformed XML at line 1…";
        // The rootfile is not recognised without the container namespace, so the path stays empty
        // and leaves two blanks in the message, although the package itself is in the archive.
        QTest::newRow("container in another namespace")
            << zipOf({{"META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/>"
                                                 "</rootfiles></container>"},
                      {"OEBPS/content.opf", package}})
            << "Berror(message: package  not found)";
        // Here the namespace is right but the elements carry a prefix, and the rootfile is again
        // not recognised. The package document is treated differently: prefixedPackageRoot opens
        // one whose elements have a prefix.
        QTest::newRow("prefixed rootfile")
            << zipOf({{"META-INF/container.xml",
                       "<c:container xmlns:c=\"urn:oasis:names:tc:opendocument:xmlns:container\"><c:rootfiles>"
                       "<c:rootfile full-path=\"OEBPS/content.opf\"/></c:rootfiles></c:container>"},
                      {"OEBPS/content.opf", package}})
            << "Berror(message: package  not found)";
        QTest::newRow("package not in archive")
            << zipOf({{"META-INF/container.xml", containerXml("OEBPS/book.opf")}, {"OEBPS/content.opf", package}})
            << "Berror(message: package OEBPS/book.opf not found)";
        // 0xC3 starts a two-byte UTF-8 sequence, and the "<" after it cannot continue one.
        QTest::newRow("package not UTF-8")
            << bookWithPackage("<package>\xc3</package>") << "FormatError: OEBPS/content.opf: invalid UTF-8";
        QTest::newRow("package not XML") << bookWithPackage("<package")
                                         << "FormatError: OEBPS/content.opf: malformed XML…";
        QTest::newRow("package without namespace")
            << withPackage("<package version=\"3.0\"><metadata/><manifest/><spine/></package>")
            << "Berror(message: broken package)";
        QTest::newRow("version without point")
            << bookWithPackage(packageXml(chapterItem, chapterRef, "3")) << "Berror(message: version 3 unimplemented)";
        // A missing version attribute is handled like an empty one, so the message has nothing
        // between its two blanks.
        QTest::newRow("no version") << withPackage(
            "<package xmlns=\"http://www.idpf.org/2007/opf\"><metadata/><manifest/><spine/></package>")
                                    << "Berror(message: version  unimplemented)";
        // Both metadata and manifest are absent, and the error names metadata. The next row puts
        // the spine before the metadata, showing that the order of the checks does not depend on
        // the order in the document.
        QTest::newRow("metadata tested first")
            << withPackage(head + "<spine/></package>") << "Berror(message: metadata missing)";
        QTest::newRow("manifest missing")
            << withPackage(head + "<spine/><metadata/></package>") << "Berror(message: manifest missing)";
        QTest::newRow("spine missing") << withPackage(head + "<metadata/><manifest/></package>")
                                       << "Berror(message: spine missing)";
        QTest::newRow("spine in another namespace")
            << withPackage(head + "<metadata/><manifest/><spine xmlns=\"urn:other\"/></package>")
            << "Berror(message: spine missing)";
        // An itemref without an idref stops the opening, unlike an idref that matches no item,
        // which is skipped (see spineEntries).
        QTest::newRow("itemref without idref")
            << bookWithPackage(packageXml(chapterItem, chapterRef + "<itemref linear=\"yes\"/>"))
            << "Berror(message: spine error, missing idref)";
        // The table of contents is found by the default id "toc.ncx" and parsed while the book
        // opens. The chapter is just "x", which is not XML either, but chapters are not parsed at
        // this point.
        QTest::newRow("toc not XML") << epubOf(packageXml(chapterItem + "<item id=\"toc.ncx\" href=\"toc.ncx\"/>",
                                                          chapterRef),
                                               {{"OEBPS/c1.xhtml", "x"}, {"OEBPS/toc.ncx", "<ncx><navMap>"}})
                                     << "FormatError: OEBPS/toc.ncx: malformed XML…";
        // The id "ncx" differs from the default, so this error can arise only if the spine's toc
        // attribute is followed.
        QTest::newRow("toc named by the spine")
            << epubOf(packageXml(chapterItem + "<item id=\"ncx\" href=\"toc.ncx\"/>", chapterRef, "2.0",
                                 "<dc:title>t</dc:title>", " toc=\"ncx\""),
                      {{"OEBPS/c1.xhtml", "x"}, {"OEBPS/toc.ncx", "\xff"}})
            << "FormatError: OEBPS/toc.ncx: invalid UTF-8";
        // The row has text on both sides of the "…", so the file name and the reason are checked
        // while the position in between is left open.
        QTest::newRow("package nested too deep")
            << withPackage(head + nested("metadata", 100000) + "<manifest/><spine/></package>")
            << "FormatError: OEBPS/content.opf: malformed XML…: elements nested deeper than 256 levels";
    }

    void failures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // "…" stands for the parser's own words (and its line and column).
        const QString actual = openingError(bytes);
        // Without a "…" there is one part and the match is exact. With one, the first part must
        // start the message and the second must end it; for "malformed XML…" the second part is
        // empty and matches any ending. A row can use a single "…", since further parts would not
        // be looked at.
        const QStringList parts = error.split(u'…');
        if (parts.size() == 1)
            QCOMPARE(actual, error);
        else
            QVERIFY2(actual.startsWith(parts[0]) && actual.endsWith(parts[1]), qPrintable(actual));
    }

    void nodeLimit()
    {
        // Five repetitions of an element, a text and a comment make 15 children, and the root
        // makes 16 nodes. A limit of 16 therefore just fits and 15 is one too few, which shows
        // that texts and comments count as nodes.
        const QString text = "<a>" + QString("<b/>text<!-- c -->").repeated(5) + "</a>";
        QCOMPARE(parseXml(text, 16).children.front().children.size(), 15);
        try {
            parseXml(text, 15);
            QFAIL("the document exceeded the node limit");
        } catch (const FormatError &error) {
            QVERIFY2(error.message().endsWith(": more than 15 nodes"), qPrintable(error.message()));
        }
    }

    // A spine entry whose item the manifest lacks (left out for a missing
    // file, or never listed) is skipped with a diagnostic line.
    void spineEntries_data()
    {
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<QString>("spine");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("idrefs");
        // The href is looked up together with its fragment, and no file is called "c1.xhtml#o8".
        // The item is dropped from the manifest, and the spine entry that refers to it is then
        // dropped as well, which gives two messages.
        const QString fragmentItem = "<item id=\"c1.xhtml#o8\" href=\"c1.xhtml#o8\" media-type=\"application/xhtml+xml\"/>";
        QTest::newRow("href with a fragment")
            << chapterItem + fragmentItem << "<itemref idref=\"c1.xhtml#o8\"/>" + chapterRef
            << QStringList{"missing Book.from(oebps/c1.xhtml#o8)", "missing spine item c1.xhtml#o8"}
            << QStringList{"c1"};
        // Ids are compared with case, unlike file names (see lookupsIgnoreCase).
        QTest::newRow("never listed, other case") << chapterItem << chapterRef + "<itemref idref=\"C1\"/>"
                                                  << QStringList{"missing spine item C1"} << QStringList{"c1"};
        // A book whose spine ends up empty still opens.
        QTest::newRow("nothing left") << chapterItem << "<itemref idref=\"gone\"/>"
                                      << QStringList{"missing spine item gone"} << QStringList{};
        // An item with the cover-image property must stay reachable by its own id, or this spine
        // would lose its first entry.
        QTest::newRow("the cover picture by its id")
            << chapterItem + "<item id=\"page001\" href=\"p.png\" properties=\"cover-image\"/>"
            << "<itemref idref=\"page001\"/>" + chapterRef << QStringList{} << QStringList{"page001", "c1"};
    }

    void spineEntries()
    {
        QFETCH(QString, manifest);
        QFETCH(QString, spine);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, idrefs);
        for (const QString &line : lines)
            QTest::ignoreMessage(QtDebugMsg, qPrintable(line));
        // The picture is in the archive for every row, but only the last row's manifest lists it.
        const Book book = Book::from(
            epubOf(packageXml(manifest, spine), {{"OEBPS/c1.xhtml", xhtml("<p>x</p>")}, {"OEBPS/p.png", pngBytes()}}));
        QStringList opened;
        for (const Spine &entry : book.spine())
            opened << entry.idref;
        QCOMPARE(opened, idrefs);
        // value(0) yields an empty string when the list is empty, as in the row "nothing left",
        // where indexing with [0] would be out of range.
        if (idrefs.value(0) == "page001")
            QCOMPARE(book.spine()[0].item->mimeType(), QStringLiteral("image/png"));
    }

    void lookupsIgnoreCase()
    {
        // The container entry, the path it gives and the package entry all differ in case from
        // what is looked up. The last two names are equal once lower-cased and so compete for one
        // key.
        const QByteArray bytes = zipOf({{"META-INF/Container.XML", containerXml("oebps/content.opf")},
                                        {"OEBPS/Content.OPF", packageXml(chapterItem, chapterRef)},
                                        {"OEBPS/C1.xhtml", "first"},
                                        {"oebps/c1.XHTML", "second"}});
        const Book book = Book::from(bytes);
        // The path is reported as the container spells it, not as the archive entry is named.
        QCOMPARE(book.rootFilename(), QStringLiteral("oebps/content.opf"));
        // The later entry of the same lower-cased name wins and keeps the earlier position.
        QCOMPARE(book.files().keys(), (QStringList{"meta-inf/container.xml", "oebps/content.opf", "oebps/c1.xhtml"}));
        // The key is lower-cased, but the entry keeps the spelling it has in the archive.
        QCOMPARE(book.spine()[0].item->entry().name(), QStringLiteral("oebps/c1.XHTML"));
        QCOMPARE(book.files().get(QStringLiteral("OEBPS/C1.XHTML"))->bytes(), QByteArray("second"));
    }

    void prefixedPackageRoot()
    {
        // The package elements use a prefix instead of the default namespace. Attribute names lose
        // their prefix (xml:lang becomes lang), and their values are trimmed (" Wal " becomes
        // "Wal").
        const QByteArray package =
            "<opf:package xmlns:opf=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
            "version=\"2.0\"><opf:metadata><dc:title xml:lang=\"en\" opf:file-as=\" Wal \">Wal</dc:title></opf:metadata>"
            "<opf:manifest><opf:item id=\"c1\" href=\"c1.xhtml\"/></opf:manifest><opf:spine><opf:itemref idref=\"c1\"/>"
            "</opf:spine></opf:package>";
        const Book book = Book::from(bookWithPackage(package));
        QCOMPARE(book.metadata().size(), 1);
        QCOMPARE(book.metadata()[0].toString(),
                 QStringLiteral("Xitem(name: title, value: Wal attr: {lang: en, file-as: Wal})"));
        // The item declares no media-type, so the type is supplied by the book.
        QCOMPARE(book.spine()[0].item->mimeType(), QStringLiteral("application/xhtml+xml"));
    }

    void manifestItems()
    {
        // Covered in turn: an escaped blank, a stray percent sign, a leading "./" with a media
        // type of its own, two cover candidates, a repeated id, an item without href and one
        // without id. The last two do not reach the manifest.
        const QString manifest = QStringLiteral(
            "<item id=\"a\" href=\"Text/Chapter%201.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"b\" href=\"Text/100%.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c\" href=\"./Text/c.xhtml\" media-type=\"text/x-own\"/>"
            "<item id=\"cover\" href=\"Images/c1.png\" properties=\"cover-image svg\" media-type=\"image/png\"/>"
            "<item id=\"img\" href=\"Images/c2.png\" properties=\"cover-image\"/>"
            "<item id=\"a\" href=\"Text/c.xhtml\"/>"
            "<item id=\"nohref\" media-type=\"image/png\"/>"
            "<item href=\"Images/c3.png\"/>");
        const QByteArray bytes = epubOf(packageXml(manifest, QStringLiteral("<itemref idref=\"b\"/>")),
                                        {{"OEBPS/Text/Chapter 1.xhtml", "1"},
                                         {"OEBPS/Text/100%.xhtml", "2"},
                                         {"OEBPS/Text/c.xhtml", "3"},
                                         {"OEBPS/Images/c1.png", pngBytes()},
                                         {"OEBPS/Images/c2.png", pngBytes()},
                                         {"OEBPS/Images/c3.png", pngBytes()}});
        const Book book = Book::from(bytes);

        QStringList manifestEntries;
        for (qsizetype i = 0; i < book.manifest().size(); ++i)
            manifestEntries << book.manifest().keys()[i] + " " + book.manifest().values()[i]->entry().name() + " "
                                   + book.manifest().values()[i]->mimeType();
        // The second "a" replaces the first, so it points to c.xhtml. That file is also listed as
        // "c", and each id keeps its own type: "text/x-own" as declared for "c", the supplied one
        // for "a". The key "cover-image" leads to c2.png, whose properties are exactly that word,
        // while the item with "cover-image svg" is found under its id "cover".
        QCOMPARE(manifestEntries,
                 (QStringList{"a OEBPS/Text/c.xhtml application/xhtml+xml", "b OEBPS/Text/100%.xhtml application/xhtml+xml",
                              "c OEBPS/Text/c.xhtml text/x-own", "cover OEBPS/Images/c1.png image/png",
                              "cover-image OEBPS/Images/c2.png image/png", "img OEBPS/Images/c2.png image/png"}));
        // Both items named "a" leave their files listed.
        QVERIFY(dynamic_cast<const Mfile *>(book.files().get("oebps/text/chapter 1.xhtml").get()));
        // Without an id the item is ignored, so its file stays a plain archive entry.
        QVERIFY(!dynamic_cast<const Mfile *>(book.files().get("oebps/images/c3.png").get()));
    }

    // clang-format off
    void paths_data()
    {
        // One table serves three functions, chosen by the operation column. The folder column
        // matters to "combine" alone.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("decode blank") << "decode" << "Pic%201.png" << "" << "Pic 1.png";
        QTest::newRow("decode utf-8") << "decode" << "%C3%BCber.xhtml" << "" << "über.xhtml";
        // A plus sign is not a blank here, as it would be in form data; "%2B" decodes to a plus.
        QTest::newRow("decode keeps plus") << "decode" << "a+b%2B" << "" << "a+b+";
        QTest::newRow("decode keeps raw letters") << "decode" << "Über%20uns" << "" << "Über uns";
        QTest::newRow("broken escape") << "decode" << "a%zz.png" << "" << "a%zz.png";
        QTest::newRow("truncated escape") << "decode" << "a%2" << "" << "a%2";
        // The escape is well formed, but the byte 0xFF cannot occur in UTF-8, so the text comes
        // back unchanged, like the broken escapes above.
        QTest::newRow("escape not utf-8") << "decode" << "a%FF.png" << "" << "a%FF.png";
        QTest::newRow("up one folder") << "combine" << "../images/a.png" << "OEBPS/Text" << "OEBPS/images/a.png";
        // The single folder is used up by "../", and the result has no leading slash.
        QTest::newRow("up from the top folder") << "combine" << "../images/a.png" << "OEBPS" << "images/a.png";
        QTest::newRow("up beyond the top") << "combine" << "../../a.png" << "A/B" << "a.png";
        QTest::newRow("current folder") << "combine" << "./a.xhtml" << "" << "a.xhtml";
        // With no folder left to remove, further "../" steps are dropped instead of staying in the
        // path.
        QTest::newRow("no folder") << "combine" << ".././../a.xhtml" << "" << "a.xhtml";
        // Only leading "./" and "../" segments are resolved. After the first real segment the rest
        // is copied as it stands.
        QTest::newRow("inner segments stay") << "combine" << "./x/../a.xhtml" << "O" << "O/x/../a.xhtml";
        QTest::newRow("directory") << "directory" << "OEBPS/Text/c.xhtml" << "" << "OEBPS/Text";
        QTest::newRow("no directory") << "directory" << "content.opf" << "" << "";
    }
    // clang-format on

    void paths()
    {
        QFETCH(QString, operation);
        QFETCH(QString, input);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        if (operation == "decode")
            QCOMPARE(decodeUri(input), expected);
        else if (operation == "combine")
            QCOMPARE(combineHref(input, folder), expected);
        else
            QCOMPARE(directoryFromFile(input), expected);
    }

    // clang-format off
    void metaForms_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("expected");
        // The name is the second of the parts between colons: "a:b:c" gives "b". The text is
        // trimmed.
        QTest::newRow("property with prefix")
            << "<meta property=\"a:b:c\" refines=\"#t\"> x </meta>" << "Xitem(name: b, value: x attr: {refines: #t})";
        QTest::newRow("property without prefix")
            << "<meta property=\" role \">aut</meta>" << "Xitem(name: role, value: aut attr: {})";
        // The name is lower-cased but keeps its blanks, while the same value among the attributes
        // is trimmed and keeps its case.
        QTest::newRow("name keeps blanks")
            << "<opf:meta name=\" Calibre:X \" content=\"1\"/>" << "Xitem(name:  calibre:x , value: 1 attr: {name: Calibre:X})";
        // A name needs a content attribute to count. Without one the element falls back to "meta"
        // with an empty value and is reported.
        QTest::newRow("name without content")
            << "<meta name=\"cover\"/>" << "Xitem(name: meta, value:  attr: {name: cover})";
        // Without prefix and case, a:id and b:ID are the same key. The later value 2 wins but
        // stays in the first position, ahead of c. Plain text and CDATA are joined into one value.
        QTest::newRow("later key wins")
            << "<dc:x a:id=\" 1 \" b:ID=\"2\" c=\"3\">t<![CDATA[<u>]]></dc:x>" << "Xitem(name: x, value: t<u> attr: {id: 2, c: 3})";
    }
    // clang-format on

    void metaForms()
    {
        QFETCH(QString, element);
        QFETCH(QString, expected);
        // The wrapper declares the prefixes the rows use; without that their elements would not be
        // well-formed XML.
        const QString metadata = "<metadata xmlns:opf=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"urn:dc\" xmlns:a=\"urn:a\" "
                                 "xmlns:b=\"urn:b\">"
                                 + element + "</metadata>";
        // Only the fallback form prints a message. It is announced just for those rows, since an
        // announced message that does not come would fail the others.
        if (expected.startsWith("Xitem(name: meta,"))
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^unimplemented meta: <meta "));
        // The parsed document is a temporary that lives until the end of this statement, which is
        // long enough because the items are returned as a list of their own.
        const QList<Xitem> items = Xitem::parse(parseXml(metadata).children.front());
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].toString(), expected);
    }

    void tableOfContents()
    {
        // Mixes navPoint entries with the list form (li, span, a), since one parser reads both.
        // The pageList between them is no entry and must be passed over.
        const XmlDocument navMap = parseXml(
            "<navMap><navPoint><navLabel><text> Eins </text></navLabel><content id=\"n1\" src=\"Text/Kapitel%201.xhtml#A\"/>"
            "<navPoint><content src=\"b.xhtml\"/></navPoint></navPoint><pageList/>"
            "<li><span>Zwei</span><ol><li><a id=\"x\" href=\"C.xhtml\">Drei</a></li></ol></li></navMap>");
        // Labels keep their blanks, while targets are unescaped and lower-cased, fragment
        // included: "Text/Kapitel%201.xhtml#A" becomes "text/kapitel 1.xhtml#a". A missing label
        // or id is an empty optional, but an entry without a link, like "Zwei", has an empty
        // target string.
        const QList<Xnav> expected{
            {" Eins ", "n1", "text/kapitel 1.xhtml#a", {{std::nullopt, std::nullopt, "b.xhtml", {}}}},
            {"Zwei", std::nullopt, "", {{"Drei", "x", "c.xhtml", {}}}},
        };
        QCOMPARE(Xnav::from(navMap.children.front()), expected);
    }

    // Entries are inflated only when read, and one book inflates at most the limit.
    void inflationLimit()
    {
        quint32 crc = 0;
        const QByteArray zeros = deflatedZeros(2 * 1024 * 1024, &crc);
        const QByteArray chapter = xhtml("<p>x</p>");
        // Builds a complete book and leaves just the chapter entry to the caller, who can thus
        // give it a false size or checksum.
        const auto bookWithChapter = [&](std::function<void(ZipWriter &)> addChapter) {
            ZipWriter writer;
            writer.add("META-INF/container.xml", containerXml());
            writer.add("OEBPS/content.opf", packageXml(chapterItem, chapterRef));
            addChapter(writer);
            return writer.finish();
        };
        constexpr qint64 limit = 1024 * 1024;

        // The directory tells the truth: refused before inflating.
        const Book honest = Book::from(
            bookWithChapter([&](ZipWriter &w) { w.addDeflated("OEBPS/c1.xhtml", zeros, crc, 2 * limit); }), limit);
        // Taken after opening, because reading the container and the package has already counted.
        // An unchanged count shows that the chapter was refused before any of it was inflated.
        const qint64 before = honest.archive().inflatedBytes();
        QVERIFY_THROWS_EXCEPTION(ArchiveError, honest.spine()[0].item->bytes());
        QCOMPARE(honest.archive().inflatedBytes(), before);

        // The directory lies: inflating stops at the claimed size and the entry fails as damaged.
        const Book lying =
            Book::from(bookWithChapter([&](ZipWriter &w) { w.addDeflated("OEBPS/c1.xhtml", zeros, crc, 100); }), limit);
        // The entry claims 100 bytes but holds 2 MiB, and its checksum belongs to the full data.
        // Cut off at 100 bytes, the result cannot match that checksum, and the count may grow by
        // 100 at most.
        const qint64 lyingBefore = lying.archive().inflatedBytes();
        try {
            lying.spine()[0].item->bytes();
            QFAIL("the entry inflated beyond its claimed size");
        } catch (const ArchiveError &error) {
            QCOMPARE(error.toString(),
                     QStringLiteral("ArchiveError: entry OEBPS/c1.xhtml is damaged (checksum mismatch)"));
        }
        QVERIFY(lying.archive().inflatedBytes() <= lyingBefore + 100);

        // Markup documents have a bound of their own.
        quint32 bigCrc = 0;
        // One byte over the bound, which is 16 * 1024 * 1024 = 16777216 bytes.
        const QByteArray big = deflatedZeros(maxMarkupSize + 1, &bigCrc);
        ZipWriter hugeContainer;
        hugeContainer.addDeflated("META-INF/container.xml", big, bigCrc, maxMarkupSize + 1);
        QCOMPARE(openingError(hugeContainer.finish()),
                 QStringLiteral("ArchiveError: entry META-INF/container.xml is larger than 16777216 bytes"));

        // Repeated reads count too.
        const Book small = Book::from(
            bookWithChapter([&](ZipWriter &w) { w.add("OEBPS/c1.xhtml", QByteArray(400 * 1024, 'a')); }), limit);
        // Two reads of 400 KiB make 800 KiB and fit within the 1024 KiB limit, along with the
        // small documents read on opening. The third would bring the total to 1200 KiB and must
        // throw.
        small.spine()[0].item->bytes();
        small.spine()[0].item->bytes();
        QVERIFY_THROWS_EXCEPTION(ArchiveError, small.spine()[0].item->bytes());
    }

    void damagedEntry()
    {
        QByteArray bytes = zipOf(
            {{"META-INF/container.xml", containerXml()}, {"OEBPS/content.opf", QByteArray(2000, 'x')}});
        // Flip one byte of the package document's deflated data.
        const qsizetype data = bytes.indexOf("OEBPS/content.opf") + 17;
        // XOR with a non-zero value is certain to change the byte, whatever it was. The check
        // below compares only the start of the message, so it does not depend on how the damage is
        // noticed.
        bytes[data + 2] = char(bytes[data + 2] ^ 0x55);
        QVERIFY(openingError(bytes).startsWith("ArchiveError: entry OEBPS/content.opf is damaged"));
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(EpubContainerTest)
#include "tst_epub_container.moc"

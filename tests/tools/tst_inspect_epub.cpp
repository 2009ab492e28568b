/*
 * Checks how the EPUB inspector reads books by running it as a separate process on one file at a
 * time. The books are either shared fixture files or archives built in memory and written to a
 * temporary folder. Readable books are judged by the JSON on standard output, broken or oversized
 * ones by exit code and error text. Since the inspector is its own process, a crash or a hang
 * shows up as exit code -1 and fails one row without ending the test program.
 */
#include "support/Program.h"
#include "support/TestFolder.h"

#include "EpubFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Allows five minutes instead of runProgram's default two. The environment is spelled out only to
// reach the timeout parameter behind it.
Run inspect(const QString &file)
{
    const ProgramRun run = runProgram(QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_inspect"),
                                      {QStringLiteral("epub"), file}, QProcessEnvironment::systemEnvironment(), 300000);
    return {run.exitCode, run.standardOutput, run.standardError};
}

// Opens the tag `depth` times and then closes it as often: nested("div", 2) is
// <div><div></div></div>. The result is well-formed, so depth alone is what a parser can object
// to.
QString nested(const QString &tag, int depth)
{
    return QStringLiteral("<%1>").arg(tag).repeated(depth) + QStringLiteral("</%1>").arg(tag).repeated(depth);
}

} // namespace

// The tests come in pairs, with a _data function that supplies the rows and a function that runs
// once for each row.
class InspectEpubTest : public QObject
{
    Q_OBJECT

private slots:
    void sharedBooksOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("childrens-literature") << "childrens-literature.epub";
        QTest::newRow("moby-dick") << "moby-dick.epub";
        QTest::newRow("wasteland") << "wasteland.epub";
        QTest::newRow("svg-in-spine, the cover picture in the spine") << "svg-in-spine.epub";
    }

    void sharedBooksOpen()
    {
        QFETCH(QString, name);
        const QString file = QStringLiteral(KESTRAVA_SHARED_FIXTURES "/epub/") + name;
        // The shared books live outside this test's own data, so their absence skips the row
        // instead of failing it.
        if (!QFile::exists(file))
            QSKIP("The shared EPUB fixtures are not here.");
        const Run run = inspect(file);
        QCOMPARE(run.exitCode, 0);

        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray chapters = document.object().value("chapters").toArray();
        // Without this check, an empty chapter list would let the loop below pass without testing
        // anything.
        QVERIFY(!chapters.isEmpty());
        for (const QJsonValue &chapter : chapters) {
            const QJsonObject object = chapter.toObject();
            // QJsonObject returns its keys sorted, so this pins down the exact set of keys, not
            // their order in the output.
            QCOMPARE(object.keys(), (QStringList{"id", "paragraphs", "title"}));
            QVERIFY(!object.value("id").toString().isEmpty());
            QVERIFY(object.value("title").isString());
            const QJsonArray paragraphs = object.value("paragraphs").toArray();
            QVERIFY(!paragraphs.isEmpty());
            // Paragraphs are markup, so each has to begin with a tag.
            for (const QJsonValue &paragraph : paragraphs)
                QVERIFY(paragraph.toString().startsWith('<'));
        }
    }

    // Books that a strict reading of EPUB refuses open with their real chapters.
    void lenientBooks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("chapters"); // id and title of each

        // A manifest entry for an XHTML page.
        const auto document = [](const QString &id, const QString &href) {
            return "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"application/xhtml+xml\"/>";
        };
        QString manifest;
        QString spine;
        // Per page this adds the plain file and two fragments of it, so the spine has six entries
        // for two files: intro.xhtml, intro.xhtml#o8, intro.xhtml#o12 and the same for usage. The
        // book must still open with two chapters, not six.
        for (const QString &page : QStringList{"intro", "usage"}) {
            manifest += document(page + ".xhtml", page + ".xhtml");
            spine += "<itemref idref=\"" + page + ".xhtml\"/>";
            for (const QString &anchor : QStringList{"#o8", "#o12"}) {
                manifest += document(page + ".xhtml" + anchor, page + ".xhtml" + anchor);
                spine += "<itemref idref=\"" + page + ".xhtml" + anchor + "\"/>";
            }
        }
        QTest::newRow("manifest hrefs with fragments")
            << epubOf(packageXml(manifest, spine, "2.0"),
                      {{"OEBPS/intro.xhtml", xhtml("<h1>Intro</h1><p id=\"o8\">a</p>")},
                       {"OEBPS/usage.xhtml", xhtml("<h1>Usage</h1><p id=\"o12\">b</p>")}})
            << QStringList{"intro.xhtml Intro", "usage.xhtml Usage"};
        // A picture used directly as a spine entry becomes a chapter of its own, titled "Cover",
        // with the manifest id as its id.
        QTest::newRow("the cover picture in the spine")
            << epubOf(packageXml("<item id=\"page001\" href=\"cover.png\" media-type=\"image/png\" properties=\"cover-image\"/>"
                                     + document("text", "text.xhtml"),
                                 "<itemref idref=\"page001\"/><itemref idref=\"text\"/>"),
                      {{"OEBPS/cover.png", pngBytes()}, {"OEBPS/text.xhtml", xhtml("<h1>Eins</h1><p>x</p>")}})
            << QStringList{"page001 Cover", "text Eins"};
        // The spine names p1 twice, and both places count: unlike fragments of one page, a
        // repeated picture stays a chapter each time.
        QTest::newRow("pictures only") << epubOf(
            packageXml("<item id=\"p1\" href=\"p1.jpg\" media-type=\"image/jpeg\"/>"
                       "<item id=\"p2\" href=\"p2.png\" media-type=\"image/png\"/>",
                       "<itemref idref=\"p1\"/><itemref idref=\"p2\"/><itemref idref=\"p1\"/>"),
            {{"OEBPS/p1.jpg", jpegBytes()}, {"OEBPS/p2.png", pngBytes()}})
                                       << QStringList{"p1 Cover", "p2 Cover", "p1 Cover"};
    }

    void lenientBooks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, chapters);
        QTemporaryDir folder;
        const QString file = folder.filePath("book.epub");
        QVERIFY(writeFile(file, bytes));
        const Run run = inspect(file);
        QCOMPARE(run.exitCode, 0);
        // Collects "id title" in reading order, so one comparison covers number, order and titles
        // of the chapters.
        QStringList opened;
        for (const QJsonValue &value : QJsonDocument::fromJson(run.out).object().value("chapters").toArray()) {
            const QJsonObject chapter = value.toObject();
            opened << chapter.value("id").toString() + " " + chapter.value("title").toString();
            const QJsonArray paragraphs = chapter.value("paragraphs").toArray();
            // A picture chapter holds exactly one paragraph, an img with its data inline, so it
            // needs no further file from the archive.
            if (chapter.value("title").toString() == "Cover") {
                QCOMPARE(paragraphs.size(), 1);
                QVERIFY(QRegularExpression(
                            "^<img src=\"data:image/(png|jpeg);base64,[A-Za-z0-9+/=]+\" alt=\"Buchillustration\">$")
                            .match(paragraphs[0].toString())
                            .hasMatch());
            }
        }
        QCOMPARE(opened, chapters);
    }

    void hostileBooks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");

        quint32 crc = 0;
        // 1 GiB of zeros in compressed form, made once with its checksum and used by both bombs.
        const QByteArray zeros = deflatedZeros(qint64(1) << 30, &crc);
        const QString chapter = "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>";
        const QString picture = "<item id=\"p\" href=\"p.png\" media-type=\"image/png\"/>";
        // A valid small book plus one huge entry. The bomb's name differs from an existing entry
        // only in case, C.xhtml against c.xhtml, which still counts as the same name.
        const auto bomb = [&](const QString &bombName) {
            ZipWriter writer;
            writer.add("META-INF/container.xml", containerXml());
            writer.add("OEBPS/content.opf", packageXml(chapter + picture, "<itemref idref=\"c\"/>"));
            writer.add("OEBPS/c.xhtml", xhtml("<p><img src=\"p.png\"></p>"));
            writer.add("OEBPS/p.png", pngBytes());
            writer.addDeflated(bombName, zeros, crc, qint64(1) << 30);
            return writer.finish();
        };
        // The later entry of the same name replaces the harmless one.
        QTest::newRow("ZIP bomb as chapter")
            << bomb("OEBPS/C.xhtml") << 1
            << QByteArray("ArchiveError: entry OEBPS/C.xhtml is larger than 67108864 bytes\n");
        // The picture runs into the limit for the whole archive, 512 MiB, while the chapter above
        // is stopped by the limit for a single entry, 64 MiB. The 1 GiB entry exceeds both.
        QTest::newRow("ZIP bomb as picture")
            << bomb("OEBPS/P.png") << 1
            << QByteArray("ArchiveError: the archive inflates to more than 536870912 bytes\n");

        // Depth is fatal in the package document but not in a chapter: the next row expects exit
        // code 0 and the chapter in the output.
        QTest::newRow("package nested 100,000 levels")
            << epubOf(packageXml("", "", "3.0", nested("dc:title", 100000))) << 1
            << QByteArray(
                   "FormatError: OEBPS/content.opf: malformed XML at line 2, …: elements nested deeper than 256 levels\n");
        QTest::newRow("chapter nested 100,000 levels") << bookOf({{"c", nested("div", 100000) + "<p>Ende</p>"}}) << 0
                                                       << QByteArray("{\"chapters\":[{\"id\":\"c\",");
    }

    void hostileBooks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QTemporaryDir folder;
        const QString file = folder.filePath("hostile.epub");
        QVERIFY(writeFile(file, bytes));
        const Run run = inspect(file);
        QCOMPARE(run.exitCode, exitCode);
        // "…" stands for the XML parser's column.
        const QStringList parts = QString::fromUtf8(output).split(u'…');
        const QString err = QString::fromUtf8(run.err);
        // For a book that opens, `output` is just the beginning of standard output, here as far as
        // the first chapter's id.
        if (exitCode == 0)
            QVERIFY2(run.out.startsWith(output), run.out.left(200).constData());
        else if (parts.size() == 1)
            QCOMPARE(run.err, output);
        else
            QVERIFY2(err.startsWith(parts[0]) && err.endsWith(parts[1]), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(InspectEpubTest)
#include "tst_inspect_epub.moc"

#include "support/Program.h"
#include "support/TestFolder.h"

#include "EpubFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

Run inspect(const QString &file)
{
    const ProgramRun run = runProgram(QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_inspect"),
                                      {QStringLiteral("epub"), file}, QProcessEnvironment::systemEnvironment(), 300000);
    return {run.exitCode, run.standardOutput, run.standardError};
}

QString nested(const QString &tag, int depth)
{
    return QStringLiteral("<%1>").arg(tag).repeated(depth) + QStringLiteral("</%1>").arg(tag).repeated(depth);
}

} // namespace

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
    }

    void sharedBooksOpen()
    {
        QFETCH(QString, name);
        const QString file = QStringLiteral(KESTRAVA_SHARED_FIXTURES "/epub/") + name;
        if (!QFile::exists(file))
            QSKIP("The shared EPUB fixtures are not here.");
        const Run run = inspect(file);
        QCOMPARE(run.exitCode, 0);

        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray chapters = document.object().value("chapters").toArray();
        QVERIFY(!chapters.isEmpty());
        for (const QJsonValue &chapter : chapters) {
            const QJsonObject object = chapter.toObject();
            QCOMPARE(object.keys(), (QStringList{"id", "paragraphs", "title"}));
            QVERIFY(!object.value("id").toString().isEmpty());
            QVERIFY(object.value("title").isString());
            const QJsonArray paragraphs = object.value("paragraphs").toArray();
            QVERIFY(!paragraphs.isEmpty());
            for (const QJsonValue &paragraph : paragraphs)
                QVERIFY(paragraph.toString().startsWith('<'));
        }
    }

    void spineNamingTheCoverImageFails()
    {
        const QString file = QStringLiteral(KESTRAVA_SHARED_FIXTURES "/epub/svg-in-spine.epub");
        if (!QFile::exists(file))
            QSKIP("The shared EPUB fixtures are not here.");
        const Run run = inspect(file);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err, QByteArray("Berror(message: spine error, file not found id:page001)\n"));
    }

    void hostileBooks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");

        quint32 crc = 0;
        const QByteArray zeros = deflatedZeros(qint64(1) << 30, &crc);
        const QString chapter = "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>";
        const QString picture = "<item id=\"p\" href=\"p.png\" media-type=\"image/png\"/>";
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
            << QByteArray("ArchiveError: entry OEBPS/C.xhtml is larger than 16777216 bytes\n");
        QTest::newRow("ZIP bomb as picture")
            << bomb("OEBPS/P.png") << 1
            << QByteArray("ArchiveError: the archive inflates to more than 536870912 bytes\n");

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

// kestrava_inspect catalog FILE, run as a process.

#include "support/Program.h"
#include "support/TestFolder.h"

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
    // Stays -1 for a crash or a timeout, so a test that expects 0 or 1 also notices those.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the inspector with the default deployment, or with the given environment additions.
Run inspect(const QString &file, const QHash<QString, QString> &environment = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Settings in the developer's own shell would change which links count as the site's, so they
    // go first. The additions are inserted after this, or a test could not set these same names.
    for (const char *name : {"KESTRAVA_SITE_DOMAIN", "KESTRAVA_DOWNLOAD_HOST", "KESTRAVA_CATALOG_HOST"})
        env.remove(QString::fromLatin1(name));
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    const ProgramRun run = runProgram(QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_inspect"),
                                      {QStringLiteral("catalog"), file}, env);
    return {run.exitCode, run.standardOutput, run.standardError};
}

// A fragment without braces: a document is built as "{" + sections + further members + "}". The
// ids 1, 2 and 3 are what the items' "cats" and the folders' "parent" refer to, and they end up as
// the shelves music, stories and books.
const QByteArray sections =
    "\"sections\":[{\"id\":1,\"label\":\"Musik\"},{\"id\":2,\"label\":\"Hörgeschichten\"},{\"id\":3,\"label\":\"E-Books\"}]";

} // namespace

// Each test writes a catalog into the temporary folder, runs the inspector on it as a separate
// process and compares its exit code, standard output and standard error.
class InspectCatalogTest : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run, so tests use different file names to keep their catalogs
    // apart.
    QTemporaryDir m_folder;

    // Returns the full path for inspect(). A failed write ends the program through qFatal, because
    // QVERIFY contains a plain return and cannot be used in a function that returns a value.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_folder.filePath(name);
        if (!writeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void printsTheShelfMap()
    {
        // One item in two sections: cats 2 and 3 put it on the stories and books shelves, and cat
        // 10 is a folder below section 2. The label has an entity, the name has tags and the links
        // are relative, so the expected post also shows decoding, stripping and resolving.
        const QByteArray document =
            "{" + sections
            + ",\"folders\":{\"a\":{\"id\":10,\"parent\":2,\"label\":\"M&auml;rchen\"}},\"items\":[{\"id\":7,\"name\":\"Die <b>Reise</b>\",\"url\":\"https://kestrava.example/reise/\",\"cats\":[2,10,3],\"cover\":\"https://download.kestrava.example/reise.jpg\",\"html\":\"<a href=\\\"reise.epub\\\">Buch</a><div class=\\\"kv-album-player\\\" data-kv-duration-ms=\\\"60000\\\"><audio src=\\\"/reise.mp3\\\" aria-label=\\\"Album\\\"></audio><span data-kv-track-ms=\\\"0\\\">Anfang</span><span data-kv-track-ms=\\\"30000\\\">Mitte</span></div>\"}]}";
        const Run run = inspect(write("catalog.json", document));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // The sections come in their order.
        QVERIFY(run.out.startsWith("{\"music\":[],\"stories\":["));
        // Order is checked on the raw text, since QJsonObject sorts its keys and loses the order
        // of the output.
        QVERIFY(run.out.indexOf("\"stories\"") < run.out.indexOf("\"books\""));
        QJsonParseError error;
        const QJsonObject shelves = QJsonDocument::fromJson(run.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(shelves.keys(), (QStringList{"books", "music", "stories"}));
        QCOMPARE(shelves["music"].toArray(), QJsonArray());

        // Folder 10 with its entity decoded, as it appears in the paths.
        const QJsonObject node{{"id", 10}, {"name", "Märchen"}};
        // Links resolve against the item's address: "reise.epub" lands below /reise/, while
        // "/reise.mp3" starts at the root of the host. Fields without a source are an empty string
        // or an empty array here, not null.
        const QJsonObject post{
            {"article", "https://kestrava.example/reise/"},
            {"audio", QJsonArray{QJsonObject{
                          {"durationMs", 60000},
                          {"title", "Album"},
                          {"tracks", QJsonArray{QJsonObject{{"startMs", 0}, {"title", "Anfang"}},
                                                QJsonObject{{"startMs", 30000}, {"title", "Mitte"}}}},
                          {"url", "https://kestrava.example/reise.mp3"},
                      }}},
            {"epub", "https://kestrava.example/reise/reise.epub"},
            {"image", "https://download.kestrava.example/reise.jpg"},
            {"imageDescription", ""},
            {"musicPaths", QJsonArray{}},
            {"slug", "jugend-7"},
            {"summary", ""},
            {"title", "Die Reise"},
            {"youthPaths", QJsonArray{QJsonArray{node}}},
        };
        // The same post appears on both shelves with different paths: below stories it sits in
        // folder 10, below books directly in the section, which is one path with no steps, [[]],
        // and not an absent path.
        QCOMPARE(shelves["stories"].toArray(),
                 (QJsonArray{QJsonObject{{"paths", QJsonArray{QJsonArray{node}}}, {"post", post}}}));
        QCOMPARE(shelves["books"].toArray(),
                 (QJsonArray{QJsonObject{{"paths", QJsonArray{QJsonArray{}}}, {"post", post}}}));
    }

    void noneIsNull()
    {
        // One item with a bare audio link and no cover, book, title or duration.
        const QByteArray document =
            "{" + sections
            + ",\"items\":[{\"id\":1,\"name\":\"A\",\"url\":\"https://kestrava.example/a\",\"cats\":[1],\"html\":\"<a href=\\\"a.mp3\\\"></a>\"}]}";
        const Run run = inspect(write("none.json", document));
        QCOMPARE(run.exitCode, 0);
        const QJsonObject post =
            QJsonDocument::fromJson(run.out).object()["music"].toArray()[0].toObject()["post"].toObject();
        // A missing key would read as Undefined, which differs from Null, so these checks also
        // prove that the keys are written.
        QCOMPARE(post["epub"], QJsonValue(QJsonValue::Null));
        QCOMPARE(post["image"], QJsonValue(QJsonValue::Null));
        const QJsonObject audio = post["audio"].toArray()[0].toObject();
        QCOMPARE(audio["durationMs"], QJsonValue(QJsonValue::Null));
        QCOMPARE(audio["title"], QJsonValue(QJsonValue::Null));
        // A recording without tracks has an empty list instead of null.
        QCOMPARE(audio["tracks"], QJsonValue(QJsonArray()));
    }

    void emptyCatalog()
    {
        const Run run = inspect(write("empty.json", "{" + sections + ",\"items\":[]}"));
        QCOMPARE(run.exitCode, 0);
        // Compared byte for byte: the three shelves are present even when empty, in section order,
        // with one newline at the end.
        QCOMPARE(run.out, QByteArray("{\"music\":[],\"stories\":[],\"books\":[]}\n"));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("not a catalog") << QByteArray("[1,2]") << QByteArray("Ungültiger Jugendkatalog");
        QTest::newRow("items missing") << "{" + sections + "}" << QByteArray("Ungültiger Jugendkatalog");
        QTest::newRow("sections wrong") << QByteArray("{\"sections\":[{\"id\":1,\"label\":\"Musik\"}],\"items\":[]}")
                                        << QByteArray("Ungültige Jugendrubriken");
        // The bad byte follows {"a":" , which takes offsets 0 to 5, hence offset 6.
        QTest::newRow("bad utf-8") << QByteArray("{\"a\":\"\xfe\"}") << QByteArray("Invalid UTF-8 byte at offset 6");
        QTest::newRow("bad json") << QByteArray("{\"sections\":[") << QByteArray("unterminated array");
        // The file exists with no bytes in it, so the message comes from parsing and not from
        // opening.
        QTest::newRow("empty file") << QByteArray() << QByteArray("illegal value");
    }

    void failures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, message);
        // The row's name becomes the file's name, which gives the rows separate files.
        const Run run = inspect(write(QString::fromLatin1(QTest::currentDataTag()) + ".json", bytes));
        QCOMPARE(run.exitCode, 1);
        // Nothing may reach standard output on failure, not even the start of a result.
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err, message + '\n');
    }

    void missingFile()
    {
        // This file is never written. The test asks just for its name in the message and leaves
        // the remaining wording open.
        const Run run = inspect(m_folder.filePath("missing.json"));
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("missing.json"));
    }

    void usesTheDeploymentSettings()
    {
        // Two items on two sites, both in section 1. Which one is listed depends on the configured
        // site: item 1 by default, item 2 once the domain and download host are changed.
        const QByteArray document =
            "{" + sections
            + ",\"items\":[{\"id\":1,\"name\":\"A\",\"url\":\"https://kestrava.example/a\",\"cats\":[1],\"html\":\"<a href=\\\"a.mp3\\\"></a>\"},{\"id\":2,\"name\":\"B\",\"url\":\"https://other.example/b\",\"cats\":[1],\"html\":\"<a href=\\\"https://files.other.example/b.mp3\\\"></a>\"}]}";
        const QString file = write("deployment.json", document);
        // The slugs of the music shelf in output order; output that is not JSON gives an empty
        // list, which fails the comparison.
        auto slugs = [](const Run &run) {
            QStringList list;
            for (const QJsonValue &item : QJsonDocument::fromJson(run.out).object()["music"].toArray())
                list << item["post"]["slug"].toString();
            return list;
        };
        QCOMPARE(slugs(inspect(file)), QStringList{"jugend-1"});
        const Run other = inspect(file, {{"KESTRAVA_SITE_DOMAIN", "other.example"},
                                         {"KESTRAVA_DOWNLOAD_HOST", "files.other.example"}});
        QCOMPARE(other.exitCode, 0);
        QCOMPARE(slugs(other), QStringList{"jugend-2"});
    }
};

QTEST_GUILESS_MAIN(InspectCatalogTest)
#include "tst_inspect_catalog.moc"

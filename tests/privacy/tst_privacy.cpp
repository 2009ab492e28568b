// What the real program connects to during a session: browsing, playing an
// album and reading a book, with a catalog and a book that point at outside
// hosts wherever they can. A preloaded library writes down every connect()
// and every name lookup of the program; only the operator's hosts may appear,
// reading a book that is already on disk adds no connection at all, and
// saving a story for listening offline talks to the operator alone.

#include "support/Program.h"

#include "EpubFixture.h"
#include "LoopbackServer.h"
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString program = QStringLiteral(KESTRAVA_BINARY_DIR "/kestrava_jugend");
const QString catalogPath = QStringLiteral("/wp-json/kestrava-youth/v1/catalog");

// What one run of the program left in the log.
struct Traffic
{
    bool ended = false; // the program ended with code 0
    QString errorOutput;
    QStringList addresses; // "127.0.0.1 PORT" per connect(), sendto() or sendmsg() to an IP address
    QStringList lookups;   // the names looked up
};

Traffic readLog(const QString &file)
{
    Traffic traffic;
    QFile log(file);
    if (!log.open(QIODevice::ReadOnly))
        return traffic;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        const qsizetype space = text.indexOf(u' ');
        if (space < 0)
            continue;
        if (text.startsWith(QLatin1String("lookup "))) {
            traffic.lookups.append(text.mid(space + 1));
            continue;
        }
        // A datagram socket connected to port 0 sends nothing: that is how a
        // lookup orders the addresses it found.
        if (text.startsWith(QLatin1String("connect-datagram ")) && text.endsWith(QLatin1String(" 0")))
            continue;
        traffic.addresses.append(text.mid(space + 1));
    }
    return traffic;
}

QJsonObject item(int id, const QString &name, const QString &url, int folder, const QString &html,
                 const QString &cover = QString())
{
    QJsonObject entry{{"id", id}, {"name", name}, {"url", url}, {"cats", QJsonArray{folder}}, {"html", html}};
    if (!cover.isEmpty())
        entry.insert("cover", cover);
    return entry;
}

} // namespace

class PrivacyTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    testing::LoopbackServer m_server;
    QTemporaryDir m_root;
    QTemporaryDir m_work;
    QString m_localAppData;
    int m_runs = 0;

    // https://localhost:PORT + path: the operator's hosts are "localhost" and,
    // for the catalog, 127.0.0.1:PORT.
    QString operatorUrl(const QString &path) const { return m_server.url(path, "localhost").toString(); }

    QByteArray catalog() const
    {
        const QString tracker = QStringLiteral("https://tracker.invalid");
        const QString article = QStringLiteral("https://localhost/jugend/%1/");
        // Every kind of address the catalog can hand over, on an outside host
        // or in a form that is refused, next to the operator's own.
        const QString outside = QStringLiteral("<p><img src=\"%1/pixel.gif\"/><a href=\"%1/mehr\">mehr</a>"
                                               "<a href=\"%1/lied.mp3\">Lied</a><audio src=\"%1/stream.mp3\"></audio>"
                                               "<a href=\"http://localhost:%2/media/audio/ton.mp3\">http</a>"
                                               "<a href=\"https://ich@localhost:%2/media/audio/ton.mp3\">Benutzer</a>"
                                               "<a href=\"%1/buch.epub\">Buch</a></p>")
                                    .arg(tracker)
                                    .arg(m_server.port());
        const QString audio = QStringLiteral("<p><a href=\"%1\">Teil 1</a></p>").arg(operatorUrl("/media/audio/ton.mp3"));
        const QString book = QStringLiteral("<p><a href=\"%1/baumhaus.epub\">weg</a><a href=\"%2\">E-Book</a></p>")
                                 .arg(tracker, operatorUrl("/media/books/baumhaus.epub"));
        QJsonArray items{
            item(101, "Lieder vom Meer", article.arg(101), 11, outside + audio, operatorUrl("/media/covers/meer.png")),
            item(102, "Fremdes Bild", article.arg(102), 11, audio, tracker + "/cover.png"),
            item(103, "Fremder Artikel", tracker + "/jugend/103/", 11, audio, operatorUrl("/media/covers/meer.png")),
            item(202, "Die Reise zum Mond", article.arg(202), 21, outside + audio, operatorUrl("/media/covers/mond.png")),
            item(301, "Das Baumhaus", article.arg(301), 31, outside + book, operatorUrl("/media/covers/baumhaus.png")),
            item(302, "Nur fremd", article.arg(302), 31, outside, tracker + "/cover.png"),
        };
        const QJsonObject document{
            {"sections",
             QJsonArray{QJsonObject{{"id", 1}, {"label", "Musik"}}, QJsonObject{{"id", 2}, {"label", "Hörgeschichten"}},
                        QJsonObject{{"id", 3}, {"label", "E-Books"}}}},
            {"folders", QJsonObject{{"11", QJsonObject{{"id", 11}, {"parent", 1}, {"label", "Lieder"}}},
                                    {"21", QJsonObject{{"id", 21}, {"parent", 2}, {"label", "Abenteuer"}}},
                                    {"31", QJsonObject{{"id", 31}, {"parent", 3}, {"label", "Zum Vorlesen"}}}}},
            {"items", items},
        };
        return QJsonDocument(document).toJson(QJsonDocument::Compact);
    }

    // A book whose chapters refer to outside pictures, style sheets, fonts and
    // links, and to a picture on the operator's host that the reader must not
    // fetch either.
    QByteArray book() const
    {
        const QString tracker = QStringLiteral("https://tracker.invalid");
        const QString head = QStringLiteral("<title>Eins</title><link rel=\"stylesheet\" href=\"%1/stil.css\"/>"
                                            "<link rel=\"stylesheet\" href=\"stil.css\"/>"
                                            "<style>@import url(%1/mehr.css); p { background: url(%1/bg.png) }</style>")
                                 .arg(tracker);
        const QString first =
            QStringLiteral("<h1>Eins</h1><p>Es war einmal <img src=\"%1/bild.png\" alt=\"fremd\"/> ein Baumhaus.</p>"
                           "<p><a href=\"%1/link\">Ein Link</a> und <img src=\"%2\" alt=\"eigen\"/></p>"
                           "<p style=\"background-image: url(%1/hintergrund.png)\">Mit Hintergrund.</p>"
                           "<p style=\"background-image: url(%3)\">Mit eigenem Hintergrund.</p>"
                           "<table background=\"%3\"><tr><td background=\"%1/zelle.png\">Zelle</td></tr></table>"
                           "<div><style>p { background-image: url(%3) }</style><p>Gestaltet.</p></div>"
                           "<p><img src=\"bild.png\" alt=\"im Buch\"/></p>"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                           "<image xlink:href=\"%1/svg.png\" width=\"10\" height=\"10\"/></svg>"
                           "<p><audio src=\"%1/ton.mp3\"></audio><video src=\"%1/film.mp4\"></video>"
                           "<iframe src=\"%1/rahmen.html\"></iframe><object data=\"%1/objekt\"></object></p>")
                .arg(tracker, operatorUrl("/media/reader/bild.png"), operatorUrl("/media/reader/hintergrund.png"));
        const QString second =
            QStringLiteral("<h1>Zwei</h1><p>Und dann <img src=\"%1/zwei.png\"/> das Ende.</p>").arg(tracker);
        const QString manifest = QStringLiteral(
            "<item id=\"eins\" href=\"eins.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"zwei\" href=\"zwei.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"stil\" href=\"stil.css\" media-type=\"text/css\"/>"
            "<item id=\"bild\" href=\"bild.png\" media-type=\"image/png\"/>");
        const QString css = QStringLiteral("@font-face { font-family: F; src: url(%1/schrift.woff2) }"
                                           "@import url(%1/noch.css); body { font-family: F }")
                                .arg(tracker);
        return testing::epubOf(testing::packageXml(manifest, "<itemref idref=\"eins\"/><itemref idref=\"zwei\"/>"),
                               {{"OEBPS/eins.xhtml", testing::xhtml(first, head)},
                                {"OEBPS/zwei.xhtml", testing::xhtml(second)},
                                {"OEBPS/stil.css", css.toUtf8()},
                                {"OEBPS/bild.png", testing::pngBytes()}});
    }

    // Runs the program once under the connection log.
    Traffic run(const QStringList &arguments)
    {
        const QString log = m_work.filePath(QStringLiteral("run-%1.log").arg(++m_runs));
        QProcessEnvironment environment = testing::programEnvironment(m_localAppData, m_server.hostAndPort(),
                                                                      m_certificates.caFile());
        // The session runs without any proxy the machine may name.
        for (const char *name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                 "ALL_PROXY", "NO_PROXY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        environment.insert("KESTRAVA_CONNECT_LOG", log);
        environment.insert("LD_PRELOAD", testing::preloading(QStringLiteral(KESTRAVA_CONNECT_LOG_LIBRARY)));

        const QString picture = m_work.filePath(QStringLiteral("run-%1.png").arg(m_runs));
        const testing::ProgramRun result = testing::runProgram(program, QStringList{"--screenshot", picture} + arguments,
                                                               environment);
        Traffic traffic = readLog(log);
        traffic.ended = result.exitCode == 0;
        traffic.errorOutput = result.errorText();
        return traffic;
    }

    // Every connection goes to the server's port on a loopback address, and
    // every name looked up is one of the deployment's.
    void verifyOnlyTheOperator(const Traffic &traffic)
    {
        QVERIFY2(traffic.ended, qPrintable(traffic.errorOutput));
        const QString port = QString::number(m_server.port());
        const QStringList mine{"127.0.0.1 " + port, "::1 " + port};
        for (const QString &address : traffic.addresses)
            QVERIFY2(mine.contains(address), qPrintable("connection to " + address));
        for (const QString &name : traffic.lookups)
            QVERIFY2(name == "localhost" || name == "127.0.0.1", qPrintable("lookup of " + name));
    }

    QSet<QString> requestedPaths() const
    {
        QSet<QString> paths;
        for (const testing::ReceivedRequest &request : m_server.requests())
            paths.insert(request.path);
        return paths;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        QVERIFY(QFileInfo::exists(program));
        QVERIFY(QFileInfo::exists(QStringLiteral(KESTRAVA_CONNECT_LOG_LIBRARY)));
        m_localAppData = m_work.filePath("data");

        const QDir root(m_root.path());
        for (const char *folder : {"media/covers", "media/audio", "media/books", "media/reader"})
            QVERIFY(root.mkpath(folder));
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        for (const char *name : {"meer", "mond", "baumhaus"})
            QVERIFY(picture.save(root.filePath(QStringLiteral("media/covers/%1.png").arg(name))));
        QVERIFY(picture.save(root.filePath("media/reader/bild.png")));
        QVERIFY(picture.save(root.filePath("media/reader/hintergrund.png")));
        QVERIFY(QFile::copy(QStringLiteral(KESTRAVA_AUDIO_TEST_MEDIA "/ton.mp3"), root.filePath("media/audio/ton.mp3")));
        QFile epub(root.filePath("media/books/baumhaus.epub"));
        QVERIFY(epub.open(QIODevice::WriteOnly));
        epub.write(book());
        epub.close();

        m_server.serveFolder("/media", root.filePath("media"));
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
        m_server.script(catalogPath, {.headers = {{"Content-Type", "application/json"}}, .body = catalog()});
    }

    // Browse, play, read: only the operator's hosts, and of them only what the
    // session needs.
    void aSessionTalksOnlyToTheOperator()
    {
        m_server.clearRequests();
        const Traffic browsing = run({"--section", "musik", "--folder", "11"});
        verifyOnlyTheOperator(browsing);
        // The log works: the catalog and the covers came over logged connections.
        QVERIFY(!browsing.addresses.isEmpty());
        QCOMPARE(m_server.requestCount(catalogPath), 1);
        QVERIFY(m_server.requestCount("/media/covers/meer.png") >= 1);

        const Traffic playing = run({"--section", "hoergeschichten", "--folder", "21", "--entry", "jugend-202", "--play"});
        verifyOnlyTheOperator(playing);
        QVERIFY(m_server.requestCount("/media/audio/ton.mp3") >= 1);

        const Traffic reading = run({"--section", "ebooks", "--folder", "31", "--entry", "jugend-301", "--reader"});
        verifyOnlyTheOperator(reading);
        QCOMPARE(m_server.requestCount("/media/books/baumhaus.epub"), 1);

        // Nothing else was asked for: no picture of the book's, no refused address.
        const QSet<QString> expected{catalogPath,
                                     "/media/covers/meer.png",
                                     "/media/covers/mond.png",
                                     "/media/covers/baumhaus.png",
                                     "/media/audio/ton.mp3",
                                     "/media/books/baumhaus.epub"};
        QCOMPARE(requestedPaths(), expected);
    }

    // A book already on disk: opening it in the reader adds no request and no
    // connection to what the same start without the reader makes.
    void theReaderConnectsToNobody()
    {
        QVERIFY(QFileInfo::exists(m_localAppData + "/kestrava-jugend/EPUB/jugend-301.epub"));
        const QStringList detail{"--section", "ebooks", "--entry", "jugend-301"};

        m_server.clearRequests();
        const Traffic withoutReader = run(detail);
        verifyOnlyTheOperator(withoutReader);
        const QSet<QString> detailPaths = requestedPaths();

        m_server.clearRequests();
        const Traffic withReader = run(detail + QStringList{"--reader"});
        verifyOnlyTheOperator(withReader);
        QCOMPARE(requestedPaths(), detailPaths);
        QCOMPARE(m_server.requestCount("/media/books/baumhaus.epub"), 0);
        QCOMPARE(QSet<QString>(withReader.lookups.begin(), withReader.lookups.end()),
                 QSet<QString>(withoutReader.lookups.begin(), withoutReader.lookups.end()));
        QCOMPARE(QSet<QString>(withReader.addresses.begin(), withReader.addresses.end()),
                 QSet<QString>(withoutReader.addresses.begin(), withoutReader.addresses.end()));
    }

    // Saving a story for listening offline fetches its files from the
    // operator alone, and playing the saved story asks for none of them.
    void savingTalksOnlyToTheOperator()
    {
        const QStringList story{"--section", "hoergeschichten", "--folder", "21", "--entry", "jugend-202"};
        m_server.clearRequests();
        const Traffic saving = run(story + QStringList{"--save"});
        verifyOnlyTheOperator(saving);
        QVERIFY(m_server.requestCount("/media/audio/ton.mp3") >= 1);
        const QString folder = m_localAppData + "/kestrava-jugend/Offline/jugend-202";
        QVERIFY(QFileInfo::exists(folder + "/album.json"));

        m_server.clearRequests();
        const Traffic playing = run(story + QStringList{"--play"});
        verifyOnlyTheOperator(playing);
        QCOMPARE(m_server.requestCount("/media/audio/ton.mp3"), 0);
        QVERIFY2(!playing.errorOutput.contains("KESTRAVA-Audioplayer"), qPrintable(playing.errorOutput));
    }
};

QTEST_MAIN(PrivacyTest)
#include "tst_privacy.moc"

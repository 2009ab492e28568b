// The book cache against the loopback HTTPS server: downloads and their
// faults, shared loads, the local copy and the save.

#include "core/ErrorText.h"
#include "core/FileSystemError.h"
#include "ebook/BookCache.h"
#include "ebook/ParseEpub.h"
#include "net/NetworkErrors.h"

#include "EpubFixture.h"
#include "LoopbackServer.h"
#include "support/DualStackLocalhost.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QHostInfo>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrava;
using namespace std::chrono_literals;
using testing::Answer;

// Must stand at global scope, since it specialises a Qt template. It lets Answer travel through
// the QVariant-based test data tables.
Q_DECLARE_METATYPE(testing::Answer)

namespace {

// Where the book's server listens. "localhost" resolves to ::1 first, then
// 127.0.0.1, as on a fresh Debian system.
enum class Listening {
    BothAddresses, // as real servers do
    Ipv4Only,      // the first address of the name is refused
};

// What an open ended with: the chapters, or the error's text form.
struct Outcome
{
    // False when the wait ran out. The other fields then keep their defaults, so an empty error
    // proves success only together with this flag.
    bool finished = false;
    QList<Chapter> chapters;
    QString error;
    std::exception_ptr exception;
};

// Waits by running the event loop, because blocking in result() on an unfinished future would stop
// the sockets that live on this thread. The 15 s lie far above the timeouts in options(), so a
// load that obeys them ends first.
Outcome outcomeOf(QFuture<QList<Chapter>> future)
{
    Outcome outcome;
    outcome.finished = QTest::qWaitFor([&future] { return future.isFinished(); }, 15000);
    if (!outcome.finished)
        return outcome;
    // result() rethrows the exception stored in the future, so a failed load lands in the handler
    // below.
    try {
        outcome.chapters = future.result();
    } catch (...) {
        // The exception itself is kept beside its text so that a test can rethrow it and check its
        // type and fields.
        outcome.exception = std::current_exception();
        outcome.error = errorText(outcome.exception);
    }
    return outcome;
}

// The values a progress callback was called with; -1 for none.
struct ProgressLog
{
    QList<double> values;

    // The callback holds a pointer to this log, so the log must neither move nor die before the
    // load has ended.
    BookCache::Progress callback()
    {
        // -1 cannot be confused with a real share, as those lie above 0 and reach at most 1.
        return [this](std::optional<double> fraction) { values.append(fraction.value_or(-1)); };
    }
};

// The rows below cut this book at fixed places (300, 600 and 999 bytes, and 200 before its end).
// Shortening its content can therefore change what those rows test.
const QByteArray book = testing::bookOf(
    {{"eins", "<h1>Eins</h1><p>Es war einmal.</p>"}, {"zwei", "<h1>Zwei</h1><p>Und dann.</p><p>Ende.</p>"}});

} // namespace

// Needed for the same reason as for Answer. It can only follow the anonymous namespace, where the
// enum is defined.
Q_DECLARE_METATYPE(Listening)

class BookCacheTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    testing::LoopbackServer m_server;
    testing::LoopbackServer m_ipv4Only;
    // Held by pointer so that init() can swap in a new folder; the old one is deleted with its
    // contents at that moment.
    std::unique_ptr<QTemporaryDir> m_data;

    // The host is named explicitly because options() allows "localhost" alone. The server's
    // default host is not on that list, which the "another host" redirect row makes use of.
    QUrl url(const QString &path) const { return m_server.url(path, "localhost"); }
    testing::LoopbackServer &server(Listening listening)
    {
        return listening == Listening::BothAddresses ? m_server : m_ipv4Only;
    }
    // Only a path: the folder does not exist at the start of a test, so the cache must create it
    // when it saves.
    QString directory() const { return m_data->filePath("EPUB"); }

    // The delays scripted in this file are 300 ms at most, below the smallest timeout here, so a
    // merely slow answer does not time out. Raising a delay to 400 ms or more would endanger that.
    BookCache::Options options() const
    {
        BookCache::Options options;
        options.timeouts = {2000ms, 2000ms, 400ms};
        options.allowedHosts = {"localhost"};
        options.maxRedirects = 3;
        return options;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        // The tests hand BookCache no TLS settings, so the process-wide default has to carry the
        // test certificates. It must be set before the first connection.
        QSslConfiguration::setDefaultConfiguration(m_certificates.clientConfiguration());
        testing::resolveLocalhostDualStack();
        // The "::1 refused" rows mean something only if ::1 is tried first. With another order
        // they would pass without ever meeting a refused address.
        QCOMPARE(QHostInfo::fromName("localhost").addresses(),
                 (QList<QHostAddress>{QHostAddress::LocalHostIPv6, QHostAddress::LocalHost}));
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
        QCOMPARE(m_server.addresses().size(), 2);
        QVERIFY2(m_ipv4Only.listen(m_certificates.server(), 0, QHostAddress(QHostAddress::LocalHost)),
                 qPrintable(m_ipv4Only.errorString()));
    }

    // Runs before every test function and every data row, so request counts start at zero and no
    // copy survives from an earlier row.
    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        for (testing::LoopbackServer *each : {&m_server, &m_ipv4Only}) {
            each->clearScripts();
            each->clearRequests();
        }
    }

    // Crosses 11 answers with both ways of listening, giving 22 rows. The expected results are the
    // same for both, as a refused first address must not show in the outcome.
    void downloads_data()
    {
        QTest::addColumn<Listening>("listening");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("error");  // empty: the book opens
        // True only where a successful answer announces its length and sends at least one byte.
        // Without a length there is nothing to take a share of, and the body of a 404 is not
        // counted as progress.
        QTest::addColumn<bool>("fractions"); // progress reported during the transfer

        struct Row
        {
            const char *name;
            Answer answer;
            QString error;
            bool fractions;
        };
        const QString incomplete = "FormatException: Unvollständiger EPUB-Download";
        const QList<Row> rows{
            {"announced, in pieces", Answer{.body = book, .chunkSize = 700, .chunkDelayMs = 5}, "", true},
            {"no length", Answer{.body = book, .framing = Answer::Framing::UntilClose}, "", false},
            {"chunked", Answer{.body = book, .framing = Answer::Framing::Chunked, .chunkSize = 500}, "", false},
            {"empty body", Answer{}, incomplete, false},
            {"empty body, no length", Answer{.framing = Answer::Framing::UntilClose}, incomplete, false},
            {"1000 announced, 999 sent", Answer{.body = book.left(999), .declaredLength = 1000}, incomplete, true},
            {"cut short", Answer{.body = book, .cutAfterBytes = 600}, incomplete, true},
            // The client reads no further than announced; those bytes are no book.
            {"more sent than announced", Answer{.body = book, .declaredLength = book.size() - 200}, "ArchiveError", true},
            {"404", Answer{.status = 404, .body = "nicht da"}, "HttpError: EPUB-Download: HTTP 404, uri = ", false},
            {"stall", Answer{.body = book, .stallAfterBytes = 300}, "TimeoutError", true},
            {"no book", Answer{.body = "Das ist kein EPUB."}, "ArchiveError", true},
        };
        for (const Listening listening : {Listening::BothAddresses, Listening::Ipv4Only}) {
            const char *where = listening == Listening::BothAddresses ? "" : ", ::1 refused";
            for (const Row &row : rows) {
                // The suffix keeps the row names distinct between the two passes.
                QTest::addRow("%s%s", row.name, where) << listening << row.answer << row.error << row.fractions;
            }
        }
    }

    void downloads()
    {
        QFETCH(Listening, listening);
        QFETCH(Answer, answer);
        QFETCH(QString, error);
        QFETCH(bool, fractions);

        testing::LoopbackServer &peer = server(listening);
        peer.script("/buch.epub", answer);
        BookCache cache(directory(), &parseEpub, options());
        ProgressLog progress;
        const Outcome outcome = outcomeOf(cache.open("buch", peer.url("/buch.epub", "localhost"), progress.callback()));
        QVERIFY(outcome.finished);

        // Errors are compared by their beginning, because the rest can vary: the 404 text goes on
        // with the address, whose port is not fixed.
        if (error.isEmpty()) {
            QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
            QCOMPARE(outcome.chapters, parseEpub(book));
            QCOMPARE(testing::readFile(cache.localCopy("buch")), book);
        } else {
            QVERIFY2(outcome.error.startsWith(error), qPrintable(outcome.error));
            // This also covers bodies that arrive complete but are no book, so a download has to
            // be parsed before it is saved.
            QVERIFY(!QFileInfo::exists(cache.localCopy("buch")));
        }
        // The key must already be free once the future has finished, or an open made right then
        // would join a load that is over.
        QVERIFY(!cache.isLoading("buch"));

        // None before the transfer, then shares of the announced length that grow up to 1 at most.
        QVERIFY(!progress.values.isEmpty());
        QCOMPARE(progress.values.front(), -1.0);
        // sliced(1) needs at least one element, which the check for an empty list above
        // guarantees.
        const QList<double> shares = progress.values.sliced(1);
        QCOMPARE(!shares.isEmpty(), fractions);
        for (qsizetype i = 0; i < shares.size(); ++i) {
            QVERIFY(shares[i] > 0 && shares[i] <= 1);
            // Equal neighbours are allowed; only a step backwards is an error.
            QVERIFY(i == 0 || shares[i] >= shares[i - 1]);
        }
        if (error.isEmpty() && fractions)
            QCOMPARE(shares.back(), 1.0);

        // One request even where ::1 is refused, since a failed connection attempt never becomes a
        // request.
        QCOMPARE(peer.requestCount("/buch.epub"), 1);
        const testing::ReceivedRequest request = peer.lastRequest("/buch.epub");
        // With a compressed transfer the announced length would be that of the compressed bytes
        // and no longer match the book's size.
        QCOMPARE(request.header("accept-encoding"), "identity");
    }

    // A download larger than any book may be is cut off, announced or not, and nothing is kept.
    void oversizedDownloadsAreRefused_data()
    {
        QTest::addColumn<Answer>("answer");
        const QByteArray piece(16 * 1024, 'x');
        // 65537 bytes announced against a limit of 65536, while the body is only the small book.
        // The refusal must come from the header, as reading to the end would report an incomplete
        // download instead.
        QTest::newRow("announced") << Answer{.body = book, .declaredLength = 64 * 1024 + 1};
        // Four pieces of 16384 bytes make exactly 65536, which is still within the limit; the
        // first byte of the fifth goes over it.
        QTest::newRow("no length, without end") << Answer{.body = piece, .chunkSize = 16 * 1024, .endlessBody = true};
    }

    void oversizedDownloadsAreRefused()
    {
        QFETCH(Answer, answer);
        m_server.script("/buch.epub", answer);
        BookCache::Options limited = options();
        limited.maxBytes = 64 * 1024;
        BookCache cache(directory(), &parseEpub, limited);
        const Outcome outcome = outcomeOf(cache.open("buch", url("/buch.epub"), {}));
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.error, "FormatException: EPUB-Download: Datei ist zu groß");
        // Looks at the whole folder and not just at the book's file, so that a leftover partial
        // file under another name would be noticed too.
        QVERIFY(testing::entriesOf(directory()).isEmpty());
        // The transfer is given up, not read to its end.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnectionCount(), 0, 5000);
    }

    // Checks that the concrete error type and its fields survive the way through the future.
    // message() is the bare text, while errorText() puts the type in front and the address behind
    // it.
    void theStatusCodeTravelsWithTheError()
    {
        m_server.script("/buch.epub", {.status = 404});
        BookCache cache(directory(), &parseEpub, options());
        const Outcome outcome = outcomeOf(cache.open("buch", url("/buch.epub"), {}));
        try {
            std::rethrow_exception(outcome.exception);
        } catch (const EpubDownloadError &error) {
            QCOMPARE(error.message(), "EPUB-Download: HTTP 404");
            QCOMPARE(error.statusCode(), 404);
            QCOMPARE(error.url(), url("/buch.epub"));
        } catch (...) {
            QFAIL(qPrintable(outcome.error));
        }
    }

    void redirects_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("targetRequested");

        QTest::newRow("within the deployment") << QByteArray("/ziel.epub") << "" << true;
        QTest::newRow("absolute, within the deployment") << url("/ziel.epub").toEncoded() << "" << true;
        // The same server and path, but under its default host name, which allowedHosts does not
        // contain.
        QTest::newRow("another host") << m_server.url("/ziel.epub").toEncoded()
                                      << "HttpError: EPUB-Download: Weiterleitung an eine nicht erlaubte Adresse"
                                      << false;
        QTest::newRow("plain http") << QByteArray("http://localhost/ziel.epub")
                                    << "HttpError: EPUB-Download: Weiterleitung an eine nicht erlaubte Adresse" << false;
        // The host is still the allowed one; the user name before it is enough for a refusal.
        QTest::newRow("user information")
            << url("/ziel.epub").toEncoded().replace("localhost", "ich@localhost")
            << "HttpError: EPUB-Download: Weiterleitung an eine nicht erlaubte Adresse" << false;
        QTest::newRow("in a circle") << QByteArray("/buch.epub") << "HttpError: EPUB-Download: zu viele Weiterleitungen"
                                     << false;
    }

    void redirects()
    {
        QFETCH(QByteArray, location);
        QFETCH(QString, error);
        QFETCH(bool, targetRequested);

        m_server.script("/buch.epub", {.status = 302, .headers = {{"Location", location}}});
        m_server.script("/ziel.epub", {.body = book});
        BookCache cache(directory(), &parseEpub, options());
        const Outcome outcome = outcomeOf(cache.open("buch", url("/buch.epub"), {}));
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.error, error);
        QCOMPARE(m_server.requestCount("/ziel.epub"), targetRequested ? 1 : 0);
        // Picks out the circle row alone. With maxRedirects at 3, the first request and three
        // followed redirects make 4 requests, and the fourth redirect is refused.
        if (error.endsWith("Weiterleitungen"))
            QCOMPARE(m_server.requestCount("/buch.epub"), options().maxRedirects + 1);
        QCOMPARE(QFileInfo::exists(cache.localCopy("buch")), error.isEmpty());
    }

    void aKeyThatIsNoSlugNamesNoFile()
    {
        m_server.script("/buch.epub", {.body = book});
        BookCache cache(directory(), &parseEpub, options());
        const Outcome outcome = outcomeOf(cache.open("../buch", url("/buch.epub"), {}));
        QCOMPARE(outcome.error, "FormatException: Ungültige Buchkennung: ../buch");
        QCOMPARE(m_server.requestCount(), 0);
        // Looks at the parent of the cache folder, because "../buch" used as a path would put the
        // file there.
        QVERIFY(testing::entriesOf(m_data->path()).isEmpty());
    }

    void concurrentOpensShareOneLoad()
    {
        // The delayed answer keeps the first load running while the second open arrives.
        m_server.script("/buch.epub", {.body = book, .headDelayMs = 300});
        BookCache cache(directory(), &parseEpub, options());
        ProgressLog first;
        ProgressLog joining;
        QFuture<QList<Chapter>> one = cache.open("buch", url("/buch.epub"), first.callback());
        QFuture<QList<Chapter>> two = cache.open("buch", url("/buch.epub"), joining.callback());
        QVERIFY(cache.isLoading("buch"));

        const Outcome a = outcomeOf(one);
        const Outcome b = outcomeOf(two);
        QVERIFY2(a.error.isEmpty() && b.error.isEmpty(), qPrintable(a.error + b.error));
        QCOMPARE(a.chapters, b.chapters);
        QCOMPARE(m_server.requestCount("/buch.epub"), 1);
        QVERIFY(!first.values.isEmpty());
        // An open that joins a running load gets its result, but its own callback is not called.
        QVERIFY(joining.values.isEmpty());

        // A later open is a new load, now from the local copy: no request, no progress.
        ProgressLog later;
        const Outcome c = outcomeOf(cache.open("buch", url("/buch.epub"), later.callback()));
        QCOMPARE(c.chapters, a.chapters);
        QCOMPARE(m_server.requestCount("/buch.epub"), 1);
        QVERIFY(later.values.isEmpty());
    }

    void concurrentFailuresAreSharedAndNotKept()
    {
        m_server.script("/buch.epub", {.status = 500, .headDelayMs = 200});
        BookCache cache(directory(), &parseEpub, options());
        QFuture<QList<Chapter>> one = cache.open("buch", url("/buch.epub"), {});
        QFuture<QList<Chapter>> two = cache.open("buch", url("/buch.epub"), {});
        // Both futures carry the same failure, and a single request has been made for the two.
        QCOMPARE(outcomeOf(one).error, outcomeOf(two).error);
        QCOMPARE(m_server.requestCount("/buch.epub"), 1);

        // The server now answers with the book. If the cache kept the failure, the next open would
        // repeat the error and the count would stay at 1.
        m_server.script("/buch.epub", {.body = book});
        QVERIFY(outcomeOf(cache.open("buch", url("/buch.epub"), {})).error.isEmpty());
        QCOMPARE(m_server.requestCount("/buch.epub"), 2);
    }

    // Loads are shared per key, so two keys mean two requests and two files.
    void differentBooksLoadSideBySide()
    {
        m_server.script("/a.epub", {.body = book, .headDelayMs = 300});
        m_server.script("/b.epub", {.body = book, .headDelayMs = 300});
        BookCache cache(directory(), &parseEpub, options());
        QFuture<QList<Chapter>> a = cache.open("a", url("/a.epub"), {});
        QFuture<QList<Chapter>> b = cache.open("b", url("/b.epub"), {});
        QVERIFY(outcomeOf(a).error.isEmpty());
        QVERIFY(outcomeOf(b).error.isEmpty());
        QCOMPARE(m_server.requestCount(), 2);
        QVERIFY(QFileInfo::exists(cache.localCopy("a")) && QFileInfo::exists(cache.localCopy("b")));
    }

    void aBrokenLocalCopyIsDownloadedAgain_data()
    {
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<int>("hostile"); // a testing::Hostile in place of the copy, or -1
        QTest::addColumn<QString>("logged");
        // A ZIP file has its directory at the end, so half a file has lost it.
        QTest::newRow("truncated") << book.left(book.size() / 2) << -1 << "ArchiveError";
        QTest::newRow("empty") << QByteArray() << -1 << "ArchiveError";
        // A readable archive that yields no chapters counts as broken as well.
        QTest::newRow("no chapters") << testing::bookOf({{"leer", ""}}) << -1 << "FormatError: Leeres EPUB";
        // Read neither for ever nor whole.
        QTest::newRow("a pipe") << QByteArray() << int(testing::Hostile::Pipe) << "FileSystemError: Keine gewöhnliche";
        QTest::newRow("a link to /dev/zero")
            << QByteArray() << int(testing::Hostile::EndlessDevice) << "FileSystemError: Keine gewöhnliche";
        QTest::newRow("800 MB") << QByteArray() << int(testing::Hostile::Huge) << "FileSystemError: Datei ist zu groß";
    }

    void aBrokenLocalCopyIsDownloadedAgain()
    {
        QFETCH(QByteArray, copy);
        QFETCH(int, hostile);
        QFETCH(QString, logged);

        m_server.script("/buch.epub", {.body = book});
        BookCache cache(directory(), &parseEpub, options());
        if (hostile < 0)
            QVERIFY(testing::writeFile(cache.localCopy("buch"), copy));
        else
            QVERIFY(testing::placeHostile(cache.localCopy("buch"), testing::Hostile(hostile)));
        // Runs on an early return from a failed check too. It is declared after the cache it
        // refers to, so it runs before the cache is destroyed.
        const auto releasing = qScopeGuard([&cache] { testing::releasePipe(cache.localCopy("buch")); });
        ProgressLog progress;
        // Must come before the open. Qt Test fails the test if the message does not appear, so
        // this also checks the reason logged for rejecting the copy.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Lokale EPUB-Kopie wird erneut geladen: " + logged));
        const Outcome outcome = outcomeOf(cache.open("buch", url("/buch.epub"), progress.callback()));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(m_server.requestCount("/buch.epub"), 1);
        QCOMPARE(progress.values.front(), -1.0);
        // For the link to /dev/zero this shows that the link was replaced: writing through it
        // would have stored nothing.
        QCOMPARE(testing::readFile(cache.localCopy("buch")), book);
    }

    void aFailedDownloadLeavesAnOlderCopyAsItWas()
    {
        const QByteArray broken = book.left(100);
        // The server has no book either, so both the local copy and the download fail.
        m_server.script("/buch.epub", {.body = "kein Buch"});
        BookCache cache(directory(), &parseEpub, options());
        QVERIFY(testing::writeFile(cache.localCopy("buch"), broken));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Lokale EPUB-Kopie wird erneut geladen: "));
        QVERIFY(!outcomeOf(cache.open("buch", url("/buch.epub"), {})).error.isEmpty());
        QCOMPARE(testing::readFile(cache.localCopy("buch")), broken);
        // A single entry means that no temporary file stays beside the old copy.
        QCOMPARE(testing::entriesOf(directory()), QStringList{"buch.epub"});
    }

    void aFailingSaveFailsTheOpenAndTheNextOpenDownloadsAgain()
    {
        // A file where the folder of copies should be: the save cannot create it.
        const QString blocked = m_data->filePath("blockiert");
        QVERIFY(testing::writeFile(blocked, "eine Datei"));
        m_server.script("/buch.epub", {.body = book});
        BookCache cache(blocked + "/EPUB", &parseEpub, options());

        const Outcome failed = outcomeOf(cache.open("buch", url("/buch.epub"), {}));
        // The empty handler for FileSystemError is the passing case; any other type fails with its
        // text.
        try {
            std::rethrow_exception(failed.exception);
        } catch (const FileSystemError &) {
        } catch (...) {
            QFAIL(qPrintable(failed.error));
        }
        QVERIFY(!cache.isLoading("buch"));

        // With the obstacle gone, the same cache object can create its folder.
        QVERIFY(QFile::remove(blocked));
        const Outcome retried = outcomeOf(cache.open("buch", url("/buch.epub"), {}));
        QVERIFY2(retried.error.isEmpty(), qPrintable(retried.error));
        // A second request shows that the book from the failed open was not kept in memory.
        QCOMPARE(m_server.requestCount("/buch.epub"), 2);
        QCOMPARE(testing::readFile(cache.localCopy("buch")), book);
    }
};

// Creates the application object whose event loop the sockets and the waiting in outcomeOf()
// depend on.
QTEST_MAIN(BookCacheTest)
#include "tst_bookcache.moc"

// The libraries that the application opens on first use, as they lie in the
// build's data folder: they are found, and they work with what they keep of
// their own: the EPUB library gives what parseEpub gives, and its errors
// arrive with their type and message.

#include "core/ApplicationLibrary.h"
#include "core/ErrorText.h"
#include "ebook/EpubLibrary.h"
#include "ebook/ParseEpub.h"

#include "EpubFixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrava;

namespace {

const QString dataFolder = QStringLiteral(KESTRAVA_BINARY_DIR "/data");

// The message of what `run` throws; empty when it throws nothing.
template<typename Run>
QString failureOf(Run run)
{
    try {
        run();
    } catch (const Failure &failure) {
        return failure.message();
    }
    return QString();
}

} // namespace

class ApplicationLibraryTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ApplicationLibrary::setFolder(dataFolder); }

    void resolvesOnlyAnEntryOfALibraryThatIsThere_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the EPUB library") << dataFolder << "kestrava_epub" << QByteArray(epubLibraryEntry) << "";
        QTest::newRow("the player library")
            << dataFolder << "kestrava_player" << QByteArray("kestrava_create_platform_player") << "";
        QTest::newRow("no folder set") << ""
                                       << "kestrava_epub" << QByteArray(epubLibraryEntry)
                                       << "Die Bibliothek kestrava_epub ist nicht zu finden: kein Anwendungsordner";
        QTest::newRow("no such library") << QDir::tempPath() << "kestrava_epub" << QByteArray(epubLibraryEntry)
                                         << "Die Bibliothek kestrava_epub kann nicht geladen werden: ";
        // Nothing of the library's own code shows beside its entry.
        QTest::newRow("no such entry") << dataFolder << "kestrava_epub"
                                       << QByteArray("_ZN8kestrava9parseEpubERK10QByteArray")
                                       << "Der Bibliothek kestrava_epub fehlt _ZN8kestrava9parseEpubERK10QByteArray";
    }

    void resolvesOnlyAnEntryOfALibraryThatIsThere()
    {
        QFETCH(QString, folder);
        QFETCH(QString, library);
        QFETCH(QByteArray, entry);
        QFETCH(QString, failure);
        ApplicationLibrary::setFolder(folder);
        QFunctionPointer found = nullptr;
        const QString message = failureOf([&] { found = ApplicationLibrary::resolve(library, entry.constData()); });
        QVERIFY2(failure.isEmpty() ? message.isEmpty() : message.startsWith(failure), qPrintable(message));
        QCOMPARE(found != nullptr, failure.isEmpty());
    }

    void epubLibraryExtractsWhatParseEpubExtracts()
    {
        const QByteArray book = testing::bookOf(
            {{"eins", "<h1>Eins</h1><p>Erster Absatz.</p>"}, {"zwei", "<h1>Zwei</h1><p>Zweiter <em>Absatz</em>.</p>"}});
        QList<Chapter> fromLibrary;
        QCOMPARE(failureOf([&] { fromLibrary = chaptersFromEpubLibrary(book); }), QString());
        QCOMPARE(fromLibrary, parseEpub(book));
        QCOMPARE(fromLibrary.size(), 2);
    }

    // A book that the reader refuses fails with the reader's own error, which
    // the application's error texts know.
    void epubLibraryFailsAsParseEpubFails()
    {
        const QByteArray broken = "kein EPUB";
        QString direct;
        try {
            parseEpub(broken);
        } catch (...) {
            direct = errorText(std::current_exception());
        }
        QString throughLibrary;
        try {
            chaptersFromEpubLibrary(broken);
        } catch (...) {
            throughLibrary = errorText(std::current_exception());
        }
        QVERIFY(!direct.isEmpty());
        QCOMPARE(throughLibrary, direct);
    }
};

QTEST_GUILESS_MAIN(ApplicationLibraryTest)
#include "tst_applicationlibrary.moc"

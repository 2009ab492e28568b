// Reading in the running application, against the loopback HTTPS server that
// serves the catalog, the covers and the books: from the shelf to the book
// detail screen and the reader, scrolling, closing and reopening at the saved
// paragraph; and a book whose chapters try to load from the network.

#include "reader/BookReaderState.h"
#include "support/DualStackLocalhost.h"
#include "support/LoopbackDeployment.h"
#include "support/RunningApp.h"
#include "support/TestFolder.h"

#include "EpubFixture.h"
#include "LoopbackServer.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFont>
#include <QImage>
#include <QTemporaryDir>

using namespace kestrava;
using testing::RunningApp;

namespace {

// initTestCase scripts the catalog response under this path, so it has to match the path the
// application asks for, or the shelf stays empty.
const QString catalogPath = QStringLiteral("/wp-json/kestrava-youth/v1/catalog");

// A PNG of 640 by 360, encoded in memory. It is narrower than the 700 wide text column, so the
// reader has no need to shrink it; the reading test relies on this when it expects a height of at
// least 360.
QByteArray pictureBytes()
{
    QImage picture(640, 360, QImage::Format_RGB32);
    picture.fill(QColor(0xFF2E6F73));
    QByteArray bytes;
    // The buffer is not opened here: QImage's writer opens a closed device itself.
    QBuffer buffer(&bytes);
    picture.save(&buffer, "PNG");
    return bytes;
}

// "Das Baumhaus": a long first chapter with a picture, and a short second one.
QByteArray longBook()
{
    // The paragraph numbers used by the tests follow from this order: the heading is paragraph 0,
    // the picture is 1, and "Absatz 1" is 2.
    QString first = "<h1>Der Plan</h1><p><img src=\"bilder/baum.png\" alt=\"Ein Baum\"/></p>";
    for (int i = 1; i < 40; ++i)
        first += QStringLiteral("<p>Absatz %1. Mia und Ole sammeln Bretter, Nägel und Seile, und jeden Tag wächst das "
                                "Baumhaus ein Stück weiter in die Krone der alten Eiche hinein.</p>")
                     .arg(i);
    QString second = "<h1>Das Dach</h1>";
    for (int i = 1; i < 10; ++i)
        second += QStringLiteral("<p>Dach %1.</p>").arg(i);
    // The names "plan" and "dach" are the ones that come back as "chapter" in the saved reading
    // position. The picture is given twice, as a manifest entry and as a file, and both have to
    // name the same path inside the book.
    return testing::bookOf({{"plan", first}, {"dach", second}},
                           "<item id=\"baum\" href=\"bilder/baum.png\" media-type=\"image/png\"/>",
                           {{"OEBPS/bilder/baum.png", pictureBytes()}});
}

// "Detektive am Hafen": chapters that name addresses on the server everywhere they could.
QByteArray hostileBook(const QString &origin)
{
    // Every address has its own path below /fremd, so a path in the server's request log tells
    // which element or attribute caused the load. The single arg() call fills in the origin at
    // every %1.
    const QString chapter =
        QStringLiteral(
            "<h1>Spuren</h1>"
            "<p>Bild: <img src=\"%1/fremd/bild.png\" alt=\"x\"/></p>"
            "<p><a href=\"%1/fremd/verweis\">Ein Verweis</a> ins Netz.</p>"
            "<table background=\"%1/fremd/tabelle.png\"><tr><td background=\"%1/fremd/zelle.png\">Zelle</td></tr></table>"
            "<p style=\"background-image: url(%1/fremd/stil.png)\">Mit Stil</p>"
            "<ul style=\"list-style-image: url('%1/fremd/punkt.png')\"><li>Punkt</li></ul>"
            "<div><svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
            "<image xlink:href=\"%1/fremd/svg.png\"/></svg>Nach dem Bild</div>"
            "<p><input type=\"image\" src=\"%1/fremd/eingabe.png\"/>Eingabe</p>"
            "<p><object data=\"%1/fremd/objekt\">Objekt</object><embed src=\"%1/fremd/einbettung\"/></p>"
            "<div><link rel=\"stylesheet\" href=\"%1/fremd/stil.css\"/><style>@import url(%1/fremd/import.css);</style>"
            "Ende</div>")
            .arg(origin);
    return testing::bookOf({{"spuren", chapter}});
}

// Gives null for a missing reader as well as for a property that holds no object, so the caller
// can cast the result and check just once.
QObject *readerState(QQuickItem *reader)
{
    return reader ? reader->property("readerState").value<QObject *>() : nullptr;
}

} // namespace

// The server, the certificates and both folders are shared by all tests and set up once in
// initTestCase, while each test starts an application of its own. Requests and saved positions
// therefore outlast a test: each test opens a different book, and the one that checks the whole
// request log clears it first.
class ReadingAppTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    // Answers the application's requests and records them; the tests read the record to tell a
    // download from a local copy.
    testing::LoopbackServer m_server;
    // Given to the application as the parent of its data folder, so reading positions end up here
    // and the folder disappears with the test object.
    QTemporaryDir m_localAppData;
    // Served below /media/books. A file added while the server runs can be fetched from then on,
    // which the test of the failed opening uses.
    QTemporaryDir m_books;

    // Where the application keeps the reading position of one book. The tests read this file
    // directly, so they check what was really written and not what the state object reports.
    QString progressFile(const QString &slug) const
    {
        return m_localAppData.filePath("kestrava-jugend/Lesestand/" + slug + ".json");
    }

    // Starts on the shelf "Zum Vorlesen" and opens a book's detail screen.
    bool openDetail(RunningApp &app, const QString &title)
    {
        // The entry has to settle before the card is looked up. The longer limit of 15 seconds
        // covers the start and the loading of the catalog.
        if (!app.started() || !QTest::qWaitFor([&app] { return app.entry()->isSettled(); }, 15000))
            return false;
        QQuickItem *card = nullptr;
        // The lookup is repeated until the card exists; the lambda stores its result in card,
        // which is why it captures by reference.
        if (!QTest::qWaitFor([&] { return (card = app.accessible(title)) != nullptr; }, 5000))
            return false;
        app.click(card);
        return QTest::qWaitFor([&] { return app.settledOn("bookDetail"); }, 5000);
    }

    // Presses "E-Book lesen" and waits until the reader shows the book (or has failed to).
    BookReaderState *openReader(RunningApp &app)
    {
        // Looked up without waiting, so the detail screen must already be settled, as it is after
        // openDetail or a checked return from the reader.
        QQuickItem *button = testing::findByName(app.topPage(), "readButton");
        if (!button)
            return nullptr;
        app.click(button);
        if (!QTest::qWaitFor([&] { return app.settledOn("bookReader"); }, 5000))
            return nullptr;
        auto *state = qobject_cast<BookReaderState *>(readerState(app.topPage()));
        // Failure ends the wait too, so a caller has to check loaded() or failed() on the result.
        // Null means that the reader was not reached or that neither outcome came in time.
        if (!state || !QTest::qWaitFor([state] { return state->loaded() || state->failed(); }, 15000))
            return nullptr;
        return state;
    }

    // Returns void because a failing QVERIFY leaves the function without a value. It does not wait
    // for the page to close; callers wait for the next screen themselves.
    void back(RunningApp &app, QQuickItem *page)
    {
        QQuickItem *button = testing::findAccessible(page, "Zurück");
        QVERIFY(button);
        app.click(button);
    }

private slots:
    // Qt Test runs this once before the tests. The order matters: the server must listen before
    // its port can go into the catalog and the book, and the deployment must be set before a test
    // starts the application.
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
        const QString origin = m_server.url("", "localhost").toString();
        const QString port = QString::number(m_server.port());

        QByteArray catalog = testing::readFile(KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/youth-catalog.json");
        QVERIFY(!catalog.isEmpty());
        // The fixture holds the word PORT where the port belongs, since the port is known only
        // when the server is listening.
        catalog.replace("PORT", port.toUtf8());
        m_server.script(catalogPath, {.headers = {{"Content-Type", "application/json"}}, .body = catalog});
        m_server.serveFolder("/media", KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/media");
        // Only two books are written here. The file woerter.epub is left out, because
        // aFailedOpeningOffersToTryAgain expects HTTP 404 for it at first.
        QVERIFY(testing::writeFile(m_books.filePath("baumhaus.epub"), longBook()));
        QVERIFY(testing::writeFile(m_books.filePath("hafen.epub"), hostileBook(origin)));
        m_server.serveFolder("/media/books", m_books.path());

        // "localhost" resolves to ::1 and 127.0.0.1, as on a fresh Debian system.
        ::testing::resolveLocalhostDualStack();
        ::testing::useLoopbackDeployment({.dataParent = m_localAppData.path(),
                                          .catalogHost = m_server.hostAndPort().toUtf8(),
                                          .caFile = m_certificates.caFile()});
        ::testing::registerApplicationModules();
    }

    // One long test, because each step starts from the position the step before left behind: the
    // drag gives reached, the wheel must land before it, and Page Down must move on from there.
    void readsScrollsClosesAndResumes()
    {
        RunningApp app(QSize(1000, 760), {"--section", "ebooks", "--folder", "31"});
        QVERIFY(openDetail(app, "Das Baumhaus"));
        BookReaderState *state = openReader(app);
        QVERIFY(state && state->loaded());
        // The same count is checked again after reopening; if it is still 1 then, the second
        // opening made no download.
        QCOMPARE(m_server.requestCount("/media/books/baumhaus.epub"), 1);
        QCOMPARE(state->chapterTitles(), (QStringList{"Der Plan", "Das Dach"}));
        QCOMPARE(state->chapterIndex(), 0);
        // Opening a book writes no position by itself, so a file found later comes from the
        // scrolling.
        QVERIFY(!QFileInfo::exists(progressFile("jugend-301")));

        QQuickItem *reader = app.topPage();
        auto *list = qobject_cast<QQuickItem *>(testing::findByName(reader, "paragraphList"));
        QVERIFY(list);
        // The first visible paragraph is known only after layout and is empty until then, so the
        // comparison is repeated with a generous limit.
        QTRY_COMPARE_WITH_TIMEOUT(firstVisibleParagraph(state->positions()), 0, 30000);

        // Text in a column of at most 700, centred; the picture at its own size.
        const auto paragraph = [list](int index) {
            // The check for "html" is needed because a missing paragraphIndex converts to 0, so
            // without it an unrelated item could pass for paragraph 0.
            QQuickItem *item = testing::findItem(list, [index](QQuickItem *candidate) {
                return candidate->property("paragraphIndex").toInt() == index && candidate->property("html").isValid();
            });
            // The paragraph's first child item is the one that shows its text; value(0) gives null
            // when there is none.
            return item ? item->childItems().value(0) : nullptr;
        };
        QQuickItem *text = paragraph(2);
        QQuickItem *picture = paragraph(1);
        QVERIFY(text && picture);
        QCOMPARE(text->width(), 700);
        // Equal margins on both sides: in a list 1000 wide the text would start at 150.
        QCOMPARE(text->mapToItem(list, QPointF(0, 0)).x(), (list->width() - 700) / 2);
        QCOMPARE(text->property("font").value<QFont>().pixelSize(), 18);
        QCOMPARE(text->property("lineHeight").toReal(), 1.65);
        QVERIFY(picture->height() >= 360);
        QVERIFY(picture->property("text").toString().contains("src=\"image://reader-picture/iVBOR"));

        // A drag upwards; the position is saved once the list comes to rest.
        const QPoint start = list->mapToScene(QPointF(list->width() / 2, list->height() * 0.8)).toPoint();
        QTest::mousePress(&app.window(), Qt::LeftButton, {}, start);
        // Twelve steps of 40 make 480 pixels, with 16 ms before each move so that the list sees a
        // drag over time and not one jump. In a list 700 high the pointer would go from 560 to 80
        // and so stay inside it.
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(&app.window(), start - QPoint(0, step * 40), 16);
        QTest::mouseRelease(&app.window(), Qt::LeftButton, {}, start - QPoint(0, 480), 16);
        // The list may glide on after the release, so the position is read only when it has
        // stopped.
        QTRY_VERIFY(!list->property("moving").toBool());
        const int reached = firstVisibleParagraph(state->positions()).value_or(-1);
        QVERIFY2(reached > 0, qPrintable(QString::number(reached)));
        // Compared byte for byte, so the order of the keys and the absence of spaces are part of
        // what is checked.
        const QByteArray saved = QStringLiteral("{\"chapter\":\"plan\",\"paragraph\":%1}").arg(reached).toUtf8();
        QTRY_COMPARE(testing::readFile(progressFile("jugend-301")), saved);

        // Closing saves the position on screen, which is the one saved.
        back(app, reader);
        QTRY_VERIFY(app.settledOn("bookDetail"));
        // Compared without retrying: by the time the detail screen has settled the file must
        // already hold the position.
        QCOMPARE(testing::readFile(progressFile("jugend-301")), saved);

        // Reopened from the local copy, at the saved paragraph, aligned to the top.
        state = openReader(app);
        QVERIFY(state && state->loaded());
        QCOMPARE(m_server.requestCount("/media/books/baumhaus.epub"), 1);
        // This is the paragraph the state wants to start at; the next check is that the list
        // really shows it at the top.
        QCOMPARE(state->startParagraph(), reached);
        QTRY_COMPARE_WITH_TIMEOUT(firstVisibleParagraph(state->positions()), reached, 30000);

        // A turn of the mouse wheel saves once the list is at rest.
        list = qobject_cast<QQuickItem *>(testing::findByName(app.topPage(), "paragraphList"));
        QVERIFY(list);
        const QPointF middle = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        // Three notches 40 ms apart, as a hand turns the wheel: the list measures
        // the time between them (Qt 6.8 takes notches without any as one).
        const auto turned = ulong(QDeadlineTimer::current().deadline());
        for (int notch = 0; notch < 3; ++notch) {
            // An angle delta of 120 is one notch. Positive means towards the start of the text, so
            // the paragraph reached must be smaller than before.
            QWheelEvent wheel(middle, middle, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            // The events are sent back to back, so the spacing exists only in these timestamps: 0,
            // 40 and 80 ms after the first.
            wheel.setTimestamp(turned + ulong(notch) * 40);
            QGuiApplication::sendEvent(&app.window(), &wheel);
        }
        QTRY_VERIFY(!list->property("moving").toBool());
        const int wheeled = firstVisibleParagraph(state->positions()).value_or(-1);
        QVERIFY2(wheeled >= 0 && wheeled < reached, qPrintable(QStringLiteral("%1 %2").arg(wheeled).arg(reached)));
        QTRY_COMPARE(testing::readFile(progressFile("jugend-301")),
                     QStringLiteral("{\"chapter\":\"plan\",\"paragraph\":%1}").arg(wheeled).toUtf8());

        // Page Down moves a screenful; the position is saved once the keys rest.
        QTest::keyClick(&app.window(), Qt::Key_PageDown);
        QTRY_VERIFY_WITH_TIMEOUT(firstVisibleParagraph(state->positions()).value_or(-1) > wheeled, 30000);
        const int paged = firstVisibleParagraph(state->positions()).value_or(-1);
        QTRY_COMPARE(testing::readFile(progressFile("jugend-301")),
                     QStringLiteral("{\"chapter\":\"plan\",\"paragraph\":%1}").arg(paged).toUtf8());

        // The next chapter is saved at once, at its start.
        QQuickItem *next = testing::findAccessible(app.topPage(), "Nächstes Kapitel");
        // The book has two chapters and the first is open, so only the way forward is enabled.
        QVERIFY(next && next->isEnabled());
        QVERIFY(!testing::findAccessible(app.topPage(), "Vorheriges Kapitel")->isEnabled());
        app.click(next);
        // Paragraphs are counted within their chapter, so the number starts again at 0 and does
        // not carry over from "plan".
        QTRY_COMPARE(testing::readFile(progressFile("jugend-301")), "{\"chapter\":\"dach\",\"paragraph\":0}");
        QCOMPARE(state->chapterIndex(), 1);
        QVERIFY(!next->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(firstVisibleParagraph(state->positions()), 0, 30000);

        // The menu's pill leads from the detail screen back to the music section.
        back(app, app.topPage());
        QTRY_VERIFY(app.settledOn("bookDetail"));
        QQuickItem *music = testing::findAccessible(app.topPage(), "Musik");
        QVERIFY(music);
        app.click(music);
        QTRY_VERIFY(app.settledOn("home"));
        // The application was started in the e-book section, so 0 shows that the pill changed the
        // section and did not just go back.
        QCOMPARE(app.homeState()->property("section").toInt(), 0);
    }

    void aHostileBookMakesNoRequest()
    {
        RunningApp app(QSize(1000, 760), {"--section", "ebooks", "--folder", "31"});
        QVERIFY(openDetail(app, "Detektive am Hafen"));
        // Cleared after the detail screen has settled, so that the catalog and cover requests are
        // not counted against the book.
        m_server.clearRequests();
        BookReaderState *state = openReader(app);
        QVERIFY(state && state->loaded());
        QQuickItem *reader = app.topPage();

        // Every paragraph laid out, and the link pressed.
        auto *list = qobject_cast<QQuickItem *>(testing::findByName(reader, "paragraphList"));
        QVERIFY(list);
        QTRY_COMPARE(state->positions().size(), state->paragraphs()->rowCount());
        QQuickItem *link = testing::findItem(list, [](QQuickItem *item) {
            return item->property("plainText").toString() == "Ein Verweis ins Netz.";
        });
        QVERIFY(link);
        // The paragraph begins with the link, so a point 20 pixels from its left edge lies on the
        // link's text.
        const QPointF onLink = link->mapToScene(QPointF(20, link->height() / 2));
        QTest::mouseClick(&app.window(), Qt::LeftButton, {}, onLink.toPoint());
        // A request that must not come cannot be waited for, so a late one gets a second to
        // arrive.
        QTest::qWait(1000);

        // Still the shelf, the detail screen and the reader: pressing the link neither opened nor
        // closed a page.
        QCOMPARE(app.navigation()->property("depth").toInt(), 3);
        QStringList requested;
        for (const testing::ReceivedRequest &request : m_server.requests())
            requested.append(request.path);
        // The whole list is compared, so a second download of the book would fail the test as well
        // as an address from its chapter.
        QCOMPARE(requested, QStringList{"/media/books/hafen.epub"});
    }

    void aFailedOpeningOffersToTryAgain()
    {
        RunningApp app(QSize(1000, 760), {"--section", "ebooks", "--folder", "32"});
        QVERIFY(openDetail(app, "Wörter für Anfänger"));
        // Has to be registered before the reader is opened. Qt Test also fails the test if the
        // announced message does not come, so this checks the logged reason too.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(
                                            "^EPUB konnte nicht geöffnet werden: HttpError: EPUB-Download: HTTP 404"));
        BookReaderState *state = openReader(app);
        QVERIFY(state && state->failed());
        QQuickItem *reader = app.topPage();
        QVERIFY(testing::isShown(testing::findByName(reader, "failedView")));
        QVERIFY(!testing::isShown(testing::findByName(reader, "readingView")));

        // The book appears on the server only now, so the same address that gave 404 succeeds on
        // the second try.
        QVERIFY(testing::writeFile(m_books.filePath("woerter.epub"), testing::bookOf({{"a", "<p>Ball</p>"}})));
        QQuickItem *retry = testing::findAccessible(reader, "Erneut versuchen");
        QVERIFY(retry);
        app.click(retry);
        // The state object is the one that failed before: trying again reuses it and the open
        // page.
        QTRY_VERIFY(state->loaded());
        QVERIFY(!testing::isShown(testing::findByName(reader, "failedView")));
        QVERIFY(testing::isShown(testing::findByName(reader, "readingView")));
        // A book of one chapter: both chapter buttons are off.
        QVERIFY(!testing::findAccessible(reader, "Vorheriges Kapitel")->isEnabled());
        QVERIFY(!testing::findAccessible(reader, "Nächstes Kapitel")->isEnabled());
    }
};

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(ReadingAppTest)
#include "tst_reading_app.moc"

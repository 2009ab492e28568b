// The home screen as the application shows it, in an offscreen window, with
// the catalog store against the loopback HTTPS server.

#include "catalog/CatalogEntryValue.h"
#include "covers/CoverPicture.h"
#include "covers/SectionInfo.h"
#include "home/HomeState.h"
#include "support/DualStackLocalhost.h"
#include "support/LoopbackDeployment.h"
#include "support/RunningApp.h"
#include "support/TestFolder.h"
#include "ui/Screens.h"

#include "CatalogGenerator.h"
#include "LoopbackServer.h"
#include "TestCertificates.h"

#include <QAccessible>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

using namespace kestrava;
using testing::Answer;
using testing::RunningApp;

namespace {

const QString catalogPath = QStringLiteral("/wp-json/kestrava-youth/v1/catalog");
const QString fixtures = QStringLiteral(KESTRAVA_SOURCE_DIR "/tests/shell/fixtures");
// Long enough to look at the screen while the refresh waits for its answer.
constexpr int answerDelayMs = 1000;

const QString cannotLoad = QStringLiteral("Der Jugendkatalog konnte nicht geladen werden.");
const QString offlineWithCache = QStringLiteral("Offline · Der zuletzt geladene Katalog ist verfügbar.");

CatalogEntryValue sampleEntry()
{
    CatalogEntry entry;
    entry.slug = QStringLiteral("jugend-7");
    entry.title = QStringLiteral("Lieder vom Meer");
    return CatalogEntryValue(entry);
}

QAccessible::State accessibleState(QQuickItem *item)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->state() : QAccessible::State();
}

// The cards of a grid, in reading order.
QList<QQuickItem *> cardsOf(QQuickItem *tiles)
{
    QList<QQuickItem *> cards = testing::findItems(tiles, [](QQuickItem *item) {
        return item->property("cardColor").isValid() && item->isVisible();
    });
    std::sort(cards.begin(), cards.end(),
              [](QQuickItem *a, QQuickItem *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    return cards;
}

// The cards of the shelf, in reading order.
QList<QQuickItem *> shelfCards(const RunningApp &app)
{
    return cardsOf(app.find("shelfTiles"));
}

// Clicks `item` once the screen has placed it: a level that has just been
// built positions its folder buttons at the next polish.
void clickLaidOut(RunningApp &app, QQuickItem *item)
{
    QVERIFY(QQuickTest::qWaitForPolish(&app.window()));
    app.click(item);
}

QString noticeShown(const RunningApp &app)
{
    QQuickItem *notice = app.find("notice");
    return testing::isShown(notice) ? notice->property("text").toString() : QString();
}

// What the search shows: per section shown, its heading and the labels of its cards in reading order.
QStringList searchShown(const RunningApp &app)
{
    QStringList shown;
    for (QQuickItem *group : testing::findItems(app.find("searchResults"), [](QQuickItem *item) {
             return item->objectName() == QStringLiteral("searchTiles") && testing::isShown(item);
         })) {
        const QQuickItem *heading = testing::findByName(group->parentItem(), QStringLiteral("searchHeading"));
        QStringList labels;
        for (QQuickItem *card : cardsOf(group))
            labels.append(card->property("label").toString());
        shown.append(heading->property("text").toString() + ": " + labels.join(", "));
    }
    return shown;
}

// Types `text` key by key into the window, as a keyboard does.
void typeInto(QWindow &window, const char *text)
{
    for (const char *key = text; *key; ++key)
        QTest::keyClick(&window, *key);
}

QString focusedName(RunningApp &app)
{
    QQuickItem *focused = app.window().activeFocusItem();
    QAccessibleInterface *accessible = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    return accessible && testing::isShown(focused) ? accessible->text(QAccessible::Name) : QStringLiteral("(hidden)");
}

QString searchDescription(const RunningApp &app)
{
    return QAccessible::queryAccessibleInterface(app.find("searchField"))->text(QAccessible::Description);
}

} // namespace

class HomeTest : public QObject
{
    Q_OBJECT

    testing::TestCertificates m_certificates = testing::TestCertificates::fromBuild();
    testing::LoopbackServer m_server;
    QTemporaryDir m_localAppData;
    QByteArray m_catalog; // the prepared catalog, its addresses on the server's port

    QString cacheFile() const { return m_localAppData.filePath("kestrava-jugend/Katalog/jugend.json"); }

    void answerCatalog(int status, int headDelayMs = 0)
    {
        m_server.script(catalogPath, Answer{.status = status,
                                            .headers = {{"Content-Type", "application/json"}},
                                            .body = status == 200 ? m_catalog : QByteArray("{}"),
                                            .headDelayMs = headDelayMs});
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        m_server.serveFolder("/media", fixtures + "/media");
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
        m_catalog =
            testing::readFile(fixtures + "/youth-catalog.json").replace("PORT", QByteArray::number(m_server.port()));
        QVERIFY(!m_catalog.isEmpty());

        // The deployment is read once per process: the catalog and the covers
        // come from the loopback server ("localhost" and 127.0.0.1), where
        // "localhost" resolves to ::1 and 127.0.0.1, as on a fresh Debian system.
        ::testing::resolveLocalhostDualStack();
        ::testing::useLoopbackDeployment({.dataParent = m_localAppData.path(),
                                          .downloadHost = "127.0.0.1",
                                          .catalogHost = m_server.hostAndPort().toUtf8(),
                                          .caFile = m_certificates.caFile()});
        ::testing::registerApplicationModules();
    }

    // Every test starts without a cache, with the server up and a failing catalog.
    void init()
    {
        QFile::remove(cacheFile());
        // The places kept by an earlier test would show on the overview.
        for (const char *kept : {"kestrava-jugend/Hörstand", "kestrava-jugend/Lesestand"})
            QDir(m_localAppData.filePath(QString::fromUtf8(kept))).removeRecursively();
        m_server.clearRequests();
        QVERIFY2(m_server.listen(m_certificates.server(), m_server.port()), qPrintable(m_server.errorString()));
        answerCatalog(503);
    }

    void layoutFollowsTheWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("headingSize");
        QTest::addColumn<int>("inset");
        QTest::newRow("559") << 559 << 34 << 18;
        QTest::newRow("560") << 560 << 51 << 18;
        QTest::newRow("599") << 599 << 51 << 18;
        QTest::newRow("600") << 600 << 51 << 37;
    }

    void layoutFollowsTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(int, headingSize);
        QFETCH(int, inset);

        RunningApp app(QSize(width, 800));
        QVERIFY(app.started());
        QQuickItem *heading = app.find("heading");
        QQuickItem *panel = app.find("panel");
        QVERIFY(heading && panel);
        QCOMPARE(heading->property("font").value<QFont>().pixelSize(), headingSize);
        QTRY_VERIFY(panel->width() > 0);
        const QPointF offset = heading->mapToItem(panel, QPointF(0, 0));
        QCOMPARE(offset, QPointF(inset, inset));
        QCOMPARE(heading->width(), panel->width() - 2 * inset);
    }

    void tilesChooseTheirColumnsByTheirWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("504") << 504 << 1;
        QTest::newRow("505") << 505 << 2;
        QTest::newRow("739") << 739 << 2;
        QTest::newRow("740") << 740 << 3;
    }

    void tilesChooseTheirColumnsByTheirWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);

        QQmlEngine engine;
        engine.addImportPath("qrc:/");
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Kestrava.Jugend\n"
                          "Tiles { Repeater { model: 4; Item { width: parent.tileWidth; height: 30 } } }",
                          QUrl());
        std::unique_ptr<QQuickItem> tiles(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(tiles, qPrintable(component.errorString()));
        QQuickWindow window; // lays the tiles out
        tiles->setParentItem(window.contentItem());
        tiles->setWidth(width);
        window.show();
        QCOMPARE(tiles->property("columnCount").toInt(), columns);

        const qreal tileWidth = (width - (columns - 1) * 14.0) / columns;
        QList<QQuickItem *> children = tiles->childItems();
        children.removeIf([](QQuickItem *child) { return child->width() == 0; }); // the repeater
        QTRY_COMPARE(children[1]->position(), columns > 1 ? QPointF(tileWidth + 14, 0) : QPointF(0, 30 + 14));
        QCOMPARE(children[0]->width(), tileWidth);
        QCOMPARE(children[3]->position(), QPointF((3 % columns) * (tileWidth + 14), (3 / columns) * (30 + 14)));
        tiles->setParentItem(nullptr);
    }

    void firstStartWithoutCacheAndNetwork()
    {
        m_server.close();
        RunningApp app(QSize(1280, 720));
        QVERIFY(app.started());
        QTRY_VERIFY(app.entry()->isSettled());

        // The overview stays complete: heading, intro and the three section cards.
        QVERIFY(testing::isShown(app.find("heading")));
        for (const char *section : {"Musik", "Hörgeschichten", "E-Books"}) {
            QQuickItem *card = testing::findItem(app.find("sectionTiles"), [section](QQuickItem *item) {
                return item->property("label").toString() == QString::fromUtf8(section);
            });
            QVERIFY2(card && testing::isShown(card), section);
            // The card's name says it all; its picture and caption stay out of the accessibility tree.
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(card);
            QCOMPARE(accessible->text(QAccessible::Name), QString::fromUtf8(section));
            QCOMPARE(accessible->role(), QAccessible::Button);
            QCOMPARE(accessible->childCount(), 0);
        }
        QCOMPARE(noticeShown(app), cannotLoad);
        QVERIFY(!testing::isShown(app.find("progress")));
        QVERIFY(app.find("refreshButton")->isEnabled());
    }

    // The notice stands under the section cards, before the titles to carry
    // on with; the overview's heading tells it, which the focus starts on, and
    // each failed refresh reads it out where it stands, unless the user types.
    void theNoticeIsReadOutUnderTheSectionCards()
    {
        QVERIFY(testing::writeFile(cacheFile(), m_catalog));
        QVERIFY(testing::writeFile(m_localAppData.filePath("kestrava-jugend/Lesestand/jugend-301.json"),
                                   R"({"chapter":"k1","paragraph":3})"));
        RunningApp app(QSize(1280, 720));
        QVERIFY(app.started());
        QTRY_VERIFY(app.entry()->isSettled());
        QTRY_VERIFY(testing::isShown(app.find("recentRow")));
        QVERIFY(QQuickTest::qWaitForPolish(&app.window()));
        QCOMPARE(noticeShown(app), offlineWithCache);
        QQuickItem *notice = app.find("notice");
        const auto sceneRect = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QVERIFY(sceneRect(notice).top() > sceneRect(app.find("sectionTiles")).bottom());
        QVERIFY(sceneRect(notice).bottom() <= sceneRect(app.find("recentRow")).top());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(notice);
        QCOMPARE(accessible->role(), QAccessible::StaticText);
        QCOMPARE(accessible->text(QAccessible::Name), offlineWithCache);
        QCOMPARE(QAccessible::queryAccessibleInterface(app.find("heading"))->text(QAccessible::Description),
                 offlineWithCache);
        QCOMPARE(app.window().activeFocusItem(), app.find("heading"));

        // Ctrl+R from a card, and the refresh fails again: the notice takes the focus, Tab stops elsewhere.
        QQuickItem *card = cardsOf(app.find("sectionTiles")).constFirst();
        card->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&app.window(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(app.window().activeFocusItem(), notice);
        QVERIFY(!notice->activeFocusOnTab());
        QTest::keyClick(&app.window(), Qt::Key_Tab);
        QCOMPARE(app.window().activeFocusItem()->property("label").toString(), "Das Baumhaus");

        // While the user types into the search the focus stays there.
        QQuickItem *field = app.find("searchField");
        field->forceActiveFocus(Qt::TabFocusReason);
        QSignalSpy refreshed(app.homeState(), SIGNAL(noticeArrived()));
        QTest::keyClick(&app.window(), Qt::Key_F5);
        QTRY_COMPARE(refreshed.count(), 1);
        // A second round: the first one's reading out has long been done by its end.
        QTest::keyClick(&app.window(), Qt::Key_F5);
        QTRY_COMPARE(refreshed.count(), 2);
        QCOMPARE(app.window().activeFocusItem(), field);
    }

    void cacheButNoNetworkShowsTheCachedShelves()
    {
        QVERIFY(testing::writeFile(cacheFile(), m_catalog));
        m_server.close();
        RunningApp app(QSize(1280, 720));
        QVERIFY(app.started());
        QTRY_VERIFY(app.entry()->isSettled());
        QCOMPARE(noticeShown(app), offlineWithCache);
        QVERIFY(!testing::isShown(app.find("progress")));

        // The shelves are those of the cache; the notice stays under them.
        QMetaObject::invokeMethod(app.homeState(), "_select", Q_ARG(int, 0));
        QCOMPARE(app.homeState()->property("folderNames").toStringList(),
                 QStringList({"Lieder zum Mitsingen", "Zum Träumen"}));
        const QList<QQuickItem *> cards = shelfCards(app);
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0]->property("label").toString(), QStringLiteral("Kleiner Chor"));
        QCOMPARE(noticeShown(app), offlineWithCache);
    }

    // A new attempt after a failed refresh: the progress line and the notice
    // show together, and the refresh button waits for the attempt to end.
    void aRefreshAfterAFailureShowsProgressAndNotice_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<int>("retryStatus");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("noticeAfter");
        QTest::newRow("no cache, the attempt loads the catalog") << false << 200 << cannotLoad << QString();
        QTest::newRow("a cache, the attempt fails again") << true << 503 << offlineWithCache << offlineWithCache;
    }

    void aRefreshAfterAFailureShowsProgressAndNotice()
    {
        QFETCH(bool, cached);
        QFETCH(int, retryStatus);
        QFETCH(QString, notice);
        QFETCH(QString, noticeAfter);
        if (cached)
            QVERIFY(testing::writeFile(cacheFile(), m_catalog));

        // While the first refresh waits for its answer only the progress line shows.
        answerCatalog(503, answerDelayMs);
        RunningApp app(QSize(1280, 720));
        QVERIFY(app.started());
        QQuickItem *refresh = app.find("refreshButton");
        QTRY_COMPARE(m_server.requestCount(catalogPath), 1);
        QVERIFY(testing::isShown(app.find("progress")));
        QCOMPARE(noticeShown(app), QString());
        QVERIFY(!refresh->isEnabled());

        QTRY_VERIFY(app.entry()->isSettled());
        QVERIFY(!testing::isShown(app.find("progress")));
        QCOMPARE(noticeShown(app), notice);
        QVERIFY(refresh->isEnabled());

        answerCatalog(retryStatus, answerDelayMs);
        app.click(refresh);
        QVERIFY(testing::isShown(app.find("progress")));
        QCOMPARE(noticeShown(app), notice);
        // Off while the refresh runs, but it keeps the focus that the click gave it.
        QVERIFY(!refresh->property("available").toBool());
        QVERIFY(refresh->hasActiveFocus());
        app.click(refresh); // no second request
        QTRY_VERIFY(refresh->property("available").toBool());
        QVERIFY(refresh->isEnabled());
        QCOMPARE(m_server.requestCount(catalogPath), 2);
        QVERIFY(!testing::isShown(app.find("progress")));
        QCOMPARE(noticeShown(app), noticeAfter);
    }

    void aServedCatalogShowsItsShelvesAndCovers_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QStringList>("path"); // folders opened one below the other
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QList<bool>>("ownCovers"); // else the section picture

        QTest::newRow("music, a cover that cannot be loaded")
            << 0 << QStringList() << QStringList({"Lieder zum Mitsingen", "Zum Träumen"})
            << QStringList({"Kleiner Chor"}) << QList<bool>{false};
        // Opened at once, while the top level's cover is still on its way.
        QTest::newRow("music, a folder with covers and a subfolder")
            << 0 << QStringList({"Lieder zum Mitsingen"}) << QStringList({"Trommel & Rhythmus"})
            << QStringList({"Lieder vom Meer", "Trommeln im Wald"}) << QList<bool>{true, true};
        QTest::newRow("stories, two levels, an entry without a cover")
            << 1 << QStringList({"Zum Einschlafen"}) << QStringList()
            << QStringList({"Die Reise zum Mond", "Gute-Nacht-Geschichten"}) << QList<bool>{true, false};
        QTest::newRow("books, folders only")
            << 2 << QStringList() << QStringList({"Zum Vorlesen", "Erstes Lesen"}) << QStringList() << QList<bool>();
    }

    void aServedCatalogShowsItsShelvesAndCovers()
    {
        QFETCH(int, section);
        QFETCH(QStringList, path);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, cards);
        QFETCH(QList<bool>, ownCovers);
        answerCatalog(200);

        RunningApp app(QSize(1280, 720));
        QVERIFY(app.started());
        QTRY_VERIFY(app.entry()->isSettled());
        // The overview, with nothing to report.
        QVERIFY(testing::isShown(app.find("heading")));
        QVERIFY(testing::isShown(app.find("sectionTiles")));
        QCOMPARE(noticeShown(app), QString());
        QVERIFY(!testing::isShown(app.find("progress")));

        clickLaidOut(app, app.accessible(SectionInfoLabel(section)));
        for (const QString &folder : path) {
            QQuickItem *button = app.accessible("Ordner " + folder);
            QVERIFY2(button, qPrintable(folder));
            clickLaidOut(app, button);
        }
        QCOMPARE(app.homeState()->property("shelfTitle").toString(),
                 path.isEmpty() ? SectionInfoLabel(section) : path.last());
        QCOMPARE(app.homeState()->property("folderNames").toStringList(), folders);
        for (const QString &folder : folders)
            QVERIFY2(testing::isShown(app.accessible("Ordner " + folder)), qPrintable(folder));

        const QList<QQuickItem *> shown = shelfCards(app);
        QStringList labels;
        for (QQuickItem *card : shown)
            labels.append(card->property("label").toString());
        QCOMPARE(labels, cards);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            auto *cover = qobject_cast<CoverPicture *>(shown[i]->property("picture").value<QObject *>());
            QVERIFY(cover);
            QTRY_COMPARE(cover->status(), CoverPicture::Status::Ready);
            const QUrl expected = ownCovers[i] ? cover->source() : SectionInfo::picture(section);
            QCOMPARE(cover->shownUrl(), expected);
        }
    }

    void pillsReportTheirSelectionAndSelectWithTheKeyboard()
    {
        RunningApp app(QSize(1000, 700));
        QVERIFY(app.started());
        QQuickItem *overview = app.accessible("Übersicht");
        QQuickItem *music = app.accessible("Musik");
        QVERIFY(overview && music);
        QVERIFY(accessibleState(overview).selected);
        QVERIFY(!accessibleState(music).selected);

        music->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&app.window(), Qt::Key_Return);
        QCOMPARE(app.homeState()->property("section").toInt(), 0);
        QVERIFY(accessibleState(music).selected);
        QVERIFY(!accessibleState(overview).selected);
        QCOMPARE(app.find("shelf")->isVisible(), true);
    }

    void tabReachesEveryControlOfTheOverview()
    {
        RunningApp app(QSize(1280, 720));
        QVERIFY(app.started());
        QTRY_VERIFY(app.entry()->isSettled()); // the refresh button is enabled again
        app.accessible("KESTRAVA")->forceActiveFocus(Qt::TabFocusReason);
        QStringList reached;
        for (int i = 0; i < 16; ++i) {
            QQuickItem *focused = app.window().activeFocusItem();
            QAccessibleInterface *accessible = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
            reached.append(accessible ? accessible->text(QAccessible::Name) : QString());
            QTest::keyClick(&app.window(), Qt::Key_Tab);
        }
        for (const char *name :
             {"KESTRAVA", "Suchen", "Titel suchen", "Aktualisieren", "Übersicht", "Musik", "Hörgeschichten", "E-Books",
              "Impressum", "Nutzungsbedingungen", "Datenschutz", "Open-Source-Lizenzen"})
            QVERIFY2(reached.contains(QString::fromUtf8(name)), qPrintable(reached.join(" | ")));
        // The section cards come between the pills and the links.
        QCOMPARE(reached.count("E-Books"), 2);

        // Enter on a card opens its section.
        QQuickItem *card = testing::findItem(app.find("sectionTiles"), [](QQuickItem *item) {
            return item->property("label").toString() == QStringLiteral("Hörgeschichten");
        });
        card->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&app.window(), Qt::Key_Enter);
        QCOMPARE(app.homeState()->property("section").toInt(), 1);
    }

    // The stories with a kept place and the books with a reading position
    // show under the section cards, the most recent first, reachable by
    // keyboard, and open the album (with "Weiterhören") or the book's reader.
    void theOverviewCarriesOnListeningAndReading()
    {
        answerCatalog(200);
        const QString data = m_localAppData.filePath("kestrava-jugend");
        const QString mond = QStringLiteral("https://localhost:%1/media/audio/mond.mp3").arg(m_server.port());
        QVERIFY(testing::writeFile(data + "/Lesestand/jugend-301.json", R"({"chapter":"k1","paragraph":3})"));
        QFile book(data + "/Lesestand/jugend-301.json");
        QVERIFY(book.open(QIODevice::ReadWrite));
        QVERIFY(book.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        QVERIFY(testing::writeFile(data + "/Hörstand/jugend-202.json",
                                   "{\"url\":\"" + mond.toUtf8() + "\",\"positionMs\":754000}"));

        RunningApp app(QSize(1280, 900));
        QVERIFY(app.started());
        QTRY_VERIFY(app.entry()->isSettled());
        QTRY_VERIFY(testing::isShown(app.find("recentRow")));
        QVERIFY(app.accessible("Zuletzt gehört und gelesen"));
        QList<QQuickItem *> cards = testing::findItems(app.find("recentTiles"), [](QQuickItem *item) {
            return item->property("cardColor").isValid() && item->isVisible();
        });
        std::sort(cards.begin(), cards.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0]->property("label").toString(), "Die Reise zum Mond");
        QCOMPARE(cards[1]->property("label").toString(), "Das Baumhaus");
        QAccessibleInterface *story = QAccessible::queryAccessibleInterface(cards[0]);
        QCOMPARE(story->text(QAccessible::Description), "Hörgeschichte, weiterhören bei 12:34");

        // From the last section card, Tab goes on to the row.
        QQuickItem *booksCard = testing::findItem(app.find("sectionTiles"), [](QQuickItem *item) {
            return item->property("label").toString() == QStringLiteral("E-Books");
        });
        booksCard->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&app.window(), Qt::Key_Tab);
        QCOMPARE(app.window().activeFocusItem(), cards[0]);
        QTest::keyClick(&app.window(), Qt::Key_Enter);
        QQuickItem *navigation = app.navigation();
        QTRY_COMPARE(navigation->property("currentItem").value<QQuickItem *>()->objectName(), "albumPlayer");
        QTRY_VERIFY(testing::isShown(app.find("resumeButton")));
        QCOMPARE(app.find("resumeButton")->property("text").toString(), "Weiterhören (12:34)");
        QVERIFY(testing::isShown(app.find("startButton")));

        QTRY_VERIFY(!navigation->property("busy").toBool()); // the push's transition
        clickLaidOut(app, testing::findAccessible(app.find("albumPlayer"), "Zurück"));
        QTRY_COMPARE(navigation->property("depth").toInt(), 1);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        clickLaidOut(app, cards[1]);
        // The book's detail screen and on it the reader.
        QTRY_COMPARE(navigation->property("depth").toInt(), 3);
        QVERIFY(app.find("bookDetail"));
        QCOMPARE(navigation->property("currentItem").value<QQuickItem *>()->objectName(), "bookReader");
        // The fixtures hold no book: the reader's download ends before the book cache goes.
        QTRY_VERIFY_WITH_TIMEOUT(testing::isShown(app.find("failedView")), 15'000);
    }

    // The keyboard focus moves with the shelf and never stays on something
    // hidden: to the heading of a section or folder that opens, to the folder
    // that was left on the way up (Escape and Backspace too), back to the card
    // whose screen closes.
    void theKeyboardFocusFollowsTheShelf()
    {
        answerCatalog(200);
        RunningApp app(QSize(1280, 720));
        QVERIFY(app.started());
        QTRY_VERIFY(app.entry()->isSettled());
        const auto focusedName = [&app] {
            QQuickItem *focused = app.window().activeFocusItem();
            QAccessibleInterface *accessible = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
            return accessible && testing::isShown(focused) ? accessible->text(QAccessible::Name)
                                                           : QStringLiteral("(hidden)");
        };
        QCOMPARE(focusedName(), QStringLiteral("Dadoro- und Rozidizazeririz"));

        QQuickItem *card = testing::findItem(app.find("sectionTiles"), [](QQuickItem *item) {
            return item->property("label").toString() == QStringLiteral("Musik");
        });
        card->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&app.window(), Qt::Key_Return);
        QCOMPARE(focusedName(), QStringLiteral("Musik"));
        QCOMPARE(QAccessible::queryAccessibleInterface(app.window().activeFocusItem())->role(), QAccessible::Heading);

        QTest::keyClick(&app.window(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("Ordner Lieder zum Mitsingen"));
        QTest::keyClick(&app.window(), Qt::Key_Return);
        QCOMPARE(focusedName(), QStringLiteral("Lieder zum Mitsingen"));
        QTest::keyClick(&app.window(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("Ordner Trommel & Rhythmus"));
        QTest::keyClick(&app.window(), Qt::Key_Return);
        QCOMPARE(focusedName(), QStringLiteral("Trommel & Rhythmus"));

        QTest::keyClick(&app.window(), Qt::Key_Escape);
        QCOMPARE(focusedName(), QStringLiteral("Ordner Trommel & Rhythmus"));
        QTest::keyClick(&app.window(), Qt::Key_Backspace);
        QCOMPARE(focusedName(), QStringLiteral("Ordner Lieder zum Mitsingen"));
        QCOMPARE(app.homeState()->property("hasBack").toBool(), false);

        // A card's screen opens on its title and gives the focus back when it closes.
        QTest::keyClick(&app.window(), Qt::Key_Tab);
        QTest::keyClick(&app.window(), Qt::Key_Tab);
        const QString entry = focusedName();
        QCOMPARE(entry, QStringLiteral("Kleiner Chor"));
        QTest::keyClick(&app.window(), Qt::Key_Return);
        QTRY_COMPARE(app.navigation()->property("depth").toInt(), 2);
        QTRY_VERIFY(!app.navigation()->property("busy").toBool());
        QCOMPARE(focusedName(), entry);
        QCOMPARE(QAccessible::queryAccessibleInterface(app.window().activeFocusItem())->role(), QAccessible::Heading);
        QTest::keyClick(&app.window(), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(app.navigation()->property("depth").toInt(), 1);
        QTRY_VERIFY(!app.navigation()->property("busy").toBool());
        QCOMPARE(focusedName(), entry);

        // F5 and Ctrl+R refresh the catalog, whatever has the focus.
        app.window().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));
        const int requests = m_server.requestCount(catalogPath);
        QTest::keyClick(&app.window(), Qt::Key_F5);
        QTRY_COMPARE(m_server.requestCount(catalogPath), requests + 1);
        QTRY_VERIFY(app.entry()->isSettled() && !app.homeState()->property("refreshing").toBool());
        QTest::keyClick(&app.window(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(m_server.requestCount(catalogPath), requests + 2);
    }

    void anotherSectionStartsAtTheTop()
    {
        RunningApp app(QSize(420, 600));
        QVERIFY(app.started());
        QQuickItem *list = app.find("homeList");
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height() + 100);
        list->setProperty("contentY", 100);
        QMetaObject::invokeMethod(app.homeState(), "_select", Q_ARG(int, 2));
        QCOMPARE(list->property("contentY").toReal(), 0.0);
    }

    // The screens that the home screen opens are compiled in the background
    // once its first frame is on screen, and they compile without errors.
    void theScreensItOpensAreCompiledAfterTheFirstFrame()
    {
        RunningApp app(QSize(1000, 700));
        QVERIFY(app.started());
        auto *screens =
            qmlEngine(app.root())->singletonInstance<kestrava::Screens *>(qmlTypeId("Kestrava.Jugend", 1, 0, "Screens"));
        QVERIFY(screens);
        QTRY_VERIFY(screens->isPrepared());
    }

    void aPillOnAnOpenedScreenClosesItAndSelectsOnTheHomeScreen_data()
    {
        QTest::addColumn<int>("openedSection");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<int>("selected");
        QTest::newRow("album, then stories") << 0 << "albumPlayer"
                                             << "Hörgeschichten" << 1;
        QTest::newRow("book, then the overview") << 2 << "bookDetail"
                                                 << "Übersicht" << -1;
    }

    void aPillOnAnOpenedScreenClosesItAndSelectsOnTheHomeScreen()
    {
        QFETCH(int, openedSection);
        QFETCH(QString, objectName);
        QFETCH(QString, pill);
        QFETCH(int, selected);

        RunningApp app(QSize(1000, 700));
        QVERIFY(app.started());
        QMetaObject::invokeMethod(app.homeState(), "_select", Q_ARG(int, openedSection));
        QMetaObject::invokeMethod(app.home(), "_open", Q_ARG(QVariant, QVariant::fromValue(sampleEntry())),
                                  Q_ARG(QVariant, openedSection));
        QQuickItem *navigation = app.navigation();
        QTRY_COMPARE(navigation->property("depth").toInt(), 2);
        QQuickItem *page = navigation->property("currentItem").value<QQuickItem *>();
        QCOMPARE(page->objectName(), objectName);
        QTRY_VERIFY(!navigation->property("busy").toBool());

        // The opened screen's menu marks the entry's section.
        QQuickItem *marked = testing::findItem(page, [](QQuickItem *item) {
            return item->property("selected").toBool() && item->property("label").isValid();
        });
        QVERIFY(marked);
        QCOMPARE(marked->property("label").toString(), SectionInfoLabel(openedSection));

        // Opened once more on top: the pill closes both.
        QMetaObject::invokeMethod(app.home(), "_open", Q_ARG(QVariant, QVariant::fromValue(sampleEntry())),
                                  Q_ARG(QVariant, openedSection));
        QTRY_COMPARE(navigation->property("depth").toInt(), 3);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        page = navigation->property("currentItem").value<QQuickItem *>();
        QQuickItem *target = testing::findAccessible(page, pill);
        QVERIFY(target);
        app.click(target);
        QTRY_COMPARE(navigation->property("depth").toInt(), 1);
        QCOMPARE(app.homeState()->property("section").toInt(), selected);
    }

    void coversFallBackToTheSectionPicture_data()
    {
        QTest::addColumn<QUrl>("source");
        QTest::newRow("no cover") << QUrl();
        QTest::newRow("a host outside the deployment") << QUrl("https://elsewhere.example/cover.jpg");
        QTest::newRow("plain http") << QUrl("http://localhost/cover.jpg");
        QTest::newRow("a picture that is no picture") << QUrl::fromLocalFile(KESTRAVA_SOURCE_DIR "/README.md");
    }

    void coversFallBackToTheSectionPicture()
    {
        QFETCH(QUrl, source);
        RunningApp app(QSize(800, 600));
        QVERIFY(app.started());
        const QUrl fallback = QUrl::fromLocalFile(KESTRAVA_BINARY_DIR "/data/assets/menu/kestrava-jugend-ebooks.webp");

        QQmlComponent component(qmlEngine(app.root()));
        component.setData("import Kestrava.Jugend\nCoverPicture { width: 190; height: 100 }", QUrl());
        std::unique_ptr<CoverPicture> cover(qobject_cast<CoverPicture *>(component.beginCreate(qmlContext(app.root()))));
        QVERIFY(cover);
        cover->setSource(source);
        cover->setFallback(fallback);
        component.completeCreate();
        cover->setParentItem(app.root());

        QTRY_COMPARE(cover->status(), CoverPicture::Status::Ready);
        QCOMPARE(cover->shownUrl(), fallback);
    }

    // Typing into the search shows, in place of the overview, what it finds in
    // every section: grouped under the sections' names, in catalog order, as
    // the shelf's cards with their covers; the field tells how many.
    void theSearchFindsInEverySection()
    {
        answerCatalog(200);
        RunningApp app(QSize(1280, 720));
        QVERIFY(app.started());
        QTRY_VERIFY(app.entry()->isSettled());
        app.window().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));

        QTest::keyClick(&app.window(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(app.window().activeFocusItem(), app.find("searchField"));
        typeInto(app.window(), "zum");
        QVERIFY(QQuickTest::qWaitForPolish(&app.window()));
        // Found by the folders "Lieder zum Mitsingen", "Zum Träumen", "Zum Einschlafen", "Zum Vorlesen" and the title.
        QCOMPARE(searchShown(app), QStringList({"Musik: Lieder vom Meer, Trommeln im Wald, Sternenklang",
                                                "Hörgeschichten: Die Reise zum Mond, Gute-Nacht-Geschichten",
                                                "E-Books: Das Baumhaus, Detektive am Hafen"}));
        QCOMPARE(searchDescription(app), QStringLiteral("7 Titel gefunden"));
        QVERIFY(!testing::isShown(app.find("sectionTiles")));
        QVERIFY(!testing::isShown(app.find("nothingFound")));

        // The covers as on the shelf: their own, or the section's picture.
        for (QQuickItem *tiles : testing::findItems(app.find("searchResults"), [](QQuickItem *item) {
                 return item->objectName() == QStringLiteral("searchTiles") && testing::isShown(item);
             })) {
            const int section = tiles->property("section").toInt();
            for (QQuickItem *card : cardsOf(tiles)) {
                auto *cover = qobject_cast<CoverPicture *>(card->property("picture").value<QObject *>());
                QTRY_COMPARE(cover->status(), CoverPicture::Status::Ready);
                const bool own = card->property("label").toString() != QStringLiteral("Gute-Nacht-Geschichten");
                QCOMPARE(cover->shownUrl(), own ? cover->source() : SectionInfo::picture(section));
            }
        }

        // Another word narrows it down; a section without a find has no heading.
        typeInto(app.window(), " tr");
        QVERIFY(QQuickTest::qWaitForPolish(&app.window()));
        QCOMPARE(searchShown(app), QStringList({"Musik: Trommeln im Wald, Sternenklang"}));
        QCOMPARE(searchDescription(app), QStringLiteral("2 Titel gefunden"));

        // An umlaut in its ASCII spelling.
        QTest::keyClick(&app.window(), Qt::Key_A, Qt::ControlModifier);
        typeInto(app.window(), "woerter");
        QVERIFY(QQuickTest::qWaitForPolish(&app.window()));
        QCOMPARE(searchShown(app), QStringList({"E-Books: Wörter für Anfänger"}));
        QCOMPARE(searchDescription(app), QStringLiteral("1 Titel gefunden"));

        typeInto(app.window(), "x");
        QVERIFY(QQuickTest::qWaitForPolish(&app.window()));
        QCOMPARE(searchShown(app), QStringList());
        QVERIFY(testing::isShown(app.find("nothingFound")));
        QCOMPARE(app.find("nothingFound")->property("text").toString(), QStringLiteral("Keine Titel gefunden."));
        QCOMPARE(searchDescription(app), QStringLiteral("Keine Titel gefunden"));

        // Escape clears the field and leaves it: the overview again.
        QTest::keyClick(&app.window(), Qt::Key_Escape);
        QCOMPARE(app.find("searchField")->property("text").toString(), QString());
        QCOMPARE(focusedName(app), QStringLiteral("Dadoro- und Rozidizazeririz"));
        QVERIFY(testing::isShown(app.find("sectionTiles")));
        QVERIFY(!testing::isShown(app.find("searchResults")));
        QCOMPARE(searchDescription(app), QString());

        // A card found opens the entry's screen of its own section.
        QTest::keyClick(&app.window(), Qt::Key_Slash);
        typeInto(app.window(), "detektiv");
        QTest::keyClick(&app.window(), Qt::Key_Down);
        QCOMPARE(focusedName(app), QStringLiteral("Detektive am Hafen"));
        QTest::keyClick(&app.window(), Qt::Key_Return);
        QTRY_COMPARE(app.navigation()->property("depth").toInt(), 2);
        QCOMPARE(app.navigation()->property("currentItem").value<QQuickItem *>()->objectName(),
                 QStringLiteral("bookDetail"));
        QTRY_VERIFY(!app.navigation()->property("busy").toBool());
        QTest::keyClick(&app.window(), Qt::Key_Escape);
        QTRY_COMPARE(app.navigation()->property("depth").toInt(), 1);
        QTRY_VERIFY(!app.navigation()->property("busy").toBool());
        // Back on the results, on the card that opened it.
        QCOMPARE(focusedName(app), QStringLiteral("Detektive am Hafen"));
        QCOMPARE(searchShown(app), QStringList({"E-Books: Detektive am Hafen"}));
    }

    // The search's keys leave the other keys alone: "/" and Backspace belong
    // to the field while it has the focus, Escape ends a search from a card,
    // and a pill ends it too.
    void theSearchKeysKeepToTheField()
    {
        answerCatalog(200);
        RunningApp app(QSize(1000, 700), {"--section", "musik", "--folder", "11"});
        QVERIFY(app.started());
        QTRY_VERIFY(app.entry()->isSettled());
        QTRY_COMPARE(app.homeState()->property("shelfTitle").toString(), QStringLiteral("Lieder zum Mitsingen"));
        app.window().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));
        QQuickItem *field = app.find("searchField");

        app.click(app.accessible("Suchen"));
        QCOMPARE(app.window().activeFocusItem(), field);
        typeInto(app.window(), "x/y");
        QCOMPARE(field->property("text").toString(), QStringLiteral("x/y"));
        QVERIFY(testing::isShown(app.find("nothingFound")));
        // Backspace empties the field, and in the empty field goes nowhere.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&app.window(), Qt::Key_Backspace);
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(app.homeState()->property("shelfTitle").toString(), QStringLiteral("Lieder zum Mitsingen"));
        QVERIFY(testing::isShown(app.find("shelfTiles")));
        QCOMPARE(app.window().activeFocusItem(), field);

        // Escape on a card ends the search: the open folder again.
        typeInto(app.window(), "igel");
        QTest::keyClick(&app.window(), Qt::Key_Return);
        QCOMPARE(focusedName(app), QStringLiteral("Der mutige Igel"));
        QTest::keyClick(&app.window(), Qt::Key_Escape);
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(focusedName(app), QStringLiteral("Lieder zum Mitsingen"));
        QCOMPARE(app.homeState()->property("hasBack").toBool(), true);

        // "/" from outside the field goes into it; a pill ends the search.
        QTest::keyClick(&app.window(), Qt::Key_Slash);
        QCOMPARE(app.window().activeFocusItem(), field);
        QCOMPARE(field->property("text").toString(), QString());
        typeInto(app.window(), "igel");
        QCOMPARE(searchShown(app), QStringList({"Hörgeschichten: Der mutige Igel"}));
        app.click(app.accessible("E-Books"));
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(app.homeState()->property("shelfTitle").toString(), QStringLiteral("E-Books"));
        QVERIFY(!testing::isShown(app.find("searchResults")));
    }

    // A folder of 3,000 entries makes only the cards near the screen and asks
    // only for their covers; the last cards exist once the page is at its end.
    void aFolderOfThousandsMakesOnlyTheCardsNearTheScreen()
    {
        const QByteArray origin = "https://localhost:" + QByteArray::number(m_server.port());
        m_server.script(catalogPath,
                        Answer{.headers = {{"Content-Type", "application/json"}},
                               .body = kestrava::bench::generateShelfCatalog(3000, origin, "https://localhost")});
        RunningApp app(QSize(1280, 720), {"--section", "musik", "--folder", "11"});
        QVERIFY(app.started());
        QTRY_VERIFY_WITH_TIMEOUT(app.entry()->isSettled(), 30000);
        QCOMPARE(app.find("shelfTiles")->property("count").toInt(), 3000);
        const auto coversAskedFor = [this] {
            const QList<testing::ReceivedRequest> requests = m_server.requests();
            return std::count_if(requests.begin(), requests.end(), [](const testing::ReceivedRequest &request) {
                return request.path.startsWith("/media/covers/");
            });
        };
        const QList<QQuickItem *> cards = shelfCards(app);
        // Two rows and a half show; half a screen more below.
        QVERIFY2(cards.size() >= 6 && cards.size() <= 15, qPrintable(QString::number(cards.size())));
        QCOMPARE(coversAskedFor(), cards.size());

        QQuickItem *list = app.find("homeList");
        list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
        QVERIFY(QQuickTest::qWaitForPolish(&app.window()));
        const QList<QQuickItem *> last = shelfCards(app);
        QVERIFY2(last.size() <= 15, qPrintable(QString::number(last.size())));
        QCOMPARE(last.back()->property("label").toString(), app.homeState()
                                                                ->property("entries")
                                                                .value<QAbstractItemModel *>()
                                                                ->index(2999, 0)
                                                                .data(Qt::UserRole + 1)
                                                                .toString());
    }

private:
    static QString SectionInfoLabel(int section) { return label(allYouthSections[static_cast<std::size_t>(section)]); }
};

QTEST_MAIN(HomeTest)
#include "tst_home.moc"

// The home screen as the application shows it, in an offscreen window.

#include "shell/CatalogEntryValue.h"
#include "shell/CoverPicture.h"
#include "shell/HomeState.h"
#include "support/RunningApp.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QTemporaryDir>

using namespace kestrava;
using testing::RunningApp;

namespace {

// Only slug and title are set; everything else keeps its default. That is enough to open a detail
// screen without loading a catalogue.
CatalogEntryValue sampleEntry()
{
    CatalogEntry entry;
    entry.slug = QStringLiteral("jugend-7");
    entry.title = QStringLiteral("Lieder vom Meer");
    return CatalogEntryValue(entry);
}

// An item without an accessibility interface gives a default state with no flag set, which reads
// as "not selected". A check for an unset flag therefore says little alone; the pill test pairs it
// with one for a set flag.
QAccessible::State accessibleState(QQuickItem *item)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->state() : QAccessible::State();
}

} // namespace

// Tests of the whole screen each start a RunningApp of their own, so selection, scroll position
// and opened screens do not carry over. The folder for local application data is shared by all of
// them.
class HomeTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_localAppData;

private slots:
    void initTestCase()
    {
        // Set before the first RunningApp starts, so that anything looked up under this variable
        // lands in an empty temporary folder and not in the user's own.
        qputenv("LOCALAPPDATA", m_localAppData.path().toLocal8Bit());
        // Registers the QML module before any engine imports it. The tiles test needs this in
        // particular, as it uses a bare engine without a RunningApp.
        qml_register_types_Kestrava_Jugend();
    }

    // Pairs on either side of the two thresholds: the heading grows at 560 and the inset at 600,
    // so between them the large heading goes with the small inset.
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
        // The panel has no width until the first layout, and the positions below mean nothing
        // before that.
        QTRY_VERIFY(panel->width() > 0);
        // The heading's top left corner in the panel's coordinates is the inset itself, from the
        // left and from the top.
        const QPointF offset = heading->mapToItem(panel, QPointF(0, 0));
        QCOMPARE(offset, QPointF(inset, inset));
        // The inset applies on both sides: at a window width of 600 the heading is 2 * 37 = 74
        // narrower than the panel.
        QCOMPARE(heading->width(), panel->width() - 2 * inset);
    }

    // The widths just below and at each threshold: a second column from 505, a third from 740.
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
        // Read at once, as the column count follows from the width; the positions further down
        // need a layout pass first.
        QCOMPARE(tiles->property("columnCount").toInt(), columns);

        // The gaps of 14 lie only between columns. For 740 and three columns that is (740 - 28) /
        // 3, about 237.3; for 504 and one column it is the full 504.
        const qreal tileWidth = (width - (columns - 1) * 14.0) / columns;
        QList<QQuickItem *> children = tiles->childItems();
        // The repeater is a child item too, but has no width. With it gone, indexes 0 to 3 are the
        // four tiles in order.
        children.removeIf([](QQuickItem *child) { return child->width() == 0; }); // the repeater
        // The second tile shows that the layout has run: it sits beside the first one, or below it
        // at 30 + 14 = 44 when there is a single column.
        QTRY_COMPARE(children[1]->position(), columns > 1 ? QPointF(tileWidth + 14, 0) : QPointF(0, 30 + 14));
        QCOMPARE(children[0]->width(), tileWidth);
        // The fourth tile has index 3. In two columns it is at column 1, row 1; in three at column
        // 0, row 1; in one at row 3, which is y = 132. The row relies on integer division.
        QCOMPARE(children[3]->position(),
                 QPointF((3 % columns) * (tileWidth + 14), (3 / columns) * (30 + 14)));
        // The window is declared after the tiles and so destroyed before them; they leave its
        // scene first.
        tiles->setParentItem(nullptr);
    }

    void firstStartWithoutCacheAndNetwork()
    {
        RunningApp app(QSize(1280, 720));
        QVERIFY(app.started());
        // The notice and the state of the button are only final once the attempt to load is over.
        QTRY_VERIFY(app.entry()->isSettled());

        // The overview stays complete: heading, intro and the three section cards.
        QVERIFY(testing::isShown(app.find("heading")));
        for (const char *section : {"Musik", "Hörgeschichten", "E-Books"}) {
            // Searched inside the tiles only, because the pills of the menu carry the same three
            // names.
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
        QCOMPARE(app.find("notice")->property("text").toString(),
                 QStringLiteral("Der Jugendkatalog konnte nicht geladen werden."));
        // The text alone could also be set on a hidden item, so visibility is checked separately.
        QVERIFY(testing::isShown(app.find("notice")));
        QVERIFY(!testing::isShown(app.find("progress")));
        // The button must be usable again after the failure, as it is the way to try once more.
        QVERIFY(app.find("refreshButton")->isEnabled());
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
        // Sections count from 0 in the order Musik, Hörgeschichten, E-Books; the overview is -1.
        QCOMPARE(app.homeState()->property("section").toInt(), 0);
        QVERIFY(accessibleState(music).selected);
        QVERIFY(!accessibleState(overview).selected);
        QCOMPARE(app.find("shelf")->isVisible(), true);
    }

    void tabReachesEveryControlOfTheOverview()
    {
        RunningApp app(QSize(1280, 720));
        QVERIFY(app.started());
        app.accessible("KESTRAVA")->forceActiveFocus(Qt::TabFocusReason);
        QStringList reached;
        // There are 13 stops: the title, the refresh button, four pills, three cards and four
        // links. Fourteen rounds leave one to spare. The name is noted before each Tab, so the
        // starting item is included, and a stop without an accessible name adds an empty string
        // instead of ending the walk.
        for (int i = 0; i < 14; ++i) {
            QQuickItem *focused = app.window().activeFocusItem();
            QAccessibleInterface *accessible = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
            reached.append(accessible ? accessible->text(QAccessible::Name) : QString());
            QTest::keyClick(&app.window(), Qt::Key_Tab);
        }
        for (const char *name : {"KESTRAVA", "Aktualisieren", "Übersicht", "Musik", "Hörgeschichten", "E-Books",
                                 "Impressum", "Nutzungsbedingungen", "Datenschutz", "Open-Source-Lizenzen"})
            QVERIFY2(reached.contains(QString::fromUtf8(name)), qPrintable(reached.join(" | ")));
        // The section cards come between the pills and the links.
        QCOMPARE(reached.count("E-Books"), 2);

        // Enter on a card opens its section.
        QQuickItem *card = testing::findItem(app.find("sectionTiles"), [](QQuickItem *item) {
            return item->property("label").toString() == QStringLiteral("Hörgeschichten");
        });
        card->forceActiveFocus(Qt::TabFocusReason);
        // Key_Enter is the key on the number pad; the pill test uses Key_Return, so both are
        // covered.
        QTest::keyClick(&app.window(), Qt::Key_Enter);
        QCOMPARE(app.homeState()->property("section").toInt(), 1);
    }

    void anotherSectionStartsAtTheTop()
    {
        RunningApp app(QSize(420, 600));
        QVERIFY(app.started());
        QQuickItem *list = app.find("homeList");
        // The list must have room to scroll by 100, or the position set next would lie beyond its
        // end.
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height() + 100);
        list->setProperty("contentY", 100);
        // The object lives in this thread, so the call runs before invokeMethod() returns and the
        // position can be compared without waiting.
        QMetaObject::invokeMethod(app.homeState(), "_select", Q_ARG(int, 2));
        QCOMPARE(list->property("contentY").toReal(), 0.0);
    }

    void aPillOnAnOpenedScreenClosesItAndSelectsOnTheHomeScreen_data()
    {
        QTest::addColumn<int>("openedSection");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<int>("selected");
        QTest::newRow("album, then stories") << 0 << "albumPlayer" << "Hörgeschichten" << 1;
        QTest::newRow("book, then the overview") << 2 << "bookDetail" << "Übersicht" << -1;
    }

    void aPillOnAnOpenedScreenClosesItAndSelectsOnTheHomeScreen()
    {
        QFETCH(int, openedSection);
        QFETCH(QString, objectName);
        QFETCH(QString, pill);
        QFETCH(int, selected);

        RunningApp app(QSize(1000, 700));
        QVERIFY(app.started());
        // The home screen starts on the section of the opened entry. Both rows expect another
        // value at the end, so the test only passes if the pill really changed it.
        QMetaObject::invokeMethod(app.homeState(), "_select", Q_ARG(int, openedSection));
        // An untyped parameter of a QML function is a QVariant to the meta-object system, so both
        // arguments, the number too, are passed as one.
        QMetaObject::invokeMethod(app.home(), "_open", Q_ARG(QVariant, QVariant::fromValue(sampleEntry())),
                                  Q_ARG(QVariant, openedSection));
        QQuickItem *navigation = app.navigation();
        QTRY_COMPARE(navigation->property("depth").toInt(), 2);
        QQuickItem *page = navigation->property("currentItem").value<QQuickItem *>();
        QCOMPARE(page->objectName(), objectName);
        // Waits for the transition to end, so that the page is in place before its items are
        // examined.
        QTRY_VERIFY(!navigation->property("busy").toBool());

        // The opened screen's menu marks the entry's section.
        QQuickItem *marked = testing::findItem(page, [](QQuickItem *item) {
            // Both properties are required, since other items may have a "selected" without being
            // a labelled menu entry.
            return item->property("selected").toBool() && item->property("label").isValid();
        });
        QVERIFY(marked);
        QCOMPARE(marked->property("label").toString(), SectionInfoLabel(openedSection));

        // Opened once more on top: the pill closes both.
        QMetaObject::invokeMethod(app.home(), "_open", Q_ARG(QVariant, QVariant::fromValue(sampleEntry())),
                                  Q_ARG(QVariant, openedSection));
        QTRY_COMPARE(navigation->property("depth").toInt(), 3);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        // Fetched again, as the current item is now the second opened screen and no longer the one
        // found above.
        page = navigation->property("currentItem").value<QQuickItem *>();
        // Searched in the top page only: the screens below it have pills with the same names, and
        // a click there would not test this one.
        QQuickItem *target = testing::findAccessible(page, pill);
        QVERIFY(target);
        app.click(target);
        // From three to one with a single click, so the pill goes back to the home screen and not
        // just one screen down.
        QTRY_COMPARE(navigation->property("depth").toInt(), 1);
        QCOMPARE(app.homeState()->property("section").toInt(), selected);
    }

    // An empty address, two that the network rules refuse, and a file that exists but does not
    // decode. The last gets past the loading, so it tests the decoder's failure and not a missing
    // file.
    void coversFallBackToTheSectionPicture_data()
    {
        QTest::addColumn<QUrl>("source");
        QTest::newRow("no cover") << QUrl();
        QTest::newRow("a host outside the deployment") << QUrl("https://elsewhere.example/cover.jpg");
        QTest::newRow("plain http") << QUrl("http://kestrava.example/cover.jpg");
        QTest::newRow("a picture that is no picture") << QUrl::fromLocalFile(KESTRAVA_SOURCE_DIR "/README.md");
    }

    void coversFallBackToTheSectionPicture()
    {
        QFETCH(QUrl, source);
        RunningApp app(QSize(800, 600));
        QVERIFY(app.started());
        const QUrl fallback = QUrl::fromLocalFile(KESTRAVA_BINARY_DIR "/data/assets/menu/kestrava-jugend-ebooks.webp");

        // Uses the running application's engine and not a new one, so the cover is subject to the
        // network access the application itself has set up.
        QQmlComponent component(qmlEngine(app.root()));
        component.setData("import Kestrava.Jugend\nCoverPicture { width: 190; height: 100 }", QUrl());
        std::unique_ptr<CoverPicture> cover(qobject_cast<CoverPicture *>(component.beginCreate(qmlContext(app.root()))));
        QVERIFY(cover);
        cover->setSource(source);
        cover->setFallback(fallback);
        component.completeCreate();
        // Only the visual parent: the unique_ptr still owns the cover and deletes it before app
        // goes.
        cover->setParentItem(app.root());

        QTRY_COMPARE(cover->status(), CoverPicture::Status::Ready);
        // Ready alone does not tell which picture is shown; the address does.
        QCOMPARE(cover->shownUrl(), fallback);
    }

private:
    // Takes a section from 0 upwards. The overview's -1 would turn into a huge index in the cast,
    // so it must not be passed; the test hands in openedSection, which is 0 or 2.
    static QString SectionInfoLabel(int section) { return label(allYouthSections[static_cast<std::size_t>(section)]); }
};

QTEST_MAIN(HomeTest)
#include "tst_home.moc"

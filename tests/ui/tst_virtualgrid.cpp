// The grid that makes only the tiles near the screen: where tiles go, how
// high a card is before it exists, and the real cards of the shelf in a
// scrolling page of an offscreen window.

#include "support/ApplicationModules.h"
#include "support/RunningApp.h"
#include "ui/AppTheme.h"
#include "ui/IdleSlices.h"
#include "ui/TileGeometry.h"
#include "ui/VirtualGrid.h"
#include "ui/WrappedTextHeight.h"

#include <QKeySequence>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

using namespace kestrava;

namespace {

using Rects = QList<QRectF>;

// A shelf page: 300 px above the grid, 200 px below it, in a window of 640 x 480.
const char *const pageQml = R"(
import QtQuick
import Kestrava.Jugend
Flickable {
    id: page
    width: 640; height: 480
    contentWidth: width
    contentHeight: body.height
    property alias grid: grid
    Column {
        id: body
        width: page.width
        Item { width: 1; height: 300 }
        VirtualGrid {
            id: grid
            objectName: "grid"
            width: body.width
            columns: width >= 505 ? 2 : 1
            spacing: 14
            pictureAspect: AppTheme.cardPictureAspect
            captionRole: "title"
            captionFont: AppTheme.cardCaptionFont
            captionPadding: AppTheme.cardCaptionPadding
            Repeater {
                model: grid.items
                Card {
                    required property var model
                    x: model.itemX
                    y: model.itemY
                    width: model.itemWidth
                    label: model.modelData.title
                    cardColor: "#FFDA84"
                }
            }
        }
        Item { width: 1; height: 200 }
    }
}
)";

QVariantList titles(int count)
{
    static const char *const words[] = {"Fuchs", "Fridolin", "und",  "die",         "Laterne",       "Sterne",
                                        "über",  "dem",      "Meer", "Straßenbahn", "Wolkenkratzer", "Abenteuer"};
    QVariantList entries;
    for (int i = 0; i < count; ++i) {
        QString title;
        for (int w = 0; w <= i % 9; ++w)
            title += (w ? QStringLiteral(" ") : QString()) + QString::fromUtf8(words[(i * 7 + w * 3) % 12]);
        entries.append(QVariantMap{{QStringLiteral("title"), title}});
    }
    return entries;
}

// The cards that exist, by their index.
QMap<int, QQuickItem *> cardsOf(QQuickItem *grid)
{
    QMap<int, QQuickItem *> cards;
    for (QQuickItem *child : grid->childItems()) {
        if (!child->property("cardColor").isValid())
            continue;
        const int index = qobject_cast<VirtualGrid *>(grid)->geometry().tileAt(child->position() + QPointF(1, 1));
        cards.insert(index, child);
    }
    return cards;
}

// The page above in an offscreen window of its size, its grid showing titles.
class ShelfPage
{
public:
    ShelfPage() { m_engine.addImportPath("qrc:/"); }
    ~ShelfPage()
    {
        if (m_page)
            m_page->setParentItem(nullptr);
    }

    // The page shown with `count` titles, laid out; false with error() when it did not come up.
    bool open(int count)
    {
        QQmlComponent component(&m_engine);
        component.setData(pageQml, QUrl());
        m_page.reset(qobject_cast<QQuickItem *>(component.create()));
        m_error = component.errorString();
        if (!m_page)
            return false;
        m_window.resize(640, 480);
        m_page->setParentItem(m_window.contentItem());
        m_window.show();
        if (!QTest::qWaitForWindowExposed(&m_window)) {
            m_error = QStringLiteral("the window was not exposed");
            return false;
        }
        grid()->setModel(titles(count));
        return QQuickTest::qWaitForPolish(&m_window);
    }

    QString error() const { return m_error; }
    QQuickItem *page() const { return m_page.get(); }
    QQuickWindow &window() { return m_window; }
    VirtualGrid *grid() const { return m_page->property("grid").value<VirtualGrid *>(); }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_page;
    QString m_error;
};

} // namespace

class VirtualGridTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ::testing::registerApplicationModules(); }

    void tilesFillRowsFromTheLeft_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<qreal>>("heights");
        QTest::addColumn<Rects>("tiles");
        QTest::addColumn<qreal>("height");

        QTest::newRow("none") << 100.0 << 3 << QList<qreal>{} << Rects{} << 0.0;
        QTest::newRow("one column") << 100.0 << 1 << QList<qreal>{10, 20} << Rects{{0, 0, 100, 10}, {0, 24, 100, 20}}
                                    << 44.0;
        // A row is as high as its highest tile; a short last row.
        QTest::newRow("three columns") << 328.0 << 3 << QList<qreal>{10, 30, 20, 5}
                                       << Rects{{0, 0, 100, 10}, {114, 0, 100, 30}, {228, 0, 100, 20}, {0, 44, 100, 5}}
                                       << 49.0;
        QTest::newRow("more columns than tiles") << 328.0 << 3 << QList<qreal>{7} << Rects{{0, 0, 100, 7}} << 7.0;
    }

    void tilesFillRowsFromTheLeft()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QFETCH(QList<qreal>, heights);
        QFETCH(Rects, tiles);
        QFETCH(qreal, height);
        const TileGeometry geometry(width, columns, 14, heights);
        QCOMPARE(geometry.count(), tiles.size());
        for (int i = 0; i < tiles.size(); ++i)
            QCOMPARE(geometry.tile(i), tiles[i]);
        QCOMPARE(geometry.height(), height);
        QCOMPARE(geometry.tile(tiles.size()), QRectF());
    }

    void theTilesOfARangeAreThoseOfItsRows_data()
    {
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("bottom");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // Rows of 2 tiles, 100 high, 14 apart: at 0, 114, 228 (the last with one tile).
        QTest::newRow("all") << -50.0 << 1000.0 << 0 << 5;
        QTest::newRow("the first row") << 0.0 << 100.0 << 0 << 2;
        QTest::newRow("into the gap") << 0.0 << 110.0 << 0 << 2;
        QTest::newRow("one pixel into the second row") << 0.0 << 115.0 << 0 << 4;
        QTest::newRow("inside the gap") << 101.0 << 113.0 << 0 << 0;
        QTest::newRow("from the gap on") << 105.0 << 300.0 << 2 << 5;
        QTest::newRow("the last row") << 300.0 << 328.0 << 4 << 5;
        QTest::newRow("below") << 328.0 << 400.0 << 0 << 0;
        QTest::newRow("above") << -100.0 << 0.0 << 0 << 0;
    }

    void theTilesOfARangeAreThoseOfItsRows()
    {
        QFETCH(qreal, top);
        QFETCH(qreal, bottom);
        QFETCH(int, first);
        QFETCH(int, last);
        const TileGeometry geometry(214, 2, 14, {100, 100, 100, 100, 100});
        QCOMPARE(geometry.tilesBetween(top, bottom), std::pair(first, last));
        if (first < last) {
            QCOMPARE(geometry.tileAt(geometry.tile(first).center()), first);
            QCOMPARE(geometry.tileAt(geometry.tile(last - 1).center()), last - 1);
        }
        QCOMPARE(geometry.tileAt({107, 50}), -1); // between two tiles
    }

    // The height a card's caption will have is known before the card
    // exists, and equals what the Text item then lays out.
    void aCaptionIsAsHighAsItsTextItem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::newRow("empty") << "" << 200.0;
        QTest::newRow("one word") << "Fuchs" << 200.0;
        QTest::newRow("two lines") << "Fuchs Fridolin und die Laterne im Wald" << 200.0;
        QTest::newRow("many lines") << QString("Sterne über dem Meer ").repeated(8) << 151.5;
        QTest::newRow("a word longer than a line") << "Donaudampfschifffahrtsgesellschaftskapitän" << 120.0;
        QTest::newRow("a line break") << "Erster Teil\nZweiter Teil" << 400.0;
        QTest::newRow("just fitting") << "Wolkenkratzer" << 160.0;
        QTest::newRow("narrower than the padding") << "Meer" << 20.0;
    }

    void aCaptionIsAsHighAsItsTextItem()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QQmlEngine engine;
        engine.addImportPath("qrc:/");
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Kestrava.Jugend\n"
                          "Text { font: AppTheme.cardCaptionFont; padding: AppTheme.cardCaptionPadding; "
                          "wrapMode: Text.Wrap }",
                          QUrl());
        std::unique_ptr<QQuickItem> caption(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(caption, qPrintable(component.errorString()));
        caption->setWidth(width);
        caption->setProperty("text", text);
        const WrappedTextHeight height(AppTheme::cardCaptionFont(), AppTheme::cardCaptionPadding());
        QCOMPARE(height.of(text, width), caption->implicitHeight());
    }

    // Of 3,000 cards only those near the visible part of the page exist, at
    // the places and with the heights that the whole grid gives them; the
    // rest come and go as the page scrolls.
    void onlyTheCardsNearTheScreenExist()
    {
        ShelfPage shelf;
        QVERIFY2(shelf.open(3000), qPrintable(shelf.error()));
        QQuickItem *page = shelf.page();
        QQuickWindow &window = shelf.window();
        VirtualGrid *grid = shelf.grid();

        QCOMPARE(grid->count(), 3000);
        QCOMPARE(grid->implicitHeight(), grid->geometry().height());
        QVERIFY(grid->height() > 1000 * 100);
        // The page shows 480 px from the top: 180 px of the grid, and half a screen more.
        QMap<int, QQuickItem *> cards = cardsOf(grid);
        const auto [first, last] = grid->geometry().tilesBetween(-240, 180 + 240);
        QCOMPARE(first, 0);
        QCOMPARE(cards.size(), last - first);
        for (auto card = cards.cbegin(); card != cards.cend(); ++card) {
            const QRectF place = grid->geometry().tile(card.key());
            QCOMPARE(card.value()->position(), place.topLeft());
            QCOMPARE(card.value()->width(), place.width());
            QCOMPARE(card.value()->implicitHeight(), place.height());
        }

        // Down to the end: the last cards exist, the first ones are gone.
        page->setProperty("contentY", page->property("contentHeight").toReal() - page->height());
        QVERIFY(QQuickTest::qWaitForPolish(&window));
        cards = cardsOf(grid);
        QVERIFY(cards.contains(2999));
        QVERIFY(!cards.contains(0));
        QVERIFY2(cards.size() <= last - first + 2, qPrintable(QString::number(cards.size())));
        for (auto card = cards.cbegin(); card != cards.cend(); ++card)
            QCOMPARE(card.value()->implicitHeight(), grid->geometry().tile(card.key()).height());

        // Narrower: one column, the cards at their new places.
        page->setWidth(400);
        QVERIFY(QQuickTest::qWaitForPolish(&window));
        cards = cardsOf(grid);
        QVERIFY(!cards.isEmpty());
        for (auto card = cards.cbegin(); card != cards.cend(); ++card) {
            QCOMPARE(card.value()->width(), 400.0);
            QCOMPARE(card.value()->implicitHeight(), grid->geometry().tile(card.key()).height());
        }
    }

    // The card with the keyboard focus stays, wherever the page scrolls, and
    // a card that takes the focus is scrolled into view: Tab walks through
    // all of them.
    // Rows of three tiles 100 px high and 10 px apart, the last row holding one.
    void aKeyLeadsToTheNextTileInItsDirection_data()
    {
        using Step = TileGeometry::Step;
        QTest::addColumn<int>("from");
        QTest::addColumn<Step>("step");
        QTest::addColumn<qreal>("pageHeight");
        QTest::addColumn<int>("expected");
        QTest::newRow("right") << 4 << Step::Next << 300.0 << 5;
        QTest::newRow("right at the end of a row: the next row") << 2 << Step::Next << 300.0 << 3;
        QTest::newRow("right from the last tile: out") << 9 << Step::Next << 300.0 << -1;
        QTest::newRow("left from the first tile: out") << 0 << Step::Previous << 300.0 << -1;
        QTest::newRow("down in the column") << 1 << Step::RowDown << 300.0 << 4;
        QTest::newRow("down to a shorter last row: its last tile") << 8 << Step::RowDown << 300.0 << 9;
        QTest::newRow("down from the last row: out") << 9 << Step::RowDown << 300.0 << -1;
        QTest::newRow("up in the column") << 7 << Step::RowUp << 300.0 << 4;
        QTest::newRow("up from the first row: out") << 2 << Step::RowUp << 300.0 << -1;
        QTest::newRow("page down: the rows of a page") << 1 << Step::PageDown << 225.0 << 7;
        QTest::newRow("page down near the end: the last row") << 4 << Step::PageDown << 300.0 << 9;
        QTest::newRow("page down lower than a row: one row") << 1 << Step::PageDown << 50.0 << 4;
        QTest::newRow("page up: the rows of a page") << 9 << Step::PageUp << 225.0 << 3;
        QTest::newRow("page up near the top: the first row") << 8 << Step::PageUp << 900.0 << 2;
        QTest::newRow("page up from the first row: out") << 1 << Step::PageUp << 300.0 << -1;
        QTest::newRow("home") << 7 << Step::First << 300.0 << 0;
        QTest::newRow("end") << 1 << Step::Last << 300.0 << 9;
        QTest::newRow("end from the last tile: out") << 9 << Step::Last << 300.0 << -1;
    }

    void aKeyLeadsToTheNextTileInItsDirection()
    {
        QFETCH(int, from);
        QFETCH(TileGeometry::Step, step);
        QFETCH(qreal, pageHeight);
        QFETCH(int, expected);
        const TileGeometry geometry(320, 3, 10, QList<qreal>(10, 100));
        QCOMPARE(geometry.tileAfter(from, step, pageHeight), expected);
    }

    // A keyboard user goes through a folder of thousands by the arrow keys,
    // Page Up and Page Down, Home and End: the card the focus goes to is
    // made when it is not there and shown in full, and a key that leads out
    // of the grid leaves the focus where it is.
    void theKeysMoveTheFocusThroughThousandsOfCards()
    {
        ShelfPage shelf;
        QVERIFY2(shelf.open(3000), qPrintable(shelf.error()));
        QQuickItem *page = shelf.page();
        QQuickWindow &window = shelf.window();
        VirtualGrid *grid = shelf.grid();
        QQuickItem *first = cardsOf(grid).value(0);
        QVERIFY(first);
        first->forceActiveFocus(Qt::TabFocusReason);

        const auto focusedIndex = [&] { return cardsOf(grid).key(window.activeFocusItem(), -1); };
        const auto shownInFull = [&] {
            QQuickItem *focused = window.activeFocusItem();
            const QRectF shown = focused->mapRectToItem(page, QRectF(0, 0, focused->width(), focused->height()));
            return shown.top() >= 0 && shown.bottom() <= page->height();
        };
        const struct
        {
            Qt::Key key;
            int expected;
        } presses[] = {
            {Qt::Key_Up, 0},      {Qt::Key_Left, 0},    {Qt::Key_Down, 2}, {Qt::Key_Right, 3},     {Qt::Key_End, 2999},
            {Qt::Key_Down, 2999}, {Qt::Key_Left, 2998}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, -2}, {Qt::Key_PageUp, 0},
        };
        for (const auto &press : presses) {
            const int before = focusedIndex();
            QTest::keyClick(&window, press.key);
            QVERIFY(QQuickTest::qWaitForPolish(&window));
            const QString where = QStringLiteral("%1 from %2").arg(QKeySequence(press.key).toString()).arg(before);
            if (press.expected == -2) // about a screen's rows further down, in the same column
                QVERIFY2(focusedIndex() >= before + 4 && focusedIndex() % 2 == before % 2, qPrintable(where));
            else
                QVERIFY2(focusedIndex() == press.expected, qPrintable(where + " to " + QString::number(focusedIndex())));
            QVERIFY2(shownInFull(), qPrintable(where));
            QVERIFY(cardsOf(grid).size() < 40);
        }

        // The page shrinks below the focused card (the now-playing bar appears): it stays in view.
        QTest::keyClick(&window, Qt::Key_Down);
        QVERIFY(QQuickTest::qWaitForPolish(&window));
        page->setHeight(page->height() - 200);
        QVERIFY(QQuickTest::qWaitForPolish(&window));
        QVERIFY(shownInFull());
    }

    void theFocusedCardStaysAndTabWalksOn()
    {
        ShelfPage shelf;
        QVERIFY2(shelf.open(200), qPrintable(shelf.error()));
        QQuickItem *page = shelf.page();
        QQuickWindow &window = shelf.window();
        VirtualGrid *grid = shelf.grid();

        QQuickItem *second = cardsOf(grid).value(1);
        QVERIFY(second);
        second->forceActiveFocus(Qt::TabFocusReason);
        page->setProperty("contentY", page->property("contentHeight").toReal() - page->height());
        QVERIFY(QQuickTest::qWaitForPolish(&window));
        QCOMPARE(cardsOf(grid).value(1), second);
        QVERIFY(second->hasActiveFocus());

        // Tab from the focused card on, card after card, each shown in full.
        for (int expected = 2; expected < 40; ++expected) {
            QTest::keyClick(&window, Qt::Key_Tab);
            QVERIFY(QQuickTest::qWaitForPolish(&window));
            QQuickItem *focused = window.activeFocusItem();
            QCOMPARE(cardsOf(grid).key(focused, -1), expected);
            const QRectF shown = focused->mapRectToItem(page, QRectF(0, 0, focused->width(), focused->height()));
            QVERIFY2(shown.top() >= 0 && shown.bottom() <= page->height(), qPrintable(QString::number(expected)));
        }
    }

    // The heights far below are worked out in slices that wait for the frame of
    // a change (a key's new results), take turns and end when nothing is left.
    void slicesWaitForTheFrameOfAChange()
    {
        QQuickWindow window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int frames = 0;
        connect(&window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });

        QObject work;
        std::vector<int> framesAtSlices;
        IdleSlices &slices = IdleSlices::instance();
        slices.add(&work, [&](const QDeadlineTimer &) {
            framesAtSlices.push_back(frames);
            return framesAtSlices.size() < 3;
        });
        slices.holdUntilFrame(&window);
        window.update();
        QTRY_VERIFY_WITH_TIMEOUT(!slices.has(&work), 10'000);
        QCOMPARE(framesAtSlices.size(), std::size_t(3));
        QVERIFY(framesAtSlices.front() >= 1);
    }

    void slicesTakeTurns()
    {
        IdleSlices &slices = IdleSlices::instance();
        QString order;
        QObject first, second;
        auto third = std::make_unique<QObject>();
        slices.add(&first, [&](const QDeadlineTimer &) {
            order += u'a';
            return order.count(u'a') < 3;
        });
        slices.add(&second, [&](const QDeadlineTimer &) {
            order += u'b';
            return true;
        });
        slices.add(third.get(), [&](const QDeadlineTimer &) {
            order += u'c';
            // Gone after its first slice: called no more.
            third.reset();
            return true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(order.size() >= 6, 10'000);
        slices.remove(&second);
        QVERIFY(!slices.has(&first));
        QCOMPARE(order.left(6), QStringLiteral("abcaba"));
    }

    void aWindowThatIsNotShownHoldsNothing()
    {
        QQuickWindow hidden;
        IdleSlices &slices = IdleSlices::instance();
        slices.holdUntilFrame(&hidden);
        QVERIFY(!slices.held());
        bool ran = false;
        QObject work;
        slices.add(&work, [&ran](const QDeadlineTimer &) {
            ran = true;
            return false;
        });
        QTRY_VERIFY_WITH_TIMEOUT(ran, 10'000);
    }
};

QTEST_MAIN(VirtualGridTest)
#include "tst_virtualgrid.moc"

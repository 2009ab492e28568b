// The reader screen in an offscreen window, on a book that the test hands
// over: the chapter chooser's list, the keyboard (the text keeps the keys
// after a chapter change), what assistive technology reads of the book, and
// the type size, which keeps the paragraph at the top.

#include "core/SoundTurn.h"
#include "covers/MediaNetworkAccess.h"
#include "reader/BookReaderState.h"
#include "reader/ReaderInputs.h"
#include "reading/ReaderHtml.h"
#include "reading/ReadingProgress.h"
#include "support/ApplicationModules.h"
#include "support/ChooserList.h"
#include "support/Contrast.h"
#include "support/ReaderList.h"
#include "support/RunningApp.h"
#include "support/ScriptedSpeech.h"
#include "support/TestFolder.h"

#include <QAccessible>
#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QKeySequence>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace kestrava;
using ::testing::findAccessible;
using ::testing::findByName;
using ::testing::isShown;
using ::testing::paragraphItem;
using ::testing::topParagraph;
using ::testing::TopParagraph;

namespace {

const QString longTitle = QStringLiteral(
    "Das sehr lange Kapitel über den Leuchtturm, das Meer und die Möwen am Strand der kleinen Insel");

QString picture(const QString &alt)
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(0xFF2E6F73));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    const QString altAttribute = alt.isNull() ? QString() : QStringLiteral(" alt=\"%1\"").arg(alt);
    return QStringLiteral("<p><img src=\"data:image/png;base64,%1\"%2/></p>")
        .arg(QString::fromLatin1(bytes.toBase64()), altAttribute);
}

QList<Chapter> book()
{
    Chapter first{QStringLiteral("anfang"),
                  {QStringLiteral("<h1>Der Anfang</h1>"), picture("Ein Leuchtturm im Sturm"), picture({})},
                  QStringLiteral("Der Anfang")};
    for (int i = 1; i <= 40; ++i)
        first.paragraphs.append(
            QStringLiteral("<p>Absatz %1: Die Wellen schlagen an die Felsen, und der Wind pfeift um den Turm.</p>").arg(i));
    Chapter second{QStringLiteral("lang"), {QStringLiteral("<h2>Am Strand</h2>")}, longTitle};
    for (int i = 1; i <= 40; ++i)
        second.paragraphs.append(
            QStringLiteral("<p>Strand %1: Die Möwen kreisen über dem Sand und rufen einander zu.</p>").arg(i));
    Chapter third{QStringLiteral("ende"), {QStringLiteral("<p>Ende.</p>")}, QStringLiteral("Das Ende")};
    return {first, second, third};
}

// Pictures that cannot be shown beside one that can: the file cut short
// after its header, and bytes that are no picture at all.
QList<Chapter> bookOfBrokenPictures()
{
    const QString good = picture("Ein Leuchtturm");
    const qsizetype data = good.indexOf("base64,") + 7;
    const QString cut = good.left(data) + good.mid(data, 120) + "\"/></p>";
    const QString noPicture = "<p><img src=\"data:image/png;base64," + QByteArray("kein Bild").toBase64() + "\"/></p>";
    return {Chapter{QStringLiteral("bilder"),
                    {good, cut, noPicture, QStringLiteral("<p>Nach den Bildern.</p>")},
                    QStringLiteral("Bilder")}};
}

// A navigation stack with the reader on top, as the book detail screen opens it.
class ReaderScreen
{
public:
    explicit ReaderScreen(QSize size, QList<Chapter> chapters = book(), QQmlNetworkAccessManagerFactory *network = nullptr)
    {
        if (network)
            m_engine.setNetworkAccessManagerFactory(network);
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData(R"(
import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend
import Kestrava.Jugend.Reader

StackView {
    id: stack
    property var loader
    property var progress
    Material.theme: Material.Dark
    initialItem: Page { objectName: "detail" }
    Component.onCompleted: push(readerPage, { bookTitle: "Die Insel", loadChapters: loader, startChapter: "",
                                              readingProgress: progress }, StackView.Immediate)
    Component { id: readerPage; BookReader {} }
}
)",
                          QUrl());
        const ChapterLoader load = [chapters](DownloadProgress) { return ::testing::readyFuture(chapters); };
        m_root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"loader", QVariant::fromValue(ChapterLoaderValue(load))},
             {"progress", QVariant::fromValue(ReadingProgressValue(
                              ReadingProgress::onFile(m_folder.filePath("Lesestand/insel.json"))))}})));
        if (::testing::showInWindow(m_window, m_root.get(), component, size))
            m_root->forceActiveFocus();
    }

    ~ReaderScreen()
    {
        if (m_root)
            m_root->setParentItem(nullptr);
    }

    bool ready() const { return m_root != nullptr; }
    QQuickWindow &window() { return m_window; }
    QQuickItem *reader() const { return m_root->property("currentItem").value<QQuickItem *>(); }
    QObject *state() const { return reader()->property("readerState").value<QObject *>(); }
    QQuickItem *find(const QString &name) const { return findByName(reader(), name); }
    QQuickItem *focused() { return m_window.activeFocusItem(); }
    int chapter() const { return state()->property("chapterIndex").toInt(); }

    bool opened()
    {
        return QTest::qWaitFor([this] { return state()->property("loaded").toBool() && isShown(find("paragraphList")); });
    }

    // Takes the keyboard focus as Tab gives it.
    void focusByTab(QQuickItem *item)
    {
        QTest::keyClick(&m_window, Qt::Key_Shift); // the keyboard is in use
        item->forceActiveFocus(Qt::TabFocusReason);
    }

private:
    QTemporaryDir m_folder;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickItem> m_root;
    QQuickWindow m_window;
};

int paragraphTextSize(QQuickItem *list, int index)
{
    QQuickItem *item = paragraphItem(list, index);
    return item && !item->childItems().isEmpty()
               ? item->childItems().first()->property("font").value<QFont>().pixelSize()
               : -1;
}

QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(none)");
}

} // namespace

class ReaderScreenTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_localAppData;

    QString typeSizeFile() const { return m_localAppData.filePath("kestrava-jugend/Leseschrift.json"); }

private slots:
    void initTestCase()
    {
        ::testing::registerApplicationModules();
        qputenv("LOCALAPPDATA", m_localAppData.path().toLocal8Bit());
    }

    // The list opens in the dark theme with readable entries, marks the
    // chapter shown and the one the keyboard stands on, and shortens a long
    // title in the middle; the field's title stops before the arrow.
    void theChapterListIsReadable()
    {
        ReaderScreen screen(QSize(560, 640));
        QVERIFY(screen.ready());
        QVERIFY(screen.opened());
        QQuickItem *chooser = screen.find("chapterChooser");
        QVERIFY(chooser);
        QMetaObject::invokeMethod(screen.state(), "selectChapter", Q_ARG(int, 1));
        QTRY_COMPARE(chooser->property("displayText").toString(), longTitle);

        // Opened by keyboard, the highlight on the chapter shown, then one further down.
        screen.focusByTab(chooser);
        QTest::keyClick(&screen.window(), Qt::Key_Space);
        auto *popup = chooser->property("popup").value<QObject *>();
        QTRY_VERIFY(popup->property("opened").toBool());
        QTRY_COMPARE(testing::chooserRows(screen.window()).size(), 3);
        QStringList problems;
        // Once the list has settled.
        QVERIFY2(QTest::qWaitFor(
                     [&] { return (problems = testing::chooserListProblems(screen.window(), 1, 1)).isEmpty(); }),
                 qPrintable(problems.join("; ")));
        // The highlighted chapter has the focus, so that a screen reader reads it; the chooser keeps the keys.
        QTRY_COMPARE(accessibleName(screen.focused()), longTitle);
        QTest::keyClick(&screen.window(), Qt::Key_Down);
        QTRY_COMPARE(chooser->property("highlightedIndex").toInt(), 2);
        QVERIFY2(QTest::qWaitFor(
                     [&] { return (problems = testing::chooserListProblems(screen.window(), 1, 2)).isEmpty(); }),
                 qPrintable(problems.join("; ")));
        QTRY_COMPARE(accessibleName(screen.focused()), QStringLiteral("Das Ende"));
        // The list takes the window's width less its margins for the long title, which only then is shortened.
        QQuickItem *longRow = testing::chooserRows(screen.window()).at(1).text;
        QVERIFY(longRow->property("truncated").toBool());
        QCOMPARE(longRow->property("elide").toInt(), int(Qt::ElideMiddle));
        const QRect list = testing::sceneRect(popup->property("contentItem").value<QQuickItem *>()->parentItem());
        QCOMPARE(list.left(), 12);
        QCOMPARE(list.width(), 560 - 2 * 12);

        // The long title in the field: shortened, and clear of the arrow; read out with the chapter.
        QQuickItem *field = chooser->property("contentItem").value<QQuickItem *>();
        QVERIFY(field);
        QVERIFY(field->property("truncated").toBool());
        QCOMPARE(field->property("elide").toInt(), int(Qt::ElideMiddle));
        const auto *arrow = chooser->property("indicator").value<QQuickItem *>();
        QVERIFY(arrow);
        const qreal textEnd =
            field->mapToItem(chooser, QPointF(field->width() - field->property("rightPadding").toReal(), 0)).x();
        QVERIFY2(textEnd <= arrow->x(), qPrintable(QStringLiteral("%1 > %2").arg(textEnd).arg(arrow->x())));
        QCOMPARE(accessibleName(chooser), "Kapitel: " + longTitle);

        // Return takes the chapter; the text is read next.
        QTest::keyClick(&screen.window(), Qt::Key_Return);
        QTRY_COMPARE(screen.chapter(), 2);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_COMPARE(screen.focused(), screen.find("paragraphList"));
    }

    // The pictures are the reader's own: they show while the network access
    // refuses every request (as the application's does for all but the
    // operator's hosts), and pictures that cannot be decoded leave the screen
    // answering, with the paragraphs after them in place.
    void thePicturesNeedNoNetwork()
    {
        MediaNetworkAccessFactory refusingAll({});
        ReaderScreen screen(QSize(560, 640), bookOfBrokenPictures(), &refusingAll);
        QVERIFY(screen.ready());
        QVERIFY(screen.opened());
        auto *list = qobject_cast<QQuickItem *>(screen.find("paragraphList"));
        QVERIFY(list);
        QTRY_VERIFY(paragraphItem(list, 3) && paragraphItem(list, 3)->height() > 0);
        QQuickItem *shown = paragraphItem(list, 0)->childItems().value(0);
        QVERIFY(shown);
        QCOMPARE(shown->height(), 180);

        const QPointF centre = shown->mapToScene(QPointF(shown->width() / 2, 90));
        QTRY_COMPARE(screen.window().grabWindow().pixelColor(centre.toPoint()), QColor(0xFF2E6F73));
        // Still answering: the keys scroll the text.
        screen.focusByTab(list);
        QTest::keyClick(&screen.window(), Qt::Key_End);
        QTRY_VERIFY(list->property("atYEnd").toBool());
    }

    // A book of 100,000 chapters (a spine that names one small file again and
    // again) opens as a short one does: the chooser lists every chapter,
    // measures the longest titles, and the last chapter can be chosen.
    void aBookOfManyChaptersOpensLikeAShortOne()
    {
        constexpr int count = 100'000;
        const QStringList paragraphs{QStringLiteral("<p>Ein kurzes Kapitel.</p>")};
        QList<Chapter> chapters;
        chapters.reserve(count);
        for (int i = 1; i <= count; ++i)
            chapters.append(Chapter{QStringLiteral("k%1").arg(i), paragraphs, QStringLiteral("Kapitel  %1 ").arg(i)});
        ReaderScreen screen(QSize(900, 640), chapters);
        QVERIFY(screen.ready());
        QVERIFY(QTest::qWaitFor([&] { return screen.opened(); }, 120'000));
        QQuickItem *chooser = screen.find("chapterChooser");
        QVERIFY(chooser);
        QCOMPARE(chooser->property("count").toInt(), count);
        QCOMPARE(chooser->property("displayText").toString(), "Kapitel 1");
        QMetaObject::invokeMethod(screen.state(), "selectChapter", Q_ARG(int, count - 1));
        QTRY_COMPARE(chooser->property("displayText").toString(), "Kapitel 100000");
        // As wide as "Kapitel 100000" needs, the title uncut.
        QQuickItem *field = chooser->property("contentItem").value<QQuickItem *>();
        QVERIFY(field && !field->property("truncated").toBool());

        // The list opens on the chapter shown, its entries built only where they show.
        screen.focusByTab(chooser);
        QTest::keyClick(&screen.window(), Qt::Key_Space);
        auto *popup = chooser->property("popup").value<QObject *>();
        QTRY_VERIFY(popup->property("opened").toBool());
        QTRY_VERIFY(!testing::chooserRows(screen.window()).isEmpty());
        const QList<testing::ChooserRow> rows = testing::chooserRows(screen.window());
        QVERIFY(rows.size() < 100);
        QCOMPARE(rows.last().text->property("text").toString(), "Kapitel 100000");
        QTest::keyClick(&screen.window(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // After a chapter change the text has the focus and scrolls by keyboard;
    // Left and Right turn the chapters, Home and End go to its ends.
    void theTextKeepsTheKeysAcrossChapters()
    {
        ReaderScreen screen(QSize(900, 640));
        QVERIFY(screen.ready());
        QVERIFY(screen.opened());
        auto *list = qobject_cast<QQuickItem *>(screen.find("paragraphList"));
        QTRY_COMPARE(screen.focused(), list);

        QQuickItem *next = findAccessible(screen.reader(), "Nächstes Kapitel");
        QVERIFY(next);
        screen.focusByTab(next);
        QTest::keyClick(&screen.window(), Qt::Key_Return);
        QCOMPARE(screen.chapter(), 1);
        QCOMPARE(screen.focused(), list);

        const auto top = [list] { return list->property("contentY").toReal(); };
        const qreal start = top();
        QTest::keyClick(&screen.window(), Qt::Key_PageDown);
        QTRY_VERIFY(top() > start + list->height() / 2);
        QTest::keyClick(&screen.window(), Qt::Key_Space);
        const qreal paged = top();
        QVERIFY(paged > start + list->height());
        QTest::keyClick(&screen.window(), Qt::Key_Up);
        // The list may realign by a fraction of a pixel as it lays out the paragraphs it scrolls into.
        QVERIFY2(qAbs(top() - (paged - 60)) < 1, qPrintable(QString::number(top())));
        QTest::keyClick(&screen.window(), Qt::Key_End);
        QTRY_VERIFY(list->property("atYEnd").toBool());
        QTest::keyClick(&screen.window(), Qt::Key_Home);
        QTRY_VERIFY(list->property("atYBeginning").toBool());

        QTest::keyClick(&screen.window(), Qt::Key_Right);
        QCOMPARE(screen.chapter(), 2);
        QTest::keyClick(&screen.window(), Qt::Key_Left);
        QCOMPARE(screen.chapter(), 1);
        QCOMPARE(screen.focused(), list);

        // The text is a stop for Tab: from the chapter bar's last control, the speed of reading aloud, on.
        screen.focusByTab(screen.find("speedChooser"));
        QTest::keyClick(&screen.window(), Qt::Key_Tab);
        QCOMPARE(screen.focused(), list);

        // On the last chapter "Nächstes Kapitel" is not available and says so.
        QTest::keyClick(&screen.window(), Qt::Key_Right);
        QCOMPARE(screen.chapter(), 2);
        QCOMPARE(QAccessible::queryAccessibleInterface(next)->text(QAccessible::Description),
                 QStringLiteral("nicht verfügbar"));
        QCOMPARE(QAccessible::queryAccessibleInterface(findAccessible(screen.reader(), "Vorheriges Kapitel"))
                     ->text(QAccessible::Description),
                 QString());
    }

    // Ctrl+plus (also Ctrl+=, with Shift and on the keypad), Ctrl+minus and
    // Ctrl+0 step the type size, wherever the focus is on the screen, up to its
    // ends; the paragraph at the top stays there, as much of it above the edge
    // as before. The size is kept in the data folder.
    void theTypeSizeKeepsTheParagraphAtTheTop()
    {
        ReaderScreen screen(QSize(900, 640));
        QVERIFY(screen.ready());
        QVERIFY(screen.opened());
        QQuickItem *list = screen.find("paragraphList");
        QTRY_COMPARE(screen.focused(), list);
        QCOMPARE(paragraphTextSize(list, 0), 18);

        // Paragraph 20 at the top, a third of it above the edge.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 20), Q_ARG(int, 0));
        QQuickItem *twenty = paragraphItem(list, 20);
        QVERIFY(twenty);
        list->setProperty("contentY", list->property("contentY").toReal() + twenty->height() / 3);
        QCOMPARE(topParagraph(list).index, 20);
        const double above = topParagraph(list).above;
        QVERIFY2(qAbs(above - 1.0 / 3) < 0.01, qPrintable(QString::number(above)));

        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const struct
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int size;
        } presses[] = {
            {Qt::Key_Plus, ctrl, 21},
            {Qt::Key_Equal, ctrl, 24},
            {Qt::Key_Plus, ctrl | Qt::KeypadModifier, 28},
            {Qt::Key_Plus, ctrl | Qt::ShiftModifier, 32},
            {Qt::Key_Plus, ctrl, 32},
            {Qt::Key_0, ctrl, 18},
            {Qt::Key_Minus, ctrl, 16},
            {Qt::Key_Minus, ctrl | Qt::KeypadModifier, 14},
            {Qt::Key_Minus, ctrl, 14},
            {Qt::Key_0, ctrl | Qt::KeypadModifier, 18},
            {Qt::Key_Minus, Qt::NoModifier, 18},
            {Qt::Key_Equal, ctrl | Qt::ShiftModifier, 18},
        };
        for (const auto &press : presses) {
            QTest::keyClick(&screen.window(), press.key, press.modifiers);
            const QString what = QKeySequence(press.key | press.modifiers).toString();
            QVERIFY2(screen.state()->property("typeSize").toInt() == press.size, qPrintable(what));
            QTRY_COMPARE_WITH_TIMEOUT(paragraphTextSize(list, 20), press.size, 30000);
            // The list stands at whole pixels: a change may move the text by a fraction of one.
            const TopParagraph top = topParagraph(list);
            QVERIFY2(top.index == 20 && qAbs(top.above - above) < 0.02,
                     qPrintable(QStringLiteral("%1: paragraph %2, %3 above").arg(what).arg(top.index).arg(top.above)));
        }
        QTRY_COMPARE(testing::readFile(typeSizeFile()), R"({"pixelSize":18})");

        // The buttons of the chapter bar, and the keys while one of them has the focus.
        QQuickItem *larger = findAccessible(screen.reader(), "Schrift größer");
        QQuickItem *smaller = findAccessible(screen.reader(), "Schrift kleiner");
        QVERIFY(larger && smaller);
        screen.focusByTab(larger);
        QTest::keyClick(&screen.window(), Qt::Key_Return);
        QCOMPARE(screen.state()->property("typeSize").toInt(), 21);
        QTest::keyClick(&screen.window(), Qt::Key_Plus, ctrl);
        QTest::keyClick(&screen.window(), Qt::Key_Plus, ctrl);
        QTest::keyClick(&screen.window(), Qt::Key_Plus, ctrl);
        QTest::keyClick(&screen.window(), Qt::Key_Return);
        QCOMPARE(screen.state()->property("typeSize").toInt(), 32);
        QCOMPARE(QAccessible::queryAccessibleInterface(larger)->text(QAccessible::Description),
                 QStringLiteral("nicht verfügbar"));
        QCOMPARE(QAccessible::queryAccessibleInterface(smaller)->text(QAccessible::Description), QString());
        QCOMPARE(screen.focused(), larger);
        QTRY_COMPARE_WITH_TIMEOUT(paragraphTextSize(list, 20), 32, 30000);
        QCOMPARE(topParagraph(list).index, 20);
        QTRY_COMPARE(testing::readFile(typeSizeFile()), R"({"pixelSize":32})");

        // Back to the default for the books that follow.
        QTest::keyClick(&screen.window(), Qt::Key_0, ctrl);
        QTRY_COMPARE(testing::readFile(typeSizeFile()), R"({"pixelSize":18})");
    }

    // The book's headings are headings; a picture is read by its alt text,
    // and one without alt text is left out.
    // Ctrl+Shift+L reads aloud: the button says "Vorlesen anhalten", the
    // sentence is marked with text of at least 4.5:1 against its background at
    // the smallest and the largest type, and it stays in view when the type
    // grows and as reading goes on.
    void theSentenceReadAloudIsMarkedAndInView()
    {
        ::testing::ScriptedSpeech speech;
        SoundTurn turn;
        ReaderScreen screen(QSize(900, 640));
        QVERIFY(screen.ready());
        QVERIFY(screen.opened());
        auto *state = qobject_cast<BookReaderState *>(screen.state());
        QVERIFY(state);
        ReadAloud &readAloud = *state->readAloud();
        readAloud.setEngine(&speech);
        readAloud.setTurn(&turn);
        QQuickItem *list = screen.find("paragraphList");
        QQuickItem *button = screen.find("readAloudButton");
        QCOMPARE(accessibleName(button), QString("Vorlesen"));
        while (state->smallerTypeAvailable())
            state->smallerType();

        QTest::keyClick(&screen.window(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(speech.said, QStringList{"Der Anfang"});
        QTRY_COMPARE(accessibleName(button), QString("Vorlesen anhalten"));
        speech.finish();
        QTRY_COMPARE(speech.said.back(), QString("Ein Leuchtturm im Sturm"));
        speech.finish();
        QTRY_VERIFY(speech.said.back().startsWith("Absatz 1:"));

        const QColor background(QString::fromLatin1(markBackground));
        const auto markedArea = [&screen, &background] {
            const QImage shown = screen.window().grabWindow();
            QRect area;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    if (shown.pixelColor(x, y) == background)
                        area |= QRect(x, y, 1, 1);
                }
            }
            return std::pair{shown, area};
        };
        for (const int size : {14, 32}) {
            while (size > state->typeSize() && state->largerTypeAvailable())
                state->largerType();
            QCOMPARE(state->typeSize(), size);
            QTRY_VERIFY(!markedArea().second.isEmpty());
            const auto [shown, area] = markedArea();
            const double contrast = ::testing::strongestContrast(shown, area, background);
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1 px: %2:1").arg(size).arg(contrast)));
        }

        // At the largest type the list moves on with the reading.
        while (readAloud.markedParagraph() < 16) {
            const qsizetype before = speech.said.size();
            speech.finish();
            QTRY_COMPARE(speech.said.size(), before + 1);
        }
        QTRY_VERIFY([&] {
            QQuickItem *marked = paragraphItem(list, readAloud.markedParagraph());
            if (!marked)
                return false;
            const qreal top = marked->mapToItem(list, QPointF(0, 0)).y();
            return top >= 0 && top + 20 < list->height();
        }());

        // Pressed again, it halts.
        QTest::keyClick(&screen.window(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(readAloud.paused());
        QCOMPARE(accessibleName(button), QString("Vorlesen"));
        state->defaultType();
    }

    void theBookReadsAsItIsBuilt()
    {
        ReaderScreen screen(QSize(900, 900));
        QVERIFY(screen.ready());
        QVERIFY(screen.opened());
        QQuickItem *list = screen.find("paragraphList");
        QTRY_VERIFY(testing::findAccessible(
            list, "Absatz 1: Die Wellen schlagen an die Felsen, und der Wind pfeift um den Turm."));

        QAccessibleInterface *text = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(text->text(QAccessible::Name), QStringLiteral("Text des Kapitels: Der Anfang"));
        QList<QPair<QAccessible::Role, QString>> read;
        std::function<void(QAccessibleInterface *)> gather = [&](QAccessibleInterface *node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface *child = node->child(i);
                if (child->role() == QAccessible::Heading || child->role() == QAccessible::Graphic
                    || child->role() == QAccessible::Paragraph)
                    read.append({child->role(), child->text(QAccessible::Name)});
                gather(child);
            }
        };
        gather(text);
        QCOMPARE(read.value(0), (QPair<QAccessible::Role, QString>{QAccessible::Heading, "Der Anfang"}));
        QCOMPARE(read.value(1), (QPair<QAccessible::Role, QString>{QAccessible::Graphic, "Ein Leuchtturm im Sturm"}));
        // The picture without alt text is not there: the next thing read is the first paragraph.
        QCOMPARE(read.value(2).first, QAccessible::Paragraph);
        QVERIFY2(read.value(2).second.startsWith("Absatz 1:"), qPrintable(read.value(2).second));
    }
};

QTEST_MAIN(ReaderScreenTest)
#include "tst_readerscreen.moc"

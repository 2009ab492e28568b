// The screen „Einstellungen“ in an offscreen window above an open reader, as
// the application stacks them: each colour scheme, typeface, line spacing
// and type size chosen by keyboard shows at once in the sample and in the
// reader beneath (contrast measured on grabs, the paragraph at the top kept),
// a book's own unreadable colours give way, and each kind of space is freed
// after its confirmation, with the files gone and the reading positions kept;
// the voice is chosen from those the speech engine offers, once it knows them
// (or „Standard“ alone where it offers none or does not answer).

#include "ebook/BookCache.h"
#include "offline/AlbumManifest.h"
#include "reader/ReaderInputs.h"
#include "reading/ReaderLook.h"
#include "reading/ReadingProgress.h"
#include "settings/SpeechVoices.h"
#include "settings/StorageSpace.h"
#include "speech/SpeechLibrary.h"
#include "support/ApplicationModules.h"
#include "support/Contrast.h"
#include "support/ReaderList.h"
#include "support/RunningApp.h"
#include "support/ScriptedSpeech.h"
#include "support/TestFolder.h"

#include <QAccessible>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QFontInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrava;
using ::testing::findAccessible;
using ::testing::findByName;
using ::testing::isShown;
using ::testing::paragraphItem;
using ::testing::topParagraph;
using ::testing::TopParagraph;

namespace {

// The paragraph whose own colours are white on nothing: unreadable on a light page.
constexpr int ownColours = 21;

QList<Chapter> book()
{
    Chapter chapter{QStringLiteral("anfang"), {QStringLiteral("<h1>Der Anfang</h1>")}, QStringLiteral("Der Anfang")};
    for (int i = 1; i <= 40; ++i) {
        if (i == ownColours)
            chapter.paragraphs.append(
                QStringLiteral("<p style=\"color:#ffffff\">Absatz %1 in Weiß: Die Möwen kreisen über dem Sand.</p>").arg(i));
        else
            chapter.paragraphs.append(
                QStringLiteral("<p>Absatz %1: Die Wellen schlagen an die Felsen, und der Wind pfeift um den Turm.</p>")
                    .arg(i));
    }
    return {chapter};
}

QQuickItem *paragraphText(QQuickItem *list, int index)
{
    QQuickItem *item = paragraphItem(list, index);
    return item && !item->childItems().isEmpty() ? item->childItems().first() : nullptr;
}

// The strongest contrast of the text of `item` in a grab against the colour of the page beside it.
double textContrast(const QImage &shown, QQuickItem *item, const QColor &page)
{
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return ::testing::strongestContrast(shown, area.toAlignedRect(), page);
}

class Screens
{
public:
    Screens(QSize size, const QString &dataFolder)
        : m_books(dataFolder + QStringLiteral("/EPUB"), nullptr)
    {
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
    property BookCache books
    Material.theme: Material.Dark
    initialItem: Page { objectName: "detail" }
    function back() { pop(currentItem.StackView.index > 0 ? get(currentItem.StackView.index - 1) : null, StackView.Immediate) }
    function openSettings() {
        push(settingsPage, { books: stack.books, menu: parent => null }, StackView.Immediate)
    }
    Component.onCompleted: push(readerPage, { bookTitle: "Die Insel", loadChapters: loader, startChapter: "",
                                              readingProgress: progress }, StackView.Immediate)
    Component { id: readerPage; BookReader {} }
    Component { id: settingsPage; Settings {} }
}
)",
                          QUrl());
        const QList<Chapter> chapters = book();
        const ChapterLoader load = [chapters](DownloadProgress) {
            return ::testing::readyFuture(QList<Chapter>(chapters));
        };
        m_root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"loader", QVariant::fromValue(ChapterLoaderValue(load))},
             {"progress", QVariant::fromValue(ReadingProgressValue(
                              ReadingProgress::onFile(dataFolder + QStringLiteral("/Lesestand/insel.json"))))},
             {"books", QVariant::fromValue(&m_books)}})));
        if (::testing::showInWindow(m_window, m_root.get(), component, size))
            m_root->forceActiveFocus();
    }

    ~Screens()
    {
        if (m_root)
            m_root->setParentItem(nullptr);
    }

    bool ready() const { return m_root != nullptr; }
    QQuickWindow &window() { return m_window; }
    QQuickItem *top() const { return m_root->property("currentItem").value<QQuickItem *>(); }
    int depth() const { return m_root->property("depth").toInt(); }

    QQuickItem *reader() const
    {
        return m_root->property("depth").toInt() >= 2 ? findByName(m_root.get(), "bookReader") : nullptr;
    }
    QObject *state() const { return reader()->property("readerState").value<QObject *>(); }
    QQuickItem *list() const { return findByName(reader(), "paragraphList"); }

    bool readerOpened()
    {
        return QTest::qWaitFor([this] { return reader() && state()->property("loaded").toBool() && isShown(list()); });
    }

    bool openSettings()
    {
        QMetaObject::invokeMethod(m_root.get(), "openSettings");
        return QTest::qWaitFor([this] { return top() && top()->objectName() == "settings" && isShown(top()); });
    }

    bool back()
    {
        QMetaObject::invokeMethod(m_root.get(), "back");
        const bool back = QTest::qWaitFor([this] { return top() == reader() && isShown(list()); });
        if (!back)
            qWarning() << "not back in the reader: depth" << depth() << "on top" << top();
        return back;
    }

    // Chooses entry `index` of the settings' chooser `label` as the keyboard does: the arrows on the closed field.
    bool choose(const QString &label, int index)
    {
        QQuickItem *chooser = findByName(top(), "chooser:" + label);
        if (!chooser)
            return false;
        chooser->forceActiveFocus(Qt::TabFocusReason);
        for (int guard = 0; guard < 10 && chooser->property("currentIndex").toInt() != index; ++guard)
            QTest::keyClick(&m_window, chooser->property("currentIndex").toInt() < index ? Qt::Key_Down : Qt::Key_Up);
        return chooser->property("currentIndex").toInt() == index;
    }

private:
    BookCache m_books;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};

} // namespace

class SettingsScreenTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_localAppData;
    // The application's speech engine for the reader and the chooser „Stimme“.
    ::testing::ScriptedSpeech m_speech;

    QString dataFolder() const { return m_localAppData.filePath("kestrava-jugend"); }

private slots:
    void initTestCase()
    {
        ::testing::registerApplicationModules();
        qputenv("LOCALAPPDATA", m_localAppData.path().toLocal8Bit());
        useApplicationSpeech(&m_speech);
        // The application's typeface as the start loads it; the reader's come
        // when the screen first asks for one of them, as in the program.
        const QDir fonts(QStringLiteral(KESTRAVA_BINARY_DIR "/data/assets/fonts"));
        setReaderFontFolder(fonts.path());
        for (const QString &name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
            if (!isReaderFontFile(name))
                QVERIFY(QFontDatabase::addApplicationFont(fonts.filePath(name)) >= 0);
        }
        QVERIFY(!QFontDatabase::families().contains(QStringLiteral("Lexend")));
    }

    // Every choice shows in the sample at once and in the reader beneath it
    // once the screen is left, with the paragraph at the top where it stood;
    // each scheme's text stands out at least 7:1 from its page in both, and
    // the book's white paragraph stays readable on the light page. The
    // choices are stored in their files.
    void everyChoiceShowsInTheOpenReader()
    {
        Screens screens(QSize(900, 700), dataFolder());
        QVERIFY(screens.ready());
        QVERIFY(screens.readerOpened());
        QQuickItem *list = screens.list();
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 18), Q_ARG(int, 0));
        QQuickItem *eighteen = paragraphItem(list, 18);
        QVERIFY(eighteen);
        list->setProperty("contentY", list->property("contentY").toReal() + eighteen->height() / 3);
        QMetaObject::invokeMethod(screens.reader(), "reportPositions");
        const TopParagraph start = topParagraph(list);
        QCOMPARE(start.index, 18);

        const struct
        {
            const char *chooser;
            int index;
            ColourScheme scheme;
            const char *family;
            double lineHeight;
            int typeSize;
        } changes[] = {
            {"Farben", 1, ColourScheme::light, "", 1.65, 18},
            {"Farben", 2, ColourScheme::sepia, "", 1.65, 18},
            {"Schrift", 1, ColourScheme::sepia, "Atkinson Hyperlegible", 1.65, 18},
            {"Zeilenabstand", 2, ColourScheme::sepia, "Atkinson Hyperlegible", 2.0, 18},
            {"Schrift", 2, ColourScheme::sepia, "Lexend", 2.0, 18},
            {"Schriftgröße", 4, ColourScheme::sepia, "Lexend", 2.0, 24},
            {"Zeilenabstand", 0, ColourScheme::sepia, "Lexend", 1.35, 24},
            {"Farben", 1, ColourScheme::light, "Lexend", 1.35, 24},
            {"Farben", 0, ColourScheme::dark, "Lexend", 1.35, 24},
            {"Schrift", 0, ColourScheme::dark, "", 1.35, 24},
        };
        for (const auto &change : changes) {
            const QString what = QStringLiteral("%1 → %2").arg(change.chooser).arg(change.index);
            QVERIFY2(screens.openSettings(), qPrintable(what));
            QVERIFY2(screens.choose(change.chooser, change.index), qPrintable(what));
            const ReaderColours colours = readerColours(change.scheme);

            // The sample, at once.
            QQuickItem *sample = findByName(screens.top(), "sampleText");
            QVERIFY(sample);
            QCOMPARE(findByName(screens.top(), "sample")->property("color").value<QColor>(), colours.page);
            QCOMPARE(sample->property("lineHeight").toDouble(), change.lineHeight);
            QCOMPARE(sample->property("font").value<QFont>().pixelSize(), change.typeSize);
            QTRY_VERIFY2(textContrast(screens.window().grabWindow(), sample, colours.page) >= 7, qPrintable(what));

            // The reader, with the same paragraph at the top.
            QVERIFY2(screens.back(), qPrintable(what));
            QQuickItem *text = paragraphText(list, 18);
            QVERIFY(text);
            const QFont font = text->property("font").value<QFont>();
            if (*change.family)
                QCOMPARE(QFontInfo(font).family(), QString::fromUtf8(change.family));
            else
                QCOMPARE(font.family(), QGuiApplication::font().family());
            QCOMPARE(text->property("lineHeight").toDouble(), change.lineHeight);
            QCOMPARE(font.pixelSize(), change.typeSize);
            QCOMPARE(findByName(screens.reader(), "readerPage")->property("color").value<QColor>(), colours.page);
            QTRY_VERIFY2(topParagraph(list).index == 18 && qAbs(topParagraph(list).above - start.above) < 0.05,
                         qPrintable(QStringLiteral("%1: paragraph %2, %3 above")
                                        .arg(what)
                                        .arg(topParagraph(list).index)
                                        .arg(topParagraph(list).above)));

            const QImage shown = screens.window().grabWindow();
            const double contrast = textContrast(shown, text, colours.page);
            QVERIFY2(contrast >= 7, qPrintable(QStringLiteral("%1: %2:1").arg(what).arg(contrast)));
            if (QQuickItem *white = paragraphText(list, ownColours); white && isShown(white)) {
                const double own = textContrast(shown, white, colours.page);
                QVERIFY2(own >= 4.5, qPrintable(QStringLiteral("%1: the book's white, %2:1").arg(what).arg(own)));
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(testing::readFile(dataFolder() + "/Lesefarben.json"), R"({"scheme":"dunkel"})", 30000);
        QTRY_COMPARE_WITH_TIMEOUT(testing::readFile(dataFolder() + "/Leseschriftart.json"),
                                  R"({"typeface":"standard"})", 30000);
        QTRY_COMPARE_WITH_TIMEOUT(testing::readFile(dataFolder() + "/Zeilenabstand.json"), R"({"lineSpacing":"eng"})",
                                  30000);
        QTRY_COMPARE_WITH_TIMEOUT(testing::readFile(dataFolder() + "/Leseschrift.json"), R"({"pixelSize":24})", 30000);

        // The speed of reading aloud is the reader's.
        QVERIFY(screens.openSettings());
        QVERIFY(screens.choose("Vorlesetempo", 2));
        QVERIFY(screens.back());
        QCOMPARE(screens.state()->property("readAloud").value<QObject *>()->property("speed").toInt(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(testing::readFile(dataFolder() + "/Vorlesetempo.json"), R"({"speed":"schnell"})",
                                  30000);
    }

    // The chooser „Stimme“ is there at once with „Standard“ while the engine
    // still looks for its voices, then offers them; the chosen one is stored
    // and the reader reads in it. A stored voice that the engine no longer
    // offers shows as „Standard“, and an engine that cannot speak leaves a
    // chooser with only „Standard“ that still chooses.
    void theVoiceIsChosenFromTheEnginesVoices()
    {
        m_speech.voices = {QStringLiteral("Anna"), QStringLiteral("Bernd")};
        m_speech.setStatus(SpeechEngine::Status::starting);
        Screens screens(QSize(900, 700), dataFolder());
        QVERIFY(screens.ready());
        QVERIFY(screens.readerOpened());
        QVERIFY(screens.openSettings());
        QQuickItem *chooser = findByName(screens.top(), "chooser:Stimme");
        QVERIFY(chooser);
        QQuickItem *search = findByName(screens.top(), "voiceSearch");
        QVERIFY(search);
        QCOMPARE(chooser->property("count").toInt(), 1);
        QCOMPARE(chooser->property("currentText").toString(), "Standard");
        QVERIFY(isShown(search));
        QCOMPARE(search->property("text").toString(), QStringLiteral("Stimmen werden gesucht …"));
        // An engine that does not answer for long ends the search, and its voices still come when it does.
        auto *voices = screens.top()->property("voices").value<SpeechVoices *>();
        QVERIFY(voices);
        voices->setSearchLimit(std::chrono::milliseconds(200));
        QTRY_VERIFY_WITH_TIMEOUT(!isShown(search), 30000);
        QCOMPARE(chooser->property("count").toInt(), 1);

        m_speech.setStatus(SpeechEngine::Status::ready);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->property("count").toInt(), 3, 30000);
        QVERIFY(!isShown(search));
        QVERIFY(screens.choose("Stimme", 2));
        QCOMPARE(chooser->property("currentText").toString(), "Bernd");
        QTRY_COMPARE_WITH_TIMEOUT(testing::readFile(dataFolder() + "/Vorlesestimme.json"), R"({"voice":"Bernd"})", 30000);
        QCOMPARE(m_speech.voice, "Bernd");

        QVERIFY(screens.back());
        QObject *readAloud = screens.state()->property("readAloud").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(readAloud, "toggle"));
        QTRY_VERIFY_WITH_TIMEOUT(m_speech.speaking(), 30000);
        QCOMPARE(m_speech.voice, "Bernd");
        QVERIFY(QMetaObject::invokeMethod(readAloud, "stop"));

        // Bernd is gone: „Standard“ is shown, and nothing is written for it.
        m_speech.voices = {QStringLiteral("Anna")};
        QVERIFY(screens.openSettings());
        chooser = findByName(screens.top(), "chooser:Stimme");
        QVERIFY(chooser);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->property("count").toInt(), 2, 30000);
        QCOMPARE(chooser->property("currentText").toString(), "Standard");
        QCOMPARE(testing::readFile(dataFolder() + "/Vorlesestimme.json"), R"({"voice":"Bernd"})");

        m_speech.setStatus(SpeechEngine::Status::unavailable,
                           QStringLiteral("Es ist keine deutsche Stimme installiert."));
        QTRY_COMPARE_WITH_TIMEOUT(chooser->property("count").toInt(), 1, 30000);
        QVERIFY(chooser->isEnabled());
        QVERIFY(!isShown(findByName(screens.top(), "voiceSearch")));

        // The engine speaks again: the choice of „Standard“ is stored as an empty name.
        m_speech.setStatus(SpeechEngine::Status::ready);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->property("count").toInt(), 2, 30000);
        QVERIFY(screens.choose("Stimme", 1));
        QTRY_COMPARE_WITH_TIMEOUT(testing::readFile(dataFolder() + "/Vorlesestimme.json"), R"({"voice":"Anna"})", 30000);
        QVERIFY(screens.choose("Stimme", 0));
        QTRY_COMPARE_WITH_TIMEOUT(testing::readFile(dataFolder() + "/Vorlesestimme.json"), R"({"voice":""})", 30000);
        QCOMPARE(m_speech.voice, QString());
    }

    // Each kind of space is measured off the interface thread and freed only
    // after its confirmation: „Abbrechen“ (which has the focus) keeps the
    // files, „Löschen“ deletes them; the books go, their reading positions stay.
    void eachKindOfSpaceIsFreedAfterItsConfirmation()
    {
        const QString data = dataFolder();
        const QByteArray cover(200'000, 'c');
        for (const char *file : {"Titelbilder/data8/1/a.d", "Titelbilder/data8/2/b.d", "Titelbilder/prepared/c.d"})
            QVERIFY(testing::writeFile(data + "/" + file, cover));
        QVERIFY(testing::writeFile(data + "/EPUB/insel.epub", QByteArray(1'000'000, 'e')));
        QVERIFY(testing::writeFile(data + "/EPUB/wolke.epub", QByteArray(500'000, 'e')));
        QVERIFY(testing::writeFile(data + "/Lesestand/insel.json", R"({"chapter":"anfang","paragraph":7})"));
        const QUrl audio("https://media.example/wolke-1.mp3");
        AlbumManifest manifest{QStringLiteral("Die Wolke Wilma"), {{audio, savedFileName(audio), 300'000, {}, {}}}};
        QVERIFY(testing::writeFile(data + "/Offline/die-wolke-wilma/album.json", manifest.encode()));
        QVERIFY(testing::writeFile(data + "/Offline/die-wolke-wilma/" + savedFileName(audio), QByteArray(300'000, 'a')));

        Screens screens(QSize(900, 700), data);
        QVERIFY(screens.ready());
        QVERIFY(screens.readerOpened());
        QVERIFY(screens.openSettings());
        auto *space = screens.top()->property("storage").value<StorageSpace *>();
        QVERIFY(space);
        QTRY_COMPARE_WITH_TIMEOUT(space->coverBytes(), 600'000, 10000);
        QCOMPARE(space->bookBytes(), 1'500'000);
        QVERIFY(space->offlineEnabled());
        QCOMPARE(space->offlineBytes(), manifest.encode().size() + 300'000);
        QVERIFY(space->freeBytes() > 0);
        QVERIFY(findAccessible(screens.top(), "Titelbilder: 0,6 MB"));
        QVERIFY(findAccessible(screens.top(), "E-Books: 1,5 MB"));

        const struct
        {
            const char *button;
            QStringList gone;
            QStringList kept;
        } kinds[] = {
            {"Titelbilder löschen", {"Titelbilder/data8/1/a.d", "Titelbilder/prepared/c.d"}, {"EPUB/insel.epub"}},
            {"E-Books löschen", {"EPUB/insel.epub", "EPUB/wolke.epub"}, {"Lesestand/insel.json", "Lesefarben.json"}},
            {"Offline-Titel löschen", {"Offline/die-wolke-wilma/album.json"}, {"Lesestand/insel.json"}},
        };
        for (const auto &kind : kinds) {
            const QString what = QString::fromUtf8(kind.button);
            QQuickItem *button = findAccessible(screens.top(), what);
            QVERIFY2(button, qPrintable(what));
            QObject *dialog = screens.top()->findChild<QObject *>("confirmation");
            QVERIFY(dialog);
            // Asked, and called off with the key on the focused „Abbrechen“.
            button->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(&screens.window(), Qt::Key_Return);
            QTRY_VERIFY2(screens.window().activeFocusItem()
                             && screens.window().activeFocusItem()->objectName() == "cancelButton",
                         qPrintable(what));
            QTest::keyClick(&screens.window(), Qt::Key_Return);
            QTRY_VERIFY(!dialog->property("visible").toBool());
            for (const QString &file : kind.gone)
                QVERIFY2(QFile::exists(data + "/" + file), qPrintable(what + ": " + file + " went unasked"));

            // Confirmed: Tab to „Löschen“.
            QTRY_COMPARE(screens.window().activeFocusItem(), button);
            QTest::keyClick(&screens.window(), Qt::Key_Return);
            QTRY_VERIFY(screens.window().activeFocusItem()
                        && screens.window().activeFocusItem()->objectName() == "cancelButton");
            QTest::keyClick(&screens.window(), Qt::Key_Tab);
            QCOMPARE(screens.window().activeFocusItem()->objectName(), "confirmButton");
            QTest::keyClick(&screens.window(), Qt::Key_Return);
            for (const QString &file : kind.gone)
                QTRY_VERIFY2_WITH_TIMEOUT(!QFile::exists(data + "/" + file), qPrintable(what + ": " + file), 30000);
            for (const QString &file : kind.kept)
                QVERIFY2(QFile::exists(data + "/" + file), qPrintable(what + ": " + file + " went too"));
            QTRY_VERIFY_WITH_TIMEOUT(!space->busy(), 30000);
            QCOMPARE(space->problem(), QString());
        }
        QCOMPARE(space->coverBytes(), 0);
        QCOMPARE(space->bookBytes(), 0);
        QCOMPARE(space->offlineBytes(), 0);
        QVERIFY(findAccessible(screens.top(), "Offline gespeicherte Titel: 0,0 MB"));
        QVERIFY(QDir(data + "/Titelbilder").exists());
        QCOMPARE(testing::readFile(data + "/Lesestand/insel.json"), R"({"chapter":"anfang","paragraph":7})");
    }
};

QTEST_MAIN(SettingsScreenTest)
#include "tst_settingsscreen.moc"

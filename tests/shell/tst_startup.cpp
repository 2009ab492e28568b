/*
 * Starts the application's entry object from QML inside a test process and checks what start-up
 * leaves behind: data paths, the first screen, whether the catalog waits for a frame, colours and
 * licences. A test that needs an entry makes its own engine and calls start(); one that needs a
 * window then calls putInto() and shows it. The two temporary folders, the environment variable
 * and the licence registry are shared, and the tests run in the order of their declaration, so
 * what one leaves there the next one finds.
 */
#include "catalog/YouthCatalog.h"
#include "ebook/BookCache.h"
#include "legal/LicenseRegistry.h"
#include "shell/ApplicationEntry.h"
#include "shell/FirstScreenText.h"
#include "support/ApplicationModules.h"
#include "support/TestFolder.h"
#include "ui/AppTheme.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace kestrava;

namespace {

// Searches depth first, an item before its children, so the first match in tree order wins. An
// item without a text property reads as an empty string, so an empty `text` would match such an
// item. Hidden items are found too.
QQuickItem *findItemWithText(QQuickItem *item, const QString &text)
{
    if (item->property("text").toString() == text)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItemWithText(child, text))
            return found;
    }
    return nullptr;
}

// The visible items that show a text in a font, with that text.
QList<std::pair<QQuickItem *, QString>> shownTexts(QQuickItem *item)
{
    QList<std::pair<QQuickItem *, QString>> texts;
    // isVisible() is also false under a hidden parent, so nothing below this item can be showing
    // and the whole subtree is left out.
    if (!item->isVisible())
        return texts;
    const QString type = QString::fromLatin1(item->metaObject()->className());
    // An empty text field shows its placeholder, so that is what is read from it.
    const QString text = item->property(type.startsWith("QQuickTextField") ? "placeholderText" : "text").toString();
    if ((type.startsWith("QQuickText") || type.startsWith("QQuickTextInput")) && item->property("font").isValid()
        && !text.isEmpty())
        texts.append({item, text});
    for (QQuickItem *child : item->childItems())
        texts += shownTexts(child);
    return texts;
}

// Compares only what is listed, so fonts that differ in underline alone count as the same. The
// spacing type matters because it gives the value its meaning: 100 is normal spacing as a
// percentage but a wide gap in pixels.
bool sameFont(const QFont &a, const QFont &b)
{
    return a.family() == b.family() && a.pixelSize() == b.pixelSize() && a.weight() == b.weight()
           && a.italic() == b.italic() && a.letterSpacing() == b.letterSpacing()
           && a.letterSpacingType() == b.letterSpacingType();
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_localAppData;
    QTemporaryDir m_assets;

    // Returns null after a warning if the QML does not compile or makes no ApplicationEntry, so
    // callers check the pointer first. The caller owns the entry, and `engine` has to outlive it;
    // the tests see to that by declaring the engine first.
    std::unique_ptr<ApplicationEntry> start(QQmlEngine &engine)
    {
        // The module's QML files come from the resources linked into the test.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import Kestrava.Jugend\nApplicationEntry {}", QUrl());
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        // As an initial property the folder is set before the object's creation completes, not
        // after it.
        auto *entry = qobject_cast<ApplicationEntry *>(
            component.createWithInitialProperties({{"assetFolder", m_assets.path()}}));
        if (entry == nullptr)
            qWarning() << component.errorString();
        return std::unique_ptr<ApplicationEntry>(entry);
    }

    // Puts the root into `window`, filling it at 1280 x 720, not shown yet.
    static void putInto(QQuickWindow &window, ApplicationEntry &entry)
    {
        window.resize(1280, 720);
        // Sets the visual parent only; the window does not come to own the root.
        entry.root()->setParentItem(window.contentItem());
        entry.root()->setSize(window.size());
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first start(), since the entry's data paths are expected under
        // this folder.
        qputenv("LOCALAPPDATA", m_localAppData.path().toLocal8Bit());
        ::testing::registerApplicationModules();
    }

    // Stays ahead of the test that writes the cache: both use the same folder, and the last check
    // here holds only while nothing has created it.
    void createsTheStoreAndTheCacheInTheDataFolder()
    {
        QQmlEngine engine;
        auto entry = start(engine);
        QVERIFY(entry);
        QVERIFY2(entry->errorString().isEmpty(), qPrintable(entry->errorString()));
        QVERIFY(entry->root());
        const QString dataFolder = m_localAppData.path() + "/kestrava-jugend";
        QCOMPARE(entry->catalog()->cacheFile(), dataFolder + "/Katalog/jugend.json");
        QCOMPARE(entry->books()->directory(), dataFolder + "/EPUB");
        // Nothing creates the data folder ahead of time.
        QVERIFY(!QFileInfo::exists(dataFolder));
    }

    void showsTheThemedHomeScreen()
    {
        QQmlEngine engine;
        auto entry = start(engine);
        QVERIFY(entry && entry->root());
        QQuickWindow window;
        putInto(window, *entry);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // putInto() sets no colour and a QQuickWindow starts out white, so this colour comes from
        // the application.
        QCOMPARE(window.color(), QColor::fromRgba(0xFF191625));
        QQuickItem *title = findItemWithText(entry->root(), "KESTRAVA");
        QVERIFY(title);
        QCOMPARE(title->property("font").value<QFont>().family(), QStringLiteral("Bricolage Grotesque"));

        const QImage frame = window.grabWindow();
        // The image is in device pixels and can be larger than 1280 x 720 on a scaled display, so
        // the corner is worked out from the image's own size.
        QCOMPARE(frame.pixelColor(frame.width() - 2, frame.height() - 2), QColor::fromRgba(0xFF191625));
        // The window is declared after the entry and so destroyed before it; the root is taken out
        // first.
        entry->root()->setParentItem(nullptr);
    }

    void theStoreIsStartedAndDisposedWithTheRoot()
    {
        QQmlEngine engine;
        auto entry = start(engine);
        QVERIFY(entry && entry->root());
        QTRY_VERIFY(entry->isSettled());
        YouthCatalog *catalog = entry->catalog();
        QVERIFY(!catalog->disposed());
        // The catalog must outlive the root, as disposed() is still read from it afterwards. The
        // entry itself goes only at the end of the test.
        delete entry->root();
        QVERIFY(catalog->disposed());
    }

    // The cached catalog is decoded on every core; that waits for the first frame.
    void theCachedCatalogLoadsAfterTheFirstFrame()
    {
        const QString cache = m_localAppData.filePath("kestrava-jugend/Katalog/jugend.json");
        QVERIFY(testing::writeFile(cache,
                                   testing::readFile(KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/youth-catalog.json")));
        QQmlEngine engine;
        auto entry = start(engine);
        QVERIFY(entry && entry->root());
        QQuickWindow window;
        int frames = 0;
        // -1 stands for no shelves yet, which keeps it apart from 0, shelves that came before any
        // frame.
        int framesWhenLoaded = -1;
        // A render thread may emit this signal; with `this` as the context the counter is still
        // raised on the test's thread.
        connect(&window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        connect(entry->catalog(), &YouthCatalog::changed, this, [&] {
            // Records only the first change that brings shelves; a change without them, or a later
            // one, leaves the number alone.
            if (framesWhenLoaded < 0 && entry->catalog()->hasShelves())
                framesWhenLoaded = frames;
        });
        putInto(window, *entry);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(entry->catalog()->hasShelves(), 20'000);
        QVERIFY(framesWhenLoaded >= 1);
        entry->root()->setParentItem(nullptr);
        // Later tests share the data folder and would otherwise find this catalog in it.
        QFile::remove(cache);
    }

    // The texts that start-up lays out ahead are those of the first screen, in their fonts.
    void theFirstScreenTextsAreThoseOnScreen()
    {
        QQmlEngine engine;
        auto entry = start(engine);
        QVERIFY(entry && entry->root());
        QQuickWindow window;
        putInto(window, *entry);
        // What the first frame shows, before anything that follows it (the catalog's notice).
        QList<std::pair<QQuickItem *, QString>> shown;
        // Queued, so that the items are read from the test's event loop and not while the frame is
        // being drawn; single shot, so that later frames cannot replace the list.
        connect(
            &window, &QQuickWindow::frameSwapped, this, [&] { shown = shownTexts(entry->root()); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20'000);

        const QList<FirstScreenText> prepared = firstScreenTexts();
        QVERIFY(shown.size() >= prepared.size());
        for (const auto &[item, text] : shown) {
            const QFont font = item->property("font").value<QFont>();
            const bool covered = std::any_of(prepared.begin(), prepared.end(), [&](const FirstScreenText &ahead) {
                // One prepared entry has to hold every character of the text, in whatever order:
                // "KESTRAVA" covers "TARA" in the same font, but not "TARN", as it has no N.
                return sameFont(ahead.font, font)
                       && std::all_of(text.begin(), text.end(), [&ahead](QChar c) { return ahead.text.contains(c); });
            });
            QVERIFY2(covered, qPrintable(QStringLiteral("\"%1\" in %2").arg(text, font.toString())));
        }
        entry->root()->setParentItem(nullptr);
    }

    void themeTable()
    {
        // The values are written 0xAARRGGBB, with FF for opaque. This is the colour that
        // showsTheThemedHomeScreen() expects of the window and its corner; background() is a
        // different one.
        QCOMPARE(AppTheme::pageBackground(), QColor::fromRgba(0xFF191625));
        QCOMPARE(AppTheme::primary(), QColor::fromRgba(0xFFFFDA84));
        QCOMPARE(AppTheme::onPrimary(), QColor::fromRgba(0xFF24203C));
        QCOMPARE(AppTheme::secondary(), QColor::fromRgba(0xFFD3F0E2));
        QCOMPARE(AppTheme::onSecondary(), QColor(Qt::black));
        QCOMPARE(AppTheme::surface(), QColor::fromRgba(0xFF30214F));
        QCOMPARE(AppTheme::onSurface(), QColor::fromRgba(0xFFFFF5DA));
        QCOMPARE(AppTheme::surfaceContainerHighest(), QColor::fromRgba(0xFF493076));
        QCOMPARE(AppTheme::outline(), QColor::fromRgba(0xFFB394EA));
        QCOMPARE(AppTheme::error(), QColor::fromRgba(0xFFCF6679));
        QCOMPARE(AppTheme::onError(), QColor(Qt::black));
        QCOMPARE(AppTheme::background(), QColor::fromRgba(0xFF121212));
        QCOMPARE(AppTheme::onBackground(), QColor(Qt::white));
        QCOMPARE(AppTheme::titleBarBackground(), QColor::fromRgba(0xFF191625));
        QCOMPARE(AppTheme::titleBarForeground(), QColor::fromRgba(0xFFFFF5DA));
    }

    void fontLicenseIsReadOnlyWhenAskedFor()
    {
        // The registry is one object for the whole process, so entries left by earlier tests would
        // add to the count below.
        LicenseRegistry::instance().clear();
        const QString licenseFile = m_assets.filePath("fonts/OFL.txt");
        QFile::remove(licenseFile);
        QQmlEngine engine;
        auto entry = start(engine);
        QVERIFY(entry && entry->root());
        // The fonts' licences first, then those of the libraries.
        QCOMPARE(LicenseRegistry::instance().size(), 7);

        // Written only after start-up: the entry reads the file when it is produced.
        QVERIFY(testing::writeFile(licenseFile, "Copyright 2022\nSIL Open Font License\r\nVersion 1.1"));
        const QList<LicenseEntry> entries = LicenseRegistry::instance().entries();
        // A wrong count ends the test here, before the indexes below are used.
        QCOMPARE(entries.size(), 7);
        QCOMPARE(entries[0].packages, QStringList{"Bricolage Grotesque"});
        QCOMPARE(entries[1].packages, QStringList{"Atkinson Hyperlegible"});
        QCOMPARE(entries[2].packages, QStringList{"Lexend"});
        // Both line endings in the file separate paragraphs, and the carriage return does not stay
        // in the text.
        QCOMPARE(entries[0].paragraphs, (QStringList{"Copyright 2022", "SIL Open Font License", "Version 1.1"}));
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"

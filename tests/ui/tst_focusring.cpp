// The keyboard focus ring of every kind of control, measured in grabs of the
// offscreen window: on each side of the control the ring's pixels stand out
// from what was drawn there without the focus by at least 3:1, on the
// surface that the control really stands on (title bar, panel, cards, bar,
// lists, menus).

#include "EngineRig.h"
#include "support/LoopbackDeployment.h"
#include "support/PlaybackScreen.h"

#include "catalog/CatalogEntryValue.h"
#include "support/ApplicationModules.h"
#include "support/Contrast.h"
#include "support/DualStackLocalhost.h"
#include "support/RunningApp.h"
#include "support/TestFolder.h"

#include "LoopbackServer.h"
#include "TestCertificates.h"

#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

using namespace kestrava;
using kestrava::testing::EngineRig;
using kestrava::testing::PlaybackScreen;
using ::testing::contrastRatio;
using ::testing::findAccessible;
using ::testing::findByName;
using ::testing::RunningApp;

namespace {

const QString catalogPath = QStringLiteral("/wp-json/kestrava-youth/v1/catalog");

// The keyboard is in use from here on: a key that nothing takes.
void useTheKeyboard(QQuickWindow &window)
{
    QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_F13, QString(), Qt::NoModifier);
}

// The weakest contrast between the focused and the unfocused picture along
// lines across the ring, two on each side: along each line the ring's
// strongest pixel counts. Null when the control shows no ring.
std::optional<double> ringContrast(QQuickWindow &window, QQuickItem *control, QQuickItem *elsewhere)
{
    useTheKeyboard(window);
    // The control may already have the focus from an earlier step. Its ring would then be in both
    // pictures, and every pixel would compare as equal.
    elsewhere->forceActiveFocus(Qt::TabFocusReason);
    // A wait that times out also ends as null, which check() reports as a missing ring.
    if (!QQuickTest::qWaitForPolish(&window))
        return std::nullopt;
    const QImage plain = window.grabWindow();
    control->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem *ring = findByName(control, QStringLiteral("focusRing"));
    // The order matters: visibility is asked only after the wait, when the change of focus has
    // reached the ring, and only if a ring was found.
    if (!QQuickTest::qWaitForPolish(&window) || ring == nullptr || !ring->isVisible())
        return std::nullopt;
    const QImage focused = window.grabWindow();

    // Scene coordinates serve directly as pixel positions in the two grabs, which holds at a
    // device pixel ratio of 1.
    const QRectF outer = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    // The ring's line and its dark halo, measured from the outer edge inwards.
    const int band = int(std::ceil(ring->property("lineWidth").toReal() + ring->property("haloWidth").toReal())) + 1;
    // Higher than any contrast ratio, so the first line measured replaces it.
    double weakest = 1e9;
    const auto across = [&](QPoint start, QPoint step) {
        // Equal colours have the ratio 1, so a line on which nothing changed, or which lies
        // outside the picture, yields 1 and fails the 3:1 of check().
        double strongest = 1;
        for (int i = 0; i < band; ++i) {
            const QPoint p = start + i * step;
            if (plain.rect().contains(p))
                strongest = std::max(strongest, contrastRatio(focused.pixelColor(p), plain.pixelColor(p)));
        }
        // The strongest pixel counts within a line, the weakest line for the whole ring: lines of
        // 5, 5, 5 and 1.2 give 1.2, so a side where the ring fades into its surface is not hidden
        // by the others.
        weakest = std::min(weakest, strongest);
    };
    // The right and bottom edges are exclusive: a ring from 10 to 50 covers the pixels 10 to 49.
    const int left = int(std::round(outer.left())), right = int(std::round(outer.right())) - 1;
    const int top = int(std::round(outer.top())), bottom = int(std::round(outer.bottom())) - 1;
    // Keeps the lines away from the corners: on a ring 100 wide that starts at 10 they cross at x
    // = 45 and x = 75.
    for (const double share : {0.35, 0.65}) {
        const int x = int(outer.left() + share * outer.width());
        const int y = int(outer.top() + share * outer.height());
        across(QPoint(x, top), QPoint(0, 1));
        across(QPoint(x, bottom), QPoint(0, -1));
        across(QPoint(left, y), QPoint(1, 0));
        across(QPoint(right, y), QPoint(-1, 0));
    }
    return weakest;
}

} // namespace

// Each slot brings controls onto the screen and hands them to check() one by one, together with
// another item that can hold the focus meanwhile. The server, its certificates and the data folder
// are members because the application started in a slot depends on them for as long as it runs.
class FocusRingTest : public QObject
{
    Q_OBJECT

    ::testing::TestCertificates m_certificates = ::testing::TestCertificates::fromBuild();
    ::testing::LoopbackServer m_server;
    QTemporaryDir m_localAppData;

    static bool settled(RunningApp &app, int depth)
    {
        // Both conditions are asked together: the depth alone does not tell whether the navigation
        // is still busy. Gives false after qWaitFor's default of five seconds.
        return QTest::qWaitFor([&] {
            return app.navigation()->property("depth").toInt() == depth && !app.navigation()->property("busy").toBool();
        });
    }

    // A failed QVERIFY2 leaves only this method, so the calling slot goes on to its next control.
    // A null `control` is reported by its kind, but `elsewhere` must exist, as ringContrast() uses
    // it unasked.
    void check(const char *kind, QQuickWindow &window, QQuickItem *control, QQuickItem *elsewhere)
    {
        QVERIFY2(control, kind);
        const std::optional<double> contrast = ringContrast(window, control, elsewhere);
        QVERIFY2(contrast, qPrintable(QStringLiteral("%1: no ring").arg(kind)));
        // Logged for passing controls too, so that a ratio drifting towards the limit can be seen.
        qInfo().noquote() << QStringLiteral("%1: %2:1").arg(QString::fromUtf8(kind)).arg(*contrast, 0, 'f', 2);
        QVERIFY2(*contrast >= 3, qPrintable(QStringLiteral("%1: %2:1").arg(kind).arg(*contrast, 0, 'f', 2)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
        QVERIFY2(m_server.listen(m_certificates), qPrintable(m_server.errorString()));
        // The fixture holds the word PORT where the server's port belongs, so the server must be
        // listening before this is filled in. An unreadable file gives an empty array, which the
        // next check catches.
        const QByteArray catalog = ::testing::readFile(KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/youth-catalog.json")
                                       .replace("PORT", QByteArray::number(m_server.port()));
        QVERIFY(!catalog.isEmpty());
        m_server.script(catalogPath, {.headers = {{"Content-Type", "application/json"}}, .body = catalog});
        m_server.serveFolder("/media", KESTRAVA_SOURCE_DIR "/tests/shell/fixtures/media");
        // "localhost" resolves to ::1 and 127.0.0.1, as on a fresh Debian system.
        ::testing::resolveLocalhostDualStack();
        ::testing::useLoopbackDeployment({.dataParent = m_localAppData.path(),
                                          .catalogHost = m_server.hostAndPort().toUtf8(),
                                          .caFile = m_certificates.caFile()});
        ::testing::registerApplicationModules();
    }

    // The controls of the home screen, the shelf, a book's screen, the legal
    // menu and a legal page.
    void onTheScreensOfTheShelf()
    {
        RunningApp app(QSize(1280, 720));
        QVERIFY(app.started());
        QTRY_VERIFY_WITH_TIMEOUT(app.entry()->isSettled(), 20'000);
        QQuickWindow &window = app.window();
        QQuickItem *heading = app.find("heading");
        check("title button", window, app.accessible("KESTRAVA"), heading);
        check("title bar icon button", window, app.find("refreshButton"), heading);
        check("pill", window, app.accessible("Musik"), heading);
        check("selected pill", window, app.accessible("Übersicht"), heading);
        check("section card", window,
              ::testing::findItem(app.find("sectionTiles"),
                                  [](QQuickItem *item) {
                                      return item->property("label").toString() == QStringLiteral("E-Books");
                                  }),
              heading);
        check("footer link", window, app.accessible("Datenschutz"), heading);
        // The heading was the other item so far; now that it is measured itself, the focus needs a
        // different place to wait.
        check("heading", window, heading, app.accessible("Musik"));

        // Called by its name at run time: a renamed method is not noticed by the compiler but
        // shows as a timeout on the next line.
        QMetaObject::invokeMethod(app.homeState(), "_select", Q_ARG(int, 2));
        QTRY_VERIFY(app.accessible("Ordner Zum Vorlesen"));
        QQuickItem *shelfHeading = app.find("shelfHeading");
        check("folder button", window, app.accessible("Ordner Zum Vorlesen"), shelfHeading);
        QMetaObject::invokeMethod(app.homeState(), "openFolder", Q_ARG(int, 0));
        QTRY_VERIFY(app.accessible("Das Baumhaus"));
        check("back to the folder above", window, app.accessible("Zurück zu E-Books"), shelfHeading);
        check("shelf card", window, app.accessible("Das Baumhaus"), shelfHeading);

        // Opened by the keyboard, as Return goes to the focused card. The depth then rises from 1
        // to 2.
        app.accessible("Das Baumhaus")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(settled(app, 2));
        QQuickItem *detail = app.topPage();
        QQuickItem *title = findByName(detail, "entryTitle");
        check("filled button", window, findByName(detail, "readButton"), title);
        check("back button", window, findAccessible(detail, "Zurück"), title);

        findAccessible(detail, "Rechtliches")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Return);
        // The menu lies over the window's content, outside the application's root.
        const auto menuEntry = [&window](const char *name) { return findAccessible(window.contentItem(), name); };
        // Fully there, once the menu's opening animation is over.
        const auto opaque = [](QQuickItem *item) {
            // An item's opacity is relative to its parent's. While an ancestor at 0.5 fades in,
            // the entry itself still says 1, so the product up to the root is what counts.
            qreal opacity = 1;
            for (; item != nullptr; item = item->parentItem())
                opacity *= item->opacity();
            return qFuzzyCompare(opacity, 1.0);
        };
        QQuickItem *first = nullptr;
        // Searches anew on every try, since the entry may not exist yet; `first` keeps the entry
        // that was found.
        QTRY_VERIFY((first = menuEntry("Impressum")) != nullptr && opaque(first));
        QTest::keyClick(&window, Qt::Key_Down);
        // Whether Down lands on the first or the second entry depends on whether the menu opened
        // with one already focused; both are accepted.
        QTRY_VERIFY(first->hasActiveFocus() || menuEntry("Nutzungsbedingungen")->hasActiveFocus());
        QQuickItem *entry = first->hasActiveFocus() ? first : menuEntry("Nutzungsbedingungen");
        // Has to differ from `entry`, or the picture without the focus would show the ring too.
        QQuickItem *other = entry == first ? menuEntry("Datenschutz") : first;
        check("menu entry", window, entry, other);
        // Escape closes the menu, then the screen.
        QTest::keyClick(&window, Qt::Key_Escape);
        // The menu must be gone before the second Escape, which could otherwise still go to the
        // menu instead of the screen.
        QTRY_VERIFY(!menuEntry("Impressum"));
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(settled(app, 1));
        app.accessible("Datenschutz")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(settled(app, 2));
        QQuickItem *legal = app.topPage();
        check("text of a page", window, findByName(legal, "legalText"), findAccessible(legal, "Zurück"));
    }

    // The controls of the album screen and of the now-playing bar.
    void onTheAlbumScreenAndTheBar()
    {
        // Declared before the screen that uses it, and so destroyed after it.
        EngineRig rig;
        PlaybackScreen screen(rig, QSize(900, 900));
        QVERIFY(screen.ready());
        // The first file lasts 900 seconds and has chapters at 0, 200 and 400 seconds. The second
        // chapter therefore runs for 200 seconds, which is the 3:20 in the name looked up below.
        const CatalogEntry entry = kestrava::testing::album(
            QStringLiteral("Sternenklang"),
            {kestrava::testing::audioFile("https://kestrava.example/sterne.mp3", QStringLiteral("Ganze Nacht"), 900'000,
                                          {{0, "Morgenstern"}, {200'000, "Mittagslicht"}, {400'000, "Abendrot"}}),
             kestrava::testing::audioFile("https://kestrava.example/zugabe.mp3", QStringLiteral("Zugabe"))});
        QQuickItem *page = screen.openAlbum(entry);
        QQuickWindow &window = screen.window();
        QQuickItem *title = findByName(page, "albumTitle");
        check("file chooser", window, findByName(page, "fileChooser"), title);
        check("start button", window, findByName(page, "startButton"), title);
        check("track", window, findAccessible(page, "2. Mittagslicht, 3:20"), title);

        // 250,000 ms lies between 200,000 and 400,000, so the second track is the one playing when
        // it is measured again.
        rig.startPlaying(kestrava::testing::nowPlaying(entry, 0), 250'000);
        QQuickItem *bar = findByName(page, "nowPlayingBar");
        QTRY_VERIFY(::testing::isShown(bar));
        check("playing track", window, findAccessible(page, "2. Mittagslicht, 3:20"), title);
        check("album part of the bar", window, findByName(bar, "albumPart"), title);
        check("button of the bar", window, findByName(bar, "playPauseButton"), title);
        check("slider of the bar", window, findByName(bar, "progressSlider"), title);
    }
};

QTEST_MAIN(FocusRingTest)
#include "tst_focusring.moc"

// The main window's first place in physical pixels: scaled by the monitor's
// DPI, then fitted into the monitor's work area.

#include "WindowPlacement.h"

#include <QTest>

using kestrava::PixelRect;

// Lets a PixelRect travel through the data table as a column value.
Q_DECLARE_METATYPE(PixelRect)

class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void theWindowFitsTheWorkArea_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<PixelRect>("area");
        QTest::addColumn<PixelRect>("placed");
        // (10, 10) 1280 x 720 in logical pixels.
        QTest::newRow("100 %, room enough") << 1.0 << PixelRect{0, 0, 1920, 1040} << PixelRect{10, 10, 1280, 720};
        // 10 x 1.25 is 12.5 and is expected as 12. The size becomes 1600 x 900 and fits unchanged.
        QTest::newRow("125 %") << 1.25 << PixelRect{0, 0, 2560, 1380} << PixelRect{12, 12, 1600, 900};
        // Scaling gives 1920 x 1080 at (15, 15). The corner stays and the size is cut at the far
        // edges: 1920 - 15 = 1905 and 1032 - 15 = 1017.
        QTest::newRow("150 % on 1920 x 1080 with a taskbar")
            << 1.5 << PixelRect{0, 0, 1920, 1032} << PixelRect{15, 15, 1905, 1017};
        QTest::newRow("150 % on 1920 x 1080 without one")
            << 1.5 << PixelRect{0, 0, 1920, 1080} << PixelRect{15, 15, 1905, 1065};
        // The top moves from 10 to 48. The width shrinks to 1280 - 10 = 1270, while 720 still fits
        // into 752.
        QTest::newRow("taskbar at the top") << 1.0 << PixelRect{0, 48, 1280, 752} << PixelRect{10, 48, 1270, 720};
        QTest::newRow("small screen") << 1.0 << PixelRect{0, 0, 1024, 728} << PixelRect{10, 10, 1014, 718};
        // The corner moves to (100, 100) first, so the full width of 1280 still fits.
        QTest::newRow("origin beside the work area")
            << 1.0 << PixelRect{100, 100, 1280, 800} << PixelRect{100, 100, 1280, 720};
        // An empty area cuts nothing; only the scale applies.
        QTest::newRow("no work area known") << 1.5 << PixelRect{} << PixelRect{15, 15, 1920, 1080};
    }

    void theWindowFitsTheWorkArea()
    {
        QFETCH(double, scale);
        QFETCH(PixelRect, area);
        QFETCH(PixelRect, placed);
        const PixelRect got = kestrava::fittedPlacement(kestrava::scaledPlacement({10, 10, 1280, 720}, scale), area);
        QVERIFY2(got == placed,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x).arg(got.y).arg(got.width).arg(got.height)));
    }
};

QTEST_APPLESS_MAIN(WindowPlacementTest)
#include "tst_windowplacement.moc"

/*
 * Supplies fixed colours, font names and text measures through static getters that are also
 * exposed to QML as constant properties. The getters hold no state, so C++ such as
 * firstScreenTexts() calls them without an instance while QML reads the same values from the
 * singleton. The properties have no change signal, so a getter must return the same value for the
 * whole run.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The application's dark colour scheme and title bar style, applied to the
// Material dark style by the root and read by every screen.
class AppTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(QColor pageBackground READ pageBackground CONSTANT)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary READ onSecondary CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor onError READ onError CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor onBackground READ onBackground CONSTANT)
    Q_PROPERTY(QColor titleBarBackground READ titleBarBackground CONSTANT)
    Q_PROPERTY(QColor titleBarForeground READ titleBarForeground CONSTANT)
    Q_PROPERTY(QString headingFont READ headingFont CONSTANT)
    Q_PROPERTY(int titleBarTextSize READ titleBarTextSize CONSTANT)
    Q_PROPERTY(int titleBarTextWeight READ titleBarTextWeight CONSTANT)

public:
    using QObject::QObject;

    static bool dark() { return true; }
    // Colours are written as 0xAARRGGBB. fromRgba() takes the alpha from the top byte, so
    // 0xFF191625 is opaque with red 0x19, green 0x16 and blue 0x25; leaving out the FF would make
    // the colour fully transparent.
    static QColor pageBackground() { return QColor::fromRgba(0xFF191625); }
    static QColor primary() { return QColor::fromRgba(0xFFFFDA84); }
    static QColor onPrimary() { return QColor::fromRgba(0xFF24203C); }
    static QColor secondary() { return QColor::fromRgba(0xFFD3F0E2); }
    static QColor onSecondary() { return QColor::fromRgba(0xFF000000); }
    static QColor surface() { return QColor::fromRgba(0xFF30214F); }
    static QColor onSurface() { return QColor::fromRgba(0xFFFFF5DA); }
    static QColor surfaceContainerHighest() { return QColor::fromRgba(0xFF493076); }
    static QColor outline() { return QColor::fromRgba(0xFFB394EA); }
    static QColor error() { return QColor::fromRgba(0xFFCF6679); }
    static QColor onError() { return QColor::fromRgba(0xFF000000); }
    static QColor background() { return QColor::fromRgba(0xFF121212); }
    static QColor onBackground() { return QColor::fromRgba(0xFFFFFFFF); }
    // Equal to pageBackground(), so the bar and the page merge without an edge; change both
    // together to keep that.
    static QColor titleBarBackground() { return QColor::fromRgba(0xFF191625); }
    static QColor titleBarForeground() { return QColor::fromRgba(0xFFFFF5DA); }
    // Must match the family name inside a font file that has been loaded, since Qt silently
    // substitutes another family for an unknown name.
    static QString headingFont() { return QStringLiteral("Bricolage Grotesque"); }
    static int titleBarTextSize() { return 17; }
    // On the scale of QFont::Weight, where 800 is ExtraBold, the weight firstScreenTexts() uses
    // for the title.
    static int titleBarTextWeight() { return 800; }
};

} // namespace kestrava

#pragma once

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The application's dark colour scheme and title bar style, read by every
// screen and given to the Material dark style of the later screens
// (MaterialTheme.h). Screens take every colour from here.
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
    // Body text on the page background.
    Q_PROPERTY(QColor pageText READ pageText CONSTANT)
    // Drawn over a control while the pointer hovers it or presses it.
    Q_PROPERTY(QColor hoverOverlay READ hoverOverlay CONSTANT)
    Q_PROPERTY(QColor pressOverlay READ pressOverlay CONSTANT)
    // Drawn over a (light) section card while it is pressed.
    Q_PROPERTY(QColor cardPressOverlay READ cardPressOverlay CONSTANT)
    // Dividing lines and the track of a progress ring.
    Q_PROPERTY(QColor faintLine READ faintLine CONSTANT)
    // The background of a banner that reports a failure.
    Q_PROPERTY(QColor errorBanner READ errorBanner CONSTANT)
    // The frame of a picture read aloud; the sentence read aloud has the colours of reading/ReaderHtml.h.
    Q_PROPERTY(QColor readAloudMark READ readAloudMark CONSTANT)
    // The keyboard focus ring: a light line outside a dark one, so that it
    // stands out on the dark surfaces and on the light cards and pills alike.
    Q_PROPERTY(QColor focusRing READ focusRing CONSTANT)
    Q_PROPERTY(QColor focusRingHalo READ focusRingHalo CONSTANT)
    // A page's scroll bar: at rest, hovered, pressed.
    Q_PROPERTY(QColor scrollBar READ scrollBar CONSTANT)
    Q_PROPERTY(QColor scrollBarHovered READ scrollBarHovered CONSTANT)
    Q_PROPERTY(QColor scrollBarPressed READ scrollBarPressed CONSTANT)
    // Selected text and its background.
    Q_PROPERTY(QColor selection READ selection CONSTANT)
    Q_PROPERTY(QColor onSelection READ onSelection CONSTANT)
    // The border of outlined buttons and of pills.
    Q_PROPERTY(QColor outlinedBorder READ outlinedBorder CONSTANT)
    // Pills: at rest, hovered, selected.
    Q_PROPERTY(QColor pill READ pill CONSTANT)
    Q_PROPERTY(QColor pillHovered READ pillHovered CONSTANT)
    Q_PROPERTY(QColor pillSelected READ pillSelected CONSTANT)
    // The panel's diagonal gradient from its top left to its bottom right.
    Q_PROPERTY(QColor panelTop READ panelTop CONSTANT)
    Q_PROPERTY(QColor panelMiddle READ panelMiddle CONSTANT)
    Q_PROPERTY(QColor panelBottom READ panelBottom CONSTANT)
    // The glow in the panel's top right corner, from its centre outwards.
    Q_PROPERTY(QColor panelGlow READ panelGlow CONSTANT)
    Q_PROPERTY(QColor panelGlowMiddle READ panelGlowMiddle CONSTANT)
    Q_PROPERTY(QColor panelGlowEnd READ panelGlowEnd CONSTANT)
    Q_PROPERTY(QString headingFont READ headingFont CONSTANT)
    // A shelf card: its picture's aspect (width by height), and its caption's
    // font and padding, which also tell the shelf's grid the card's height.
    Q_PROPERTY(qreal cardPictureAspect READ cardPictureAspect CONSTANT)
    Q_PROPERTY(QFont cardCaptionFont READ cardCaptionFont CONSTANT)
    Q_PROPERTY(int cardCaptionPadding READ cardCaptionPadding CONSTANT)
    Q_PROPERTY(int titleBarTextSize READ titleBarTextSize CONSTANT)
    Q_PROPERTY(int titleBarTextWeight READ titleBarTextWeight CONSTANT)

public:
    using QObject::QObject;

    static bool dark() { return true; }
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
    static QColor titleBarBackground() { return QColor::fromRgba(0xFF191625); }
    static QColor titleBarForeground() { return QColor::fromRgba(0xFFFFF5DA); }
    static QColor pageText() { return QColor::fromRgba(0xFFFBEBFF); }
    static QColor hoverOverlay() { return QColor::fromRgba(0x1AFFFFFF); }
    static QColor pressOverlay() { return QColor::fromRgba(0x33FFFFFF); }
    static QColor cardPressOverlay() { return QColor::fromRgba(0x33000000); }
    static QColor faintLine() { return QColor::fromRgba(0x33FFFFFF); }
    static QColor errorBanner() { return QColor::fromRgba(0xFF4A2230); }
    static QColor readAloudMark() { return QColor::fromRgba(0xFFFFE29A); }
    static QColor focusRing() { return QColor::fromRgba(0xFFFFFFFF); }
    static QColor focusRingHalo() { return QColor::fromRgba(0xFF0B0814); }
    static QColor scrollBar() { return QColor::fromRgba(0x40FFFFFF); }
    static QColor scrollBarHovered() { return QColor::fromRgba(0x60FFFFFF); }
    static QColor scrollBarPressed() { return QColor::fromRgba(0x80FFFFFF); }
    static QColor selection() { return QColor::fromRgba(0xFF6A3FC4); }
    static QColor onSelection() { return QColor::fromRgba(0xFFFFFFFF); }
    static QColor outlinedBorder() { return QColor::fromRgba(0xFFC7A8F5); }
    static QColor pill() { return QColor::fromRgba(0xFF2A1C4A); }
    static QColor pillHovered() { return QColor::fromRgba(0xFF3A2763); }
    static QColor pillSelected() { return QColor::fromRgba(0xFFFFE29A); }
    static QColor panelTop() { return QColor::fromRgba(0xFF35205F); }
    static QColor panelMiddle() { return QColor::fromRgba(0xFF221A3F); }
    static QColor panelBottom() { return QColor::fromRgba(0xFF0E3A3D); }
    static QColor panelGlow() { return QColor::fromRgba(0x997B4FD6); }
    static QColor panelGlowMiddle() { return QColor::fromRgba(0x337B4FD6); }
    static QColor panelGlowEnd() { return QColor::fromRgba(0x007B4FD6); }
    static QString headingFont() { return QStringLiteral("Bricolage Grotesque"); }
    static qreal cardPictureAspect() { return 1.9; }
    static QFont cardCaptionFont()
    {
        QFont font = QGuiApplication::font();
        font.setPixelSize(18);
        font.setWeight(QFont::ExtraBold);
        return font;
    }
    static int cardCaptionPadding() { return 14; }
    static int titleBarTextSize() { return 17; }
    static int titleBarTextWeight() { return 800; }
};

} // namespace kestrava

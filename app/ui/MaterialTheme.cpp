/*
 * Passes the theme's colours to the Material style through environment variables, so a call
 * changes nothing for a style that has already read them.
 */
#include "ui/MaterialTheme.h"

#include "ui/AppTheme.h"

#include <QByteArray>
#include <QColor>
#include <QtGlobal>

namespace kestrava {

void applyAppThemeToMaterialStyle()
{
    // Yields "#rrggbb" as bytes for qputenv; an alpha value would be dropped here.
    const auto colour = [](const QColor &value) { return value.name(QColor::HexRgb).toLatin1(); };
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", AppTheme::dark() ? "Dark" : "Light");
    qputenv("QT_QUICK_CONTROLS_MATERIAL_PRIMARY", colour(AppTheme::primary()));
    qputenv("QT_QUICK_CONTROLS_MATERIAL_ACCENT", colour(AppTheme::primary()));
    qputenv("QT_QUICK_CONTROLS_MATERIAL_BACKGROUND", colour(AppTheme::pageBackground()));
    qputenv("QT_QUICK_CONTROLS_MATERIAL_FOREGROUND", colour(AppTheme::onSurface()));
}

} // namespace kestrava

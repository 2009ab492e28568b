/*
 * Turns the reader's choices of colours, typeface and line spacing into what a page is drawn with:
 * a set of colours, a font family and a line height. It also maps each choice to its stored word
 * and back, through lists whose order has to match the enums. The font files wait until a typeface
 * other than the standard one is asked for; the folder must be set before that, since the load
 * runs once per process. contrastRatio compares two colours by their luminance and shares no state
 * with the rest.
 */
#include "reading/ReaderLook.h"

#include "reading/ReaderHtml.h"

#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QMutex>

#include <cmath>

namespace kestrava {

namespace {

// The linear share of one sRGB channel.
double linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so the result runs from 0 for black to 1 for white. Alpha is not looked
// at: a translucent colour counts as if it were opaque.
double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

ReaderColours readerColours(ColourScheme scheme)
{
    switch (scheme) {
    case ColourScheme::light:
        return {QColor(0xFC, 0xFB, 0xF8), QColor(0x1E, 0x1B, 0x26), QColor(0x1D, 0x4E, 0x9E),
                QColor(QLatin1String(markBackground)), QColor(QLatin1String(markForeground))};
    case ColourScheme::sepia:
        return {QColor(0xF4, 0xEC, 0xD8), QColor(0x3A, 0x2C, 0x1E), QColor(0x7A, 0x35, 0x10), QColor(0xE3, 0xB9, 0x4F),
                QColor(QLatin1String(markForeground))};
    case ColourScheme::dark: break;
    }
    // The application's theme: AppTheme's page background, onSurface and primary.
    return {QColor(0x19, 0x16, 0x25), QColor(0xFF, 0xF5, 0xDA), QColor(0xFF, 0xDA, 0x84),
            QColor(QLatin1String(markBackground)), QColor(QLatin1String(markForeground))};
}

namespace {

struct ReaderFonts
{
    QMutex mutex;
    QString folder;
    bool loaded = false;
};

ReaderFonts &readerFonts()
{
    static ReaderFonts fonts;
    return fonts;
}

// The lock is held through the whole load, so a second thread that asks meanwhile waits until the
// fonts are there. An empty folder returns without setting the flag, so a later call can still
// load once the folder is known.
void loadReaderFonts()
{
    ReaderFonts &fonts = readerFonts();
    const QMutexLocker locker(&fonts.mutex);
    if (fonts.loaded || fonts.folder.isEmpty())
        return;
    // Set before the files are tried, so a font that fails is logged once and not tried again at
    // the next call.
    fonts.loaded = true;
    const QDir folder(fonts.folder);
    for (const QString &name : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        if (isReaderFontFile(name) && QFontDatabase::addApplicationFont(folder.filePath(name)) < 0)
            qInfo().noquote() << "Schrift konnte nicht geladen werden:" << folder.filePath(name);
    }
}

} // namespace

void setReaderFontFolder(const QString &folder)
{
    ReaderFonts &fonts = readerFonts();
    const QMutexLocker locker(&fonts.mutex);
    fonts.folder = folder;
}

bool isReaderFontFile(const QString &fileName)
{
    return fileName.startsWith(QLatin1String("AtkinsonHyperlegible-")) || fileName.startsWith(QLatin1String("Lexend-"));
}

// The load comes first, so that the family is in the font database before a layout asks for it by
// the returned name.
QString fontFamilyOf(ReaderTypeface typeface)
{
    if (typeface != ReaderTypeface::standard)
        loadReaderFonts();
    switch (typeface) {
    case ReaderTypeface::atkinsonHyperlegible: return QStringLiteral("Atkinson Hyperlegible");
    case ReaderTypeface::lexend: return QStringLiteral("Lexend");
    case ReaderTypeface::standard: break;
    }
    return QString();
}

double lineHeightOf(LineSpacing spacing)
{
    switch (spacing) {
    case LineSpacing::tight: return 1.35;
    case LineSpacing::wide: return 2.0;
    case LineSpacing::normal: break;
    }
    return 1.65;
}

QStringList colourSchemeNames()
{
    return {QStringLiteral("Dunkel"), QStringLiteral("Hell"), QStringLiteral("Sepia")};
}

QStringList typefaceNames()
{
    return {QStringLiteral("Standard"), QStringLiteral("Atkinson Hyperlegible"), QStringLiteral("Lexend")};
}

QStringList lineSpacingNames()
{
    return {QStringLiteral("Eng"), QStringLiteral("Normal"), QStringLiteral("Weit")};
}

namespace {

// storedName uses the enum value as the index here, so a new choice needs its word at the same
// place.
const QStringList schemeWords{QStringLiteral("dunkel"), QStringLiteral("hell"), QStringLiteral("sepia")};
const QStringList typefaceWords{QStringLiteral("standard"), QStringLiteral("atkinson-hyperlegible"),
                                QStringLiteral("lexend")};
const QStringList spacingWords{QStringLiteral("eng"), QStringLiteral("normal"), QStringLiteral("weit")};

// A word's place in `words` is its choice's place in `choices`: "sepia" is at 2 and gives
// colourSchemes[2]. An unknown word has index -1 and gives none; the second test keeps a longer
// word list from reading past the array.
template<typename Choice, std::size_t count>
std::optional<Choice> named(const QStringList &words, const std::array<Choice, count> &choices, const QString &word)
{
    const qsizetype index = words.indexOf(word);
    if (index < 0 || std::size_t(index) >= count)
        return std::nullopt;
    return choices[std::size_t(index)];
}

} // namespace

QString storedName(ColourScheme scheme)
{
    return schemeWords[qsizetype(scheme)];
}

QString storedName(ReaderTypeface typeface)
{
    return typefaceWords[qsizetype(typeface)];
}

QString storedName(LineSpacing spacing)
{
    return spacingWords[qsizetype(spacing)];
}

std::optional<ColourScheme> colourSchemeNamed(const QString &word)
{
    return named(schemeWords, colourSchemes, word);
}

std::optional<ReaderTypeface> typefaceNamed(const QString &word)
{
    return named(typefaceWords, readerTypefaces, word);
}

std::optional<LineSpacing> lineSpacingNamed(const QString &word)
{
    return named(spacingWords, lineSpacings, word);
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Adding 0.05 keeps the divisor above zero for black. A grey with channels of 0.5 has a
    // luminance of about 0.214, so against white it gets 1.05 / 0.264, about 3.98, which is below
    // readableContrast.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace kestrava

#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kestrava {

// How the reader shows a book, one choice for every book: the colours of the
// page, the typeface and the line spacing (the type size is TypeSizeSetting's).

// „Dunkel“ is the application's own look and the default.
enum class ColourScheme { dark, light, sepia };
inline constexpr std::array<ColourScheme, 3> colourSchemes{ColourScheme::dark, ColourScheme::light, ColourScheme::sepia};

// The colours of one scheme. Text, links and the sentence read aloud (its text
// on its background) each stand at least 7:1 against what they are drawn on.
struct ReaderColours
{
    QColor page;
    QColor text;
    QColor link;
    QColor markBackground;
    QColor markText;
};

ReaderColours readerColours(ColourScheme scheme);

// „Standard“ is the application's typeface.
enum class ReaderTypeface { standard, atkinsonHyperlegible, lexend };
inline constexpr std::array<ReaderTypeface, 3> readerTypefaces{ReaderTypeface::standard,
                                                               ReaderTypeface::atkinsonHyperlegible,
                                                               ReaderTypeface::lexend};
// The font family to lay the text out in; empty for the application's own.
// The first time a typeface of the reader's own is asked for, the reader's
// font files are added to the font database (see setReaderFontFolder).
QString fontFamilyOf(ReaderTypeface typeface);

// The folder with the font files of the reader's typefaces. They are not
// loaded at the start, where every file costs the first frame time, but when
// a text first needs one of them.
void setReaderFontFolder(const QString &folder);
// Whether a font file (by its name) belongs to the reader's typefaces.
bool isReaderFontFile(const QString &fileName);

// „Normal“ is the reader's line height of 1.65.
enum class LineSpacing { tight, normal, wide };
inline constexpr std::array<LineSpacing, 3> lineSpacings{LineSpacing::tight, LineSpacing::normal, LineSpacing::wide};
// The line height as a multiple of the type size.
double lineHeightOf(LineSpacing spacing);

// The names on screen, in the order of the arrays above.
QStringList colourSchemeNames();
QStringList typefaceNames();
QStringList lineSpacingNames();

// The words the setting files keep ("dunkel", "hell", "sepia"; "standard",
// "atkinson-hyperlegible", "lexend"; "eng", "normal", "weit"), and back; none
// for a word that names no choice.
QString storedName(ColourScheme scheme);
QString storedName(ReaderTypeface typeface);
QString storedName(LineSpacing spacing);
std::optional<ColourScheme> colourSchemeNamed(const QString &word);
std::optional<ReaderTypeface> typefaceNamed(const QString &word);
std::optional<LineSpacing> lineSpacingNamed(const QString &word);

// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on
// white), after the relative luminance of sRGB colours.
double contrastRatio(const QColor &a, const QColor &b);

// Below this a book's own colours give way to the scheme's.
inline constexpr double readableContrast = 4.5;

} // namespace kestrava

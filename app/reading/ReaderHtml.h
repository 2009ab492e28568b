#pragma once

#include "reading/ReaderLook.h"

#include <QImage>
#include <QLatin1StringView>
#include <QSize>
#include <QString>

namespace kestrava {

// A chapter paragraph as the reader's rich-text view gets it. The view must
// never load anything from outside: every picture must carry its data, and
// nothing else may name a resource. So only pictures with a data: source stay
// (sized to fit `textWidth`, keeping their proportions), elements that load or
// run things are dropped with their content, and only attributes that change
// the look of the text are kept; a style attribute only when it cannot name a
// URL. A picture's source becomes its address at the reader's image provider
// (readerPictureUrlPrefix() and the Base64 text of the file), which decodes
// it in the process: so no picture goes through the network access and its
// rules, and the view never decodes a data: URL beside a load of its own.
// The book's own colours stay only where its text stands out at least 4.5:1
// from what it is drawn on under `scheme`; elsewhere the scheme's show.
QString readerHtml(const QString &paragraph, int textWidth, ColourScheme scheme = ColourScheme::dark);

// The image provider of the reader's pictures, and the start of their
// addresses ("image://reader-picture/").
inline constexpr QLatin1StringView readerPictureProvider("reader-picture");
QString readerPictureUrlPrefix();

// The picture whose address at the provider ends in `id` (the Base64 text of
// its file), at `requestedSize` when that is valid (a width or height of 0
// keeps the proportions); a null image when the bytes are no picture. `size`
// gets the picture's own size.
QImage readerPicture(QStringView id, QSize *size, const QSize &requestedSize);

// The colours of the sentence that is read aloud under the dark and the light
// scheme: dark text on light gold (14:1), whatever the size of the type.
inline constexpr char markBackground[] = "#ffe29a";
inline constexpr char markForeground[] = "#1b1530";

// readerHtml with the characters from `start` on, `length` of them, of the
// paragraph's spoken text (spokenText, which for a paragraph with text is its
// text as readerText gives it) in the colours of the sentence read aloud.
// The marking follows the text across the paragraph's elements; white space
// that the spoken text simplifies counts as one character.
QString markedReaderHtml(const QString &paragraph, int textWidth, qsizetype start, qsizetype length,
                         ColourScheme scheme = ColourScheme::dark);

// The paragraph's text as it reads on screen, white space simplified.
QString readerText(const QString &paragraph);

// Whether the paragraph shows pictures and no text: it is laid out without
// the extra line height of text.
bool isPictureParagraph(const QString &paragraph);

// The level (1 to 6) of a paragraph that is a heading of the book, h1 to h6
// and nothing beside it; 0 for every other paragraph.
int headingLevel(const QString &paragraph);

// What assistive technology reads of the paragraph: its text, or for a
// paragraph of pictures their alt texts, one after the other. Empty for
// pictures without alt text, which the reader leaves out of the tree.
QString spokenText(const QString &paragraph);

} // namespace kestrava

#pragma once

#include <QFont>
#include <QList>
#include <QString>

#include <functional>

namespace kestrava {

// A text of the first screen in the font it is shown in.
struct FirstScreenText
{
    QFont font;
    QString text;
};

// The texts of the overview as the application shows it at start, each in the
// font of its Text item: the title, the heading and the introduction, the
// category menu, the search field, the section cards and the legal links and
// credits (a test compares them with the screen).
QList<FirstScreenText> firstScreenTexts();

// Lays out each text in its font and draws it once into an image of its own,
// so that the fonts, their glyphs' advances and their glyph images are ready
// when the first screen is made and drawn; the fonts stay in this thread's
// font cache. Before each text it asks `goOn` whether to carry on.
void prepareTexts(const QList<FirstScreenText> &texts, const std::function<bool()> &goOn);

} // namespace kestrava

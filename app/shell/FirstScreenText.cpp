/*
 * Lays out and draws sample texts into throwaway images, so that the font and glyph work is done
 * before the first screen needs it. firstScreenTexts() pairs each text with its font, and
 * prepareTexts() works through the list for as long as its callback agrees. The application's
 * fonts must be loaded first, or a substitute family is prepared instead.
 */
#include "shell/FirstScreenText.h"

#include "catalog/Sections.h"
#include "legal/LegalTexts.h"
#include "ui/AppTheme.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

namespace kestrava {

namespace {

// The application's font at a size and weight, as a Text item with these
// font properties has it.
QFont textFont(int pixelSize, QFont::Weight weight, const QString &family = QString())
{
    QFont font = QGuiApplication::font();
    if (!family.isEmpty())
        font.setFamily(family);
    // Replaces any point size of the application font, so the size does not depend on the screen's
    // DPI.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QString sectionLabels()
{
    QString labels;
    for (YouthSection section : allYouthSections)
        labels += label(section) + QLatin1Char(' ');
    return labels;
}

} // namespace

QList<FirstScreenText> firstScreenTexts()
{
    QFont title = textFont(AppTheme::titleBarTextSize(), QFont::ExtraBold, AppTheme::headingFont());
    title.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    QString legalTitles;
    // Relies on the document values from Publisher to Licenses being consecutive.
    for (int document = LegalTexts::Publisher; document <= LegalTexts::Licenses; ++document)
        legalTitles += LegalTexts::title(document) + QLatin1Char(' ');
    return {
        {title, QStringLiteral("KESTRAVA")},
        {textFont(51, QFont::ExtraBold, AppTheme::headingFont()), QStringLiteral("Dadoro- und Rozidizazeririz")},
        {textFont(16, QFont::Normal),
         QStringLiteral("Entdecke Musik, hör dir eine Geschichte an oder such dir ein E-Book aus.")},
        {textFont(15, QFont::Bold), QStringLiteral("Übersicht ") + sectionLabels()},
        {textFont(15, QFont::Normal), QStringLiteral("Titel suchen")},
        {AppTheme::cardCaptionFont(), sectionLabels()},
        {textFont(12, QFont::Medium), legalTitles},
        {textFont(12, QFont::Normal), LegalTexts::credits()},
    };
}

// Asks goOn before each text, including the first, so an early refusal draws nothing, and a text
// once begun is finished.
void prepareTexts(const QList<FirstScreenText> &texts, const std::function<bool()> &goOn)
{
    for (const FirstScreenText &text : texts) {
        if (!goOn())
            return;
        QTextLayout layout(text.text, text.font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough to keep the whole text on the single line created here; with a narrow width
        // the rest would be left out.
        line.setLineWidth(1e6);
        layout.endLayout();
        const QSizeF size = layout.boundingRect().size();
        // An empty text would give a zero-sized image, which a painter cannot draw on, hence at
        // least one pixel each way.
        QImage image(std::max(1, qCeil(line.naturalTextWidth())), std::max(1, qCeil(size.height())),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Drawing makes the font engine produce the glyphs; the pixels themselves are discarded.
        layout.draw(&painter, QPointF(0, 0));
    }
}

} // namespace kestrava

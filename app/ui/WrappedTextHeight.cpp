#include "ui/WrappedTextHeight.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace kestrava {

namespace {

constexpr qreal unlimited = 1e9;

// Lays `text` out in lines of `lineWidth`, breaking at word boundaries or,
// for a word longer than a line, anywhere; the lines' heights added up.
qreal linesHeight(const QString &text, const QFont &font, qreal lineWidth)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        height += line.height();
    }
    layout.endLayout();
    return height;
}

bool breaksLines(const QString &text)
{
    return text.contains(u'\n') || text.contains(QChar::LineSeparator) || text.contains(QChar::ParagraphSeparator);
}

} // namespace

WrappedTextHeight::WrappedTextHeight(const QFont &font, qreal padding)
    : m_font(font)
    , m_padding(padding)
    , m_lineHeight(linesHeight(QStringLiteral("X"), font, unlimited))
{
}

qreal WrappedTextHeight::of(const QString &text, qreal width) const
{
    const qreal lineWidth = std::max<qreal>(0, width - 2 * m_padding);
    // A text that fits with room to spare is one line; most titles do.
    constexpr qreal spare = 0.5;
    if (!breaksLines(text) && QFontMetricsF(m_font).horizontalAdvance(text) < lineWidth - spare)
        return m_lineHeight + 2 * m_padding;
    // As a Text item of plain text, a line break breaks the line.
    QString lines = text;
    lines.replace(u'\n', QChar::LineSeparator);
    return linesHeight(lines, m_font, lineWidth) + 2 * m_padding;
}

} // namespace kestrava

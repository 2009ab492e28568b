#pragma once

#include <QFont>
#include <QString>

namespace kestrava {

// How high a Text item with this font, Text.Wrap and `padding` on every side
// is at a given width: the heights of its lines plus the padding above and
// below, exactly as Qt Quick lays the text out. Lets a grid know the height of
// a card that it has not created.
class WrappedTextHeight
{
public:
    WrappedTextHeight() = default;
    WrappedTextHeight(const QFont &font, qreal padding);

    qreal of(const QString &text, qreal width) const;
    // The height of a text of one line, the lowest there is.
    qreal ofOneLine() const { return m_lineHeight + 2 * m_padding; }

private:
    QFont m_font;
    qreal m_padding = 0;
    qreal m_lineHeight = 0;
};

} // namespace kestrava

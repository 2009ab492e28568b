/*
 * Serves the paragraphs as a flat list whose role values are computed from the stored source in
 * each data() call, so a new text width needs no rework of m_paragraphs, only a signal that the
 * HTML has changed.
 */
#include "reading/ReaderParagraphs.h"

#include "reading/ReaderHtml.h"

namespace kestrava {

void ReaderParagraphs::setParagraphs(const QStringList &paragraphs)
{
    beginResetModel();
    m_paragraphs = paragraphs;
    endResetModel();
}

void ReaderParagraphs::setTextWidth(int width)
{
    if (width == m_textWidth)
        return;
    m_textWidth = width;
    emit textWidthChanged();
    // Only the HTML depends on the width, so the other roles are not announced. An empty list has
    // no last row to name: rowCount() - 1 would be -1.
    if (!m_paragraphs.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {HtmlRole});
}

int ReaderParagraphs::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_paragraphs.size());
}

QVariant ReaderParagraphs::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_paragraphs.size())
        return {};
    const QString &paragraph = m_paragraphs[index.row()];
    switch (role) {
    case HtmlRole: return readerHtml(paragraph, m_textWidth);
    case TextRole: return readerText(paragraph);
    case PictureOnlyRole: return isPictureParagraph(paragraph);
    case SpokenTextRole: return spokenText(paragraph);
    case HeadingLevelRole: return headingLevel(paragraph);
    default: return {};
    }
}

QHash<int, QByteArray> ReaderParagraphs::roleNames() const
{
    return {{HtmlRole, "html"},
            {TextRole, "plainText"},
            {PictureOnlyRole, "pictureOnly"},
            {SpokenTextRole, "spokenText"},
            {HeadingLevelRole, "headingLevel"}};
}

} // namespace kestrava

/*
 * Keeps the chapter's paragraphs as they were handed in and derives HTML, plain text and the other
 * roles anew on each data() call, with no cache. The setters store width, colours or mark first
 * and then announce the affected rows, so that a view asking again gets the new state. The mark is
 * a row plus a span of its spoken text.
 */
#include "reader/ReaderParagraphs.h"

#include "reading/ReaderHtml.h"

#include <utility>

namespace kestrava {

void ReaderParagraphs::setParagraphs(const QStringList &paragraphs)
{
    beginResetModel();
    m_paragraphs = paragraphs;
    // The mark's row number counts in the old list; kept, it would mark an unrelated paragraph of
    // the new one.
    m_markedRow = -1;
    endResetModel();
}

void ReaderParagraphs::setTextWidth(int width)
{
    if (width == m_textWidth)
        return;
    m_textWidth = width;
    emit textWidthChanged();
    // An empty list has no last row to name. Width changes the HTML alone.
    if (!m_paragraphs.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {HtmlRole});
}

void ReaderParagraphs::setColourScheme(ColourScheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    if (!m_paragraphs.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {HtmlRole});
}

void ReaderParagraphs::setMark(int row, qsizetype start, qsizetype length)
{
    // A row out of range leaves the earlier mark standing.
    if (row < 0 || row >= m_paragraphs.size())
        return;
    if (row == m_markedRow && start == m_markStart && length == m_markLength)
        return;
    const int before = m_markedRow;
    m_markedRow = row;
    m_markStart = start;
    m_markLength = length;
    // From row 3 to 5, both are announced; within one row, once. A `before` of -1 is dropped in
    // rowChanged.
    if (before != row)
        rowChanged(before);
    rowChanged(row);
}

void ReaderParagraphs::clearMark()
{
    const int before = std::exchange(m_markedRow, -1);
    rowChanged(before);
}

void ReaderParagraphs::rowChanged(int row)
{
    if (row >= 0 && row < m_paragraphs.size())
        emit dataChanged(index(row), index(row), {HtmlRole, MarkedRole});
}

int ReaderParagraphs::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_paragraphs.size());
}

QVariant ReaderParagraphs::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_paragraphs.size())
        return {};
    const QString &paragraph = m_paragraphs[index.row()];
    switch (role) {
    case HtmlRole:
        // A picture paragraph's spoken text is its alt texts, which are no text in the HTML to
        // mark; MarkedRole still reports it.
        if (index.row() == m_markedRow && !isPictureParagraph(paragraph))
            return markedReaderHtml(paragraph, m_textWidth, m_markStart, m_markLength, m_scheme);
        return readerHtml(paragraph, m_textWidth, m_scheme);
    case TextRole: return readerText(paragraph);
    case PictureOnlyRole: return isPictureParagraph(paragraph);
    case SpokenTextRole: return spokenText(paragraph);
    case HeadingLevelRole: return headingLevel(paragraph);
    case MarkedRole: return index.row() == m_markedRow;
    default: return {};
    }
}

QHash<int, QByteArray> ReaderParagraphs::roleNames() const
{
    return {{HtmlRole, "html"},
            {TextRole, "plainText"},
            {PictureOnlyRole, "pictureOnly"},
            {SpokenTextRole, "spokenText"},
            {HeadingLevelRole, "headingLevel"},
            {MarkedRole, "marked"}};
}

} // namespace kestrava

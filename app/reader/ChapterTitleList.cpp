/*
 * Gives a QML view the chapter titles and the width that a chooser needs for them. setChapters
 * takes the whole book at once and picks the indices of the longest titles; widestAdvance later
 * measures those and keeps the result for one font. The rows format their title when they are
 * read.
 */
#include "reader/ChapterTitleList.h"

#include "reading/ChapterTitle.h"

#include <QFontMetricsF>

#include <algorithm>
#include <numeric>

namespace kestrava {

void ChapterTitleList::setChapters(const QList<Chapter> &chapters)
{
    const bool counted = chapters.size() != m_chapters.size();
    beginResetModel();
    m_chapters = chapters;
    m_longest.resize(m_chapters.size());
    std::iota(m_longest.begin(), m_longest.end(), 0);
    // nth_element moves the longest titles to the front without sorting them: of 1000 chapters,
    // 200 indices stay, in no set order.
    if (m_longest.size() > measuredTitles) {
        std::nth_element(m_longest.begin(), m_longest.begin() + measuredTitles, m_longest.end(),
                         [this](qsizetype a, qsizetype b) {
                             return m_chapters[a].title.size() > m_chapters[b].title.size();
                         });
        m_longest.resize(measuredTitles);
    }
    // The kept width belongs to the old chapters; the same font would otherwise still get it.
    m_measured.reset();
    endResetModel();
    if (counted)
        emit countChanged();
}

QStringList ChapterTitleList::titles() const
{
    QStringList titles;
    titles.reserve(m_chapters.size());
    for (const Chapter &chapter : m_chapters)
        titles.append(displayedChapterTitle(chapter.title));
    return titles;
}

qreal ChapterTitleList::widestAdvance(const QFont &font) const
{
    if (m_measured && m_measured->first == font)
        return m_measured->second;
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const qsizetype index : m_longest)
        widest = std::max(widest, metrics.horizontalAdvance(displayedChapterTitle(m_chapters[index].title)));
    m_measured = std::pair(font, widest);
    return widest;
}

int ChapterTitleList::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : int(m_chapters.size());
}

QVariant ChapterTitleList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != Qt::DisplayRole)
        return QVariant();
    return displayedChapterTitle(m_chapters[index.row()].title);
}

QHash<int, QByteArray> ChapterTitleList::roleNames() const
{
    return {{Qt::DisplayRole, QByteArrayLiteral("modelData")}};
}

} // namespace kestrava

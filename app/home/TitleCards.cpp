/*
 * Keeps the latest shelves and serves a list of titles to the cards. New shelves, from the catalog
 * or from setShelves, are stored first and then announced through shelvesChanged, where a subclass
 * picks its titles and hands them to show. That replaces the list in one model reset, from which
 * data answers by row.
 */
#include "home/TitleCards.h"

#include "catalog/CatalogEntryValue.h"
#include "covers/SectionInfo.h"
#include "home/ShelfLevel.h"

#include <QColor>

namespace kestrava {

void TitleCards::setCatalog(YouthCatalog *catalog)
{
    if (catalog == m_catalog)
        return;
    // Without this, switching from A to B and back to A would leave A connected twice.
    if (m_catalog)
        disconnect(m_catalog, nullptr, this, nullptr);
    m_catalog = catalog;
    // With a null catalog the last shelves stay in place.
    if (m_catalog) {
        connect(m_catalog, &YouthCatalog::changed, this, [this] {
            if (m_catalog && m_catalog->shelves() != m_shelves)
                setShelves(m_catalog->shelves());
        });
        m_shelves = m_catalog->shelves();
    }
    emit catalogChanged();
    shelvesChanged();
}

void TitleCards::setShelves(std::optional<Shelves> shelves)
{
    m_shelves = std::move(shelves);
    shelvesChanged();
}

void TitleCards::show(QList<Title> titles)
{
    if (titles == m_titles)
        return;
    // Compared before the move below overwrites the old list; three titles replaced by three
    // others reset the model without countChanged.
    const bool countChanges = titles.size() != m_titles.size();
    beginResetModel();
    m_titles = std::move(titles);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int TitleCards::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TitleCards::data(const QModelIndex &index, int role) const
{
    // Rejects rows outside the list, so the lookup below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Title &title = m_titles[index.row()];
    switch (role) {
    case TitleRole: return title.entry.title;
    case ImageRole: return title.entry.image.value_or(QUrl());
    // The colour follows the row, not the title, so a title that moves changes colour.
    case ColorRole: return QColor::fromRgba(shelfCardColor(index.row()));
    case EntryRole: return QVariant::fromValue(CatalogEntryValue(title.entry));
    case SectionRole: return sectionIndex(title.section);
    case DescriptionRole: return title.description;
    default: return {};
    }
}

QHash<int, QByteArray> TitleCards::roleNames() const
{
    return {{TitleRole, "title"}, {ImageRole, "image"},     {ColorRole, "cardColor"},
            {EntryRole, "entry"}, {SectionRole, "section"}, {DescriptionRole, "description"}};
}

} // namespace kestrava

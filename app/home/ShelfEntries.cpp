/*
 * Serves catalog entries to QML as a flat list that changes only as a whole; a card's colour
 * follows from its row, not from its entry.
 */
#include "home/ShelfEntries.h"

#include "catalog/CatalogEntryValue.h"
#include "home/ShelfLevel.h"

#include <QColor>

namespace kestrava {

void ShelfEntries::setEntries(const QList<CatalogEntry> &entries)
{
    if (entries == m_entries)
        return;
    // Compared before the old entries are gone, but signalled after the reset, when the new rows
    // can be read.
    const bool countChanges = entries.size() != m_entries.size();
    beginResetModel();
    m_entries = entries;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int ShelfEntries::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a card, and cards have no rows below them.
    return parent.isValid() ? 0 : count();
}

QVariant ShelfEntries::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CatalogEntry &entry = m_entries[index.row()];
    switch (role) {
    case TitleRole: return entry.title;
    // An entry without a cover gives an empty address.
    case ImageRole: return entry.image.value_or(QUrl());
    case ColorRole: return QColor::fromRgba(shelfCardColor(index.row()));
    case EntryRole: return QVariant::fromValue(CatalogEntryValue(entry));
    default: return {};
    }
}

QHash<int, QByteArray> ShelfEntries::roleNames() const
{
    return {{TitleRole, "title"}, {ImageRole, "image"}, {ColorRole, "cardColor"}, {EntryRole, "entry"}};
}

} // namespace kestrava

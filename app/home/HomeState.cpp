/*
 * Keeps the home screen's navigation, entry list and search in step with the catalog store. User
 * moves and store changes both end in navigate(), which runs the move, refills the entries and
 * emits signals only for what differs. Store changes pass through catalogUpdated() first, which
 * also renews the notice and hands the search its data.
 */
#include "home/HomeState.h"

#include "covers/SectionInfo.h"

namespace kestrava {

HomeState::HomeState(QObject *parent)
    : QObject(parent)
{
}

void HomeState::setCatalog(YouthCatalog *catalog)
{
    if (catalog == m_catalog)
        return;
    // The old store must be disconnected first, or its changes would still trigger
    // catalogUpdated().
    if (m_catalog)
        disconnect(m_catalog, nullptr, this, nullptr);
    m_catalog = catalog;
    if (m_catalog)
        connect(m_catalog, &YouthCatalog::changed, this, &HomeState::catalogUpdated);
    emit catalogChanged();
    // Takes over the new store's present state at once instead of waiting for its next change;
    // with null, the shelves and search data are cleared.
    catalogUpdated();
}

int HomeState::sectionIndex() const
{
    return kestrava::sectionIndex(m_navigation.section());
}

bool HomeState::refreshing() const
{
    return m_catalog && m_catalog->refreshing();
}

QString HomeState::notice() const
{
    return m_catalog ? catalogNotice(m_catalog->offline(), m_catalog->hasShelves()) : QString();
}

QString HomeState::catalogNotice(bool offline, bool hasShelves)
{
    if (!offline)
        return QString();
    return hasShelves ? QStringLiteral("Offline · Der zuletzt geladene Katalog ist verfügbar.")
                      : QStringLiteral("Der Jugendkatalog konnte nicht geladen werden.");
}

QStringList HomeState::folderNames() const
{
    QStringList names;
    for (const CategoryNode &node : level().folders)
        names.append(node.name);
    return names;
}

void HomeState::_select(int section)
{
    m_search.setQuery(QString());
    navigate([section](ShelfNavigation &navigation) { navigation.select(sectionFromIndex(section)); });
}

void HomeState::openFolder(int index)
{
    navigate([index](ShelfNavigation &navigation) { navigation.openFolder(index); });
}

void HomeState::goBack()
{
    navigate([](ShelfNavigation &navigation) { navigation.goBack(); });
}

void HomeState::openShelf(int section, const QVariantList &folderIds)
{
    QList<qint64> ids;
    for (const QVariant &id : folderIds)
        ids.append(id.toLongLong());
    // Capturing ids by reference works because navigate() runs the move before it returns.
    navigate([section, &ids](ShelfNavigation &navigation) { navigation.openShelf(sectionFromIndex(section), ids); });
}

void HomeState::catalogUpdated()
{
    // Both comparisons need the values from the previous change, so they come before the members
    // are overwritten.
    const bool refreshEnded = m_refreshing && !refreshing();
    const bool noticeChanged = notice() != m_notice;
    m_notice = notice();
    m_refreshing = refreshing();
    emit catalogStateChanged();
    // A second failed refresh leaves the text equal, but m_refreshing going from true to false
    // still announces it.
    if (!m_notice.isEmpty() && (noticeChanged || refreshEnded))
        emit noticeArrived();
    if (m_catalog)
        m_search.setCatalog(m_catalog->shelves(), m_catalog->searchIndex());
    else
        m_search.setCatalog(std::nullopt, nullptr);
    navigate([this](ShelfNavigation &navigation) {
        navigation.setShelves(m_catalog ? m_catalog->shelves() : std::nullopt);
    });
}

void HomeState::navigate(const std::function<void(ShelfNavigation &)> &move)
{
    // Copies, because the move changes m_navigation in place.
    const std::optional<YouthSection> sectionBefore = m_navigation.section();
    const ShelfLevel levelBefore = m_navigation.level();
    move(m_navigation);
    // Filled before the signals, so their receivers already find the new entries.
    m_entries.setEntries(level().entries);
    if (m_navigation.section() != sectionBefore)
        emit sectionChanged();
    if (!(level() == levelBefore))
        emit shelfChanged();
}

} // namespace kestrava

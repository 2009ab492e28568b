/*
 * Keeps the home screen's place in the catalog, a section and the path of opened folders, and
 * derives from it the level that is shown. A change of place or catalog leads to rebuild(), which
 * compares the new level with m_level before it tells anyone. Folder ids that the catalog does not
 * hold yet wait in m_pendingFolderIds and are tried again at each catalog update.
 */
#include "shell/HomeState.h"

#include "catalog/YouthCatalog.h"
#include "shell/SectionInfo.h"

namespace kestrava {

namespace {

const std::optional<Shelves> noShelves;

} // namespace

HomeState::HomeState(QObject *parent)
    : QObject(parent)
{
}

void HomeState::setCatalog(YouthCatalog *catalog)
{
    if (catalog == m_catalog)
        return;
    if (m_catalog)
        disconnect(m_catalog, nullptr, this, nullptr);
    m_catalog = catalog;
    if (m_catalog)
        connect(m_catalog, &YouthCatalog::changed, this, &HomeState::catalogUpdated);
    emit catalogChanged();
    // A catalog that is loaded already need not signal a change, so its state is taken over here.
    catalogUpdated();
}

int HomeState::sectionIndex() const
{
    return kestrava::sectionIndex(m_section);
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
    names.reserve(m_level.folders.size());
    for (const CategoryNode &node : m_level.folders)
        names.append(node.name);
    return names;
}

void HomeState::_select(int section)
{
    // Choosing a section drops the folders still waited for; a later catalog update would
    // otherwise open them in the section chosen now.
    m_pendingFolderIds.clear();
    const auto chosen = sectionFromIndex(section);
    const bool sectionChanges = chosen != m_section;
    m_section = chosen;
    m_folderPath.clear();
    if (sectionChanges)
        emit sectionChanged();
    rebuild();
}

void HomeState::openFolder(int index)
{
    if (index < 0 || index >= m_level.folders.size())
        return;
    m_pendingFolderIds.clear();
    m_folderPath.append(m_level.folders[index]);
    rebuild();
}

void HomeState::goBack()
{
    if (m_folderPath.isEmpty())
        return;
    m_pendingFolderIds.clear();
    m_folderPath.removeLast();
    rebuild();
}

void HomeState::openShelf(int section, const QVariantList &folderIds)
{
    _select(section);
    if (!m_section)
        return;
    for (const QVariant &id : folderIds)
        m_pendingFolderIds.append(id.toLongLong());
    openPendingFolders();
}

void HomeState::catalogUpdated()
{
    emit catalogStateChanged();
    openPendingFolders();
    rebuild();
}

// Opens what it can of the wished-for folders; the rest waits for the next catalog.
void HomeState::openPendingFolders()
{
    bool opened = false;
    while (m_section && !m_pendingFolderIds.isEmpty()) {
        // Each round looks one level deeper. With 4 and 9 pending, 4 is sought at the present
        // level and 9 then inside folder 4; if 9 is not there, the path stays at 4 and 9 stays
        // pending.
        const ShelfLevel level = _shelf(m_catalog ? m_catalog->shelves() : noShelves, *m_section, m_folderPath);
        const auto found = std::find_if(level.folders.cbegin(), level.folders.cend(), [this](const CategoryNode &node) {
            return node.id == m_pendingFolderIds.first();
        });
        if (found == level.folders.cend())
            break;
        m_folderPath.append(*found);
        m_pendingFolderIds.removeFirst();
        opened = true;
    }
    if (opened)
        rebuild();
}

void HomeState::rebuild()
{
    ShelfLevel level;
    if (m_section)
        level = _shelf(m_catalog ? m_catalog->shelves() : noShelves, *m_section, m_folderPath);
    m_entries.setEntries(level.entries);
    // The entries are set in either case; shelfChanged() goes out only for a level that differs.
    if (level == m_level)
        return;
    m_level = std::move(level);
    emit shelfChanged();
}

} // namespace kestrava

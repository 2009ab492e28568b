/*
 * Holds the section and the folder path, and has rebuild() derive the level after a change to them
 * or to the shelves. Folders asked for by openShelf() wait as ids; openWaitingFolders() opens them
 * from the front, at once and when new shelves come.
 */
#include "home/ShelfNavigation.h"

#include <algorithm>

namespace kestrava {

void ShelfNavigation::select(std::optional<YouthSection> section)
{
    m_waitingFolderIds.clear();
    m_section = section;
    m_folderPath.clear();
    rebuild();
}

void ShelfNavigation::openFolder(qsizetype index)
{
    if (index < 0 || index >= m_level.folders.size())
        return;
    m_waitingFolderIds.clear();
    m_folderPath.append(m_level.folders[index]);
    rebuild();
}

void ShelfNavigation::goBack()
{
    if (m_folderPath.isEmpty())
        return;
    m_waitingFolderIds.clear();
    m_folderPath.removeLast();
    rebuild();
}

void ShelfNavigation::openShelf(std::optional<YouthSection> section, QList<qint64> folderIds)
{
    // Has to come first, as select() clears the waiting ids.
    select(section);
    if (!m_section)
        return;
    m_waitingFolderIds = std::move(folderIds);
    openWaitingFolders();
}

void ShelfNavigation::setShelves(std::optional<Shelves> shelves)
{
    m_shelves = std::move(shelves);
    rebuild();
    openWaitingFolders();
}

void ShelfNavigation::openWaitingFolders()
{
    while (m_section && !m_waitingFolderIds.isEmpty()) {
        const qint64 id = m_waitingFolderIds.first();
        const auto found = std::find_if(m_level.folders.cbegin(), m_level.folders.cend(),
                                        [id](const CategoryNode &node) { return node.id == id; });
        // Not on the shelves yet: this id and those behind it wait for the next setShelves().
        if (found == m_level.folders.cend())
            return;
        m_folderPath.append(*found);
        m_waitingFolderIds.removeFirst();
        // The next id is sought in the new level: of {3, 7}, 7 among the subfolders of 3.
        rebuild();
    }
}

void ShelfNavigation::rebuild()
{
    m_level = m_section ? _shelf(m_shelves, *m_section, m_folderPath) : ShelfLevel{};
}

} // namespace kestrava

#pragma once

#include "catalog/CatalogRecords.h"
#include "home/ShelfLevel.h"

#include <QList>

#include <optional>

namespace kestrava {

// Where the home screen stands: the selected section (none for the overview)
// and the open folder within it, and the shelf level that follows from them
// and the latest shelves. Folder levels are not screens; moving between them
// only changes the folder path.
class ShelfNavigation
{
public:
    const std::optional<YouthSection> &section() const { return m_section; }
    const CategoryPath &folderPath() const { return m_folderPath; }
    const ShelfLevel &level() const { return m_level; }

    // Shows the section's top level, or the overview for none.
    void select(std::optional<YouthSection> section);
    // Opens the subfolder at `index` of the level's folders.
    void openFolder(qsizetype index);
    // Goes up one folder.
    void goBack();
    // Selects `section` and opens the folders with these ids one below the
    // other, each as soon as the shelves hold it. Any move of the user's drops
    // what is still waiting.
    void openShelf(std::optional<YouthSection> section, QList<qint64> folderIds);
    // New shelves (or none): the open folder stays, matched by id.
    void setShelves(std::optional<Shelves> shelves);

private:
    void openWaitingFolders();
    void rebuild();

    std::optional<Shelves> m_shelves;
    std::optional<YouthSection> m_section;
    CategoryPath m_folderPath;
    QList<qint64> m_waitingFolderIds;
    ShelfLevel m_level;
};

} // namespace kestrava

/*
 * Derives one folder level from the flat list of a section. The folders are read off the entries'
 * category paths: a path that begins with the open folder's path either ends there, which files
 * the entry in it, or goes on, and its next node is a subfolder.
 */
#include "home/ShelfLevel.h"

#include <QHash>

namespace kestrava {

bool beginsHere(const CategoryPath &folderPath, const CategoryPath &path)
{
    if (path.size() < folderPath.size())
        return false;
    for (qsizetype i = 0; i < folderPath.size(); ++i) {
        if (path[i].id != folderPath[i].id)
            return false;
    }
    return true;
}

ShelfLevel _shelf(const std::optional<Shelves> &shelves, YouthSection section, const CategoryPath &folderPath)
{
    ShelfLevel level;
    const qsizetype depth = folderPath.size();
    level.title = depth == 0 ? label(section) : folderPath.last().name;
    // With the path [A, B] the title is B and the button says A; with [A] it says the section's
    // label.
    if (depth == 1)
        level.backLabel = label(section);
    else if (depth > 1)
        level.backLabel = folderPath[depth - 2].name;

    // nothingAvailable stays false here, which tells "not loaded" from "empty".
    if (!shelves)
        return level;

    // Insertion-ordered: a folder keeps the place where its id was first met.
    QList<qint64> folderOrder;
    QHash<qint64, CategoryNode> foldersById;
    for (const ShelfItem &item : (*shelves)[section]) {
        bool filedHere = false;
        for (const CategoryPath &path : item.paths) {
            if (!beginsHere(folderPath, path))
                continue;
            if (path.size() == depth) {
                // Only noted, so that an entry with several paths to this folder is added once.
                filedHere = true;
                continue;
            }
            const CategoryNode &node = path[depth];
            if (!foldersById.contains(node.id))
                folderOrder.append(node.id);
            // A later node with the same id replaces the earlier one, name included, but not its
            // place.
            foldersById.insert(node.id, node);
        }
        if (filedHere)
            level.entries.append(item.post);
    }
    for (qint64 id : folderOrder)
        level.folders.append(foldersById.value(id));
    level.nothingAvailable = level.folders.isEmpty() && level.entries.isEmpty();
    return level;
}

QRgb shelfCardColor(qsizetype position)
{
    // The sections' colours in turn, whatever the section.
    return youthSections[std::size_t(position) % youthSectionCount].cardColor;
}

} // namespace kestrava

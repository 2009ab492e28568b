#pragma once

#include "catalog/CatalogRecords.h"

#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

namespace kestrava {

// One folder level of a section's shelf: what the shelf shows for the open
// folder. Computed afresh from the catalog's shelves whenever they or the open
// folder change.
struct ShelfLevel
{
    // The label of the back button (the folder one level up), only below the top level.
    std::optional<QString> backLabel;
    // The open folder's name, or the section's label at the top level.
    QString title;
    // The folders directly below the open folder, in the order in which they were first met.
    QList<CategoryNode> folders;
    // The entries filed directly in the open folder, each once, in shelf order.
    QList<CatalogEntry> entries;
    // Nothing to show although a catalog is loaded.
    bool nothingAvailable = false;

    bool operator==(const ShelfLevel &) const = default;
};

// Whether `path` lies in or below the folder `folderPath`; folders are matched by id only.
bool beginsHere(const CategoryPath &folderPath, const CategoryPath &path);

// Builds the level of `section` at `folderPath` (topmost folder first; empty for
// the section's top level). Without shelves (no catalog loaded yet) the level
// holds only its title.
ShelfLevel _shelf(const std::optional<Shelves> &shelves, YouthSection section, const CategoryPath &folderPath);

// The colour of the shelf card at `position` in its grid; the colours cycle.
QRgb shelfCardColor(qsizetype position);

} // namespace kestrava

#pragma once

#include "catalog/Sections.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

namespace kestrava {

// Immutable values that carry the catalog through the application. They are
// built once by the parsers and only read afterwards; the lists are implicitly
// shared, so copies are cheap. Every URL in them has passed the URL acceptance
// rule of the catalog parser (https on one of the operator's hosts).

struct Track
{
    qint64 startMs = 0; // offset from the start of the file, >= 0
    QString title;      // trimmed, never empty

    bool operator==(const Track &) const = default;
};

struct AudioSource
{
    std::optional<qint64> durationMs; // >= 1; only on the source that carries the track list
    std::optional<QString> title;
    QList<Track> tracks; // ascending by startMs
    QUrl url;

    bool operator==(const AudioSource &) const = default;
};

struct CategoryNode
{
    qint64 id = 0;
    QString name;

    bool operator==(const CategoryNode &) const = default;
};

// Folders from the topmost one below the section down to the entry's folder;
// empty when the entry sits directly in the section.
using CategoryPath = QList<CategoryNode>;

struct CatalogEntry
{
    QUrl article;
    QList<AudioSource> audio; // in order of first appearance, unique by url
    std::optional<QUrl> epub;
    std::optional<QUrl> image;
    QString imageDescription;
    QList<CategoryPath> musicPaths;
    QString slug; // matches ^[a-z0-9-]+$, safe as a file name
    QString summary;
    QString title; // never empty
    QList<CategoryPath> youthPaths;

    bool operator==(const CatalogEntry &) const = default;
};

struct ShelfItem
{
    QList<CategoryPath> paths; // never empty
    CatalogEntry post;

    bool operator==(const ShelfItem &) const = default;
};

// A folder as the catalog document's folder table describes it; used while shelves are built.
struct FolderInfo
{
    qint64 parent = 0; // id of the parent folder or of the section
    QString title;

    bool operator==(const FolderInfo &) const = default;
};

// The items of every youth section; always holds all of them, in section order.
class Shelves
{
public:
    Shelves() = default;

    const QList<ShelfItem> &operator[](YouthSection section) const { return m_items[sectionPosition(section)]; }
    QList<ShelfItem> &operator[](YouthSection section) { return m_items[sectionPosition(section)]; }

    bool operator==(const Shelves &) const = default;

private:
    PerSection<QList<ShelfItem>> m_items;
};

} // namespace kestrava

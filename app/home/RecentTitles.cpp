/*
 * Finds the recent titles in two steps: scan() reads and sorts the two folders on a worker thread,
 * and titlesFrom() then matches the result with the shelves. The coroutine look() joins both.
 * refresh() is the way in for the catalog, the keeper and QML, and lets no second look() start
 * while one is running. scan() is static and gets the folder names as arguments, so the worker
 * touches no member of the object.
 */
#include "home/RecentTitles.h"

#include "audio/ListeningProgress.h"
#include "audio/TrackArithmetic.h"
#include "core/FileOperations.h"
#include "core/FileSystemError.h"
#include "core/Slug.h"
#include "reading/ReadingProgress.h"

#include <QCoroFuture>
#include <QDir>
#include <QHash>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRecent, "kestrava.recent")

namespace kestrava {

namespace {

// The files "slug.json" of a folder with their bytes and times, for `decode`
// to say what they keep.
template<typename Decode>
void scanFolder(const QString &folder, YouthSection section, Decode decode, QList<RecentTitles::Kept> &kept)
{
    // A folder that does not exist gives an empty list, so nothing kept yet is no special case.
    const QFileInfoList found = QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
    for (const QFileInfo &file : found) {
        const QString slug = file.completeBaseName();
        if (!isSlug(slug))
            continue;
        // The try stands inside the loop: an unusable file costs its own title, and the scan goes
        // on with the next one.
        try {
            // A kept place is a few dozen bytes; anything else is no such file.
            const std::optional<QByteArray> bytes = files::readDataFile(file.filePath(), files::smallFileLimit);
            if (!bytes)
                continue;
            // The file's modification time counts as the moment of keeping, and with it decides
            // the place in the row.
            RecentTitles::Kept title{section, slug, file.lastModified().toUTC(), std::nullopt};
            // `decode` may fill in title.place and tells by its result whether the file counts at
            // all.
            if (decode(*bytes, file.filePath(), title))
                kept.append(title);
        } catch (const UnusableFileError &error) {
            qCInfo(lcRecent).noquote() << QStringLiteral("Gemerkte Stelle wird nicht gelesen: ") + error.toString();
        } catch (const FileSystemError &) {
            // A file that cannot be read keeps nothing to show.
        }
    }
}

} // namespace

RecentTitles::RecentTitles(QObject *parent)
    : TitleCards(parent)
{
}

void RecentTitles::setKeeper(ListeningKeeper *keeper)
{
    if (keeper == m_keeper)
        return;
    if (m_keeper)
        disconnect(m_keeper, nullptr, this, nullptr);
    m_keeper = keeper;
    // Setting a keeper reads nothing by itself; the next place it saves does.
    if (m_keeper)
        connect(m_keeper, &ListeningKeeper::kept, this, &RecentTitles::refresh);
    emit keeperChanged();
}

void RecentTitles::setFolders(QString listening, QString reading)
{
    m_listeningFolder = std::move(listening);
    m_readingFolder = std::move(reading);
}

void RecentTitles::refresh()
{
    if (m_looking) {
        // Calls that come during one pass merge into a single further pass of the loop in look().
        m_lookAgain = true;
        return;
    }
    look();
}

bool RecentTitles::knowsFolders()
{
    // Both folders have to be set: if one is empty, both are replaced by those of the data folder.
    // They then stay in the members and are not asked for again.
    if (!m_listeningFolder.isEmpty() && !m_readingFolder.isEmpty())
        return true;
    try {
        m_listeningFolder = ListeningProgress::folder();
        m_readingFolder = ReadingProgress::folder();
        return true;
    } catch (const FileSystemError &) {
        // Without a data folder nothing is kept.
        return false;
    }
}

QCoro::Task<void> RecentTitles::look()
{
    if (!shelves() || !knowsFolders()) {
        show({});
        // Emitted on this path too, so that whoever waits for the end of a refresh hears of it
        // without a catalog as well.
        emit updated();
        co_return;
    }
    // The object may be destroyed while the worker reads. The guard lives in the coroutine, so it
    // can be asked after the wait before any member is touched.
    const QPointer<RecentTitles> self(this);
    m_looking = true;
    do {
        // Cleared before the scan starts: a refresh() during the scan sets it again, and the loop
        // condition sees that. Clearing it after the wait would lose the request.
        m_lookAgain = false;
        // The folder names are copied into the task, so setFolders() may change the members
        // meanwhile; a further pass takes the new ones.
        QFuture<QList<Kept>> scanning = QtConcurrent::run(&RecentTitles::scan, m_listeningFolder, m_readingFolder);
        const QList<Kept> kept = co_await scanning;
        if (!self)
            co_return;
        // The shelves are asked for again because they may have been replaced or dropped during
        // the wait.
        show(shelves() ? titlesFrom(kept, *shelves()) : QList<Title>());
    } while (m_lookAgain);
    m_looking = false;
    emit updated();
}

QList<RecentTitles::Kept> RecentTitles::scan(const QString &listeningFolder, const QString &readingFolder)
{
    QList<Kept> kept;
    // The places kept by slug, in the section of their kind.
    static constexpr std::optional<YouthSection> listened = firstSection(
        [](const SectionDescriptor &section) { return section.keepsListeningPlace; });
    static constexpr std::optional<YouthSection> read = firstSection(
        [](const SectionDescriptor &section) { return section.media == SectionMedia::books; });
    // Lets the two values be dereferenced below without a check at run time.
    static_assert(listened && read);
    scanFolder(
        listeningFolder, *listened,
        [](const QByteArray &bytes, const QString &, Kept &title) {
            // The position is kept for titlesFrom(), which needs it for the card's text; for a
            // book it is enough that the file decodes.
            title.place = ListeningProgress::decode(bytes);
            return title.place.has_value();
        },
        kept);
    scanFolder(
        readingFolder, *read,
        [](const QByteArray &bytes, const QString &path, Kept &) {
            return ReadingProgress::decode(bytes, path).has_value();
        },
        kept);
    // The most recent first; of two at the same moment the one of the first section, then by slug.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) {
        if (a.savedAt != b.savedAt)
            return a.savedAt > b.savedAt;
        if (a.section != b.section)
            return a.section < b.section;
        return a.slug < b.slug;
    });
    return kept;
}

QList<RecentTitles::Title> RecentTitles::titlesFrom(const QList<Kept> &kept, const Shelves &shelves)
{
    // Looked up per section, so that the same slug in two sections stays two titles. The pointers
    // lead into `shelves` and serve only within this call; the titles get copies of the entries.
    PerSection<QHash<QString, const CatalogEntry *>> bySlug;
    for (YouthSection section : allYouthSections) {
        for (const ShelfItem &item : shelves[section])
            bySlug[sectionPosition(section)].insert(item.post.slug, &item.post);
    }

    QList<Title> titles;
    for (const Kept &title : kept) {
        // Counts the titles taken, not the places looked at: if the first two of eight places have
        // left the catalog, the other six still fill the row.
        if (titles.size() == maximum)
            break;
        const CatalogEntry *entry = bySlug[sectionPosition(title.section)].value(title.slug);
        if (!entry)
            continue;
        const QString itemName = descriptor(title.section).itemName.toString();
        if (descriptor(title.section).keepsListeningPlace) {
            // A story is left out as well if its place no longer leads to a file among the entry's
            // present audio.
            if (!title.place || !resumableFile(*title.place, entry->audio))
                continue;
            // A place without a name is described by its time instead.
            const std::optional<QString> named = namedPlace(*title.place, entry->audio);
            titles.append({*entry, title.section,
                           named ? itemName + QStringLiteral(", weiterhören: ") + *named
                                 : itemName + QStringLiteral(", weiterhören bei ") + _time(title.place->positionMs)});
        } else {
            titles.append({*entry, title.section, itemName + QStringLiteral(", weiterlesen")});
        }
    }
    return titles;
}

} // namespace kestrava

/*
 * Measures and frees the disk space of covers, e-books and offline titles. Folder work runs in
 * free functions on worker threads that get only paths and return plain values; the coroutines
 * measureAll and clearKind await them and alone write the results into the members. Both hold a
 * QPointer to the object, since it may be destroyed during an await, and test it before they touch
 * a member again. One measurement and one deletion may overlap, and each deletion ends by asking
 * for a new measurement.
 */
#include "settings/StorageSpace.h"

#include "core/DataFolder.h"
#include "core/ErrorText.h"
#include "core/FileSystemError.h"
#include "ebook/BookCache.h"
#include "offline/OfflineAlbums.h"

#include <QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcStorage, "kestrava.settings.storage")

namespace kestrava {

namespace {

// The bytes of the regular files below `folder` (links are not followed); 0 for no folder.
qint64 folderBytes(const QString &folder, const QStringList &patterns = {})
{
    if (folder.isEmpty())
        return 0;
    qint64 total = 0;
    QDirIterator files(folder, patterns, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        total += files.fileInfo().size();
    }
    return total;
}

struct Measured
{
    qint64 covers = 0;
    qint64 books = 0;
    qint64 offline = 0;
    // Stays unset when no existing folder or no ready disk is found, which differs from a full
    // disk with 0 bytes.
    std::optional<qint64> free;
};

Measured measureFolders(const QString &covers, const QString &books, const QString &offline, const QString &disk)
{
    Measured measured;
    measured.covers = folderBytes(covers);
    measured.books = folderBytes(books, {QStringLiteral("*.epub")});
    measured.offline = folderBytes(offline);
    // The disk is the one of the data folder, which may not exist yet: its nearest existing parent's.
    QString existing = disk;
    // For /a/b/data where only /a exists, the path goes to /a/b and then /a. A missing root is its
    // own parent; it becomes empty, which ends the loop.
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        existing = parent == existing ? QString() : parent;
    }
    if (!existing.isEmpty()) {
        const QStorageInfo storage(existing);
        if (storage.isValid() && storage.isReady())
            measured.free = storage.bytesAvailable();
    }
    return measured;
}

// Deletes everything inside `folder` but the folder itself; whether all of it went.
bool emptyFolder(const QString &folder)
{
    const QDir dir(folder);
    // The test for an empty path must stay: QDir takes one as the working directory, whose
    // contents would then be deleted.
    if (folder.isEmpty() || !dir.exists())
        return true;
    bool all = true;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link to a folder is removed as a link; going into it would delete files outside
        // `folder`.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                                 : QFile::remove(entry.filePath());
        all = all && removed;
    }
    return all;
}

// Deletes the local copies of the books ("*.epub") in `folder`; whether all of them went.
bool removeBooks(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return true;
    bool all = true;
    const QFileInfoList books = dir.entryInfoList({QStringLiteral("*.epub")}, QDir::Files | QDir::Hidden | QDir::System);
    // The removal stands left of the &&, so one file that cannot be deleted does not keep the
    // later ones from being tried.
    for (const QFileInfo &book : books)
        all = QFile::remove(book.filePath()) && all;
    return all;
}

// Turns the unknown data folder into an empty path, which the callers here read as "no folder".
QString dataFolderOrEmpty()
{
    try {
        return appDataDirectory();
    } catch (const FileSystemError &) {
        return QString();
    }
}

} // namespace

StorageSpace::StorageSpace(QObject *parent)
    : QObject(parent)
{
}

void StorageSpace::setBooks(BookCache *books)
{
    if (books == m_books)
        return;
    m_books = books;
    emit inputsChanged();
}

void StorageSpace::setOfflineAlbums(OfflineAlbums *albums)
{
    m_offline = albums;
    // Tells a store set to null from one never set: null switches the offline part off, while an
    // unset one falls back to the application's store.
    m_offlineSet = true;
    emit inputsChanged();
}

OfflineAlbums *StorageSpace::offlineAlbums() const
{
    if (m_offlineSet)
        return m_offline;
    OfflineAlbums &application = OfflineAlbums::forApplication();
    return application.enabled() && !application.directory().isEmpty() ? &application : nullptr;
}

bool StorageSpace::offlineEnabled() const
{
    return offlineAlbums() != nullptr;
}

QString StorageSpace::coverFolder() const
{
    if (!m_coverFolder.isEmpty())
        return m_coverFolder;
    const QString data = dataFolderOrEmpty();
    // The folder of the covers' disk cache (ApplicationEntry).
    return data.isEmpty() ? QString() : data + QStringLiteral("/Titelbilder");
}

QString StorageSpace::bookFolder() const
{
    if (!m_bookFolder.isEmpty())
        return m_bookFolder;
    return m_books ? m_books->directory() : QString();
}

QString StorageSpace::sizeText(std::optional<qint64> bytes)
{
    if (!bytes)
        return QStringLiteral("wird berechnet …");
    // Units are decimal: 999999999 bytes still go to megabytes, and 1234567890 become "1,2 GB".
    if (*bytes < 1000 * 1000 * 1000)
        return megabytes(*bytes);
    static const QLocale german(QLocale::German, QLocale::Germany);
    return german.toString(double(*bytes) / 1e9, 'f', 1) + QStringLiteral(" GB");
}

void StorageSpace::measure()
{
    if (m_measuring) {
        // However many requests arrive during a measurement, they add up to a single further pass.
        m_measureAgain = true;
        return;
    }
    measureAll();
}

QCoro::Task<void> StorageSpace::measureAll()
{
    const QPointer<StorageSpace> self(this);
    m_measuring = true;
    // Counts measurements and deletions together, so `busy` ends only when both are over.
    ++m_running;
    emit changed();
    do {
        // Cleared before the folders are looked up, so a request during the await below leads to
        // another pass, which sees folders changed meanwhile.
        m_measureAgain = false;
        OfflineAlbums *albums = offlineAlbums();
        const QString covers = coverFolder();
        const QString books = bookFolder();
        const QString offline = albums ? albums->directory() : QString();
        // Without a data folder the free space is that of the book folder's disk, or else of the
        // cover folder's.
        const QString disk = dataFolderOrEmpty().isEmpty() ? (books.isEmpty() ? covers : books) : dataFolderOrEmpty();
        QFuture<Measured> measuring = QtConcurrent::run(&measureFolders, covers, books, offline, disk);
        const Measured measured = co_await measuring;
        if (!self)
            co_return;
        m_coverBytes = measured.covers;
        m_bookBytes = measured.books;
        m_offlineBytes = measured.offline;
        m_freeBytes = measured.free;
    } while (m_measureAgain);
    m_measuring = false;
    --m_running;
    emit changed();
    emit measured();
}

void StorageSpace::clear(Kind kind)
{
    if (!m_clearing)
        clearKind(kind);
}

QCoro::Task<void> StorageSpace::clearKind(Kind kind)
{
    const QPointer<StorageSpace> self(this);
    ++m_running;
    m_clearing = true;
    m_problem.clear();
    emit changed();
    QString problem;
    if (kind == Covers || kind == Books) {
        const QString folder = kind == Covers ? coverFolder() : bookFolder();
        QFuture<bool> deleting = kind == Covers ? QtConcurrent::run(&emptyFolder, folder)
                                                : QtConcurrent::run(&removeBooks, folder);
        const bool all = co_await deleting;
        if (!all)
            problem = kind == Covers ? QStringLiteral("Nicht alle Titelbilder konnten gelöscht werden.")
                                     : QStringLiteral("Nicht alle E-Books konnten gelöscht werden.");
    } else if (const QPointer<OfflineAlbums> albums = offlineAlbums()) {
        QCoro::Task<void> reading = albums->ready();
        co_await reading;
        const QStringList slugs = albums ? albums->savedSlugs() : QStringList();
        for (const QString &slug : slugs) {
            // The store can vanish while an earlier removal is awaited, so it is tested before
            // each title.
            if (!albums)
                break;
            // The try is inside the loop so that one title that fails does not stop the removal of
            // the rest.
            try {
                albums->cancel(slug);
                QCoro::Task<void> removing = albums->remove(slug);
                co_await removing;
            } catch (...) {
                qCInfo(lcStorage).noquote()
                    << "Offline-Titel konnte nicht gelöscht werden: " + errorText(std::current_exception());
                problem = QStringLiteral("Nicht alle Offline-Titel konnten gelöscht werden.");
            }
        }
    }
    if (!self)
        co_return;
    if (!problem.isEmpty())
        qCInfo(lcStorage).noquote() << problem;
    // The state is settled before the signals go out, so a slot connected to them already sees the
    // result and may start the next deletion.
    m_problem = problem;
    m_clearing = false;
    --m_running;
    emit changed();
    emit freed(kind);
    // A measurement still running may have counted files that are now gone; this call then makes
    // it do another pass.
    measure();
}

} // namespace kestrava

/*
 * Keeps album audio on this computer and tells the application what of it is there. A first scan
 * reads the manifests of the album folders into m_albums, and saves and local lookups wait for it.
 * save() registers a Job, which runJob drives through saveAlbum: ask for the lengths, check the
 * free space, download in parallel lanes, then put the manifest in order and tidy the folder. The
 * Job is shared by its coroutines, which hold the store only through a QPointer, so a save can
 * wind down after the store is gone. notify() follows changes to the albums, jobs and failures.
 */
#include "offline/OfflineAlbums.h"

#include "catalog/FormatError.h"
#include "core/AtomicSave.h"
#include "core/DataFolder.h"
#include "core/ErrorText.h"
#include "core/FileOperations.h"
#include "core/FileSystemError.h"
#include "core/OrderedWrites.h"
#include "core/PendingWork.h"
#include "core/Slug.h"
#include "net/Deployment.h"
#include "net/NetworkErrors.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QSet>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

// The category string is the one the download code uses, so one logging rule covers both. The
// variable needs a different name, because each macro defines a global function.
Q_LOGGING_CATEGORY(lcOffline, "kestrava.offline")

#ifndef KESTRAVA_OFFLINE_AUDIO
#define KESTRAVA_OFFLINE_AUDIO 1
#endif

namespace kestrava {

namespace {

// A manifest names a few files; anything far larger is no manifest of ours.
constexpr qint64 largestManifest = 1024 * 1024;

QString pathIn(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// The manifest of one album folder with the files that lie there whole, or
// none when it has none or no such file.
std::optional<AlbumManifest> readAlbum(const QString &folder)
{
    std::optional<QByteArray> bytes;
    try {
        bytes = files::readDataFile(pathIn(folder, QLatin1String(manifestName)), largestManifest);
    } catch (const FileSystemError &error) {
        // A read error counts as no album, so the scan goes on with the other folders. readAlbums
        // still sees that album.json exists and does not delete the folder.
        qCInfo(lcOffline).noquote() << "Offline-Album kann nicht gelesen werden: " + error.toString();
        return std::nullopt;
    }
    std::optional<AlbumManifest> manifest = bytes ? AlbumManifest::decode(*bytes) : std::nullopt;
    if (!manifest)
        return std::nullopt;
    // A file that is missing or of another length is not saved.
    manifest->files.removeIf([&folder](const SavedFile &saved) {
        // Only the copy in memory loses the entry. If the manifest says 5000 bytes and 4999 are on
        // disk, the file counts as missing, and the next save fetches it again.
        const QFileInfo audio(pathIn(folder, saved.file));
        return !audio.isFile() || audio.size() != saved.size;
    });
    if (manifest->files.isEmpty())
        return std::nullopt;
    return manifest;
}

// Every album folder of `directory` with its manifest. A folder with neither
// a manifest nor the part of a download is what a removal cut short left: it goes.
QHash<QString, AlbumManifest> readAlbums(const QString &directory)
{
    QHash<QString, AlbumManifest> albums;
    const QFileInfoList folders = QDir(directory).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        // Folders whose names are no slugs are neither listed nor deleted.
        if (!isSlug(folder.fileName()))
            continue;
        if (std::optional<AlbumManifest> manifest = readAlbum(folder.filePath())) {
            albums.insert(folder.fileName(), std::move(*manifest));
            continue;
        }
        const QDir album(folder.filePath());
        const bool hasManifest = album.exists(QLatin1String(manifestName));
        // Only the description files count as parts: leftOver() cannot go on from a part without
        // one, so such a part is no reason to keep the folder.
        const bool hasParts =
            !album.entryList({QStringLiteral("*") + QLatin1String(partInfoEnding)}, QDir::Files).isEmpty();
        if (!hasManifest && !hasParts) {
            try {
                files::removeFolder(folder.filePath());
            } catch (const FileSystemError &error) {
                qCInfo(lcOffline).noquote() << "Offline-Reste konnten nicht gelöscht werden: " + error.toString();
            }
        }
    }
    return albums;
}

// Removes the files of an album folder that the manifest does not name and
// that belong to no download of `keep`.
void removeStrayFiles(const QString &folder, const AlbumManifest &manifest)
{
    // The manifest does not list itself, so its name is added by hand. Parts of downloads are
    // deleted as well, so no download may still be writing into this folder.
    QSet<QString> named{QLatin1String(manifestName)};
    for (const SavedFile &file : manifest.files)
        named.insert(file.file);
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        if (!named.contains(name))
            QFile::remove(pathIn(folder, name));
    }
}

// First step of a removal. The folder is flushed before the audio goes, so that a removal cut
// short leaves audio without a manifest rather than a manifest naming deleted files. A manifest
// that is already missing is no error.
void removeManifest(const QString &folder)
{
    const QString file = pathIn(folder, QLatin1String(manifestName));
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw FileSystemError(QStringLiteral("Datei konnte nicht gelöscht werden"), file, files::lastErrorCode());
    files::flushFolder(folder);
}

// The nearest folder at or above `path` that exists, for the disk it lies on.
QString existingFolder(QString path)
{
    // With only "/data" present, "/data/Offline/some-album" climbs by way of "/data/Offline" to
    // "/data". A root is its own parent, and the check for that ends the loop when even the root
    // does not exist.
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}

// What remains of the reason for a message that names the download it comes from.
QString reasonOf(const QString &message)
{
    // This is the opening that AudioDownloadError gives its message. savingFailureText puts its
    // own words in front, so only the rest is wanted; a message without the prefix passes
    // unchanged.
    const QString prefix = QStringLiteral("Audio-Download: ");
    return message.startsWith(prefix) ? message.mid(prefix.size()) : message;
}

// Runs `work` for each of `items`, at most `parallel` at a time. The first
// failure calls the others off through `abort` and is rethrown once all have
// ended; a call-off is reported as SaveCancelled.
struct Lanes
{
    QList<QUrl> items;
    qsizetype next = 0;
    std::function<QCoro::Task<void>(QUrl)> work;
    std::shared_ptr<DownloadAbort> abort;
    std::exception_ptr failure;
};

// Needs a failure that is set, since rethrowing a null exception_ptr is undefined. Both callers
// test for that first.
bool isCancellation(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SaveCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Takes items until none are left, one has failed or the save is called off. Failures of the work
// are stored in the shared Lanes instead of leaving the coroutine, so forEachAtMost can await the
// lanes one after another without missing any.
QCoro::Task<void> lane(std::shared_ptr<Lanes> lanes)
{
    while (!lanes->failure && !lanes->abort->requested() && lanes->next < lanes->items.size()) {
        // The index moves on before the first wait, so no other lane can take the same item. The
        // lanes only take turns at co_await, which is why the counter needs no lock.
        const QUrl url = lanes->items[lanes->next++];
        std::exception_ptr failed;
        try {
            QCoro::Task<void> working = lanes->work(url);
            co_await working;
        } catch (...) {
            failed = std::current_exception();
        }
        if (failed) {
            // The first real failure is the one to report, not the call-offs it causes.
            if (!lanes->failure || (isCancellation(lanes->failure) && !isCancellation(failed)))
                lanes->failure = failed;
            // The failure is stored before this call, because cancelling a stream can resume
            // another lane at once. That lane then ends with SaveCancelled, which the test above
            // keeps from replacing the cause.
            lanes->abort->request();
        }
    }
}

// A lane starts as soon as it is called and runs to its first wait. With three items and
// `parallel` 2, two begin here and the third goes to the lane that is free first. A `parallel` of
// 0 or less still gives one lane, and surplus lanes end at once.
QCoro::Task<void> forEachAtMost(int parallel, QList<QUrl> items, std::function<QCoro::Task<void>(QUrl)> work,
                                std::shared_ptr<DownloadAbort> abort)
{
    auto lanes = std::make_shared<Lanes>(Lanes{std::move(items), 0, std::move(work), std::move(abort), {}});
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < std::max(1, parallel); ++i)
        running.push_back(lane(lanes));
    // Every lane is awaited even after a failure: the caller cleans the folder next, and no
    // download may still be writing there.
    for (QCoro::Task<void> &task : running)
        co_await task;
    if (lanes->failure)
        std::rethrow_exception(lanes->failure);
    // Reached also with an empty list, or when the call-off came after the last item had ended.
    // Without it, a save that was called off would carry on as if complete.
    if (lanes->abort->requested())
        throw SaveCancelled();
}

} // namespace

NotEnoughSpace::NotEnoughSpace(qint64 needed, qint64 reserve, qint64 available)
    : Failure(QStringLiteral("Nicht genug Speicherplatz: gebraucht werden %1 und %2 Reserve, frei sind %3.")
                  .arg(megabytes(needed), megabytes(reserve), megabytes(available)))
{
}

// Decimal megabytes with German separators: 12345678 bytes give "12,3 MB", and 1234500000 give
// "1.234,5 MB".
QString megabytes(qint64 bytes)
{
    static const QLocale german(QLocale::German, QLocale::Germany);
    return german.toString(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

// The text shown to the user. AudioDownloadError must be caught before HttpError, its base class,
// or its own wording would never be reached. A 404 gives "Speichern fehlgeschlagen: Der Server
// antwortet mit HTTP 404." The failure must not be null.
QString savingFailureText(const std::exception_ptr &failure)
{
    const QString failed = QStringLiteral("Speichern fehlgeschlagen: ");
    try {
        std::rethrow_exception(failure);
    } catch (const NotEnoughSpace &error) {
        return error.message();
    } catch (const FileSystemError &error) {
        // The disk can fill up in spite of the check in saveAlbum, which is skipped when the free
        // space is unknown and cannot foresee what else gets written meanwhile.
        if (files::isDiskFull(error.osErrorCode()))
            return QStringLiteral("Nicht genug Speicherplatz");
        return failed + QStringLiteral("Die Datei konnte auf diesem Computer nicht gespeichert werden.");
    } catch (const AudioDownloadError &error) {
        return failed + QStringLiteral("Der Server antwortet mit HTTP %1.").arg(error.statusCode());
    } catch (const HttpError &error) {
        return failed + reasonOf(error.message()) + QLatin1Char('.');
    } catch (const TimeoutError &error) {
        return failed + error.message() + QLatin1Char('.');
    } catch (const ConnectionError &) {
        return failed + QStringLiteral("Keine Verbindung zum Server.");
    } catch (const FormatError &) {
        return failed + QStringLiteral("Die Datei kam unvollständig an.");
    } catch (...) {
        return failed + errorText(failure);
    }
}

// One save of an album: everything it needs, so that it can end without the store.
struct OfflineAlbums::Job
{
    CatalogEntry entry;
    QString folder;
    AudioDownloadOptions download;
    Options options;
    // The album's manifest as this save has made it so far.
    AlbumManifest manifest;
    std::shared_ptr<DownloadAbort> abort = std::make_shared<DownloadAbort>();
    // Called off by the user, a removal or the end of the program, not by a failure.
    bool calledOff = false;
    // Serves the length requests only; fetch() makes a client for each file.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> network;
    OrderedWrites writes;
    // The files to fetch, in album order, with their announced lengths.
    QList<QUrl> missing;
    // A URL not asked about yet and one whose length the server did not tell both read as none.
    QHash<QUrl, std::optional<qint64>> sizes;
    // Bytes on disk of the files in flight.
    QHash<QUrl, qint64> onDisk;
    Progress progress;
    // Set once all lengths have been asked for. Until then updateProgress leaves the total alone,
    // so no total is shown that still grows.
    bool sized = false;
    // Finished by runJob after its cleaning, whether the save succeeded or not. remove() waits for
    // it.
    QPromise<void> ended;

    // Each file is counted once: through the manifest when it is saved, else through onDisk and
    // sizes. With 10 MB saved, files of 4 and 6 MB missing and 1 MB of the first on disk, this
    // gives 11 of 20 MB. When the first is saved, it moves into the manifest's 14 MB and the total
    // stays 20.
    void updateProgress()
    {
        progress.received = manifest.bytes();
        for (const QUrl &url : std::as_const(missing)) {
            if (!manifest.find(url))
                progress.received += onDisk.value(url);
        }
        if (!sized)
            return;
        qint64 total = manifest.bytes();
        for (const QUrl &url : std::as_const(missing)) {
            if (manifest.find(url))
                continue;
            const std::optional<qint64> size = sizes.value(url);
            // One unknown length makes the whole total unknown, since a sum without it would be
            // too small.
            if (!size) {
                progress.total.reset();
                return;
            }
            total += *size;
        }
        progress.total = total;
    }

    void step(SaveStep reached) const
    {
        if (options.stepReached)
            options.stepReached(reached);
    }

    // Saves the manifest as it is when the saves before have ended.
    static QCoro::Task<void> writeManifest(std::shared_ptr<Job> job)
    {
        // The encoding happens inside the queued function, not before it. When two files end close
        // together, an older list can therefore not overwrite a newer one.
        QCoro::Task<void> writing = job->writes.run(
            [job] { return saveAppFile(pathIn(job->folder, QLatin1String(manifestName)), job->manifest.encode()); });
        co_await writing;
        job->step(SaveStep::manifestSaved);
    }

    // A 404 or 410 fails the save here, before any audio is fetched. Other answers than 200 only
    // leave the length unknown, and the download itself decides.
    static QCoro::Task<void> askSize(std::shared_ptr<Job> job, QUrl url)
    {
        QCoro::Task<std::optional<qint64>> asking = announcedSize(*job->network, url, job->download.access, job->abort);
        const std::optional<qint64> announced = co_await asking;
        job->sizes.insert(url, announced);
    }

    static QCoro::Task<void> fetch(std::shared_ptr<Job> job, QPointer<OfflineAlbums> self, QUrl url)
    {
        // The name depends on the URL alone, so a part left behind when the program ended is found
        // again by the next save of the album.
        const QString target = pathIn(job->folder, savedFileName(url));
        auto onDisk = [job, self, url](qint64 bytes) {
            job->onDisk.insert(url, bytes);
            job->updateProgress();
            if (self)
                self->progressed();
        };
        // A client of its own for each file: each has its own network thread,
        // which decrypts the body, so that two downloads do not share one.
        const std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager);
        QCoro::Task<SavedFile> downloading = downloadAudio(*network, url, target, job->download, job->abort, onDisk,
                                                           job->options.stepReached);
        const SavedFile saved = co_await downloading;
        job->step(SaveStep::fileInPlace);
        // Has to come before writeManifest, which encodes job->manifest.
        job->manifest.files.append(saved);
        std::exception_ptr unsaved;
        try {
            QCoro::Task<void> written = writeManifest(job);
            co_await written;
        } catch (...) {
            unsaved = std::current_exception();
        }
        if (unsaved) {
            // The manifest on disk does not name the file: it is not saved, and goes with the parts.
            job->manifest.files.removeIf([&saved](const SavedFile &file) { return file.url == saved.url; });
            std::rethrow_exception(unsaved);
        }
        job->updateProgress();
        // The store learns of each file as soon as the manifest on disk names it, so localFile can
        // hand it out while the others are still being fetched.
        if (self)
            self->setManifest(job->entry.slug, job->manifest);
    }
};

OfflineAlbums::OfflineAlbums(QString directory, QObject *parent)
    : OfflineAlbums(std::move(directory), Options{}, parent)
{
}

OfflineAlbums::OfflineAlbums(QString directory, Options options, QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_options(std::move(options))
{
    // With an empty directory, pathIn would build paths directly below the root, such as
    // "/some-album".
    if (m_directory.isEmpty())
        m_options.enabled = false;
    if (m_options.allowedHosts.isEmpty())
        m_options.allowedHosts = Deployment::current().allowedHosts();
    m_progressTimer.setSingleShot(true);
    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, &OfflineAlbums::progressChanged);
    m_readyPromise.start();
    m_readyFuture = m_readyPromise.future();
    // A store that is switched off is ready from the start and empty, so ready() returns at once
    // and no scan ever runs.
    if (!m_options.enabled) {
        m_ready = true;
        m_readyPromise.finish();
    }
}

// The jobs outlive the store: their coroutines hold them and end by themselves. Finishing the
// promise wakes those that wait in ready(); they find their QPointer null and stop.
OfflineAlbums::~OfflineAlbums()
{
    abortAll();
    if (!m_ready)
        m_readyPromise.finish();
}

bool OfflineAlbums::allowedByOperator()
{
    return KESTRAVA_OFFLINE_AUDIO != 0;
}

OfflineAlbums &OfflineAlbums::forApplication()
{
    // Never deleted, so the destructor does not run at the end of the program; aboutToQuit calls
    // the downloads off instead. If the operator does not allow offline audio, or there is no data
    // folder, the directory stays empty and the store is switched off.
    static OfflineAlbums *const albums = [] {
        QString directory;
        if (allowedByOperator()) {
            try {
                directory = appDataDirectory() + QStringLiteral("/Offline");
            } catch (const FileSystemError &) {
                // Without a data folder nothing is saved.
            }
        }
        auto *made = new OfflineAlbums(directory);
        if (QCoreApplication *application = QCoreApplication::instance())
            connect(application, &QCoreApplication::aboutToQuit, made, &OfflineAlbums::abortAll);
        return made;
    }();
    return *albums;
}

QString OfflineAlbums::albumFolder(const QString &slug) const
{
    return pathIn(m_directory, slug);
}

void OfflineAlbums::start()
{
    if (m_started || !m_options.enabled)
        return;
    m_started = true;
    // The overview's row belongs to the settled screen.
    PendingWork::instance().begin();
    scan();
}

QCoro::Task<void> OfflineAlbums::scan()
{
    const QPointer<OfflineAlbums> self(this);
    QFuture<QHash<QString, AlbumManifest>> reading = QtConcurrent::run(&readAlbums, m_directory);
    QHash<QString, AlbumManifest> albums = co_await reading;
    // Balances the begin() in start(), and therefore stands before the check that the store still
    // exists.
    PendingWork::instance().end();
    if (!self)
        co_return;
    // The whole map can be replaced because saves wait for ready() before they put anything into
    // it.
    m_albums = std::move(albums);
    m_ready = true;
    m_readyPromise.finish();
    notify();
}

QCoro::Task<void> OfflineAlbums::ready()
{
    if (m_ready)
        co_return;
    start();
    // A copy of the future, since the store may be destroyed during the wait. Nothing of the store
    // is used afterwards, and callers must check their own QPointer before they go on.
    QFuture<void> reading = m_readyFuture;
    co_await reading;
}

// A running save outranks what is already on disk. Otherwise the entry's URLs are counted against
// the manifest: 7 of 10 is partlySaved, and files that the entry no longer lists do not count.
OfflineAlbums::Status OfflineAlbums::status(const CatalogEntry &entry) const
{
    if (m_jobs.contains(entry.slug))
        return Status::saving;
    const AlbumManifest *saved = manifest(entry.slug);
    // Without the test for empty audio, 0 of 0 files would count as saved.
    if (!saved || entry.audio.isEmpty())
        return Status::notSaved;
    const auto count = std::count_if(entry.audio.cbegin(), entry.audio.cend(),
                                     [saved](const AudioSource &source) { return saved->find(source.url); });
    if (count == entry.audio.size())
        return Status::saved;
    return count > 0 ? Status::partlySaved : Status::notSaved;
}

QString OfflineAlbums::mark(const CatalogEntry &entry) const
{
    switch (status(entry)) {
    case Status::saved: return QStringLiteral("offline verfügbar");
    case Status::partlySaved: return QStringLiteral("teilweise offline verfügbar");
    case Status::saving:
        // While it saves the files saved before are there all the same.
        return manifest(entry.slug) ? QStringLiteral("teilweise offline verfügbar") : QString();
    case Status::notSaved: break;
    }
    return QString();
}

std::optional<OfflineAlbums::Progress> OfflineAlbums::progress(const QString &slug) const
{
    const std::shared_ptr<Job> job = m_jobs.value(slug);
    if (!job)
        return std::nullopt;
    return job->progress;
}

qint64 OfflineAlbums::albumBytes(const QString &slug) const
{
    const AlbumManifest *saved = manifest(slug);
    return saved ? saved->bytes() : 0;
}

qint64 OfflineAlbums::totalBytes() const
{
    qint64 sum = 0;
    for (const AlbumManifest &album : m_albums)
        sum += album.bytes();
    return sum;
}

// The pointer leads into m_albums and holds only until that map changes, so it must not be kept
// across a co_await; saveAlbum copies the manifest for that reason.
const AlbumManifest *OfflineAlbums::manifest(const QString &slug) const
{
    const auto found = m_albums.constFind(slug);
    return found == m_albums.cend() ? nullptr : &*found;
}

void OfflineAlbums::save(const CatalogEntry &entry)
{
    // The slug becomes a folder name and must be a valid one. A second save of the same album is
    // ignored, because two jobs would write into the same parts.
    if (!m_options.enabled || !isSlug(entry.slug) || entry.audio.isEmpty() || m_jobs.contains(entry.slug))
        return;
    auto job = std::make_shared<Job>();
    job->entry = entry;
    job->folder = albumFolder(entry.slug);
    job->options = m_options;
    job->download.access = {m_options.timeouts, m_options.maxRedirects, m_options.allowedHosts,
                            QStringLiteral("Audio-Download")};
    job->download.maxResumes = m_options.maxResumes;
    job->download.resumePause = m_options.resumePause;
    job->network.reset(new QNetworkAccessManager);
    job->ended.start();
    // Must come before runJob, which runs at once up to its first wait and takes the slug out
    // again at its end.
    m_jobs.insert(entry.slug, job);
    m_failures.remove(entry.slug);
    notify();
    runJob(job, this);
}

void OfflineAlbums::cancel(const QString &slug)
{
    // The local shared pointer keeps the job alive even if request() resumes its coroutine and the
    // job leaves m_jobs. calledOff is set first, so that runJob sees it however soon the failure
    // arrives.
    if (const std::shared_ptr<Job> job = m_jobs.value(slug)) {
        job->calledOff = true;
        job->abort->request();
    }
}

void OfflineAlbums::abortAll()
{
    // A copy of the keys, since cancelling may change m_jobs while the loop runs.
    const QList<QString> saving = m_jobs.keys();
    for (const QString &slug : saving)
        cancel(slug);
}

QCoro::Task<void> OfflineAlbums::runJob(std::shared_ptr<Job> job, QPointer<OfflineAlbums> self)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<void> saving = saveAlbum(job, self);
        co_await saving;
    } catch (...) {
        // Only stored here, because co_await is not allowed inside a handler and the cleaning has
        // to wait.
        failure = std::current_exception();
    }
    if (failure) {
        // Nothing half-written stays: the parts of the files not saved go (and
        // a file that the manifest does not name yet), and so does the folder
        // when nothing of the album was saved before.
        QList<QString> parts;
        for (const QUrl &url : std::as_const(job->missing)) {
            if (!job->manifest.find(url))
                parts.append(pathIn(job->folder, savedFileName(url)));
        }
        const bool empty = job->manifest.files.isEmpty();
        // The lambda runs on a pool thread and so gets copies, not the job. Removing `part` itself
        // covers a file that was renamed into place before its manifest could be written.
        QFuture<void> cleaning = QtConcurrent::run([parts, empty, folder = job->folder] {
            for (const QString &part : parts) {
                discardPart(part);
                QFile::remove(part);
            }
            if (empty && QFileInfo(folder).isDir()
                && QDir(folder).isEmpty(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
                QDir().rmdir(folder);
        });
        co_await cleaning;
    }
    // After the cleaning, so that a waiting remove() does not work on the folder at the same time,
    // and before the check of the store, so that the waiter is released in any case.
    job->ended.finish();
    if (!self)
        co_return;
    self->m_jobs.remove(job->entry.slug);
    // A call-off leaves no message, whatever error it led to; the user would only read about their
    // own action.
    if (failure && !job->calledOff && !isCancellation(failure)) {
        self->m_failures.insert(job->entry.slug, savingFailureText(failure));
        qCInfo(lcOffline).noquote() << "Offline-Speichern fehlgeschlagen: " + errorText(failure);
    }
    self->notify();
}

QCoro::Task<void> OfflineAlbums::saveAlbum(std::shared_ptr<Job> job, QPointer<OfflineAlbums> self)
{
    QCoro::Task<void> reading = self->ready();
    co_await reading;
    if (!self)
        throw SaveCancelled();
    if (const AlbumManifest *saved = self->manifest(job->entry.slug))
        job->manifest = *saved;
    job->manifest.title = job->entry.title;
    for (const AudioSource &source : std::as_const(job->entry.audio)) {
        // Files the manifest already names are not fetched again, so saving a partly saved album
        // completes it.
        if (!job->manifest.find(source.url))
            job->missing.append(source.url);
    }
    job->updateProgress();

    // The lengths first: for the progress, and to know whether the disk has room.
    if (!job->missing.isEmpty()) {
        QCoro::Task<void> sizing = forEachAtMost(
            job->options.parallel, job->missing, [job](QUrl url) { return Job::askSize(job, url); }, job->abort);
        co_await sizing;
        if (!self)
            throw SaveCancelled();
        job->sized = true;
        job->updateProgress();
        self->notify();

        // Unknown lengths count as 0, so the check can be too generous. With 300 MB needed, 500 MB
        // reserve and 700 MB free, the save is refused, since 700 is less than 800. If the free
        // space cannot be told, it goes ahead.
        qint64 needed = 0;
        for (const QUrl &url : std::as_const(job->missing))
            needed += job->sizes.value(url).value_or(0);
        const std::optional<qint64> available = self->freeSpace(job->folder);
        if (available && *available < needed + job->options.reserveBytes)
            throw NotEnoughSpace(needed, job->options.reserveBytes, *available);
        QFuture<void> creating = QtConcurrent::run(&files::createFolders, job->folder);
        co_await creating;
    }

    QCoro::Task<void> fetching = forEachAtMost(
        job->options.parallel, job->missing, [job, self](QUrl url) { return Job::fetch(job, self, url); }, job->abort);
    co_await fetching;

    // The files in album order, without those the album no longer has.
    AlbumManifest current{job->manifest.title, {}};
    // fetch() appends files as they finish, for example B, A, C. This puts them back into the
    // order A, B, C, and the manifest is written again only if that made a difference.
    for (const AudioSource &source : std::as_const(job->entry.audio)) {
        if (const SavedFile *saved = job->manifest.find(source.url))
            current.files.append(*saved);
    }
    const bool changed = current != job->manifest;
    job->manifest = current;
    if (changed) {
        QCoro::Task<void> written = Job::writeManifest(job);
        co_await written;
    }
    // Only once the manifest no longer names them.
    QFuture<void> tidying = QtConcurrent::run(&removeStrayFiles, job->folder, job->manifest);
    co_await tidying;
    if (self)
        self->setManifest(job->entry.slug, job->manifest);
}

// The slug is taken by value because it is needed after several waits, when a caller's string
// might be gone.
QCoro::Task<void> OfflineAlbums::remove(QString slug)
{
    const QPointer<OfflineAlbums> self(this);
    if (const std::shared_ptr<Job> job = m_jobs.value(slug)) {
        cancel(slug);
        // Waits until the save has ended and cleaned up, so that no download writes into a folder
        // that is being deleted.
        QFuture<void> ending = job->ended.future();
        co_await ending;
        if (!self)
            co_return;
    }
    // removeFolder deletes whatever the path names, so only a valid slug may become part of it.
    if (!isSlug(slug))
        co_return;
    const QString folder = albumFolder(slug);
    // Forgotten before the disk is touched, so that status and localFile stop offering files that
    // are about to go.
    m_albums.remove(slug);
    m_failures.remove(slug);
    notify();
    std::exception_ptr failure;
    try {
        QFuture<void> unlisting = QtConcurrent::run(&removeManifest, folder);
        co_await unlisting;
        if (self && self->m_options.stepReached)
            self->m_options.stepReached(SaveStep::removing);
        QFuture<void> removing = QtConcurrent::run(&files::removeFolder, folder);
        co_await removing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    qCInfo(lcOffline).noquote() << "Offline-Album konnte nicht entfernt werden: " + errorText(failure);
    // What could not be removed is read again as it is now.
    QFuture<std::optional<AlbumManifest>> reading = QtConcurrent::run(&readAlbum, folder);
    const std::optional<AlbumManifest> left = co_await reading;
    if (!self)
        co_return;
    // If the manifest is gone but some audio stayed, the album remains unlisted, and the next scan
    // tries again to delete a folder without manifest and parts.
    if (left)
        m_albums.insert(slug, *left);
    m_failures.insert(slug, QStringLiteral("Entfernen fehlgeschlagen: Nicht alle Dateien konnten gelöscht werden."));
    notify();
}

QCoro::Task<std::optional<QString>> OfflineAlbums::localFile(QUrl url)
{
    if (!m_options.enabled)
        co_return std::nullopt;
    const QPointer<OfflineAlbums> self(this);
    QCoro::Task<void> reading = ready();
    co_await reading;
    if (!self)
        co_return std::nullopt;
    // Several albums may name the same URL, each with its own copy. The file is checked again now,
    // as it may have been deleted or cut since the scan; if one copy fails, the search goes on to
    // the next album.
    for (auto album = m_albums.cbegin(); album != m_albums.cend(); ++album) {
        const SavedFile *saved = album->find(url);
        if (!saved)
            continue;
        const QFileInfo file(pathIn(albumFolder(album.key()), saved->file));
        if (file.isFile() && file.size() == saved->size)
            co_return file.filePath();
    }
    co_return std::nullopt;
}

// A manifest without files is treated as no album, just as in readAlbum.
void OfflineAlbums::setManifest(const QString &slug, const AlbumManifest &manifest)
{
    if (manifest.files.isEmpty())
        m_albums.remove(slug);
    else
        m_albums.insert(slug, manifest);
    notify();
}

std::optional<qint64> OfflineAlbums::freeSpace(const QString &folder) const
{
    if (m_options.freeSpace)
        return m_options.freeSpace(folder);
    // The album's folder may not exist before its first save, hence the nearest existing one.
    const QStorageInfo disk(existingFolder(folder));
    if (!disk.isValid() || !disk.isReady())
        return std::nullopt;
    return disk.bytesAvailable();
}

void OfflineAlbums::progressed()
{
    // A running timer is not restarted, or steady progress would put the signal off for good.
    // Pieces at 0, 30 and 60 ms lead to one signal at about 100 ms.
    if (!m_progressTimer.isActive())
        m_progressTimer.start();
}

void OfflineAlbums::notify()
{
    // Raised before the signal, so that slots called directly already find the new number.
    ++m_revision;
    emit changed();
}

} // namespace kestrava

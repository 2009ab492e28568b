#pragma once

#include "catalog/CatalogRecords.h"
#include "core/Failure.h"
#include "net/HttpStream.h"
#include "offline/AlbumManifest.h"
#include "offline/AudioDownload.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrava {

// Saving refused to start: the disk has less room than the album needs plus the reserve.
class NotEnoughSpace : public Failure
{
public:
    NotEnoughSpace(qint64 needed, qint64 reserve, qint64 available);

    void raise() const override { throw *this; }
    NotEnoughSpace *clone() const override { return new NotEnoughSpace(*this); }
};

// The albums and stories saved on this computer for listening offline, in
// the folder `directory` ("Offline" in the data folder): one folder per album,
// named by its slug, with its audio files and the manifest "album.json" that
// lists the files that lie there whole (AlbumManifest.h).
//
// A save downloads the album's files that are not saved yet, one or two at a
// time, through the same checked access as the book download (allowed hosts
// only, every redirect checked), each straight to disk and renamed into place
// once whole (AudioDownload.h), and saves the manifest after each file. It
// starts only when the disk has room for what is left plus a reserve. A save
// that fails or is called off leaves the files saved before and no part of
// the others. A file counts as saved for an album only while the album's
// current entry names its URL: when the catalog changes a file list or an
// URL, the changed files count as not saved until the album is saved again,
// which drops the files it no longer has.
//
// The player asks for a file's copy by its catalog URL (localFile); nothing
// else learns of the copies. The saved albums are read once, on a worker
// thread, by start() or the first question that needs them.
class OfflineAlbums : public QObject
{
    Q_OBJECT
    // False when the operator's build leaves saving audio out (KESTRAVA_OFFLINE_AUDIO).
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    // Counts every change but progress.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // Whether any file of any album is saved.
    Q_PROPERTY(bool hasSaved READ hasSaved NOTIFY changed)

public:
    enum class Status { notSaved, partlySaved, saving, saved };

    struct Options
    {
        HttpTimeouts timeouts{std::chrono::seconds(25), std::chrono::seconds(25), std::chrono::seconds(25)};
        int maxRedirects = 5;
        // The hosts a download and its redirects may reach; empty: the deployment's.
        QStringList allowedHosts;
        // Files downloaded at the same time.
        int parallel = 2;
        int maxResumes = 5;
        std::chrono::milliseconds resumePause{1000};
        // What must stay free on the disk beside what an album needs.
        qint64 reserveBytes = 64 * 1000 * 1000;
        // The free bytes of the disk that holds a folder; the system's unless a test says else.
        std::function<std::optional<qint64>(const QString &folder)> freeSpace;
        bool enabled = allowedByOperator();
        // For the tests that cut a save off at a given point.
        StepObserver stepReached;
    };

    // While a save runs: the bytes of the album on disk and, once the server
    // has announced every file's length, the album's whole size.
    struct Progress
    {
        qint64 received = 0;
        std::optional<qint64> total;
    };

    explicit OfflineAlbums(QString directory, QObject *parent = nullptr);
    OfflineAlbums(QString directory, Options options, QObject *parent = nullptr);
    // Calls off the saves that run; what they left stays for the next save.
    ~OfflineAlbums() override;

    // Whether the operator's build allows saving audio at all.
    static bool allowedByOperator();
    // The application's store in the data folder, made on first use; disabled
    // when the build leaves saving out or the data folder is unknown. Its
    // saves are called off when the application quits.
    static OfflineAlbums &forApplication();

    const QString &directory() const { return m_directory; }
    QString albumFolder(const QString &slug) const;
    bool enabled() const { return m_options.enabled; }
    int revision() const { return m_revision; }

    // Reads the saved albums on a worker thread, once; also left over parts
    // of removals cut short go then.
    void start();
    bool isReady() const { return m_ready; }
    QCoro::Task<void> ready();

    Status status(const CatalogEntry &entry) const;
    // What a card says of a saved album: "offline verfügbar", or
    // "teilweise offline verfügbar" while some of its files are not saved; else empty.
    QString mark(const CatalogEntry &entry) const;
    std::optional<Progress> progress(const QString &slug) const;
    // Why the last save or removal of the album failed, in German; empty when it did not.
    QString failure(const QString &slug) const { return m_failures.value(slug); }
    // The saved audio of one album, of all of them.
    qint64 albumBytes(const QString &slug) const;
    qint64 totalBytes() const;
    bool hasSaved() const { return !m_albums.isEmpty(); }
    // The albums with at least one saved file.
    QStringList savedSlugs() const { return m_albums.keys(); }
    const AlbumManifest *manifest(const QString &slug) const;

    // Saves the album's files that are not saved yet; nothing while it is
    // being saved or when saving is off.
    void save(const CatalogEntry &entry);
    // Calls off the album's save; what it had not finished is removed.
    void cancel(const QString &slug);
    // Removes everything saved of the album.
    QCoro::Task<void> remove(QString slug);

    // The saved copy of the audio at this catalog URL, whole; none when there is none.
    QCoro::Task<std::optional<QString>> localFile(QUrl url);

    // Calls off every save at once (the end of the program).
    void abortAll();

signals:
    // What is saved, what saves, what failed: everything but a save's progress.
    void changed();
    // A save has made progress; told at most every tenth of a second.
    void progressChanged();

private:
    struct Job;

    static QCoro::Task<void> runJob(std::shared_ptr<Job> job, QPointer<OfflineAlbums> self);
    static QCoro::Task<void> saveAlbum(std::shared_ptr<Job> job, QPointer<OfflineAlbums> self);
    QCoro::Task<void> scan();
    void setManifest(const QString &slug, const AlbumManifest &manifest);
    void notify();
    void progressed();
    std::optional<qint64> freeSpace(const QString &folder) const;

    QString m_directory;
    Options m_options;
    QHash<QString, AlbumManifest> m_albums;
    QHash<QString, std::shared_ptr<Job>> m_jobs;
    QHash<QString, QString> m_failures;
    bool m_started = false;
    bool m_ready = false;
    QPromise<void> m_readyPromise;
    QFuture<void> m_readyFuture;
    int m_revision = 0;
    QTimer m_progressTimer;
};

// "12,4 MB": a size in megabytes (10^6 bytes) with one decimal, as the screens show it.
QString megabytes(qint64 bytes);

// The German text for the album screen of why saving failed: "Nicht genug
// Speicherplatz…" for a full disk, else "Speichern fehlgeschlagen: " and the reason.
QString savingFailureText(const std::exception_ptr &failure);

} // namespace kestrava

#pragma once

#include "core/Failure.h"
#include "net/CheckedRequest.h"
#include "net/NetworkErrors.h"
#include "offline/AlbumManifest.h"

#include <QList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kestrava {

class HttpStream;

// The answer to an audio download was not what it asked for.
class AudioDownloadError : public HttpError
{
public:
    AudioDownloadError(int statusCode, QUrl url);

    const QUrl &url() const { return m_url; }
    // "HttpError: Audio-Download: HTTP 404, uri = https://…"
    QString toString() const override;
    void raise() const override { throw *this; }
    AudioDownloadError *clone() const override { return new AudioDownloadError(*this); }

private:
    QUrl m_url;
};

// A save that was called off, by the user or at the end of the program.
class SaveCancelled : public Failure
{
public:
    SaveCancelled();

    void raise() const override { throw *this; }
    SaveCancelled *clone() const override { return new SaveCancelled(*this); }
};

// The way to call off the downloads of one save at once: it cancels the
// exchanges that are open, and the downloads end with SaveCancelled.
class DownloadAbort
{
public:
    bool requested() const { return m_requested; }
    void request();

    // Keeps `stream` known while it lives, so that request() can cancel it.
    class Watch
    {
    public:
        Watch(DownloadAbort &abort, HttpStream &stream);
        ~Watch();
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

    private:
        DownloadAbort &m_abort;
        HttpStream *m_stream;
    };

private:
    bool m_requested = false;
    QList<HttpStream *> m_open;
};

// The points of a save at which a test may cut it off.
enum class SaveStep {
    bodyStarted,   // the first piece of a file's body has been handed to the disk
    fileComplete,  // a file is whole and flushed under its part's name
    fileInPlace,   // it has been renamed into place; the manifest does not name it yet
    manifestSaved, // a manifest has been saved
    removing,      // a removal has deleted the manifest, not yet the folder
};
using StepObserver = std::function<void(SaveStep)>;

struct AudioDownloadOptions
{
    CheckedAccess access;
    // How often one file goes on after an interruption that it made progress before.
    int maxResumes = 5;
    std::chrono::milliseconds resumePause{1000};
    // The most that Qt holds of a body; see HttpStream::setReadBufferSize.
    qint64 readBufferBytes = 512 * 1024;
};

// The length that the server announces for `url` (a HEAD request), none when
// it tells none. Fails with AudioDownloadError for 404 and 410, and with what
// openChecked fails with.
QCoro::Task<std::optional<qint64>> announcedSize(QNetworkAccessManager &network, QUrl url, CheckedAccess access,
                                                 std::shared_ptr<DownloadAbort> abort);

// Downloads `url` into the file `target`: the body goes into "<target>.teil"
// as it arrives, with what is known of it in "<target>.teil.json"; once whole,
// the part is checked against the announced length, flushed and renamed to
// `target`. A part that an earlier save left goes on with a Range request
// when its validator (a strong ETag, else Last-Modified) still holds; a server
// that ignores the range, or whose file has changed, sends it whole and the
// download starts over. After an interruption that it made progress before,
// the download goes on the same way, at most `maxResumes` times.
// `onDisk` is told how many bytes the part holds, after each piece.
// Leaves the part behind when it fails; discardPart() removes it.
QCoro::Task<SavedFile> downloadAudio(QNetworkAccessManager &network, QUrl url, QString target,
                                     AudioDownloadOptions options, std::shared_ptr<DownloadAbort> abort,
                                     std::function<void(qint64 onDisk)> onDisk, StepObserver step);

// Removes what a download left of `target` that is not whole.
void discardPart(const QString &target);

} // namespace kestrava

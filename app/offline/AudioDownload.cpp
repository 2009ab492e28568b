#include "offline/AudioDownload.h"

#include "catalog/FormatError.h"
#include "core/AtomicSave.h"
#include "core/FileOperations.h"
#include "core/FileSystemError.h"
#include "net/HttpStream.h"
#include "offline/PartFile.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcOfflineDownload, "kestrava.offline")

namespace kestrava {

namespace {

const QString incompleteDownload = QStringLiteral("Unvollständiger Audio-Download");

struct ContentRange
{
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = 0;
};

// "bytes 100-199/1000"; none for anything else, also for an unknown total.
std::optional<ContentRange> contentRange(const QByteArray &header)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok1 = false, ok2 = false, ok3 = false;
    const ContentRange range{match.captured(1).toLongLong(&ok1), match.captured(2).toLongLong(&ok2),
                             match.captured(3).toLongLong(&ok3)};
    if (!ok1 || !ok2 || !ok3 || range.first > range.last || range.last >= range.total)
        return std::nullopt;
    return range;
}

// The validator that a range request may name in If-Range: a strong ETag,
// else the date of the last change; empty when the server gave neither.
QByteArray validatorOf(const PartialFile &part)
{
    if (!part.etag.isEmpty() && !part.etag.startsWith("W/"))
        return part.etag;
    return part.lastModified;
}

// What an earlier save left of a file: the part's description and how much of it is on disk.
struct LeftOver
{
    PartialFile known;
    qint64 onDisk = 0;
};

std::optional<LeftOver> leftOver(const QString &target, const QUrl &url)
{
    try {
        const std::optional<QByteArray> bytes = files::readDataFile(target + QLatin1String(partInfoEnding),
                                                                    files::smallFileLimit);
        if (!bytes)
            return std::nullopt;
        const std::optional<PartialFile> known = PartialFile::decode(*bytes);
        const QFileInfo part(target + QLatin1String(partEnding));
        if (!known || known->url != url || !part.isFile())
            return std::nullopt;
        return LeftOver{*known, part.size()};
    } catch (const FileSystemError &) {
        return std::nullopt;
    }
}

void moveIntoPlace(const QString &target)
{
    files::replaceFile(target + QLatin1String(partEnding), target);
    QFile::remove(target + QLatin1String(partInfoEnding));
    files::flushFolder(files::parentFolder(target));
}

// Whether a failure may be the network's passing trouble, after which the
// download goes on where it stopped.
bool isInterruption(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError &) {
        return false;
    } catch (const TimeoutError &) {
        return true;
    } catch (const ConnectionError &) {
        return true;
    } catch (const FormatError &error) {
        return error.message() == incompleteDownload;
    } catch (...) {
        return false;
    }
}

class AudioDownload
{
public:
    AudioDownload(QNetworkAccessManager &network, QUrl url, QString target, AudioDownloadOptions options,
                  std::shared_ptr<DownloadAbort> abort, std::function<void(qint64)> onDisk, StepObserver step)
        : m_network(network)
        , m_url(std::move(url))
        , m_target(std::move(target))
        , m_options(std::move(options))
        , m_abort(std::move(abort))
        , m_onDiskChanged(std::move(onDisk))
        , m_step(std::move(step))
    {
    }

    QCoro::Task<SavedFile> run()
    {
        QFuture<std::optional<LeftOver>> looking = QtConcurrent::run(&leftOver, m_target, m_url);
        if (const std::optional<LeftOver> left = co_await looking) {
            m_known = left->known;
            m_onDisk = left->onDisk;
        }
        for (int resumes = 0;;) {
            m_receivedNow = 0;
            std::exception_ptr failure;
            bool whole = false;
            try {
                QCoro::Task<bool> attempt = attemptOnce();
                whole = co_await attempt;
            } catch (...) {
                failure = std::current_exception();
            }
            if (m_abort->requested())
                throw SaveCancelled();
            if (!failure) {
                if (whole)
                    break;
                // The part was of another file: the next exchange asks for the whole one.
                continue;
            }
            if (!isInterruption(failure) || m_receivedNow == 0 || resumes == m_options.maxResumes)
                std::rethrow_exception(failure);
            ++resumes;
            qCInfo(lcOfflineDownload).noquote()
                << "Audio-Download unterbrochen, geht weiter bei" << m_onDisk << "Bytes:" << m_url.toDisplayString();
            QCoro::Task<> pausing = QCoro::sleepFor(m_options.resumePause);
            co_await pausing;
            if (m_abort->requested())
                throw SaveCancelled();
        }

        if (m_step)
            m_step(SaveStep::fileComplete);
        QFuture<void> moving = QtConcurrent::run(&moveIntoPlace, m_target);
        co_await moving;
        co_return SavedFile{m_url, QFileInfo(m_target).fileName(), m_onDisk, m_known->etag, m_known->lastModified};
    }

private:
    // One exchange: the rest of the part, or the whole file anew. False when
    // the server's rest belongs to another file than the part, which is then dropped.
    QCoro::Task<bool> attemptOnce()
    {
        const bool resuming = m_known && m_known->size && m_onDisk > 0 && m_onDisk < *m_known->size
                              && !validatorOf(*m_known).isEmpty();
        CheckedRequest request{m_url};
        if (resuming) {
            request.headers = {{"Range", "bytes=" + QByteArray::number(m_onDisk) + '-'},
                               {"If-Range", validatorOf(*m_known)}};
        }
        QCoro::Task<std::unique_ptr<HttpStream>> opening = openChecked(m_network, request, m_options.access);
        std::unique_ptr<HttpStream> stream = co_await opening;
        // Qt holds no more of the body than this until the download takes it,
        // also while the part is being prepared: memory stays flat when the
        // disk is slower than the connection.
        stream->setReadBufferSize(m_options.readBufferBytes);
        const DownloadAbort::Watch watch(*m_abort, *stream);
        if (m_abort->requested())
            throw SaveCancelled();

        const int status = stream->statusCode();
        const PartialFile answered{m_url, std::nullopt, stream->header("ETag"), stream->header("Last-Modified")};
        bool appending = false;
        if (resuming && status == 206) {
            const std::optional<ContentRange> range = contentRange(stream->header("Content-Range"));
            // The rest of the same file: it starts where the part ends, the
            // whole is as long as before, and each validator that both
            // answers carry is the same.
            const auto same = [](const QByteArray &now, const QByteArray &before) {
                return now.isEmpty() || before.isEmpty() || now == before;
            };
            appending = range && range->first == m_onDisk && range->total == *m_known->size
                        && same(answered.etag, m_known->etag) && same(answered.lastModified, m_known->lastModified);
            if (!appending) {
                stream->cancel();
                m_known.reset();
                m_onDisk = 0;
                co_return false;
            }
        } else if (resuming && status == 416) {
            // The server's file is no longer than the part: it is another one.
            m_known.reset();
            m_onDisk = 0;
            co_return false;
        } else if (status != 200) {
            throw AudioDownloadError(status, m_url);
        }

        if (!appending) {
            // The whole file, from its first byte.
            m_known = answered;
            m_known->size = stream->contentLength();
            m_onDisk = 0;
            QCoro::Task<void> described = saveAppFile(m_target + QLatin1String(partInfoEnding), m_known->encode());
            co_await described;
            if (m_abort->requested())
                throw SaveCancelled();
        }
        const std::optional<qint64> expected = m_known->size;

        QCoro::Task<std::unique_ptr<PartFile>> opened = PartFile::open(m_target + QLatin1String(partEnding), appending);
        const std::unique_ptr<PartFile> part = co_await opened;
        // What arrived is written out also when the body breaks off, so that the next exchange goes on from there.
        std::exception_ptr broken;
        try {
            for (;;) {
                QCoro::Task<std::optional<QByteArray>> reading = stream->nextChunk();
                std::optional<QByteArray> chunk = co_await reading;
                if (!chunk)
                    break;
                const bool first = part->size() == 0;
                m_receivedNow += chunk->size();
                QCoro::Task<void> appended = part->append(std::move(*chunk));
                co_await appended;
                m_onDisk = part->size();
                if (m_onDiskChanged)
                    m_onDiskChanged(m_onDisk);
                if (first && m_step)
                    m_step(SaveStep::bodyStarted);
            }
        } catch (const ConnectionError &) {
            broken = expected && part->size() < *expected && !m_abort->requested()
                         ? std::make_exception_ptr(FormatError(incompleteDownload))
                         : std::current_exception();
        } catch (...) {
            broken = std::current_exception();
        }
        // After a failure, the part is closed all the same, and the first failure is the one to tell.
        std::exception_ptr closing;
        try {
            QCoro::Task<void> finished = part->finish();
            co_await finished;
        } catch (...) {
            closing = std::current_exception();
        }
        if (closing) {
            // What reached the disk is not known: a next exchange starts over.
            m_known.reset();
            m_onDisk = 0;
        } else {
            m_onDisk = part->size();
        }
        if (broken)
            std::rethrow_exception(broken);
        if (closing)
            std::rethrow_exception(closing);
        if (m_onDisk == 0 || (expected && m_onDisk != *expected))
            throw FormatError(incompleteDownload);
        co_return true;
    }

    QNetworkAccessManager &m_network;
    QUrl m_url;
    QString m_target;
    AudioDownloadOptions m_options;
    std::shared_ptr<DownloadAbort> m_abort;
    std::function<void(qint64)> m_onDiskChanged;
    StepObserver m_step;
    // The part as its description says; none while there is none.
    std::optional<PartialFile> m_known;
    qint64 m_onDisk = 0;
    qint64 m_receivedNow = 0;
};

} // namespace

AudioDownloadError::AudioDownloadError(int statusCode, QUrl url)
    : HttpError(QStringLiteral("Audio-Download: HTTP ") + QString::number(statusCode), statusCode)
    , m_url(std::move(url))
{
    updateWhat();
}

QString AudioDownloadError::toString() const
{
    return HttpError::toString() + QStringLiteral(", uri = ") + m_url.toDisplayString();
}

SaveCancelled::SaveCancelled()
    : Failure(QStringLiteral("Speichern abgebrochen"))
{
}

void DownloadAbort::request()
{
    m_requested = true;
    // Cancelling resumes the step that waits on a stream, which may end its watch.
    const QList<HttpStream *> open = m_open;
    for (HttpStream *stream : open) {
        if (m_open.contains(stream))
            stream->cancel();
    }
}

DownloadAbort::Watch::Watch(DownloadAbort &abort, HttpStream &stream)
    : m_abort(abort)
    , m_stream(&stream)
{
    m_abort.m_open.append(m_stream);
}

DownloadAbort::Watch::~Watch()
{
    m_abort.m_open.removeOne(m_stream);
}

QCoro::Task<std::optional<qint64>> announcedSize(QNetworkAccessManager &network, QUrl url, CheckedAccess access,
                                                 std::shared_ptr<DownloadAbort> abort)
{
    QCoro::Task<std::unique_ptr<HttpStream>> opening = openChecked(network, {url, "HEAD"}, access);
    const std::unique_ptr<HttpStream> stream = co_await opening;
    if (abort->requested())
        throw SaveCancelled();
    const int status = stream->statusCode();
    if (status == 404 || status == 410)
        throw AudioDownloadError(status, url);
    co_return status == 200 ? stream->contentLength() : std::nullopt;
}

QCoro::Task<SavedFile> downloadAudio(QNetworkAccessManager &network, QUrl url, QString target,
                                     AudioDownloadOptions options, std::shared_ptr<DownloadAbort> abort,
                                     std::function<void(qint64 onDisk)> onDisk, StepObserver step)
{
    AudioDownload download(network, std::move(url), std::move(target), std::move(options), std::move(abort),
                           std::move(onDisk), std::move(step));
    QCoro::Task<SavedFile> running = download.run();
    SavedFile saved = co_await running;
    co_return saved;
}

void discardPart(const QString &target)
{
    QFile::remove(target + QLatin1String(partEnding));
    QFile::remove(target + QLatin1String(partInfoEnding));
}

} // namespace kestrava

#pragma once

#include <QCoroTask>
#include <QIODevice>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <memory>

namespace kestrava {

// An audio file on the operator's server as a device to read from at any
// place, fetched through Qt's network access with the application's rules:
// TLS verified with the process's configuration (which holds the
// deployment's CA certificates), https only, no redirect followed (an answer
// 3xx fails the stream), HTTP/1.1, a byte range for every jump. It feeds the
// media backends that would otherwise fetch the URL themselves, past those
// rules (Media Foundation on Windows, FFmpeg), through
// QMediaPlayer::setSourceDevice.
//
// The backend reads on threads of its own: read() waits there until the
// bytes have come, the stream has failed or `timeout` has passed without a
// byte (then it fails). The device itself lives on a thread of its own, so
// that a backend that reads through it (Media Foundation posts its reads to
// the device's thread) never waits on the user-interface thread; the
// transfers run on a third. At most `window` bytes are fetched ahead of the
// place read last.
class NetworkMediaStream : public QIODevice
{
    Q_OBJECT

public:
    struct Options
    {
        std::chrono::milliseconds timeout{20'000};
        qint64 window = 2 * 1024 * 1024;
    };

    explicit NetworkMediaStream(QUrl url);
    NetworkMediaStream(QUrl url, Options options);
    // Wakes a read that waits (it fails) and ends the transfers.
    ~NetworkMediaStream() override;

    // Sends the first request and completes once the server has answered
    // with the file's first bytes; throws PlayerError with the reason when
    // it refuses or fails. Then the device is open for reading. Call it on
    // the thread that made the device, once.
    QCoro::Task<void> start();

    // Whether the server takes byte ranges; without them only reading on works.
    bool isSequential() const override;
    qint64 size() const override;
    bool atEnd() const override;
    bool seek(qint64 place) override;
    // Why the stream failed; empty while it has not.
    QString failure() const;

    struct Shared;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    class Transfer;

    const QUrl m_url;
    const Options m_options;
    std::shared_ptr<Shared> m_shared;
    QThread m_deviceThread;
    QThread m_networkThread;
    Transfer *m_transfer = nullptr; // lives on m_networkThread
    qint64 m_place = 0;             // where the next read starts; under the shared lock
};

} // namespace kestrava

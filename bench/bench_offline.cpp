// Saving an album of four files, 200 MB in all, for listening offline, from
// the loopback test server (a process of its own): the throughput against curl
// fetching the same files two at a time into files in the same rounds, taken
// in turns, and the peak memory of the saving process above its idle state.
//
//   bench_offline [--runs N] [--megabytes M]
//
// Each save runs in a child process (this program with --child), which makes
// the store, resets its peak memory once it is idle (/proc/self/clear_refs),
// saves the album and reports its time and its peak resident set. Idle is the
// process that has made one request already, as the application has fetched
// its catalog before anything is saved.

#include "BenchFigures.h"

#include "offline/OfflineAlbums.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <cstdio>

using namespace kestrava;
using namespace kestrava::bench;

namespace {

const QString caFile = QStringLiteral(KESTRAVA_TEST_CA_DIR "/ca.pem");
constexpr int fileCount = 4;

QString fileName(int index)
{
    return QStringLiteral("teil-%1.mp3").arg(index + 1);
}

long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    }
    return -1;
}

QCoro::Task<void> saveAlbum(OfflineAlbums &albums, const CatalogEntry &entry)
{
    QCoro::Task<void> reading = albums.ready();
    co_await reading;
    // The application has fetched its catalog before anyone saves: TLS and
    // the system's certificates are loaded, as here by one request.
    {
        QNetworkAccessManager network;
        QNetworkReply *reply = network.head(QNetworkRequest(entry.audio.first().url));
        co_await reply;
        reply->deleteLater();
    }
    // Idle: the store made, its folder read, the network used once; the peak starts here.
    const long idleKiB = statusKiB("VmRSS:");
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const Clock::time_point start = Clock::now();
    albums.save(entry);
    while (albums.status(entry) == OfflineAlbums::Status::saving) {
        QCoro::Task<> waiting = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await waiting;
    }
    const double ms = msSince(start);
    if (albums.status(entry) != OfflineAlbums::Status::saved) {
        std::fprintf(stderr, "%s\n", qPrintable(albums.failure(entry.slug)));
        QCoreApplication::exit(1);
        co_return;
    }
    std::printf("%.1f %ld %ld %d\n", ms, statusKiB("VmHWM:"), idleKiB, reset ? 1 : 0);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

// The child: saves the album of the server at `port` into `folder`.
int child(const QString &folder, int port)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(caFile));
    QSslConfiguration::setDefaultConfiguration(tls);
    CatalogEntry entry;
    entry.slug = QStringLiteral("grosses-album");
    entry.title = QStringLiteral("Großes Album");
    for (int i = 0; i < fileCount; ++i) {
        AudioSource source;
        source.url = QUrl(QStringLiteral("https://127.0.0.1:%1/media/%2").arg(port).arg(fileName(i)));
        entry.audio.append(source);
    }
    OfflineAlbums::Options options;
    options.allowedHosts = {QStringLiteral("127.0.0.1")};
    OfflineAlbums albums(folder, options);
    saveAlbum(albums, entry);
    return QCoreApplication::exec();
}

struct Figures
{
    std::vector<double> oursMs;
    std::vector<double> curlMs;
    std::vector<double> extraMiB;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--child"))
        return child(arguments[2], arguments[3].toInt());

    int runs = 5;
    qint64 megabytes = 200;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--runs"))
            runs = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--megabytes"))
            megabytes = arguments[i + 1].toLongLong();
    }
    const qint64 fileBytes = megabytes * 1'000'000 / fileCount;
    const double totalMB = double(fileBytes * fileCount) / 1e6;

    QTemporaryDir work;
    const QString media = work.filePath(QStringLiteral("root/media"));
    QDir().mkpath(media);
    QRandomGenerator random(42);
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < fileCount; ++i) {
        QFile file(media + u'/' + fileName(i));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (qint64 written = 0; written < fileBytes; written += piece.size()) {
            random.fillRange(reinterpret_cast<quint32 *>(piece.data()), piece.size() / 4);
            file.write(piece.constData(), std::min<qint64>(piece.size(), fileBytes - written));
        }
    }

    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral(KESTRAVA_TEST_SERVER),
                 {"--root", work.filePath("root"), "--certificates", QStringLiteral(KESTRAVA_TEST_CA_DIR)});
    if (!server.waitForStarted() || !server.waitForReadyRead(30'000)) {
        std::fprintf(stderr, "the test server did not start\n");
        return 1;
    }
    const int port = QString::fromUtf8(server.readLine()).split(u' ').value(1).trimmed().toInt();

    Figures figures;
    for (int round = 0; round < runs; ++round) {
        // In turns, so that neither always runs first.
        for (int which = 0; which < 2; ++which) {
            const bool oursNow = (round + which) % 2 == 0;
            const QString out = work.filePath(QStringLiteral("out"));
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            QProcess process;
            Clock::time_point start = Clock::now();
            if (oursNow) {
                process.start(QCoreApplication::applicationFilePath(),
                              {"--child", out + "/Offline", QString::number(port)});
            } else {
                QStringList curl{"-s", "-S", "--fail", "--cacert", caFile, "--parallel", "--parallel-max", "2"};
                for (int i = 0; i < fileCount; ++i)
                    curl << "-o" << out + u'/' + fileName(i)
                         << QStringLiteral("https://127.0.0.1:%1/media/%2").arg(port).arg(fileName(i));
                process.start(QStringLiteral("curl"), curl);
            }
            if (!process.waitForFinished(600'000) || process.exitCode() != 0) {
                std::fprintf(stderr, "%s failed: %s\n", oursNow ? "saving" : "curl",
                             process.readAllStandardError().constData());
                return 1;
            }
            const double wallMs = msSince(start);
            if (oursNow) {
                const QList<QByteArray> report = process.readAllStandardOutput().trimmed().split(' ');
                const double savedMs = report.value(0).toDouble();
                const double peakMiB = report.value(1).toDouble() / 1024;
                const double idleMiB = report.value(2).toDouble() / 1024;
                figures.oursMs.push_back(savedMs);
                figures.extraMiB.push_back(peakMiB - idleMiB);
                std::printf("round %d  saving: %.1f ms (%.1f MB/s; process %.1f ms), peak %.1f MiB, idle %.1f MiB, "
                            "+%.1f MiB%s\n",
                            round + 1, savedMs, totalMB / savedMs * 1000, wallMs, peakMiB, idleMiB, peakMiB - idleMiB,
                            report.value(3) == "1" ? "" : " (peak not reset)");
            } else {
                figures.curlMs.push_back(wallMs);
                std::printf("round %d  curl:   %.1f ms (%.1f MB/s)\n", round + 1, wallMs, totalMB / wallMs * 1000);
            }
            std::fflush(stdout);
        }
    }
    server.terminate();
    server.waitForFinished();

    const double ours = median(figures.oursMs);
    const double curl = median(figures.curlMs);
    const double ratio = curl / ours;
    const double extra = *std::max_element(figures.extraMiB.begin(), figures.extraMiB.end());
    const double typical = median(figures.extraMiB);
    std::printf("\nsaving %.0f MB in %d files: median %.1f ms = %.1f MB/s; curl to files: median %.1f ms = %.1f MB/s\n",
                totalMB, fileCount, ours, totalMB / ours * 1000, curl, totalMB / curl * 1000);
    std::printf("throughput against curl: %.2f (target at least 0.8: %s)\n", ratio, verdict(ratio >= 0.8));
    std::printf("peak memory over idle: median %.1f MiB, largest of the rounds %.1f MiB (target at most 20 MiB: %s)\n",
                typical, extra, verdict(extra <= 20));
    return 0;
}

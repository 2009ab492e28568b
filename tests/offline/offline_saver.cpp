// Saves an album for listening offline, or removes it, and kills itself with
// SIGKILL at a chosen point of that work, for the test of what a save cut off
// anywhere leaves behind.
//
//   offline_saver DIRECTORY CA_FILE save|remove STEP COUNT URL…
//
// STEP is one of the save's steps (bodyStarted, fileComplete, fileInPlace,
// manifestSaved, removing): the program kills itself when it reaches it for
// the COUNTth time; or "bytes": once COUNT bytes of the album are on their
// way to the disk; or "none". The album's slug is "jugend-201"; its files are
// fetched one at a time from the loopback server at 127.0.0.1. "remove"
// saves the album first and then removes it. Ends with 0 when nothing killed
// it, 2 when the save failed.

#include "OfflineFixture.h"

#include "offline/OfflineAlbums.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <csignal>
#include <cstdio>

using namespace kestrava;

namespace {

const QHash<QString, SaveStep> steps{{"bodyStarted", SaveStep::bodyStarted},
                                     {"fileComplete", SaveStep::fileComplete},
                                     {"fileInPlace", SaveStep::fileInPlace},
                                     {"manifestSaved", SaveStep::manifestSaved},
                                     {"removing", SaveStep::removing}};

QCoro::Task<void> run(OfflineAlbums &albums, CatalogEntry entry, bool remove)
{
    albums.save(entry);
    while (albums.status(entry) == OfflineAlbums::Status::saving) {
        QCoro::Task<> waiting = QCoro::sleepFor(std::chrono::milliseconds(10));
        co_await waiting;
    }
    if (albums.status(entry) != OfflineAlbums::Status::saved) {
        std::fprintf(stderr, "%s\n", qPrintable(albums.failure(entry.slug)));
        QCoreApplication::exit(2);
        co_return;
    }
    if (remove) {
        QCoro::Task<void> removing = albums.remove(entry.slug);
        co_await removing;
    }
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 7)
        return 64;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(arguments[2]));
    QSslConfiguration::setDefaultConfiguration(tls);

    const bool remove = arguments[3] == "remove";
    const QString step = arguments[4];
    const qint64 count = arguments[5].toLongLong();
    QList<QUrl> files;
    for (const QString &url : arguments.mid(6))
        files.append(QUrl(url));
    const CatalogEntry entry = testing::albumOf("jugend-201", files);

    OfflineAlbums::Options options;
    options.allowedHosts = {"127.0.0.1"};
    options.parallel = 1;
    options.reserveBytes = 0;
    qint64 reached = 0;
    if (steps.contains(step)) {
        options.stepReached = [&](SaveStep at) {
            if (at == steps.value(step) && ++reached == count)
                std::raise(SIGKILL);
        };
    }
    OfflineAlbums albums(arguments[1], options);
    if (step == "bytes") {
        QObject::connect(&albums, &OfflineAlbums::progressChanged, [&] {
            const std::optional<OfflineAlbums::Progress> progress = albums.progress(entry.slug);
            if (progress && progress->received >= count)
                std::raise(SIGKILL);
        });
    }
    run(albums, entry, remove);
    return application.exec();
}

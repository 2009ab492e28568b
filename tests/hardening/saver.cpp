// A program that keeps the application's three writers of the data folder busy
// until it is killed: it refreshes the catalog store from the server again and
// again, alternating between two catalog documents; it opens one book through
// the book cache, whose local copy it first marks as stale so that every
// opening downloads one of two EPUB files anew and saves it; and it saves
// reading positions of that book one after the other.
//
//   hardening_saver ORIGIN
//
// ORIGIN is the server's https origin, e.g. https://localhost:4431. The data
// folder and the deployment come from the environment, as for the
// application. Each completed save is printed as a line ("katalog N",
// "buch N", "lesestand N"). Any failure ends the program with code 2 and the
// reason on standard error: the loops must only ever be stopped from outside.

#include "HardeningData.h"

#include "catalog/YouthCatalog.h"
#include "core/AtomicSave.h"
#include "core/DataFolder.h"
#include "ebook/BookCache.h"
#include "ebook/ParseEpub.h"
#include "net/Deployment.h"
#include "net/Tls.h"
#include "reading/ReadingProgress.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>

#include <cstdio>
#include <cstdlib>

using namespace kestrava;

namespace {

QUrl origin;

[[noreturn]] void failWith(const QString &reason)
{
    std::fprintf(stderr, "%s\n", reason.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(2);
}

void report(const char *what, int count)
{
    std::printf("%s %d\n", what, count);
    std::fflush(stdout);
}

// A cache file that cannot be saved is only logged by the store; here that is a failure.
void failOnSaveDiagnostics(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QStringLiteral("konnte nicht")))
        failWith(message);
}

QCoro::Task<void> refreshCatalog()
{
    const QString cacheFile = appDataDirectory() + QStringLiteral("/Katalog/jugend.json");
    for (int round = 0;; ++round) {
        YouthCatalog::Options options;
        options.endpoint = origin.resolved(QUrl(hardening::catalogPath(round % 2)));
        YouthCatalog catalog(cacheFile, options);
        QFuture<bool> refreshing = catalog.refresh();
        const bool loaded = co_await refreshing;
        if (!loaded)
            failWith(QStringLiteral("Katalog nicht geladen"));
        report("katalog", round);
    }
}

QCoro::Task<void> openBook(BookCache &books)
{
    for (int round = 0;; ++round) {
        try {
            QCoro::Task<void> marking = saveAppFile(books.localCopy(hardening::bookKey), hardening::staleCopy());
            co_await marking;
            QFuture<QList<Chapter>> opening = books.open(hardening::bookKey,
                                                         origin.resolved(QUrl(hardening::bookPath(round % 2))), {});
            const QList<Chapter> chapters = co_await opening;
            if (chapters.isEmpty())
                failWith(QStringLiteral("Buch ohne Kapitel"));
        } catch (const QException &error) {
            failWith(QString::fromUtf8(error.what()));
        }
        report("buch", round);
    }
}

QCoro::Task<void> savePositions()
{
    const std::shared_ptr<ReadingProgress> progress = ReadingProgress::forTitle(hardening::bookKey);
    const QList<ReadingPosition> positions = hardening::positions();
    for (int round = 0;; ++round) {
        try {
            QCoro::Task<void> saving = progress->save(positions[round % positions.size()]);
            co_await saving;
        } catch (const QException &error) {
            failWith(QString::fromUtf8(error.what()));
        }
        report("lesestand", round);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        failWith(QStringLiteral("Aufruf: hardening_saver ORIGIN"));
    origin = QUrl(QString::fromLocal8Bit(argv[1]));
    qInstallMessageHandler(failOnSaveDiagnostics);
    if (const QString problem = trustDeploymentCertificates(Deployment::current()); !problem.isEmpty())
        failWith(problem);

    BookCache books(appDataDirectory() + QStringLiteral("/EPUB"), &parseEpub);
    refreshCatalog();
    openBook(books);
    savePositions();
    std::printf("bereit\n");
    std::fflush(stdout);
    return application.exec();
}

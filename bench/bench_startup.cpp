// Start-up to the first frame and peak memory of the application with a
// cached 12 MiB catalog, against the smallest Qt Quick program (minimal_window),
// both launched alternately on the offscreen platform in one run.
//
// The application runs with --report-start on a data folder whose
// Katalog/jugend.json holds a generated catalog; its catalog host and the
// addresses in the catalog name a closed port on the loopback interface, so no
// network is touched. A run's start-up is the time from before the process is
// spawned until its "erstes Bild" line arrives; its peak memory is the
// process's maximum resident set (getrusage of the ended child), reached after
// the cached catalog has loaded and the first frame was shown ("bereit").
//
// Targets: the application's median start-up at most 1.3 times the minimal
// window's; its median peak memory at most the minimal window's plus 6 times
// the catalog document's size. For comparison it also times a window of Qt
// Quick Controls in the application's style (minimal_window --controls) and
// the application without a catalog.
//
//   bench_startup [--runs N] [--verbose] [--keep-data DIR]
//     --runs N          runs of each program (default 15)
//     --verbose         keeps the programs' diagnostics
//     --keep-data DIR   writes the data folder with the cached catalog into the
//                       new folder DIR and leaves it there, for profiling

#include "CatalogGenerator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

bool verbose = false;

constexpr qsizetype catalogLimit = 12 * 1024 * 1024;

struct Run
{
    bool ok = false;
    double firstFrameMs = 0; // until "erstes Bild"
    double readyMs = 0;      // until "bereit" (the application only)
    long peakKiB = 0;        // maximum resident set
    std::string failure;
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The number of titles that the application's log says it loaded from the
// cached catalog; -1 when it says nothing of the sort.
long cachedTitles(const std::string &log)
{
    const std::string marker = "aus dem Zwischenspeicher geladen: ";
    const std::size_t found = log.find(marker);
    return found == std::string::npos ? -1 : std::strtol(log.c_str() + found + marker.size(), nullptr, 10);
}

std::string contentOf(const std::string &file)
{
    QFile log(QString::fromStdString(file));
    return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
}

// Spawns `program` with `arguments` and `environment`, reads its standard
// output line by line and waits for its end. Its standard error goes to
// `errorFile` (unless --verbose).
Run launch(const std::string &program, const std::vector<std::string> &arguments,
           const std::vector<std::string> &environment, const std::string &errorFile = "/dev/null")
{
    Run run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        run.failure = std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // The programs' diagnostics (the catalog's refused refresh) are no figures.
    if (!verbose)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &variable : environment)
        envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        run.failure = program + ": " + std::strerror(spawned);
        return run;
    }

    std::string pending;
    bool framed = false, ready = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(buffer, std::size_t(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            if (line == "erstes Bild" && !framed) {
                run.firstFrameMs = msSince(start);
                framed = true;
            } else if (line == "bereit" && !ready) {
                run.readyMs = msSince(start);
                ready = true;
            }
        }
    }
    close(pipeEnds[0]);

    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.peakKiB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.failure = program + " ended with status " + std::to_string(status);
    else if (!framed)
        run.failure = program + " reported no first frame";
    run.ok = run.failure.empty();
    return run;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template<typename Field>
double medianOf(const std::vector<Run> &runs, Field field)
{
    std::vector<double> values;
    for (const Run &run : runs)
        values.push_back(double(field(run)));
    return median(values);
}

// A loopback port that refuses every connection: bound, never listening.
int closedPort(int *port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket < 0 || bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    *port = ntohs(address.sin_port);
    return socket;
}

std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>> &settings)
{
    std::vector<std::string> variables;
    for (char **variable = environ; *variable != nullptr; ++variable) {
        const std::string text(*variable);
        const std::string name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(settings.begin(), settings.end(),
                                          [&name](const auto &setting) { return setting.first == name; });
        if (!replaced && name != "KESTRAVA_CA_FILE" && name != "QT_SCALE_FACTOR")
            variables.push_back(text);
    }
    for (const auto &[name, value] : settings)
        variables.push_back(name + '=' + value);
    return variables;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 15;
    QString keptData;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else if (std::strcmp(argv[i], "--keep-data") == 0 && i + 1 < argc)
            keptData = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--verbose] [--keep-data DIR]\n", argv[0]);
            return 2;
        }
    }

    int port = 0;
    const int refusing = closedPort(&port);
    if (refusing < 0) {
        std::fprintf(stderr, "no loopback port: %s\n", std::strerror(errno));
        return 1;
    }

    // The catalog's addresses name the refusing port, so that its items are
    // the deployment's and its covers fail to load at once.
    const QByteArray origin = "https://localhost:" + QByteArray::number(port);
    // Shorter addresses shrink the document; a second try makes up for that.
    const auto generate = [&origin](qsizetype target) {
        return kestrava::bench::generateYouthCatalog(target)
            .replace("https://download.kestrava.example", origin)
            .replace("https://kestrava.example", origin);
    };
    const qsizetype wanted = catalogLimit - 16 * 1024;
    QByteArray catalog = generate(wanted);
    catalog = generate(qsizetype(double(wanted) * double(wanted) / double(catalog.size())));
    QTemporaryDir temporaryParent;
    const QDir dataParent(keptData.isEmpty() ? temporaryParent.path() : keptData);
    if (catalog.size() > catalogLimit) {
        std::fprintf(stderr, "the generated catalog is larger than the catalog limit\n");
        return 1;
    }
    QDir().mkpath(dataParent.filePath("kestrava-jugend/Katalog"));
    QFile cache(dataParent.filePath("kestrava-jugend/Katalog/jugend.json"));
    if (!cache.open(QIODevice::WriteOnly) || cache.write(catalog) != catalog.size()) {
        std::fprintf(stderr, "the cached catalog could not be written\n");
        return 1;
    }
    cache.close();
    QTemporaryDir emptyParent;

    const std::vector<std::pair<std::string, std::string>> common{
        {"QT_QPA_PLATFORM", "offscreen"},
        // The catalog's log line tells that the cache was loaded.
        {"QT_LOGGING_RULES", "kestrava.catalog.debug=true"},
        {"KESTRAVA_SITE_DOMAIN", "localhost"},
        {"KESTRAVA_DOWNLOAD_HOST", "localhost"},
        {"KESTRAVA_CATALOG_HOST", "127.0.0.1:" + std::to_string(port)},
    };
    auto withData = [&common](const QString &parent) {
        auto settings = common;
        settings.emplace_back("LOCALAPPDATA", parent.toStdString());
        return environmentWith(settings);
    };
    const std::vector<std::string> cachedEnvironment = withData(dataParent.path());
    const std::vector<std::string> emptyEnvironment = withData(emptyParent.path());

    const std::string minimal = KESTRAVA_MINIMAL_WINDOW;
    const std::string application = KESTRAVA_APPLICATION;
    std::printf("platform offscreen; catalog document %lld bytes; %d runs of each program, alternating\n",
                static_cast<long long>(catalog.size()), runs);
    std::fflush(stdout);

    std::vector<Run> minimalRuns, controlsRuns, cachedRuns, emptyRuns;
    // One unmeasured round first, so that every program starts from warm file caches.
    for (int round = -1; round < runs; ++round) {
        Run first = launch(minimal, {}, cachedEnvironment);
        const std::string log = temporaryParent.filePath("log.txt").toStdString();
        Run cached = launch(application, {"--report-start"}, cachedEnvironment, log);
        // The figures mean something only if the cache was really loaded.
        if (const long titles = cachedTitles(contentOf(log)); !verbose && titles <= 0) {
            std::fprintf(stderr, "the application did not load the cached catalog:\n%s\n", contentOf(log).c_str());
            return 1;
        } else if (round < 0 && !verbose) {
            std::printf("the application loaded %ld titles from the cached catalog\n", titles);
        }
        Run controls = launch(minimal, {"--controls"}, cachedEnvironment);
        Run empty = launch(application, {"--report-start"}, emptyEnvironment);
        for (const Run *run : {&first, &cached, &controls, &empty}) {
            if (!run->ok) {
                std::fprintf(stderr, "%s\n", run->failure.c_str());
                return 1;
            }
        }
        if (round < 0)
            continue;
        minimalRuns.push_back(first);
        controlsRuns.push_back(controls);
        cachedRuns.push_back(cached);
        emptyRuns.push_back(empty);
    }
    close(refusing);

    const auto firstFrame = [](const Run &run) { return run.firstFrameMs; };
    const auto readyTime = [](const Run &run) { return run.readyMs; };
    const auto peak = [](const Run &run) { return run.peakKiB; };
    const double minimalMs = medianOf(minimalRuns, firstFrame);
    const double cachedMs = medianOf(cachedRuns, firstFrame);
    const double emptyMs = medianOf(emptyRuns, firstFrame);
    const double startRatio = cachedMs / minimalMs;
    std::printf("first frame, median: minimal window %.1f ms; application with the cached catalog %.1f ms "
                "(catalog shown, settled: %.1f ms); application without a catalog %.1f ms\n",
                minimalMs, cachedMs, medianOf(cachedRuns, readyTime), emptyMs);
    std::printf("start-up ratio: %.2f (target at most 1.3): %s\n", startRatio, startRatio <= 1.3 ? "met" : "missed");
    const double controlsMs = medianOf(controlsRuns, firstFrame);
    std::printf("for comparison: a window of Material controls (minimal_window --controls) %.1f ms, %.2f x the minimal "
                "window; the application %.2f x that window\n",
                controlsMs, controlsMs / minimalMs, cachedMs / controlsMs);

    const double minimalKiB = medianOf(minimalRuns, peak);
    const double cachedKiB = medianOf(cachedRuns, peak);
    const double emptyKiB = medianOf(emptyRuns, peak);
    const double documentKiB = double(catalog.size()) / 1024;
    const double allowedKiB = minimalKiB + 6 * documentKiB;
    std::printf("peak resident memory, median: minimal window %.1f MiB; application with the cached catalog "
                "%.1f MiB; application without a catalog %.1f MiB\n",
                minimalKiB / 1024, cachedKiB / 1024, emptyKiB / 1024);
    std::printf("peak memory: %.1f MiB = minimal window + %.2f x the document (target at most %.1f MiB = minimal "
                "window + 6 x %.1f MiB): %s\n",
                cachedKiB / 1024, (cachedKiB - minimalKiB) / documentKiB, allowedKiB / 1024, documentKiB / 1024,
                cachedKiB <= allowedKiB ? "met" : "missed");
    return 0;
}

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
// window's, its first frame at most 2 times; its median peak memory at most the
// minimal window's plus 6 times the catalog document's size. Each figure comes
// with its quartiles; the time until the cached catalog's shelves are ready is
// that of the application's log line that says so. For comparison it also times a window of Qt
// Quick Controls in the application's style (minimal_window --controls) and
// the application without a catalog.
//
// In the same rounds it times what follows the start: the first push of an
// album screen and of a book screen, and the first play of an album. A
// loopback HTTPS server (kestrava_testserver) serves a small catalog, a second
// late, so that the start options --section and --entry open its entry well
// after the first frame, as a user would; --play plays the album's file from
// there into GStreamer's fake audio sink. Each figure is the application's own,
// from the request to the first frame that shows the pushed screen or the
// now-playing bar (the log category "kestrava.timing"); the program is stopped
// once it has printed it.
//
//   bench_startup [--runs N] [--verbose] [--keep-data DIR] [--compare HOST ...] [--first-frame-only]
//     --runs N            runs of each program (default 15)
//     --verbose           keeps the programs' diagnostics
//     --keep-data DIR     writes the data folder with the cached catalog into the
//                         new folder DIR and leaves it there, for profiling
//     --compare HOST      times the host program of another build (its
//                         kestrava_jugend, with its data/ beside it) in the same
//                         rounds, right after this build's, for a before and after
//     --first-frame-only  leaves out the screens after the start

#include "BenchFigures.h"

#include "support/FakeAudioSink.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace kestrava::bench;

bool verbose = false;

constexpr qsizetype catalogLimit = 12 * 1024 * 1024;

struct Run
{
    bool ok = false;
    double firstFrameMs = 0; // until "erstes Bild"
    double shelvesMs = 0;    // until the log says that the cached catalog's shelves are loaded
    double readyMs = 0;      // until "bereit" (the application only)
    long peakKiB = 0;        // maximum resident set
    std::string log;         // the program's diagnostics, when asked for
    std::string failure;
};

const std::string shelvesLoaded = "aus dem Zwischenspeicher geladen: ";

// The number of titles that the application's log says it loaded from the
// cached catalog; -1 when it says nothing of the sort.
long cachedTitles(const std::string &log)
{
    const std::size_t found = log.find(shelvesLoaded);
    return found == std::string::npos ? -1 : std::strtol(log.c_str() + found + shelvesLoaded.size(), nullptr, 10);
}

struct Spawned
{
    pid_t child = 0;
    int output = -1; // the read end of the pipe
    std::string failure;
};

// Spawns `program` with `arguments` and `environment`, its standard output
// into a pipe. Its standard error goes into the same pipe when `errorFile` is
// empty, else to that file (unless --verbose).
Spawned spawn(const std::string &program, const std::vector<std::string> &arguments,
              const std::vector<std::string> &environment, const std::string &errorFile)
{
    Spawned spawned;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        spawned.failure = std::strerror(errno);
        return spawned;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // The programs' diagnostics (the catalog's refused refresh) are no figures.
    if (errorFile.empty())
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    else if (!verbose)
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

    const int result = posix_spawn(&spawned.child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (result != 0) {
        close(pipeEnds[0]);
        spawned.failure = program + ": " + std::strerror(result);
        return spawned;
    }
    spawned.output = pipeEnds[0];
    return spawned;
}

// Reads `fd` up to the end of the next line or of the stream, waiting until
// `deadline` at the most; false at the end, on an error or after the deadline.
bool readLine(int fd, std::string &pending, std::string &line, Clock::time_point deadline)
{
    for (;;) {
        if (const std::size_t end = pending.find('\n'); end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd watched{fd, POLLIN, 0};
        const int ready = poll(&watched, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        pending.append(buffer, std::size_t(got));
    }
}

// Spawns `program` with `arguments` and `environment`, reads its standard
// output line by line and waits for its end. With `logged`, its standard
// error comes along in the same pipe and is kept in the run's log, and the
// line that says that the cached catalog is loaded is timed; else it is dropped
// (unless --verbose).
Run launch(const std::string &program, const std::vector<std::string> &arguments,
           const std::vector<std::string> &environment, bool logged = false)
{
    Run run;
    const Clock::time_point start = Clock::now();
    const Spawned spawned = spawn(program, arguments, environment, logged ? std::string() : "/dev/null");
    if (!spawned.failure.empty()) {
        run.failure = spawned.failure;
        return run;
    }

    std::string pending, line;
    bool framed = false, ready = false;
    while (readLine(spawned.output, pending, line, Clock::time_point::max())) {
        if (line == "erstes Bild" && !framed) {
            run.firstFrameMs = msSince(start);
            framed = true;
        } else if (line == "bereit" && !ready) {
            run.readyMs = msSince(start);
            ready = true;
        } else if (logged) {
            if (run.shelvesMs == 0 && line.find(shelvesLoaded) != std::string::npos)
                run.shelvesMs = msSince(start);
            run.log += line + '\n';
            if (verbose)
                std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    close(spawned.output);

    int status = 0;
    rusage usage{};
    while (wait4(spawned.child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.peakKiB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.failure = program + " ended with status " + std::to_string(status);
    else if (!framed)
        run.failure = program + " reported no first frame";
    run.ok = run.failure.empty();
    return run;
}

void stop(const Spawned &spawned)
{
    kill(spawned.child, SIGKILL);
    int status = 0;
    while (waitpid(spawned.child, &status, 0) < 0 && errno == EINTR) {
    }
}

struct Timed
{
    bool ok = false;
    double ms = 0;
    std::string failure;
};

// An application's host program and what the rounds measured of it.
struct Subject
{
    std::string program;
    std::vector<Run> cachedRuns, emptyRuns;
    std::vector<double> albumPushes, bookPushes, firstPlays;
};

// Runs the application until its log line "NAME gezeigt nach MS ms" for
// `shown` and stops it then; the figure is that line's.
Timed timeRequest(const std::string &program, const std::vector<std::string> &arguments,
                  const std::vector<std::string> &environment, const std::string &shown)
{
    Timed timed;
    const Spawned spawned = spawn(program, arguments, environment, std::string());
    if (!spawned.failure.empty()) {
        timed.failure = spawned.failure;
        return timed;
    }
    const std::string marker = shown + " gezeigt nach ";
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    std::string pending, line, log;
    while (readLine(spawned.output, pending, line, deadline)) {
        log += line + '\n';
        if (const std::size_t found = line.find(marker); found != std::string::npos) {
            timed.ms = std::strtod(line.c_str() + found + marker.size(), nullptr);
            timed.ok = true;
            break;
        }
    }
    close(spawned.output);
    stop(spawned);
    if (!timed.ok)
        timed.failure = program + " did not show " + shown + ":\n" + log;
    return timed;
}

// The loopback HTTPS server with the build's test certificates, serving
// `root` on `port`, with the catalog at its endpoint answered after `delayMs`.
struct Server
{
    Spawned process;
    bool listening = false;
};

const std::string catalogPath = "/wp-json/kestrava-youth/v1/catalog";

Server startServer(const std::string &root, int port, int delayMs, const std::vector<std::string> &environment)
{
    Server server;
    server.process = spawn(KESTRAVA_TEST_SERVER,
                           {"--root", root, "--port", std::to_string(port), "--delay",
                            catalogPath + '=' + std::to_string(delayMs)},
                           environment, "/dev/null");
    if (!server.process.failure.empty())
        return server;
    std::string pending, line;
    server.listening = readLine(server.process.output, pending, line, Clock::now() + std::chrono::seconds(30))
                       && line == "port " + std::to_string(port);
    if (!server.listening)
        server.process.failure = "the loopback server did not listen on port " + std::to_string(port);
    return server;
}

// A catalog of one music album ("jugend-1"), whose file is the tone at
// `origin`, and one book ("jugend-2").
QByteArray screensCatalog(const QByteArray &origin)
{
    QByteArray catalog = R"({"sections":[{"id":1,"label":"Musik"},{"id":2,"label":"Hörgeschichten"},)"
                         R"({"id":3,"label":"E-Books"}],"folders":{},"items":[)"
                         R"({"id":1,"name":"Ein Ton","url":"https://localhost/jugend/1/","cats":[1],)"
                         R"("html":"<p><a href=\"ORIGIN/ton.mp3\">Ton</a></p>"},)"
                         R"({"id":2,"name":"Ein Buch","url":"https://localhost/jugend/2/","cats":[3],)"
                         R"("html":"<p><a class=\"kv-epub\" href=\"ORIGIN/buch.epub\">E-Book</a></p>"}]})";
    return catalog.replace("ORIGIN", origin);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

template<typename Field>
double medianOf(const std::vector<Run> &runs, Field field)
{
    std::vector<double> values;
    for (const Run &run : runs)
        values.push_back(double(field(run)));
    return median(values);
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
    bool screens = true;
    std::vector<Subject> subjects{{KESTRAVA_APPLICATION}};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else if (std::strcmp(argv[i], "--keep-data") == 0 && i + 1 < argc)
            keptData = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc)
            subjects.push_back({argv[++i]});
        else if (std::strcmp(argv[i], "--first-frame-only") == 0)
            screens = false;
        else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--verbose] [--keep-data DIR] [--compare HOST ...] [--first-frame-only]\n",
                         argv[0]);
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
    const QByteArray catalog = catalogAt(origin, catalogLimit);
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

    // The screens that follow the start: a small catalog on the loopback
    // server, which answers it only after a second, so that the application
    // opens its entries well after its first frame, as a user would; and the
    // album's file, played into the fake audio sink.
    int serverPort = 0;
    if (const int reserved = closedPort(&serverPort); reserved >= 0)
        close(reserved);
    QTemporaryDir served;
    if (!QFile::copy(QStringLiteral(KESTRAVA_BENCH_TONE), served.filePath("ton.mp3"))
        || !writeFile(served.filePath(QString::fromStdString(catalogPath).mid(1)),
                      screensCatalog("https://localhost:" + QByteArray::number(serverPort)))) {
        std::fprintf(stderr, "the loopback server's files could not be written\n");
        return 1;
    }
    const Server server = startServer(served.path().toStdString(), serverPort, 1000, environmentWith({}));
    if (!server.listening) {
        std::fprintf(stderr, "%s\n", server.process.failure.c_str());
        return 1;
    }
    QTemporaryDir screensParent;
    const QDir screensData(screensParent.filePath("kestrava-jugend"));

    const std::vector<std::pair<std::string, std::string>> common{
        {"QT_QPA_PLATFORM", "offscreen"},
        // The catalog's log line tells that the cache was loaded, the timing lines what the requests took.
        {"QT_LOGGING_RULES", "kestrava.catalog.debug=true\nkestrava.timing.debug=true"},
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
    const std::vector<std::string> screensEnvironment = environmentWith({
        {"QT_QPA_PLATFORM", "offscreen"},
        {"QT_LOGGING_RULES", "kestrava.timing.debug=true"},
        {"KESTRAVA_SITE_DOMAIN", "localhost"},
        {"KESTRAVA_DOWNLOAD_HOST", "localhost"},
        {"KESTRAVA_CATALOG_HOST", "127.0.0.1:" + std::to_string(serverPort)},
        {"KESTRAVA_CA_FILE", KESTRAVA_TEST_CA_FILE},
        {"GST_PLUGIN_FEATURE_RANK", testing::fakeAudioSinkRanks},
        {"LOCALAPPDATA", screensParent.path().toStdString()},
    });
    const std::string minimal = KESTRAVA_MINIMAL_WINDOW;
    // Every run starts without a cached catalog, so that it waits for the server's.
    const auto timeScreen = [&](const std::string &program, const std::vector<std::string> &arguments,
                                const std::string &shown) {
        QDir(screensData).removeRecursively();
        return timeRequest(program, arguments, screensEnvironment, shown);
    };

    std::printf("platform offscreen; catalog document %lld bytes; %d runs of each program, alternating\n",
                static_cast<long long>(catalog.size()), runs);
    std::fflush(stdout);

    std::vector<Run> minimalRuns, controlsRuns;
    // One unmeasured round first, so that every program starts from warm file caches.
    for (int round = -1; round < runs; ++round) {
        Run first = launch(minimal, {}, cachedEnvironment);
        Run controls = launch(minimal, {"--controls"}, cachedEnvironment);
        std::vector<Run> cached(subjects.size()), empty(subjects.size());
        std::vector<Timed> timed(3 * subjects.size());
        // Every other round the other way round, so that no build always runs first.
        for (std::size_t step = 0; step < subjects.size(); ++step) {
            const std::size_t i = round % 2 ? subjects.size() - 1 - step : step;
            const Subject &subject = subjects[i];
            cached[i] = launch(subject.program, {"--report-start"}, cachedEnvironment, true);
            // The figures mean something only if the cache was really loaded.
            if (const long titles = cachedTitles(cached[i].log); titles <= 0) {
                std::fprintf(stderr, "%s did not load the cached catalog:\n%s\n", subject.program.c_str(),
                             cached[i].log.c_str());
                return 1;
            } else if (round < 0 && !verbose && i == 0) {
                std::printf("the application loaded %ld titles from the cached catalog\n", titles);
            }
            empty[i] = launch(subject.program, {"--report-start"}, emptyEnvironment);
            if (screens) {
                timed[3 * i] = timeScreen(subject.program, {"--section", "musik", "--entry", "jugend-1"}, "albumPlayer");
                timed[3 * i + 1] = timeScreen(subject.program, {"--section", "ebooks", "--entry", "jugend-2"},
                                              "bookDetail");
                timed[3 * i + 2] = timeScreen(subject.program, {"--section", "musik", "--entry", "jugend-1", "--play"},
                                              "nowPlayingBar");
            }
        }
        for (const Run *run : {&first, &controls}) {
            if (!run->ok) {
                std::fprintf(stderr, "%s\n", run->failure.c_str());
                return 1;
            }
        }
        for (const std::vector<Run> *runsOfRound : {&cached, &empty}) {
            for (const Run &run : *runsOfRound) {
                if (!run.ok) {
                    std::fprintf(stderr, "%s\n", run.failure.c_str());
                    return 1;
                }
            }
        }
        for (const Timed &one : timed) {
            if (screens && !one.ok) {
                std::fprintf(stderr, "%s\n", one.failure.c_str());
                return 1;
            }
        }
        if (round < 0)
            continue;
        minimalRuns.push_back(first);
        controlsRuns.push_back(controls);
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            subjects[i].cachedRuns.push_back(cached[i]);
            subjects[i].emptyRuns.push_back(empty[i]);
            if (screens) {
                subjects[i].albumPushes.push_back(timed[3 * i].ms);
                subjects[i].bookPushes.push_back(timed[3 * i + 1].ms);
                subjects[i].firstPlays.push_back(timed[3 * i + 2].ms);
            }
        }
    }
    close(refusing);
    kill(server.process.child, SIGTERM);
    close(server.process.output);
    waitpid(server.process.child, nullptr, 0);

    const auto firstFrame = [](const Run &run) { return run.firstFrameMs; };
    const auto shelvesTime = [](const Run &run) { return run.shelvesMs; };
    const auto readyTime = [](const Run &run) { return run.readyMs; };
    const auto quartiles = [](const std::vector<double> &values) {
        char text[64];
        std::snprintf(text, sizeof text, "quartiles %.1f-%.1f", percentile(values, 0.25), percentile(values, 0.75));
        return std::string(text);
    };
    const auto runQuartiles = [&quartiles](const std::vector<Run> &runs, auto field) {
        std::vector<double> values;
        for (const Run &run : runs)
            values.push_back(double(field(run)));
        return quartiles(values);
    };
    const auto peak = [](const Run &run) { return run.peakKiB; };
    const double minimalMs = medianOf(minimalRuns, firstFrame);
    const double controlsMs = medianOf(controlsRuns, firstFrame);
    const Subject &own = subjects.front();
    const std::vector<Run> &cachedRuns = own.cachedRuns;
    for (const Subject &subject : subjects) {
        if (&subject != &own)
            std::printf("compared with %s:\n", subject.program.c_str());
        const double cachedMs = medianOf(subject.cachedRuns, firstFrame);
        const double emptyMs = medianOf(subject.emptyRuns, firstFrame);
        const double startRatio = cachedMs / minimalMs;
        std::printf("first frame, median: minimal window %.1f ms (%s); application with the cached catalog %.1f ms "
                    "(%s; catalog shown, settled: %.1f ms); application without a catalog %.1f ms (%s)\n",
                    minimalMs, runQuartiles(minimalRuns, firstFrame).c_str(), cachedMs,
                    runQuartiles(subject.cachedRuns, firstFrame).c_str(), medianOf(subject.cachedRuns, readyTime),
                    emptyMs, runQuartiles(subject.emptyRuns, firstFrame).c_str());
        std::printf("shelves of the cached catalog ready (its log line), median: %.1f ms after the start (%s)\n",
                    medianOf(subject.cachedRuns, shelvesTime), runQuartiles(subject.cachedRuns, shelvesTime).c_str());
        std::printf("start-up ratio: %.2f (target at most 1.3): %s\n", startRatio, startRatio <= 1.3 ? "met" : "missed");
        std::printf("first frame: %.2f x the minimal window (target at most 2.0): %s\n", startRatio,
                    startRatio <= 2.0 ? "met" : "missed");
        std::printf("for comparison: a window of Material controls (minimal_window --controls) %.1f ms (%s), %.2f x "
                    "the minimal window; the application %.2f x that window\n",
                    controlsMs, runQuartiles(controlsRuns, firstFrame).c_str(), controlsMs / minimalMs,
                    cachedMs / controlsMs);
        if (!screens)
            continue;
        std::printf("first push after start, median (from the request to the screen's first frame; the entry of the "
                    "start options, a second after the start): album screen %.1f ms (%s), book screen %.1f ms (%s)\n",
                    median(subject.albumPushes), quartiles(subject.albumPushes).c_str(), median(subject.bookPushes),
                    quartiles(subject.bookPushes).c_str());
        std::printf("first play, median (from the request to the first frame with the now-playing bar; a file on the "
                    "loopback server, fake audio sink): %.1f ms (%s)\n",
                    median(subject.firstPlays), quartiles(subject.firstPlays).c_str());
    }

    const double minimalKiB = medianOf(minimalRuns, peak);
    const double cachedKiB = medianOf(cachedRuns, peak);
    const double emptyKiB = medianOf(own.emptyRuns, peak);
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

// Chapter extraction: the whole road from the bytes of an EPUB file to its chapters.
//
// Besides the timings of Google Benchmark, the program measures each book's
// peak memory in a process of its own: the resident set's high-water mark
// during one parseEpub, above the resident set just before it (the EPUB bytes
// are in memory then). Targets: one chapter of 20 MB markup peaks at most 4
// times its markup; a book whose 400 chapters show the same picture opens
// within 2 times the time and memory of the same book showing it once.

#include "ebook/ParseEpub.h"
#include "ebook/epub/Book.h"
#include "ebook/epub/EpubError.h"

#include "EpubFixture.h"

#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Builds EPUB books in memory from fixed seeds, so the same call yields the same content in
// whichever process it runs. The memory report comes first: for each book it forks a child that
// generates the book, parses it and sends a fixed-size result back through a pipe. Only then are
// the timing benchmarks registered and run in this process. The generators end in one helper that
// pairs the finished file with the size of its markup, which the report uses as a yardstick.
constexpr double mebibyte = 1024.0 * 1024.0;

// Deterministic noise, as incompressible as a real photograph.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A xorshift state must not be zero, or the steps below would give zeros forever. The offset
    // keeps it nonzero for the small seeds used here; only 1831433054 would wrap the sum to zero.
    quint32 state = 2463534242u + seed;
    for (char &byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state);
    }
    return bytes;
}

// Prose of pseudo-random words, compressing about as well as real text.
class Prose
{
public:
    // Gives `words` words plus one emphasised extra after the middle one: for 30, the extra
    // follows the 16th word (i == 15), 31 in total. With 0 the loop is skipped and only "<p>.</p>"
    // remains.
    QString paragraph(int words)
    {
        QString text = QStringLiteral("<p>");
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                text += QLatin1Char(' ');
            text += word();
            if (i == words / 2)
                text += QStringLiteral(" <em>") + word() + QStringLiteral("</em>");
        }
        return text + QStringLiteral(".</p>");
    }

private:
    QString word()
    {
        static const char *const syllables[] = {"ka",  "lo", "mer", "un",  "ten", "ber", "ge",  "wal", "see", "sch",
                                                "and", "ig", "ro",  "den", "zu",  "mit", "ach", "hei", "sel", "ost"};
        // The first draw picks one to three syllables, then each syllable takes a draw of its own.
        // The 20 in the loop must match the length of the table.
        const int count = 1 + int(next() % 3);
        QString word;
        for (int i = 0; i < count; ++i)
            word += QLatin1String(syllables[next() % 20]);
        return word;
    }
    // The same recurrence as in noise(), but the state lives on between calls. Paragraphs from one
    // Prose therefore differ, while a new Prose starts the same sequence again.
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    quint32 m_state = 2463534242u;
};

struct TestBook
{
    QByteArray bytes;
    qint64 markup = 0; // bytes of all chapter documents
};

TestBook bookOf(const QList<QPair<QString, QString>> &chapters, const QString &manifest = QString(),
                const testing::ZipFiles &files = {})
{
    TestBook book{testing::bookOf(chapters, manifest, files), 0};
    // Sums the size of testing::xhtml for each body, not of the bare body, so whatever that
    // function wraps around it counts too. Pictures and the manifest do not.
    for (const auto &chapter : chapters)
        book.markup += testing::xhtml(chapter.second).size();
    return book;
}

// A book of 40 chapters of 60 paragraphs each, every fourth chapter with a 200 KB picture.
TestBook generatedBook()
{
    QList<QPair<QString, QString>> chapters;
    QString manifest;
    testing::ZipFiles pictures;
    const QString paragraph = QStringLiteral("<p>Es war einmal ein <em>kleiner</em> Wal, der schwamm durch das "
                                             "weite Meer und sah sich <a href=\"#n\">die Welt</a> an.</p>");
    for (int i = 0; i < 40; ++i) {
        QString body = QStringLiteral("<section><h1>Kapitel %1</h1>").arg(i + 1) + paragraph.repeated(60);
        // True for chapters 0, 4, ... 36, which makes ten pictures. The seed i gives each one
        // different bytes.
        if (i % 4 == 0) {
            const QString name = QStringLiteral("Images/p%1.jpg").arg(i);
            manifest += QStringLiteral("<item id=\"p%1\" href=\"%2\" media-type=\"image/jpeg\"/>").arg(i).arg(name);
            // The manifest and the img tag use the bare name; only the path inside the archive
            // carries the OEBPS/ folder.
            pictures.append({QStringLiteral("OEBPS/") + name, noise(200 * 1024, quint32(i))});
            body += QStringLiteral("<p><img src=\"%1\" alt=\"Bild\"></p>").arg(name);
        }
        chapters.append({QStringLiteral("c%1").arg(i), body + QStringLiteral("</section>")});
    }
    return bookOf(chapters, manifest, pictures);
}

// About `markup` bytes of prose in `count` chapters, each a section with a heading.
TestBook proseBook(int count, qint64 markup)
{
    Prose prose;
    QList<QPair<QString, QString>> chapters;
    // 20,000,000 bytes in 400 chapters gives 50,000 each. `count` must not be zero.
    const qint64 perChapter = markup / count;
    for (int i = 0; i < count; ++i) {
        QString body = QStringLiteral("<section><h1>Kapitel %1</h1>").arg(i + 1);
        // Whole paragraphs are added until the limit is reached, so a body overshoots by less than
        // one paragraph. The text is plain ASCII, so characters counted here equal bytes of UTF-8.
        while (body.size() < perChapter)
            body += prose.paragraph(30);
        chapters.append({QStringLiteral("c%1").arg(i), body + QStringLiteral("</section>")});
    }
    return bookOf(chapters);
}

// 400 short chapters; the first `showing` of them show the same 1.47 MB PNG.
TestBook pictureBook(int showing)
{
    Prose prose;
    QList<QPair<QString, QString>> chapters;
    for (int i = 0; i < 400; ++i) {
        QString body = QStringLiteral("<h1>Seite %1</h1>").arg(i + 1);
        for (int p = 0; p < 12; ++p)
            body += prose.paragraph(40);
        // The prose does not depend on `showing`, so pictureBook(400) and pictureBook(1) differ
        // only in these picture paragraphs. The archive holds the image once in both.
        if (i < showing)
            body += QStringLiteral("<p><img src=\"Images/bild.png\" alt=\"Bild\"/></p>");
        chapters.append({QStringLiteral("s%1").arg(i), body});
    }
    // The eight leading bytes count towards the size: 8 + 1,469,992 makes exactly 1,470,000.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + noise(1470 * 1000 - 8, 7);
    return bookOf(chapters, QStringLiteral("<item id=\"bild\" href=\"Images/bild.png\" media-type=\"image/png\"/>"),
                  {{QStringLiteral("OEBPS/Images/bild.png"), png}});
}

// A novel of 400 chapters with a cover and 20 illustrations, 6.3 MB as a file.
TestBook novel()
{
    Prose prose;
    QList<QPair<QString, QString>> chapters;
    QString manifest = QStringLiteral("<item id=\"cover.jpg\" href=\"Images/cover.jpg\" media-type=\"image/jpeg\"/>");
    testing::ZipFiles pictures{{QStringLiteral("OEBPS/Images/cover.jpg"), noise(600 * 1000, 3)}};
    // This cover page is a document of its own, which is why the report speaks of 401 documents
    // for 400 chapters.
    chapters.append({QStringLiteral("cover"), QStringLiteral("<img src=\"Images/cover.jpg\" alt=\"Titelbild\"/>")});
    for (int i = 0; i < 400; ++i) {
        QString body = QStringLiteral("<section><h1>Kapitel %1</h1>").arg(i + 1);
        // Paragraphs ask for 45 to 64 words in a repeating cycle; with the emphasised extras a
        // chapter has 2,616 words besides its heading.
        for (int p = 0; p < 48; ++p)
            body += prose.paragraph(45 + p % 20);
        if (i % 20 == 0) {
            const QString name = QStringLiteral("Images/bild%1.jpg").arg(i);
            manifest += QStringLiteral("<item id=\"b%1\" href=\"%2\" media-type=\"image/jpeg\"/>").arg(i).arg(name);
            // The seeds 0, 20, ... 380 differ from the cover's 3, so no two pictures share their
            // noise.
            pictures.append({QStringLiteral("OEBPS/") + name, noise(165 * 1000, quint32(i))});
            body += QStringLiteral("<p><img src=\"%1\" alt=\"Bild\"/></p>").arg(name);
        }
        chapters.append({QStringLiteral("k%1").arg(i), body + QStringLiteral("</section>")});
    }
    return bookOf(chapters, manifest, pictures);
}

// The chapters are destroyed inside the loop body, so a timed iteration includes freeing them.
void extract(benchmark::State &state, const QByteArray &bytes)
{
    qsizetype paragraphs = 0;
    for (auto _ : state) {
        const QList<kestrava::Chapter> chapters = kestrava::parseEpub(bytes);
        // Starts over in each iteration, so that the counter reports the paragraphs of one parse
        // and not a sum that grows with the iterations.
        paragraphs = 0;
        for (const kestrava::Chapter &chapter : chapters)
            paragraphs += chapter.paragraphs.size();
        benchmark::DoNotOptimize(paragraphs);
    }
    // Bytes of the EPUB file, as the book cache hands them over.
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["paragraphs"] = double(paragraphs);
}

// Times only Book::from, the spine's size and the destruction of the Book; parseEpub is not called
// here.
void open(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        const kestrava::epub::Book book = kestrava::epub::Book::from(bytes);
        benchmark::DoNotOptimize(book.spine().size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Reads one figure of the calling process. `field` includes the colon: for "VmRSS:" the line
// "VmRSS:   51200 kB" gives 51200. The result is -1 when the file cannot be opened or has no such
// line.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Crosses the pipe as raw bytes, so it must stay trivially copyable: a QString or other pointer to
// the child's heap would mean nothing in the parent. That is why the error is a fixed array, cut
// to 239 bytes and a terminator.
struct Measurement
{
    bool opened = false;
    double peakMiB = 0;  // above the resident set before the parse
    double medianMs = 0; // of five parses
    char error[240] = {};
};

// Measures one book in a child process, so that no earlier case's memory
// lingers in the allocator.
Measurement measure(const std::function<TestBook()> &make)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    // If fork fails, the parent's path still runs: with its own write end closed no writer is
    // left, read returns 0 and the result carries an error.
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        Measurement result;
        const TestBook book = make();
        // Gives memory freed while building the book back to the system. Otherwise the parse could
        // reuse those pages unseen, and its peak would look too small.
        malloc_trim(0);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        // Closing flushes QFile's buffer, so the high-water mark is reset to the current resident
        // set before the baseline is read. Without the reset, the peak of building the book would
        // count as the parse's.
        clear.close();
        const qint64 before = statusKiB("VmRSS:");
        try {
            std::vector<double> times;
            for (int run = 0; run < 5; ++run) {
                QElapsedTimer timer;
                timer.start();
                const QList<kestrava::Chapter> chapters = kestrava::parseEpub(book.bytes);
                times.push_back(double(timer.nsecsElapsed()) / 1e6);
                // Only the first parse counts, because later ones may reuse memory the allocator
                // kept. With 51200 KiB before and a mark of 133120 KiB, the result is 80 MiB.
                if (run == 0)
                    result.peakMiB = double(statusKiB("VmHWM:") - before) / 1024.0;
            }
            std::sort(times.begin(), times.end());
            result.medianMs = times[2];
            // Set last, so a parse that throws leaves it false and the parent prints the error
            // instead.
            result.opened = true;
        } catch (const kestrava::epub::EpubError &error) {
            std::snprintf(result.error, sizeof result.error, "%s", qPrintable(error.toString()));
        }
        [[maybe_unused]] const ssize_t written = write(channel[1], &result, sizeof result);
        // Leaves without flushing stdio: the child inherited the parent's unflushed report text,
        // and a normal exit could print it a second time.
        _exit(0);
    }
    // Must come before the read. While the parent holds a write end, a child that dies without
    // writing would leave the read waiting forever.
    close(channel[1]);
    Measurement result;
    if (read(channel[0], &result, sizeof result) != ssize_t(sizeof result))
        std::snprintf(result.error, sizeof result.error, "the measuring process failed");
    close(channel[0]);
    // Reaps the child. Its exit status is not needed, since a crash already shows as a short read.
    waitpid(child, nullptr, 0);
    return result;
}

QString describe(const Measurement &m)
{
    if (!m.opened)
        return QStringLiteral("fails: ") + QString::fromUtf8(m.error);
    return QStringLiteral("%1 ms, peak +%2 MiB").arg(m.medianMs, 0, 'f', 1).arg(m.peakMiB, 0, 'f', 1);
}

void reportMemory()
{
    std::puts("Peak memory (resident set during one parseEpub above the set before it) and median time of five:");
    const auto markupFigure = [](const char *label, const std::function<TestBook()> &make) {
        // Built here only for the sizes in the label; the child generates its own copy from the
        // same seeds.
        const TestBook book = make();
        const Measurement m = measure(make);
        std::printf("  %s (%.1f MB markup, %.1f MB file): %s", label, double(book.markup) / 1e6,
                    double(book.bytes.size()) / 1e6, qPrintable(describe(m)));
        // The peak is in MiB and the markup in bytes, hence the factor: 60 MiB over 20,000,000
        // bytes prints as 3.15.
        if (m.opened)
            std::printf(" = %.2f x the markup", m.peakMiB * mebibyte / double(book.markup));
        std::puts("");
    };
    markupFigure("one chapter", [] { return proseBook(1, 20 * 1000 * 1000); });
    markupFigure("the same text in 400 chapters", [] { return proseBook(400, 20 * 1000 * 1000); });
    markupFigure("one chapter of 10.5 MB", [] { return proseBook(1, 10500 * 1000); });

    const Measurement many = measure([] { return pictureBook(400); });
    const Measurement once = measure([] { return pictureBook(1); });
    std::printf("  400 chapters showing one 1.47 MB picture (%.1f MB file): %s\n",
                double(pictureBook(1).bytes.size()) / 1e6, qPrintable(describe(many)));
    std::printf("  the same book showing it once: %s\n", qPrintable(describe(once)));
    // Both books must have parsed in their children first, because the parses below run in this
    // process and catch no EpubError.
    if (many.opened && once.opened) {
        // The times of the two books taken in turns, so that a change in the
        // machine's load strikes both alike.
        const TestBook manyBook = pictureBook(400);
        const TestBook onceBook = pictureBook(1);
        std::vector<double> manyTimes, onceTimes;
        for (int run = 0; run < 9; ++run) {
            // The pairs hold pointers, so copying them in the loop copies no book and the times
            // land in the vectors outside.
            for (auto [book, times] : {std::pair{&manyBook, &manyTimes}, {&onceBook, &onceTimes}}) {
                QElapsedTimer timer;
                timer.start();
                // The returned list is a temporary that dies at the end of this statement, so
                // these times include freeing the chapters; those in measure() do not.
                benchmark::DoNotOptimize(kestrava::parseEpub(book->bytes).size());
                times->push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        std::sort(manyTimes.begin(), manyTimes.end());
        std::sort(onceTimes.begin(), onceTimes.end());
        std::printf("  ratio 400 references / one: time %.2f (medians of nine taken in turns: %.1f ms / %.1f ms), "
                    "memory %.2f (target at most 2)\n",
                    manyTimes[4] / onceTimes[4], manyTimes[4], onceTimes[4], many.peakMiB / once.peakMiB);
    }
    const TestBook theNovel = novel();
    std::printf("  the novel (401 documents, %.1f MB markup, %.1f MB file): %s\n", double(theNovel.markup) / 1e6,
                double(theNovel.bytes.size()) / 1e6, qPrintable(describe(measure(novel))));
    // Redirected output is fully buffered; flushing makes the report appear before the long
    // benchmark run begins.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Runs before the static books below exist, so the forked children do not inherit them.
    reportMemory();

    static const QByteArray generated = generatedBook().bytes;
    // Only registers the case; the parsing happens in RunSpecifiedBenchmarks.
    benchmark::RegisterBenchmark("parseEpub/generated", extract, generated)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Book.from/generated", open, generated)->Unit(benchmark::kMicrosecond);
    static const QByteArray theNovel = novel().bytes;
    benchmark::RegisterBenchmark("parseEpub/novel", extract, theNovel)->Unit(benchmark::kMillisecond);

    QFile mobyDick(QStringLiteral(KESTRAVA_SHARED_FIXTURES "/epub/moby-dick.epub"));
    static QByteArray moby;
    if (mobyDick.open(QIODevice::ReadOnly)) {
        moby = mobyDick.readAll();
        benchmark::RegisterBenchmark("parseEpub/moby-dick", extract, moby)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Book.from/moby-dick", open, moby)->Unit(benchmark::kMicrosecond);
    } else {
        // A missing book is no failure: the generated cases still run and the exit code stays 0.
        std::fputs("moby-dick.epub is not here; its benchmarks are skipped.\n", stderr);
    }

    // Takes the library's own flags, such as --benchmark_filter, from the command line. They do
    // not affect the memory report, which has already run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

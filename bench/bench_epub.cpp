// Chapter extraction: the whole road from the bytes of an EPUB file to its chapters.

#include "ebook/ParseEpub.h"
#include "ebook/epub/Book.h"

#include "EpubFixture.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// A book of 40 chapters of 60 paragraphs each, every fourth chapter with a 200 KB picture.
QByteArray generatedBook()
{
    QList<QPair<QString, QString>> chapters;
    QString manifest;
    testing::ZipFiles pictures;
    const QString paragraph = QStringLiteral("<p>Es war einmal ein <em>kleiner</em> Wal, der schwamm durch das "
                                             "weite Meer und sah sich <a href=\"#n\">die Welt</a> an.</p>");
    for (int i = 0; i < 40; ++i) {
        QString body = QStringLiteral("<section><h1>Kapitel %1</h1>").arg(i + 1) + paragraph.repeated(60);
        if (i % 4 == 0) {
            const QString name = QStringLiteral("Images/p%1.jpg").arg(i);
            manifest += QStringLiteral("<item id=\"p%1\" href=\"%2\" media-type=\"image/jpeg\"/>").arg(i).arg(name);
            // Noise, as incompressible as a real photograph.
            QByteArray picture(200 * 1024, Qt::Uninitialized);
            quint32 noise = 2463534242u + quint32(i);
            for (char &byte : picture) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                byte = char(noise);
            }
            pictures.append({QStringLiteral("OEBPS/") + name, picture});
            body += QStringLiteral("<p><img src=\"%1\" alt=\"Bild\"></p>").arg(name);
        }
        chapters.append({QStringLiteral("c%1").arg(i), body + QStringLiteral("</section>")});
    }
    return testing::bookOf(chapters, manifest, pictures);
}

void extract(benchmark::State &state, const QByteArray &bytes)
{
    qsizetype paragraphs = 0;
    for (auto _ : state) {
        const QList<kestrava::Chapter> chapters = kestrava::parseEpub(bytes);
        paragraphs = 0;
        for (const kestrava::Chapter &chapter : chapters)
            paragraphs += chapter.paragraphs.size();
        benchmark::DoNotOptimize(paragraphs);
    }
    // Bytes of the EPUB file, as the book cache hands them over.
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["paragraphs"] = double(paragraphs);
}

void open(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        const kestrava::epub::Book book = kestrava::epub::Book::from(bytes);
        benchmark::DoNotOptimize(book.spine().size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

int main(int argc, char **argv)
{
    static const QByteArray generated = generatedBook();
    benchmark::RegisterBenchmark("parseEpub/generated", extract, generated)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Book.from/generated", open, generated)->Unit(benchmark::kMicrosecond);

    QFile mobyDick(QStringLiteral(KESTRAVA_SHARED_FIXTURES "/epub/moby-dick.epub"));
    static QByteArray moby;
    if (mobyDick.open(QIODevice::ReadOnly)) {
        moby = mobyDick.readAll();
        benchmark::RegisterBenchmark("parseEpub/moby-dick", extract, moby)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Book.from/moby-dick", open, moby)->Unit(benchmark::kMicrosecond);
    } else {
        std::fputs("moby-dick.epub is not here; its benchmarks are skipped.\n", stderr);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

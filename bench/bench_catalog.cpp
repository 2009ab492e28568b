// parseYouthShelf against its floor. Targets: at 12 MiB the full parse takes at
// most 1.5 times the floor, and 12 MiB at most 13 times 1 MiB.

#include "CatalogGenerator.h"

#include "catalog/YouthShelf.h"

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr qsizetype mebibyte = 1024 * 1024;

// The generated document of a given size in MiB, made on the first request and shared by the
// benchmarks after that. The reference stays valid because inserting into a std::map does not move
// its other entries.
const QByteArray &catalog(qsizetype mebibytes)
{
    static std::map<qsizetype, QByteArray> documents;
    auto found = documents.find(mebibytes);
    if (found == documents.end())
        found = documents.emplace(mebibytes, kestrava::bench::generateYouthCatalog(mebibytes * mebibyte)).first;
    return found->second;
}

void fullParse(benchmark::State &state)
{
    // Fetched before the timed loop, so generating the document is not measured.
    const QByteArray &bytes = catalog(state.range(0));
    std::size_t items = 0;
    for (auto _ : state) {
        // Lives for one iteration, so freeing the shelves counts towards the time as well.
        const kestrava::Shelves shelves = kestrava::parseYouthShelfBytes(bytes);
        items = std::size_t(shelves[kestrava::YouthSection::music].size()
                            + shelves[kestrava::YouthSection::stories].size()
                            + shelves[kestrava::YouthSection::books].size());
        benchmark::DoNotOptimize(items);
    }
    state.counters["shelfItems"] = double(items);
    // Total bytes over all iterations, from which the library derives the throughput.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// JSON decoding of the same bytes and one gumbo fragment parse of every item's html.
void floorParse(benchmark::State &state)
{
    const QByteArray &bytes = catalog(state.range(0));
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        const QJsonArray items = document.object().value(QLatin1StringView("items")).toArray();
        for (const QJsonValue &item : items) {
            // Gumbo reads UTF-8, so the conversion is part of the floor. The bytes must outlive
            // the output, which points into them.
            const QByteArray html = item.toObject().value(QLatin1StringView("html")).toString().toUtf8();
            GumboOptions options = kGumboDefaultOptions;
            // Parses the html as the content of a body element instead of as a whole document.
            options.fragment_context = GUMBO_TAG_BODY;
            GumboOutput *output = gumbo_parse_with_options(&options, html.constData(), std::size_t(html.size()));
            benchmark::DoNotOptimize(output->root);
            // Gumbo's tree is freed by hand, with the options that allocated it; otherwise every
            // item of every iteration would leak.
            gumbo_destroy_output(&options, output);
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// The two parts of the full parse on their own: JSON decoding, and
// parseYouthShelf on the decoded document.
void jsonDecode(benchmark::State &state)
{
    const QByteArray &bytes = catalog(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

void shelvesOfDecoded(benchmark::State &state)
{
    const QByteArray &bytes = catalog(state.range(0));
    // Decoded once outside the loop, which leaves only parseYouthShelf in the measured time.
    const QJsonValue document = QJsonDocument::fromJson(bytes).object();
    for (auto _ : state)
        benchmark::DoNotOptimize(kestrava::parseYouthShelf(document));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// The arguments are sizes in MiB. These two only appear in the console table; the ratios at the
// end don't use them.
BENCHMARK(jsonDecode)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(shelvesOfDecoded)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly();

// Five repetitions each; the ratios use the medians, which a busy machine disturbs less.
BENCHMARK(fullParse)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(floorParse)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

// Remembers the real time per benchmark to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Receives the runs in batches, stores their times and then passes them on, so the usual table
    // is still printed.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // Built from function and argument alone, giving "fullParse/12". The full run name
            // would also carry the minimum time and repetitions, and the lookups in main would not
            // match it.
            const std::string name = run.run_name.function_name + '/' + run.run_name.args;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                median[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            } else if (run.run_type == Run::RT_Iteration && !median.count(name)) {
                // Each later repetition overwrites the one before. This value is needed only where
                // no median is reported, as with a single repetition.
                single[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Time
    {
        // Zero stands for a benchmark without a result, which main checks before dividing.
        double real = 0;
        double cpu = 0;
    };
    // The median of a benchmark's repetitions, else its one run.
    Time time(const std::string &name) const
    {
        if (const auto found = median.find(name); found != median.end())
            return found->second;
        const auto found = single.find(name);
        return found == single.end() ? Time() : found->second;
    }

private:
    std::map<std::string, Time> median, single;
};

} // namespace

int main(int argc, char **argv)
{
    // Takes the library's own flags out of argv, so whatever is left over is an unknown argument
    // and ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (qsizetype size : {1, 12}) {
        kestrava::bench::CatalogShape shape;
        // Seed 1 is also the default that catalog() uses, so these figures describe the same bytes
        // the benchmarks parse.
        const QByteArray bytes = kestrava::bench::generateYouthCatalog(size * mebibyte, 1, &shape);
        std::printf("catalog %lld MiB: %lld bytes, %lld items, %lld folders\n", static_cast<long long>(size),
                    static_cast<long long>(bytes.size()), static_cast<long long>(shape.items),
                    static_cast<long long>(shape.folders));
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const RatioReporter::Time full1 = reporter.time("fullParse/1"), full12 = reporter.time("fullParse/12");
    const RatioReporter::Time floor12 = reporter.time("floorParse/12");
    // A command-line filter can leave benchmarks out; their time is then 0 and no ratio is
    // printed.
    if (full1.real > 0 && full12.real > 0 && floor12.real > 0) {
        // With medians of 90 ms for the full parse and 60 ms for the floor this prints 1.50, just
        // within the target.
        std::printf("full / floor at 12 MiB: %.2f (CPU time: %.2f; target at most 1.5)\n", full12.real / floor12.real,
                    full12.cpu / floor12.cpu);
        // Purely linear growth would give 12. For example, 8 ms and 100 ms give 12.50, which is
        // still within 13.
        std::printf("full 12 MiB / full 1 MiB: %.2f (CPU time: %.2f; target at most 13)\n", full12.real / full1.real,
                    full12.cpu / full1.cpu);
    }
    // The ratios are only printed: a missed target does not change the exit code.
    return 0;
}

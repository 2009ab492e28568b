// Extracts the chapters of arbitrary bytes taken as an EPUB, once with every
// chapter document parsed whole and once with each cut into small pieces.

#include "ebook/ParseEpub.h"
#include "ebook/epub/EpubError.h"

#include "EpubMutator.h"

#include <QtGlobal>

#include <limits>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The reader's diagnostic lines would drown the fuzzer's output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    return fuzzing::mutateEpub(data, size, maxSize, seed);
}

namespace {

struct Outcome
{
    QList<kestrava::Chapter> chapters;
    QString error;
};

Outcome extract(const QByteArray &bytes, const kestrava::detail::ChapterSplitting &splitting)
{
    try {
        // A smaller bound than a real book gets keeps the fuzzer's memory in check.
        return {kestrava::detail::parseEpub(bytes, qint64(64) * 1024 * 1024, splitting), QString()};
    } catch (const kestrava::epub::EpubError &error) {
        return {{}, error.toString()};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const Outcome whole = extract(bytes, {std::numeric_limits<qsizetype>::max(), 0});
    if (whole.error.isEmpty()) {
        if (whole.chapters.isEmpty())
            __builtin_trap(); // never empty: "Leeres EPUB" instead
        for (const kestrava::Chapter &chapter : whole.chapters) {
            if (chapter.paragraphs.isEmpty())
                __builtin_trap();
        }
    }
    // Every chapter document parsed in small pieces gives the same chapters, or the same error.
    const Outcome pieces = extract(bytes, {0, size > 0 ? 1 + data[size / 2] % 97 : 1});
    if (pieces.error != whole.error || pieces.chapters != whole.chapters)
        __builtin_trap();
    return 0;
}

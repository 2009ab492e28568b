// Extracts the chapters of arbitrary bytes taken as an EPUB.

#include "ebook/ParseEpub.h"
#include "ebook/epub/EpubError.h"

#include "EpubMutator.h"

#include <QtGlobal>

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        // A smaller bound than a real book gets keeps the fuzzer's memory in check.
        const QList<kestrava::Chapter> chapters = kestrava::parseEpubWithin(bytes, qint64(64) * 1024 * 1024);
        if (chapters.isEmpty())
            __builtin_trap(); // never empty: "Leeres EPUB" instead
        for (const kestrava::Chapter &chapter : chapters) {
            if (chapter.paragraphs.isEmpty())
                __builtin_trap();
        }
    } catch (const kestrava::epub::EpubError &) {
    }
    return 0;
}

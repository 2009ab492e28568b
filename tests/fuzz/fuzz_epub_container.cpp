// Opens arbitrary bytes as an EPUB and reads every spine document.

#include "ebook/epub/Book.h"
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
    // The array borrows the fuzzer's buffer without copying, so nothing built from it may outlive
    // this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // An EpubError is a normal outcome for damaged input; any other exception escapes and counts
    // as a crash.
    try {
        const kestrava::epub::Book book = kestrava::epub::Book::from(bytes, qint64(64) * 1024 * 1024);
        (void)book.toString();
        for (const kestrava::epub::Xitem &item : book.metadata())
            (void)item.toString();
        // The bytes are discarded because reading them is the test, and an error in one document
        // ends the loop.
        for (const kestrava::epub::Spine &entry : book.spine())
            (void)entry.item->bytes();
    } catch (const kestrava::epub::EpubError &) {
    }
    return 0;
}

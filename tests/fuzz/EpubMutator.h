#pragma once

// A libFuzzer mutator for EPUB inputs: most mutations change one entry of the
// archive (or its name) and write the archive again, so that the checksums stay
// right and the mutations reach the XML and HTML inside; the rest mutate the
// raw bytes to exercise the ZIP reader itself.

#include "ebook/epub/EpubError.h"
#include "ebook/epub/ZipArchive.h"

#include "EpubFixture.h"

#include <cstring>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace fuzzing {

inline QByteArray mutated(QByteArray bytes, size_t room)
{
    const size_t size = size_t(bytes.size());
    const size_t capacity = std::max<size_t>(size + std::min<size_t>(room, 256), 16);
    bytes.resize(qsizetype(capacity));
    const size_t newSize = LLVMFuzzerMutate(reinterpret_cast<uint8_t *>(bytes.data()), size, capacity);
    bytes.resize(qsizetype(newSize));
    return bytes;
}

inline size_t mutateEpub(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    std::minstd_rand random(seed);
    if (random() % 8 != 0) {
        try {
            const kestrava::epub::ZipArchive archive = kestrava::epub::ZipArchive::open(
                QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), qint64(maxSize) * 4);
            testing::ZipFiles files;
            for (const kestrava::epub::ArchiveEntry &entry : archive.entries())
                files.append({entry.name(), entry.bytes()});
            if (!files.isEmpty()) {
                auto &[name, content] = files[qsizetype(random() % files.size())];
                if (random() % 10 == 0)
                    name = QString::fromUtf8(mutated(name.toUtf8(), 16));
                else
                    content = mutated(content, maxSize > size ? maxSize - size : 0);
                testing::ZipWriter writer;
                for (const auto &[entryName, entryBytes] : files)
                    writer.add(entryName, entryBytes, false);
                const QByteArray rewritten = writer.finish();
                if (size_t(rewritten.size()) <= maxSize) {
                    std::memcpy(data, rewritten.constData(), size_t(rewritten.size()));
                    return size_t(rewritten.size());
                }
            }
        } catch (const kestrava::epub::EpubError &) {
            // Not an archive any more: mutate the raw bytes.
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

} // namespace fuzzing
